// vettore: asks how many numbers will follow (1 to MAXDIM), then asks for
// each number until it gets one greater than zero, and writes the numbers
// back on one line, each followed by a blank.
//
// Answers are whole numbers separated by any white space, several on a line
// if the user likes. A word that is not a number is one wrong answer; a number
// of any length is read in constant memory and never wraps. If the input ends
// before the dialogue does, or standard output cannot be written, or both are
// the same file, the program says so in one line on standard error and ends
// with status 1. When the dialogue is complete and the input is a file, the
// file is left just past the last answer, for whoever reads it next.

#include <charconv>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <ios>
#include <iostream>
#include <streambuf>
#include <string_view>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

constexpr int MAXDIM = 10;

static int Check_Dim();
static void Leggi_V(int n, int *v);
static void Stampa_V(int n, const int *v);
static int Chiedi(std::string_view domanda, int min, int max,
                  std::string_view sotto, std::string_view sopra, bool inizio);
static bool Salta_Marca(std::istream &is);
static bool Numero(std::istream &is, long long *x);
static bool Spazio(int c);
static bool Parola(int c);
static bool Cifra(int c);
static bool Zero(int c);
static bool Nulla(int c);
static int Guarda(std::istream &is);
template <bool (*prendi)(int)>
static int Prendi_Finche(std::istream &is);
static int Fine(std::istream &is);
static void Scrivi(std::string_view s);
static bool Svuota();
static bool Metti(std::streambuf *out, std::string_view s);
static void Controlla_File();
static void Concludi();
[[noreturn]] static void Termina(std::string_view perche, bool perso);

int main(int /*argc*/, char ** /*argv*/)
{
    // Own stream buffers instead of stdio's: reads and writes go to the
    // system a buffer at a time, and the input buffer can tell whether an
    // answer is already waiting.
    std::ios::sync_with_stdio(false);
    // libc++ writes std::cout through the C stream stdout, which on a
    // terminal writes at every line end, where a failed write would go
    // unreported. Fully buffered, it writes only when the program flushes,
    // and every flush is checked.
    (void)std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
#ifdef SIGPIPE
    // A reader that went away is a failed write, reported like any other.
    (void)std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
    // So is a write beyond the limit on the size of a file.
    (void)std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef _WIN32
    // In text mode the position of the input is no byte offset, so the rest
    // of a file could not be left where it belongs. Carriage returns are
    // white space anyway, and Ctrl+Z still ends the input (see Fine).
    (void)_setmode(_fileno(stdin), _O_BINARY);
#endif
    Controlla_File();

    int v[MAXDIM];
    const int n = Check_Dim();
    Leggi_V(n, v);
    Stampa_V(n, v);
    Concludi();
    return 0;
}

static int Check_Dim()
{
    constexpr std::string_view ERRORE =
        "ERRORE: la dimensione dell'array non e' corretta!\n";
    const int n = Chiedi("Inserisci la dimensione dell'array: ", 1, MAXDIM,
                         ERRORE, ERRORE, /*inizio=*/true);
    return n;
}

static void Leggi_V(int n, int *v)
{
    for (int i = 0; i < n; i++)
        v[i] = Chiedi("Inserisci l'elemento del vettore: ", 1, INT_MAX,
                      "ERRORE: l'elemento dell'array deve essere strettamente "
                      "positivo!\n",
                      "ERRORE: l'elemento dell'array e' troppo grande!\n",
                      /*inizio=*/false);
}

static void Stampa_V(int n, const int *v)
{
    for (int i = 0; i < n; i++) {
        char cifre[16];
        const std::to_chars_result r =
            std::to_chars(cifre, cifre + sizeof cifre, v[i]);
        Scrivi(
            std::string_view(cifre, static_cast<std::size_t>(r.ptr - cifre)));
        Scrivi(" ");
    }
}

// Asks the question until the answer is a number in min..max, and returns
// it. A number below the range gets the line sotto, one above it the line
// sopra, and an answer that is not a number is thrown away with a line of
// its own; each time the question is asked again. inizio says that this is
// the first question of the run, whose first answer may follow a byte-order
// mark; the question asked again is not the first one.
static int Chiedi(std::string_view domanda, int min, int max,
                  std::string_view sotto, std::string_view sopra, bool inizio)
{
    for (;; inizio = false) {
        Scrivi(domanda);
        long long x = 0;
        if ((inizio && Salta_Marca(std::cin)) || !Numero(std::cin, &x)) {
            // Not a number: the rest of the word goes, up to white space.
            Prendi_Finche<Parola>(std::cin);
            Scrivi("ERRORE: la risposta deve essere un numero intero!\n");
        } else if (x < min) {
            Scrivi(sotto);
        } else if (x > max) {
            Scrivi(sopra);
        } else {
            return static_cast<int>(x);
        }
    }
}

// Some editors open a UTF-8 text with a byte-order mark, which is no answer.
// Takes the bytes of one while they match. True if it took some but not all
// of them: they are then the start of a word that only began like a mark.
static bool Salta_Marca(std::istream &is)
{
    constexpr int MARCA[] = {0xEF, 0xBB, 0xBF};
    int k = 0;
    for (const int m : MARCA) {
        if (Guarda(is) != m)
            break;
        is.rdbuf()->sbumpc();
        k++;
    }
    return k == 1 || k == 2;
}

// Reads an answer that should be a number: white space, an optional sign,
// then the digits, and stores the number in *x. False when no digit comes
// where the number should begin; the sign, if there was one, is then gone
// with the rest of the word.
static bool Numero(std::istream &is, long long *x)
{
    // Past the range of int the digits are still taken, but the magnitude
    // stops growing at this mark: it never wraps, and stays beyond every int.
    constexpr long long TETTO = 1LL << 32;
    std::streambuf *in = is.rdbuf();
    int c = Prendi_Finche<Spazio>(is);
    if (c == EOF)
        Termina("vettore: l'input e' finito prima della risposta", false);
    const bool meno = c == '-';
    if (c == '-' || c == '+') {
        in->sbumpc();
        c = Guarda(is);
    }
    if (!Cifra(c))
        return false;
    // Leading zeros in a run, rather than one digit at a time.
    c = Prendi_Finche<Zero>(is);
    long long m = 0;
    while (Cifra(c) && m < TETTO) {
        m = m * 10 + (c - '0');
        in->sbumpc();
        c = Guarda(is);
    }
    if (Cifra(c))
        Prendi_Finche<Cifra>(is);
    *x = meno ? -m : m;
    return true;
}

// White space: blank, tab, line end, carriage return, vertical tab, form
// feed.
static bool Spazio(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

static bool Parola(int c)
{
    return !Spazio(c);
}

static bool Cifra(int c)
{
    return c >= '0' && c <= '9';
}

static bool Zero(int c)
{
    return c == '0';
}

static bool Nulla(int /*c*/)
{
    return false;
}

// The next character of the input, left there; EOF at its end.
static int Guarda(std::istream &is)
{
    return Prendi_Finche<Nulla>(is);
}

// Takes characters while prendi accepts them and returns the first one it
// does not, left in the input; EOF at the end of input. Once the input has
// ended it stays ended, even on a terminal that would give more after a
// Ctrl+D. Before a read that would have to wait for the user, what the
// dialogue has written so far goes out, so the prompt is on the screen;
// while answers are already waiting, output stays in its buffer. The stream
// buffer tells how many characters can be had without waiting, so that
// question is asked once for each of those runs, not for each character.
template <bool (*prendi)(int)>
static int Prendi_Finche(std::istream &is)
{
#ifdef _WIN32
    // Ctrl+Z ends text input on Windows, wherever it comes.
    constexpr int FINE_TESTO = 0x1A;
#else
    constexpr int FINE_TESTO = EOF;
#endif
    std::streambuf *in = is.rdbuf();
    try {
        while (!is.eof()) {
            std::streamsize pronti = in->in_avail();
            if (pronti <= 0) {
                if (!Svuota())
                    Termina({}, true);
                pronti = 1;
            }
            do {
                const int c = in->sgetc();
                if (c == EOF || c == FINE_TESTO)
                    return Fine(is);
                if (!prendi(c))
                    return c;
                in->sbumpc();
            } while (--pronti > 0);
        }
        return EOF;
    } catch (const std::exception &) {
        // libstdc++'s file buffer throws when the system refuses a read.
        is.setstate(std::ios::badbit);
        return Fine(is);
    }
}

// The input has ended, or a read was refused. libc++ and Microsoft's library
// report a refused read as the end; only the C stream beneath them tells the
// two apart.
static int Fine(std::istream &is)
{
    if (is.bad() || std::ferror(stdin))
        Termina("vettore: errore di lettura, l'input e' finito prima della "
                "risposta",
                false);
    is.setstate(std::ios::eofbit);
    return EOF;
}

static void Scrivi(std::string_view s)
{
    if (!Metti(std::cout.rdbuf(), s))
        Termina({}, true);
}

// Sends out what standard output holds. False if a write failed, now or
// before: the C stream that libc++ writes through keeps the failure.
static bool Svuota()
{
    return std::cout.rdbuf()->pubsync() == 0 && std::ferror(stdout) == 0;
}

static bool Metti(std::streambuf *out, std::string_view s)
{
    const auto len = static_cast<std::streamsize>(s.size());
    return out->sputn(s.data(), len) == len;
}

// The dialogue is complete. What was read ahead of the last answer goes back
// to a file that can be repositioned, so that its next reader starts right
// after the last digit; a pipe or a terminal cannot take it back. Then the
// output goes out, and a failure to write it still fails the run.
static void Concludi()
{
    std::streambuf *in = std::cin.rdbuf();
    const std::streampos qui = in->pubseekoff(0, std::ios::cur, std::ios::in);
    if (qui != std::streampos(-1))
        in->pubseekpos(qui, std::ios::in);
    if (!Svuota())
        Termina({}, true);
}

// Input and output on one file would have the program read its own output
// as answers, or write over the answers it has yet to read: that is refused
// before anything is read or written. The same file is the same file
// identity, whatever the names or descriptors it was opened by.
static void Controlla_File()
{
#ifdef _WIN32
    // A file on a disk is known by its volume and its file id (Windows 8
    // and later); where these cannot be had, nothing is refused.
    const auto in = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdin)));
    const auto out = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
    FILE_ID_INFO a{};
    FILE_ID_INFO b{};
    constexpr auto misura = static_cast<DWORD>(sizeof a);
    const bool stesso =
        GetFileType(in) == FILE_TYPE_DISK &&
        GetFileType(out) == FILE_TYPE_DISK &&
        GetFileInformationByHandleEx(in, FileIdInfo, &a, misura) != 0 &&
        GetFileInformationByHandleEx(out, FileIdInfo, &b, misura) != 0 &&
        a.VolumeSerialNumber == b.VolumeSerialNumber &&
        std::memcmp(&a.FileId, &b.FileId, sizeof a.FileId) == 0;
#else
    struct stat a = {};
    struct stat b = {};
    const bool stesso = fstat(STDIN_FILENO, &a) == 0 &&
                        fstat(STDOUT_FILENO, &b) == 0 && S_ISREG(a.st_mode) &&
                        S_ISREG(b.st_mode) && a.st_dev == b.st_dev &&
                        a.st_ino == b.st_ino;
#endif
    if (stesso)
        Termina("vettore: l'input e l'output sono lo stesso file", false);
}

// Ends the run as a failure: one line on standard error for the reason, one
// more if output was lost, and the exit status 1. The dialogue written so far
// goes out first, unless a write has failed already: the stream buffer may
// then still hold bytes that did get out, and nothing may follow them. For
// the same reason the run ends without the runtime's own flush of standard
// output.
[[noreturn]] static void Termina(std::string_view perche, bool perso)
{
    if (!perso)
        perso = !Svuota();
    std::streambuf *err = std::cerr.rdbuf();
    if (!perche.empty()) {
        Metti(err, perche);
        Metti(err, "\n");
    }
    if (perso)
        Metti(err, "vettore: errore di scrittura sullo standard output\n");
    err->pubsync();
    std::_Exit(EXIT_FAILURE);
}
