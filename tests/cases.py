"""The dialogue, case by case: what goes in on standard input and exactly
what must come out.

Each row is (name, stdin, stdout, status, stderr): the exact bytes on
standard output, with b"\\n" where a line ends, the exit status, and whether
standard error must hold one line. The fuzzer seeds its corpus from these
inputs, and any input it ever found failing belongs here as a row.
"""

D = b"Inserisci la dimensione dell'array: "
E = b"Inserisci l'elemento del vettore: "
BAD_COUNT = b"ERRORE: la dimensione dell'array non e' corretta!\n"
BAD_ELEMENT = b"ERRORE: l'elemento dell'array deve essere strettamente positivo!\n"
TOO_LARGE = b"ERRORE: l'elemento dell'array e' troppo grande!\n"
NOT_NUMBER = b"ERRORE: la risposta deve essere un numero intero!\n"

ONE_TO_TEN = b" ".join(str(k).encode() for k in range(1, 11))

CASES = [
    # The count.
    ("count 1: one prompt, one number", b"1\n42\n", D + E + b"42 ", 0, False),
    ("count 10 fills and lists ten slots", b"10 " + ONE_TO_TEN,
     D + E * 10 + ONE_TO_TEN + b" ", 0, False),
    ("count 0 is rejected", b"0\n1\n5\n", D + BAD_COUNT + D + E + b"5 ", 0, False),
    ("count -5 is rejected", b"-5\n1\n5\n", D + BAD_COUNT + D + E + b"5 ", 0, False),
    ("count 11 is rejected", b"11\n1\n5\n", D + BAD_COUNT + D + E + b"5 ", 0, False),
    ("count -0 is zero", b"-0 1 5", D + BAD_COUNT + D + E + b"5 ", 0, False),
    ("each rejected count gets one error line", b"0 -5 11 99 2 5 9",
     D + (BAD_COUNT + D) * 4 + E + E + b"5 9 ", 0, False),
    ("count 010 is ten", b"010 " + ONE_TO_TEN,
     D + E * 10 + ONE_TO_TEN + b" ", 0, False),
    ("count +3 is three", b"+3 1 2 3", D + E * 3 + b"1 2 3 ", 0, False),
    ("count of twenty digits with leading zeros", b"00000000000000000003 4 5 6",
     D + E * 3 + b"4 5 6 ", 0, False),
    ("count 2^32+1 does not wrap to 1", b"4294967297 1 5",
     D + BAD_COUNT + D + E + b"5 ", 0, False),
    ("count 2^32+10 does not wrap to 10", b"4294967306 1 5",
     D + BAD_COUNT + D + E + b"5 ", 0, False),
    ("count 2^64+1 does not wrap to 1", b"18446744073709551617 1 5",
     D + BAD_COUNT + D + E + b"5 ", 0, False),
    ("count far below the range of int", b"-99999999999999999999 1 5",
     D + BAD_COUNT + D + E + b"5 ", 0, False),
    # The elements.
    ("the sample dialogue", b"2 0 5 9", D + E + BAD_ELEMENT + E + E + b"5 9 ", 0, False),
    ("element 0 is asked again for the same slot", b"1 0 5",
     D + E + BAD_ELEMENT + E + b"5 ", 0, False),
    ("negative element is rejected", b"1 -7 5", D + E + BAD_ELEMENT + E + b"5 ", 0, False),
    ("element 1 is accepted", b"1 1", D + E + b"1 ", 0, False),
    ("accepted slots keep their values", b"3 4 0 -1 8 15",
     D + E + E + BAD_ELEMENT + E + BAD_ELEMENT + E + E + b"4 8 15 ", 0, False),
    ("values repeat and come in any order", b"4 9 1 9 3",
     D + E * 4 + b"9 1 9 3 ", 0, False),
    ("leading zeros and plus signs change nothing", b"3 007 +8 +0009",
     D + E * 3 + b"7 8 9 ", 0, False),
    ("element 0000 is zero", b"1 0000 5", D + E + BAD_ELEMENT + E + b"5 ", 0, False),
    ("largest int is accepted", b"1 2147483647", D + E + b"2147483647 ", 0, False),
    ("largest int plus one is too large", b"1 2147483648 5",
     D + E + TOO_LARGE + E + b"5 ", 0, False),
    ("element 2^32+1 is too large, not 1", b"1 4294967297 5",
     D + E + TOO_LARGE + E + b"5 ", 0, False),
    ("element 2^64+1 is too large, not 1", b"1 18446744073709551617 5",
     D + E + TOO_LARGE + E + b"5 ", 0, False),
    ("element of forty digits is too large", b"1 " + b"9" * 40 + b" 5",
     D + E + TOO_LARGE + E + b"5 ", 0, False),
    ("leading zeros before the largest int", b"1 " + b"0" * 40 + b"2147483647",
     D + E + b"2147483647 ", 0, False),
    ("smallest int is not positive", b"1 -2147483648 5",
     D + E + BAD_ELEMENT + E + b"5 ", 0, False),
    ("below the smallest int is not positive", b"1 -2147483649 5",
     D + E + BAD_ELEMENT + E + b"5 ", 0, False),
    ("-(2^32-1) is not positive, not 1", b"1 -4294967295 5",
     D + E + BAD_ELEMENT + E + b"5 ", 0, False),
    ("far below the range of int is not positive", b"1 -" + b"9" * 40 + b" 5",
     D + E + BAD_ELEMENT + E + b"5 ", 0, False),
    # White space between answers.
    ("three elements on the count's line", b"3 7 8 9\n", D + E + E + E + b"7 8 9 ", 0, False),
    ("every kind of white space separates", b"\t\v\f\r\n 2\t5\v\f9\r\n",
     D + E + E + b"5 9 ", 0, False),
    ("empty and blank lines are no answer", b"\n\n   \n2\n\n \t\n5\n\n9\n",
     D + E + E + b"5 9 ", 0, False),
    ("Windows line ends", b"2\r\n5\r\n9\r\n", D + E + E + b"5 9 ", 0, False),
    ("input after the dialogue is left alone", b"1 5 6 abc -1\n", D + E + b"5 ", 0, False),
    # Answers that are not numbers.
    ("a word at the count", b"abc 1 5", D + NOT_NUMBER + D + E + b"5 ", 0, False),
    ("a word at an element", b"1 abc 5", D + E + NOT_NUMBER + E + b"5 ", 0, False),
    ("each word is one wrong answer", b"uno due\ntre 1 5",
     D + (NOT_NUMBER + D) * 3 + E + b"5 ", 0, False),
    ("12abc is the count 12, then a word", b"12abc 1 5",
     D + BAD_COUNT + D + NOT_NUMBER + D + E + b"5 ", 0, False),
    ("2abc is the count 2, then a word", b"2abc 5 9",
     D + E + NOT_NUMBER + E + E + b"5 9 ", 0, False),
    ("3.5 is 3, then the word .5", b"3.5 1 2 3",
     D + E + NOT_NUMBER + E * 3 + b"1 2 3 ", 0, False),
    ("a lone plus", b"+ 1 5", D + NOT_NUMBER + D + E + b"5 ", 0, False),
    ("a lone minus at an element", b"1 - 5", D + E + NOT_NUMBER + E + b"5 ", 0, False),
    ("-5x is -5, then the word x", b"1 -5x 5",
     D + E + BAD_ELEMENT + E + NOT_NUMBER + E + b"5 ", 0, False),
    ("a sign then a letter is one word", b"1 +x5 5", D + E + NOT_NUMBER + E + b"5 ", 0, False),
    ("two signs are a word", b"1 --5 +-5 5",
     D + E + NOT_NUMBER + E + NOT_NUMBER + E + b"5 ", 0, False),
    ("control and high bytes are one word", b"\x00\x7f\xff\xe8 1 5",
     D + NOT_NUMBER + D + E + b"5 ", 0, False),
    ("a too large number then a word", b"1 99999999999xyz 5",
     D + E + TOO_LARGE + E + NOT_NUMBER + E + b"5 ", 0, False),
    # The input ends before the dialogue does.
    ("empty input", b"", D, 1, True),
    ("only white space", b" \n\t\r\n", D, 1, True),
    ("after the count", b"2", D + E, 1, True),
    ("after one of two elements", b"2 5\n", D + E + E, 1, True),
    ("after a rejected count", b"0\n", D + BAD_COUNT + D, 1, True),
    ("after a rejected element", b"1 0", D + E + BAD_ELEMENT + E, 1, True),
    ("inside a word", b"abc", D + NOT_NUMBER + D, 1, True),
    ("after a lone sign", b"1 -", D + E + NOT_NUMBER + E, 1, True),
    ("after a too large number", b"1 99999999999999999999",
     D + E + TOO_LARGE + E, 1, True),
]
