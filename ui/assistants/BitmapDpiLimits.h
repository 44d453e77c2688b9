#pragma once

// The highest resolution (dots per inch) at which shapes spanning
// width x height millimetres still make a raster of at most 2^30 pixels with
// no side over 32768 pixels, never above 2000. A zero extent sets no limit of
// its own: the other side and the cap decide.
int MaximumBitmapDpi(float widthMm, float heightMm);

inline constexpr int MinimumBitmapDpi = 10;
