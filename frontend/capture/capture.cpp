// cube-capture: runs the demo headless on the virtual PC with the virtual clock, and writes what
// its display showed.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frontend/capture/outputs.h"
#include "frontend/command_line.h"
#include "frontend/signals.h"
#include "frontend/standard_streams.h"
#include "pictures/output_file.h"
#include "port/front_end.h"
#include "port/run_options.h"
#include "program/driver/driver.h"
#include "version.h"
#include "virtual_pc/machine.h"

namespace {

// --help: the run's options, then each format's from the table, then those that shape the pictures.
const char UsageHead[] =
    "usage: cube-capture [options]\n"
    "Runs the demo on a virtual PC without waiting and records what its display showed.\n"
    "  --angles X,Y,Z   start angles (each 0..254) instead of random ones\n"
    "  --frames N       press Escape so that it is read in frame N (default 1)\n"
    "  --memory BYTES   heap size (default: ample; below 64000 the demo stops with error 203)\n"
    "  --break-at N     press Ctrl-Break during frame N\n";
const char UsageTail[] =
    "  --scale N        --png, --gif, --y4m and --webp N times larger (1..16, default 1)\n"
    "  --aspect         those four in the monitor's 4:3 shape (rows repeated 6 for 5);\n"
    "                   without it the video's header gives its pixels' 5:6 shape\n"
    "  --help           show this\n"
    "  --version        show the version\n"
    "A FILE of - is standard output (for one output at most; the demo's own output then goes to\n"
    "standard error). Every output is opened before the demo starts; a file is written beside\n"
    "its place and put there only when complete, so a failed run leaves an earlier one whole.\n"
    "With no mode 13h frame shown (error 203) --png, --gif, --y4m and --webp write nothing.\n"
    "The exit status is the demo's exit code (0, 203, or 255 after a break); 1 when an output\n"
    "cannot be written; 2 for a usage error.\n";

std::string Usage() {
    constexpr size_t Indent = 19;  // where each option's description starts
    std::string usage = UsageHead;
    for (const CaptureFormat& format : CaptureFormats()) {
        std::string line = std::string("  ") + format.Option + " FILE";
        line.resize(std::max(line.size() + 1, Indent), ' ');
        for (const char* c = format.Usage; *c; ++c)
            line += *c == '\n' ? "\n" + std::string(Indent, ' ') : std::string(1, *c);
        usage += line + '\n';
    }
    return usage + UsageTail;
}

struct Options {
    std::optional<std::array<uint8_t, 3>> angles;
    long frames = 1;
    std::optional<long> memory;
    std::optional<long> breakAt;
    std::vector<std::string> paths;  // the file of each format, empty where not asked for
    Enlargement enlargement;
};

[[noreturn]] void UsageError(const std::string& why) {
    std::fprintf(stderr, "cube-capture: %s\n%s", why.c_str(), Usage().c_str());
    std::exit(2);
}

Options Parse(int argc, char** argv) {
    Options o;
    o.paths.resize(CaptureFormats().size());
    OptionReader reader(argc, argv,
                        {{"--help"},
                         {"--version"},
                         {"--aspect"},
                         {"--angles", true},
                         {"--frames", true},
                         {"--memory", true},
                         {"--break-at", true},
                         {"--scale", true}});
    for (const CaptureFormat& format : CaptureFormats()) reader.Know({format.Option, true});
    std::string arg, value;
    while (reader.Next(arg, value)) {
        if (arg == "--help") {
            std::fputs(Usage().c_str(), stdout);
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
        std::span<const CaptureFormat> formats = CaptureFormats();
        auto format = std::find_if(formats.begin(), formats.end(),
                                   [&](const CaptureFormat& f) { return arg == f.Option; });
        if (format != formats.end()) {
            if (value.empty()) UsageError(arg + " needs a file name (- for standard output)");
            o.paths[size_t(format - formats.begin())] = value;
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

// Ends the run with status 1, also from inside the callbacks that Run calls. std::_Exit skips
// destructors and exit handlers, so the temporaries are removed and the streams flushed by hand
// beforehand.
[[noreturn]] void OutputFailed(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "cube-capture: %s: %s\n", Named(path), why.c_str());
    // Only what this run made goes: outputs written directly keep what they were given.
    OutputFile::RemoveTemporaries();
    std::fflush(nullptr);
    std::_Exit(1);
}

// An output asked for: its file's name, its format, and what writes it.
struct Output {
    std::string Path;
    const CaptureFormat* Format;
    std::unique_ptr<CaptureOutput> Writer;
};

// Every output is opened before the demo starts, so that a bad path stops the run before
// anything else is written.
std::vector<Output> OpenOutputs(const Options& options) {
    std::vector<Output> outputs;
    std::span<const CaptureFormat> formats = CaptureFormats();
    for (size_t i = 0; i < formats.size(); ++i) {
        const std::string& path = options.paths[i];
        if (path.empty()) continue;
        Output& output = outputs.emplace_back(Output{path, &formats[i], formats[i].Make()});
        std::string error;
        if (!output.Writer->Open(path, options.enlargement, error)) OutputFailed(path, error);
    }
    return outputs;
}

// Two outputs into one file would leave only one of them, and into one stream would mix: a
// usage error. Returns whether one of them takes standard output, by "-" or by any other name
// of its stream.
bool RefuseSharedStreams(const std::vector<Output>& outputs) {
    std::vector<const OutputFile*> opened;
    for (const Output& output : outputs) opened.push_back(&output.Writer->File());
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
    OutputFile standardOutput;
    standardOutput.Open("-");
    bool standardOutputTaken = false;
    for (const OutputFile* file : opened) standardOutputTaken |= file->SameStream(standardOutput);
    return standardOutputTaken;
}

// Runs the demo on the virtual clock, pressing its keys when asked, with every picture shown to
// every output; the first failed write ends the run at once. Returns the demo's exit code.
int RunDemo(Machine& pc, const Options& options, std::vector<Output>& outputs,
            bool standardOutputTaken) {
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
    recorder.OnShow = [&](const Picture& picture) {
        std::string error;
        for (Output& output : outputs)
            if (!output.Writer->Show(picture, error)) OutputFailed(output.Path, error);
    };
    return Run(pc, MainProgram, recorder);
}

// The streams are whole already and are put in place first; then the outputs made from the end
// of the run. Without a mode 13h frame (error 203) the pictures and the video have nothing to
// show: they write nothing, say so, and the demo's exit code stands.
void CloseOutputs(const Machine& pc, std::vector<Output>& outputs) {
    for (bool streamed : {true, false})
        for (Output& output : outputs) {
            if (output.Format->Streamed != streamed) continue;
            std::string error;
            switch (output.Writer->Close(pc, error)) {
                case CaptureOutput::Closed::Written:
                    break;
                case CaptureOutput::Closed::NotWritten:
                    std::fprintf(stderr, "cube-capture: %s not written: %s\n", Named(output.Path),
                                 error.c_str());
                    break;
                case CaptureOutput::Closed::Failed:
                    OutputFailed(output.Path, error);
            }
        }
}

}  // namespace

int main(int argc, char** argv) {
    KeepStandardStreamsTaken();
    Options options = Parse(argc, argv);
    RemoveOutputTemporariesOnSignals();
    std::vector<Output> outputs = OpenOutputs(options);
    bool standardOutputTaken = RefuseSharedStreams(outputs);

    VirtualClock clock;
    Machine pc(clock);
    int code = RunDemo(pc, options, outputs, standardOutputTaken);
    CloseOutputs(pc, outputs);
    // A report that could not be written is told; the exit status stays the demo's.
    DemoOutputWritten("cube-capture");
    return code;
}
