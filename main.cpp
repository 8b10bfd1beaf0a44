// vettore: asks how many numbers will follow (1 to MAXDIM), then asks for
// each number until it gets one greater than zero, and writes the numbers
// back on one line, each followed by a blank. README tells what it makes of
// every other answer, and how a run that cannot go on ends.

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
static long long Prendi_Cifre(std::streambuf *in);
static bool Salta_Marca(std::streambuf *in);
static bool E_Spazio(int c);
static bool E_Cifra(int c);
static int Guarda_Car(std::streambuf *in);
static int Passa_Car(std::streambuf *in);
static bool Mostra_Dialogo();
static long &Segna_Svuotato();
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

// A word that is not a number is one wrong answer at either question, so
// its line is written here, once for both.
static bool Leggi_Risp(long long *x)
{
    Segna_Svuotato() = 0;
    try {
        const bool numero = Prendi_Numero(x);
        if (!numero) {
            std::streambuf *in = std::cin.rdbuf();
            int c = Guarda_Car(in);
            while (c != EOF && !E_Spazio(c))
                c = Passa_Car(in);
            Scrivi_Testo("ERRORE: la risposta deve essere un numero intero!\n");
        }
        return numero;
    } catch (const std::exception &) {
        // libstdc++'s file buffer throws when the system refuses a read,
        // with the system's cause still in errno.
        const int causa = errno;
        std::cin.setstate(std::ios::badbit);
        Tratta_Fine(causa);
        return false;
    }
}

// A sign, or a part of a byte-order mark, opens a word when no digit
// follows it: it is taken, and Leggi_Risp throws away the rest of the word.
static bool Prendi_Numero(long long *x)
{
    std::streambuf *in = std::cin.rdbuf();
    if (!Salta_Marca(in))
        return false;
    int c = Guarda_Car(in);
    while (E_Spazio(c))
        c = Passa_Car(in);
    if (c == EOF)
        Termina_Errore("vettore: l'input e' finito prima della risposta", 0);
    const bool meno = c == '-';
    if (c == '-' || c == '+')
        c = Passa_Car(in);
    if (!E_Cifra(c))
        return false;
    const long long m = Prendi_Cifre(in);
    *x = meno ? -m : m;
    return true;
}

static long long Prendi_Cifre(std::streambuf *in)
{
    // Both questions refuse every number past INT_MAX, so its further digits
    // cannot change a verdict: the value stops at the first one beyond every
    // int, and a number of any length neither wraps nor needs more room.
    constexpr long long OLTRE_INT = INT_MAX + 1LL;
    long long m = 0;
    for (int c = Guarda_Car(in); E_Cifra(c); c = Passa_Car(in)) {
        m = m * 10 + (c - '0');
        if (m > OLTRE_INT)
            m = OLTRE_INT;
    }
    return m;
}

// Some editors open a UTF-8 text with a byte-order mark, which is no answer.
// It can only come before the run's first answer: a word that only begins
// like one is a wrong answer, and false says so.
static bool Salta_Marca(std::streambuf *in)
{
    // The input stream keeps, in a word of its own, that the mark has been
    // looked for: the program keeps no data outside its routines.
    static const int guardata = std::ios_base::xalloc();
    if (std::cin.iword(guardata) != 0)
        return true;
    std::cin.iword(guardata) = 1;
    static constexpr int MARCA[] = {0xEF, 0xBB, 0xBF};
    int k = 0;
    for (const int m : MARCA) {
        if (Guarda_Car(in) != m)
            break;
        in->sbumpc();
        k++;
    }
    return k == 0 || k == 3;
}

static bool E_Spazio(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
           c == '\r';
}

static bool E_Cifra(int c)
{
    return c >= '0' && c <= '9';
}

// Every character is looked at here before it is taken, so that the input
// meets one set of rules however it is read. It is kept small, so that the
// compiler puts it into each loop, at every level of optimisation: it runs
// for every character.
static inline int Guarda_Car(std::streambuf *in)
{
#ifdef _WIN32
    // Ctrl+Z ends text input on Windows, wherever it comes.
    constexpr int FINE_TESTO = 0x1A;
#else
    constexpr int FINE_TESTO = EOF;
#endif
    // Only a read that finds nothing waiting can wait for the user. (-1
    // says that the read would find the end at once.)
    if (in->in_avail() == 0 && !Mostra_Dialogo())
        return EOF;
    const int c = in->sgetc();
    if (c == EOF || c == FINE_TESTO)
        return Tratta_Fine(errno);
    return c;
}

// Before a read that could wait, the user must see the prompt, so the
// dialogue goes out; a flush before every read would cost a write for each
// answer when the answers come from a file, and nothing is written while
// an answer is read, so once for each answer is all it needs. False if
// the input has ended already: a terminal gives more after a Ctrl+D, which
// is the end.
static bool Mostra_Dialogo()
{
    if (std::cin.eof())
        return false;
    if (Segna_Svuotato() == 0 && !Svuota_Out())
        Termina_Scrittura(errno);
    Segna_Svuotato() = 1;
    return true;
}

// The character was looked at, so it is in the stream buffer already:
// taking it reads nothing.
static inline int Passa_Car(std::streambuf *in)
{
    in->sbumpc();
    return Guarda_Car(in);
}

// Whether the dialogue has gone out since the answer being read began: the
// input stream keeps it in a word of its own, as it keeps the byte-order
// mark's, since the program keeps no data outside its routines.
static long &Segna_Svuotato()
{
    static const int parola = std::ios_base::xalloc();
    return std::cin.iword(parola);
}

// libc++ and Microsoft's library report a refused read as the end; only the
// C stream beneath them tells the two apart.
static int Tratta_Fine(int causa)
{
    if (std::cin.bad() || std::ferror(stdin))
        Termina_Errore("vettore: errore di lettura, l'input e' finito prima "
                       "della risposta",
                       causa);
    std::cin.setstate(std::ios::eofbit);
    return EOF;
}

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

// The C stream that libc++ writes through keeps a failed write, which a
// later flush with nothing left to write would not report.
static bool Svuota_Out()
{
    return std::cout.rdbuf()->pubsync() == 0 && std::ferror(stdout) == 0;
}

static bool Metti_Buf(std::streambuf *out, std::string_view s)
{
    const auto len = static_cast<std::streamsize>(s.size());
    return out->sputn(s.data(), len) == len;
}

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
    // white space anyway, and Ctrl+Z still ends the input (see Guarda_Car).
    (void)_setmode(_fileno(stdin), _O_BINARY);
#endif
    Rifiuta_Stesso();
}

// One object on both sides would hand the program its own output as
// answers, or have it write over them; it is refused only where the system
// tells it for certain. Two sockets are never refused, though they may be
// the two ends of one connection: names repeat across network namespaces
// and over time, and which namespace a socket lives in only a privileged
// caller may ask.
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
// A socket connected to its own name gets back what it sends: a TCP socket
// connected to its own port, a UDP or a Unix datagram socket to its own
// name. A Unix stream socket never does, whatever its names say: it connects
// to a listener, which is another socket, though that one may have been
// bound to the same path after an unlink.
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

// Where the read-ahead cannot go back, the input's next reader would start
// in the wrong place, so the run fails. Standard output is closed, not only
// flushed, since some file systems report a lost write only at the close.
static void Chiudi_Canali()
{
    if (!Rendi_Letto())
        Termina_Errore("vettore: errore di posizionamento, l'input non e' "
                       "stato lasciato dopo l'ultima risposta",
                       errno);
    if (!Svuota_Out() || !Chiudi_Out())
        Termina_Scrittura(errno);
}

// A pipe or a terminal cannot tell where it is, so what was read ahead of
// it cannot go back, and that is no failure.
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

// The descriptor is closed, not the C stream, which stays, empty, so that
// the runtime's own flush at the end has nothing to write and nothing to
// fail on.
static bool Chiudi_Out()
{
#ifdef _WIN32
    return _close(_fileno(stdout)) == 0;
#else
    return close(STDOUT_FILENO) == 0;
#endif
}

// The dialogue written so far goes out first, so that on a terminal the
// reason follows what it ended.
[[noreturn]] static void Termina_Errore(std::string_view perche, int causa)
{
    const bool scritto = Svuota_Out();
    const int guasto = errno;
    Scrivi_Err(perche, causa);
    if (!scritto)
        Termina_Scrittura(guasto);
    std::_Exit(EXIT_FAILURE);
}

// Nothing more goes to standard output, not even the runtime's own flush
// at the end: its stream buffer may still hold bytes that did get out, and
// nothing may follow them.
[[noreturn]] static void Termina_Scrittura(int causa)
{
    Scrivi_Err("vettore: errore di scrittura sullo standard output", causa);
    std::_Exit(EXIT_FAILURE);
}

// strerror speaks for the C locale, as the program sets none.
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

// Sent at once: the run ends with _Exit, which flushes no stream.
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
