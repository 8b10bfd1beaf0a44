// Run before vettore.js's program under node. Node opens /dev/null, for
// reading and writing, in place of a standard descriptor that it finds
// closed, where a program of the system would find it closed and say so.
// Standard output and error given so are closed again here, so that the
// program meets them as it would natively, and a closed standard output
// fails the run: /dev/null open for both reading and writing there, which
// no shell's > gives, is taken for one. Standard input is left as it is:
// /dev/null there is how many a caller gives a program no input, and a
// closed one then reads as an empty input.
(function () {
  var fs = require('fs');
  var nulla;
  try {
    nulla = fs.statSync('/dev/null');
  } catch (e) {
    return;
  }
  for (var fd = 1; fd <= 2; fd++) {
    try {
      var info = fs.readFileSync('/proc/self/fdinfo/' + fd, 'latin1');
      var flags = parseInt(/^flags:\s*([0-7]+)/m.exec(info)[1], 8);
      var st = fs.fstatSync(fd);
      if ((flags & 3) === 2 && st.isCharacterDevice() && st.rdev === nulla.rdev)
        fs.closeSync(fd);
    } catch (e) {
      // No /proc, or a descriptor that cannot be told: left as it is.
    }
  }
})();
