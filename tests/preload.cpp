// Preloaded into the program under test (LD_PRELOAD), it stands in for a few
// calls of the C library, each for one test, chosen by its environment:
//
// PARTIAL_WRITE=N: write and writev on standard output. The first write there
// is cut short to N bytes, the next one is refused with EAGAIN, as a full
// non-blocking pipe refuses it, and every later one goes through. A program
// that writes again what got out before the refusal shows it in its output,
// deterministically.
//
// STDIO_ORDER=1: setvbuf, the calls that write or flush a stream (fflush,
// fwrite, as libc++ writes std::cout through it, fputs, fputc, putc and puts)
// and std::ios_base::sync_with_stdio of libstdc++ and of libc++, which on
// libstdc++ flushes stdout. C allows setvbuf on a stream only before any
// other operation on it, and the program sets stdout's buffering before it
// does anything else with its streams, on every library alike; a setvbuf on
// stdout after one of these on stdout, or after sync_with_stdio, says so on
// standard error, where the test expects nothing, and so does a program
// that never sets stdout's buffering at all, when it ends.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/uio.h>
#include <unistd.h>

namespace
{

int calls = 0;     // writes seen on standard output, up to the refused one
bool used = false; // stdout has been written or flushed
bool set = false;  // stdout's buffering has been set

bool Cuts()
{
    return std::getenv("PARTIAL_WRITE") != nullptr;
}

std::size_t Limit()
{
    return std::strtoul(std::getenv("PARTIAL_WRITE"), nullptr, 10);
}

// The C library's own function of that name, found once by each caller.
template <typename F>
F Real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void Uses(FILE *f)
{
    if (f == stdout || f == nullptr)
        used = true;
}

} // namespace

extern "C" ssize_t write(int fd, const void *buf, std::size_t n)
{
    static const auto real =
        Real<ssize_t (*)(int, const void *, std::size_t)>("write");
    if (fd == STDOUT_FILENO && calls < 2 && Cuts()) {
        if (calls++ == 1) {
            errno = EAGAIN;
            return -1;
        }
        if (n > Limit())
            n = Limit();
    }
    return real(fd, buf, n);
}

extern "C" ssize_t writev(int fd, const struct iovec *iov, int count)
{
    static const auto real =
        Real<ssize_t (*)(int, const struct iovec *, int)>("writev");
    if (fd == STDOUT_FILENO && calls < 2 && Cuts()) {
        // A short count is a valid answer to writev: the first piece alone,
        // through the write above.
        for (int k = 0; k < count; k++)
            if (iov[k].iov_len > 0)
                return write(fd, iov[k].iov_base, iov[k].iov_len);
        return 0;
    }
    return real(fd, iov, count);
}

extern "C" int fflush(FILE *f)
{
    static const auto real = Real<int (*)(FILE *)>("fflush");
    Uses(f);
    return real(f);
}

extern "C" std::size_t fwrite(const void *p, std::size_t size, std::size_t n,
                              FILE *f)
{
    static const auto real =
        Real<std::size_t (*)(const void *, std::size_t, std::size_t, FILE *)>(
            "fwrite");
    Uses(f);
    return real(p, size, n, f);
}

extern "C" int fputs(const char *s, FILE *f)
{
    static const auto real = Real<int (*)(const char *, FILE *)>("fputs");
    Uses(f);
    return real(s, f);
}

extern "C" int fputc(int c, FILE *f)
{
    static const auto real = Real<int (*)(int, FILE *)>("fputc");
    Uses(f);
    return real(c, f);
}

extern "C" int putc(int c, FILE *f)
{
    static const auto real = Real<int (*)(int, FILE *)>("putc");
    Uses(f);
    return real(c, f);
}

extern "C" int puts(const char *s)
{
    static const auto real = Real<int (*)(const char *)>("puts");
    Uses(stdout);
    return real(s);
}

// std::ios_base::sync_with_stdio, by the names libstdc++ and libc++ give it.
extern "C" bool
Sync_Libstdcxx(bool sync) __asm__("_ZNSt8ios_base15sync_with_stdioEb");
extern "C" bool
Sync_Libcxx(bool sync) __asm__("_ZNSt3__18ios_base15sync_with_stdioEb");

extern "C" bool Sync_Libstdcxx(bool sync)
{
    static const auto real =
        Real<bool (*)(bool)>("_ZNSt8ios_base15sync_with_stdioEb");
    used = true;
    return real(sync);
}

extern "C" bool Sync_Libcxx(bool sync)
{
    static const auto real =
        Real<bool (*)(bool)>("_ZNSt3__18ios_base15sync_with_stdioEb");
    used = true;
    return real(sync);
}

extern "C" int setvbuf(FILE *f, char *buf, int mode, std::size_t size)
{
    static const auto real =
        Real<int (*)(FILE *, char *, int, std::size_t)>("setvbuf");
    if (f == stdout && used && std::getenv("STDIO_ORDER") != nullptr) {
        constexpr char why[] =
            "setvbuf(stdout) after another use of stdout or the streams\n";
        (void)!::write(STDERR_FILENO, why, sizeof why - 1);
    }
    if (f == stdout)
        set = true;
    return real(f, buf, mode, size);
}

// At the end of a run that never set stdout's buffering.
__attribute__((destructor)) void Never_Set()
{
    if (!set && std::getenv("STDIO_ORDER") != nullptr) {
        constexpr char why[] = "setvbuf(stdout) was never called\n";
        (void)!::write(STDERR_FILENO, why, sizeof why - 1);
    }
}
