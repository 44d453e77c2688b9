#pragma once

#include "undo/UndoNode.h"
#include "undo/bitmap/PixelPatch.h"

#include <QString>

class BitmapShape;
class QRect;

// A pixel edit of a bitmap's image (the eraser's strokes and other pixel
// tools), kept as a PixelPatch. The edited image is applied at once; callers
// drop a step whose patch is empty.
class UndoPatchBitmap : public UndoNode
{
public:
    UndoPatchBitmap(BitmapShape* bitmap, const QImage& before, const QImage& after, const QRect& changed,
        const QString& name);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    bool IsEmpty() const { return patch.IsEmpty(); }

    QString name;
    BitmapShape* bitmap = nullptr;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    PixelPatch patch;

private:
    void Apply(bool after);
};
