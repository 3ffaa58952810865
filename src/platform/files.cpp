#include "platform/files.h"

#include <cerrno>
#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

uint8_t DosCodeFromErrno(int err) {
    switch (err) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case ENAMETOOLONG: return 3;
    case ELOOP: return 3;
    case EACCES: case EPERM: case EISDIR: case EEXIST: case ETXTBSY: return 5;
    case EBADF: return 6;
    case EMFILE: case ENFILE: return 4;
    case EIO: return 100;
    case ENOSPC: case EFBIG: case EDQUOT: return 101;
    case EROFS: return 150;
    case ENODEV: case ENXIO: case ENOMEDIUM: return 152;
    default: return 100;
    }
}

uint8_t DosChDir(std::string_view path) {
    std::string p(path);
    return chdir(p.c_str()) == 0 ? 0 : DosCodeFromErrno(errno);
}

uint8_t DosMkDir(std::string_view path) {
    std::string p(path);
    return mkdir(p.c_str(), 0777) == 0 ? 0 : DosCodeFromErrno(errno);
}

std::string DosCurrentDir() {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return "/";
    return buf;
}

std::string ExecutableDir() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string path;
    if (n > 0) {
        path.assign(buf, static_cast<size_t>(n));
        auto slash = path.rfind('/');
        if (slash != std::string::npos) return path.substr(0, slash + 1);
    }
    std::string cwd = DosCurrentDir();
    if (cwd.empty() || cwd.back() != '/') cwd += '/';
    return cwd;
}
