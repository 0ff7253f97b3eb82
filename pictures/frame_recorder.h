// What every recording of the frames a display presents has in common, whatever its format: it
// goes into one OutputFile (so it replaces an earlier file only once whole), takes the presented
// mode 13h frames (Graphics and Fresh) and no other picture, stops at the first failed write, and
// leaves nothing when no frame was shown. A format says only what it does with each frame and
// what it writes at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pictures/output_file.h"
#include "pictures/shown_frame.h"
#include "virtual_pc/vga.h"

class FrameRecorder {
  public:
    // The reason Close gives when no frame was offered: there is nothing to write.
    static constexpr const char* NoFrame = "no mode 13h frame was shown";

    FrameRecorder() = default;
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;
    virtual ~FrameRecorder() = default;

    // Opens the output (see OutputFile: "-" is standard output) for frames enlarged so.
    bool Open(const std::string& path, const Enlargement& enlargement, std::string& error);
    // Offers the picture of one refresh; only presented mode 13h frames are taken.
    void Add(const Picture& picture);
    // True once a write has failed (the reason is in Error()): nothing more is written.
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }
    // Where it goes, for the caller to compare with its other outputs.
    const OutputFile& Output() const { return out_; }
    // Writes what is still to be written and puts the file in place. Returns false, with the
    // reason, if any write failed or no frame was offered; then the output is discarded (an
    // earlier file of that name stays as it was).
    bool Close(std::string& error);

  protected:
    // Once the file is open: sets up the format. False, with the reason, when it cannot.
    virtual bool Start(std::string& /*error*/) { return true; }
    // Each presented frame, in order; Frames() counts those taken before it.
    virtual void Take(const Picture& frame) = 0;
    // At Close, when frames were taken and no write failed: writes the rest.
    virtual void Finish() {}
    // True for a format whose file is whole without a frame (empty) instead of not written.
    virtual bool WholeWithoutFrames() const { return false; }

    // Keeps the first failure's reason; every later write is skipped.
    void Fail(const std::string& why);
    // Writes to the output; a failure is kept with the output's reason.
    bool Write(const void* data, size_t size);
    OutputFile& Out() { return out_; }
    const Enlargement& Shape() const { return enlargement_; }
    uint64_t Frames() const { return frames_; }

  private:
    OutputFile out_;
    Enlargement enlargement_;
    std::string error_;
    uint64_t frames_ = 0;
};
