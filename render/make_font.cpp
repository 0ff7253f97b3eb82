// make-font: builds the text mode's character generator, the 256 glyphs of code page 437 in
// 8 x 16 dots, from console fonts that carry a Unicode table, and writes them as C++ source.
//
//   make-font OUTPUT.cpp FONT.psf[.gz] [MORE.psf[.gz] ...]
//
// Each character takes its glyph from the first font that has its Unicode character. One font
// rarely covers the whole set (the control-code pictures and the half blocks are often missing),
// so later fonts fill the gaps.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "virtual_pc/codepage437.h"
#include "virtual_pc/utf8.h"

namespace {

constexpr int Height = 16;

struct Font {
    int Width = 0, Height = 0, BytesPerRow = 0;
    std::vector<uint8_t> Glyphs;        // glyph after glyph, rows top first
    std::map<char32_t, size_t> Lookup;  // Unicode character -> glyph number
};

std::vector<uint8_t> ReadAll(const char* path) {
    std::vector<uint8_t> data;
    gzFile file = gzopen(path, "rb");  // reads plain files as they are
    if (!file) return data;
    uint8_t buffer[65536];
    int n;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    gzclose(file);
    return data;
}

uint32_t Le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

// Decodes one UTF-8 sequence at p (before end); advances p.
char32_t Utf8(const uint8_t*& p, const uint8_t* end) {
    size_t at = 0;
    char32_t c = NextUtf8(reinterpret_cast<const char*>(p), size_t(end - p), at);
    p += at;
    return c;
}

bool Load(const char* path, Font& font) {
    std::vector<uint8_t> d = ReadAll(path);
    size_t count = 0, tableAt = 0;
    bool psf2 = false;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        // PSF1: mode byte (bit 0: 512 glyphs, bits 1/2: Unicode table), glyph height; 8 wide.
        count = (d[2] & 1) ? 512 : 256;
        if (!(d[2] & 6)) return false;
        font.Width = 8;
        font.Height = d[3];
        font.BytesPerRow = 1;
        font.Glyphs.assign(d.begin() + 4, d.begin() + 4 + count * font.Height);
        tableAt = 4 + count * font.Height;
    } else if (d.size() >= 32 && Le32(&d[0]) == 0x864AB572) {
        uint32_t header = Le32(&d[8]), flags = Le32(&d[12]), size = Le32(&d[20]);
        if (!(flags & 1)) return false;
        count = Le32(&d[16]);
        font.Height = int(Le32(&d[24]));
        font.Width = int(Le32(&d[28]));
        font.BytesPerRow = (font.Width + 7) / 8;
        if (size != uint32_t(font.BytesPerRow * font.Height)) return false;
        font.Glyphs.assign(d.begin() + header, d.begin() + header + count * size);
        tableAt = header + count * size;
        psf2 = true;
    } else {
        return false;
    }
    if (tableAt > d.size()) return false;
    // The Unicode table: for each glyph its characters, then an end mark. Sequences (combining
    // forms) follow a start mark and name no single character, so they are skipped.
    size_t glyph = 0;
    bool inSequence = false;
    const uint8_t* p = d.data() + tableAt;
    const uint8_t* end = d.data() + d.size();
    while (glyph < count && p < end) {
        char32_t c;
        if (psf2) {
            if (*p == 0xFF) {
                ++p, ++glyph, inSequence = false;
                continue;
            }
            if (*p == 0xFE) {
                ++p, inSequence = true;
                continue;
            }
            c = Utf8(p, end);
        } else {
            if (p + 2 > end) break;
            c = char32_t(p[0] | p[1] << 8);
            p += 2;
            if (c == 0xFFFF) {
                ++glyph, inSequence = false;
                continue;
            }
            if (c == 0xFFFE) {
                inSequence = true;
                continue;
            }
        }
        if (!inSequence) font.Lookup.emplace(c, glyph);
    }
    return true;
}

// Characters that some fonts only have under a near-identical Unicode shape.
std::vector<char32_t> Candidates(uint8_t code) {
    std::vector<char32_t> c{Cp437ToUnicode(code)};
    if (code == 0x10) c.insert(c.end(), {0x25B6, 0x25B8});  // right-pointing pointer
    if (code == 0x11) c.insert(c.end(), {0x25C0, 0x25C2});  // left-pointing pointer
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: make-font OUTPUT.cpp FONT.psf[.gz] [MORE.psf[.gz] ...]\n", stderr);
        return 2;
    }
    std::vector<Font> fonts;
    for (int i = 2; i < argc; ++i) {
        Font font;
        if (!Load(argv[i], font)) {
            std::fprintf(stderr, "make-font: %s: not a PSF font with a Unicode table\n", argv[i]);
            return 1;
        }
        if (font.Width != 8 || font.Height != Height) {
            std::fprintf(stderr, "make-font: %s: %d x %d dots, not 8 x 16\n", argv[i], font.Width,
                         font.Height);
            return 1;
        }
        fonts.push_back(std::move(font));
    }

    uint8_t glyphs[256][Height];
    for (int code = 0; code < 256; ++code) {
        bool found = false;
        for (char32_t u : Candidates(uint8_t(code))) {
            for (const Font& font : fonts) {
                auto at = font.Lookup.find(u);
                if (at == font.Lookup.end()) continue;
                for (int row = 0; row < Height; ++row)
                    glyphs[code][row] = font.Glyphs[at->second * Height + row];
                found = true;
                break;
            }
            if (found) break;
        }
        if (!found) {
            std::fprintf(stderr, "make-font: no font has U+%04X (code %02Xh)\n",
                         unsigned(Cp437ToUnicode(uint8_t(code))), code);
            return 1;
        }
    }

    std::string out =
        "// Generated by make-font from the system's console fonts; do not edit.\n"
        "#include \"render/font.h\"\n\n"
        "const uint8_t VgaFont[256][16] = {\n";
    char line[160];
    for (int code = 0; code < 256; ++code) {
        out += "    {";
        for (int row = 0; row < Height; ++row) {
            std::snprintf(line, sizeof line, "0x%02X%s", glyphs[code][row],
                          row + 1 < Height ? ", " : "");
            out += line;
        }
        std::snprintf(line, sizeof line, "},  // %02Xh U+%04X\n", code,
                      unsigned(Cp437ToUnicode(uint8_t(code))));
        out += line;
    }
    out += "};\n";

    FILE* file = std::fopen(argv[1], "w");
    if (!file || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file)) {
        std::fprintf(stderr, "make-font: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
