// vettore: asks how many numbers will follow (1 to MAXDIM), then asks for
// each number until it gets one greater than zero, and writes the numbers
// back on one line, each followed by a blank.
//
// Answers are whole numbers separated by any white space, several on a line
// if the user likes. A word that is not a number is one wrong answer; a number
// of any length is read in constant memory and never wraps. If the input ends
// before the dialogue does, or standard output cannot be written, the program
// says so in one line on standard error and ends with status 1. When the
// dialogue is complete and the input is a file, the file is left just past
// the last answer, for whoever reads it next.

#include <charconv>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <ios>
#include <iostream>
#include <streambuf>
#include <string_view>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

constexpr int MAXDIM = 10;

// What an answer turned out to be: a number within the range the question
// accepts, below it or above it, or a word that is not a number.
enum Esito { DENTRO, SOTTO, SOPRA, PAROLA };

static int Check_Dim();
static void Leggi_V(int n, int *v);
static void Stampa_V(int n, const int *v);
static Esito Chiedi(std::string_view domanda, int min, int max, int *x,
                    bool inizio);
static bool Salta_Marca(std::istream &is);
static Esito Numero(std::istream &is, int min, int max, int *x);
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
static void Svuota();
static bool Metti(std::streambuf *out, std::string_view s);
static void Concludi();
[[noreturn]] static void Termina(std::string_view perche, bool perso);

int main(int /*argc*/, char ** /*argv*/)
{
    // Own stream buffers instead of stdio's: reads and writes go to the
    // system a buffer at a time, and the input buffer can tell whether an
    // answer is already waiting.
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
    // white space anyway, and Ctrl+Z still ends the input (see Fine).
    (void)_setmode(_fileno(stdin), _O_BINARY);
#endif

    int v[MAXDIM];
    const int n = Check_Dim();
    Leggi_V(n, v);
    Stampa_V(n, v);
    Concludi();
    return 0;
}

static int Check_Dim()
{
    int n = 0;
    bool inizio = true;
    while (Chiedi("Inserisci la dimensione dell'array: ", 1, MAXDIM, &n,
                  inizio) != DENTRO) {
        Scrivi("ERRORE: la dimensione dell'array non e' corretta!\n");
        inizio = false;
    }
    return n;
}

static void Leggi_V(int n, int *v)
{
    for (int i = 0; i < n; i++) {
        for (;;) {
            const Esito e = Chiedi("Inserisci l'elemento del vettore: ", 1,
                                   INT_MAX, &v[i], false);
            if (e == DENTRO)
                break;
            Scrivi(e == SOPRA
                       ? "ERRORE: l'elemento dell'array e' troppo grande!\n"
                       : "ERRORE: l'elemento dell'array deve essere "
                         "strettamente positivo!\n");
        }
    }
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

// Writes the question and reads one answer. An answer that is a number in
// min..max is stored in *x; one outside it is reported to the caller and
// stores nothing. An answer that is not a number is thrown away here, with
// its error line, and the question is asked again. inizio says that this is
// the first question of the run, whose answer may follow a byte-order mark.
static Esito Chiedi(std::string_view domanda, int min, int max, int *x,
                    bool inizio)
{
    for (;; inizio = false) {
        Scrivi(domanda);
        const bool parola = inizio && Salta_Marca(std::cin);
        const Esito e = parola ? PAROLA : Numero(std::cin, min, max, x);
        if (e != PAROLA)
            return e;
        // Not a number: the rest of the word goes, up to white space.
        Prendi_Finche<Parola>(std::cin);
        Scrivi("ERRORE: la risposta deve essere un numero intero!\n");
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
// then the digits. A number in min..max is stored in *x; one outside it
// stores nothing. PAROLA when no digit comes where the number should begin;
// the sign, if there was one, is then gone with the rest of the word.
static Esito Numero(std::istream &is, int min, int max, int *x)
{
    // Past the range of int the digits still count, but the magnitude stays
    // at this mark, so it never wraps and is beyond every int.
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
        return PAROLA;
    c = Prendi_Finche<Zero>(is);
    long long m = 0;
    while (Cifra(c) && m < TETTO) {
        m = m * 10 + (c - '0');
        in->sbumpc();
        c = Guarda(is);
    }
    if (Cifra(c)) {
        m = TETTO;
        Prendi_Finche<Cifra>(is);
    }
    const long long valore = meno ? -m : m;
    if (valore < min)
        return SOTTO;
    if (valore > max)
        return SOPRA;
    *x = static_cast<int>(valore);
    return DENTRO;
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
                Svuota();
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

static void Svuota()
{
    if (std::cout.rdbuf()->pubsync() != 0)
        Termina({}, true);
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
    Svuota();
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
        perso = std::cout.rdbuf()->pubsync() != 0;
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
