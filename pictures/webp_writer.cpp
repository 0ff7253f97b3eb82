/*
 * Turns each frame into an opaque ARGB picture and hands it to libwebp's animation encoder with a
 * start time counted from the first frame. Start makes the encoder and one picture buffer, which
 * Take overwrites for every frame; Finish ends the last frame, assembles the file in memory and
 * writes it. Take and Finish use the encoder unchecked, so Start has to succeed first.
 */
#include "pictures/webp_writer.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <array>
#include <vector>

uint64_t WebpRecorder::Milliseconds(uint64_t refreshes) {
    return (refreshes * uint64_t(Vga::RefreshPeriod) + 500'000) / 1'000'000;
}

WebpRecorder::WebpRecorder() : picture_(new WebPPicture), config_(new WebPConfig) {
    WebPPictureInit(picture_.get());
}

WebpRecorder::~WebpRecorder() {
    // Still null if Start never got as far as making it, which libwebp's delete accepts.
    WebPAnimEncoderDelete(encoder_);
    WebPPictureFree(picture_.get());
}

bool WebpRecorder::Start(std::string& error) {
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(config_.get())) {
        error = "libwebp is not the version it was built with";
        return false;
    }
    options.anim_params.loop_count = 0;        // for ever
    options.anim_params.bgcolor = 0xFF000000;  // the monitor's black, for players that use it
    // Each frame's rectangle and the way it is laid over the one before are chosen for the
    // smallest file; it costs the encoder about twice the time, for a fifth less.
    options.minimize_size = 1;
    config_->lossless = 1;
    // Set before WebPPictureAlloc, which goes by it to allocate an ARGB buffer instead of YUV
    // planes.
    picture_->use_argb = 1;
    picture_->width = Shape().Width();
    picture_->height = Shape().Height();
    if (!WebPPictureAlloc(picture_.get())) {
        error = "out of memory";
        return false;
    }
    encoder_ = WebPAnimEncoderNew(Shape().Width(), Shape().Height(), &options);
    if (!encoder_) {
        error = "out of memory";
        return false;
    }
    return true;
}

void WebpRecorder::Take(const Picture& frame) {
    if (Frames() == 0) first_ = frame.Refresh;
    last_ = frame.Refresh;
    std::array<uint8_t, 768> palette = ShownPalette(frame.Dac);
    std::array<uint32_t, 256> argb;
    for (int i = 0; i < 256; ++i)
        argb[i] = 0xFF000000u | uint32_t(palette[i * 3]) << 16 | uint32_t(palette[i * 3 + 1]) << 8 |
                  palette[i * 3 + 2];
    std::vector<uint8_t> indices = Enlarge(frame.Pixels.data(), Shape());
    const int width = Shape().Width();
    for (int y = 0; y < Shape().Height(); ++y) {
        // The stride counts pixels, not bytes.
        uint32_t* row = picture_->argb + size_t(y) * picture_->argb_stride;
        const uint8_t* from = &indices[size_t(y) * width];
        for (int x = 0; x < width; ++x) row[x] = argb[from[x]];
    }
    // Only the start is given; the next time added settles how long this frame lasts.
    if (!WebPAnimEncoderAdd(encoder_, picture_.get(), int(Milliseconds(frame.Refresh - first_)),
                            config_.get()))
        Fail(WebPAnimEncoderGetError(encoder_));
}

void WebpRecorder::Finish() {
    // The end of the last frame, one refresh after it began.
    if (!WebPAnimEncoderAdd(encoder_, nullptr, int(Milliseconds(last_ + 1 - first_)), nullptr)) {
        Fail(WebPAnimEncoderGetError(encoder_));
        return;
    }
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(encoder_, &data))
        Fail(WebPAnimEncoderGetError(encoder_));
    else
        Write(data.bytes, data.size);
    // Frees the assembled bytes once written; after a failed assembly WebPDataInit's empty value
    // makes this harmless.
    WebPDataClear(&data);
}
