// Standard input, output and error of vettore built for the page, given to
// the program by the page (pagina.js) as Module.leggi and Module.scrivi.
// A browser never blocks: a read of standard input that finds nothing typed
// yet suspends the program (Asyncify) until the user sends a line or ends
// the input, and then goes on where it stopped. What the program writes
// goes to the page at once, byte for byte, as a console shows it.
mergeInto(LibraryManager.library, {
  fd_read__deps: ['$Asyncify'],
  fd_read: function (fd, iov, iovcnt, pnum) {
    if (fd !== 0) return 8; // EBADF: the program reads its standard input only
    var result = Asyncify.handleSleep(function (wakeUp) {
      Module['leggi'](function (bytes) {
        // As many of the bytes as the buffers take; leggi keeps the rest.
        var n = 0;
        for (var k = 0; k < iovcnt && n < bytes.length; k++) {
          var at = HEAPU32[(iov + k * 8) >> 2];
          var len = HEAPU32[(iov + k * 8 + 4) >> 2];
          var take = Math.min(len, bytes.length - n);
          HEAPU8.set(bytes.subarray(n, n + take), at);
          n += take;
        }
        HEAPU32[pnum >> 2] = n;
        wakeUp(0);
        return n;
      });
    });
    // The program now waits, and main will return, once, when the last of
    // its waits is over: then the run ends with main's result as its exit
    // status, as it does when main returns without a wait.
    if (Asyncify.currData && !Asyncify.asyncPromiseHandlers) {
      Asyncify.whenDone().then(function (status) {
        try {
          exit(status);
        } catch (e) {
          if (!(e instanceof ExitStatus)) throw e;
        }
      });
    }
    return result;
  },
  fd_write: function (fd, iov, iovcnt, pnum) {
    if (fd !== 1 && fd !== 2) return 8; // EBADF
    var n = 0;
    for (var k = 0; k < iovcnt; k++) {
      var at = HEAPU32[(iov + k * 8) >> 2];
      var len = HEAPU32[(iov + k * 8 + 4) >> 2];
      Module['scrivi'](fd, HEAPU8.slice(at, at + len));
      n += len;
    }
    HEAPU32[pnum >> 2] = n;
    return 0;
  },
});
