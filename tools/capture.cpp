// cube-capture: runs the demo headless on the virtual PC with the virtual clock, and writes what
// its display showed.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "host/machine.h"
#include "port/front_end.h"
#include "render/screen.h"
#include "tools/gif_writer.h"
#include "tools/png_writer.h"
#include "tools/shown_frame.h"
#include "version.h"

namespace {

// Parse repeats these ranges in its checks and messages, so change both together.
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
    "  --scale N        --png and --gif N times larger (1..16, default 1)\n"
    "  --aspect         --png and --gif in the monitor's 4:3 shape (rows repeated 6 for 5)\n"
    "  --text-png FILE  write the final screen as a PNG, drawn as the window draws it\n"
    "  --help           show this\n"
    "  --version        show the version\n"
    "The exit status is the demo's exit code.\n";

// An empty file name means that output was not asked for; the optionals keep "not given" apart
// from 0, which is a valid angle and heap size.
struct Options {
    std::optional<std::vector<long>> angles;
    long frames = 1;
    std::optional<long> memory;
    std::optional<long> breakAt;
    std::string raw, text;
    std::string png, gif, textPng;
    Enlargement enlargement;
};

// The number must fill the whole text: end == text catches text without digits, *end a tail as in
// 12x, and errno, cleared first because strtol leaves it alone on success, a value too big for a
// long. On failure `out` keeps its old value.
bool Number(const char* text, long low, long high, long& out) {
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (errno || end == text || *end || value < low || value > high) return false;
    out = value;
    return true;
}

[[noreturn]] void UsageError(const std::string& why) {
    std::fprintf(stderr, "cube-capture: %s\n%s", why.c_str(), Usage);
    std::exit(2);
}

// Walks the arguments once, left to right: a repeated option overwrites its earlier value, and
// --help or --version ends the program before later arguments are checked.
Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(Usage, stdout);
            std::exit(0);
        }
        if (arg == "--version") {
            std::puts("cube-capture " CUBE_VERSION);
            std::exit(0);
        }
        if (arg == "--aspect") {
            o.enlargement.Aspect = true;
            continue;
        }
        // Options without a value were dealt with above, so a last argument that gets here either
        // lacks its value or is unknown. A new option that takes a value belongs in this list as
        // well as in the chain below, or it is called unknown when it comes last.
        if (i + 1 >= argc)
            UsageError(arg == "--angles" || arg == "--frames" || arg == "--memory" ||
                               arg == "--break-at" || arg == "--raw" || arg == "--text" ||
                               arg == "--png" || arg == "--gif" || arg == "--scale" ||
                               arg == "--text-png"
                           ? arg + " needs a value"
                           : "unknown option " + arg);
        const char* value = argv[++i];
        long n = 0;
        if (arg == "--angles") {
            std::vector<long> angles;
            std::string list = value;
            size_t start = 0;
            // For 10,20,30 the commas are found at 2 and 5, and the third part runs to the end of
            // the text. An empty part, as in 1,,3 or after a trailing comma, fails in Number.
            while (true) {
                size_t comma = list.find(',', start);
                std::string part = list.substr(
                    start, comma == std::string::npos ? std::string::npos : comma - start);
                if (!Number(part.c_str(), 0, 254, n))
                    UsageError("--angles takes X,Y,Z, each 0..254");
                angles.push_back(n);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            if (angles.size() != 3) UsageError("--angles takes X,Y,Z, each 0..254");
            o.angles = angles;
        } else if (arg == "--frames") {
            if (!Number(value, 1, 100'000'000, n))
                UsageError("--frames takes a whole number from 1");
            o.frames = n;
        } else if (arg == "--memory") {
            if (!Number(value, 0, 0xFFFFFFF, n)) UsageError("--memory takes a number of bytes");
            o.memory = n;
        } else if (arg == "--break-at") {
            if (!Number(value, 1, 100'000'000, n))
                UsageError("--break-at takes a whole number from 1");
            o.breakAt = n;
        } else if (arg == "--raw") {
            o.raw = value;
        } else if (arg == "--text") {
            o.text = value;
        } else if (arg == "--png") {
            o.png = value;
        } else if (arg == "--gif") {
            o.gif = value;
        } else if (arg == "--text-png") {
            o.textPng = value;
        } else if (arg == "--scale") {
            if (!Number(value, 1, 16, n)) UsageError("--scale takes a whole number from 1 to 16");
            o.enlargement.Scale = int(n);
        } else {
            UsageError("unknown option " + arg);
        }
    }
    return o;
}

}  // namespace

// The --raw and --gif files are opened before the run, so a bad path ends the program before the
// demo starts; the text and PNG files are made afterwards from the machine's final state or the
// last frame kept.
int main(int argc, char** argv) {
    Options options = Parse(argc, argv);

    FILE* raw = nullptr;
    if (!options.raw.empty() && !(raw = std::fopen(options.raw.c_str(), "wb"))) {
        std::perror(options.raw.c_str());
        return 1;
    }

    GifRecorder gif;
    std::string error;
    if (!options.gif.empty() && !gif.Open(options.gif, options.enlargement, error)) {
        std::fprintf(stderr, "%s: %s\n", options.gif.c_str(), error.c_str());
        return 1;
    }

    VirtualClock clock;
    Machine pc(clock);
    // The upper limit in Parse fits 32 bits, and the heap itself cuts the figure down to its
    // maximum capacity.
    if (options.memory) pc.heap.SetCapacity(uint32_t(*options.memory));
    if (options.angles)
        for (long a : *options.angles) pc.random.Force(uint16_t(a));
    FrontEndFunctions recorder;
    recorder.OnOutput = [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    };
    // The frame loop polls the keyboard once a pass, so the n-th poll belongs to pass n.
    long pass = 0;
    // Counting starts at 1, so by default Escape is pushed during the very first poll. Testing for
    // equality presses each key once; if both options name the same pass, Ctrl-Break is raised
    // before Escape is pushed. 0x01 is Escape's scan code, 27 its ASCII code.
    recorder.OnPollKeys = [&](Keyboard& keyboard) {
        ++pass;
        if (options.breakAt && pass == *options.breakAt) keyboard.RaiseBreak();
        if (pass == options.frames) keyboard.Push({0x01, 27});
    };
    bool writeFailed = false;
    // The last presented frame with its colours, for --png.
    std::optional<Picture> last;
    recorder.OnShow = [&](const Picture& picture) {
        // Text pictures and those not marked Fresh stay out of the raw file. Unlike ||, |= still
        // performs each write after a failure while remembering that one fell short.
        if (raw && picture.Graphics && picture.Fresh)
            writeFailed |= std::fwrite(picture.Pixels.data(), 1, picture.Pixels.size(), raw) !=
                           picture.Pixels.size();
        gif.Add(picture);
        // Copied only when --png will need it; each new frame replaces the one before.
        if (!options.png.empty() && picture.Graphics && picture.Fresh) last = picture;
    };

    int code = Run(pc, MainProgram, recorder);

    // fclose stands first so that the file is closed even after a failed write, and because
    // buffered bytes may meet a full disk only then.
    if (raw && (std::fclose(raw) != 0 || writeFailed)) {
        std::perror(options.raw.c_str());
        return 1;
    }
    if (!options.text.empty()) {
        FILE* text = std::fopen(options.text.c_str(), "wb");
        std::string screen = TextScreen(pc);
        if (!text || std::fwrite(screen.data(), 1, screen.size(), text) != screen.size() ||
            std::fclose(text) != 0) {
            std::perror(options.text.c_str());
            return 1;
        }
    }
    auto failed = [](const std::string& path, const std::string& why) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), why.c_str());
        std::remove(path.c_str());  // no half-written picture left behind
        return 1;
    };
    if (!options.gif.empty() && !gif.Close(error)) return failed(options.gif, error);
    if (!options.png.empty()) {
        // Nothing was kept if the demo ended before it presented a graphics frame.
        if (!last) return failed(options.png, "no mode 13h frame was shown");
        const Enlargement& e = options.enlargement;
        std::vector<uint8_t> pixels = Enlarge(last->Pixels.data(), e);
        // The size must come from the same Enlargement that made the pixels: at scale 2 with
        // --aspect both are 640 x 480, one byte per pixel.
        if (!WriteIndexedPng(options.png, e.Width(), e.Height(), pixels.data(),
                             ShownPalette(last->Dac), error))
            return failed(options.png, error);
    }
    if (!options.textPng.empty()) {
        // A still of the final screen, in the blink phase that shows the cursor.
        Picture screen;
        pc.vga.Snapshot(screen);
        RgbImage image;
        RenderPicture(screen, true, true, image);
        if (!WriteRgbPng(options.textPng, image.Width, image.Height, image.Pixels.data(), error))
            return failed(options.textPng, error);
    }
    // Reached only when every requested output was written; a failed one returns 1 instead of the
    // demo's code.
    return code;
}
