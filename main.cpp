// vettore: asks how many numbers will follow (1 to MAXDIM), then asks for
// each number until it gets one greater than zero, and writes the numbers
// back on one line, each followed by a blank.
//
// Answers are whole numbers separated by any white space, several on a line
// if the user likes. A word that is not a number is one wrong answer; a number
// of any length is read in constant memory and never wraps. If the input ends
// before the dialogue does, or standard output cannot be written, or both are
// one file or one pipe, the program says so on standard error, a line for
// each of these failures, and ends with status 1. When the dialogue is
// complete and the input is a file, the file is left just past the last
// answer, for whoever reads it next.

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
static bool Leggi_Risp(int *x, bool *oltre, bool primo);
static void Scarta_Parola();
static long long Prendi_Cifre();
static bool Salta_Marca();
static bool E_Spazio(int c);
static bool E_Parola(int c);
static bool E_Cifra(int c);
static bool E_Zero(int c);
static bool Rifiuta_Car(int c);
static int Guarda_Car();
template <bool (*prendi)(int)>
static int Prendi_Finche();
static int Tratta_Fine();
static void Scrivi_Testo(std::string_view s);
static bool Svuota_Out();
static bool Metti_Buf(std::streambuf *out, std::string_view s);
static void Prepara_Canali();
static void Controlla_Canali();
static void Chiudi_Canali();
[[noreturn]] static void Termina_Errore(std::string_view perche, bool perso);

int main(int /*argc*/, char ** /*argv*/)
{
    Prepara_Canali();
    int v[MAXDIM];
    const int n = Check_Dim();
    Leggi_V(n, v);
    Stampa_V(n, v);
    Chiudi_Canali();
    return 0;
}

static int Check_Dim()
{
    int n = 0;
    bool numero = false;
    bool primo = true; // the run's first answer may follow a byte-order mark
    do {
        Scrivi_Testo("Inserisci la dimensione dell'array: ");
        numero = Leggi_Risp(&n, nullptr, primo);
        primo = false;
        if (numero && (n <= 0 || n > MAXDIM))
            Scrivi_Testo("ERRORE: la dimensione dell'array non e' corretta!\n");
    } while (!numero || n <= 0 || n > MAXDIM);
    return n;
}

static void Leggi_V(int n, int *v)
{
    for (int i = 0; i < n; i++) {
        bool numero = false;
        bool oltre = false;
        do {
            Scrivi_Testo("Inserisci l'elemento del vettore: ");
            numero = Leggi_Risp(&v[i], &oltre, false);
            if (numero && v[i] <= 0)
                Scrivi_Testo("ERRORE: l'elemento dell'array deve essere "
                             "strettamente positivo!\n");
            if (numero && v[i] > 0 && oltre)
                Scrivi_Testo(
                    "ERRORE: l'elemento dell'array e' troppo grande!\n");
        } while (!numero || v[i] <= 0 || oltre);
    }
}

static void Stampa_V(int n, const int *v)
{
    for (int i = 0; i < n; i++) {
        char cifre[16];
        const std::to_chars_result r =
            std::to_chars(cifre, cifre + sizeof cifre, v[i]);
        Scrivi_Testo(
            std::string_view(cifre, static_cast<std::size_t>(r.ptr - cifre)));
        Scrivi_Testo(" ");
    }
}

// Reads one answer. For a number it stores the value in *x and returns true;
// a number beyond the range of int is stored as INT_MIN or INT_MAX, and *oltre
// (where the caller gives one) says whether it was. For a word that is not a
// number it stores nothing and returns false: the word is thrown away, up to
// white space, with a line that says so. primo says that this is the run's
// first answer, which may follow a byte-order mark. If the input ends first,
// the run ends.
static bool Leggi_Risp(int *x, bool *oltre, bool primo)
{
    if (primo && !Salta_Marca()) {
        Scarta_Parola();
        return false;
    }
    int c = Prendi_Finche<E_Spazio>();
    if (c == EOF)
        Termina_Errore("vettore: l'input e' finito prima della risposta",
                       false);
    const bool meno = c == '-';
    if (c == '-' || c == '+') {
        std::cin.rdbuf()->sbumpc();
        c = Guarda_Car();
    }
    if (!E_Cifra(c)) {
        // The sign, if there was one, is gone with the rest of the word.
        Scarta_Parola();
        return false;
    }
    const long long m = meno ? -Prendi_Cifre() : Prendi_Cifre();
    const bool fuori = m < INT_MIN || m > INT_MAX;
    if (oltre != nullptr)
        *oltre = fuori;
    *x = fuori ? (m < 0 ? INT_MIN : INT_MAX) : static_cast<int>(m);
    return true;
}

// Throws away what is left of a word that is not a number, up to white
// space, and says so.
static void Scarta_Parola()
{
    Prendi_Finche<E_Parola>();
    Scrivi_Testo("ERRORE: la risposta deve essere un numero intero!\n");
}

// Takes the digits of a number, the first of them waiting in the input, and
// gives their value. Past the range of int the digits are still taken, but
// the value stops growing at a mark beyond every int, so that it never wraps.
static long long Prendi_Cifre()
{
    constexpr long long TETTO = 1LL << 32;
    std::streambuf *in = std::cin.rdbuf();
    // Leading zeros in a run, rather than one digit at a time.
    int c = Prendi_Finche<E_Zero>();
    long long m = 0;
    while (E_Cifra(c) && m < TETTO) {
        m = m * 10 + (c - '0');
        in->sbumpc();
        c = Guarda_Car();
    }
    if (E_Cifra(c))
        Prendi_Finche<E_Cifra>();
    return m;
}

// Some editors open a UTF-8 text with a byte-order mark, which is no answer.
// Takes the bytes of one while they match. True if it took the whole mark or
// none of it; false if it took only a part, which is then the start of a word
// that only began like a mark.
static bool Salta_Marca()
{
    constexpr int MARCA[] = {0xEF, 0xBB, 0xBF};
    int k = 0;
    for (const int m : MARCA) {
        if (Guarda_Car() != m)
            break;
        std::cin.rdbuf()->sbumpc();
        k++;
    }
    return k == 0 || k == 3;
}

// White space: blank, tab, line end, carriage return, vertical tab, form
// feed.
static bool E_Spazio(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

static bool E_Parola(int c)
{
    return !E_Spazio(c);
}

static bool E_Cifra(int c)
{
    return c >= '0' && c <= '9';
}

static bool E_Zero(int c)
{
    return c == '0';
}

static bool Rifiuta_Car(int /*c*/)
{
    return false;
}

// The next character of the input, left there; EOF at its end.
static int Guarda_Car()
{
    return Prendi_Finche<Rifiuta_Car>();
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
static int Prendi_Finche()
{
#ifdef _WIN32
    // Ctrl+Z ends text input on Windows, wherever it comes.
    constexpr int FINE_TESTO = 0x1A;
#else
    constexpr int FINE_TESTO = EOF;
#endif
    std::streambuf *in = std::cin.rdbuf();
    try {
        while (!std::cin.eof()) {
            std::streamsize pronti = in->in_avail();
            if (pronti <= 0) {
                if (!Svuota_Out())
                    Termina_Errore({}, true);
                pronti = 1;
            }
            do {
                const int c = in->sgetc();
                if (c == EOF || c == FINE_TESTO)
                    return Tratta_Fine();
                if (!prendi(c))
                    return c;
                in->sbumpc();
            } while (--pronti > 0);
        }
        return EOF;
    } catch (const std::exception &) {
        // libstdc++'s file buffer throws when the system refuses a read.
        std::cin.setstate(std::ios::badbit);
        return Tratta_Fine();
    }
}

// The input has ended, or a read was refused. libc++ and Microsoft's library
// report a refused read as the end; only the C stream beneath them tells the
// two apart.
static int Tratta_Fine()
{
    if (std::cin.bad() || std::ferror(stdin))
        Termina_Errore("vettore: errore di lettura, l'input e' finito prima "
                       "della risposta",
                       false);
    std::cin.setstate(std::ios::eofbit);
    return EOF;
}

static void Scrivi_Testo(std::string_view s)
{
    if (!Metti_Buf(std::cout.rdbuf(), s))
        Termina_Errore({}, true);
}

// Sends out what standard output holds. False if a write failed, now or
// before: the C stream that libc++ writes through keeps the failure.
static bool Svuota_Out()
{
    return std::cout.rdbuf()->pubsync() == 0 && std::ferror(stdout) == 0;
}

static bool Metti_Buf(std::streambuf *out, std::string_view s)
{
    const auto len = static_cast<std::streamsize>(s.size());
    return out->sputn(s.data(), len) == len;
}

// Sets up standard input and output for the dialogue, or ends the run if
// they are one file or one pipe.
static void Prepara_Canali()
{
    // libc++ writes std::cout through the C stream stdout, which on a
    // terminal would write at every line end, where a failed write would go
    // unreported. Fully buffered, it writes when its buffer fills, where the
    // write's own result is checked, or when the program flushes, where the
    // stream is. This comes first: C allows it only before any other use of
    // the stream, and libstdc++'s sync_with_stdio below flushes stdout.
    (void)std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
    // With libstdc++, std::cin and std::cout get stream buffers of their own
    // on the descriptors instead of stdio's: reads and writes go to the system
    // a buffer at a time, and the input buffer can tell whether an answer is
    // already waiting. libc++ keeps reading and writing through stdio.
    std::ios::sync_with_stdio(false);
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
    // white space anyway, and Ctrl+Z still ends the input (see Prendi_Finche).
    (void)_setmode(_fileno(stdin), _O_BINARY);
#endif
    Controlla_Canali();
}

// One file or one pipe as both input and output would have the program read
// its own output as answers, or write over the answers it has yet to read:
// that is refused before anything is read or written. One object is one
// identity, the same device and inode, whatever the names or descriptors it
// was opened by. A terminal, /dev/null and other character devices, and a
// socket, keep what goes in apart from what comes out: the same one on both
// sides is ordinary use.
static void Controlla_Canali()
{
#ifdef _WIN32
    // Windows knows a file on a disk by its volume and its file id (Windows 8
    // and later); where these cannot be had, nothing is refused. A pipe it
    // gives no identity that both its ends share, and a socket is of the
    // pipe type too: one pipe on both sides is not told apart.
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
                        fstat(STDOUT_FILENO, &b) == 0 && a.st_dev == b.st_dev &&
                        a.st_ino == b.st_ino && !S_ISCHR(a.st_mode) &&
                        !S_ISSOCK(a.st_mode);
#endif
    if (stesso)
        Termina_Errore("vettore: l'input e l'output sono lo stesso file",
                       false);
}

// The dialogue is complete. What was read ahead of the last answer goes back
// to an input that can be repositioned, so that its next reader starts right
// after the last digit; a pipe or a terminal cannot take it back. Then the
// output goes out, and a failure to write it still fails the run.
static void Chiudi_Canali()
{
    std::streambuf *in = std::cin.rdbuf();
    const std::streampos qui = in->pubseekoff(0, std::ios::cur, std::ios::in);
    if (qui != std::streampos(-1))
        in->pubseekpos(qui, std::ios::in);
    else
        // libc++'s buffer cannot seek: it reads through the C stream stdin,
        // whose read-ahead this seek gives back to the file.
        (void)std::fseek(stdin, 0, SEEK_CUR);
    if (!Svuota_Out())
        Termina_Errore({}, true);
}

// Ends the run as a failure: a line on standard error for the reason, one
// more if output was lost, and the exit status 1. The dialogue written so far
// goes out first, unless a write has failed already: the stream buffer may
// then still hold bytes that did get out, and nothing may follow them. For
// the same reason the run ends without the runtime's own flush of standard
// output.
[[noreturn]] static void Termina_Errore(std::string_view perche, bool perso)
{
    if (!perso)
        perso = !Svuota_Out();
    std::streambuf *err = std::cerr.rdbuf();
    if (!perche.empty()) {
        Metti_Buf(err, perche);
        Metti_Buf(err, "\n");
    }
    if (perso)
        Metti_Buf(err, "vettore: errore di scrittura sullo standard output\n");
    err->pubsync();
    std::_Exit(EXIT_FAILURE);
}
