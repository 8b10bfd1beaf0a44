// Run before vettore.js's program under node. Node opens /dev/null, for
// reading and writing, in place of a standard descriptor that it finds
// closed, where a program of the system would find it closed and say so.
// Such a descriptor is closed again here, so that the program meets it as
// it would natively: /dev/null open for both reading and writing, which
// no shell's < or > gives, is taken for one.
(function () {
  var fs = require('fs');
  var nulla;
  try {
    nulla = fs.statSync('/dev/null');
  } catch (e) {
    return;
  }
  for (var fd = 0; fd <= 2; fd++) {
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
