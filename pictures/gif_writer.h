// An animated GIF, through giflib, of the mode 13h frames a display presented, playing at the
// display's own speed and looping for ever.
//
// Timing: browsers and viewers stretch any delay below 2/100 s, and 70.086 frames a second are
// 1.43/100 s each, so the GIF keeps every second presented frame: a frame is kept when at least
// two refreshes have passed since the previous kept one (exactly every second frame while the
// demo keeps up), so the motion between GIF frames stays even. A kept frame's delay is the
// difference of the two presentation times, each rounded to whole centiseconds from the first
// frame's, so every GIF frame starts within half a centisecond of when the screen showed it and
// no error accumulates; the delays come out as 3 or 2 (2.85 on average). The last frame is
// shown for its two refreshes, so a whole period of the demo (256 frames) loops seamlessly.
//
// Size: each frame stores only the rectangle whose shown colours changed, drawn over the
// previous frame; a frame whose colours did not change at all only lengthens the previous one.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pictures/frame_recorder.h"

struct GifFileType;

class GifRecorder : public FrameRecorder {
  public:
    static constexpr uint64_t Stride = 2;  // refreshes per kept frame

    // Centiseconds from the first frame to one shown `refreshes` later, rounded to nearest.
    static uint64_t Centiseconds(uint64_t refreshes);

    ~GifRecorder() override;

  private:
    struct Frame {
        std::array<uint8_t, FrameWidth * FrameHeight> Pixels{};
        std::array<uint8_t, 768> Palette{};
        uint64_t Refresh = 0;
        int Left = 0, Top = 0, Right = 0, Bottom = 0;  // source rectangle to store
    };

    bool Start(std::string& error) override;
    void Take(const Picture& frame) override;
    void Finish() override;

    static int WriteBytes(GifFileType* gif, const uint8_t* data, int length);
    void Emit(const Frame& frame, uint64_t delay);
    // Keeps the reason giflib gives, or the output's own when a write failed.
    void FailWithGiflib();

    GifFileType* gif_ = nullptr;
    uint64_t first_ = 0, lastKept_ = 0;
    std::array<uint8_t, 768> globalPalette_{};
    Frame pending_;  // the latest kept frame, written once its delay is known
    std::vector<uint8_t> row_;
};
