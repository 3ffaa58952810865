// The bytes of a small, valid device file: a 14-pin quad 2-input NAND gate
// with two test steps, two compatible types and a description.
#pragma once
#include <string>

inline std::string SampleDeviceFile() {
    const char* pinTypes[14] = {"1", "1", "2", "1", "1", "2", "6", "2", "1", "1", "2", "1", "1", "5"};
    std::string f;
    auto line = [&f](const std::string& s) { f += s + "\r\n"; };
    line("*** KORVADEL DEVICE FILE");
    line("#");
    line("#");
    line("*** PIN COUNT");
    for (const char* n : {"14", "8", "4", "0", "0", "12"}) line(n);
    line("*** PIN TYPES");
    for (const char* t : pinTypes) line(t);
    line("*** TEST DATA");
    line("2");
    // Eight input columns, then four output columns.
    line("1  1  1  1  1  1  1  1  2  2  2  2  ");
    line("2  2  2  2  2  2  2  2  1  1  1  1  ");
    line("*** END");
    line("*** IC COMPATIBLE TYPES");
    line("74LS00");
    line("74HC00");
    for (int i = 0; i < 5; ++i) line("");
    line("*** DESCRIPTION");
    line("Quad 2-input NAND gate");
    line("*** COPYRIGHT");
    line("Sample device for the tests");
    line("-");
    return f;
}
