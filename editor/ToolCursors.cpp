/*
 * Builds cursors and handle pictures when they are first needed and chooses the cursor for a
 * hovered handle. HandleCursor turns a handle's kind and side bits into a system cursor, a table
 * cursor or a rotate cursor. The rotate cursors and handle pictures are remembered with the
 * settings they were made for and rebuilt when those differ, while the cursor table is filled only
 * if it is not filled yet. This state is shared by all callers and has no locking.
 */
#include "editor/ToolCursors.h"

#include "app/ImageUtils.h"
#include "app/Preferences.h"
#include "core/CursorTables.h"
#include "editor/EditorResources.h"
#include "editor/ToolPreferences.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>

#include <climits>

namespace {

// What the rotate cursors were last made for.
struct RotateCursorState
{
    bool built = false;
    bool dark = false;
    int nodeCursorSize = INT_MIN;
    qreal ratio = 0.0;
};
RotateCursorState rotateState;
qreal handlePictureRatio = 0.0;

// The four mirror forms in the order the core arrays keep them: as is,
// mirrored left-right, top-bottom, both ways.
void FillMirrored(const QImage& image, qreal ratio, std::array<QImage, 4>& out)
{
    out[0] = image;
    out[1] = image.mirrored(true, false);
    out[2] = image.mirrored(false, true);
    out[3] = image.mirrored(true, true);
    for (QImage& i : out)
        i.setDevicePixelRatio(ratio);
}

void BuildRotateCursors(qreal ratio)
{
    InitEditorResources();
    Preferences& prefs = ToolPrefs();
    // Recorded before the picture is loaded, so when loading fails the arrows set below stay in
    // use and the load is not repeated on every call.
    rotateState = { true, prefs.DarkBackground, prefs.NodeCursorSize, ratio };
    QPixmap picture(QString::fromLatin1(RotationCursorPicture));
    if (picture.isNull()) {
        RotationCursors().fill(QCursor(Qt::ArrowCursor));
        return;
    }
    if (prefs.DarkBackground) picture = InvertPixmapLightness(picture);
    // The size is cut to whole logical pixels before the ratio applies: scale 0.66 gives 31, which
    // at ratio 1.5 becomes 46 device pixels.
    const int side = int(int(CursorScaleFor(prefs.NodeCursorSize) * 48) * ratio);
    QImage image = picture.toImage().scaled(side, side, Qt::KeepAspectRatio, Qt::FastTransformation);
    // The hot spot is in logical pixels, hence the division by the ratio: 96 pixels at ratio 2
    // give 24. Being the centre, it suits the mirrored forms too.
    const int hot = int(image.width() / 2 / ratio);
    std::array<QImage, 4> forms;
    FillMirrored(image, ratio, forms);
    // Lower left as drawn; lower right, upper left and upper right mirrored.
    for (int i = 0; i < 4; ++i)
        RotationCursors()[i] = QCursor(QPixmap::fromImage(forms[i]), hot, hot);
}

} // namespace

int NodeMarkerSizeFor(int nodeCursorSize)
{
    switch (nodeCursorSize) {
    case 1:
        return 8;
    case 2:
        return 10;
    case 3:
        return 14;
    default:
        return 6;
    }
}

// Must stay half of NodeMarkerSizeFor for every setting: 6 and 3, 8 and 4, 10 and 5, 14 and 7.
int NodeMarkerHalfSizeFor(int nodeCursorSize)
{
    switch (nodeCursorSize) {
    case 1:
        return 4;
    case 2:
        return 5;
    case 3:
        return 7;
    default:
        return 3;
    }
}

float CursorScaleFor(int nodeCursorSize)
{
    switch (nodeCursorSize) {
    case 1:
        return 0.75f;
    case 2:
        return 1.0f;
    case 3:
        return 1.25f;
    default:
        return 0.66f;
    }
}

void BuildToolCursors(float scale, qreal devicePixelRatio)
{
    // Once the table is filled, a different scale or ratio has no effect here.
    if (ToolCursorsFilled()) return;
    InitEditorResources();
    FillToolCursors(scale, devicePixelRatio);
}

const QCursor& ToolCursorFor(int id, bool dark)
{
    if (id < 0 || id >= ToolCursorCount) id = ArrowCursorId;
    return dark ? ToolCursorsInverted()[id] : ToolCursors()[id];
}

QCursor RotateCursorFor(int corner, qreal devicePixelRatio)
{
    Preferences& prefs = ToolPrefs();
    // One set is kept, so asking for another pixel ratio replaces it.
    if (!rotateState.built || rotateState.dark != prefs.DarkBackground
        || rotateState.nodeCursorSize != prefs.NodeCursorSize || rotateState.ratio != devicePixelRatio)
        BuildRotateCursors(devicePixelRatio);
    switch (corner) {
    case 9:
        return RotationCursors()[0]; // lower left
    case 10:
        return RotationCursors()[1]; // lower right
    case 5:
        return RotationCursors()[2]; // upper left
    default:
        return RotationCursors()[3]; // upper right
    }
}

bool HandleCursor(const HandleMarker& handle, qreal devicePixelRatio, QCursor& cursor)
{
    Preferences& prefs = ToolPrefs();
    // Mirroring one axis swaps the two diagonals on screen and mirroring both swaps them back, so
    // it matters only whether the flags agree.
    const bool mirrorsEqual = prefs.mirrorX == prefs.mirrorY;
    const int bits = handle.corner;
    switch (handle.kind) {
    case HandleMarker::Move:
        cursor = QCursor(Qt::SizeAllCursor);
        return true;
    case HandleMarker::Scale:
        if (bits >= 0 && bits <= 3)
            cursor = QCursor(Qt::SizeHorCursor);
        else if (bits == 4 || bits == 8 || bits == 12)
            cursor = QCursor(Qt::SizeVerCursor);
        else if (bits == 5 || bits == 10)
            cursor = QCursor(mirrorsEqual ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        else if (bits == 6 || bits == 9)
            cursor = QCursor(mirrorsEqual ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor);
        else
            cursor = QCursor(Qt::ArrowCursor);
        return true;
    case HandleMarker::Rotate:
        // Returning false leaves the caller's cursor untouched.
        if (bits != 5 && bits != 6 && bits != 9 && bits != 10) return false;
        cursor = RotateCursorFor(bits, devicePixelRatio);
        return true;
    case HandleMarker::Shear:
        if (bits == 2)
            cursor = QCursor(Qt::SizeVerCursor);
        else if (bits == 4)
            cursor = QCursor(Qt::SizeHorCursor);
        else
            return false;
        return true;
    case HandleMarker::TextBend:
        // The table has to be filled before ToolCursorFor reads from it.
        BuildToolCursors(CursorScaleFor(prefs.NodeCursorSize), devicePixelRatio);
        cursor = ToolCursorFor(8, prefs.DarkBackground);
        return true;
    case HandleMarker::CornerRadius:
    case HandleMarker::PolygonSides:
        cursor = RotateCursorFor(6, devicePixelRatio);
        return true;
    default:
        return false;
    }
}

void BuildRotateHandlePictures(qreal devicePixelRatio)
{
    // Written as a negation so that NaN is replaced by 1 as well as zero and negative ratios.
    if (!(devicePixelRatio > 0)) devicePixelRatio = 1.0;
    if (handlePictureRatio == devicePixelRatio) return;
    InitEditorResources();
    handlePictureRatio = devicePixelRatio;
    QImage picture(QString::fromLatin1(RotationHandlePicture));
    if (picture.isNull()) {
        // Null images make PaintHandleMarkers skip the rotate handles; loading is tried again only
        // for another ratio.
        RotationHandles().fill(QImage());
        return;
    }
    const int side = int(32 * devicePixelRatio);
    picture = picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    FillMirrored(picture, devicePixelRatio, RotationHandles());
}
