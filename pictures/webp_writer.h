// An animated WebP, through libwebp's animation encoder, of every mode 13h frame a display
// presented, losslessly, at the display's own speed and looping for ever.
//
// Timing: a WebP frame lasts whole milliseconds, and a refresh is 14.268 of them, so each frame
// starts at its presentation time rounded to the millisecond from the first frame's: the
// durations come out as 14 or 15 and no error accumulates. The last frame shows for one refresh,
// so a whole period of the demo (256 frames) loops seamlessly. Browsers take any duration above
// 10 ms as it is, so this plays every frame at 70 a second where the GIF can show only every
// second one.
//
// Size: the encoder stores each frame as the rectangle that changed, drawn over the one before.
// The file is put together in memory and written at the end, since its header gives its size.
#pragma once

#include <cstdint>
#include <memory>

#include "pictures/frame_recorder.h"

struct WebPAnimEncoder;
struct WebPPicture;
struct WebPConfig;

class WebpRecorder : public FrameRecorder {
  public:
    // Milliseconds from the first frame to one shown `refreshes` later, rounded to nearest.
    static uint64_t Milliseconds(uint64_t refreshes);

    WebpRecorder();
    ~WebpRecorder() override;

  private:
    bool Start(std::string& error) override;
    void Take(const Picture& frame) override;
    void Finish() override;

    WebPAnimEncoder* encoder_ = nullptr;
    std::unique_ptr<WebPPicture> picture_;  // the frame handed to the encoder, in ARGB
    std::unique_ptr<WebPConfig> config_;
    uint64_t first_ = 0, last_ = 0;  // refreshes of the first and the latest frame
};
