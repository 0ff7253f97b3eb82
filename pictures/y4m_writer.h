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

#include "pictures/output_file.h"
#include "pictures/shown_frame.h"
#include "virtual_pc/vga.h"

class Y4mRecorder {
  public:
    static constexpr const char* NoFrame = "no mode 13h frame was shown";

    // The stream header, up to and including its line end.
    static std::string Header(const Enlargement& enlargement);
    // (Y', Cb, Cr) for each of 256 colours given as 8-bit (red, green, blue).
    static std::array<uint8_t, 768> YCbCr(const std::array<uint8_t, 768>& rgb);

    // Opens the output (see OutputFile: "-" is standard output).
    bool Open(const std::string& path, const Enlargement& enlargement, std::string& error);
    // Offers the picture of one refresh; only presented mode 13h frames (Graphics and Fresh)
    // are taken.
    void Add(const Picture& picture);
    // True once a write has failed (the reason is in Error()): nothing more is written.
    bool Failed() const { return out_.Failed(); }
    // Where it goes, for the caller to compare with its other outputs.
    const OutputFile& Output() const { return out_; }
    const std::string& Error() const { return out_.Error(); }
    // Puts the video in place. False, with the reason, if a write failed or no frame was
    // offered; then the output is discarded.
    bool Close(std::string& error);

  private:
    OutputFile out_;
    Enlargement enlargement_;
    bool started_ = false;
    uint64_t lastRefresh_ = 0;
    std::vector<uint8_t> frame_;  // the latest frame as written: "FRAME\n", then Y', Cb, Cr
};
