// Scan conversion of a four-sided face into runs of pixels to which the face's colour is added.
#pragma once

#include <cstdint>

#include "platform/video_memory.h"

struct EdgeLimits {
    int16_t Left;   // smallest column an edge reached on this row; 320 when none did
    int16_t Right;  // largest column an edge reached on this row; 0 when none did
};

constexpr int EdgeRows = Mode13hHeight;  // one entry per screen row
extern EdgeLimits EdgeTable[EdgeRows];

void FillQuad(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t x4,
              int16_t y4, uint8_t colour, uint16_t surface);
void ScanEdge(int16_t xa, int16_t ya, int16_t xb, int16_t yb);
void AddSpan(int16_t left, int16_t right, int16_t y, uint8_t colour, uint16_t surface);
