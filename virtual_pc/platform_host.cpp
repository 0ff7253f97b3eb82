// The platform operations, served by the virtual PC that RunProgram is running.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/platform.h"
#include "virtual_pc/codepage437.h"
#include "virtual_pc/machine.h"

// The linker marks out the section that holds every program variable.
extern "C" {
extern char __start_program_variables[] __attribute__((weak));
extern char __stop_program_variables[] __attribute__((weak));
extern char __executable_start[] __attribute__((weak));
}

namespace {

Machine* Pc = nullptr;

struct ProgramEnd {
    uint8_t Code;
};

// Zeroes the program variables. Not instrumented: the sanitizers may pad the section.
__attribute__((no_sanitize("address"))) void ZeroProgramVariables() {
    if (!__start_program_variables) return;
    for (volatile char* p = __start_program_variables; p < __stop_program_variables; ++p) *p = 0;
}

[[noreturn]] void RunError(uint8_t error, const void* where) {
    // The code location as segment:offset counted from the start of the program.
    uintptr_t at =
        reinterpret_cast<uintptr_t>(where) - reinterpret_cast<uintptr_t>(__executable_start);
    std::string report = RunErrorReport(error, uint16_t((at >> 16) << 12), uint16_t(at));
    Pc->StandardOutput += report;
    if (Pc->OnStandardOutput) Pc->OnStandardOutput(report);
    throw ProgramEnd{error};
}

[[noreturn]] void ActOnBreak() {
    Pc->keyboard.ClearBreak();
    Pc->keyboard.Discard();
    Pc->console.Write("^C");
    Pc->console.LineEnd();
    throw ProgramEnd{255};
}

}  // namespace

std::string RunErrorReport(uint8_t error, uint16_t segment, uint16_t offset) {
    char text[40];
    std::snprintf(text, sizeof text, "Runtime error %03u at %04X:%04X.\r\n", error, segment,
                  offset);
    return text;
}

std::string TextScreen(const Machine& machine) {
    uint32_t base = Vga::TextBase(machine.vga.Mode());
    std::string text;
    for (int row = 0; row < 25; ++row) {
        std::string line;
        size_t kept = 0;
        for (int column = 0; column < 80; ++column) {
            uint8_t c = machine.memory[base + (row * 80 + column) * 2];
            line += Cp437ToUtf8(c);
            if (c != ' ' && c != 0) kept = line.size();
        }
        line.resize(kept);
        text += line + "\n";
    }
    return text;
}

int RunProgram(Machine& machine, void (*entry)()) {
    Pc = &machine;
    ZeroProgramVariables();
    machine.keyboard.ClearBreak();
    machine.console.StartUp();
    int code = 0;
    try {
        entry();
    } catch (const ProgramEnd& end) {
        code = end.Code;
    }
    Pc = nullptr;
    return code;
}

uint8_t PortIn(uint16_t port) {
    return Pc->vga.In(port);
}

void PortOut(uint16_t port, uint8_t value) {
    Pc->vga.Out(port, value);
}

void VideoBiosSetMode(uint8_t mode) {
    Pc->vga.SetMode(mode);
}

namespace {
// A run of bytes within one segment; offsets wrap at 64 KiB as they do in real mode.
template <typename Each>
void InSegment(uint16_t segment, uint16_t offset, uint32_t length, Each each) {
    uint32_t base = Memory::Linear(segment, 0);
    Pc->vga.BeforeWrite(base + offset, length);
    if (offset + length <= 0x10000) {
        each(Pc->memory.At(base + offset), length);
    } else {
        uint32_t first = 0x10000 - offset;
        each(Pc->memory.At(base + offset), first);
        each(Pc->memory.At(base), length - first);
    }
}

// Adds value to each byte of a run. A frame makes some 450 of these runs, of every length: a
// byte loop over the odd bytes at a run's end costs mispredicted branches, and a vector laid over
// the end, once the rest is stored, a load that the store buffer cannot serve. So the odd bytes
// go first: the run's first vector and the one that starts after the odd bytes are both loaded
// before either is stored; the first adds only to its lanes below the odd count, the second
// then overwrites the rest with its own sums. No byte outside the run is read or written.
using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Bytes8 = uint8_t __attribute__((vector_size(8)));
using Bytes4 = uint8_t __attribute__((vector_size(4)));

// A vector loaded from Lead + 16 - k has its lanes below k set.
constexpr uint8_t Lead[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

template <typename Vector>
[[gnu::always_inline]] inline Vector Load(const uint8_t* p) {
    Vector v;
    std::memcpy(&v, p, sizeof v);  // unaligned, and no aliasing questions about the memory
    return v;
}

template <typename Vector>
[[gnu::always_inline]] inline void Store(uint8_t* p, Vector v) {
    std::memcpy(p, &v, sizeof v);
}

// n >= the vector's size.
template <typename Vector>
[[gnu::always_inline]] inline void AddInVectors(uint8_t* p, uint32_t n, uint8_t value) {
    constexpr uint32_t Size = sizeof(Vector);
    Vector add = Vector{} + value;
    uint32_t odd = n % Size;
    Vector head = Load<Vector>(p), first = Load<Vector>(p + odd);
    Store(p, head + (add & Load<Vector>(Lead + 16 - odd)));
    Store(p + odd, first + add);
    for (uint32_t i = odd + Size; i < n; i += Size) Store(p + i, Load<Vector>(p + i) + add);
}

[[gnu::always_inline]] inline void AddToRun(uint8_t* p, uint32_t n, uint8_t value) {
    if (n >= 16) {
        AddInVectors<Bytes16>(p, n, value);
    } else if (n >= 8) {
        AddInVectors<Bytes8>(p, n, value);
    } else if (n >= 4) {
        AddInVectors<Bytes4>(p, n, value);
    } else {
        for (uint32_t i = 0; i < n; ++i) p[i] = uint8_t(p[i] + value);
    }
}

}  // namespace

void FillWords(uint16_t segment, uint16_t value, uint16_t count) {
    uint8_t low = uint8_t(value), high = uint8_t(value >> 8);
    uint32_t length = count * 2u;
    if (length > 0x10000)
        length = 0x10000;  // the offset register wraps: later words land on earlier ones
    InSegment(segment, 0, length, [=](uint8_t* p, uint32_t n) {
        if (low == high) {  // the frame's clear: a job for memset, 64,000 bytes every frame
            std::memset(p, low, n);
            return;
        }
        uint8_t pattern[16];
        for (int i = 0; i < 16; i += 2) {
            pattern[i] = low;
            pattern[i + 1] = high;
        }
        uint32_t i = 0;
        for (; i + 16 <= n; i += 16) std::memcpy(p + i, pattern, 16);
        for (; i + 1 < n; i += 2) {
            p[i] = low;
            p[i + 1] = high;
        }
    });
}

void MoveDwords(uint16_t source, uint16_t destination, uint16_t count) {
    uint32_t length = count * 4u;
    if (length > 0x10000) length = 0x10000;
    const uint8_t* from = Pc->memory.At(Memory::Linear(source, 0));
    InSegment(destination, 0, length, [&](uint8_t* p, uint32_t n) {
        std::memmove(p, from, n);
        from += n;
    });
}

namespace {
[[gnu::noinline]] void AddToBytesAnywhere(uint16_t segment, uint16_t offset, uint16_t count,
                                          uint8_t value) {
    InSegment(segment, offset, count, [=](uint8_t* p, uint32_t n) { AddToRun(p, n, value); });
}

// The frame's runs lie below display memory and within their segment: for them this stays a
// leaf with nothing to save, which matters at some 450 calls a frame.
[[gnu::always_inline]] inline void AddToBytesAt(uint16_t segment, uint16_t offset, uint16_t count,
                                                uint8_t value) {
    uint32_t address = Memory::Linear(segment, offset);
    if (offset + count <= 0x10000u && address + count <= Vga::GraphicsMemory) [[likely]] {
        AddToRun(Pc->memory.At(address), count, value);
        return;
    }
    AddToBytesAnywhere(segment, offset, count, value);
}
}  // namespace

void AddToBytes(uint16_t segment, uint16_t offset, uint16_t count, uint8_t value) {
    AddToBytesAt(segment, offset, count, value);
}

void AddToRow(uint16_t segment, uint16_t row, uint16_t column, uint16_t count, uint8_t value) {
    AddToBytesAt(segment, static_cast<uint16_t>(row * Mode13hWidth + column), count, value);
}

FarPointer HeapGet(uint16_t size) {
    if (auto block = Pc->heap.Get(size)) return *block;
    RunError(203, __builtin_return_address(0));
}

void HeapFree(FarPointer block, uint16_t size) {
    if (!Pc->heap.Free(block, size)) RunError(204, __builtin_return_address(0));
}

namespace {
// Pause, as the BIOS does it: the program is held where it polled until the next key. The screen
// shows what display memory holds, and the clock stands still, so that no refresh passes and the
// program goes on afterwards exactly where it stopped.
void HoldWhilePaused() {
    if (!Pc->keyboard.Paused()) return;
    Pc->vga.ShowNow();
    Pc->clock.Hold();
    while (Pc->keyboard.Paused()) {
        if (Pc->OnKeyboardWait)
            Pc->OnKeyboardWait();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (Pc->OnKeyboardPoll) Pc->OnKeyboardPoll();
    }
    Pc->clock.Release();
}

void PollKeyboard() {
    if (Pc->OnKeyboardPoll) Pc->OnKeyboardPoll();
    HoldWhilePaused();
}
}  // namespace

bool KeyPressed() {
    PollKeyboard();
    return Pc->keyboard.KeyPressed();
}

uint8_t ReadKey() {
    // Waits for a key as the BIOS would; the program itself only reads what is waiting.
    while (!Pc->keyboard.KeyPressed()) {
        PollKeyboard();
        Pc->clock.SleepUntil(Pc->clock.Now() + 1'000'000);
    }
    uint8_t character = Pc->keyboard.ReadKey();
    if (Pc->keyboard.BreakPending()) ActOnBreak();
    return character;
}

void ConsoleWrite(const char* text) {
    Pc->console.Write(text);
}

void ConsoleLineEnd() {
    Pc->console.LineEnd();
    if (Pc->keyboard.BreakPending()) ActOnBreak();
}

void ConsoleCheck() {
    if (uint16_t error = Pc->console.Result())
        RunError(uint8_t(error), __builtin_return_address(0));
}

void Randomize() {
    Pc->random.SeedFromTimeOfDay();
}

uint16_t Random(uint16_t range) {
    return Pc->random.Next(range);
}

void Halt(uint8_t exitCode) {
    throw ProgramEnd{exitCode};
}
