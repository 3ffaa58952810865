// File and directory services with DOS result codes (0 = success, 2 file not
// found, 3 path not found, 5 access denied, 6 invalid handle, 18 no more
// files, 100 read error, 101 write error, 150 write-protected, ...).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The DOS result code for an errno value.
uint8_t DosCodeFromErrno(int err);

uint8_t DosChDir(std::string_view path);
uint8_t DosMkDir(std::string_view path);
std::string DosCurrentDir();   // absolute, without a trailing '/' (except the root)

// Directory of the running executable, ending in '/'; the current directory
// (ending in '/') where the kernel's record of it cannot be read.
std::string ExecutableDir();
