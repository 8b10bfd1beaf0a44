// vettore: asks how many numbers will follow (1 to MAXDIM), then asks for
// each number until it gets one greater than zero, and writes the numbers
// back on one line, each followed by a blank.
//
// Answers are whole numbers separated by any white space, several on a line
// if the user likes. A word that is not a number is one wrong answer; a number
// of any length is read in constant memory and never wraps. If the input ends
// before the dialogue does, or standard output cannot be written, the program
// says so in one line on standard error and ends with status 1.

#include <algorithm>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <streambuf>
#include <string_view>

constexpr int MAXDIM = 10;

// How an answer that is a number compares with the range a question accepts.
enum Esito { DENTRO, SOTTO, SOPRA };

int Check_Dim();
void Leggi_V(int n, int *v);
void Stampa_V(int n, const int *v);
Esito Chiedi(std::string_view domanda, int min, int max, int *x);
bool Spazio(int c);
bool Parola(int c);
bool Cifra(int c);
bool Zero(int c);
bool Nulla(int c);
int Guarda(std::istream &is);
template <bool (*prendi)(int)>
int Prendi_Finche(std::istream &is);
void Scrivi(std::string_view s);
void Svuota();
bool Metti(std::streambuf *out, std::string_view s);
[[noreturn]] void Termina(std::string_view perche, bool perso);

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

    int v[MAXDIM];
    const int n = Check_Dim();
    Leggi_V(n, v);
    Stampa_V(n, v);
    Svuota();
    return 0;
}

int Check_Dim()
{
    int n = 0;
    while (Chiedi("Inserisci la dimensione dell'array: ", 1, MAXDIM, &n) !=
           DENTRO)
        Scrivi("ERRORE: la dimensione dell'array non e' corretta!\n");
    return n;
}

void Leggi_V(int n, int *v)
{
    for (int i = 0; i < n; i++) {
        for (;;) {
            const Esito e =
                Chiedi("Inserisci l'elemento del vettore: ", 1, INT_MAX, &v[i]);
            if (e == DENTRO)
                break;
            Scrivi(e == SOPRA
                       ? "ERRORE: l'elemento dell'array e' troppo grande!\n"
                       : "ERRORE: l'elemento dell'array deve essere "
                         "strettamente positivo!\n");
        }
    }
}

void Stampa_V(int n, const int *v)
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
// its error line, and the question is asked again.
Esito Chiedi(std::string_view domanda, int min, int max, int *x)
{
    // Past the range of int the digits still count, but the magnitude stays
    // at this mark, so it never wraps and is beyond every int.
    constexpr long long TETTO = 1LL << 32;
    std::istream &is = std::cin;
    std::streambuf *in = is.rdbuf();
    for (;;) {
        Scrivi(domanda);
        int c = Prendi_Finche<Spazio>(is);
        if (c == EOF)
            Termina("vettore: l'input e' finito prima della risposta", false);
        const bool meno = c == '-';
        if (c == '-' || c == '+') {
            in->sbumpc();
            c = Guarda(is);
        }
        if (Cifra(c)) {
            c = Prendi_Finche<Zero>(is);
            long long m = 0;
            while (Cifra(c) && m < TETTO) {
                m = m * 10 + (c - '0');
                in->sbumpc();
                c = Guarda(is);
            }
            if (Cifra(c)) {
                m = TETTO;
                c = Prendi_Finche<Cifra>(is);
            }
            const long long valore = meno ? -m : m;
            if (valore < min)
                return SOTTO;
            if (valore > max)
                return SOPRA;
            *x = static_cast<int>(valore);
            return DENTRO;
        }
        // Not a number: the rest of the word goes, up to white space.
        Prendi_Finche<Parola>(is);
        Scrivi("ERRORE: la risposta deve essere un numero intero!\n");
    }
}

// White space: blank, tab, line end, carriage return, vertical tab, form
// feed.
bool Spazio(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool Parola(int c)
{
    return !Spazio(c);
}

bool Cifra(int c)
{
    return c >= '0' && c <= '9';
}

bool Zero(int c)
{
    return c == '0';
}

bool Nulla(int /*c*/)
{
    return false;
}

// The next character of the input, left there; EOF at its end.
int Guarda(std::istream &is)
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
int Prendi_Finche(std::istream &is)
{
    std::streambuf *in = is.rdbuf();
    try {
        for (;;) {
            if (is.eof())
                return EOF;
            std::streamsize pronti = in->in_avail();
            if (pronti <= 0) {
                Svuota();
                pronti = 1;
            }
            do {
                const int c = in->sgetc();
                if (c == EOF) {
                    is.setstate(std::ios::eofbit);
                    return EOF;
                }
                if (!prendi(c))
                    return c;
                in->sbumpc();
            } while (--pronti > 0);
        }
    } catch (const std::exception &) {
        // The stream buffer throws when the system refuses a read.
        Termina("vettore: errore di lettura, l'input e' finito prima della "
                "risposta",
                false);
    }
}

void Scrivi(std::string_view s)
{
    if (!Metti(std::cout.rdbuf(), s))
        Termina({}, true);
}

void Svuota()
{
    if (std::cout.rdbuf()->pubsync() != 0)
        Termina({}, true);
}

bool Metti(std::streambuf *out, std::string_view s)
{
    const auto len = static_cast<std::streamsize>(s.size());
    return out->sputn(s.data(), len) == len;
}

// Ends the run as a failure: the dialogue written so far goes out, then one
// line on standard error for the reason and one more if output was lost, and
// the exit status is 1.
[[noreturn]] void Termina(std::string_view perche, bool perso)
{
    perso = std::cout.rdbuf()->pubsync() != 0 || perso;
    std::streambuf *err = std::cerr.rdbuf();
    if (!perche.empty()) {
        Metti(err, perche);
        Metti(err, "\n");
    }
    if (perso)
        Metti(err, "vettore: errore di scrittura sullo standard output\n");
    err->pubsync();
    std::exit(EXIT_FAILURE);
}
