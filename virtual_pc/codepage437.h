// The PC's character set (code page 437) in Unicode.
#pragma once

#include <cstdint>
#include <string>

char32_t Cp437ToUnicode(uint8_t character);
std::string Cp437ToUtf8(uint8_t character);
// The code page 437 character for printable ASCII or one of the characters above 7Fh; 0 for
// anything else.
uint8_t UnicodeToCp437(char32_t character);
