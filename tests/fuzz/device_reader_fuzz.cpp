// Fuzz target: any bytes as a device file. The reader must never read or
// write out of bounds, must keep the counts within the record, and a file
// it reads completely must come back unchanged through the writer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "library/device.h"
#include "library/devicefile.h"
#include "library/directory.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "shell/startup.h"

namespace {

HeadlessBackend* backend = nullptr;
std::string scratch;
std::string startDir;   // the reader changes into LibraryDir; libFuzzer's paths are relative to this

void RemoveScratch() {
    std::string lib = LibraryDir();
    unlink((lib + "/FUZZ.CHP").c_str());
    unlink((lib + "/ROUND.CHP").c_str());
    rmdir(lib.c_str());
    rmdir(scratch.c_str());
}

void Fail(const char* what) {
    write(2, what, strlen(what));
    write(2, "\n", 1);
    __builtin_trap();
}

void EmptyRecord() {
    Device = DeviceRecord{};
    ClearDeviceData();
    ClearPinFunctions();
    Device.Description.clear();
}

bool SameStoredFields(const DeviceRecord& a, const DeviceRecord& b) {
    if (a.PinCount != b.PinCount || a.InputCount != b.InputCount || a.OutputCount != b.OutputCount ||
        a.PlusClockCount != b.PlusClockCount || a.MinusClockCount != b.MinusClockCount ||
        a.ColumnCount != b.ColumnCount || a.StepCount != b.StepCount || a.Description != b.Description)
        return false;
    if (std::memcmp(a.PinFunctions, b.PinFunctions, sizeof a.PinFunctions) != 0) return false;
    if (std::memcmp(a.Vectors, b.Vectors, sizeof a.Vectors) != 0) return false;
    for (int i = 1; i <= 7; ++i)
        if (a.CompatibleTypes[i] != b.CompatibleTypes[i]) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static HeadlessBackend headless;
    backend = &headless;
    SetBackend(backend);
    // In memory where possible: the writer syncs every file to the disk.
    char shm[] = "/dev/shm/zelkofuzz-XXXXXX";
    char tmp[] = "/tmp/zelkofuzz-XXXXXX";
    char* tmpl = mkdtemp(shm);
    if (!tmpl) tmpl = mkdtemp(tmp);
    if (!tmpl) Fail("no scratch directory");
    scratch = tmpl;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) Fail("no current directory");
    startDir = cwd;
    ProgramDir = scratch + "/";
    ApplyStartupDefaults();
    mkdir(LibraryDir().c_str(), 0777);
    std::atexit(RemoveScratch);
    return 0;
}

static void CheckOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckOneInput(data, size);
    if (chdir(startDir.c_str()) != 0) Fail("cannot change back");
    return 0;
}

static void CheckOneInput(const uint8_t* data, size_t size) {
    backend->Reset();
    const std::string path = LibraryDir() + "/FUZZ.CHP";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("cannot write the input file");
    for (size_t done = 0; done < size;) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) Fail("cannot write the input file");
        done += static_cast<size_t>(n);
    }
    close(fd);

    EmptyRecord();
    ReadDeviceFile("FUZZ.CHP");
    if (static_cast<uint8_t>(Device.PinCount) > MaxPins || Device.ColumnCount > MaxColumns)
        Fail("counts beyond the record were stored");
    if (DeviceLoaded == ProcessCancelled) Fail("loaded and cancelled disagree");
    if (!DeviceLoaded) return;

    static DeviceRecord firstRead;
    firstRead = Device;
    WriteDeviceFile("ROUND.CHP");
    if (ProcessCancelled) Fail("the writer failed");
    EmptyRecord();
    ReadDeviceFile("ROUND.CHP");
    if (!DeviceLoaded) Fail("the written file was refused");
    if (!SameStoredFields(firstRead, Device)) Fail("the round trip changed the record");
}
