// The relay between the program's thread and the window's: only the newest picture is taken,
// keys and the break go across once, and the program's end waits for the window to let go.
#include "frontend/window/window_picture_relay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "program/driver/driver.h"
#include "tests/support/support.h"

namespace {

using namespace std::chrono_literals;

TEST(PictureRelay, TheNewestPictureOnce) {
    PictureRelay relay;
    Picture picture;
    EXPECT_FALSE(relay.TakePicture(picture, 0ms));
    for (uint64_t refresh : {1, 2, 3}) {
        picture.Refresh = refresh;
        relay.Show(picture);
    }
    Picture taken;
    ASSERT_TRUE(relay.TakePicture(taken, 0ms));
    EXPECT_EQ(taken.Refresh, 3u) << "the pictures in between are never shown";
    EXPECT_FALSE(relay.TakePicture(taken, 0ms)) << "nor one twice";
}

// The demo itself on the program's side and the window's side taking pictures at its own pace:
// they come in the order shown. Then Escape, and the window takes nothing until the program has
// ended: of the frames and the credits shown meanwhile it gets the credits screen the program
// left.
TEST(PictureRelay, TheWindowEndsOnTheScreenTheProgramLeft) {
    PictureRelay relay;
    TestPc pc;
    int code = -1;
    std::thread program([&] { code = ::Run(pc.pc, MainProgram, relay); });
    Picture picture;
    uint64_t last = 0;
    bool ordered = true;
    for (int taken = 0; taken < 5; std::this_thread::sleep_for(1ms)) {
        if (!relay.TakePicture(picture, 5ms)) continue;
        ordered = ordered && (taken++ == 0 || picture.Refresh > last);
        last = picture.Refresh;
    }
    relay.Push({0x01, 27});
    for (int i = 0; i < 2000 && !relay.Ended(); ++i) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(relay.Ended());
    bool taken = relay.TakePicture(picture, 0ms);
    Picture left;
    pc.pc.vga.Snapshot(left);
    relay.Dismiss();
    program.join();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ordered) << "a picture came across after a newer one";
    ASSERT_TRUE(taken);
    EXPECT_FALSE(picture.Graphics);
    EXPECT_TRUE(picture.Text == left.Text) << "the last picture is not the credits";
}

TEST(PictureRelay, KeysAndTheBreakGoAcrossOnce) {
    PictureRelay relay;
    relay.Push({0x1E, 'a'});
    relay.Push({0x01, 27});
    relay.RaiseBreak();
    Keyboard keyboard;
    relay.PollKeys(keyboard);
    EXPECT_EQ(keyboard.Waiting(), 3) << "two keys and the break's empty keystroke";
    EXPECT_TRUE(keyboard.BreakPending());
    EXPECT_EQ(keyboard.ReadKey(), 'a');
    keyboard.ClearBreak();
    relay.PollKeys(keyboard);
    EXPECT_EQ(keyboard.Waiting(), 2) << "nothing more came across";
    EXPECT_FALSE(keyboard.BreakPending());
}

// In the order typed: the key before Pause stays buffered, the one after it ends the pause and
// is swallowed.
TEST(PictureRelay, PauseComesAcrossBetweenTheKeys) {
    PictureRelay relay;
    relay.Push({0x1E, 'a'});
    relay.PressPause();
    Keyboard keyboard;
    relay.PollKeys(keyboard);
    EXPECT_TRUE(keyboard.Paused());
    relay.Push({0x01, 27});
    relay.PollKeys(keyboard);
    EXPECT_FALSE(keyboard.Paused());
    EXPECT_EQ(keyboard.Waiting(), 1);
    EXPECT_EQ(keyboard.ReadKey(), 'a');
}

// The same when all three come across in one poll.
TEST(PictureRelay, PauseKeepsItsPlaceAmongKeysOfOnePoll) {
    PictureRelay relay;
    relay.Push({0x1E, 'a'});
    relay.PressPause();
    relay.Push({0x01, 27});
    Keyboard keyboard;
    relay.PollKeys(keyboard);
    EXPECT_FALSE(keyboard.Paused());
    EXPECT_EQ(keyboard.Waiting(), 1);
    EXPECT_EQ(keyboard.ReadKey(), 'a');
}

TEST(PictureRelay, TheEndWaitsUntilDismissed) {
    PictureRelay relay;
    TestPc pc;
    EXPECT_FALSE(relay.Ended());
    std::atomic<bool> returned{false};
    std::thread program([&] {
        EXPECT_EQ(relay.AfterEnd(pc.pc, 7), 7);
        returned = true;
    });
    for (int i = 0; i < 200 && !relay.Ended(); ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(relay.Ended(), 7);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(returned) << "the program's end went on before the window let go";
    relay.Dismiss();
    program.join();
    EXPECT_TRUE(returned);
}

}  // namespace
