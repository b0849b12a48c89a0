#include "TermiosLine.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace tk880::serial {

namespace {

speed_t speedOf(int baud)
{
    switch (baud) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 115200: return B115200;
    default: return B19200;
    }
}

tcflag_t sizeOf(int dataBits)
{
    switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

TermiosLine::Opened failed(TermiosLine::Failure failure, int fd)
{
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    return {nullptr, failure, error};
}

}  // namespace

TermiosLine::Opened TermiosLine::open(const std::string& device, const LineSettings& settings)
{
    // Non-blocking, so a modem line without carrier does not hold the open; no controlling
    // terminal.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failed(Failure::Open, fd);
    // No sharing: a second program on the same line would steal the replies.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        errno = EBUSY;
        return failed(Failure::Open, fd);
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return failed(Failure::ReadSettings, fd);
    // Binary transfer: no line editing, echo, translation or flow control.
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= sizeOf(settings.dataBits);
#ifdef CMSPAR
    tio.c_cflag &= ~static_cast<tcflag_t>(CMSPAR);
#endif
    switch (settings.parity) {
    case Parity::None: break;
    case Parity::Odd: tio.c_cflag |= PARENB | PARODD; break;
    case Parity::Even: tio.c_cflag |= PARENB; break;
#ifdef CMSPAR
    case Parity::Mark: tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case Parity::Space: tio.c_cflag |= PARENB | CMSPAR; break;
#else
    case Parity::Mark:
    case Parity::Space: tio.c_cflag |= PARENB; break;
#endif
    }
    if (settings.parity != Parity::None)
        tio.c_iflag |= INPCK;
    if (settings.stopBits == 2)
        tio.c_cflag |= CSTOPB;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, speedOf(settings.baud)) != 0 ||
        ::cfsetospeed(&tio, speedOf(settings.baud)) != 0 || ::tcsetattr(fd, TCSANOW, &tio) != 0)
        return failed(Failure::ApplySettings, fd);
    ::ioctl(fd, TIOCEXCL);
    // Nothing from before the dialog opened counts.
    ::tcflush(fd, TCIOFLUSH);
    return {std::unique_ptr<TermiosLine>(new TermiosLine(fd)), Failure::None, 0};
}

TermiosLine::~TermiosLine()
{
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
}

void TermiosLine::clearErrors()
{
    // The driver keeps no sticky error state that would stop the transfer; framing and parity
    // errors arrive as data bytes, which the judge refuses.
}

bool TermiosLine::write(const uint8_t* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, data + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            // The output queue is full: wait for room, but not forever.
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

size_t TermiosLine::queued()
{
    int n = 0;
    if (::ioctl(fd_, FIONREAD, &n) != 0 || n < 0)
        return 0;
    return static_cast<size_t>(n);
}

size_t TermiosLine::read(uint8_t* data, size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd_, data, size);
        if (n >= 0)
            return static_cast<size_t>(n);
        if (errno != EINTR)
            return 0;
    }
}

}  // namespace tk880::serial
