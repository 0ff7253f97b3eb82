// Trigonometry in 8.8 fixed point: a 256-entry sine table (angles in 1/256 turn) and the three
// rotation angles with their cached sines and cosines.
#pragma once

#include <cstdint>

extern int16_t SineTable[256];
extern uint8_t AngleX;
extern uint8_t AngleY;
extern uint8_t AngleZ;
extern int16_t SinX, CosX, SinY, CosY, SinZ, CosZ;

void BuildSineTable();
void AdvanceAngles(int16_t stepX, int16_t stepY, int16_t stepZ);
