// The demo's scene: where the camera is, where the cube's centre is drawn, how far the angles
// turn each frame. The frame loop, the benchmarks and the DOS helpers that draw its frames all
// take it from here.
#pragma once

#include <cstdint>

constexpr int16_t SceneCameraZ = -350;
constexpr int16_t SceneCentreX = 160, SceneCentreY = 100;  // the middle of mode 13h's screen
constexpr int16_t SceneStepX = 3, SceneStepY = 1, SceneStepZ = 2;  // in 1/256 of a turn
