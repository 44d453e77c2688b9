#pragma once

#include <cstdint>

// The pseudo-random sequence of texture patterns: a linear congruential
// generator with 15-bit output, the same on every platform, so that one set of
// settings gives one pattern wherever it is built.
class TextureRandom
{
public:
    explicit TextureRandom(std::uint32_t seed = 1)
        : state(seed)
    {
    }

    void Seed(std::uint32_t seed) { state = seed; }
    // 0 to 32767.
    int Next()
    {
        state = state * 1103515245u + 12345u;
        return int((state / 65536u) % 32768u);
    }
    // 0 to 1, both included.
    double Draw() { return Next() / 32767.0; }

private:
    std::uint32_t state;
};
