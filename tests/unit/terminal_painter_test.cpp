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
        Pictures p;
        TestPc t;
        for (uint16_t angle : {40, 20, 10}) t.pc.random.Force(angle);
        int passes = 0, graphics = 0;
        t.pc.OnKeyboardPoll = [&] {
            if (++passes == 3) t.pc.keyboard.Push({0x01, 27});
        };
        t.pc.vga.OnRefresh = [&](const Picture& picture) {
            if (!picture.Graphics || !picture.Fresh) return;
            if (graphics == 0) p.first = picture;
            if (graphics == 1) p.second = picture;
            ++graphics;
        };
        t.RunDemo();
        t.pc.vga.Snapshot(p.credits);
        return p;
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
    EXPECT_NE(out.writes[1].find(TextScreenOutput(p.credits)), std::string::npos);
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

}  // namespace
