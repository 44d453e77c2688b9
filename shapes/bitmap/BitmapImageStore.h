#pragma once

#include <QImage>
#include <QString>

// The project's store of bitmap images, held once per content under a
// 32-digit digest with a use count. Bitmap shapes hand their images to it and
// show the image it keeps. Images are shared values: dropping a use never
// frees pixels another holder still shows.
class BitmapImageStore
{
public:
    virtual ~BitmapImageStore() = default;

    // Sets hash to the image's digest. When an image of that content is held,
    // returns it and counts nothing (the caller then adds its use); otherwise
    // holds the image with one use and returns it. added tells which.
    virtual QImage AddImage(const QImage& image, QString& hash, bool* added = nullptr) = 0;
    // One more use of a held digest; nothing for one not held.
    virtual void AddUse(const QString& hash) = 0;
    // The image held under hash with one more use; null, nothing counted,
    // when the hash is not held.
    virtual QImage GetCachedImage(const QString& hash) = 0;
    // Drops one use of the image when this very image is held (not merely
    // one of equal content); false, nothing changed, otherwise.
    virtual bool ReleaseImage(const QImage& image) = 0;
    // Loading and saving share images whatever the preference says.
    virtual bool SharingForced() const = 0;
};
