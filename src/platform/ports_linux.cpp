#include "platform/ports_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void OnCallDeadline(int) {}

uint64_t MonotonicMicros() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

timespec Micros(unsigned us) {
    return timespec{static_cast<time_t>(us / 1000000u), static_cast<long>((us % 1000000u) * 1000u)};
}

}  // namespace

int CallWithin(unsigned timeout_us, const std::function<int()>& call) {
    // SIGALRM to this thread alone, without SA_RESTART so that a sleeping
    // kernel call returns; repeated every 10 ms after the deadline in case
    // the first one came just before the call went to sleep.
    struct sigaction quiet {}, previous {};
    quiet.sa_handler = OnCallDeadline;
    sigemptyset(&quiet.sa_mask);
    sigaction(SIGALRM, &quiet, &previous);
    sigset_t alarm, mask;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_UNBLOCK, &alarm, &mask);
    sigevent ev{};
    ev.sigev_notify = SIGEV_THREAD_ID;
    ev.sigev_signo = SIGALRM;
#ifdef sigev_notify_thread_id
    ev.sigev_notify_thread_id = gettid();
#else
    ev._sigev_un._tid = gettid();
#endif
    timer_t timer{};
    const bool created = timer_create(CLOCK_MONOTONIC, &ev, &timer) == 0;
    bool armed = false;
    if (created) {
        itimerspec when{Micros(10000), Micros(timeout_us > 0 ? timeout_us : 1)};
        armed = timer_settime(timer, 0, &when, nullptr) == 0;
    }
    const uint64_t deadline = MonotonicMicros() + timeout_us;
    int result;
    for (;;) {
        result = call();
        if (result != -1 || errno != EINTR || !armed || MonotonicMicros() >= deadline) break;
    }
    const int saved = errno;
    if (created) timer_delete(timer);
    // A signal of the timer still pending is taken off before the previous
    // handling comes back.
    pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
    const timespec none{0, 0};
    while (sigtimedwait(&alarm, nullptr, &none) == SIGALRM) {
    }
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    sigaction(SIGALRM, &previous, nullptr);
    errno = saved;
    return result;
}

LinuxPortBus::LinuxPortBus(std::string procParport, std::string devDir, std::string devPort)
    : procParport(std::move(procParport)), devDir(std::move(devDir)),
      devPortPath(std::move(devPort)) {}

LinuxPortBus::~LinuxPortBus() { Release(); }

void LinuxPortBus::Release() {
    for (Parallel& p : parallel) {
        if (p.fd >= 0) {
            ioctl(p.fd, PPRELEASE);
            close(p.fd);
        }
        p.fd = -1;
        p.tried = false;
        p.direction = -1;
    }
    if (devPortFd >= 0) close(devPortFd);
    devPortFd = -1;
    devPortTried = false;
}

std::string LinuxPortBus::ParportDevice(uint16_t base) const {
    DIR* dir = opendir(procParport.c_str());
    if (!dir) return "";
    std::string found;
    while (dirent* e = readdir(dir)) {
        if (std::strncmp(e->d_name, "parport", 7) != 0) continue;
        const char* digits = e->d_name + 7;
        if (!*digits || std::strspn(digits, "0123456789") != std::strlen(digits)) continue;
        std::string file = procParport + "/" + e->d_name + "/base-addr";
        FILE* f = std::fopen(file.c_str(), "r");
        if (!f) continue;
        char text[64] = {};
        size_t n = std::fread(text, 1, sizeof text - 1, f);
        std::fclose(f);
        text[n] = 0;
        // "888\t1912": the base (decimal, or 0x-prefixed hex) and the ECP base
        char* end = nullptr;
        unsigned long value = std::strtoul(text, &end, 0);
        if (end != text && value == base) {
            found = devDir + "/" + e->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

bool LinuxPortBus::OpenParallel(Parallel& p) {
    if (p.fd >= 0) return true;
    if (p.tried) return false;
    p.tried = true;
    std::string device = ParportDevice(p.base);
    if (device.empty()) return false;
    int fd = open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    // The claim sleeps while another program holds the port.
    if (CallWithin(ParportClaimWaitMicros, [fd] { return ioctl(fd, PPCLAIM); }) != 0) {
        close(fd);
        return false;
    }
    p.fd = fd;
    return true;
}

LinuxPortBus::Parallel* LinuxPortBus::ParallelFor(uint16_t port, int& reg) {
    for (Parallel& p : parallel) {
        if (port >= p.base && port <= p.base + 2) {
            reg = port - p.base;
            return &p;
        }
    }
    return nullptr;
}

int LinuxPortBus::DevPort() {
    if (devPortFd < 0 && !devPortTried) {
        devPortTried = true;
        devPortFd = open(devPortPath.c_str(), O_RDWR | O_CLOEXEC);
    }
    return devPortFd;
}

uint8_t LinuxPortBus::In(uint16_t port) {
    int reg = 0;
    if (Parallel* p = ParallelFor(port, reg)) {
        if (!OpenParallel(*p)) return 0xFF;
        unsigned char v = 0xFF;
        int request = reg == 0 ? PPRDATA : reg == 1 ? PPRSTATUS : PPRCONTROL;
        if (ioctl(p->fd, request, &v) != 0) return 0xFF;
        return v;
    }
    if (port < 0x100) return 0xFF;
    int fd = DevPort();
    unsigned char v = 0xFF;
    if (fd < 0 || pread(fd, &v, 1, port) != 1) return 0xFF;
    return v;
}

void LinuxPortBus::Out(uint16_t port, uint8_t value) {
    int reg = 0;
    if (Parallel* p = ParallelFor(port, reg)) {
        if (!OpenParallel(*p)) return;
        unsigned char v = value;
        if (reg == 0) {
            ioctl(p->fd, PPWDATA, &v);
        } else if (reg == 2) {
            // Bit 5 (data direction) is not a control line: ppdev sets it
            // through PPDATADIR (nonzero = input).
            int direction = (value & 0x20) ? 1 : 0;
            if (direction != p->direction && ioctl(p->fd, PPDATADIR, &direction) == 0)
                p->direction = direction;
            v = value & 0x0F;
            ioctl(p->fd, PPWCONTROL, &v);
        }
        return;   // the status register is read-only
    }
    if (port < 0x100) return;
    int fd = DevPort();
    unsigned char v = value;
    if (fd >= 0) {
        ssize_t n = pwrite(fd, &v, 1, port);
        (void)n;
    }
}
