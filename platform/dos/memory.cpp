// The memory operations on a real PC, and what they know of the memory they write: the surface
// last filled whole (the frame buffer, cleared every frame) and the segment it was last copied to
// whole (the screen). A clear of that surface then rewrites only the rows and columns drawn since
// the clear before, a copy only what can have changed since the copy before, and an addition goes
// four bytes at a time wherever no byte of its row can pass 255. Anything they cannot follow (a
// write from elsewhere, a mode set, a block of memory taken or given back) makes them forget, and
// the next clear or copy is whole again. Every byte comes out as the plain operation leaves it.
#include "platform/dos/memory.h"

#include "platform/platform.h"
#include "platform/video_memory.h"

namespace {
constexpr uint16_t SurfaceBytes = Mode13hSize;
constexpr uint16_t Rows = Mode13hHeight;
constexpr uint16_t RowBytes = Mode13hWidth;
}  // namespace

extern "C" {
// A bound on every byte of each row of the known surface: its fill, plus every value added to
// the row since. Five rows more than the surface, always at 255, catch offsets past its end.
alignas(4) PROGRAM_VARIABLE uint8_t RowHeadroom[Rows + 5];
// The columns [DrawnLeft, DrawnRight) of every byte that an addition changed since the fill, in
// the rows whose headroom is above the fill.
PROGRAM_VARIABLE uint16_t DrawnLeft;
PROGRAM_VARIABLE uint32_t DrawnRight;
// The surface they know, whose segment FS holds: 0 when none is known, and then every row's
// headroom is 255, so that no addition takes the fast way (one of 0 changes nothing either way).
PROGRAM_VARIABLE uint16_t KnownSurface;

// memory.S
void AddBytesInFs();
void AddRowSlowly();
void FillRows();
void CopyRows();
}

namespace {

// Whether a surface is known; every byte of it outside what was drawn since holds KnownFill.
PROGRAM_VARIABLE bool SurfaceKnown;
PROGRAM_VARIABLE uint8_t KnownFill;

// Rows [Top, Bottom] and byte columns [Left, Right), each a multiple of 4; none when Right is
// not past Left.
struct Area {
    uint16_t Top, Bottom, Left, Right;
};

bool Empty(const Area& a) {
    return a.Right <= a.Left;
}

Area Union(const Area& a, const Area& b) {
    if (Empty(a)) return b;
    if (Empty(b)) return a;
    return {a.Top < b.Top ? a.Top : b.Top, a.Bottom > b.Bottom ? a.Bottom : b.Bottom,
            a.Left < b.Left ? a.Left : b.Left, a.Right > b.Right ? a.Right : b.Right};
}

// The segment the surface was last copied to whole: unknown, filled with MirrorFill throughout
// (display memory after the mode set), or equal to the surface outside Pending and what was
// drawn since the last clear.
enum : uint8_t { MirrorUnknown, MirrorFilled, MirrorOfSurface };
PROGRAM_VARIABLE uint16_t Mirror;
PROGRAM_VARIABLE uint8_t MirrorState;
PROGRAM_VARIABLE uint8_t MirrorFill;
PROGRAM_VARIABLE Area Pending;

void SetFs(uint16_t segment) {
    asm volatile("mov %0, %%fs" : : "rm"(segment));
}

void SetHeadroom(uint16_t first, uint16_t count, uint8_t bound) {
    uint16_t at = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(RowHeadroom + first));
    asm volatile("rep stosb" : "+D"(at), "+c"(count) : "a"(bound) : "memory");
}

// Whether the segment's bytes from offset 0 on, as many as given, meet a surface's 64,000.
bool Meets(uint16_t segment, uint32_t bytes, uint16_t surface) {
    uint32_t from = uint32_t{segment} << 4, start = uint32_t{surface} << 4;
    return from < start + SurfaceBytes && start < from + bytes;
}

// The rows drawn since the clear (their headroom is above the fill), with the columns drawn. The
// headroom is scanned four rows at a time, from each end.
Area Drawn() {
    uint16_t left = DrawnLeft & ~3u;
    uint16_t right = static_cast<uint16_t>((DrawnRight + 3) & ~3u);
    if (right <= left) return {};
    uint32_t fill = KnownFill * 0x01010101u;
    uint16_t at = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(RowHeadroom)), count = Rows / 4;
    bool same;
    asm("repe scasl" : "+D"(at), "+c"(count), "=@ccz"(same) : "a"(fill), "m"(RowHeadroom));
    if (same) return {};
    uint16_t word = static_cast<uint16_t>(Rows / 4 - 1 - count);
    uint32_t found;
    __builtin_memcpy(&found, RowHeadroom + word * 4, 4);
    uint16_t top = static_cast<uint16_t>(word * 4 + __builtin_ctz(found ^ fill) / 8);
    at = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(RowHeadroom + Rows - 4));
    count = Rows / 4;
    asm("std\n\trepe scasl\n\tcld" : "+D"(at), "+c"(count) : "a"(fill), "m"(RowHeadroom) : "cc");
    __builtin_memcpy(&found, RowHeadroom + count * 4, 4);
    uint16_t bottom = static_cast<uint16_t>(count * 4 + (31 - __builtin_clz(found ^ fill)) / 8);
    return {top, bottom, left, right};
}

// The headroom of the area's rows back to the fill: whole doublewords of it, as the rows about
// them hold the fill's already.
void ResetHeadroom(const Area& a, uint8_t fill) {
    uint16_t from = a.Top & ~3u, to = static_cast<uint16_t>((a.Bottom + 4) & ~3u);
    if (to > Rows) to = Rows;
    uint16_t at = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(RowHeadroom + from));
    uint16_t count = static_cast<uint16_t>((to - from) / 4);
    asm volatile("rep stosl" : "+D"(at), "+c"(count) : "a"(fill * 0x01010101u) : "memory");
}

uint16_t Start(const Area& a) {
    return static_cast<uint16_t>(a.Top * RowBytes + a.Left);
}

// The area's rows, each a run of doublewords; ES is DS again afterwards, as the compiler expects.
void FillArea(uint16_t segment, const Area& a, uint32_t pattern) {
    uint16_t at = Start(a), rows = static_cast<uint16_t>(a.Bottom - a.Top + 1);
    uint16_t width = static_cast<uint16_t>(a.Right - a.Left);
    asm volatile("mov %[seg], %%es\n\tcallw FillRows\n\tmov %%ds, %%cx\n\tmov %%cx, %%es"
                 : "+D"(at), "+S"(rows)
                 : [seg] "rm"(segment), "a"(pattern), "d"(uint16_t(width / 4)),
                   "b"(uint16_t(RowBytes - width))
                 : "ecx", "memory", "cc");
}

// From the known surface (FS) to the segment.
void CopyArea(uint16_t segment, const Area& a) {
    uint16_t at = Start(a), to = at, rows = static_cast<uint16_t>(a.Bottom - a.Top + 1);
    uint16_t width = static_cast<uint16_t>(a.Right - a.Left);
    asm volatile("mov %[seg], %%es\n\tcallw CopyRows\n\tmov %%ds, %%cx\n\tmov %%cx, %%es"
                 : "+S"(at), "+D"(to), "+a"(rows)
                 : [seg] "rm"(segment), "d"(uint16_t(width / 4)), "b"(uint16_t(RowBytes - width))
                 : "ecx", "memory", "cc");
}

// A surface just filled whole with one byte.
void Know(uint16_t segment, uint8_t fill) {
    SurfaceKnown = true;
    KnownSurface = segment;
    SetFs(segment);
    KnownFill = fill;
    SetHeadroom(0, Rows, fill);
    DrawnLeft = RowBytes;
    DrawnRight = 0;
    // Display memory just cleared to the same byte now equals it throughout.
    if (MirrorState == MirrorFilled && MirrorFill == fill &&
        !Meets(Mirror, SurfaceBytes, segment)) {
        MirrorState = MirrorOfSurface;
        Pending = {};
    } else if (MirrorState == MirrorOfSurface) {
        MirrorState = MirrorUnknown;
    }
}

// The plain operations: the same bytes in the same upward order.

// Pairs of words as one 32-bit store each (the 386 does a word and a doubleword in the same
// time), and the odd word last.
void FillAll(uint16_t segment, uint16_t value, uint16_t count) {
    uint16_t target = 0;
    uint32_t pair = uint32_t{value} << 16 | value;
    uint16_t pairs = count >> 1;
    asm volatile(
        "mov %%es, %%dx\n\tmov %w[seg], %%es\n\trep stosl\n\ttest $1, %b[odd]\n\tjz 1f\n\t"
        "stosw\n1:\tmov %%dx, %%es"
        : "+c"(pairs), "+D"(target)
        : [seg] "r"(segment), "a"(pair), [odd] "q"(count)
        : "dx", "memory", "cc");
}

void MoveAll(uint16_t source, uint16_t destination, uint16_t count) {
    uint16_t from = 0, to = 0;
    asm volatile(
        "mov %%ds, %%dx\n\tmov %w[dst], %%es\n\tmov %w[src], %%ds\n\trep movsl\n\t"
        "mov %%dx, %%ds\n\tmov %%dx, %%es"
        : "+c"(count), "+S"(from), "+D"(to)
        : [src] "r"(source), [dst] "r"(destination)
        : "dx", "memory");
}

// Any run of any segment, byte by byte; FS is the known surface's again afterwards.
[[gnu::noinline]] void AddAnywhere(uint16_t segment, uint16_t offset, uint16_t count,
                                   uint8_t value) {
    SetFs(segment);
    asm volatile("callw AddBytesInFs" : "+D"(offset), "+c"(count) : "a"(value) : "memory", "cc");
    SetFs(KnownSurface);
    Overwritten(segment, 0x10000);
}

}  // namespace

// A run of another segment that AddRowSlowly leaves to the plain way (its arguments as the C++
// calling convention has them, from memory.S).
extern "C" void AddToRowElsewhere(uint16_t segment, uint32_t column, uint16_t row, uint16_t count,
                                  uint8_t value) {
    AddAnywhere(segment, static_cast<uint16_t>(row * RowBytes + column), count, value);
}

extern "C" void ForgetSurface() {
    SurfaceKnown = false;
    KnownSurface = 0;
    SetFs(0);
    SetHeadroom(0, Rows + 5, 255);
    if (MirrorState == MirrorOfSurface) MirrorState = MirrorUnknown;
}

void Overwritten(uint16_t segment, uint32_t bytes) {
    if (SurfaceKnown && Meets(segment, bytes, KnownSurface)) ForgetSurface();
    if (Meets(segment, bytes, Mirror)) MirrorState = MirrorUnknown;
}

void DisplayCleared() {
    Overwritten(GraphicsSegment, 0x20000);
    Mirror = GraphicsSegment;
    MirrorState = MirrorFilled;
    MirrorFill = 0;
}

void FillWords(uint16_t segment, uint16_t value, uint16_t count) {
    uint8_t low = static_cast<uint8_t>(value), high = static_cast<uint8_t>(value >> 8);
    bool whole = count == SurfaceBytes / 2 && low == high;
    if (whole && SurfaceKnown && segment == KnownSurface && low == KnownFill) {
        // Only what was drawn since differs from the fill; the mirror may now differ there too.
        Area drawn = Drawn();
        if (!Empty(drawn)) {
            FillArea(segment, drawn, uint32_t{value} << 16 | value);
            ResetHeadroom(drawn, low);
        }
        Pending = Union(Pending, drawn);
        DrawnLeft = RowBytes;
        DrawnRight = 0;
        return;
    }
    FillAll(segment, value, count);
    Overwritten(segment, uint32_t{count} * 2);
    if (whole) Know(segment, low);
}

void MoveDwords(uint16_t source, uint16_t destination, uint16_t count) {
    bool whole = count == SurfaceBytes / 4 && SurfaceKnown && source == KnownSurface;
    if (whole && destination == Mirror &&
        (MirrorState == MirrorOfSurface ||
         (MirrorState == MirrorFilled && MirrorFill == KnownFill))) {
        // The mirror differs from the surface only where the surface was drawn or cleared since.
        if (MirrorState == MirrorFilled) Pending = {};
        Area changed = Union(Pending, Drawn());
        if (!Empty(changed)) CopyArea(destination, changed);
        Pending = {};
        MirrorState = MirrorOfSurface;
        return;
    }
    MoveAll(source, destination, count);
    Overwritten(destination, uint32_t{count} * 4);
    if (whole && SurfaceKnown) {
        Mirror = destination;
        MirrorState = MirrorOfSurface;
        Pending = {};
    }
}

// Inlined into the filler's row loop at link time. A run of the known surface whose row's bound
// shows that no byte can pass 255, within its row, joins the drawn columns and is added four
// bytes at a time, with one call into the unrolled additions; anything else goes to AddRowSlowly.
// The filler's rows are 0 to 199, so the compiler drops that test.
void AddToRow(uint16_t segment, uint16_t row, uint16_t column, uint16_t count, uint8_t value) {
    if (row >= Rows) [[unlikely]] {
        AddAnywhere(segment, static_cast<uint16_t>(row * RowBytes + column), count, value);
        return;
    }
    uint32_t at = column, index = row;
    asm volatile(
        "movzwl %%cx, %%ecx\n\t"
        "cmpw KnownSurface, %%dx\n\t"
        "jne 8f\n\t"
        "addb %%bl, RowHeadroom(%%esi)\n\t"
        "jc 7f\n\t"
        "cmpw DrawnLeft, %%ax\n\t"
        "jae 1f\n\t"
        "movw %%ax, DrawnLeft\n"
        "1:\taddl %%ecx, %%eax\n\t"
        "cmpl DrawnRight, %%eax\n\t"
        "jbe 2f\n\t"
        "cmpl $320, %%eax\n\t"
        "ja 9f\n\t"
        "movl %%eax, DrawnRight\n"
        "2:\timulw $320, %%si, %%di\n\t"
        "addw %%ax, %%di\n\t"
        "callw *DwordEntries(,%%ecx,2)\n"
        "3:\n\t"
        ".pushsection .text.unlikely\n"
        "9:\tsubl %%ecx, %%eax\n"  // the column again
        "7:\n"                     // the bound that carried is forgotten with the rest
        "8:\tcallw AddRowSlowly\n\t"
        "jmp 3b\n\t"
        ".popsection"
        : "+a"(at), "+c"(count)
        : "d"(segment), "S"(index), "b"(value * 0x01010101u)
        : "edi", "memory", "cc");
}

// Within the surface, row by row; anything else byte by byte.
void AddToBytes(uint16_t segment, uint16_t offset, uint16_t count, uint8_t value) {
    if (segment != KnownSurface || uint32_t{offset} + count > SurfaceBytes) {
        AddAnywhere(segment, offset, count, value);
        return;
    }
    uint16_t row = offset / RowBytes, column = offset % RowBytes;
    while (count) {
        uint16_t n = static_cast<uint16_t>(RowBytes - column);
        if (n > count) n = count;
        AddToRow(segment, row++, column, n, value);
        count = static_cast<uint16_t>(count - n);
        column = 0;
    }
}
