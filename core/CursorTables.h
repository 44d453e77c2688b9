#pragma once

#include <QCursor>
#include <QImage>

#include <array>

// One picture cursor of the design tools: id, resource picture and hot spot
// in pixels of the picture. An empty path marks a cursor that is not made
// from a picture.
struct ToolCursorRecord
{
    qint32 id;
    const char* path;
    qint32 hotX;
    qint32 hotY;
};

constexpr int ToolCursorRecordCount = 17;
constexpr int ToolCursorCount = 18;
constexpr int TextCursorId = 14;
constexpr int ArrowCursorId = 17;

extern const std::array<ToolCursorRecord, ToolCursorRecordCount> ToolCursorTable;

// Indexed by cursor id; arrows until FillToolCursors has run. The second array
// holds the same cursors with inverted colours, for dark backgrounds.
std::array<QCursor, ToolCursorCount>& ToolCursors();
std::array<QCursor, ToolCursorCount>& ToolCursorsInverted();

// Makes every cursor from its table picture and hot spot, both scaled by
// scale (the node cursor size preference: 0.66, 0.75, 1.0 or 1.25); id 14
// becomes the I-beam and id 17 the arrow in both arrays. The pictures get
// the screen's device pixel ratio, so a picture of 32 pixels at ratio 2 and
// scale 1 is 64 device pixels wide with its hot spot where it was; sizes and
// hot spots are truncated to whole pixels. Runs once; later calls do nothing
// until ResetToolCursors. A picture that does not load leaves the arrow in
// place.
void FillToolCursors(float scale, qreal devicePixelRatio = 1.0);
bool ToolCursorsFilled();
// Marks the cursors for rebuilding by the next FillToolCursors (the cursor
// size preference changed); the cursors already made stay usable.
void ResetToolCursors();

// Rotation cursor and handle in the four mirror forms: as is, mirrored
// horizontally, vertically, and both ways. Filled by the design tools.
std::array<QCursor, 4>& RotationCursors();
std::array<QImage, 4>& RotationHandles();
extern const char* const RotationCursorPicture;
extern const char* const RotationHandlePicture;
