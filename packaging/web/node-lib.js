// For vettore.js under node (NODERAWFS): how the program's calls reach
// node, where emscripten's own way would lose what the system answered.
mergeInto(LibraryManager.library, {
  // The program's errno for e, a failed call of node's. node names in
  // e.code only the errors that libuv knows, and gives every one in e.errno
  // the system's own number, negated. os.constants.errno names many of
  // those numbers, and Linux's table below the rest that the program's C
  // library has a name for (ENOMEDIUM, EUCLEAN, ...): it holds on every
  // processor but a few old ones, as node's own EDQUOT, 122 there, shows.
  // emscripten's table turns a name into the program's errno, and lacks a
  // few that the C library has, whose numbers are in its errno.h. An error
  // that none of them names is still a failure, with a number the C
  // library has no text for.
  $errnoDiNode__deps: ['$ERRNO_CODES'],
  $errnoDiNode: function (e) {
    var numeri = require('os').constants.errno;
    var linux = {
      ENOTBLK: 15, ECHRNG: 44, EL2NSYNC: 45, EL3HLT: 46, EL3RST: 47,
      ELNRNG: 48, EUNATCH: 49, ENOCSI: 50, EL2HLT: 51, EBADE: 52, EBADR: 53,
      EXFULL: 54, ENOANO: 55, EBADRQC: 56, EBADSLT: 57, EBFONT: 59,
      ENONET: 64, ENOPKG: 65, EREMOTE: 66, EADV: 68, ESRMNT: 69, ECOMM: 70,
      EDOTDOT: 73, ENOTUNIQ: 76, EBADFD: 77, EREMCHG: 78, ELIBACC: 79,
      ELIBBAD: 80, ELIBSCN: 81, ELIBMAX: 82, ELIBEXEC: 83, ERESTART: 85,
      ESTRPIPE: 86, EUSERS: 87, ESOCKTNOSUPPORT: 94, EPFNOSUPPORT: 96,
      ESHUTDOWN: 108, ETOOMANYREFS: 109, EHOSTDOWN: 112, EUCLEAN: 117,
      ENOTNAM: 118, ENAVAIL: 119, EISNAM: 120, EREMOTEIO: 121,
      ENOMEDIUM: 123, EMEDIUMTYPE: 124, ENOKEY: 126, EKEYEXPIRED: 127,
      EKEYREVOKED: 128, EKEYREJECTED: 129, EOWNERDEAD: 130,
      ENOTRECOVERABLE: 131, ERFKILL: 132, EHWPOISON: 133,
    };
    var tabelle = [numeri];
    if (process.platform === 'linux' && numeri.EDQUOT === 122) tabelle.push(linux);
    var nomi = [e.code];
    tabelle.forEach(function (tabella) {
      Object.keys(tabella).forEach(function (nome) {
        if (tabella[nome] === -e.errno) nomi.push(nome);
      });
    });
    var mancanti = {
      ERESTART: 134, EUCLEAN: 143, ENOTNAM: 144, ENAVAIL: 145, EISNAM: 146,
      EREMOTEIO: 147, EMEDIUMTYPE: 149, ENOKEY: 150, EKEYEXPIRED: 151,
      EKEYREVOKED: 152, EKEYREJECTED: 153, ERFKILL: 154, EHWPOISON: 155,
    };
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
