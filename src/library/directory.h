// The library directory, its listing and the file-name checks.
#pragma once
#include <string>

// ProgramDir followed by "LIB".
std::string LibraryDir();

void ShowDirectoryListing(std::string pattern);
void CheckNewDeviceName(std::string& name);
void CheckExistingDeviceName(std::string& name);
