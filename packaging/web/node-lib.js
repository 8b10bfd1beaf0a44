// For vettore.js under node (NODERAWFS). emscripten's fstat of a standard
// descriptor looks up the descriptor's name, which node cannot, and fails:
// the program could then never tell that its input and output are one
// file or one pipe. This fstat asks node for the descriptor itself.
mergeInto(LibraryManager.library, {
  __syscall_fstat64__deps: ['$SYSCALLS', '$FS', '$ERRNO_CODES'],
  __syscall_fstat64: function (fd, buf) {
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      return SYSCALLS.doStat(function () {
        return require('fs').fstatSync(stream.nfd);
      }, stream.path, buf);
    } catch (e) {
      if (e instanceof FS.ErrnoError) return -e.errno;
      return -(ERRNO_CODES[e.code] || ERRNO_CODES.EBADF);
    }
  },
});
