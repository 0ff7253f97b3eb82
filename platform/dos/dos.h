// The DOS and BIOS services that the 16-bit programs use, as thin inline wrappers. Tiny model:
// a near pointer is an offset in the one segment that holds code, data and stack.
#pragma once

#include <cstdint>

namespace dos {

inline uint16_t Near(const void* pointer) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

inline uint16_t DataSegment() {
    uint16_t segment;
    asm("mov %%ds, %0" : "=r"(segment));
    return segment;
}

// Memory of other segments, through ES so that DS stays where the compiler expects it.
inline uint8_t PeekByte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile("mov %%es, %%dx\n\tmov %w1, %%es\n\tmovb %%es:(%%bx), %0\n\tmov %%dx, %%es"
                 : "=a"(value)
                 : "r"(segment), "b"(offset)
                 : "dx", "memory");
    return value;
}

inline uint16_t PeekWord(uint16_t segment, uint16_t offset) {
    uint16_t value;
    asm volatile("mov %%es, %%dx\n\tmov %w1, %%es\n\tmovw %%es:(%%bx), %0\n\tmov %%dx, %%es"
                 : "=a"(value)
                 : "r"(segment), "b"(offset)
                 : "dx", "memory");
    return value;
}

inline void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
    asm volatile("mov %%es, %%dx\n\tmov %w0, %%es\n\tmovb %b2, %%es:(%%bx)\n\tmov %%dx, %%es"
                 :
                 : "r"(segment), "b"(offset), "a"(value)
                 : "dx", "memory");
}

inline void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    asm volatile("mov %%es, %%dx\n\tmov %w0, %%es\n\tmovw %w2, %%es:(%%bx)\n\tmov %%dx, %%es"
                 :
                 : "r"(segment), "b"(offset), "a"(value)
                 : "dx", "memory");
}

// Int 21h function 40h from DS:DX; the number of bytes written, or -1.
inline int32_t WriteFar(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t length) {
    uint16_t result;
    bool failed;
    asm volatile("mov %%ds, %%si\n\tmov %w[seg], %%ds\n\tint $0x21\n\tmov %%si, %%ds"
                 : "=a"(result), "=@ccc"(failed)
                 : "a"(uint16_t{0x4000}), "b"(handle), "c"(length), "d"(offset), [seg] "D"(segment)
                 : "si", "memory");
    return failed ? -1 : result;
}

inline int32_t Write(uint16_t handle, const void* data, uint16_t length) {
    return WriteFar(handle, DataSegment(), Near(data), length);
}

inline void WriteText(uint16_t handle, const char* text) {
    uint16_t length = 0;
    while (text[length]) ++length;
    Write(handle, text, length);
}

// Int 21h function 3Ch: creates or truncates a file; its handle, or -1.
inline int32_t Create(const char* name) {
    uint16_t result;
    bool failed;
    asm volatile("int $0x21"
                 : "=a"(result), "=@ccc"(failed)
                 : "a"(uint16_t{0x3C00}), "c"(uint16_t{0}), "d"(Near(name))
                 : "memory");
    return failed ? -1 : result;
}

inline bool Close(uint16_t handle) {
    bool failed;
    uint16_t ax = 0x3E00;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed) : "b"(handle) : "memory");
    return !failed;
}

[[noreturn]] inline void Exit(uint8_t code) {
    asm volatile("int $0x21" : : "a"(uint16_t(0x4C00 | code)) : "memory");
    __builtin_unreachable();
}

// Interrupt vectors, through int 21h functions 35h and 25h.
struct Vector {
    uint16_t Offset, Segment;
};

inline Vector GetVector(uint8_t number) {
    uint16_t offset, segment;
    asm volatile("mov %%es, %%dx\n\tint $0x21\n\tmov %%es, %1\n\tmov %%dx, %%es"
                 : "=b"(offset), "=r"(segment)
                 : "a"(uint16_t(0x3500 | number))
                 : "dx", "memory");
    return {offset, segment};
}

inline void SetVector(uint8_t number, Vector vector) {
    asm volatile("mov %%ds, %%si\n\tmov %w[seg], %%ds\n\tint $0x21\n\tmov %%si, %%ds"
                 :
                 : "a"(uint16_t(0x2500 | number)), "d"(vector.Offset), [seg] "D"(vector.Segment)
                 : "si", "memory");
}

// Int 21h function 4Ah on our own block (ES = the program segment prefix, which is DS in a .COM).
inline bool ResizeOwnBlock(uint16_t paragraphs) {
    bool failed;
    uint16_t ax = 0x4A00;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed), "+b"(paragraphs) : : "memory");
    return !failed;
}

// Int 21h function 48h: a block of memory; its segment, or 0. With the request refused, BX says
// how many paragraphs the largest free block has.
inline uint16_t Allocate(uint16_t paragraphs, uint16_t* largest = nullptr) {
    uint16_t ax = 0x4800;
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed), "+b"(paragraphs) : : "memory");
    if (largest) *largest = failed ? paragraphs : 0;
    return failed ? 0 : ax;
}

// Int 21h function 49h.
inline bool Free(uint16_t segment) {
    uint16_t ax = 0x4900;
    bool failed;
    asm volatile("mov %%es, %%dx\n\tmov %w[seg], %%es\n\tint $0x21\n\tmov %%dx, %%es"
                 : "+a"(ax), "=@ccc"(failed)
                 : [seg] "b"(segment)
                 : "dx", "memory");
    return !failed;
}

// The command tail from the program segment prefix, as a C string without the leading blank.
inline void CommandTail(char* out, uint16_t capacity) {
    uint16_t psp = DataSegment();
    uint8_t length = PeekByte(psp, 0x80);
    uint16_t at = 0, i = 0;
    while (i < length && PeekByte(psp, uint16_t(0x81 + i)) == ' ') ++i;
    for (; i < length && at + 1 < capacity; ++i) {
        char c = static_cast<char>(PeekByte(psp, uint16_t(0x81 + i)));
        if (c == '\r') break;
        out[at++] = c;
    }
    out[at] = 0;
}

// The BIOS data area: timer ticks since midnight (about 18.2 a second) and the keyboard ring.
constexpr uint16_t BiosDataSegment = 0x40;
inline uint32_t TimerTicks() {
    // Read twice so that a tick between the two halves cannot tear the value.
    uint32_t a, b;
    do {
        a = PeekWord(BiosDataSegment, 0x6C) | uint32_t{PeekWord(BiosDataSegment, 0x6E)} << 16;
        b = PeekWord(BiosDataSegment, 0x6C) | uint32_t{PeekWord(BiosDataSegment, 0x6E)} << 16;
    } while (a != b);
    return a;
}

}  // namespace dos
