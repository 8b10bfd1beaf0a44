// Standard input, output and error of vettore built for the page, given to
// the program by the page (pagina.js) as Module.leggi and Module.scrivi.
// A browser never blocks: a read of standard input asks the page for as
// many bytes as the program's buffers hold, with Module.leggi(room, give);
// the page calls give(bytes), at once when it has bytes waiting or later
// when the user sends some, with at most room bytes, or none for the end of
// input. Until then the program is suspended (Asyncify), and it goes on
// where it stopped. The page takes the bytes it gives out of its own queue
// before it calls give, so that the program, which runs on inside give until
// its next wait, finds the rest of the queue already in place. What the
// program writes goes to the page at once, byte for byte.
mergeInto(LibraryManager.library, {
  fd_read__deps: ['$Asyncify'],
  fd_read: function (fd, iov, iovcnt, pnum) {
    if (fd !== 0) return 8; // EBADF: the program reads its standard input only
    var room = 0;
    for (var k = 0; k < iovcnt; k++) room += HEAPU32[(iov + k * 8 + 4) >> 2];
    var result = Asyncify.handleSleep(function (wakeUp) {
      Module['leggi'](room, function (bytes) {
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
      });
    });
    // The program now waits, and main will return, once, when the last of
    // its waits is over: then the run ends with main's result as its exit
    // status, as it does when main returns without a wait. A program that
    // ends itself with exit() while it runs on after a wait has already
    // ended the run, and its exit comes back here as the failure that
    // unwound it: no fault, and nothing more to do.
    if (Asyncify.currData && !Asyncify.asyncPromiseHandlers) {
      Asyncify.whenDone().then(
        function (status) {
          try {
            exit(status);
          } catch (e) {
            if (!(e instanceof ExitStatus)) throw e;
          }
        },
        function (e) {
          if (!(e instanceof ExitStatus)) throw e;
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
