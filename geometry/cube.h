// The cube model, its rotation in 8.8 fixed point and its perspective projection.
#pragma once

#include <cstdint>

// 6 faces x 4 vertices x (x, y, z), face-major; the vertices of a face run around it.
constexpr int ModelSize = 72;
using Model = int16_t[ModelSize];

extern const Model CubeModel;
extern Model RotatedVertices;
extern int16_t VertexX, VertexY, VertexZ;
extern int16_t CameraZ;

void LoadVertex(const Model& model, int16_t face, int16_t vertex);
void RotateVertex();
void DrawObject(const Model& model, uint16_t surface, int16_t centreX, int16_t centreY);
