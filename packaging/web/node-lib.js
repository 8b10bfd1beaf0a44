// For vettore.js under node (NODERAWFS): how the program's calls reach
// node, where emscripten's own way would lose what the system answered.
mergeInto(LibraryManager.library, {
  // The program's errno for e, a failed call of node's. node names in
  // e.code only the errors that libuv knows, and gives every one in e.errno
  // the system's own number, negated, which os.constants.errno names too.
  // emscripten's table of names lacks EREMOTEIO, which libuv knows and the
  // program's C library has. An error that none of them names is still a
  // failure, with a number the C library has no text for.
  $errnoDiNode__deps: ['$ERRNO_CODES'],
  $errnoDiNode: function (e) {
    var numeri = require('os').constants.errno;
    var nomi = [e.code].concat(Object.keys(numeri).filter(function (nome) {
      return numeri[nome] === -e.errno;
    }));
    var mancanti = {EREMOTEIO: 147};
    for (var i = 0; i < nomi.length; i++) {
      var errno = ERRNO_CODES[nomi[i]] || mancanti[nomi[i]];
      if (errno) return errno;
    }
    return 0xffff;
  },

  // emscripten wraps its calls of node's so that a failure is the errno
  // its table gives e.code: for a code it lacks, the program got none, and
  // the call returned as if it had been done, a write retried for ever, a
  // read handing back the bytes of the last. Before the program starts,
  // each call is wrapped again here, a failure with the errno above.
  $chiamateNode__deps: ['$FS', '$NODERAWFS', '$errnoDiNode'],
  $chiamateNode__postset: 'addOnPreRun(chiamateNode);',
  $chiamateNode: function () {
    Object.keys(NODERAWFS).forEach(function (nome) {
      var chiamata = NODERAWFS[nome];
      FS[nome] = function () {
        try {
          return chiamata.apply(this, arguments);
        } catch (e) {
          if (e instanceof FS.ErrnoError || typeof e.errno != 'number') throw e;
          throw new FS.ErrnoError(errnoDiNode(e));
        }
      };
    });
  },

  // emscripten's fstat of a standard descriptor looks up the descriptor's
  // name, which node cannot, and fails: the program could then never tell
  // that its input and output are one file or one pipe. This fstat asks
  // node for the descriptor itself. The program always calls it, so the
  // wrapping above comes in with it.
  __syscall_fstat64__deps: ['$SYSCALLS', '$FS', '$errnoDiNode', '$chiamateNode'],
  __syscall_fstat64: function (fd, buf) {
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      return SYSCALLS.doStat(function () {
        return require('fs').fstatSync(stream.nfd);
      }, stream.path, buf);
    } catch (e) {
      if (e instanceof FS.ErrnoError) return -e.errno;
      return -errnoDiNode(e);
    }
  },
});
