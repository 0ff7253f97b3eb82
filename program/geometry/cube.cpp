#include "program/geometry/cube.h"

#include "platform/platform.h"
#include "program/geometry/sine_table.h"
#include "program/raster/quad_fill.h"

// The cube of edge 100 about the origin; each corner is stored once in each of its three faces.
constexpr Model CubeModel = {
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

// For each of the cube's 24 vertex entries, the first entry that holds the same corner.
struct Corners {
    int8_t First[24];
};
constexpr Corners FindCorners(const Model& model) {
    Corners corners{};
    for (int i = 0; i < 24; ++i) {
        corners.First[i] = static_cast<int8_t>(i);
        for (int j = 0; j < i; ++j)
            if (model[j * 3] == model[i * 3] && model[j * 3 + 1] == model[i * 3 + 1] &&
                model[j * 3 + 2] == model[i * 3 + 2]) {
                corners.First[i] = static_cast<int8_t>(j);
                break;
            }
    }
    return corners;
}
constexpr Corners CubeCorners = FindCorners(CubeModel);

bool SameEntry(const Model& values, int a, int b) {
    return values[a] == values[b] && values[a + 1] == values[b + 1] &&
           values[a + 2] == values[b + 2];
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
    // The cube stores each corner in three faces. An entry equal to an earlier one of the same
    // corner is not rotated or projected again: it takes that entry's values.
    int8_t from[24];  // the entry whose values each one has: itself, or an earlier equal one
    for (int16_t face = 1; face <= 6; ++face) {
        for (int16_t vertex = 1; vertex <= 4; ++vertex) {
            int point = Index(face, vertex) / 3, earlier = CubeCorners.First[point];
            int16_t* r = &RotatedVertices[point * 3];
            if (earlier != point && SameEntry(model, point * 3, earlier * 3)) {
                from[point] = static_cast<int8_t>(earlier);
                r[0] = RotatedVertices[earlier * 3];
                r[1] = RotatedVertices[earlier * 3 + 1];
                r[2] = RotatedVertices[earlier * 3 + 2];
                continue;
            }
            from[point] = static_cast<int8_t>(point);
            LoadVertex(model, face, vertex);
            RotateVertex();
            r[0] = VertexX;
            r[1] = VertexY;
            r[2] = VertexZ;
        }
    }
    int16_t sx[24], sy[24];
    for (int16_t face = 1; face <= 6; ++face) {
        for (int16_t vertex = 1; vertex <= 4; ++vertex) {
            int point = Index(face, vertex) / 3;
            if (from[point] != point) {
                sx[point] = sx[from[point]];
                sy[point] = sy[from[point]];
                continue;
            }
            const int16_t* r = &RotatedVertices[point * 3];
            int16_t depth = Wrap(r[2] - CameraZ);
            sx[point] = Project(r[0], depth, centreX);
            sy[point] = Project(r[1], depth, centreY);
        }
        int at = (face - 1) * 4;
        FillQuad(sx[at], sy[at], sx[at + 1], sy[at + 1], sx[at + 2], sy[at + 2], sx[at + 3],
                 sy[at + 3], static_cast<uint8_t>(face), surface);
    }
}
