#include "virtual_pc/keyboard.h"

#include <gtest/gtest.h>

TEST(Keyboard, HoldsFifteenKeystrokesAndDropsTheSixteenth) {
    Keyboard k;
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(k.Push({0x1E, uint8_t('a' + i)}));
    EXPECT_FALSE(k.Push({0x1E, 'z'}));
    for (int i = 0; i < 15; ++i) EXPECT_EQ(k.ReadKey(), 'a' + i);
    EXPECT_FALSE(k.KeyPressed());
    // The ring keeps working after wrapping.
    EXPECT_TRUE(k.Push({0x01, 27}));
    EXPECT_EQ(k.ReadKey(), 27);
}

TEST(Keyboard, ExtendedKeyArrivesAsZeroThenItsScanCode) {
    Keyboard k;
    k.Push({0x48, 0});  // an arrow
    k.Push({0x2E, 3});  // Ctrl-C: an ordinary character
    EXPECT_EQ(k.ReadKey(), 0);
    EXPECT_TRUE(k.KeyPressed());
    EXPECT_EQ(k.ReadKey(), 0x48);
    EXPECT_EQ(k.ReadKey(), 3);
    EXPECT_FALSE(k.KeyPressed());
}

TEST(Keyboard, BreakIsRecordedWithAKeystrokeToWakeTheReader) {
    Keyboard k;
    k.Push({0x1E, 'a'});
    k.RaiseBreak();
    EXPECT_TRUE(k.BreakPending());
    EXPECT_EQ(k.Waiting(), 2);
    k.Discard();
    EXPECT_FALSE(k.KeyPressed());
    EXPECT_TRUE(k.BreakPending());
}

// Pause holds until the next key, which is swallowed; what was typed before stays waiting.
TEST(Keyboard, PauseEndsAtTheNextKeyWhichIsSwallowed) {
    Keyboard k;
    k.Push({0x1E, 'a'});
    k.PressPause();
    EXPECT_TRUE(k.Paused());
    k.PressPause();  // Pause again does not end it
    EXPECT_TRUE(k.Paused());
    EXPECT_TRUE(k.Push({0x30, 'b'}));
    EXPECT_FALSE(k.Paused());
    EXPECT_EQ(k.Waiting(), 1);
    EXPECT_EQ(k.ReadKey(), 'a');
    EXPECT_FALSE(k.KeyPressed());
    // Not paused any more: keys are buffered again.
    k.Push({0x2E, 'c'});
    EXPECT_EQ(k.ReadKey(), 'c');
}

TEST(Keyboard, BreakEndsAPauseAndIsNotSwallowed) {
    Keyboard k;
    k.PressPause();
    k.RaiseBreak();
    EXPECT_FALSE(k.Paused());
    EXPECT_TRUE(k.BreakPending());
    EXPECT_TRUE(k.KeyPressed());
}
