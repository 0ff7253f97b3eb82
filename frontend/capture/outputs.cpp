#include "frontend/capture/outputs.h"

#include <utility>
#include <vector>

#include "pictures/frame_recorder.h"
#include "pictures/gif_writer.h"
#include "pictures/png_writer.h"
#include "pictures/webp_writer.h"
#include "pictures/y4m_writer.h"
#include "render/screen.h"

namespace {

using Closed = CaptureOutput::Closed;

// An output made of the presented frames, by a recorder of its format.
class Recording : public CaptureOutput {
  public:
    explicit Recording(std::unique_ptr<FrameRecorder> recorder) : recorder_(std::move(recorder)) {}

    bool Open(const std::string& path, const Enlargement& enlargement,
              std::string& error) override {
        return recorder_->Open(path, enlargement, error);
    }
    const OutputFile& File() const override { return recorder_->Output(); }
    bool Show(const Picture& picture, std::string& error) override {
        recorder_->Add(picture);
        if (!recorder_->Failed()) return true;
        error = recorder_->Error();
        return false;
    }
    Closed Close(const Machine&, std::string& error) override {
        if (recorder_->Close(error)) return Closed::Written;
        return error == FrameRecorder::NoFrame ? Closed::NotWritten : Closed::Failed;
    }

  private:
    std::unique_ptr<FrameRecorder> recorder_;
};

template <typename Recorder>
std::unique_ptr<CaptureOutput> Record() {
    return std::make_unique<Recording>(std::make_unique<Recorder>());
}

// Every presented frame as the display memory held it, 64,000 bytes each; no frame, no bytes.
class RawFrames : public FrameRecorder {
    void Take(const Picture& frame) override { Write(frame.Pixels.data(), frame.Pixels.size()); }
    bool WholeWithoutFrames() const override { return true; }
};

// The last presented frame as an indexed PNG in the colours it was shown in.
class LastFramePng : public FrameRecorder {
    void Take(const Picture& frame) override { last_ = frame; }
    void Finish() override {
        std::vector<uint8_t> pixels = Enlarge(last_.Pixels.data(), Shape());
        std::string error;
        if (!WriteIndexedPng(Out(), Shape().Width(), Shape().Height(), pixels.data(),
                             ShownPalette(last_.Dac), error))
            Fail(error);
    }

    Picture last_;
};

// An output made from the screen the demo left, once it has ended.
class FinalScreen : public CaptureOutput {
  public:
    // Writes the whole output; false with the reason, or with none for the file's own.
    using Writer = bool (*)(OutputFile& out, const Machine& pc, std::string& error);
    explicit FinalScreen(Writer write) : write_(write) {}

    bool Open(const std::string& path, const Enlargement&, std::string& error) override {
        if (out_.Open(path)) return true;
        error = out_.Error();
        return false;
    }
    const OutputFile& File() const override { return out_; }
    bool Show(const Picture&, std::string&) override { return true; }
    Closed Close(const Machine& pc, std::string& error) override {
        if (write_(out_, pc, error) && out_.Finish()) return Closed::Written;
        if (error.empty()) error = out_.Error();
        return Closed::Failed;
    }

  private:
    Writer write_;
    OutputFile out_;
};

bool WriteTextScreen(OutputFile& out, const Machine& pc, std::string&) {
    std::string screen = TextScreen(pc);
    return out.Write(screen.data(), screen.size());
}

// A still of the final screen as the window draws it, in the blink phase that shows the cursor.
bool WriteScreenPng(OutputFile& out, const Machine& pc, std::string& error) {
    Picture screen;
    pc.vga.Snapshot(screen);
    RgbImage image;
    RenderPicture(screen, true, true, image);
    return WriteRgbPng(out, image.Width, image.Height, image.Pixels.data(), error);
}

template <FinalScreen::Writer write>
std::unique_ptr<CaptureOutput> Screen() {
    return std::make_unique<FinalScreen>(write);
}

const CaptureFormat Formats[] = {
    {"--raw", "write every presented frame, 64000 bytes each", true, Record<RawFrames>},
    {"--text", "write the final 80 x 25 text screen as UTF-8", false, Screen<WriteTextScreen>},
    {"--png", "write the last mode 13h frame as an indexed PNG", false, Record<LastFramePng>},
    {"--text-png", "write the final screen as a PNG, drawn as the window draws it", false,
     Screen<WriteScreenPng>},
    {"--gif",
     "write the presented frames as a looping GIF at the demo's speed\n"
     "(every second frame, delays of 2 or 3 hundredths of a second)",
     true, Record<GifRecorder>},
    {"--y4m",
     "write the presented frames as a YUV4MPEG2 video, one frame per\n"
     "refresh (70086/1000 a second), 4:4:4, BT.709 colours, limited range",
     true, Record<Y4mRecorder>},
    {"--webp",
     "write every presented frame as a looping animated WebP, lossless,\n"
     "at the demo's speed (70 a second, 14 or 15 ms each)",
     false, Record<WebpRecorder>},
};

}  // namespace

std::span<const CaptureFormat> CaptureFormats() {
    return Formats;
}
