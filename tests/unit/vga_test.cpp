#include "virtual_pc/vga.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Adapter {
    VirtualClock clock;
    Memory memory;
    Vga vga{memory, clock};
    std::vector<Picture> pictures;
    Adapter() {
        vga.OnRefresh = [this](const Picture& p) { pictures.push_back(p); };
    }
    bool Retrace() { return vga.In(0x3DA) & 0x08; }
};

std::array<uint8_t, 3> Entry(const Vga& vga, int i) {
    return {vga.Dac()[i * 3], vga.Dac()[i * 3 + 1], vga.Dac()[i * 3 + 2]};
}

}  // namespace

TEST(Vga, DacKeepsSixBitsAndMovesToTheNextEntry) {
    Adapter a;
    a.vga.Out(0x3C8, 5);
    for (uint8_t v : {0x40, 0x00, 0xFF, 0x3F, 0x81, 0x7E}) a.vga.Out(0x3C9, v);
    EXPECT_EQ(Entry(a.vga, 5), (std::array<uint8_t, 3>{0, 0, 63}));
    EXPECT_EQ(Entry(a.vga, 6), (std::array<uint8_t, 3>{63, 1, 62}));
    // A new write address starts again at red.
    a.vga.Out(0x3C9, 9);
    a.vga.Out(0x3C8, 5);
    a.vga.Out(0x3C9, 33);
    EXPECT_EQ(Entry(a.vga, 5)[0], 33);
    EXPECT_EQ(Entry(a.vga, 7)[0], 9);
}

TEST(Vga, DefaultColoursAreTheStandardTable) {
    const auto& p = Vga::DefaultPalette();
    auto at = [&](int i) { return std::array<uint8_t, 3>{p[i * 3], p[i * 3 + 1], p[i * 3 + 2]}; };
    using C = std::array<uint8_t, 3>;
    EXPECT_EQ(at(0), (C{0, 0, 0}));
    EXPECT_EQ(at(1), (C{0, 0, 42}));
    EXPECT_EQ(at(6), (C{42, 21, 0}));
    EXPECT_EQ(at(15), (C{63, 63, 63}));
    EXPECT_EQ(at(16), (C{0, 0, 0}));
    EXPECT_EQ(at(31), (C{63, 63, 63}));
    EXPECT_EQ(at(32), (C{0, 0, 63}));
    EXPECT_EQ(at(36), (C{63, 0, 63}));
    EXPECT_EQ(at(40), (C{63, 0, 0}));
    EXPECT_EQ(at(56), (C{31, 31, 63}));
    EXPECT_EQ(at(104), (C{0, 0, 28}));
    EXPECT_EQ(at(176), (C{0, 0, 16}));
    EXPECT_EQ(at(247), (C{11, 12, 16}));
    for (int i = 248; i < 256; ++i) EXPECT_EQ(at(i), (C{0, 0, 0}));
}

TEST(Vga, ModeSetClearsDisplayMemoryAndReloadsColours) {
    Adapter a;
    a.memory[0xA0000] = 7;
    a.memory[0xAFFFF] = 7;
    a.memory[0xB0000] = 9;  // beyond the graphics window: untouched
    a.vga.Out(0x3C8, 1);
    a.vga.Out(0x3C9, 1);
    a.vga.SetMode(0x13);
    EXPECT_EQ(a.vga.Mode(), 0x13);
    EXPECT_EQ(a.memory[0xA0000], 0);
    EXPECT_EQ(a.memory[0xAFFFF], 0);
    EXPECT_EQ(a.memory[0xB0000], 9);
    EXPECT_EQ(a.vga.Dac(), Vga::DefaultPalette());

    a.memory[0xB8000 + 500] = 'x';
    a.memory[BiosData::CursorRow] = 7;
    a.vga.SetMode(3);
    EXPECT_EQ(a.memory.Word(0xB8000 + 500), 0x0720);
    EXPECT_EQ(a.memory[BiosData::CursorRow], 0);
    EXPECT_EQ(a.memory.Word(BiosData::Columns), 80);
}

TEST(Vga, RetraceRisesOncePerRefreshAndNoReadMissesAnEdge) {
    Adapter a;
    // Reads that would repeat the previous value wait for the next edge instead.
    std::vector<bool> seen;
    for (int i = 0; i < 6; ++i) seen.push_back(a.Retrace());
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false, true, false, true}));
    // The third rise is the start of the retrace three refreshes on.
    EXPECT_EQ(a.clock.Now(), 3 * Vga::RefreshPeriod);
}

TEST(Vga, ReadsFollowTheClockWhenTimePassesBetweenThem) {
    Adapter a;
    a.clock.SleepUntil(5 * Vga::RefreshPeriod + 10);  // inside a retrace
    EXPECT_TRUE(a.Retrace());
    a.clock.SleepUntil(5 * Vga::RefreshPeriod + Vga::RetraceLength + 1000);
    EXPECT_FALSE(a.Retrace());
    // A whole refresh later the bit reads 0 again: the read waits for the next rise, so the
    // retrace that passed unseen is not mistaken for a new one.
    a.clock.SleepUntil(6 * Vga::RefreshPeriod + Vga::RetraceLength + 1000);
    EXPECT_TRUE(a.Retrace());
    EXPECT_EQ(a.clock.Now(), 7 * Vga::RefreshPeriod);
}

TEST(Vga, EachRefreshShowsTheMemoryOfOneInstant) {
    Adapter a;
    a.vga.SetMode(0x13);
    a.pictures.clear();
    auto write = [&](uint8_t v) {
        a.vga.BeforeWrite(0xA0000, 64000);
        std::fill_n(a.memory.At(0xA0000), 64000, v);
    };
    int64_t start = a.clock.Now();
    write(1);
    a.clock.SleepUntil(start + Vga::RefreshPeriod);
    write(2);  // a refresh has passed since 1 was written: it was shown before 2 lands
    write(3);  // within the same refresh: 2 is never shown
    a.clock.SleepUntil(start + 3 * Vga::RefreshPeriod);
    a.vga.CatchUp();
    ASSERT_EQ(a.pictures.size(), 2u);
    EXPECT_EQ(a.pictures[0].Pixels[0], 1);
    EXPECT_EQ(a.pictures[0].Pixels[63999], 1);
    EXPECT_EQ(a.pictures[1].Pixels[0], 3);
    EXPECT_TRUE(a.pictures[1].Fresh);
    EXPECT_GT(a.pictures[1].Refresh, a.pictures[0].Refresh);
}

TEST(Vga, ModeSetShowsWhatWasWrittenBeforeReprogramming) {
    Adapter a;
    a.vga.SetMode(0x13);
    a.Retrace();
    a.Retrace();  // at the start of a retrace, as a program that has just waited for it
    a.pictures.clear();
    a.vga.BeforeWrite(0xA0000, 1);
    a.memory[0xA0000] = 42;
    a.vga.SetMode(3);
    ASSERT_FALSE(a.pictures.empty());
    EXPECT_TRUE(a.pictures.back().Graphics);
    EXPECT_EQ(a.pictures.back().Pixels[0], 42);
}

// The console and the programs take the text window from the BIOS data area: each mode set
// leaves it as the video BIOS does, whatever the mode before.
TEST(Vga, ModeSetKeepsTheBiosDataAreaOfTheNewMode) {
    struct Case {
        uint8_t mode, columns, lastRow, charHeight;
    } cases[] = {{0x00, 40, 24, 16}, {0x01, 40, 24, 16}, {0x03, 80, 24, 16}, {0x07, 80, 24, 16},
                 {0x13, 40, 24, 8},  {0x12, 80, 29, 16}, {0x83, 80, 24, 16}};
    for (uint8_t before : {0x01, 0x03, 0x13}) {
        for (auto c : cases) {
            Adapter a;
            a.vga.SetMode(before);
            a.memory[BiosData::CursorRow] = 7;
            a.memory[BiosData::CursorColumn + 2 * 3] = 9;  // page 3's cursor
            a.memory[BiosData::ActivePage] = 2;
            a.vga.SetMode(c.mode);
            SCOPED_TRACE(testing::Message() << "mode " << int(before) << " then " << int(c.mode));
            EXPECT_EQ(a.memory[BiosData::VideoMode], c.mode & 0x7F);
            EXPECT_EQ(a.memory.Word(BiosData::Columns), c.columns);
            EXPECT_EQ(a.memory[BiosData::LastRow], c.lastRow);
            EXPECT_EQ(a.memory.Word(BiosData::CharHeight), c.charHeight);
            EXPECT_EQ(a.memory[BiosData::CursorRow], 0);
            EXPECT_EQ(a.memory[BiosData::CursorColumn + 2 * 3], 0);
            EXPECT_EQ(a.memory[BiosData::ActivePage], 0);
        }
    }
}
