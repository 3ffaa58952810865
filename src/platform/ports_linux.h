// Port I/O on Linux. The three parallel register sets (3BCh, 378h, 278h and
// the two registers after each) go to ppdev, on the /dev/parportN whose base
// address the kernel reports as that address; the port is claimed at its
// first access and released by Release. Any other address from 100h up goes
// to /dev/port, opened at its first use. A register set with nothing behind
// it (no such parallel port, no permission, no /dev/port) reads FFh and
// ignores writes; addresses below 100h (the PC's own controllers) always do.
// A parallel port another program holds is not waited for beyond
// ParportClaimWaitMicros: it counts as no port.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ports.h"

// How long the claim of a parallel port waits for another holder to let go.
constexpr unsigned ParportClaimWaitMicros = 100000;

// Runs call, a kernel call that may sleep and ends with EINTR when a signal
// comes, and interrupts it once timeout_us have passed (calls ending with
// EINTR earlier are repeated): call's result, -1 with errno EINTR when the
// time ran out. The calling thread's SIGALRM handling is put back afterwards.
int CallWithin(unsigned timeout_us, const std::function<int()>& call);

class LinuxPortBus : public PortBus {
public:
    // procParport: where the kernel lists its parallel ports (one directory
    // per port, named like its device, with a base-addr file); devDir: where
    // the device nodes are; devPort: the port I/O device.
    explicit LinuxPortBus(std::string procParport = "/proc/sys/dev/parport",
                          std::string devDir = "/dev", std::string devPort = "/dev/port");
    ~LinuxPortBus() override;
    LinuxPortBus(const LinuxPortBus&) = delete;
    LinuxPortBus& operator=(const LinuxPortBus&) = delete;

    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;
    // Releases the claimed parallel ports and closes /dev/port; a later access
    // opens them again.
    void Release() override;

    // The /dev/parportN path for a parallel base, "" when the kernel lists none.
    std::string ParportDevice(uint16_t base) const;

private:
    struct Parallel {
        uint16_t base;
        int fd = -1;
        bool tried = false;
        int direction = -1;   // last PPDATADIR value, -1 not yet set
    };
    Parallel* ParallelFor(uint16_t port, int& reg);
    bool OpenParallel(Parallel& p);
    int DevPort();

    std::string procParport, devDir, devPortPath;
    Parallel parallel[3] = {{0x3BC}, {0x378}, {0x278}};
    int devPortFd = -1;
    bool devPortTried = false;
};
