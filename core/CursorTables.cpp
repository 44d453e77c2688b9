#include "core/CursorTables.h"

#include <QPixmap>

#include <cmath>

const std::array<ToolCursorRecord, ToolCursorRecordCount> ToolCursorTable { {
    { 0, ":/res/icons/PointCursor.png", 16, 16 },
    { 4, ":/res/icons/PointCursor-Fillet.png", 16, 16 },
    { 6, ":/res/icons/FilletCursor-NoSpace.png", 16, 16 },
    { 5, ":/res/icons/FilletCursor-NoCurved.png", 16, 16 },
    { 7, ":/res/icons/PointCursor-Corner.png", 16, 16 },
    { 1, ":/res/icons/IntersectionCursor.png", 16, 16 },
    { 2, ":/res/icons/LineCursor.png", 16, 16 },
    { 3, ":/res/icons/LineCenter.png", 16, 16 },
    { 8, ":/res/icons/BendCursor.png", 16, 10 },
    { 9, ":/res/icons/Cursor-TwoPointRot.png", 2, 2 },
    { 10, ":/res/icons/CursorInvalid.png", 8, 8 },
    { 11, ":/res/icons/CursorInsertTab.png", 8, 8 },
    { 12, ":/res/icons/CursorMoveTab.png", 8, 8 },
    { 13, ":/res/icons/TrimCursor.png", 11, 11 },
    { 14, "", 8, 8 },
    { 15, ":/res/icons/barcode.png", 0, 0 },
    { 16, ":/res/icons/braille.png", 0, 0 },
} };

const char* const RotationCursorPicture = ":/res/icons/cursor_rotate_lowerleft_128.png";
const char* const RotationHandlePicture = ":/res/icons/rotate-128.png";

namespace {

bool filled = false;

} // namespace

// Cursors need the GUI classes, so the arrays are made on first use rather
// than during static initialisation.
std::array<QCursor, ToolCursorCount>& ToolCursors()
{
    static std::array<QCursor, ToolCursorCount> cursors;
    return cursors;
}

std::array<QCursor, ToolCursorCount>& ToolCursorsInverted()
{
    static std::array<QCursor, ToolCursorCount> cursors;
    return cursors;
}

std::array<QCursor, 4>& RotationCursors()
{
    static std::array<QCursor, 4> cursors;
    return cursors;
}

std::array<QImage, 4>& RotationHandles()
{
    static std::array<QImage, 4> images;
    return images;
}

bool ToolCursorsFilled()
{
    return filled;
}

void ResetToolCursors()
{
    filled = false;
}

void FillToolCursors(float scale, qreal devicePixelRatio)
{
    if (filled) return;
    filled = true;
    if (!(devicePixelRatio > 0)) devicePixelRatio = 1.0;
    auto& normal = ToolCursors();
    auto& inverted = ToolCursorsInverted();
    for (const ToolCursorRecord& record : ToolCursorTable) {
        if (record.id == TextCursorId || !*record.path) continue;
        QImage picture(QString::fromLatin1(record.path));
        if (picture.isNull()) continue;
        // The device size is the picture's pixels times the ratio; the scale
        // applies on top, and the hot spot stays in logical pixels.
        const QSize size(int(picture.width() * devicePixelRatio * scale),
            int(picture.height() * devicePixelRatio * scale));
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        picture.setDevicePixelRatio(devicePixelRatio);
        const int hotX = int(record.hotX * scale), hotY = int(record.hotY * scale);
        normal[record.id] = QCursor(QPixmap::fromImage(picture), hotX, hotY);
        QImage negative = picture.convertToFormat(QImage::Format_ARGB32);
        negative.invertPixels(QImage::InvertRgb);
        negative.setDevicePixelRatio(devicePixelRatio);
        inverted[record.id] = QCursor(QPixmap::fromImage(negative), hotX, hotY);
    }
    normal[TextCursorId] = inverted[TextCursorId] = QCursor(Qt::IBeamCursor);
    normal[ArrowCursorId] = inverted[ArrowCursorId] = QCursor(Qt::ArrowCursor);
}
