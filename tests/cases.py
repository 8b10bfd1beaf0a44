"""The dialogue, case by case: what goes in on standard input and exactly
what must come out.

Each row of CASES is (name, stdin, stdout, status, stderr): the exact bytes
on standard output and on standard error, with b"\\n" where a line ends, and
the exit status. A row may end with a sixth field, WINDOWS or LINUX, when
it holds on that platform only; cases_for() gives the rows of one platform.
Rows that share one outcome and differ only in their input are written as
one alike() list of (name, stdin) pairs.
The fuzzer seeds its corpus from the inputs of every row, and any input it
ever found failing belongs here as a row.

Each row of REST is (name, file, runs, rest): one file that feeds the
program several times in a row, what each run must give as (stdout, status,
stderr), and the bytes left for the next reader after the last run. A row
whose bytes are many is a function that gives them, made only when the row
is checked: every check of the suite imports this table.
"""

D = b"Inserisci la dimensione dell'array: "
E = b"Inserisci l'elemento del vettore: "
BAD_COUNT = b"ERRORE: la dimensione dell'array non e' corretta!\n"
BAD_ELEMENT = b"ERRORE: l'elemento dell'array deve essere strettamente positivo!\n"
TOO_LARGE = b"ERRORE: l'elemento dell'array e' troppo grande!\n"
NOT_NUMBER = b"ERRORE: la risposta deve essere un numero intero!\n"

END = b"vettore: l'input e' finito prima della risposta\n"
READ_ERROR = b"vettore: errore di lettura, l'input e' finito prima della risposta\n"
WRITE_ERROR = b"vettore: errore di scrittura sullo standard output\n"
SAME_FILE = b"vettore: l'input e l'output sono lo stesso file\n"
SEEK_ERROR = (b"vettore: errore di posizionamento, l'input non e' stato lasciato dopo "
              b"l'ultima risposta\n")

# The causes that a read or write error line ends with, after ": ", where
# the system gave one of them.
FULL = b"il disco o la quota sono pieni"
TOO_BIG = b"il file supera il limite di dimensione"
NO_READER = b"chi leggeva l'output ha chiuso"
DEVICE = b"errore del dispositivo"
NOT_OPEN = b"il descrittore non e' aperto"
WOULD_WAIT = b"il descrittore non blocca e dovrebbe attendere"
FOLDER = b"l'input e' una cartella"
# Any other cause is the C library's own text for it, in the C locale:
# these, glibc's and musl's alike.
INVALID = b"Invalid argument"
STALE = b"Stale file handle"
REMOTE_IO = b"Remote I/O error"
RESET = b"Connection reset by peer"
NO_MEDIUM = b"No medium found"
CLEANING = b"Structure needs cleaning"
# musl's text for a cause it has no words for: the web build's C library
# has none for EUCLEAN.
NO_INFORMATION = b"No error information"


def because(line, cause):
    """The failure line with its cause."""
    return line[:-1] + b": " + cause + b"\n"


# Every line the program writes on its own, for the documents that list them.
ERROR_LINES = [BAD_COUNT, BAD_ELEMENT, TOO_LARGE, NOT_NUMBER]
FAILURE_LINES = [END, READ_ERROR, WRITE_ERROR, SAME_FILE, SEEK_ERROR]
CAUSES = [FULL, TOO_BIG, NO_READER, DEVICE, NOT_OPEN, WOULD_WAIT, FOLDER]
# The lines with a cause that Microsoft's C library reports, where the
# Windows program meets them: a full disk, and an output that is not open.
WINDOWS_CAUSES = [FULL, NOT_OPEN]
WINDOWS_LINES = [because(WRITE_ERROR, why) for why in WINDOWS_CAUSES]

WINDOWS = "windows"
LINUX = "linux"

BOM = b"\xef\xbb\xbf"   # the UTF-8 byte-order mark

ONE_TO_TEN = b" ".join(str(k).encode() for k in range(1, 11))

def alike(stdout, *inputs, status=0, stderr=b""):
    """Rows that differ only in their input, each given as (name, stdin),
    with the one outcome they share."""
    return [(name, stdin, stdout, status, stderr) for name, stdin in inputs]


COUNT_REJECTED = D + BAD_COUNT + D + E + b"5 "
ELEMENT_REJECTED = D + E + BAD_ELEMENT + E + b"5 "
WORD_AT_COUNT = D + NOT_NUMBER + D + E + b"5 "
WORD_AT_ELEMENT = D + E + NOT_NUMBER + E + b"5 "

CASES = [
    # The count.
    ("count 1: one prompt, one number", b"1\n42\n", D + E + b"42 ", 0, b""),
    *alike(D + E * 10 + ONE_TO_TEN + b" ",
           ("count 10 fills and lists ten slots", b"10 " + ONE_TO_TEN),
           ("count 010 is ten", b"010 " + ONE_TO_TEN)),
    *alike(COUNT_REJECTED,
           ("count 0 is rejected", b"0\n1\n5\n"),
           ("count -5 is rejected", b"-5\n1\n5\n"),
           ("count 11 is rejected", b"11\n1\n5\n"),
           ("count -0 is zero", b"-0 1 5"),
           ("count 2^32+1 does not wrap to 1", b"4294967297 1 5"),
           ("count 2^32+10 does not wrap to 10", b"4294967306 1 5"),
           ("count 2^64+1 does not wrap to 1", b"18446744073709551617 1 5"),
           # The digits of the largest int, or of 2^32, and one more: a
           # number that stopped growing at either would be taken for it.
           ("count one digit past the largest int is rejected", b"21474836470 1 5"),
           ("count one digit past 2^32 is rejected", b"42949672960 1 5"),
           ("count far below the range of int", b"-99999999999999999999 1 5")),
    # Eleven elements after the count 11: a count let in by mistake would
    # write past the ten slots, which the sanitizers' build reports.
    ("count 11 with eleven elements after it", b"11 1 2 3 4 5 6 7 8 9 10 11",
     D + BAD_COUNT + D + E + b"2 ", 0, b""),
    ("each rejected count gets one error line", b"0 -5 11 99 2 5 9",
     D + (BAD_COUNT + D) * 4 + E + E + b"5 9 ", 0, b""),
    ("count +3 is three", b"+3 1 2 3", D + E * 3 + b"1 2 3 ", 0, b""),
    ("count of twenty digits with leading zeros", b"00000000000000000003 4 5 6",
     D + E * 3 + b"4 5 6 ", 0, b""),
    # The elements.
    ("the sample dialogue", b"2 0 5 9", D + E + BAD_ELEMENT + E + E + b"5 9 ", 0, b""),
    *alike(ELEMENT_REJECTED,
           ("element 0 is asked again for the same slot", b"1 0 5"),
           ("negative element is rejected", b"1 -7 5"),
           ("element 0000 is zero", b"1 0000 5"),
           ("smallest int is not positive", b"1 -2147483648 5"),
           ("below the smallest int is not positive", b"1 -2147483649 5"),
           ("-(2^32-1) is not positive, not 1", b"1 -4294967295 5"),
           ("far below the range of int is not positive", b"1 -" + b"9" * 40 + b" 5")),
    ("element 1 is accepted", b"1 1", D + E + b"1 ", 0, b""),
    # The last slot is asked again like any other.
    ("a rejected tenth element is asked again", b"10 1 2 3 4 5 6 7 8 9 0 10",
     D + E * 10 + BAD_ELEMENT + E + ONE_TO_TEN + b" ", 0, b""),
    ("accepted slots keep their values", b"3 4 0 -1 8 15",
     D + E + E + BAD_ELEMENT + E + BAD_ELEMENT + E + E + b"4 8 15 ", 0, b""),
    ("values repeat and come in any order", b"4 9 1 9 3",
     D + E * 4 + b"9 1 9 3 ", 0, b""),
    ("leading zeros and plus signs change nothing", b"3 007 +8 +0009",
     D + E * 3 + b"7 8 9 ", 0, b""),
    *alike(D + E + b"2147483647 ",
           ("largest int is accepted", b"1 2147483647"),
           ("leading zeros before the largest int", b"1 " + b"0" * 40 + b"2147483647")),
    *alike(D + E + TOO_LARGE + E + b"5 ",
           ("largest int plus one is too large", b"1 2147483648 5"),
           ("element 2^32+1 is too large, not 1", b"1 4294967297 5"),
           ("element 2^64+1 is too large, not 1", b"1 18446744073709551617 5"),
           ("element one digit past the largest int is too large", b"1 21474836470 5"),
           ("element one digit past 2^32 is too large", b"1 42949672960 5"),
           ("element of forty digits is too large", b"1 " + b"9" * 40 + b" 5")),
    # White space between answers.
    ("three elements on the count's line", b"3 7 8 9\n", D + E + E + E + b"7 8 9 ", 0, b""),
    *alike(D + E + E + b"5 9 ",
           ("every kind of white space separates", b"\t\v\f\r\n 2\t5\v\f9\r\n"),
           ("empty and blank lines are no answer", b"\n\n   \n2\n\n \t\n5\n\n9\n"),
           ("Windows line ends", b"2\r\n5\r\n9\r\n")),
    ("input after the dialogue is left alone", b"1 5 6 abc -1\n", D + E + b"5 ", 0, b""),
    # Answers that are not numbers.
    *alike(WORD_AT_COUNT,
           ("a word at the count", b"abc 1 5"),
           ("a lone plus", b"+ 1 5"),
           ("control and high bytes are one word", b"\x00\x7f\xff\xe8 1 5")),
    *alike(WORD_AT_ELEMENT,
           ("a word at an element", b"1 abc 5"),
           ("a lone minus at an element", b"1 - 5"),
           ("a sign then a letter is one word", b"1 +x5 5")),
    ("each word is one wrong answer", b"uno due\ntre 1 5",
     D + (NOT_NUMBER + D) * 3 + E + b"5 ", 0, b""),
    ("12abc is the count 12, then a word", b"12abc 1 5",
     D + BAD_COUNT + D + NOT_NUMBER + D + E + b"5 ", 0, b""),
    ("2abc is the count 2, then a word", b"2abc 5 9",
     D + E + NOT_NUMBER + E + E + b"5 9 ", 0, b""),
    ("3.5 is 3, then the word .5", b"3.5 1 2 3",
     D + E + NOT_NUMBER + E * 3 + b"1 2 3 ", 0, b""),
    ("-5x is -5, then the word x", b"1 -5x 5",
     D + E + BAD_ELEMENT + E + NOT_NUMBER + E + b"5 ", 0, b""),
    ("two signs are a word", b"1 --5 +-5 5",
     D + E + NOT_NUMBER + E + NOT_NUMBER + E + b"5 ", 0, b""),
    ("a too large number then a word", b"1 99999999999xyz 5",
     D + E + TOO_LARGE + E + NOT_NUMBER + E + b"5 ", 0, b""),
    # A byte-order mark at the very start of the input is no answer.
    ("a byte-order mark opens the input", BOM + b"2 1 1", D + E + E + b"1 1 ", 0, b""),
    ("a byte-order mark, then a line end", BOM + b"\r\n1 5", D + E + b"5 ", 0, b""),
    *alike(WORD_AT_COUNT,
           ("a byte-order mark, then a word", BOM + b"x 1 5"),
           ("a second byte-order mark is a word", BOM + BOM + b" 1 5"),
           ("a byte-order mark after white space is a word", b" " + BOM + b" 1 5"),
           ("part of a byte-order mark is a word", b"\xef\xbb 1 5"),
           ("part of a byte-order mark and digits are one word", b"\xef5 1 5")),
    # Only the first question of the run may find one: not the next
    # question, nor the first one asked again.
    *alike(WORD_AT_ELEMENT,
           ("a byte-order mark after an answer is a word", b"1 " + BOM + b"5 5"),
           ("a byte-order mark right after an answer is a word", b"1" + BOM + b"5 5")),
    ("a byte-order mark after a rejected count is a word", b"0" + BOM + b"1 1 5",
     D + BAD_COUNT + D + NOT_NUMBER + D + E + b"5 ", 0, b""),
    ("a byte-order mark after a rejected word is a word", b"x " + BOM + b"1 1 5",
     D + NOT_NUMBER + D + NOT_NUMBER + D + E + b"5 ", 0, b""),
    # A text saved as UTF-16, as Notepad's "Unicode" and PowerShell 5's >
    # write it: every answer has a zero byte beside each digit, and is a word.
    ("a text in UTF-16 holds no answer", b"\xff\xfe" + "2 5 9\r\n".encode("utf-16-le"),
     D + (NOT_NUMBER + D) * 5, 1, END),
    # The input ends before the dialogue does.
    *alike(D,
           ("empty input", b""),
           ("only white space", b" \n\t\r\n"),
           ("only a byte-order mark", BOM), status=1, stderr=END),
    *alike(D + NOT_NUMBER + D,
           ("inside a word", b"abc"),
           ("inside a byte-order mark", b"\xef\xbb"), status=1, stderr=END),
    ("after the count", b"2", D + E, 1, END),
    ("after one of two elements", b"2 5\n", D + E + E, 1, END),
    ("after a rejected count", b"0\n", D + BAD_COUNT + D, 1, END),
    ("after a rejected element", b"1 0", D + E + BAD_ELEMENT + E, 1, END),
    ("after a lone sign", b"1 -", D + E + NOT_NUMBER + E, 1, END),
    ("after a too large number", b"1 99999999999999999999",
     D + E + TOO_LARGE + E, 1, END),
    # Ctrl+Z and Enter, as a Windows console sends them: on Windows the end
    # of text input, wherever it comes; on Linux a word like any other.
    ("Ctrl+Z ends the input on Windows", b"2 5\r\n\x1a\r\n", D + E + E, 1, END, WINDOWS),
    ("Ctrl+Z ends the input right after a number", b"2 5\x1a9", D + E + E, 1, END,
     WINDOWS),
    ("Ctrl+Z is a word on Linux", b"2 5\r\n\x1a\r\n", D + E + E + NOT_NUMBER + E, 1, END,
     LINUX),
]


def cases_for(platform):
    """The rows of CASES that hold on platform, as (name, stdin, stdout,
    status, stderr)."""
    return [row[:5] for row in CASES if row[5:] in ((), (platform,))]

REST = [
    ("two runs, each with its own dialogue", b"2 5 9\n1 7\n",
     [(D + E + E + b"5 9 ", 0, b""), (D + E + b"7 ", 0, b"")], b"\n"),
    ("the rest of the file goes to the next reader", b"1 5 rest\nmore\n",
     [(D + E + b"5 ", 0, b"")], b" rest\nmore\n"),
    ("the rest of the line goes to the next reader", b"2 5 9 abc 1 7\n2 1 1\n",
     [(D + E + E + b"5 9 ", 0, b""), (D + NOT_NUMBER + D + E + b"7 ", 0, b"")],
     b"\n2 1 1\n"),
    ("the character that ends the last number is left", b"1 0005x",
     [(D + E + b"5 ", 0, b"")], b"x"),
    ("an answer ended by the end of the file", b"1 5",
     [(D + E + b"5 ", 0, b""), (D, 1, END)], b""),
    ("the rest after a byte-order mark", BOM + b"1 5 6",
     [(D + E + b"5 ", 0, b"")], b" 6"),
    ("a byte-order mark where the run before stopped", b"1 5" + BOM + b"1 7",
     [(D + E + b"5 ", 0, b""), (D + E + b"7 ", 0, b"")], b""),
    ("100,000 rejected answers, then a second dialogue",
     lambda: (b"0\n" * 100_000 + b"1 5\n2 8 9\n",
              [(D + (BAD_COUNT + D) * 100_000 + E + b"5 ", 0, b""),
               (D + E + E + b"8 9 ", 0, b"")], b"\n")),
]


def rest_row(row):
    """A row of REST as (name, file, runs, rest), its bytes made now."""
    name, *rest = row
    return (name, *(rest[0]() if callable(rest[0]) else rest))


def rejected_counts(n):
    """n counts of 0, each rejected, then a valid dialogue, as pieces:
    (stdin, stdout)."""
    return ([(b"0\n", n), (b"1 5", 1)],
            [(D, 1), (BAD_COUNT + D, n), (E + b"5 ", 1)])
