// The display adapter and the off-screen frame: mode switches, the face palette, the wait for
// vertical retrace, and the frame buffer with its clear and its copy to the screen.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "platform/video_memory.h"

constexpr uint16_t VideoSegment = GraphicsSegment;  // VideoMemory: what the adapter shows
constexpr uint16_t SurfaceSize = Mode13hSize;       // a surface is mode 13h's picture
constexpr uint16_t SurfaceWidth = Mode13hWidth;
constexpr uint16_t SurfaceHeight = Mode13hHeight;

extern FarPointer BackBuffer;   // the heap block; kept only to give it back
extern uint16_t BufferSegment;  // designates BackBuffer: its pixel (0, 0) is offset 0

void AllocateBuffer();
void ReleaseBuffer();
void SetVideoMode(uint8_t mode);
void WaitRetrace();
void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void LoadFacePalette();
void ClearBuffer(uint8_t colour, uint16_t surface);
void CopyBuffer(uint16_t source, uint16_t destination);
