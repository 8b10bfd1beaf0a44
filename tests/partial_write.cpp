// Preloaded into the program under test (LD_PRELOAD), it stands in for the
// C library's write and writev on standard output: the first write there is
// cut short to PARTIAL_WRITE bytes, the next one is refused with EAGAIN, as a
// full non-blocking pipe refuses it, and every later one goes through. A
// program that writes again what got out before the refusal shows it in its
// output, deterministically.

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/uio.h>
#include <unistd.h>

namespace
{

int calls = 0; // writes seen on standard output, up to the refused one

std::size_t Limit()
{
    const char *s = std::getenv("PARTIAL_WRITE");
    return s != nullptr ? std::strtoul(s, nullptr, 10) : 0;
}

} // namespace

extern "C" ssize_t write(int fd, const void *buf, std::size_t n)
{
    using Write = ssize_t (*)(int, const void *, std::size_t);
    static const auto real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    if (fd == STDOUT_FILENO && calls < 2) {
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
    if (fd == STDOUT_FILENO && calls < 2) {
        // A short count is a valid answer to writev: the first piece alone,
        // through the write above.
        for (int k = 0; k < count; k++)
            if (iov[k].iov_len > 0)
                return write(fd, iov[k].iov_base, iov[k].iov_len);
        return 0;
    }
    return real(fd, iov, count);
}
