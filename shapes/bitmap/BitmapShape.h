#pragma once

#include "shapes/Shape.h"

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <functional>

class PathShape;
class Project;
class BitmapImageStore;

// A raster image placed in the design, centred on its local origin. Source
// images are greyscale (8 or 16 bits a channel, with the file's alpha when it
// had one). Identical images are held once by the project's image table and
// shared by every bitmap that shows them; a bitmap keeps its own private
// image only while sharing is off or it was told to own it.
//
// The shown and machined image is derived lazily: the tone curve (brightness,
// contrast, gamma), then the unsharp-mask enhancement, then the crop by
// another shape's outline. Each step remembers the parameters it last ran
// with and is skipped while they are unchanged. The display pixmaps (full,
// quarter and eighth size) are remade only when drawn after a change.
//
// The stored image's row 0 lies at local y = -HalfHeight and its column 0 at
// x = -HalfWidth: loading flips files into the design's orientation.
class BitmapShape : public Shape
{
public:
    BitmapShape();
    ~BitmapShape() override;
    BitmapShape(const BitmapShape&) = delete;
    BitmapShape& operator=(const BitmapShape&) = delete;

    ShapeType GetType() const override { return ShapeType::Bitmap; }
    PathShape* GetPath() override;
    bool IsClosed() override { return true; }
    Shape* Clone(ShapeCopyCallback* callback) const override;
    void UpdateBounds(int flags) override;
    void AddJobBounds(const Matrix2& extra, Rect2& bounds, bool& have, bool includeNotOutput,
        bool includeInactive) override;
    bool HitTest(const Point2& p, float tolerance, Shape** hit, bool includeHidden) override;
    void CollectSnapPoints(const Point2& p, float tolerance, SnapList& list, int modeBits) override;
    int GetPropertyCount() const override { return 8; }
    bool GetPropertyInfo(int id, PropertyInfo& out) const override;
    bool GetFloatProperty(int id, float& value) const override;
    bool GetIntProperty(int id, int& value) const override;
    bool SetFloatProperty(int id, float value) override;
    bool SetIntProperty(int id, int value) override;
    bool CanHaveTabs() const override { return false; }
    bool HasClosedOutline() override { return false; }
    void NotifyDependents() override;
    // The crop boundary. Setting null detaches it (RemoveCrop); any change
    // makes the next draw crop again.
    Shape* LinkedShape() const override { return CropShape; }
    void SetLinkedShape(Shape* shape) override;

    // Attaching an image; each is true when the shape now shows it. flip turns
    // a top-row-first image into the design's orientation; keepFormat keeps
    // pixels and format as given (images a project stored in final form).
    bool SetImage(const QImage& image, bool flip, bool keepFormat);
    // Encoded file bytes; kept for the next save when flip is false.
    bool LoadImageData(const QByteArray& bytes, bool flip, bool keepFormat);
    // A missing file is looked for beside the project's file (null: the
    // current project).
    bool LoadImageFile(const QString& path, Project* project = nullptr);
    // Why the last of these loads (or ReplaceImageFromFile) failed, for the
    // user; empty when it did not, or when the bytes were no image at all.
    const QString& LoadError() const { return loadError; }
    // Exchanges the image of an existing shape and resizes it: to the old
    // bounds with fitToBounds (the fit scale applied with applyFitScale), to
    // scale otherwise.
    bool ReplaceImage(
        const QImage& image, Point2 scale, bool fitToBounds, bool flip, bool applyFitScale, bool keepScale);
    // Replaces the image by the file's through the undo history: replace
    // fits the new image into the shape's current size, otherwise the scale
    // stays. False, nothing changed, unless the file opens and holds an image.
    bool ReplaceImageFromFile(const QString& path, bool replace, bool fit);
    // Encoded bytes of the source image, written as they are by the next save.
    void SetEncodedData(const QByteArray& bytes);
    // What a save writes: the kept bytes, else the image encoded as PNG once
    // and kept for later saves.
    const QByteArray& EncodedDataForSave();
    // Shows the picture another bitmap shows, decoded once for both: its
    // source image (one use more in the table), its kept bytes and, while
    // the two process it alike, its display copies. False, nothing changed,
    // when the other shows none.
    bool ShareImageOf(const BitmapShape& other);
    // Replaces the source image's key with one the project's table holds and
    // shows that image, with one more use of it: key and picture never part.
    // False, and no image kept, for a key the table does not hold.
    bool SetImageKey(const QString& hash);
    // Moves a private image into the project's table.
    void RegisterImageWithProject();
    void SetOwnsImage(bool own, bool force);

    // The physical size from the image's resolution, unless a size is known.
    void SizeFromImage(bool deferPixmaps);
    // The display pixmap for a view scale factor.
    const QPixmap& GetPixmapForScale(float scale);
    bool Is16BitImage();
    void BuildOutline();
    void RemoveCrop();

    // The pixel pipeline. GetProcessedImage brings the adjusted and processed
    // images up to date and returns the processed one (the last good one
    // when a step fails for want of memory).
    QImage GetProcessedImage();
    bool ApplyTone8();
    bool ApplyTone16();
    bool ApplyEnhancement();
    void ApplyCrop();
    QImage RenderProcessedImage();
    void UpdatePixmaps();

    // Whether new images go into the project's table: a project is current
    // and sharing is on (or forced by a load or save).
    static bool SharingActive();
    // The bands an image is converted in: a few megabytes of rows at a time.
    static constexpr qint64 BandBytes = 16 * 1024 * 1024;

    float HalfWidth = 0.0f;
    float HalfHeight = 0.0f;
    float WidthMm = 0.0f;
    float HeightMm = 0.0f;
    QString SourcePath;
    // Crops the image; not owned. Its UsedBy names this bitmap.
    Shape* CropShape = nullptr;
    float Contrast = 0.0f;
    float Brightness = 0.0f;
    float Gamma = 1.0f;
    float EnhanceAmount = 0.0f;
    int32_t EnhanceRadius = 0;
    int32_t EnhanceDenoise = 0;
    bool PixmapsDirty = true;
    PathShape* Outline = nullptr;
    QImage SourceImage;
    // Digest of SourceImage in the project's table; empty while it is private.
    QString ImageHash;
    QImage BlurredImage;
    QImage AdjustedImage;
    QImage ProcessedImage;
    QPixmap FullPixmap;
    QPixmap QuarterPixmap;
    QPixmap EighthPixmap;
    bool NeedsAdjust = true;
    bool NeedsCrop = false;
    bool BlurDirty = true;
    float AppliedBrightness = 0.0f;
    float AppliedContrast = 0.0f;
    float AppliedGamma = 1.0f;
    float AppliedAmount = 0.0f;
    int32_t AppliedRadius = 0;
    int32_t AppliedDenoise = 0;
    bool OwnsImage = true;
    QByteArray EncodedImage;
    bool HasEncodedImage = false;

private:
    // Converts to grey (keeping alpha) and orients an image for storing;
    // null when there is no memory for it or the load's progress said stop.
    static QImage PrepareImage(QImage image, bool flip, bool keepFormat);
    bool AttachImage(QImage image, bool flip, bool keepFormat);
    // Gives up the current image: a use fewer in the table when it is held there.
    void DropImage();
    // The image becomes SourceImage, private or through the table; the
    // resolution (rx, ry) it was stored with is returned.
    void StoreImage(const QImage& image, float& rx, float& ry);
    void ParametersChanged();
    static BitmapImageStore* Store();

    QString loadError;
};

// The undo history lies above the shape model and installs here the step that
// replaces a bitmap's image; the step applies itself when pushed. Without it
// the image is replaced directly, with nothing to undo.
struct BitmapShapeServices
{
    void (*pushReplaceStep)(BitmapShape* bitmap, const QImage& image, const QString& path,
        const QString& label, bool replace, bool fit)
        = nullptr;

    static BitmapShapeServices& Get();
};

// Bits per colour channel of the image's format; -1 for formats without a
// fixed channel size.
int ImageBitsPerChannel(const QImage& image);

// The memory one image may take in the design: a load of it holds at most
// this much at once (the decoded pixels beside the grey copy made of them, or
// the grey copy beside the design view's 32-bit copy and the half-size step
// of its reductions). That keeps some 350 million grey pixels (18,000 x
// 18,000) or 230 million with alpha: large scans and any camera's photos,
// while an image whose load no machine could hold is refused before it is
// decoded.
inline constexpr qint64 MaxImageBytes = qint64(2048) * 1024 * 1024;

// What a load of an image of that size, decoded in that format
// (Format_Invalid: taken as 32 bits a pixel with alpha), holds: at its peak,
// and once the bitmap shows it (its grey copy and the display copies).
struct ImageLoadMemory
{
    qint64 peak = 0;
    qint64 held = 0;
};
ImageLoadMemory ImageLoadNeeds(const QSize& size, QImage::Format decoded);
// The same from encoded bytes' header alone; false when the header tells no
// size.
bool ImageLoadNeeds(const QByteArray& bytes, ImageLoadMemory& out);
// The peak of such a load.
qint64 ImageMemoryNeeded(const QSize& size, QImage::Format decoded);
// Why an image of that size is refused, naming the budget; empty when it fits.
QString ImageTooLargeText(const QSize& size, QImage::Format decoded);

// Decodes any supported raster file (and uncompressed 1-bit BMPs), drops
// embedded colour profiles and applies the EXIF resolution. False, out
// unchanged, for bytes that are no image, for an image past MaxImageBytes
// (seen in its header, before anything is decoded) and for one that could not
// be made; why then says so when it can (empty for bytes that are no image).
bool DecodeImageBytes(const QByteArray& bytes, QImage& out, QString* why = nullptr);

// Asked while an image is decoded or converted on this thread, for as long as
// it lives: false stops the load, which then fails with no message. An import
// with a progress window sets one, so that a long decode neither freezes the
// window nor keeps Cancel from acting.
class ImageLoadProgress
{
public:
    explicit ImageLoadProgress(std::function<bool()> ask);
    ~ImageLoadProgress();
    ImageLoadProgress(const ImageLoadProgress&) = delete;
    ImageLoadProgress& operator=(const ImageLoadProgress&) = delete;

    // True without one; false once one said stop.
    static bool Ask();
    // Whether one is set on this thread.
    static bool Active();

private:
    std::function<bool()> ask;
    ImageLoadProgress* previous;
    bool stopped = false;
};

// The EXIF resolution in dots per inch (centimetre values converted); (0, 0)
// without EXIF data or with a unit other than inch or centimetre.
void ReadExifResolution(const QByteArray& bytes, double& xDpi, double& yDpi);

// Uncompressed 1-bit BMP files: 0 on success, 3 for another kind of bitmap
// (planes, depth, compression), 4 for bytes too short or not a BMP, or for an
// image past MaxImageBytes (why then says so).
int ReadMonochromeBmp(const QByteArray& bytes, QImage& image, QString* why = nullptr);
