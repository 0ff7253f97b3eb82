// How the terminal is drawn on: detection, the user's choices over it, tmux; and what the
// painter writes for them (a black screen, images wrapped for tmux, the screen taken again).
#include "frontend/terminal/terminal_choice.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "frontend/terminal/terminal_painter.h"

namespace {

// Builds terminal setups from made-up environments and checks them in three layers: the kind of
// drawing that is chosen, the option words and terminal types that are accepted, and the bytes a
// painter then writes. SetUpFor serves both the table of choices and the ChosenPainter fixture,
// whose painters write into a FakeOutput that keeps each write as one string. The ChafaTermInfo in
// a setup is reference-counted and released by the tests, so a test that makes several must
// release each before it asks for the next.
TerminalSetup SetUpFor(std::vector<std::string> environment, TerminalFormat format,
                       TerminalColours colours) {
    // The pointers in env, and term too, lead into the strings of `environment`. That is this
    // function's own copy, so they hold only until it returns, and the vector must not grow once
    // they are taken.
    std::vector<char*> env;
    const char* term = nullptr;
    for (std::string& e : environment) {
        env.push_back(e.data());
        // A search back from position 0 matches only at the start, so "COLORTERM=truecolor" is not
        // taken for TERM. The 5 skips "TERM="; with no such entry term stays null, as for an unset
        // variable.
        if (e.rfind("TERM=", 0) == 0) term = e.c_str() + 5;
    }
    // An environment array ends with a null pointer; a reader walking it has no other way to know
    // its length.
    env.push_back(nullptr);
    return SetUpTerminal(env.data(), LookUpTerminalType(term), format, colours);
}

TEST(TerminalChoice, DetectionThenTheUsersChoicesThenTmux) {
    using F = TerminalFormat;
    using C = TerminalColours;
    // `drawn` is compared with the words of DescribeKind, so rewording that function breaks this
    // table too. `name` only labels a failure.
    struct Case {
        const char* name;
        std::vector<std::string> env;
        F format;
        C colours;
        const char* drawn;
    };
    const std::string tmux = "TMUX=/tmp/tmux-0/default,1,0";
    // (kitty sets COLORTERM itself.)
    const std::vector<std::string> kitty = {"TERM=xterm-kitty", "COLORTERM=truecolor"};
    const Case cases[] = {
        // The terminal database's colour count for the type; COLORTERM adds 24-bit colour.
        {"xterm-256color", {"TERM=xterm-256color"}, F::Detect, C::Detect, "symbols in 256 colours"},
        {"plain xterm", {"TERM=xterm"}, F::Detect, C::Detect, "symbols in 16 colours"},
        {"the console", {"TERM=linux"}, F::Detect, C::Detect, "symbols in 16 colours"},
        {"a VT100", {"TERM=vt100"}, F::Detect, C::Detect, "symbols without colours"},
        {"xterm-mono", {"TERM=xterm-mono"}, F::Detect, C::Detect, "symbols without colours"},
        {"COLORTERM=truecolor",
         {"TERM=xterm-256color", "COLORTERM=truecolor"},
         F::Detect,
         C::Detect,
         "symbols in full colour"},
        {"COLORTERM=24bit",
         {"TERM=xterm", "COLORTERM=24bit"},
         F::Detect,
         C::Detect,
         "symbols in full colour"},
        {"COLORTERM=yes",
         {"TERM=xterm-256color", "COLORTERM=yes"},
         F::Detect,
         C::Detect,
         "symbols in 256 colours"},
        {"a VT100 in a true-colour terminal",
         {"TERM=vt100", "COLORTERM=truecolor"},
         F::Detect,
         C::Detect,
         "symbols without colours"},
        {"kitty", kitty, F::Detect, C::Detect, "kitty images"},
        {"mlterm", {"TERM=mlterm"}, F::Detect, C::Detect, "sixel images"},
        {"kitty told symbols", kitty, F::Symbols, C::Detect, "symbols in full colour"},
        {"xterm told sixel", {"TERM=xterm"}, F::Sixel, C::Detect, "sixel images"},
        {"told 16 colours",
         {"TERM=xterm-256color"},
         F::Detect,
         C::Sixteen,
         "symbols in 16 colours"},
        {"the console told full colour",
         {"TERM=linux"},
         F::Detect,
         C::Full,
         "symbols in full colour"},
        {"a VT100 told 256", {"TERM=vt100"}, F::Detect, C::Indexed256, "symbols in 256 colours"},
        {"told 256",
         {"TERM=xterm-256color", "COLORTERM=truecolor"},
         F::Symbols,
         C::Indexed256,
         "symbols in 256 colours"},
        // Inside tmux the database sees tmux; images only when asked for, and then wrapped.
        {"kitty behind tmux",
         {kitty[0], kitty[1], tmux},
         F::Detect,
         C::Detect,
         "symbols in full colour"},
        {"tmux told kitty",
         {"TERM=tmux-256color", tmux},
         F::Kitty,
         C::Detect,
         "kitty images through tmux's passthrough"},
        {"tmux told sixel",
         {"TERM=tmux-256color", tmux},
         F::Sixel,
         C::Detect,
         "sixel images through tmux's passthrough"},
        {"tmux told symbols",
         {"TERM=tmux-256color", tmux},
         F::Symbols,
         C::Full,
         "symbols in full colour"},
    };
    for (const Case& c : cases) {
        TerminalSetup setup = SetUpFor(c.env, c.format, c.colours);
        ChafaTermInfo* info = setup.Info;
        TerminalKind kind = setup.Kind;
        EXPECT_EQ(DescribeKind(kind), c.drawn) << c.name;
        // Whatever is chosen, the terminal's description has the sequences to draw it.
        if (kind.PixelMode == CHAFA_PIXEL_MODE_SIXELS) {
            EXPECT_TRUE(chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) << c.name;
        }
        if (kind.PixelMode == CHAFA_PIXEL_MODE_KITTY) {
            EXPECT_TRUE(
                chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
                << c.name;
        }
        // Each case releases its own setup. The checks above are EXPECTs, not ASSERTs, so a
        // failing case still reaches this line and the remaining cases still run.
        chafa_term_info_unref(info);
    }
}

// A type the terminal database does not know keeps what chafa makes of the environment.
TEST(TerminalChoice, ColoursOfATypeTheDatabaseDoesNotKnow) {
    TerminalType unknown = LookUpTerminalType("no-such-terminal-type");
    EXPECT_FALSE(unknown.Known);
    // With no COLORTERM the detected colours come back unchanged, whichever they are; the database
    // has nothing to say against them.
    for (Colours detected : {Colours::Direct, Colours::Indexed256, Colours::Indexed16})
        EXPECT_EQ(ColoursOf(unknown, nullptr, detected), detected);
    // COLORTERM still counts for an unknown type: 16 detected colours become direct ones.
    EXPECT_EQ(ColoursOf(unknown, "24bit", Colours::Indexed16), Colours::Direct);
}

TEST(TerminalChoice, OptionValues) {
    TerminalFormat format = TerminalFormat::Detect;
    EXPECT_TRUE(ParseTerminalFormat("kitty", format));
    EXPECT_EQ(format, TerminalFormat::Kitty);
    TerminalColours colours = TerminalColours::Detect;
    EXPECT_TRUE(ParseTerminalColours("256", colours));
    EXPECT_EQ(colours, TerminalColours::Indexed256);
    // Words must match exactly: a capital, a plural or a shortened word is refused, and "16",
    // though a number of colours, is no format.
    for (const char* bad : {"", "Sixel", "sixels", "symbol", "16"})
        EXPECT_FALSE(ParseTerminalFormat(bad, format)) << bad;
    // A trailing blank or a longer word that begins with a valid one is refused as well.
    for (const char* bad : {"", "8", "true", "full ", "256color"})
        EXPECT_FALSE(ParseTerminalColours(bad, colours)) << bad;
}

TEST(TerminalChoice, TerminalTypesDrawnOn) {
    auto why = [](const char* term) { return WhyNotDrawable(term, LookUpTerminalType(term)); };
    // An empty answer means the terminal can be drawn on. "dumber" shows that the whole name is
    // compared and not its beginning, and a type the database lacks is still drawn on.
    for (const char* drawn : {"xterm-256color", "vt100", "dumber", "no-such-terminal-type"})
        EXPECT_EQ(why(drawn), "") << drawn;
    // The cast gives all three elements one type; a bare nullptr beside string literals would
    // leave the list without a type to deduce.
    for (const char* none : {static_cast<const char*>(nullptr), "", "dumb"})
        EXPECT_EQ(why(none), "TERM is unset or dumb") << (none ? none : "unset");
    // A VT52's cursor moves are its own.
    EXPECT_EQ(why("vt52"), "TERM=vt52 places its cursor otherwise than ANSI terminals");
}

TEST(TerminalChoice, TmuxPassthroughDoublesEachEscape) {
    // The image's own ending, Escape and backslash, comes out as two Escapes and a backslash, so
    // only the last Escape and backslash close the wrapper.
    EXPECT_EQ(TmuxPassthrough("\x1bPq#0;2;0;0;0\x1b\\"),
              "\x1bPtmux;\x1b\x1bPq#0;2;0;0;0\x1b\x1b\\\x1b\\");
    EXPECT_EQ(TmuxPassthrough("plain"), "\x1bPtmux;plain\x1b\\");
}

// Write reports success each time, so to the painter whatever it wrote has reached the screen.
// Retaken only leaves a mark that it was called.
struct FakeOutput : TerminalOutput {
    std::vector<std::string> writes;
    bool retaken = false;
    void Record(bool, bool) override {}
    bool Write(const std::string& text) override {
        writes.push_back(text);
        return true;
    }
    void Retaken() override { retaken = true; }
};

Picture Stripes() {
    Picture picture;
    picture.Graphics = true;
    picture.Mode = 0x13;
    // Each run of 320 pixels, one row in mode 0x13, has a single colour from 0 to 6: row 8 gets 8
    // % 7 = 1. The DAC bytes stay within the VGA's 0 to 63, as byte 22 gets 66 % 64 = 2.
    for (size_t i = 0; i < picture.Pixels.size(); ++i) picture.Pixels[i] = uint8_t(i / 320 % 7);
    for (size_t i = 0; i < picture.Dac.size(); ++i) picture.Dac[i] = uint8_t(i * 3 % 64);
    return picture;
}

class ChosenPainter : public ::testing::Test {
  protected:
    void SetUp() override { chafa_set_n_threads(1); }
    // Keeps the reference in info_ for TearDown to release. A second call overwrites it, so a test
    // that calls this in a loop first releases info_ and sets it to null.
    ChafaTermInfo* Info(TerminalFormat format) {
        info_ = SetUpFor({"TERM=xterm-256color"}, format, TerminalColours::Detect).Info;
        return info_;
    }
    void TearDown() override {
        // Null when the test made no description or has already released its last one, which must
        // not be released twice.
        if (info_) chafa_term_info_unref(info_);
    }
    FakeOutput out;
    ChafaTermInfo* info_ = nullptr;
    TerminalSize size{80, 30, 10, 20};
};

// The whole screen is cleared to black, in each kind of colour, before the picture; a terminal
// without colours keeps its own background and gets no colour at all.
TEST_F(ChosenPainter, TheScreenIsBlackAroundThePicture) {
    struct Case {
        Colours colours;
        const char* black;
    };
    for (Case c :
         {Case{Colours::Direct, "\x1b[0;48;2;0;0;0m\x1b[2J"},
          Case{Colours::Indexed256, "\x1b[0;48;5;16m\x1b[2J"},
          Case{Colours::Indexed16, "\x1b[0;40m\x1b[2J"}, Case{Colours::None, "\x1b[0m\x1b[2J"}}) {
        FakeOutput output;
        TerminalPainter painter(output, Info(TerminalFormat::Symbols),
                                {CHAFA_PIXEL_MODE_SYMBOLS, c.colours}, size);
        painter.Draw(Stripes(), true);
        ASSERT_EQ(output.writes.size(), 1u);
        // Found at 0 means the write begins with this: alternate screen, hidden cursor, black
        // background, then the clear. The order matters, as terminals that erase with the current
        // background fill the screen with the colour set before the clear. Entry 16 is the black
        // of the 256-colour cube, while 0 to 15 are often themed.
        EXPECT_EQ(output.writes[0].find(std::string("\x1b[?1049h\x1b[?25l") + c.black), 0u)
            << int(c.colours);
        if (c.colours == Colours::None) {
            // Matches every colour sequence, whatever its parameters; without colours a plain
            // reset is the only one allowed.
            const std::regex sgr("\x1b\\[[0-9;]*m");
            const std::string& text = output.writes[0];
            for (auto m = std::sregex_iterator(text.begin(), text.end(), sgr);
                 m != std::sregex_iterator(); ++m)
                EXPECT_EQ(m->str(), "\x1b[0m") << "a colour for a terminal without colours";
        }
        chafa_term_info_unref(info_);
        info_ = nullptr;
    }
}

// In tmux an image goes out inside one passthrough sequence: after the cursor is placed,
// nothing but the wrapped image until the colours are reset.
TEST_F(ChosenPainter, ImagesInTmuxAreWrapped) {
    for (TerminalFormat format : {TerminalFormat::Sixel, TerminalFormat::Kitty}) {
        FakeOutput output;
        ChafaTermInfo* info = Info(format);
        // The last argument puts the choice inside tmux, since the environment behind Info has no
        // TMUX entry.
        TerminalKind kind = ChooseKind(KindOf(info), format, TerminalColours::Detect, true);
        ASSERT_TRUE(kind.Passthrough);
        TerminalPainter painter(output, info, kind, size);
        painter.Draw(Stripes(), true);
        ASSERT_EQ(output.writes.size(), 1u);
        const std::string& text = output.writes[0];
        // The wrapper's start is sought from the front and its end from the back, so `inside`
        // holds all that lies between, even if the image had been sent in several wrapped parts.
        size_t begin = text.find("\x1bPtmux;");
        ASSERT_NE(begin, std::string::npos) << int(format);
        size_t end = text.rfind("\x1b\\\x1b[0m");
        ASSERT_NE(end, std::string::npos) << int(format);
        // The ending sought is six characters long: Escape and backslash, then the four of the
        // colour reset.
        ASSERT_EQ(end + 6, text.size()) << "the image is the last thing written";
        // Seven characters, Escape included, open the wrapper.
        std::string inside = text.substr(begin + 7, end - begin - 7);
        ASSERT_FALSE(inside.empty());
        // Every Escape inside is doubled.
        for (size_t i = 0; i < inside.size(); ++i) {
            // Escapes are taken in pairs and the second is skipped, so an odd run of them fails. A
            // wrapper closed halfway fails too, as its closing Escape stands alone before a
            // backslash.
            if (inside[i] != '\x1b') continue;
            ASSERT_LT(i + 1, inside.size());
            EXPECT_EQ(inside[i + 1], '\x1b') << "a lone Escape at " << i;
            ++i;
        }
        chafa_term_info_unref(info_);
        info_ = nullptr;
    }
}

// After a stop the terminal is the shell's: taken again, the painter enters the alternate
// screen anew and draws the picture whole, though it had drawn it before.
TEST_F(ChosenPainter, TakenAgainItDrawsEverythingAnew) {
    TerminalPainter painter(out, Info(TerminalFormat::Symbols),
                            {CHAFA_PIXEL_MODE_SYMBOLS, Colours::Direct}, size);
    Picture picture = Stripes();
    painter.Draw(picture, true);
    // The same picture again adds no write, which shows that the painter remembers it; the whole
    // drawing further down is therefore due to Retake.
    painter.Draw(picture, true);
    ASSERT_EQ(out.writes.size(), 1u);
    painter.Retake(size);
    EXPECT_TRUE(out.retaken);
    painter.Draw(picture, true);
    ASSERT_EQ(out.writes.size(), 2u);
    // Equal to the first write byte for byte, so it enters the alternate screen and clears it
    // again too. The size is unchanged, or the two could differ.
    EXPECT_EQ(out.writes[1], out.writes[0]);
}

}  // namespace
