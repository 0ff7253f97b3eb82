#include "program/geometry/cube.h"

#include "platform/platform.h"
#include "program/geometry/sine_table.h"
#include "program/raster/quad_fill.h"

// The cube of edge 100 about the origin; each corner is stored once in each of its three faces.
const Model CubeModel = {
    -50, -50, 50,  -50, 50,  50,  50,  50,  50,  50,  -50, 50,   // 1: z = +50
    -50, -50, -50, -50, 50,  -50, 50,  50,  -50, 50,  -50, -50,  // 2: z = -50
    -50, -50, -50, -50, 50,  -50, -50, 50,  50,  -50, -50, 50,   // 3: x = -50
    50,  -50, -50, 50,  50,  -50, 50,  50,  50,  50,  -50, 50,   // 4: x = +50
    50,  -50, 50,  50,  -50, -50, -50, -50, -50, -50, -50, 50,   // 5: y = -50
    50,  50,  50,  50,  50,  -50, -50, 50,  -50, -50, 50,  50,   // 6: y = +50
};

PROGRAM_VARIABLE Model RotatedVertices;
PROGRAM_VARIABLE int16_t VertexX;
PROGRAM_VARIABLE int16_t VertexY;
PROGRAM_VARIABLE int16_t VertexZ;
PROGRAM_VARIABLE int16_t CameraZ;

namespace {

constexpr int Index(int16_t face, int16_t vertex) {
    return ((face - 1) * 4 + (vertex - 1)) * 3;
}

// 16-bit arithmetic as the processor does it: the low 16 bits of every product, sum and
// difference, computed wide so that nothing overflows in C++.
constexpr int16_t Wrap(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}
constexpr int16_t Mul(int16_t a, int16_t b) {
    return Wrap(int32_t{a} * b);
}

// first' = first * cos - second * sin, second' = first * sin + second * cos, each scaled back by
// an arithmetic shift (toward minus infinity).
void Turn(int16_t& first, int16_t& second, int16_t sine, int16_t cosine) {
    int16_t a = static_cast<int16_t>(Wrap(Mul(first, cosine) - Mul(second, sine)) >> 8);
    int16_t b = static_cast<int16_t>(Wrap(Mul(first, sine) + Mul(second, cosine)) >> 8);
    first = a;
    second = b;
}

}  // namespace

void LoadVertex(const Model& model, int16_t face, int16_t vertex) {
    const int16_t* v = &model[Index(face, vertex)];
    VertexX = v[0];
    VertexY = v[1];
    VertexZ = v[2];
}

void RotateVertex() {
    Turn(VertexY, VertexZ, SinX, CosX);
    Turn(VertexX, VertexZ, SinY, CosY);
    Turn(VertexX, VertexY, SinZ, CosZ);
}

void DrawObject(const Model& model, uint16_t surface, int16_t centreX, int16_t centreY) {
    for (int16_t face = 1; face <= 6; ++face) {
        for (int16_t vertex = 1; vertex <= 4; ++vertex) {
            LoadVertex(model, face, vertex);
            RotateVertex();
            int16_t* r = &RotatedVertices[Index(face, vertex)];
            r[0] = VertexX;
            r[1] = VertexY;
            r[2] = VertexZ;
        }
    }
    for (int16_t face = 1; face <= 6; ++face) {
        int16_t sx[4], sy[4];
        for (int16_t vertex = 1; vertex <= 4; ++vertex) {
            const int16_t* r = &RotatedVertices[Index(face, vertex)];
            int16_t depth = Wrap(r[2] - CameraZ);
            sx[vertex - 1] = Project(r[0], depth, centreX);
            sy[vertex - 1] = Project(r[1], depth, centreY);
        }
        FillQuad(sx[0], sy[0], sx[1], sy[1], sx[2], sy[2], sx[3], sy[3], static_cast<uint8_t>(face),
                 surface);
    }
}
