// UTF-8, the host's text encoding, one character at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Appends the character as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// The character whose UTF-8 starts at text[at] (at < length); moves `at` past it. A byte that
// cannot start a character, or a sequence cut short, gives U+FFFD and moves past that byte only.
char32_t NextUtf8(const char* text, size_t length, size_t& at);

constexpr char32_t ReplacementCharacter = 0xFFFD;
