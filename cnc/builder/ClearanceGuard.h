#pragma once

// How much further than the tool's radius the offsets that place a tool
// beside the part reach: outlines are offset on a grid of 1/2048 mm and
// thinned by up to a thousandth of a millimetre afterwards, and neither may
// bring the tool nearer the part than its radius.
inline constexpr float ClearanceGuard = 1.0f / 1024.0f;
