#pragma once

class ShapeSelection;

// Whether the selection is one bitmap and one closed shape (or group) that can
// crop it: neither linked yet, and the shape cut, if at all, by a profile.
bool CanCropBitmap(const ShapeSelection& selection);
