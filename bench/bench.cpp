// cube-bench: what one frame of the demo costs on the virtual PC when nothing waits for the
// display, the whole frame and each of its stages, beside a floor measured in the same run: the
// plain memory passes that any implementation of the frame has to make (clear, copy to the screen,
// one add per covered pixel). The summary at the end compares the two.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "port/front_end.h"
#include "program/display/display.h"
#include "program/driver/scene.h"
#include "program/geometry/cube.h"
#include "program/geometry/sine_table.h"
#include "program/raster/quad_fill.h"
#include "version.h"
#include "virtual_pc/machine.h"

namespace {

Machine* Pc = nullptr;
uint32_t CoveredBytes = 0;  // pixel additions of an average frame, found at start-up
uint32_t CoveredRuns = 0;   // and the runs they come in, one per row of each face

// The runs of each of the 256 frames, as DrawObject hands them to the platform.
struct Span {
    uint16_t Offset, Count;
    uint8_t Colour;
};
std::vector<Span> Spans[256];

// The demo's start-up without the random angles, so that every run sees the same frames.
void StartUp() {
    AllocateBuffer();
    CameraZ = SceneCameraZ;
    BuildSineTable();
    SetVideoMode(0x13);
    LoadFacePalette();
}

// The pixel additions of the 256 frames of the angles' cycle, each face drawn alone onto a clear
// buffer in colour 1 so that its covered pixels are the non-zero ones.
uint32_t AverageCoverage() {
    const uint8_t* buffer = Pc->memory.At(Memory::Linear(BufferSegment, 0));
    uint64_t total = 0, runs = 0;
    for (int frame = 0; frame < 256; ++frame) {
        AdvanceAngles(SceneStepX, SceneStepY, SceneStepZ);
        DrawObject(CubeModel, BufferSegment, SceneCentreX,
                   SceneCentreY);  // leaves the frame's RotatedVertices
        for (int face = 0; face < 6; ++face) {
            int16_t x[4], y[4];
            for (int vertex = 0; vertex < 4; ++vertex) {
                const int16_t* r = &RotatedVertices[(face * 4 + vertex) * 3];
                int16_t depth = static_cast<int16_t>(r[2] - CameraZ);
                x[vertex] = Project(r[0], depth, SceneCentreX);
                y[vertex] = Project(r[1], depth, SceneCentreY);
            }
            ClearBuffer(0, BufferSegment);
            FillQuad(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], 1, BufferSegment);
            for (uint32_t i = 0; i < SurfaceSize; ++i) total += buffer[i] != 0;
            for (int y = 0; y < EdgeRows; ++y) {
                const EdgeLimits& row = EdgeTable[y];
                if (row.Right <= row.Left) continue;
                Spans[frame].push_back({uint16_t(y * SurfaceWidth + row.Left),
                                        uint16_t(row.Right - row.Left), uint8_t(face + 1)});
                ++runs;
            }
        }
    }
    CoveredRuns = uint32_t((runs + 128) / 256);
    return uint32_t((total + 128) / 256);
}

// The frame loop's work, everything but the wait for the retrace and the key poll.
void WholeFrame(benchmark::State& state) {
    for (auto _ : state) {
        AdvanceAngles(SceneStepX, SceneStepY, SceneStepZ);
        ClearBuffer(0, BufferSegment);
        DrawObject(CubeModel, BufferSegment, SceneCentreX, SceneCentreY);
        CopyBuffer(BufferSegment, VideoSegment);
    }
}

void AdvanceAnglesAlone(benchmark::State& state) {
    for (auto _ : state) {
        AdvanceAngles(SceneStepX, SceneStepY, SceneStepZ);
        benchmark::ClobberMemory();
    }
}

void ClearBufferAlone(benchmark::State& state) {
    for (auto _ : state) ClearBuffer(0, BufferSegment);
}

// The angles still advance, so that the faces cycle through all their shapes; advancing costs a
// few nanoseconds, far below what is measured here. The buffer is never cleared: sums wrap, which
// costs the same.
void DrawObjectAlone(benchmark::State& state) {
    for (auto _ : state) {
        AdvanceAngles(SceneStepX, SceneStepY, SceneStepZ);
        DrawObject(CubeModel, BufferSegment, SceneCentreX, SceneCentreY);
    }
}

// The platform's part of DrawObject alone: the frames' runs of additions, replayed.
void AddRunsAlone(benchmark::State& state) {
    int frame = 0;
    for (auto _ : state) {
        for (const Span& span : Spans[frame])
            AddToBytes(BufferSegment, span.Offset, span.Count, span.Colour);
        frame = (frame + 1) & 255;
    }
}

void CopyBufferAlone(benchmark::State& state) {
    for (auto _ : state) CopyBuffer(BufferSegment, VideoSegment);
}

using Bytes16 = uint8_t __attribute__((vector_size(16)));

// Adds to 16 bytes at p, unaligned.
inline void AddVector(uint8_t* p, Bytes16 add) {
    Bytes16 bytes;
    std::memcpy(&bytes, p, 16);
    bytes += add;
    std::memcpy(p, &bytes, 16);
}

alignas(64) uint8_t Source[SurfaceSize];
alignas(64) uint8_t Target[SurfaceSize + 16];

// What no filler that adds row by row can beat: the frames' runs replayed with the addition
// inline, in whole vectors of 16 (so past the run's end) and nothing else. The runs' scattered
// rows and their lengths, new on every row, cost this much by themselves.
void RunsBound(benchmark::State& state) {
    int frame = 0;
    for (auto _ : state) {
        uint8_t* target = Target;
        benchmark::DoNotOptimize(target);
        for (const Span& span : Spans[frame]) {
            uint8_t* p = target + span.Offset;
            const Bytes16 add = Bytes16{} + span.Colour;
            for (uint32_t i = 0; i < span.Count; i += 16) AddVector(p + i, add);
        }
        frame = (frame + 1) & 255;
        benchmark::ClobberMemory();
    }
}

void FloorMemset(benchmark::State& state) {
    for (auto _ : state) {
        uint8_t* target = Target;
        benchmark::DoNotOptimize(target);
        std::memset(target, 0, SurfaceSize);
        benchmark::ClobberMemory();
    }
}

void FloorMemcpy(benchmark::State& state) {
    for (auto _ : state) {
        uint8_t* target = Target;
        benchmark::DoNotOptimize(target);
        std::memcpy(target, Source, SurfaceSize);
        benchmark::ClobberMemory();
    }
}

// One pass, 16 bytes at a time as the compiler's vectors allow; the value is copied into a local
// that nothing can alias, or every byte's store would force it to be read again.
void FloorAdd(benchmark::State& state) {
    uint32_t count = uint32_t(state.range(0));
    uint8_t given = 3;
    benchmark::DoNotOptimize(given);
    const uint8_t value = given;
    const Bytes16 add = Bytes16{} + value;
    for (auto _ : state) {
        uint8_t* target = Target;
        benchmark::DoNotOptimize(target);
        uint32_t i = 0;
        for (; i + 16 <= count; i += 16) AddVector(target + i, add);
        for (; i < count; ++i) target[i] = uint8_t(target[i] + value);
        benchmark::ClobberMemory();
    }
}

// Whether a run measured anything: not on an error, nor (from benchmark 1.8) when skipped. The
// field that says so was `error_occurred` before 1.8 and is `skipped` since.
template <typename R>
bool Measured(const R& run) {
    if constexpr (requires { run.skipped; })
        return !run.skipped;
    else
        return !run.error_occurred;
}

// Prints as usual and keeps the fastest time per benchmark (per iteration, in the unit shown) for
// the summary: the least disturbed by the rest of the machine. With repetitions that is their
// "min" statistic, otherwise the one run.
class Reporter : public benchmark::ConsoleReporter {
  public:
    Reporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!Measured(run)) continue;
            bool fastest = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
            if (!fastest && run.run_type != Run::RT_Iteration) continue;
            double time = run.GetAdjustedCPUTime();
            auto [at, added] = Fastest.try_emplace(run.run_name.str(), time);
            if (!added && time < at->second) at->second = time;
        }
    }
    std::map<std::string, double> Fastest;
};

double Minimum(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

Reporter* Results = nullptr;

void Bench() {
    StartUp();
    CoveredBytes = AverageCoverage();
    std::printf("An average frame adds to %u pixels in %u runs.\n", CoveredBytes, CoveredRuns);
    std::fflush(stdout);

    // The floor's pass is one run over as many bytes as a frame adds to.
    std::string add = "floor/add_" + std::to_string(CoveredBytes);
    const std::pair<std::string, void (*)(benchmark::State&)> benchmarks[] = {
        {"frame/whole", WholeFrame},
        {"frame/AdvanceAngles", AdvanceAnglesAlone},
        {"frame/ClearBuffer", ClearBufferAlone},
        {"frame/DrawObject", DrawObjectAlone},
        {"frame/DrawObject:runs", AddRunsAlone},
        {"frame/CopyBuffer", CopyBufferAlone},
        {"floor/memset_64000", FloorMemset},
        {"floor/memcpy_64000", FloorMemcpy},
        {add, FloorAdd},
        {"bound/runs_inline", RunsBound},
    };
    for (const auto& [name, function] : benchmarks) {
        auto* b = benchmark::RegisterBenchmark(name.c_str(), function);
        b->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Minimum);
        if (function == FloorAdd) b->Arg(CoveredBytes);
    }
    benchmark::RunSpecifiedBenchmarks(Results);

    auto& t = Results->Fastest;
    std::string addName = add + "/" + std::to_string(CoveredBytes);
    std::printf("\nFastest of the repetitions, per frame:\n");
    for (const auto& [name, function] : benchmarks) {
        std::string key = function == FloorAdd ? addName : name;
        if (t.count(key)) std::printf("  %-24s %8.3f us\n", name.c_str(), t[key]);
    }
    if (!t.count("frame/whole") || !t.count("floor/memset_64000") ||
        !t.count("floor/memcpy_64000") || !t.count(addName))
        return;  // a filter left some out: nothing to compare
    double floor = t["floor/memset_64000"] + t["floor/memcpy_64000"] + t[addName];
    double ratio = t["frame/whole"] / floor;
    std::printf("Whole frame %.2f us, floor %.2f us: %.2f x the floor\n", t["frame/whole"], floor,
                ratio);
    if (t.count("frame/ClearBuffer") && t.count("frame/CopyBuffer") &&
        t.count("bound/runs_inline")) {
        double bound = t["frame/ClearBuffer"] + t["frame/CopyBuffer"] + t["bound/runs_inline"];
        std::printf(
            "Clear, copy and the runs' bound alone: %.2f us, %.2f x the floor, before any "
            "scan conversion\n",
            bound, bound / floor);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("cube-bench " CUBE_VERSION);
        return 0;
    }
    // Repetitions in a random order, so that the frame and its floor see the same disturbances
    // from the rest of the machine; the summary takes the fastest of each. Given flags win.
    std::vector<char*> args = {argv[0]};
    char repetitions[] = "--benchmark_repetitions=5";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_display_aggregates_only=true";
    args.insert(args.end(), {repetitions, interleaving, aggregates});
    args.insert(args.end(), argv + 1, argv + argc);
    args.push_back(nullptr);
    argc = int(args.size()) - 1;
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Reporter reporter;
    Results = &reporter;
    VirtualClock clock;
    Machine machine(clock);
    Pc = &machine;
    FrontEnd none;  // the benchmarks' own output goes straight to stdout
    int code = Run(machine, Bench, none);
    benchmark::Shutdown();
    return code;
}
