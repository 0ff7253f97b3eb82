// Run and the front-end surface: what a front end is handed and when, from the program's start
// to what it decides after the end.
#include "port/front_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

// Writes a word on the text screen and ends with exit code 3.
void WriteAndEnd() {
    ConsoleWrite("shown");
    Halt(3);
}

// Ends with the character of the first key it reads, or 0 if none comes within ten polls (a
// front end that never moves keys must fail the test, not hang it).
void EchoKey() {
    bool pressed = false;
    for (int poll = 0; poll < 10 && !(pressed = KeyPressed()); ++poll) {
    }
    Halt(pressed ? ReadKey() : 0);
}

// Polls the keyboard once and ends with exit code 7.
void PollOnceAndEnd() {
    KeyPressed();
    Halt(7);
}

// Asks for more memory than there is: run-time error 203.
void AskTooMuch() {
    HeapGet(64000);
    Halt(0);
}

struct Recorder : FrontEnd {
    std::vector<Picture> shown;
    std::string output;
    int polls = 0, endedWith = -1;
    bool shownBeforeEnd = false;

    void Show(const Picture& picture) override { shown.push_back(picture); }
    void PollKeys(Keyboard& keyboard) override {
        if (++polls == 3) keyboard.Push({0x1E, 'a'});
    }
    void Output(std::string_view text) override { output += text; }
    int AfterEnd(Machine&, int code) override {
        endedWith = code;
        shownBeforeEnd = !shown.empty();
        return code + 100;
    }
};

TEST(FrontEnd, TheLastScreenIsShownBeforeTheEndAndTheFrontEndHasTheLastWord) {
    VirtualClock clock;
    Machine pc(clock);
    Recorder recorder;
    EXPECT_EQ(::Run(pc, WriteAndEnd, recorder), 103);
    EXPECT_EQ(recorder.endedWith, 3);
    ASSERT_TRUE(recorder.shownBeforeEnd);
    const Picture& last = recorder.shown.back();
    EXPECT_TRUE(last.Fresh);
    EXPECT_FALSE(last.Graphics);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(last.Text.data()), 10),
              std::string("s\x07h\x07o\x07w\x07n\x07", 10));
    // Run leaves nothing of the front end behind in the machine.
    EXPECT_FALSE(pc.vga.OnRefresh);
    EXPECT_FALSE(pc.OnKeyboardPoll);
    EXPECT_FALSE(pc.OnKeyboardWait);
    EXPECT_FALSE(pc.OnStandardOutput);
}

TEST(FrontEnd, KeysComeInWhenTheProgramPolls) {
    VirtualClock clock;
    Machine pc(clock);
    Recorder recorder;
    EXPECT_EQ(::Run(pc, EchoKey, recorder), 100 + 'a');
    EXPECT_EQ(recorder.polls, 3);
}

TEST(FrontEnd, WhilePauseHoldsTheProgramTheFrontEndWaitsForKeys) {
    struct Pausing : FrontEnd {
        int polls = 0, waits = 0;
        void PollKeys(Keyboard& keyboard) override {
            if (++polls == 1) keyboard.PressPause();
            // A key after the second wait ends the pause; by the tenth poll at the latest, so
            // that a front end never asked to wait fails the test rather than hangs it.
            if (waits == 2 || polls == 10) keyboard.Push({0x1E, 'a'});
        }
        void WaitForKeys() override { ++waits; }
    };
    VirtualClock clock;
    Machine pc(clock);
    Pausing pausing;
    EXPECT_EQ(::Run(pc, PollOnceAndEnd, pausing), 7);
    EXPECT_EQ(pausing.waits, 2);
    EXPECT_EQ(pausing.polls, 3) << "each wait is followed by a poll";
}

TEST(FrontEnd, TheProgramsOutputGoesToTheFrontEnd) {
    VirtualClock clock;
    Machine pc(clock);
    pc.heap.SetCapacity(1000);
    FrontEndFunctions functions;
    std::string output;
    functions.OnOutput = [&](std::string_view text) { output += text; };
    EXPECT_EQ(::Run(pc, AskTooMuch, functions), 203) << "a plain front end keeps the exit code";
    EXPECT_EQ(output.rfind("Runtime error 203 at ", 0), 0u) << output;
}

}  // namespace
