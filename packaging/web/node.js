// Run before vettore.js's program under node, and on purpose doing nothing.
// Node opens /dev/null, for reading and writing, in place of a standard
// descriptor that it finds closed; a caller that wants nothing of a program
// gives it the very same (Python's subprocess.DEVNULL does). The two cannot
// be told apart, and a run that may have succeeded must not be reported as
// failed, so the descriptors are left as node gives them: a closed standard
// output under node goes unreported, and a closed standard input reads as
// an empty one.
