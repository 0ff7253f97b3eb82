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
// A rotated coordinate's place on the screen, at depth (z less CameraZ) from the camera, in the
// 16-bit arithmetic of the frame loop: the product wraps, the division truncates toward zero.
inline int16_t Project(int16_t value, int16_t depth, int16_t centre) {
    int16_t scaled = static_cast<int16_t>(static_cast<uint16_t>(value * 256));
    return static_cast<int16_t>(static_cast<uint16_t>(scaled / depth + centre));
}
void DrawObject(const Model& model, uint16_t surface, int16_t centreX, int16_t centreY);
