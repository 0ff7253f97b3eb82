// cube-capture: runs the demo headless on the virtual PC with the virtual clock, and writes what
// its display showed.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "frontend/command_line.h"
#include "frontend/signals.h"
#include "frontend/standard_streams.h"
#include "pictures/gif_writer.h"
#include "pictures/output_file.h"
#include "pictures/png_writer.h"
#include "pictures/shown_frame.h"
#include "pictures/y4m_writer.h"
#include "port/front_end.h"
#include "port/run_options.h"
#include "program/driver/driver.h"
#include "render/screen.h"
#include "version.h"
#include "virtual_pc/machine.h"

namespace {

const char Usage[] =
    "usage: cube-capture [options]\n"
    "Runs the demo on a virtual PC without waiting and records what its display showed.\n"
    "  --angles X,Y,Z   start angles (each 0..254) instead of random ones\n"
    "  --frames N       press Escape so that it is read in frame N (default 1)\n"
    "  --memory BYTES   heap size (default: ample; below 64000 the demo stops with error 203)\n"
    "  --break-at N     press Ctrl-Break during frame N\n"
    "  --raw FILE       write every presented frame, 64000 bytes each\n"
    "  --text FILE      write the final 80 x 25 text screen as UTF-8\n"
    "  --png FILE       write the last mode 13h frame as an indexed PNG\n"
    "  --gif FILE       write the presented frames as a looping GIF at the demo's speed\n"
    "                   (every second frame, delays of 2 or 3 hundredths of a second)\n"
    "  --y4m FILE       write the presented frames as a YUV4MPEG2 video, one frame per\n"
    "                   refresh (70086/1000 a second), 4:4:4, BT.709 colours, limited range\n"
    "  --scale N        --png, --gif and --y4m N times larger (1..16, default 1)\n"
    "  --aspect         --png, --gif and --y4m in the monitor's 4:3 shape (rows repeated 6\n"
    "                   for 5); without it the video's header gives its pixels' 5:6 shape\n"
    "  --text-png FILE  write the final screen as a PNG, drawn as the window draws it\n"
    "  --help           show this\n"
    "  --version        show the version\n"
    "A FILE of - is standard output (for one output at most; the demo's own output then goes to\n"
    "standard error). Every output is opened before the demo starts; a file is written beside\n"
    "its place and put there only when complete, so a failed run leaves an earlier one whole.\n"
    "With no mode 13h frame shown (error 203) --png, --gif and --y4m write nothing.\n"
    "The exit status is the demo's exit code (0, 203, or 255 after a break); 1 when an output\n"
    "cannot be written; 2 for a usage error.\n";

struct Options {
    std::optional<std::array<uint8_t, 3>> angles;
    long frames = 1;
    std::optional<long> memory;
    std::optional<long> breakAt;
    std::string raw, text, png, gif, y4m, textPng;  // empty: not asked for
    Enlargement enlargement;
};

[[noreturn]] void UsageError(const std::string& why) {
    std::fprintf(stderr, "cube-capture: %s\n%s", why.c_str(), Usage);
    std::exit(2);
}

Options Parse(int argc, char** argv) {
    Options o;
    const std::pair<const char*, std::string Options::*> outputs[] = {
        {"--raw", &Options::raw}, {"--text", &Options::text}, {"--png", &Options::png},
        {"--gif", &Options::gif}, {"--y4m", &Options::y4m},   {"--text-png", &Options::textPng},
    };
    OptionReader reader(argc, argv,
                        {{"--help"},
                         {"--version"},
                         {"--aspect"},
                         {"--angles", true},
                         {"--frames", true},
                         {"--memory", true},
                         {"--break-at", true},
                         {"--scale", true},
                         {"--raw", true},
                         {"--text", true},
                         {"--png", true},
                         {"--gif", true},
                         {"--y4m", true},
                         {"--text-png", true}});
    std::string arg, value;
    while (reader.Next(arg, value)) {
        if (arg == "--help") {
            std::fputs(Usage, stdout);
            std::exit(StandardOutputWritten("cube-capture") ? 0 : 1);
        }
        if (arg == "--version") {
            std::puts("cube-capture " CUBE_VERSION);
            std::exit(StandardOutputWritten("cube-capture") ? 0 : 1);
        }
        if (arg == "--aspect") {
            o.enlargement.Aspect = true;
            continue;
        }
        std::string Options::*output = nullptr;
        for (auto [name, member] : outputs)
            if (arg == name) output = member;
        if (output) {
            if (value.empty()) UsageError(arg + " needs a file name (- for standard output)");
            o.*output = value;
            continue;
        }
        long n = 0;
        if (arg == "--angles") {
            if (!ParseAngles(value, o.angles.emplace().data()))
                UsageError("--angles takes X,Y,Z, each a whole number from 0 to 254");
        } else if (arg == "--frames") {
            if (!ParseWhole(value, 1, MostFrames, n))
                UsageError("--frames takes a whole number from 1 to " + std::to_string(MostFrames));
            o.frames = n;
        } else if (arg == "--memory") {
            if (!ParseWhole(value, 0, MostMemory, n))
                UsageError("--memory takes a number of bytes from 0 to " +
                           std::to_string(MostMemory));
            o.memory = n;
        } else if (arg == "--break-at") {
            if (!ParseWhole(value, 1, MostFrames, n))
                UsageError("--break-at takes a whole number from 1 to " +
                           std::to_string(MostFrames));
            o.breakAt = n;
        } else {
            if (!ParseWhole(value, 1, 16, n))
                UsageError("--scale takes a whole number from 1 to 16");
            o.enlargement.Scale = int(n);
        }
    }
    if (!reader.Error().empty()) UsageError(reader.Error());
    return o;
}

const char* Named(const std::string& path) {
    return path == "-" ? "standard output" : path.c_str();
}

[[noreturn]] void OutputFailed(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "cube-capture: %s: %s\n", Named(path), why.c_str());
    // Only what this run made goes: outputs written directly keep what they were given.
    OutputFile::RemoveTemporaries();
    std::fflush(nullptr);
    std::_Exit(1);
}

void NotWritten(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "cube-capture: %s not written: %s\n", Named(path), why.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    KeepStandardStreamsTaken();
    Options options = Parse(argc, argv);
    RemoveOutputTemporariesOnSignals();

    // Every output is opened before the demo starts, so that a bad path stops the run before
    // anything else is written.
    OutputFile raw, text, png, textPng;
    GifRecorder gif;
    Y4mRecorder y4m;
    std::string error;
    const std::pair<const std::string&, OutputFile*> files[] = {{options.raw, &raw},
                                                                {options.text, &text},
                                                                {options.png, &png},
                                                                {options.textPng, &textPng}};
    for (auto [path, file] : files)
        if (!path.empty() && !file->Open(path)) OutputFailed(path, file->Error());
    if (!options.gif.empty() && !gif.Open(options.gif, options.enlargement, error))
        OutputFailed(options.gif, error);
    if (!options.y4m.empty() && !y4m.Open(options.y4m, options.enlargement, error))
        OutputFailed(options.y4m, error);
    // Two outputs into one file would leave only one of them, and into one stream would mix.
    std::vector<const OutputFile*> opened = {&raw,     &text,         &png,
                                             &textPng, &gif.Output(), &y4m.Output()};
    for (size_t i = 0; i < opened.size(); ++i)
        for (size_t j = i + 1; j < opened.size(); ++j)
            if (opened[i]->SameStream(*opened[j])) {
                OutputFile::RemoveTemporaries();
                const std::string &first = opened[i]->Path(), &second = opened[j]->Path();
                if (first == "-" && second == "-")
                    UsageError("only one output can go to standard output");
                bool file = opened[i]->SameFile(*opened[j]);
                UsageError(first + " and " + second +
                           (file ? " are the same file" : " go into one stream"));
            }
    // Standard output is taken by "-", and by any other name of its stream.
    OutputFile standardOutput;
    standardOutput.Open("-");
    bool standardOutputTaken = false;
    for (const OutputFile* file : opened) standardOutputTaken |= file->SameStream(standardOutput);

    VirtualClock clock;
    Machine pc(clock);
    if (options.memory) pc.heap.SetCapacity(uint32_t(*options.memory));
    if (options.angles)
        for (uint8_t a : *options.angles) pc.random.Force(a);
    FrontEndFunctions recorder;
    // The demo's own output (the run-time error report) keeps out of an output's stream.
    FILE* report = standardOutputTaken ? stderr : stdout;
    recorder.OnOutput = [report](std::string_view text) { WriteDemoOutput(report, text); };
    // The frame loop polls the keyboard once a pass, so the n-th poll belongs to pass n.
    long pass = 0;
    recorder.OnPollKeys = [&](Keyboard& keyboard) {
        ++pass;
        if (options.breakAt && pass == *options.breakAt) keyboard.RaiseBreak();
        if (pass == options.frames) keyboard.Push({0x01, 27});
    };
    // The last presented frame with its colours, for --png.
    std::optional<Picture> last;
    recorder.OnShow = [&](const Picture& picture) {
        bool presented = picture.Graphics && picture.Fresh;
        // The first failed write ends the run at once.
        if (presented && raw.IsOpen() && !raw.Write(picture.Pixels.data(), picture.Pixels.size()))
            OutputFailed(options.raw, raw.Error());
        gif.Add(picture);
        if (gif.Failed()) OutputFailed(options.gif, gif.Error());
        y4m.Add(picture);
        if (y4m.Failed()) OutputFailed(options.y4m, y4m.Error());
        if (presented && png.IsOpen()) last = picture;
    };

    int code = Run(pc, MainProgram, recorder);

    if (raw.IsOpen() && !raw.Finish()) OutputFailed(options.raw, raw.Error());
    // Without a mode 13h frame (error 203) the pictures and the video have nothing to show:
    // nothing is written and the demo's exit code stands.
    if (!options.gif.empty() && !gif.Close(error)) {
        if (error != GifRecorder::NoFrame) OutputFailed(options.gif, error);
        NotWritten(options.gif, error);
    }
    if (!options.y4m.empty() && !y4m.Close(error)) {
        if (error != Y4mRecorder::NoFrame) OutputFailed(options.y4m, error);
        NotWritten(options.y4m, error);
    }
    if (text.IsOpen()) {
        std::string screen = TextScreen(pc);
        if (!text.Write(screen.data(), screen.size()) || !text.Finish())
            OutputFailed(options.text, text.Error());
    }
    error.clear();
    if (png.IsOpen()) {
        if (last) {
            const Enlargement& e = options.enlargement;
            std::vector<uint8_t> pixels = Enlarge(last->Pixels.data(), e);
            if (!WriteIndexedPng(png, e.Width(), e.Height(), pixels.data(), ShownPalette(last->Dac),
                                 error) ||
                !png.Finish())
                OutputFailed(options.png, error.empty() ? png.Error() : error);
        } else {
            png.Discard();
            NotWritten(options.png, "no mode 13h frame was shown");
        }
    }
    error.clear();
    if (textPng.IsOpen()) {
        // A still of the final screen, in the blink phase that shows the cursor.
        Picture screen;
        pc.vga.Snapshot(screen);
        RgbImage image;
        RenderPicture(screen, true, true, image);
        if (!WriteRgbPng(textPng, image.Width, image.Height, image.Pixels.data(), error) ||
            !textPng.Finish())
            OutputFailed(options.textPng, error.empty() ? textPng.Error() : error);
    }
    // A report that could not be written is told; the exit status stays the demo's.
    DemoOutputWritten("cube-capture");
    return code;
}
