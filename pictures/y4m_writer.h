// A YUV4MPEG2 video of the mode 13h frames a display presented, for video encoders to read.
//
// Rate: one video frame per refresh of the display, at its exact rate of 70086/1000 frames a
// second (F70086:1000). A refresh that presented nothing new repeats the frame before it, so the
// video keeps the display's time; the last frame shows for one refresh.
//
// Colours: every pixel is stored in full, chroma not subsampled (C444), so the sharp edges of
// the 320 x 200 picture keep their colours. The colours as the monitor showed them (the DAC's
// six bits widened to eight) are turned into Y'CbCr with the BT.709 matrix in limited range
// (Y' 16..235, Cb and Cr 16..240). The range is the one encoders assume, and the header says so
// (XCOLORRANGE=LIMITED); the stream has no field for the matrix, so an encoder is told it
// (ffmpeg's -colorspace bt709).
//
// Shape: with the enlargement's Scale and Aspect. Without Aspect the header gives the pixels'
// 5:6 shape (A5:6), so that players show the picture at the monitor's 4:3; with Aspect the rows
// are already repeated 6 for 5 and the pixels are square (A1:1).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pictures/frame_recorder.h"

class Y4mRecorder : public FrameRecorder {
  public:
    // The stream header, up to and including its line end.
    static std::string Header(const Enlargement& enlargement);
    // (Y', Cb, Cr) for each of 256 colours given as 8-bit (red, green, blue).
    static std::array<uint8_t, 768> YCbCr(const std::array<uint8_t, 768>& rgb);

  private:
    void Take(const Picture& frame) override;

    uint64_t lastRefresh_ = 0;
    std::vector<uint8_t> frame_;  // the latest frame as written: "FRAME\n", then Y', Cb, Cr
};
