// Device data files: writer, reader and the save question.
#pragma once
#include <string>

void WriteDeviceFile(const std::string& name);
void ReadDeviceFile(const std::string& name);
void AskSaveDeviceFile();
