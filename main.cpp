// vettore: asks how many numbers will follow (1 to MAXDIM), then asks for
// each number until it gets one greater than zero, and writes the numbers
// back on one line, each followed by a blank.
//
// Answers are whole numbers separated by any white space, several on a line
// if the user likes. A word that is not a number is one wrong answer; a number
// of any length is read in constant memory and never wraps. If the input ends
// before the dialogue does, or standard output cannot be written or closed, or
// both are one object that would hand the program its own output, the program
// says so on standard error, a line for each of these failures, and ends with
// status 1. A line for a read or a write that the system refused ends with
// its cause: in the program's own words for the causes a user meets most,
// and in the C library's for any other. When the dialogue is complete and the
// input is a file, the file is left just past the last answer, for whoever
// reads it next; if the system refuses that, the run fails too.

#include <cerrno>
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
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

constexpr int MAXDIM = 10;

static int Check_Dim();
static void Leggi_V(int n, int *v);
static void Stampa_V(int n, const int *v);
static bool Leggi_Risp(long long *x);
static bool Prendi_Numero(long long *x);
static long long Prendi_Cifre();
static bool Salta_Marca();
static bool E_Spazio(int c);
static bool Non_E_Spazio(int c);
static bool E_Cifra(int c);
static bool E_Zero(int c);
static bool Accetta_Nessuno(int c);
static int Guarda_Car();
template <bool (*salta)(int)>
static int Salta_Car();
static int Tratta_Fine(int causa);
static void Scrivi_Numero(int x);
static void Scrivi_Testo(std::string_view s);
static bool Svuota_Out();
static bool Metti_Buf(std::streambuf *out, std::string_view s);
static void Prepara_Canali();
static void Rifiuta_Stesso();
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
static bool Confronta_Nomi(int fd);
#endif
static void Chiudi_Canali();
static bool Rendi_Letto();
static bool Chiudi_Out();
[[noreturn]] static void Termina_Errore(std::string_view perche, int causa);
[[noreturn]] static void Termina_Scrittura(int causa);
static std::string_view Nomina_Causa(int causa);
static void Scrivi_Err(std::string_view riga, int causa);

int main()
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
    long long n = 0;
    bool ok = false;
    do {
        Scrivi_Testo("Inserisci la dimensione dell'array: ");
        if (Leggi_Risp(&n)) {
            ok = n > 0 && n <= MAXDIM;
            if (!ok)
                Scrivi_Testo(
                    "ERRORE: la dimensione dell'array non e' corretta!\n");
        }
    } while (!ok);
    return static_cast<int>(n);
}

static void Leggi_V(int n, int *v)
{
    for (int i = 0; i < n; i++) {
        long long x = 0;
        bool ok = false;
        do {
            Scrivi_Testo("Inserisci l'elemento del vettore: ");
            if (Leggi_Risp(&x)) {
                const bool positivo = x > 0;
                const bool grande = x > INT_MAX;
                if (!positivo)
                    Scrivi_Testo("ERRORE: l'elemento dell'array deve essere "
                                 "strettamente positivo!\n");
                if (grande)
                    Scrivi_Testo(
                        "ERRORE: l'elemento dell'array e' troppo grande!\n");
                ok = positivo && !grande;
            }
        } while (!ok);
        v[i] = static_cast<int>(x);
    }
}

static void Stampa_V(int n, const int *v)
{
    for (int i = 0; i < n; i++) {
        Scrivi_Numero(v[i]);
        Scrivi_Testo(" ");
    }
}

// Reads one answer, for either question. For a number it stores in *x its
// value, which past the range of int stops at a mark beyond every int with
// its sign kept, and returns true; the question tests the range. A word
// that is not a number is a wrong answer at either question: it is thrown
// away, up to white space, with the line that says so, and the result is
// false. If the input ends first, the run ends.
static bool Leggi_Risp(long long *x)
{
    const bool numero = Prendi_Numero(x);
    if (!numero) {
        Salta_Car<Non_E_Spazio>();
        Scrivi_Testo("ERRORE: la risposta deve essere un numero intero!\n");
    }
    return numero;
}

// Takes the white space before an answer and, if the answer is a number,
// the number: true, with its value in *x. False, with *x as it was, if the
// answer is a word instead: a sign, or a part of a byte-order mark, that
// begins the word is taken, and the rest of the word is left in the input
// for the caller.
static bool Prendi_Numero(long long *x)
{
    if (!Salta_Marca())
        return false;
    int c = Salta_Car<E_Spazio>();
    if (c == EOF)
        Termina_Errore("vettore: l'input e' finito prima della risposta", 0);
    const bool meno = c == '-';
    if (c == '-' || c == '+') {
        std::cin.rdbuf()->sbumpc();
        c = Guarda_Car();
    }
    if (!E_Cifra(c))
        return false;
    const long long m = Prendi_Cifre();
    *x = meno ? -m : m;
    return true;
}

// Takes the digits of a number, the first of them waiting in the input, and
// gives their value. Past the range of int the digits are still taken, but
// the value stops growing at a mark beyond every int, so that it never wraps.
static long long Prendi_Cifre()
{
    constexpr long long TETTO = 1LL << 32;
    std::streambuf *in = std::cin.rdbuf();
    // Only for speed: the loop below takes leading zeros too, three times
    // slower than this run of them.
    int c = Salta_Car<E_Zero>();
    long long m = 0;
    while (E_Cifra(c) && m < TETTO) {
        m = m * 10 + (c - '0');
        in->sbumpc();
        c = Guarda_Car();
    }
    if (E_Cifra(c))
        Salta_Car<E_Cifra>();
    return m;
}

// Some editors open a UTF-8 text with a byte-order mark, which is no answer,
// and which only the first answer of the run may follow. Takes the bytes of
// one while they match, before that answer alone. True if it took the whole
// mark or none of it; false if it took only a part, which is then the start
// of a word that only began like a mark.
static bool Salta_Marca()
{
    // Whether the mark has been looked for is kept by the input stream, in a
    // word of its own: the program keeps no data outside its routines.
    static const int guardata = std::ios_base::xalloc();
    if (std::cin.iword(guardata) != 0)
        return true;
    std::cin.iword(guardata) = 1;
    static constexpr int MARCA[] = {0xEF, 0xBB, 0xBF};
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

static bool Non_E_Spazio(int c)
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

// The test for Salta_Car that takes no character.
static bool Accetta_Nessuno(int /*c*/)
{
    return false;
}

// The next character of the input, left there; EOF at its end. Through
// Salta_Car, so that it meets the input as every other reading does.
static int Guarda_Car()
{
    return Salta_Car<Accetta_Nessuno>();
}

// Skips characters while salta accepts them and returns the first one it
// does not, left in the input; EOF at the end of input, which then stays
// ended, even on a terminal that would give more after a Ctrl+D. Before a
// read that may wait, what the dialogue has written goes out, so that the
// prompt is on the screen; while the stream buffer can tell of characters
// to be had without a wait, the output stays in its buffer.
template <bool (*salta)(int)>
static int Salta_Car()
{
#ifdef _WIN32
    // Ctrl+Z ends text input on Windows, wherever it comes.
    constexpr int FINE_TESTO = 0x1A;
#else
    constexpr int FINE_TESTO = EOF;
#endif
    std::streambuf *in = std::cin.rdbuf();
    bool svuotato = false;
    try {
        while (!std::cin.eof()) {
            std::streamsize pronti = in->in_avail();
            if (pronti <= 0) {
                if (!svuotato && !Svuota_Out())
                    Termina_Scrittura(errno);
                svuotato = true;
                pronti = 1;
            }
            do {
                const int c = in->sgetc();
                if (c == EOF || c == FINE_TESTO)
                    return Tratta_Fine(errno);
                if (!salta(c))
                    return c;
                in->sbumpc();
            } while (--pronti > 0);
        }
        return EOF;
    } catch (const std::exception &) {
        // libstdc++'s file buffer throws when the system refuses a read,
        // with the system's cause still in errno.
        const int causa = errno;
        std::cin.setstate(std::ios::badbit);
        return Tratta_Fine(causa);
    }
}

// The input has ended, or a read was refused for the cause given (an errno
// value). libc++ and Microsoft's library report a refused read as the end;
// only the C stream beneath them tells the two apart.
static int Tratta_Fine(int causa)
{
    if (std::cin.bad() || std::ferror(stdin))
        Termina_Errore("vettore: errore di lettura, l'input e' finito prima "
                       "della risposta",
                       causa);
    std::cin.setstate(std::ios::eofbit);
    return EOF;
}

// Writes x in decimal, with as few digits as it needs.
static void Scrivi_Numero(int x)
{
    char cifre[16];
    const std::to_chars_result r =
        std::to_chars(cifre, cifre + sizeof cifre, x);
    Scrivi_Testo(
        std::string_view(cifre, static_cast<std::size_t>(r.ptr - cifre)));
}

static void Scrivi_Testo(std::string_view s)
{
    if (!Metti_Buf(std::cout.rdbuf(), s))
        Termina_Scrittura(errno);
}

// Sends out what standard output holds. False if a write failed, now or
// before, with its cause in errno: the C stream that libc++ writes through
// keeps the failure.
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
// they are one object that would hand the program its own output.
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
    // on the descriptors instead of stdio's, and read and write the system a
    // buffer at a time. libc++ keeps reading and writing through stdio.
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
    // white space anyway, and Ctrl+Z still ends the input (see Salta_Car).
    (void)_setmode(_fileno(stdin), _O_BINARY);
#endif
    Rifiuta_Stesso();
}

// Ends the run, before anything is read or written, if standard input and
// output are one object that would hand the program its own output as
// answers, or have it write over them, where that can be told for certain:
// one file or pipe, one block device, or one socket connected to itself.
// Two sockets are never refused, though they may be the two ends of one
// connection: their names cannot tell, since names repeat across network
// namespaces and over time, and which namespace a socket lives in only a
// privileged caller may ask. README tells what else cannot be told.
static void Rifiuta_Stesso()
{
#ifdef _WIN32
    // A file on a disk, by its volume and file id (Windows 8 and later).
    // Windows gives a pipe, and a socket, no identity that both ends share.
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
    const bool visti =
        fstat(STDIN_FILENO, &a) == 0 && fstat(STDOUT_FILENO, &b) == 0;
    const bool uno = a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    // A file or a pipe by its device and inode, a block device by the
    // device it is, whatever the node it was opened through.
    const bool file = (S_ISREG(a.st_mode) || S_ISFIFO(a.st_mode)) && uno;
    const bool disco =
        S_ISBLK(a.st_mode) && S_ISBLK(b.st_mode) && a.st_rdev == b.st_rdev;
#ifdef __EMSCRIPTEN__
    // emscripten's sockets are its own, none of the system's.
    const bool presa = false;
#else
    // One socket on both sides is ordinary use, as a network super-server
    // hands a program its connection, unless it talks to itself.
    const bool presa =
        S_ISSOCK(a.st_mode) && uno && Confronta_Nomi(STDIN_FILENO);
#endif
    const bool stesso = visti && (file || disco || presa);
#endif
    if (stesso)
        Termina_Errore("vettore: l'input e l'output sono lo stesso file", 0);
}

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
// True if the socket fd is connected to its own name, so that what it sends
// comes back to it: a TCP socket connected to its own port, a UDP or a Unix
// datagram socket connected to its own name. A Unix stream socket never
// is, whatever its names say: it connects to a listener, which is another
// socket, though that one may have been bound to the same path after an
// unlink.
static bool Confronta_Nomi(int fd)
{
    sockaddr_storage nome = {};
    sockaddr_storage pari = {};
    socklen_t len = sizeof nome;
    socklen_t len_pari = sizeof pari;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&nome), &len) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr *>(&pari), &len_pari) != 0 ||
        len != len_pari || len > sizeof nome ||
        nome.ss_family != pari.ss_family)
        return false;
    if (nome.ss_family == AF_INET6 && len == sizeof(sockaddr_in6)) {
        // The flow label goes with what is sent, and names no end.
        reinterpret_cast<sockaddr_in6 *>(&nome)->sin6_flowinfo = 0;
        reinterpret_cast<sockaddr_in6 *>(&pari)->sin6_flowinfo = 0;
    }
    int tipo = 0;
    socklen_t len_tipo = sizeof tipo;
    // An unnamed Unix socket's name is its family alone, which names nothing.
    const bool torna =
        nome.ss_family == AF_INET || nome.ss_family == AF_INET6 ||
        (nome.ss_family == AF_UNIX && len > sizeof(sa_family_t) &&
         getsockopt(fd, SOL_SOCKET, SO_TYPE, &tipo, &len_tipo) == 0 &&
         tipo == SOCK_DGRAM);
    return torna && std::memcmp(&nome, &pari, len) == 0;
}
#endif

// The dialogue is complete. What was read ahead of the last answer goes back
// to an input that can be repositioned, so that its next reader starts right
// after the last digit; if that fails, the next reader would start in the
// wrong place, and the run fails, once the listing is out. Then the output
// goes out, and standard output is closed: a failure to write it, or to
// close it, as some file systems report a lost write only then, still fails
// the run.
static void Chiudi_Canali()
{
    if (!Rendi_Letto())
        Termina_Errore("vettore: errore di posizionamento, l'input non e' "
                       "stato lasciato dopo l'ultima risposta",
                       errno);
    if (!Svuota_Out() || !Chiudi_Out())
        Termina_Scrittura(errno);
}

// Gives back to standard input what was read ahead of the last answer.
// False, with its cause in errno, if the input can tell where it is and
// still cannot be put back there; a pipe or a terminal cannot tell, and is
// left as it is.
static bool Rendi_Letto()
{
    std::streambuf *in = std::cin.rdbuf();
    const std::streampos qui = in->pubseekoff(0, std::ios::cur, std::ios::in);
    if (qui != std::streampos(-1))
        return in->pubseekpos(qui, std::ios::in) != std::streampos(-1);
    // The stream buffer cannot seek: libc++'s, which reads through the C
    // stream stdin, never, and libstdc++'s on a pipe or a terminal. The C
    // stream's own seek gives back its read-ahead, where it can tell its
    // position.
    return std::ftell(stdin) == -1 || std::fseek(stdin, 0, SEEK_CUR) == 0;
}

// Closes the descriptor of standard output, with its cause in errno if that
// fails. The C stream stays, empty, so that the runtime's own flush at the
// end has nothing to write and nothing to fail on.
static bool Chiudi_Out()
{
#ifdef _WIN32
    return _close(_fileno(stdout)) == 0;
#else
    return close(STDOUT_FILENO) == 0;
#endif
}

// Ends the run as a failure, for the reason given and its cause (an errno
// value, or 0 for none): the dialogue written so far goes out, the reason
// goes on standard error as a line, and the exit status is 1. If the
// dialogue cannot be written, a second line says so.
[[noreturn]] static void Termina_Errore(std::string_view perche, int causa)
{
    const bool scritto = Svuota_Out();
    const int guasto = errno;
    Scrivi_Err(perche, causa);
    if (!scritto)
        Termina_Scrittura(guasto);
    std::_Exit(EXIT_FAILURE);
}

// Ends the run as a failure because standard output could not be written,
// for the cause given: a line on standard error, and the exit status 1.
// Nothing more is written to standard output: its stream buffer may still
// hold bytes that did get out, and nothing may follow them. For the same
// reason the run ends without the runtime's own flush of standard output.
[[noreturn]] static void Termina_Scrittura(int causa)
{
    Scrivi_Err("vettore: errore di scrittura sullo standard output", causa);
    std::_Exit(EXIT_FAILURE);
}

// The cause of a failure in words, from its errno value: the program's own
// for those a user meets most, the C library's for any other, in the C
// locale, as the program sets none.
static std::string_view Nomina_Causa(int causa)
{
#ifdef EDQUOT
    constexpr int QUOTA = EDQUOT;
#else
    constexpr int QUOTA = ENOSPC;
#endif
    if (causa == ENOSPC || causa == QUOTA)
        return "il disco o la quota sono pieni";
    if (causa == EFBIG)
        return "il file supera il limite di dimensione";
    if (causa == EPIPE)
        return "chi leggeva l'output ha chiuso";
    if (causa == EIO)
        return "errore del dispositivo";
    if (causa == EBADF)
        return "il descrittore non e' aperto";
    if (causa == EAGAIN || causa == EWOULDBLOCK)
        return "il descrittore non blocca e dovrebbe attendere";
    if (causa == EISDIR)
        return "l'input e' una cartella";
    return std::strerror(causa);
}

// A line on standard error, with its cause after a colon where the system
// gave one, sent at once.
static void Scrivi_Err(std::string_view riga, int causa)
{
    std::streambuf *err = std::cerr.rdbuf();
    Metti_Buf(err, riga);
    if (causa != 0) {
        Metti_Buf(err, ": ");
        Metti_Buf(err, Nomina_Causa(causa));
    }
    Metti_Buf(err, "\n");
    err->pubsync();
}
