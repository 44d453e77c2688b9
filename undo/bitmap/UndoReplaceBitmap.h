#pragma once

#include "undo/UndoNode.h"

#include <QImage>
#include <QString>

class BitmapShape;

// A bitmap's image exchanged for another file's, or read again from its own
// file ("Refresh").
class UndoReplaceBitmap : public UndoNode
{
public:
    // replace: the new image is fitted into the bitmap's current size, with
    // fit the fitting scale applied; a refresh keeps the recorded scale.
    UndoReplaceBitmap(BitmapShape* bitmap, const QImage& newImage, const QString& newPath,
        const QString& fileName, bool replace, bool fit);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    BitmapShape* bitmap = nullptr;
    float widthMm = 0.0f;
    float heightMm = 0.0f;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    QString oldPath;
    QImage oldImage;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    QImage newImage;
    QString newPath;
    QString fileName;
    bool replace = false;
    bool fit = false;
};

// Makes `BitmapShape::ReplaceImageFromFile` record this step in the
// application's undo history.
void InstallBitmapReplaceStep();
