/*
 * Runs a recording around the hooks a format supplies: Open calls Start, Add hands accepted
 * pictures to Take, and Close calls Finish before the output is put in place. The first reason
 * kept in error_ stops later frames and the final steps.
 */
#include "pictures/frame_recorder.h"

bool FrameRecorder::Open(const std::string& path, const Enlargement& enlargement,
                         std::string& error) {
    if (!out_.Open(path)) {
        error = out_.Error();
        return false;
    }
    enlargement_ = enlargement;
    frames_ = 0;
    if (Start(error)) return true;
    out_.Discard();
    return false;
}

void FrameRecorder::Add(const Picture& picture) {
    if (!out_.IsOpen() || Failed() || !picture.Graphics || !picture.Fresh) return;
    Take(picture);
    ++frames_;
}

void FrameRecorder::Fail(const std::string& why) {
    if (error_.empty()) error_ = why;
}

bool FrameRecorder::Write(const void* data, size_t size) {
    if (out_.Write(data, size)) return true;
    Fail(out_.Error());
    return false;
}

bool FrameRecorder::Close(std::string& error) {
    if (!out_.IsOpen()) {
        error = "not open";
        return false;
    }
    if (!Failed()) {
        if (frames_ > 0 || WholeWithoutFrames())
            Finish();
        else
            Fail(NoFrame);
    }
    if (!Failed() && !out_.Finish()) Fail(out_.Error());
    // After a successful Finish nothing temporary is left to remove; after a failure this deletes
    // the partial file.
    out_.Discard();
    error = error_;
    return error_.empty();
}
