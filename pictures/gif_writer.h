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
#include <string>
#include <vector>

#include "pictures/output_file.h"
#include "pictures/shown_frame.h"
#include "virtual_pc/vga.h"

struct GifFileType;

class GifRecorder {
  public:
    static constexpr uint64_t Stride = 2;  // refreshes per kept frame

    // Centiseconds from the first frame to one shown `refreshes` later, rounded to nearest.
    static uint64_t Centiseconds(uint64_t refreshes);

    GifRecorder() = default;
    GifRecorder(const GifRecorder&) = delete;
    GifRecorder& operator=(const GifRecorder&) = delete;
    ~GifRecorder();

    // The reason Close gives when no frame was offered: there is nothing to write.
    static constexpr const char* NoFrame = "no mode 13h frame was shown";

    // Opens the output (see OutputFile: "-" is standard output).
    bool Open(const std::string& path, const Enlargement& enlargement, std::string& error);
    // Offers the picture of one refresh; only presented mode 13h frames (Graphics and Fresh)
    // are taken.
    void Add(const Picture& picture);
    // True once a write has failed (the reason is in Error()): nothing more is written.
    bool Failed() const { return !error_.empty(); }
    // Where it goes, for the caller to compare with its other outputs.
    const OutputFile& Output() const { return out_; }
    const std::string& Error() const { return error_; }
    // Writes the last frame and the trailer and puts the file in place. Returns false, with the
    // reason, if any write of the recording failed or no frame was offered; then the output is
    // discarded (an earlier file of that name stays as it was).
    bool Close(std::string& error);

  private:
    struct Frame {
        std::array<uint8_t, FrameWidth * FrameHeight> Pixels{};
        std::array<uint8_t, 768> Palette{};
        uint64_t Refresh = 0;
        int Left = 0, Top = 0, Right = 0, Bottom = 0;  // source rectangle to store
    };

    static int WriteBytes(GifFileType* gif, const uint8_t* data, int length);
    void Emit(const Frame& frame, uint64_t delay);
    void Fail();

    OutputFile out_;

    GifFileType* gif_ = nullptr;
    Enlargement enlargement_;
    std::string error_;
    bool havePending_ = false;
    uint64_t first_ = 0, lastKept_ = 0;
    std::array<uint8_t, 768> globalPalette_{};
    Frame pending_;  // the latest kept frame, written once its delay is known
    std::vector<uint8_t> row_;
};
