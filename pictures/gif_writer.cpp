/*
 * Turns presented frames into GIF images one step behind: Take compares a kept frame with
 * pending_, and only when some pixel differs does Emit write pending_, whose delay is then known,
 * before the new frame replaces it. Finish writes the last pending frame and closes the GIF.
 * giflib encodes and passes its bytes through WriteBytes to the recorder's output, whose own error
 * takes precedence over giflib's.
 */
#include "pictures/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>

namespace {

ColorMapObject* MakeMap(const std::array<uint8_t, 768>& palette) {
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
    return GifMakeMapObject(256, colours);
}

}  // namespace

uint64_t GifRecorder::Centiseconds(uint64_t refreshes) {
    // Half a centisecond is added before the division to round to nearest. At 70.086 refreshes a
    // second, 2, 4, 6 and 8 refreshes give 3, 6, 9 and 11.
    return (refreshes * uint64_t(Vga::RefreshPeriod) + 5'000'000) / 10'000'000;
}

GifRecorder::~GifRecorder() {
    if (!gif_) return;
    // Only to free it: what giflib still writes (the trailer) goes nowhere.
    gif_->UserData = nullptr;
    EGifCloseFile(gif_, nullptr);
}

int GifRecorder::WriteBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* recorder = static_cast<GifRecorder*>(gif->UserData);
    // giflib takes a count other than length as a failed write. With UserData null the bytes are
    // dropped but reported as written.
    return !recorder || recorder->Write(data, size_t(length)) ? length : 0;
}

bool GifRecorder::Start(std::string& error) {
    int code = 0;
    gif_ = EGifOpen(this, WriteBytes, &code);
    if (!gif_) {
        const char* why = GifErrorString(code);
        error = why ? why : "cannot be opened";
        return false;
    }
    EGifSetGifVersion(gif_, true);
    row_.resize(size_t(Shape().Width()));
    return true;
}

void GifRecorder::FailWithGiflib() {
    // A failed write has its own reason; giflib only knows that it failed.
    const char* why = GifErrorString(gif_->Error);
    Fail(Output().Failed() ? Output().Error() : why ? why : "write failed");
}

void GifRecorder::Take(const Picture& picture) {
    std::array<uint8_t, 768> palette = ShownPalette(picture.Dac);
    if (Frames() == 0) {
        first_ = lastKept_ = picture.Refresh;
        globalPalette_ = palette;
        ColorMapObject* map = MakeMap(palette);
        if (EGifPutScreenDesc(gif_, Shape().Width(), Shape().Height(), 8, 0, map) == GIF_ERROR)
            FailWithGiflib();
        GifFreeMapObject(map);
        // The application extension that makes viewers loop: sub-block 1, count 0 = for ever.
        static const GifByteType loop[3] = {1, 0, 0};
        if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR ||
            EGifPutExtensionBlock(gif_, 3, loop) == GIF_ERROR ||
            EGifPutExtensionTrailer(gif_) == GIF_ERROR)
            FailWithGiflib();
        pending_ = {picture.Pixels, palette, picture.Refresh, 0, 0, FrameWidth, FrameHeight};
        return;
    }
    // Measured from the last kept frame, even one that changed nothing. After refresh 10, 11 is
    // dropped and 12 kept; if 12 never came, 13 is kept and 15 is the earliest next.
    if (picture.Refresh < lastKept_ + Stride) return;
    lastKept_ = picture.Refresh;

    // The rectangle of the pixels whose shown colour changed.
    int left = FrameWidth, right = 0, top = FrameHeight, bottom = 0;
    // Under one palette, comparing indices is enough. Otherwise the three colour bytes are
    // compared, since the same index may now show another colour, or a different index the same
    // one.
    bool samePalette = palette == pending_.Palette;
    for (int y = 0; y < FrameHeight; ++y) {
        const uint8_t* now = &picture.Pixels[y * FrameWidth];
        const uint8_t* before = &pending_.Pixels[y * FrameWidth];
        for (int x = 0; x < FrameWidth; ++x) {
            bool changed = samePalette ? now[x] != before[x]
                                       : !std::equal(&palette[now[x] * 3], &palette[now[x] * 3 + 3],
                                                     &pending_.Palette[before[x] * 3]);
            if (!changed) continue;
            left = std::min(left, x);
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = y + 1;
        }
    }
    if (left == FrameWidth) return;  // nothing to see: the previous frame just stays longer

    Emit(pending_,
         Centiseconds(picture.Refresh - first_) - Centiseconds(pending_.Refresh - first_));
    pending_ = {picture.Pixels, palette, picture.Refresh, left, top, right, bottom};
}

void GifRecorder::Emit(const Frame& frame, uint64_t delay) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    // The format's delay field has 16 bits, so a longer delay is cut to 65535 centiseconds.
    control.DelayTime = int(std::min<uint64_t>(delay, 0xFFFF));
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    int length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, length, extension) == GIF_ERROR)
        FailWithGiflib();

    const Enlargement& e = Shape();
    // Right and Bottom are exclusive: with a Scale of 3, Left 10 and Right 12 give left 30 and
    // width 6.
    int left = frame.Left * e.Scale, width = (frame.Right - frame.Left) * e.Scale;
    int top = e.FirstRowOf(frame.Top), bottom = e.FirstRowOf(frame.Bottom);
    // Without a local map the image uses the global one.
    ColorMapObject* local = frame.Palette == globalPalette_ ? nullptr : MakeMap(frame.Palette);
    if (EGifPutImageDesc(gif_, left, top, width, bottom - top, false, local) == GIF_ERROR)
        FailWithGiflib();
    GifFreeMapObject(local);
    for (int y = top; y < bottom; ++y) {
        const uint8_t* source = &frame.Pixels[e.SourceRow(y) * FrameWidth];
        for (int x = 0; x < width; ++x) row_[x] = source[e.SourceColumn(left + x)];
        if (EGifPutLine(gif_, row_.data(), width) == GIF_ERROR) {
            FailWithGiflib();
            break;
        }
    }
}

void GifRecorder::Finish() {
    // The end is counted from lastKept_, so unchanged frames after pending_ lengthen it. With
    // first_ 0, pending_ at 4 and lastKept_ at 8, the delay is 14 - 6 = 8.
    Emit(pending_,
         Centiseconds(lastKept_ + Stride - first_) - Centiseconds(pending_.Refresh - first_));
    // The trailer. Without a frame giflib is only freed, in the destructor, so that not even the
    // trailer reaches a stream that is written as it is.
    int code = 0;
    if (EGifCloseFile(gif_, &code) == GIF_ERROR) {
        const char* why = GifErrorString(code);
        Fail(Output().Failed() ? Output().Error() : why ? why : "cannot be closed");
    }
    // Cleared so that the destructor does not close it again.
    gif_ = nullptr;
}
