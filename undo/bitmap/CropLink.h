#pragma once

class BitmapShape;
class Shape;
struct Matrix2;

// Attaching and detaching a bitmap's crop boundary, shared by the crop steps:
// both directions of the link with their flags and the project's record,
// then the crop is drawn again.
namespace CropLink {

void Attach(BitmapShape* bitmap, Shape* crop);
// The bitmap takes the given transform back.
void Detach(BitmapShape* bitmap, Shape* crop, const Matrix2& transform);

} // namespace CropLink
