// The options of a run that the capture tool and the web page share, with one meaning and one
// range each: the start angles, the pass in which Escape is read, the heap's size.
#pragma once

#include <cstdint>
#include <string_view>

constexpr long MostFrames = 100'000'000;  // --frames and --break-at: 1..MostFrames
constexpr long MostMemory = 0xFFFFFFF;    // --memory: 0..MostMemory bytes

// A whole decimal number in low..high, and nothing else.
bool ParseWhole(std::string_view text, long low, long high, long& out);

// "X,Y,Z": three start angles, each 0..254.
bool ParseAngles(std::string_view text, uint8_t angles[3]);
