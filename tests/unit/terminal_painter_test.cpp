// The terminal painter against a fake terminal: what it writes for the demo's pictures, what it
// leaves out when nothing changed, and how it recovers when output was lost.
#include "frontend/terminal/terminal_painter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

struct FakeOutput : TerminalOutput {
    std::vector<std::string> writes;
    bool alternateScreen = false, cursorHidden = false;
    bool fail = false;  // the next write is lost on the way

    void Record(bool alternate, bool hidden) override {
        alternateScreen = alternate;
        cursorHidden = hidden;
    }
    bool Write(const std::string& text) override {
        writes.push_back(text);
        bool ok = !fail;
        fail = false;
        return ok;
    }
};

// Two consecutive frames of the demo from fixed angles, and its credits screen.
struct Pictures {
    Picture first, second, credits;
};

const Pictures& DemoPictures() {
    static const Pictures pictures = [] {
        DemoShown shown = ShowDemo(3);
        return Pictures{shown.frames.at(0), shown.frames.at(1), shown.credits};
    }();
    return pictures;
}

class Painter : public ::testing::Test {
  protected:
    void SetUp() override {
        chafa_set_n_threads(1);
        info = chafa_term_info_new();
    }
    void TearDown() override { chafa_term_info_unref(info); }

    FakeOutput out;
    ChafaTermInfo* info = nullptr;
    TerminalSize size{80, 30, 0, 0};
    TerminalKind kind{CHAFA_PIXEL_MODE_SYMBOLS, Colours::Direct};
};

TEST_F(Painter, EntersTheAlternateScreenThenWritesOnlyWhatChanged) {
    const Pictures& p = DemoPictures();
    TerminalPainter painter(out, info, kind, size);
    painter.Draw(p.first, true);
    ASSERT_EQ(out.writes.size(), 1u);
    EXPECT_EQ(out.writes[0].rfind("\x1b[?1049h\x1b[?25l", 0), 0u) << "the alternate screen first";
    EXPECT_TRUE(out.alternateScreen);
    EXPECT_TRUE(out.cursorHidden);

    painter.Draw(p.first, true);
    EXPECT_EQ(out.writes.size(), 1u) << "the same picture again writes nothing";

    painter.Draw(p.second, true);
    ASSERT_EQ(out.writes.size(), 2u);
    EXPECT_EQ(out.writes[1].find("\x1b[?1049h"), std::string::npos);
    FakeOutput fresh;
    TerminalPainter whole(fresh, info, kind, size);
    whole.Draw(p.second, true);
    EXPECT_FALSE(out.writes[1].empty());
    EXPECT_LT(out.writes[1].size(), fresh.writes[0].size() * 3 / 4)
        << "only the cells that changed";
}

TEST_F(Painter, ALostWriteMakesTheNextPictureWhole) {
    const Pictures& p = DemoPictures();
    TerminalPainter whole(out, info, kind, size);
    whole.Draw(p.second, true);
    const size_t full = out.writes.back().size();

    FakeOutput lossy;
    TerminalPainter painter(lossy, info, kind, size);
    painter.Draw(p.first, true);
    lossy.fail = true;
    painter.Draw(p.second, true);
    painter.Draw(p.second, true);
    ASSERT_EQ(lossy.writes.size(), 3u) << "the same picture is written again after a loss";
    EXPECT_GE(lossy.writes[2].size(), full * 9 / 10) << "and written whole";
}

TEST_F(Painter, TheTextScreenOnlyOnceItIsOurs) {
    const Pictures& p = DemoPictures();
    {
        // Before the program has set a mode, the terminal's screen is the user's.
        TerminalPainter painter(out, info, kind, size);
        painter.Draw(p.credits, false);
        EXPECT_TRUE(out.writes.empty());
    }
    TerminalPainter painter(out, info, kind, size);
    painter.Draw(p.first, true);
    painter.Draw(p.credits, false);  // ours since the graphics picture
    ASSERT_EQ(out.writes.size(), 2u);
    EXPECT_EQ(out.writes[1].rfind("\x1b[?1049l", 0), 0u) << "back to the user's screen";
    EXPECT_FALSE(out.alternateScreen);
    EXPECT_NE(out.writes[1].find(TextScreenOutput(p.credits, kind.Colour)), std::string::npos);
    painter.Draw(p.credits, true);
    EXPECT_EQ(out.writes.size(), 2u) << "the same screen again writes nothing";
}

TEST_F(Painter, AResizeClearsAndDrawsWhole) {
    const Pictures& p = DemoPictures();
    TerminalPainter painter(out, info, kind, size);
    painter.Draw(p.first, true);
    painter.Resize({120, 40, 0, 0});
    ASSERT_EQ(out.writes.size(), 2u);
    EXPECT_EQ(out.writes[1], "\x1b[0;48;2;0;0;0m\x1b[2J") << "cleared to black";
    painter.Draw(p.first, true);
    ASSERT_EQ(out.writes.size(), 3u);
    // 120 x 40 cells at 4:3 with cells twice as tall as wide: 107 x 40, every one written.
    Placement at = FitPicture(120, 40, 2.0);
    EXPECT_NE(out.writes[2].find("\x1b[" + std::to_string(at.Row + at.Height) + ";"),
              std::string::npos)
        << "down to the last row of the larger picture";
}

// A resize that leaves the picture where it was (the cells' size changed, or only the number of
// rows by less than the picture's): the screen is still cleared, so the picture is drawn again.
TEST_F(Painter, AResizeToTheSamePlaceDrawsAgain) {
    const Pictures& p = DemoPictures();
    TerminalPainter painter(out, info, kind, size);
    painter.Draw(p.first, true);
    const size_t full = out.writes.back().size();
    painter.Resize(size);
    painter.Draw(p.first, true);
    ASSERT_EQ(out.writes.size(), 3u) << "the same picture is written again after the clear";
    EXPECT_GE(out.writes[2].size(), full * 9 / 10) << "and written whole";
}

// What a terminal shows after the painter's output: each cell's symbol and the colours it was
// written in. It knows the sequences the painter writes: cursor moves, colours, clearing.
class ScreenModel {
  public:
    ScreenModel(int columns, int rows) : columns_(columns), cells_(size_t(columns * rows)) {}

    void Feed(const std::string& text) {
        for (size_t i = 0; i < text.size();) {
            if (text[i] != '\x1b') {
                // One UTF-8 character.
                size_t length = 1;
                while (i + length < text.size() && (text[i + length] & 0xC0) == 0x80) ++length;
                if (at_ < cells_.size()) cells_[at_++] = {text.substr(i, length), fg_, bg_};
                i += length;
                continue;
            }
            size_t end = text.find_first_of("HJmhl", i + 2);
            std::string params = text.substr(i + 2, end - i - 2);
            switch (text[end]) {
                case 'H': {
                    int row = std::stoi(params),
                        column = std::stoi(params.substr(params.find(';') + 1));
                    at_ = size_t((row - 1) * columns_ + column - 1);
                    break;
                }
                case 'J':
                    for (Shown& cell : cells_) cell = {" ", fg_, bg_};
                    break;
                case 'm':
                    Colour(params);
                    break;
            }
            i = end + 1;
        }
    }

    // The first cell that shows otherwise than in `other` (a space's foreground shows nothing),
    // or -1.
    int FirstDifference(const ScreenModel& other) const {
        for (size_t i = 0; i < cells_.size(); ++i) {
            const Shown &a = cells_[i], &b = other.cells_[i];
            if (a.symbol != b.symbol || a.bg != b.bg || (a.symbol != " " && a.fg != b.fg))
                return int(i);
        }
        return -1;
    }

    // The cells that show a symbol other than a space.
    int Symbols() const {
        int count = 0;
        for (const Shown& cell : cells_) count += cell.symbol != " ";
        return count;
    }

  private:
    struct Shown {
        std::string symbol = " ", fg, bg;
    };
    void Colour(const std::string& params) {
        std::vector<std::string> p;
        for (size_t from = 0;;) {
            size_t semicolon = params.find(';', from);
            p.push_back(params.substr(from, semicolon - from));
            if (semicolon == std::string::npos) break;
            from = semicolon + 1;
        }
        for (size_t k = 0; k < p.size(); ++k) {
            if (p[k] == "0" || p[k].empty()) {
                fg_.clear();
                bg_.clear();
            } else if (p[k] == "38" || p[k] == "48") {
                size_t n = p[k + 1] == "2" ? 4 : 2;
                std::string colour;
                for (size_t j = 1; j <= n; ++j) colour += p[k + j] + ";";
                (p[k] == "38" ? fg_ : bg_) = colour;
                k += n;
            } else {
                int code = std::stoi(p[k]);
                (code % 100 / 10 == 3 || code / 10 == 9 ? fg_ : bg_) = p[k];
            }
        }
    }

    int columns_;
    std::vector<Shown> cells_;
    size_t at_ = 0;
    std::string fg_, bg_;
};

// A run of frames drawn one after another, each only where it changed, leaves the terminal
// showing what a whole drawing of the last frame shows, in each kind of colour: no cell is left
// behind by the cube's moving edges.
TEST_F(Painter, ChangesAddUpToTheWholeLastFrame) {
    const std::vector<Picture> frames = ShowDemo(40).frames;
    ASSERT_EQ(frames.size(), 40u);
    for (Colours colours :
         {Colours::Direct, Colours::Indexed256, Colours::Indexed16, Colours::None}) {
        for (TerminalSize terminal : {size, TerminalSize{131, 43, 0, 0}}) {
            const TerminalKind drawn{CHAFA_PIXEL_MODE_SYMBOLS, colours};
            FakeOutput steps, whole;
            TerminalPainter stepwise(steps, info, drawn, terminal);
            for (const Picture& frame : frames) stepwise.Draw(frame, true);
            TerminalPainter once(whole, info, drawn, terminal);
            once.Draw(frames.back(), true);
            ScreenModel byChanges(terminal.Columns, terminal.Rows),
                atOnce(terminal.Columns, terminal.Rows);
            for (const std::string& text : steps.writes) byChanges.Feed(text);
            for (const std::string& text : whole.writes) atOnce.Feed(text);
            EXPECT_GT(atOnce.Symbols(), 0) << "the cube shows, in colours " << int(colours);
            int cell = byChanges.FirstDifference(atOnce);
            EXPECT_EQ(cell, -1) << "in colours " << int(colours) << " at " << terminal.Columns
                                << " x " << terminal.Rows << ", row " << cell / terminal.Columns
                                << " column " << cell % terminal.Columns;
        }
    }
}

}  // namespace
