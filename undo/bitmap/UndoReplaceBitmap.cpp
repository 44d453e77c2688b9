/*
 * Exchanges a bitmap's image and source path and puts the former ones back on undo. The
 * constructor records the old size, path, image and scale before its closing Redo changes
 * anything, so later calls work from stored values. InstallBitmapReplaceStep gives
 * BitmapShapeServices a callback that builds such a step and pushes it on the undo history.
 */
#include "undo/bitmap/UndoReplaceBitmap.h"

#include "undo/UndoManager.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QCoreApplication>

UndoReplaceBitmap::UndoReplaceBitmap(BitmapShape* bitmap, const QImage& newImage, const QString& newPath,
    const QString& fileName, bool replace, bool fit)
    : bitmap(bitmap)
    , widthMm(bitmap->WidthMm)
    , heightMm(bitmap->HeightMm)
    , halfWidth(bitmap->HalfWidth)
    , halfHeight(bitmap->HalfHeight)
    , oldPath(bitmap->SourcePath)
    , oldImage(bitmap->SourceImage)
    , scaleX(bitmap->Transform.m11)
    , scaleY(bitmap->Transform.m22)
    , newImage(newImage)
    , newPath(newPath)
    , fileName(fileName)
    , replace(replace)
    , fit(fit)
{
    Redo();
}

QString UndoReplaceBitmap::DisplayName() const
{
    return (replace ? QCoreApplication::translate("UndoReplaceBitmap", "Replace %1")
                    : QCoreApplication::translate("UndoReplaceBitmap", "Refresh %1"))
        .arg(fileName);
}

void UndoReplaceBitmap::Redo()
{
    // A file's rows come top first: the new image is turned into the
    // design's orientation; the kept old image already is.
    bitmap->ReplaceImage(newImage, Point2(scaleX, scaleY), replace, true, fit, false);
    bitmap->SourcePath = newPath;
    sendLaserEvent(LE_SHAPES_EDITED);
    sendLaserEvent(LE_PROJECT_MODIFIED);
}

void UndoReplaceBitmap::Undo()
{
    // The recorded dimensions go back first, so that ReplaceImage runs with the former size in
    // place.
    bitmap->WidthMm = widthMm;
    bitmap->HeightMm = heightMm;
    bitmap->HalfWidth = halfWidth;
    bitmap->HalfHeight = halfHeight;
    bitmap->SourcePath = oldPath;
    bitmap->ReplaceImage(oldImage, Point2(scaleX, scaleY), replace, false, fit, true);
    sendLaserEvent(LE_SHAPES_EDITED);
    sendLaserEvent(LE_PROJECT_MODIFIED);
}

void InstallBitmapReplaceStep()
{
    BitmapShapeServices::Get().pushReplaceStep
        = [](BitmapShape* bitmap, const QImage& image, const QString& path, const QString& label,
              bool replace, bool fit) {
              // The constructor has already exchanged the image by the time Push receives the
              // step.
              UndoManager::Instance().Push(new UndoReplaceBitmap(bitmap, image, path, label, replace, fit));
          };
}
