// UTF-8 both ways: every length of sequence round trips, and malformed input gives U+FFFD
// without swallowing the characters that follow.
#include "virtual_pc/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Decodes a whole string by calling NextUtf8 until the offset reaches the end. The loop has no
// step of its own: it ends only because each call moves `at` forward, on malformed bytes too. The
// tests compare the whole decoded list, so a missing or extra character fails as well as a wrong
// one.
std::vector<char32_t> Decode(const std::string& text) {
    std::vector<char32_t> out;
    for (size_t at = 0; at < text.size();) out.push_back(NextUtf8(text.data(), text.size(), at));
    return out;
}

TEST(Utf8, EveryLengthRoundTrips) {
    // 0x7F, 0x7FF and 0xFFFF are the largest values that fit in one, two and three bytes, where an
    // off-by-one would pick the wrong length.
    struct Case {
        char32_t c;
        const char* utf8;
    } cases[] = {
        {U'A', "A"},
        {0x7F, "\x7F"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x2591, "\xE2\x96\x91"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x1F600, "\xF0\x9F\x98\x80"},
    };
    for (const Case& k : cases) {
        std::string out;
        AppendUtf8(out, k.c);
        EXPECT_EQ(out, k.utf8) << std::hex << uint32_t(k.c);
        EXPECT_EQ(Decode(out), std::vector<char32_t>{k.c}) << std::hex << uint32_t(k.c);
    }
}

TEST(Utf8, MalformedBytesGiveTheReplacementAndKeepWhatFollows) {
    constexpr char32_t R = ReplacementCharacter;
    struct Case {
        const char* name;
        // Literals are split after an escape because "\x80a" would take the a as another hex
        // digit.
        std::string text;
        std::vector<char32_t> decoded;
    } cases[] = {
        {"a stray continuation byte",
         "\x80"
         "a",
         {R, U'a'}},
        {"a sequence cut by the end", "a\xE2\x96", {U'a', R, R}},
        {"a sequence cut by another character",
         "\xC3"
         "b",
         {R, U'b'}},
        {"a byte that starts nothing",
         "\xFF"
         "c",
         {R, U'c'}},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.text), c.decoded) << c.name;
}

}  // namespace
