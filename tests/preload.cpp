// Preloaded into the program under test (LD_PRELOAD), it stands in for a few
// calls of the C library, each for one test, chosen by its environment:
//
// PARTIAL_WRITE=N: write and writev on standard output. The first write there
// is cut short to N bytes, the next one is refused with EAGAIN, as a full
// non-blocking pipe refuses it, and every later one goes through. A program
// that writes again what got out before the refusal shows it in its output,
// deterministically.
//
// STDIO_ORDER=1: fflush and setvbuf. C allows setvbuf on a stream only
// before any other operation on it; a setvbuf on stdout after a flush of it
// says so on standard error, where the test expects nothing.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/uio.h>
#include <unistd.h>

namespace
{

int calls = 0;        // writes seen on standard output, up to the refused one
bool flushed = false; // stdout has been flushed

bool Cuts()
{
    return std::getenv("PARTIAL_WRITE") != nullptr;
}

std::size_t Limit()
{
    return std::strtoul(std::getenv("PARTIAL_WRITE"), nullptr, 10);
}

} // namespace

extern "C" ssize_t write(int fd, const void *buf, std::size_t n)
{
    using Write = ssize_t (*)(int, const void *, std::size_t);
    static const auto real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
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
    using Writev = ssize_t (*)(int, const struct iovec *, int);
    static const auto real =
        reinterpret_cast<Writev>(dlsym(RTLD_NEXT, "writev"));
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
    using Fflush = int (*)(FILE *);
    static const auto real =
        reinterpret_cast<Fflush>(dlsym(RTLD_NEXT, "fflush"));
    if (f == stdout || f == nullptr)
        flushed = true;
    return real(f);
}

extern "C" int setvbuf(FILE *f, char *buf, int mode, std::size_t size)
{
    using Setvbuf = int (*)(FILE *, char *, int, std::size_t);
    static const auto real =
        reinterpret_cast<Setvbuf>(dlsym(RTLD_NEXT, "setvbuf"));
    if (f == stdout && flushed && std::getenv("STDIO_ORDER") != nullptr) {
        constexpr char why[] = "setvbuf(stdout) after a flush of stdout\n";
        (void)!::write(STDERR_FILENO, why, sizeof why - 1);
    }
    return real(f, buf, mode, size);
}
