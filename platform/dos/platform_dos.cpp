// The platform operations on a real PC: DOS, the BIOS and a VGA, from 16-bit real mode.
#include "platform/dos/platform_dos.h"

#include "platform/dos/dos.h"
#include "platform/dos/memory.h"
#include "platform/platform.h"
#include "platform/video_memory.h"

extern "C" {
PROGRAM_VARIABLE volatile unsigned char BreakRequested;
}

namespace {

constexpr uint16_t StandardOutput = 1;
constexpr uint16_t ProgramStart = 0x100;
constexpr uint8_t BreakVector = 0x1B;
constexpr uint8_t ControlCVector = 0x23;
constexpr uint8_t NoVgaExitCode = 1;

// BIOS data area offsets shared with the video BIOS.
constexpr uint16_t VideoMode = 0x49;
constexpr uint16_t Columns = 0x4A;
constexpr uint16_t CursorColumn = 0x50;
constexpr uint16_t CursorRow = 0x51;
constexpr uint16_t LastRow = 0x84;

PROGRAM_VARIABLE dos::Vector SavedBreak;
PROGRAM_VARIABLE dos::Vector SavedControlC;
PROGRAM_VARIABLE bool VectorsTaken;
PROGRAM_VARIABLE uint8_t PendingScan;  // second half of an extended key
PROGRAM_VARIABLE uint8_t TextColour;
PROGRAM_VARIABLE uint32_t RandomState;

void RestoreVectors() {
    if (!VectorsTaken) return;
    dos::SetVector(BreakVector, SavedBreak);
    dos::SetVector(ControlCVector, SavedControlC);
    VectorsTaken = false;
}

[[noreturn]] void End(uint8_t code) {
    RestoreVectors();
    dos::Exit(code);
}

char HexDigit(uint16_t value) {
    return "0123456789ABCDEF"[value & 15];
}

// "Runtime error NNN at SSSS:OOOO." on standard output. The location is the return address of
// the failed request, counted from the program's first byte (offset 100h, where DOS loads the
// file): the whole program lies in its first 64 KiB, so the segment part is 0.
[[noreturn]] void RunError(uint8_t error, const void* where) {
    char report[] = "Runtime error 000 at 0000:0000.\r\n";
    report[14] = static_cast<char>('0' + error / 100);
    report[15] = static_cast<char>('0' + error / 10 % 10);
    report[16] = static_cast<char>('0' + error % 10);
    uint16_t offset = static_cast<uint16_t>(dos::Near(where) - ProgramStart);
    for (int i = 0; i < 4; ++i) report[26 + i] = HexDigit(offset >> (12 - 4 * i));
    dos::Write(StandardOutput, report, sizeof report - 1);
    End(error);
}

// Int 10h with AH = function; returns AX. The BIOS may change BP on some functions.
uint16_t VideoBios(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    asm volatile("push %%bp\n\tint $0x10\n\tpop %%bp"
                 : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
                 :
                 : "si", "di", "memory", "cc");
    return ax;
}

uint8_t BiosByte(uint16_t offset) {
    return dos::PeekByte(dos::BiosDataSegment, offset);
}
void SetBiosByte(uint16_t offset, uint8_t value) {
    dos::PokeByte(dos::BiosDataSegment, offset, value);
}

uint16_t TextSegment() {
    return ::TextSegment(BiosByte(VideoMode));
}

// The text window of the mode in force, as the BIOS keeps it: the program may have set another
// mode since start-up.
uint8_t WindowColumns() {
    uint8_t columns = BiosByte(Columns);
    return columns ? columns : 80;
}
uint8_t WindowRows() {
    uint8_t lastRow = BiosByte(LastRow);
    return static_cast<uint8_t>(lastRow ? lastRow + 1 : 25);  // 0 before the EGA
}

void MoveHardwareCursor() {
    VideoBios(0x0200, 0, 0,
              static_cast<uint16_t>(BiosByte(CursorRow) << 8 | BiosByte(CursorColumn)));
}

void ConsoleStartUp() {
    uint8_t mode = static_cast<uint8_t>(VideoBios(0x0F00));
    if (mode != 7 && mode > 3) VideoBiosSetMode(3);
    uint16_t cell =
        static_cast<uint16_t>((BiosByte(CursorRow) * WindowColumns() + BiosByte(CursorColumn)) * 2);
    TextColour = dos::PeekByte(TextSegment(), static_cast<uint16_t>(cell + 1)) & 0x7F;
}

void NewLine() {
    uint8_t row = BiosByte(CursorRow);
    uint8_t rows = WindowRows();
    if (row + 1 < rows) {
        SetBiosByte(CursorRow, static_cast<uint8_t>(row + 1));
        return;
    }
    // Scroll: every row moves up one, and the bottom row is blanked in the text colour.
    uint16_t segment = TextSegment();
    Overwritten(segment, 0x8000);
    uint16_t columns = WindowColumns();
    uint16_t source = static_cast<uint16_t>(columns * 2), target = 0;
    uint16_t words = static_cast<uint16_t>(columns * (rows - 1));
    uint16_t blank = static_cast<uint16_t>(TextColour << 8 | ' ');
    // ES equals DS in the tiny model, so both come back from the one saved copy.
    asm volatile(
        "mov %%ds, %%dx\n\tmov %w[seg], %%ds\n\tmov %w[seg], %%es\n\trep movsw\n\t"
        "mov %%dx, %%ds\n\tmov %%dx, %%es"
        : "+S"(source), "+D"(target), "+c"(words)
        : [seg] "r"(segment)
        : "dx", "memory");
    asm volatile("mov %%es, %%dx\n\tmov %w[seg], %%es\n\trep stosw\n\tmov %%dx, %%es"
                 : "+D"(target), "+c"(columns)
                 : [seg] "r"(segment), "a"(blank)
                 : "dx", "memory");
}

void Put(uint8_t character) {
    uint8_t column = BiosByte(CursorColumn);
    uint8_t row = BiosByte(CursorRow);
    uint8_t columns = WindowColumns();
    uint16_t cell = static_cast<uint16_t>((row * columns + column) * 2);
    dos::PokeWord(TextSegment(), cell, static_cast<uint16_t>(TextColour << 8 | character));
    if (++column < columns) {
        SetBiosByte(CursorColumn, column);
        return;
    }
    // Wrap as soon as the last column is written.
    SetBiosByte(CursorColumn, 0);
    NewLine();
}

// Any keystrokes still waiting in the BIOS buffer are dropped.
void DiscardKeys() {
    PendingScan = 0;
    while (KeyPressed()) {
        uint16_t ax = 0x0000;
        asm volatile("int $0x16" : "+a"(ax) : : "memory", "cc");
    }
}

[[noreturn]] void ActOnBreak() {
    BreakRequested = 0;
    DiscardKeys();
    ConsoleWrite("^C");
    SetBiosByte(CursorColumn, 0);
    NewLine();
    MoveHardwareCursor();
    End(255);
}

// Without a VGA the demo would wait for a retrace bit that never moves. A VGA's BIOS answers
// function 1Ah with AL = 1Ah and the active display in BL: 07h (monochrome) or 08h (colour), both
// analogue; older adapters' BIOSes leave AL alone or give other displays.
bool HaveVga() {
    uint16_t ax = 0x1A00, bx = 0;
    asm volatile("push %%bp\n\tint $0x10\n\tpop %%bp"
                 : "+a"(ax), "+b"(bx)
                 :
                 : "cx", "dx", "si", "di", "memory", "cc");
    uint8_t display = static_cast<uint8_t>(bx);
    return static_cast<uint8_t>(ax) == 0x1A && (display == 0x07 || display == 0x08);
}

}  // namespace

void PlatformStartUp() {
    ForgetSurface();
    // Before anything is taken over, so that nothing needs giving back.
    if (!HaveVga()) {
        dos::WriteText(StandardOutput, "This program needs a VGA display.\r\n");
        dos::Exit(NoVgaExitCode);
    }
    // Keep the image and its stack; the rest of the block goes back to DOS for the heap.
    uint16_t paragraphs = dos::Near(__program_paragraphs);
    if (!dos::ResizeOwnBlock(paragraphs)) {
        dos::WriteText(StandardOutput, "Not enough memory\r\n");
        dos::Exit(8);
    }
    SavedBreak = dos::GetVector(BreakVector);
    SavedControlC = dos::GetVector(ControlCVector);
    uint16_t cs = dos::DataSegment();
    VectorsTaken = true;
    dos::SetVector(BreakVector, {dos::Near(reinterpret_cast<const void*>(&DosBreakHandler)), cs});
    dos::SetVector(ControlCVector,
                   {dos::Near(reinterpret_cast<const void*>(&DosControlCHandler)), cs});
    ConsoleStartUp();
}

uint8_t PortIn(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %0" : "=a"(value) : "d"(port));
    return value;
}

void PortOut(uint16_t port, uint8_t value) {
    asm volatile("outb %0, %w1" : : "a"(value), "d"(port));
    // The VGA's sequencer and graphics registers change how display memory is reached; its DAC
    // does not.
    if (port >= 0x3C0 && port <= 0x3CF && (port < 0x3C6 || port > 0x3C9))
        Overwritten(GraphicsSegment, 0x20000);
}

// Mode 13h is set with display memory cleared; any other mode leaves it unknown.
void VideoBiosSetMode(uint8_t mode) {
    VideoBios(mode);
    if (mode == 0x13)
        DisplayCleared();
    else
        Overwritten(GraphicsSegment, 0x20000);
}

// A block holds whatever was there before, and one given back is anyone's again.
FarPointer HeapGet(uint16_t size) {
    uint16_t segment = dos::Allocate(static_cast<uint16_t>((size + 15u) >> 4));
    if (!segment) RunError(203, __builtin_return_address(0));
    Overwritten(segment, size);
    return {0, segment};
}

void HeapFree(FarPointer block, uint16_t size) {
    Overwritten(block.Segment, size);
    if (block.Offset != 0 || !dos::Free(block.Segment)) RunError(204, __builtin_return_address(0));
}

bool KeyPressed() {
    if (PendingScan) return true;
    bool none;
    uint16_t ax = 0x0100;
    asm volatile("int $0x16" : "+a"(ax), "=@ccz"(none) : : "memory");
    return !none;
}

uint8_t ReadKey() {
    uint8_t character;
    if (PendingScan) {
        character = PendingScan;
        PendingScan = 0;
    } else {
        uint16_t ax = 0x0000;
        asm volatile("int $0x16" : "+a"(ax) : : "memory", "cc");
        character = static_cast<uint8_t>(ax);
        uint8_t scan = static_cast<uint8_t>(ax >> 8);
        // An extended key: no character (or E0h from the enhanced keys), then its scan code.
        if ((character == 0 || character == 0xE0) && scan != 0) {
            character = 0;
            PendingScan = scan;
        }
    }
    if (BreakRequested) ActOnBreak();
    return character;
}

void ConsoleWrite(const char* text) {
    Overwritten(TextSegment(), 0x8000);
    while (*text) Put(static_cast<uint8_t>(*text++));
    MoveHardwareCursor();
}

void ConsoleLineEnd() {
    SetBiosByte(CursorColumn, 0);
    NewLine();
    MoveHardwareCursor();
    if (BreakRequested) ActOnBreak();
}

void ConsoleCheck() {}  // the text screen cannot fail

void Randomize() {
    uint16_t cx, dx;
    asm volatile("int $0x21" : "=c"(cx), "=d"(dx) : "a"(uint16_t{0x2C00}) : "memory");
    // Hours, minutes, seconds and hundredths.
    RandomState = uint32_t{cx} << 16 | dx;
}

uint16_t Random(uint16_t range) {
    RandomState = RandomState * 1664525u + 1013904223u;
    return static_cast<uint16_t>((RandomState >> 16) * range >> 16);
}

void Halt(uint8_t exitCode) {
    End(exitCode);
}
