// Reading back an animated WebP with libwebp's own demuxer and animation decoder (none of the
// writer's code), for the tests of the writer and of the capture tool.
#pragma once

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

struct DecodedWebp {
    bool Read = false;  // a WebP that the decoder took whole
    int Width = 0, Height = 0;
    uint32_t LoopCount = 1;
    struct Frame {
        std::vector<uint8_t> Rgb;  // the whole canvas once this frame is drawn, 8-bit RGB
        bool Opaque = true;        // every pixel of the canvas fully opaque
        int End = 0;               // milliseconds from the start to this frame's end
        int Left = 0, Top = 0, Width = 0, Height = 0;  // the rectangle the file stores
        bool Lossless = false;
    };
    std::vector<Frame> Frames;
};

inline DecodedWebp ReadWebp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    WebPData data = {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    DecodedWebp out;
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return out;
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder) return out;
    WebPAnimInfo info;
    bool whole = WebPAnimDecoderGetInfo(decoder, &info);
    out.Width = int(info.canvas_width), out.Height = int(info.canvas_height);
    out.LoopCount = info.loop_count;
    const WebPDemuxer* demuxer = WebPAnimDecoderGetDemuxer(decoder);
    WebPIterator stored;
    for (uint32_t n = 1; whole && WebPAnimDecoderHasMoreFrames(decoder); ++n) {
        uint8_t* rgba = nullptr;
        DecodedWebp::Frame frame;
        whole = WebPAnimDecoderGetNext(decoder, &rgba, &frame.End) &&
                WebPDemuxGetFrame(demuxer, int(n), &stored);
        if (!whole) break;
        size_t pixels = size_t(out.Width) * out.Height;
        frame.Rgb.resize(pixels * 3);
        for (size_t i = 0; i < pixels; ++i) {
            for (int c = 0; c < 3; ++c) frame.Rgb[i * 3 + c] = rgba[i * 4 + c];
            frame.Opaque &= rgba[i * 4 + 3] == 255;
        }
        frame.Left = stored.x_offset, frame.Top = stored.y_offset;
        frame.Width = stored.width, frame.Height = stored.height;
        WebPBitstreamFeatures features;
        frame.Lossless = WebPGetFeatures(stored.fragment.bytes, stored.fragment.size, &features) ==
                             VP8_STATUS_OK &&
                         features.format == 2;
        WebPDemuxReleaseIterator(&stored);
        out.Frames.push_back(std::move(frame));
    }
    out.Read = whole && out.Frames.size() == info.frame_count;
    WebPAnimDecoderDelete(decoder);
    return out;
}
