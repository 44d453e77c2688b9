/*
 * Puts raster images into the design and answers for their size, bounds, hit tests, snapping and
 * properties. Loads from a file, from bytes or from a ready image meet in AttachImage:
 * PrepareImage makes the oriented pixels, DropImage gives up the old image, StoreImage takes the
 * new one and SizeFromImage sets size and place. A non-empty ImageHash stands for one use counted
 * in the image store, so code that fills or clears it must add or release that use in step.
 * Parameter and crop changes only mark derived images stale; GetPixmapForScale has the display
 * copies rebuilt when one is asked for.
 */
#include "shapes/bitmap/BitmapShape.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/CutSettingServices.h"
#include "core/GeometryMeasures.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeContext.h"
#include "shapes/ShapeProjectServices.h"
#include "shapes/bitmap/BitmapImageStore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstring>

namespace {

QString NoMemoryText(const QSize& size)
{
    return QCoreApplication::translate(
        "BitmapShape", "There is not enough memory for the image of %1 x %2 pixels.")
        .arg(size.width())
        .arg(size.height());
}

// Resolutions below this many dots per metre (none included) are taken as
// 72 dots per inch.
constexpr int MinimumDpm = 50;
// 72 dots per inch is 72 / 0.0254 = 2834.6 dots per metre, cut to a whole number because QImage
// keeps its resolution in integers.
constexpr int DefaultDpm = 2834;

// Counts as off while no preferences exist, so a bitmap made that early keeps its image private
// unless the store forces sharing.
bool PreferenceSharesImages()
{
    return theApp.preferences && theApp.preferences->ShareImages;
}

// The order is row by row, not around the edge: enough for bounds and snapping, but joining these
// points in turn would cross the rectangle. BuildOutline lists its own corners for that reason.
std::array<Point2, 4> Corners(float hw, float hh)
{
    return { Point2(-hw, -hh), Point2(hw, -hh), Point2(-hw, hh), Point2(hw, hh) };
}

} // namespace

// Null when no store service is installed or the service has no store to give. Callers must test
// the result before each use, since it is looked up afresh and not remembered.
BitmapImageStore* BitmapShape::Store()
{
    const auto store = ShapeProjectServices::Get().imageStore;
    return store ? store(nullptr) : nullptr;
}

bool BitmapShape::SharingActive()
{
    const BitmapImageStore* store = Store();
    return store && (PreferenceSharesImages() || store->SharingForced());
}

// Only the starting choice is made here. StoreImage looks at the sharing state again when an image
// arrives, so a bitmap made while sharing was on still keeps its image private if sharing is off
// by then.
BitmapShape::BitmapShape()
{
    const BitmapImageStore* store = Store();
    OwnsImage = !(PreferenceSharesImages() || (store && store->SharingForced()));
}

BitmapShape::~BitmapShape()
{
    // The outline belongs to this bitmap alone. CropShape is not owned and is left as it is.
    delete Outline;
    // Without a project the table is gone or not ours; the pixels go with the
    // last reference either way.
    if (BitmapImageStore* store = Store(); store && !ImageHash.isEmpty()) store->ReleaseImage(SourceImage);
}

// Without force, a request to share is granted only while the preference shares images: own =
// false with the preference off still gives true. The image already attached stays where it is;
// the new value counts from the next StoreImage.
void BitmapShape::SetOwnsImage(bool own, bool force)
{
    OwnsImage = force ? own : (own || !PreferenceSharesImages());
}

// --- Attaching images -------------------------------------------------------

QImage BitmapShape::PrepareImage(QImage image, bool flip, bool keepFormat)
{
    // The stored row 0 lies at the local -HalfHeight, while files give their top row first. The
    // rows are therefore reversed unless the design itself is mirrored in Y, which is why the two
    // tests have opposite signs.
    const bool mirrorH = flip && ShapeContext::MirrorX();
    const bool mirrorV = flip && !ShapeContext::MirrorY();
    const bool mirror = mirrorH || mirrorV;
    // Mirrored in place when nobody else holds the pixels.
    if (keepFormat) return mirror ? std::move(image).mirrored(mirrorH, mirrorV) : image;

    // Only a result of exactly 16 selects the 16-bit formats. The -1 given for formats without a
    // fixed channel size falls through to 8 bits.
    const int bits = ImageBitsPerChannel(image);
    const QImage::Format greyFormat = bits == 16 ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8;
    const bool alpha = image.hasAlphaChannel();
    const QImage::Format format = image.format();
    // Already grey and without alpha: there is nothing to convert, so the band loop and its second
    // image are skipped.
    if (!alpha && (format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16))
        return mirror ? std::move(image).mirrored(mirrorH, mirrorV) : image;

    // The grey image is made band by band straight into its place, mirrored
    // as it goes: a whole grey copy and a whole mirrored copy of a large scan
    // each took as much memory again as the image itself.
    const QImage::Format outFormat = !alpha ? greyFormat
        : bits == 16                        ? QImage::Format_RGBA64
                                            : QImage::Format_ARGB32;
    const int w = image.width();
    const int h = image.height();
    QImage out(w, h, outFormat);
    // A null image here means the memory could not be had. AttachImage turns that into a message,
    // and ReplaceImage keeps the old picture.
    if (out.isNull()) return {};
    // Rows are budgeted at 8 bytes a pixel, the widest format used here. An image 10,000 pixels
    // wide gives 16,777,216 / 80,001 = 209 rows a band. The clamp keeps at least one row for
    // extremely wide images and no more than the height for small ones.
    const int bandRows = std::clamp(int(BandBytes / (qint64(w) * 8 + 1)), 1, h);
    const qsizetype rowBytes = qsizetype(w) * out.depth() / 8;
    for (int y0 = 0; y0 < h; y0 += bandRows) {
        // Asked once a band, so a stop takes effect after a few megabytes of work. The half-filled
        // result is dropped and the caller sees a null image.
        if (!ImageLoadProgress::Ask()) return {};
        const int rows = std::min(bandRows, h - y0);
        const QImage part = image.copy(0, y0, w, rows);
        QImage band = part.convertToFormat(greyFormat);
        // Turning the band grey loses its transparency, so the alpha is taken from the untouched
        // part and written back into the grey pixels.
        if (alpha) {
            const QImage mask = part.convertToFormat(QImage::Format_Alpha8);
            band = band.convertToFormat(outFormat);
            if (band.isNull() || mask.isNull()) return {};
            for (int y = 0; y < rows; ++y) {
                const uchar* a = mask.constScanLine(y);
                if (bits == 16) {
                    auto* row = reinterpret_cast<QRgba64*>(band.scanLine(y));
                    // The mask has 8 bits and the pixel 16. Multiplying by 257 spreads the range
                    // exactly: 0 stays 0 and 255 becomes 65535, fully opaque.
                    for (int x = 0; x < w; ++x)
                        row[x].setAlpha(quint16(a[x] * 257));
                } else {
                    auto* row = reinterpret_cast<QRgb*>(band.scanLine(y));
                    // The low 24 bits keep the grey colour and the mask becomes the top byte: a
                    // mask value of 128 gives 0x80 there.
                    for (int x = 0; x < w; ++x)
                        row[x] = (row[x] & 0x00FFFFFFu) | (QRgb(a[x]) << 24);
                }
            }
        }
        // Columns can be mirrored within a band, but rows cannot, as a band holds only some of
        // them. Rows are reversed by where they are copied to.
        if (mirrorH) band = std::move(band).mirrored(true, false);
        if (band.isNull()) return {};
        for (int y = 0; y < rows; ++y) {
            // With 10 rows in the image, source row 0 goes to row 9 and source row 9 to row 0,
            // whichever band they came in.
            const int to = mirrorV ? h - 1 - (y0 + y) : y0 + y;
            memcpy(out.scanLine(to), band.constScanLine(y), size_t(rowBytes));
        }
    }
    return out;
}

void BitmapShape::DropImage()
{
    // An image held by the table goes back through it, whatever OwnsImage says
    // now: only the digest tells where the image came from.
    if (BitmapImageStore* store = Store(); store && !ImageHash.isEmpty()) store->ReleaseImage(SourceImage);
    // Cleared only after the release, which finds the image by SourceImage itself and not by its
    // digest. The empty hash then keeps the destructor from releasing a second time.
    SourceImage = QImage();
    ImageHash.clear();
}

void BitmapShape::StoreImage(const QImage& image, float& rx, float& ry)
{
    QImage stored = image;
    rx = float(stored.dotsPerMeterX());
    ry = float(stored.dotsPerMeterY());
    // One bad axis replaces both, so pixels come out square: 11811 by 0 becomes 2834 by 2834. The
    // caller gets the corrected pair and can compare it with what the store returns.
    if (rx < MinimumDpm || ry < MinimumDpm) {
        rx = ry = DefaultDpm;
        // Floored before the image is shared, so that no holder changes a
        // shared image's resolution later.
        stored.setDotsPerMeterX(DefaultDpm);
        stored.setDotsPerMeterY(DefaultDpm);
    }
    BitmapImageStore* store = Store();
    // The empty hash marks the image as private, and DropImage and the destructor then leave the
    // store alone.
    if (OwnsImage || !SharingActive() || !store) {
        SourceImage = stored;
        ImageHash.clear();
        return;
    }
    bool added = false;
    SourceImage = store->AddImage(stored, ImageHash, &added);
    // A newly added image already carries one use, while one found in the store was returned
    // uncounted. Either way this bitmap ends up with exactly one use, matching the single release
    // in DropImage.
    if (!added) store->AddUse(ImageHash);
}

bool BitmapShape::SetImage(const QImage& image, bool flip, bool keepFormat)
{
    loadError.clear();
    return AttachImage(image, flip, keepFormat);
}

// The old image is given up only after the new one has passed the size check and been prepared, so
// each failure leaves the shape showing what it had. The image comes by value so that a caller can
// hand over its only reference and have it mirrored in place.
bool BitmapShape::AttachImage(QImage image, bool flip, bool keepFormat)
{
    if (image.isNull()) return false;
    const QSize size = image.size();
    // Pictures decoded elsewhere (pasted, rendered) meet the same budget.
    loadError = ImageTooLargeText(size, image.format());
    if (!loadError.isEmpty()) return false;
    // Read before the image is moved away. An image built in bands by PrepareImage starts with a
    // default resolution, so the original one is put back below.
    const int dpmX = image.dotsPerMeterX();
    const int dpmY = image.dotsPerMeterY();
    QImage stored = PrepareImage(std::move(image), flip, keepFormat);
    if (stored.isNull()) {
        // A stop asked for by the progress needs no message.
        if (ImageLoadProgress::Ask()) loadError = NoMemoryText(size);
        return false;
    }
    // Bytes of the previous image would be saved in place of this one.
    HasEncodedImage = false;
    EncodedImage.clear();
    if (dpmX > 0) stored.setDotsPerMeterX(dpmX);
    if (dpmY > 0) stored.setDotsPerMeterY(dpmY);
    DropImage();
    float rx = 0.0f, ry = 0.0f;
    StoreImage(stored, rx, ry);
    if (!ImageHash.isEmpty()) {
        // A shared image of another resolution: the transform keeps the size
        // this image has.
        const float tx = float(SourceImage.dotsPerMeterX()) / rx;
        const float ty = float(SourceImage.dotsPerMeterY()) / ry;
        if (tx != 1.0f || ty != 1.0f) Transform.Scale(tx, ty);
    }
    SizeFromImage(false);
    return true;
}

bool BitmapShape::LoadImageData(const QByteArray& bytes, bool flip, bool keepFormat)
{
    loadError.clear();
    QImage decoded;
    if (!DecodeImageBytes(bytes, decoded, &loadError)) return false;
    if (!AttachImage(std::move(decoded), flip, keepFormat)) return false;
    // Must follow AttachImage, which clears the kept bytes. With flip the stored pixels may be
    // mirrored against the file, so its bytes would no longer describe them and the next save
    // encodes the image afresh.
    if (!flip) SetEncodedData(bytes);
    return true;
}

bool BitmapShape::LoadImageFile(const QString& path, Project* project)
{
    loadError.clear();
    SourcePath = path;
    if (!QFileInfo::exists(path)) {
        const auto fileName = ShapeProjectServices::Get().fileName;
        const QString projectFile = fileName ? fileName(project) : QString();
        if (!projectFile.isEmpty()) {
            // Projects move between systems: either separator ends the folder.
            const qsizetype cut
                = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
            // With no separator cut is -1 and the whole path is the name. For example,
            // C:\art\logo.png beside a project in /work is looked for as /work/logo.png.
            const QString name = path.mid(cut + 1);
            SourcePath = QFileInfo(QFileInfo(projectFile).absolutePath() + QLatin1Char('/') + name)
                             .absoluteFilePath();
        }
    }
    QFile file(SourcePath);
    // The message names the path that was asked for, not the place beside the project that was
    // tried last.
    if (!file.open(QIODevice::ReadOnly)) {
        ShapeContext::ShowCritical(QCoreApplication::translate("BitmapShape", "Image not found"),
            QCoreApplication::translate("BitmapShape", "The image file '%1' could not be found").arg(path));
        return false;
    }
    QImage decoded;
    {
        // The block frees the encoded bytes before the conversion starts, so they do not add to
        // the memory AttachImage needs.
        const QByteArray bytes = file.readAll();
        file.close();
        if (!DecodeImageBytes(bytes, decoded, &loadError)) return false;
    }
    return AttachImage(std::move(decoded), true, false);
}

bool BitmapShape::ShareImageOf(const BitmapShape& other)
{
    loadError.clear();
    // Sharing with itself is refused because DropImage would first take away the very image to be
    // shared.
    if (&other == this || other.SourceImage.isNull()) return false;
    const QImage image = other.SourceImage;
    DropImage();
    float rx = 0.0f, ry = 0.0f;
    // The table knows the other's image by its address: no digest again.
    StoreImage(image, rx, ry);
    EncodedImage = other.EncodedImage;
    HasEncodedImage = other.HasEncodedImage;
    // The other's display copies can be taken only if they are up to date, neither bitmap is
    // cropped and all six tone and enhancement values agree.
    const bool alike = !CropShape && !other.CropShape && !other.PixmapsDirty && Gamma == other.Gamma
        && Contrast == other.Contrast && Brightness == other.Brightness
        && EnhanceAmount == other.EnhanceAmount && EnhanceRadius == other.EnhanceRadius
        && EnhanceDenoise == other.EnhanceDenoise;
    // Processed alike, the display copies are the other's; else this shape
    // makes its own.
    SizeFromImage(alike);
    if (!alike) return true;
    // These copies must come after SizeFromImage, which empties the pixmaps and sets NeedsAdjust
    // and BlurDirty. Taking over the other's state as a whole keeps the Applied values in step
    // with the images they describe.
    FullPixmap = other.FullPixmap;
    QuarterPixmap = other.QuarterPixmap;
    EighthPixmap = other.EighthPixmap;
    BlurredImage = other.BlurredImage;
    AdjustedImage = other.AdjustedImage;
    ProcessedImage = other.ProcessedImage;
    AppliedBrightness = other.AppliedBrightness;
    AppliedContrast = other.AppliedContrast;
    AppliedGamma = other.AppliedGamma;
    AppliedAmount = other.AppliedAmount;
    AppliedRadius = other.AppliedRadius;
    AppliedDenoise = other.AppliedDenoise;
    NeedsAdjust = other.NeedsAdjust;
    NeedsCrop = other.NeedsCrop;
    BlurDirty = other.BlurDirty;
    PixmapsDirty = false;
    return true;
}

BitmapShapeServices& BitmapShapeServices::Get()
{
    static BitmapShapeServices services;
    return services;
}

// The file is opened and decoded before the shape is touched, so a bad file changes nothing but
// loadError.
bool BitmapShape::ReplaceImageFromFile(const QString& path, bool replace, bool fit)
{
    loadError.clear();
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return false;
    QImage image;
    if (!DecodeImageBytes(file.readAll(), image, &loadError)) return false;
    ProcessedImage = QImage();
    static const QString label = QStringLiteral("Image");
    if (const auto push = BitmapShapeServices::Get().pushReplaceStep) {
        push(this, image, path, label, replace, fit);
    } else {
        // The present scale is passed along, so without replace the shape keeps its scale and its
        // size follows the new image.
        ReplaceImage(image, Point2(Transform.m11, Transform.m22), replace, true, fit, false);
        SourcePath = path;
    }
    EncodedImage.clear();
    HasEncodedImage = false;
    return true;
}

void BitmapShape::SetEncodedData(const QByteArray& bytes)
{
    EncodedImage = bytes;
    HasEncodedImage = true;
}

// The reference is to a member, so it holds only until the image or its bytes change. A failed
// encoding is not recorded as done, and the next save tries again.
const QByteArray& BitmapShape::EncodedDataForSave()
{
    if (!HasEncodedImage) {
        QByteArray png;
        QBuffer buffer(&png);
        if (buffer.open(QIODevice::WriteOnly) && SourceImage.save(&buffer, "PNG")) SetEncodedData(png);
    }
    return EncodedImage;
}

bool BitmapShape::ReplaceImage(
    const QImage& image, Point2 scale, bool fitToBounds, bool flip, bool applyFitScale, bool keepScale)
{
    if (image.isNull()) return false;
    loadError = ImageTooLargeText(image.size(), image.format());
    if (!loadError.isEmpty()) return false;
    QImage stored = PrepareImage(image, flip, false);
    // The shape keeps the image it has rather than become an empty one.
    if (stored.isNull()) return false;
    DropImage();
    float rx = 0.0f, ry = 0.0f;
    StoreImage(stored, rx, ry);
    // It has to run before HalfWidth and HalfHeight change below, because UpdateBounds works from
    // them.
    RefreshBounds(); // the old image's bounds, for the fit

    const double w = double(SourceImage.width()) / SourceImage.dotsPerMeterX() * 1000.0;
    const double h = double(SourceImage.height()) / SourceImage.dotsPerMeterY() * 1000.0;
    Matrix2 m = Transform;
    if (fitToBounds && !keepScale) {
        const double bw = Bounds.width;
        const double bh = Bounds.height;
        // The smaller of the two ratios wins, so the whole image fits and keeps its proportions. A
        // 100 x 50 mm image in 40 x 40 mm bounds has 0.5 > 1 false, takes 40 / 100 = 0.4 and
        // becomes 40 x 20 mm.
        const float s = float(h / w > bh / bw ? bh / h : bw / w);
        if (applyFitScale) {
            m.m11 = s;
            m.m22 = s;
            SetTransform(m);
        }
    } else {
        m.m11 = scale.x;
        m.m22 = scale.y;
        SetTransform(m);
    }
    WidthMm = float(w);
    HeightMm = float(h);
    HalfWidth = WidthMm * 0.5f;
    HalfHeight = HeightMm * 0.5f;
    UpdatePixmaps();
    NeedsAdjust = true;
    BlurDirty = true;
    InvalidateAll();
    Flags |= GeometryInvalidation;
    MarkModified();
    NotifyDependents();
    HasEncodedImage = false;
    EncodedImage.clear();
    return true;
}

bool BitmapShape::SetImageKey(const QString& hash)
{
    DropImage();
    BitmapImageStore* store = Store();
    // The lookup counts the new use itself, so no AddUse follows as it does after AddImage.
    const QImage image = store ? store->GetCachedImage(hash) : QImage();
    if (image.isNull()) return false;
    SourceImage = image;
    ImageHash = hash;
    SizeFromImage(false);
    return true;
}

// Does nothing for an image already held, so calling it twice does not count a second use.
// OwnsImage is not consulted: a private image moves whenever sharing is active.
void BitmapShape::RegisterImageWithProject()
{
    BitmapImageStore* store = Store();
    if (!store || !ImageHash.isEmpty() || SourceImage.isNull() || !SharingActive()) return;
    bool added = false;
    SourceImage = store->AddImage(SourceImage, ImageHash, &added);
    if (!added) store->AddUse(ImageHash);
}

void BitmapShape::SizeFromImage(bool deferPixmaps)
{
    // A zero HalfWidth means that no size is known yet. A size set beforehand wins over the
    // image's resolution.
    if (HalfWidth == 0.0f) {
        double rx = SourceImage.dotsPerMeterX();
        double ry = SourceImage.dotsPerMeterY();
        if (rx < MinimumDpm || ry < MinimumDpm) {
            rx = ry = DefaultDpm;
            // A shared image is never changed in place; the table's copy was
            // floored when it was stored.
            if (ImageHash.isEmpty() && !SourceImage.isNull()) {
                SourceImage.setDotsPerMeterX(DefaultDpm);
                SourceImage.setDotsPerMeterY(DefaultDpm);
            }
        }
        // Pixels divided by dots per metre give metres, so 600 pixels at 11811 (300 dots per inch)
        // are 50.8 mm. This is the size before Transform scales it.
        WidthMm = float(SourceImage.width() / rx * 1000.0);
        HeightMm = float(SourceImage.height() / ry * 1000.0);
        HalfWidth = WidthMm * 0.5f;
        HalfHeight = HeightMm * 0.5f;
    } else {
        WidthMm = 2.0f * HalfWidth;
        HeightMm = 2.0f * HalfHeight;
    }
    // A new bitmap lands in the middle of the work area.
    const WorkArea::Size area = theApp.workArea.viewSize;
    Translate(Point2(area.width * 0.5f, area.height * 0.5f));
    if (deferPixmaps) {
        // Empty pixmaps with PixmapsDirty set put the work off until GetPixmapForScale is called,
        // or let ShareImageOf fill in the other's copies.
        FullPixmap = QuarterPixmap = EighthPixmap = QPixmap();
        PixmapsDirty = true;
    } else {
        UpdatePixmaps();
    }
    InvalidateAll();
    Flags |= GeometryInvalidation;
    MarkModified();
    NotifyDependents();
    NeedsAdjust = true;
    BlurDirty = true;
}

const QPixmap& BitmapShape::GetPixmapForScale(float scale)
{
    if (PixmapsDirty) UpdatePixmaps();
    // The copy chosen is never smaller than what is drawn at scales up to 1. At 0.2 the quarter
    // copy is shrunk to 0.8 of its size, and at exactly 0.25 the full one is taken.
    if (scale < 0.125f) return EighthPixmap;
    if (scale < 0.25f) return QuarterPixmap;
    return FullPixmap;
}

// Judged from the processed image, so the call may run the whole pixel pipeline first.
bool BitmapShape::Is16BitImage()
{
    return ImageBitsPerChannel(GetProcessedImage()) == 16;
}

void BitmapShape::SetLinkedShape(Shape* shape)
{
    if (!shape) {
        RemoveCrop();
        return;
    }
    CropShape = shape;
    // The crop comes after tone and enhancement, so those results stay valid and only the crop and
    // the pixmaps are marked stale.
    NeedsCrop = true;
    PixmapsDirty = true;
    MarkModified();
}

void BitmapShape::RemoveCrop()
{
    // The back link is cleared only while it still names this bitmap, so a shape that has since
    // been taken by another user keeps that link.
    if (CropShape && CropShape->UsedBy == this) {
        CropShape->UsedBy = nullptr;
        CropShape->SetFlag(IsUsedBy, false);
    }
    CropShape = nullptr;
    SetFlag(UsesShape, false);
    // Every derived raster is stale, so the next display request rebuilds
    // the image without the crop.
    NeedsAdjust = true;
    NeedsCrop = true;
    PixmapsDirty = true;
    BlurDirty = true;
    MarkModified();
}

// --- Shape operations -------------------------------------------------------

void BitmapShape::BuildOutline()
{
    if (!Outline) {
        Outline = new PathShape;
        Outline->Transform = Transform;
        Outline->SetLayer(layer);
    }
    Outline->Prims.Replace({});
    Outline->Verts.Replace({});
    // These corners run around the edge, so joining each to the next gives the rectangle, and (i +
    // 1) % 4 leads the last one back to the first. They are in local coordinates; the transform
    // places them.
    const Point2 corners[4] = { Point2(HalfWidth, -HalfHeight), Point2(-HalfWidth, -HalfHeight),
        Point2(-HalfWidth, HalfHeight), Point2(HalfWidth, HalfHeight) };
    for (const Point2& c : corners)
        Outline->AddVert(c); // control points (1, 0), flags 0
    for (int i = 0; i < 4; ++i)
        Outline->AddPrim(Prim::Line, i, (i + 1) % 4);
    Outline->SetFlag(OutlineDirty, false);
    Outline->SetFlag(BoundsDirty, false);
    RefreshBounds();
    Outline->Bounds = Bounds;
}

// Rebuilds the rectangle only when it is marked dirty. The returned path stays the bitmap's
// property and must not be deleted by the caller.
PathShape* BitmapShape::GetPath()
{
    if (HasFlag(OutlineDirty)) {
        BuildOutline();
        SetFlag(OutlineDirty, false);
    }
    return Outline;
}

// OwnsImage is not copied: the copy decides by the sharing state at its own construction. Qt
// shares the pixels of copied images and pixmaps until one is written to, so a clone costs little
// memory.
Shape* BitmapShape::Clone(ShapeCopyCallback* callback) const
{
    auto* copy = new BitmapShape;
    copy->CopyBaseFrom(*this);
    copy->HalfWidth = HalfWidth;
    copy->HalfHeight = HalfHeight;
    copy->WidthMm = WidthMm;
    copy->HeightMm = HeightMm;
    copy->SourcePath = SourcePath;
    if (!SourceImage.isNull()) {
        BitmapImageStore* store = Store();
        if (store && SharingActive()) {
            bool added = false;
            // The copy needs a use of its own, because each bitmap with a hash releases one when
            // it is destroyed.
            copy->SourceImage = store->AddImage(SourceImage, copy->ImageHash, &added);
            // A private source image newly held counts the copy's use already.
            if (!added) store->AddUse(copy->ImageHash);
        } else {
            copy->SourceImage = SourceImage; // implicitly shared: a private duplicate
        }
    }
    copy->FullPixmap = FullPixmap;
    copy->QuarterPixmap = QuarterPixmap;
    copy->EighthPixmap = EighthPixmap;
    copy->BlurredImage = BlurredImage;
    copy->Contrast = Contrast;
    copy->Brightness = Brightness;
    copy->Gamma = Gamma;
    copy->EnhanceAmount = EnhanceAmount;
    copy->EnhanceRadius = EnhanceRadius;
    copy->EnhanceDenoise = EnhanceDenoise;
    copy->CropShape = CropShape;
    copy->NeedsCrop = NeedsCrop;
    copy->ProcessedImage = ProcessedImage;
    copy->NeedsAdjust = NeedsAdjust;
    copy->BlurDirty = BlurDirty;
    copy->PixmapsDirty = PixmapsDirty;
    copy->EncodedImage = EncodedImage;
    copy->HasEncodedImage = HasEncodedImage;
    // Called last, so the callback sees a finished copy, which at this point still refers to the
    // same crop shape as the original.
    if (callback) callback->ShapeCopied(copy, const_cast<BitmapShape*>(this));
    return copy;
}

// The box is drawn around the four corners after the world transform, so a turned bitmap gets a
// larger one: a 10 mm square at 45 degrees is 14.1 mm wide.
void BitmapShape::UpdateBounds(int)
{
    const Matrix2 W = GetWorldTransform();
    const auto corners = Corners(HalfWidth, HalfHeight);
    Rect2 r = Rect2::FromPoint(W.Map(corners[0]));
    for (int i = 1; i < 4; ++i)
        r.AddPoint(W.Map(corners[size_t(i)]));
    Bounds = r;
    HullBounds = r;
}

void BitmapShape::AddJobBounds(
    const Matrix2& extra, Rect2& bounds, bool& have, bool includeNotOutput, bool includeInactive)
{
    const CutSetting* cut = GetFirstOperation();
    if (!cut || !(CutSettingServices::DoOutput(cut) || includeNotOutput)
        || !(CutSettingServices::Active(cut) || includeInactive))
        return;
    if (CropShape) {
        // Output and activity were settled above by this bitmap's own operation, so both tests are
        // switched off for the crop shape, whose own settings do not matter here.
        CropShape->AddJobBounds(extra, bounds, have, true, true);
        return;
    }
    const Matrix2 M = Matrix2::Multiply(GetWorldTransform(), extra);
    for (const Point2& c : Corners(HalfWidth, HalfHeight)) {
        const Point2 q = M.Map(c);
        // Until have is true the contents of bounds mean nothing, so the first corner replaces
        // them instead of being added.
        if (!have) {
            bounds = Rect2::FromPoint(q);
            have = true;
        } else {
            bounds.AddPoint(q);
        }
    }
}

bool BitmapShape::HitTest(const Point2& p, float tolerance, Shape** hit, bool includeHidden)
{
    if (!includeHidden && IsHidden()) return false;
    const Matrix2 W = GetWorldTransform();
    PathShape* outline = GetPath();
    if (!outline) return false;
    int nonPositive = 0;
    int nonNegative = 0;
    const QList<Vert>& V = outline->verts();
    for (const Prim& prim : outline->prims()) {
        const Point2 a = W.Map(V[prim.p0].pos);
        const Point2 b = W.Map(V[prim.p1].pos);
        // The sign tells on which side of the edge the point lies. For a square from -1 to 1, the
        // point (0, 0) gives a negative value at all four edges, while (3, 0) gives three negative
        // and one positive, so it is outside.
        const float c = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        // A zero counts on both sides, so a point on an edge is still inside. Both totals are kept
        // because a mirroring transform reverses the direction of the edges and with it the signs.
        if (c <= 0.0f) ++nonPositive;
        if (c >= 0.0f) ++nonNegative;
    }
    if (nonPositive == 4 || nonNegative == 4) {
        if (hit) *hit = this;
        return true;
    }
    // Not inside, but perhaps within tolerance of the border. The outline's points are local, so
    // it is given the bitmap's world transform for the test.
    outline->SetTransform(W);
    Shape* border = nullptr;
    if (!outline->HitTest(p, tolerance, &border, false)) return false;
    // The outline is private: callers get the bitmap.
    if (hit) *hit = this;
    return true;
}

void BitmapShape::CollectSnapPoints(const Point2& p, float tolerance, SnapList& list, int modeBits)
{
    if (IsLocked() && (modeBits & SnapSkipLocked)) return;
    const Matrix2 W = GetWorldTransform();
    const float tol2 = tolerance * tolerance;
    auto add = [&](const Point2& q, int kind) {
        // Squared lengths are compared to save the root; a point exactly at the tolerance is
        // refused.
        if ((q - p).LengthSquared() >= tol2) return false;
        SnapPoint s;
        s.pos = q;
        s.kind = kind;
        s.index = -1;
        s.shape = nullptr;
        list.append(s);
        return true;
    };
    if (!(modeBits & SnapNoCentre)) add(W.Map(Point2(0, 0)), SnapPoint::Centre);
    bool corner = false;
    if (!(modeBits & SnapNoVertices))
        for (const Point2& c : Corners(HalfWidth, HalfHeight))
            corner |= add(W.Map(c), SnapPoint::Vertex);
    // A corner in reach rules out the edge points, which would otherwise compete with it from
    // right beside it. The centre does not rule them out.
    if (corner || (modeBits & SnapNoNearest) || !Outline) return;
    const QList<Vert>& V = Outline->verts();
    for (const Prim& prim : Outline->prims()) {
        if (prim.type != Prim::Line) continue;
        const Point2 a = W.Map(V[prim.p0].pos);
        const Point2 b = W.Map(V[prim.p1].pos);
        float t = 0.0f;
        const float d = PointLineDistanceParam(p, a, b, t);
        // The foot of the perpendicular must fall between the two ends; beyond them the nearest
        // point is a corner, which was offered above.
        if (t < 0.0f || t > 1.0f || d >= tolerance) continue;
        SnapPoint s;
        s.pos = Point2::Lerp(a, b, t);
        s.kind = SnapPoint::Nearest;
        s.index = -1;
        s.shape = nullptr;
        list.append(s);
    }
}

// --- Properties -------------------------------------------------------------

bool BitmapShape::GetPropertyInfo(int id, PropertyInfo& out) const
{
    // Numbers 0 and 1 belong to the base class and 2 to 7 to the bitmap. The get and set methods
    // below split them in the same way, so a new property must be added in all of them.
    if (id < 2) return Shape::GetPropertyInfo(id, out);
    if (id > 7) return false;
    out = PropertyInfo {};
    out.id = id;
    out.flags = 0;
    // The kind tells a reader which member of each limit was filled, f or i, so the two must be
    // set together.
    auto number = [&out](float minimum, float maximum, float step) {
        out.kind = PropertyInfo::Number;
        out.minimum.f = minimum;
        out.maximum.f = maximum;
        out.step.f = step;
    };
    auto integer = [&out](int minimum, int maximum) {
        out.kind = PropertyInfo::Integer;
        out.minimum.i = minimum;
        out.maximum.i = maximum;
        out.step.i = 1;
    };
    switch (id) {
    case 2:
        out.name = QCoreApplication::translate("BitmapShape", "Gamma", "Gamma curve control");
        out.description = QCoreApplication::translate("BitmapShape",
            "Adjusts the mid-tone curve for images. 1.0 is normal.\nlower values brightnen the mid tones, "
            "and "
            "higher values will darken them",
            "Gamma curve control description");
        number(0.0f, FLT_MAX, 0.05f);
        break;
    case 3:
        out.name = QCoreApplication::translate("BitmapShape", "Contrast");
        out.description = QCoreApplication::translate(
            "BitmapShape", "Increases or decreases image contrast", "Contrast control description");
        number(-100.0f, 100.0f, 1.0f);
        break;
    case 4:
        out.name = QCoreApplication::translate("BitmapShape", "Brightness");
        out.description = QCoreApplication::translate(
            "BitmapShape", "Increases or decreases image brightness", "Brightness control description");
        number(-100.0f, 100.0f, 1.0f);
        break;
    case 5:
        out.name = QCoreApplication::translate("BitmapShape", "Enhance Radius");
        out.description = QCoreApplication::translate("BitmapShape",
            "Radius of contrast enhancement - 0 is none", "Enhancement radius control description");
        integer(0, 100);
        break;
    case 6:
        out.name = QCoreApplication::translate("BitmapShape", "Enhance Amount");
        out.description = QCoreApplication::translate(
            "BitmapShape", "Increases or decreases contrast enhancement", "Enhancement control description");
        number(0.0f, 1500.0f, 25.0f);
        break;
    default:
        out.name = QCoreApplication::translate("BitmapShape", "Enhance denoise");
        out.description = QCoreApplication::translate(
            "BitmapShape", "Use to reduce noise in smooth areas", "Enhance denoise control description");
        integer(0, 255);
        break;
    }
    return true;
}

bool BitmapShape::GetFloatProperty(int id, float& value) const
{
    switch (id) {
    case 2:
        value = Gamma;
        return true;
    case 3:
        // Held as a fraction and shown as a percentage: a stored 0.25 reads as 25, and
        // SetFloatProperty divides by 100 again. Gamma is passed through unscaled.
        value = Contrast * 100.0f;
        return true;
    case 4:
        value = Brightness * 100.0f;
        return true;
    case 6:
        value = EnhanceAmount * 100.0f;
        return true;
    default:
        return id == 0 || id == 1 ? Shape::GetFloatProperty(id, value) : false;
    }
}

bool BitmapShape::GetIntProperty(int id, int& value) const
{
    switch (id) {
    case 5:
        value = EnhanceRadius;
        return true;
    case 7:
        value = EnhanceDenoise;
        return true;
    default:
        return id == 0 || id == 1 ? Shape::GetIntProperty(id, value) : false;
    }
}

// The stale marks are set before PropertyChanged, so anything that redraws in answer to it already
// finds them.
void BitmapShape::ParametersChanged()
{
    NeedsAdjust = true;
    BlurDirty = true;
    PixmapsDirty = true;
    PropertyChanged();
}

// Values are stored as given; keeping to the limits told by GetPropertyInfo is up to the caller.
// An unknown or integer property returns false before anything is marked stale.
bool BitmapShape::SetFloatProperty(int id, float value)
{
    switch (id) {
    case 0:
    case 1:
        return Shape::SetFloatProperty(id, value);
    case 2:
        Gamma = value;
        break;
    case 3:
        Contrast = value / 100.0f;
        break;
    case 4:
        Brightness = value / 100.0f;
        break;
    case 6:
        EnhanceAmount = value / 100.0f;
        break;
    default:
        return false;
    }
    ParametersChanged();
    return true;
}

bool BitmapShape::SetIntProperty(int id, int value)
{
    switch (id) {
    case 0:
    case 1:
        return Shape::SetIntProperty(id, value);
    case 5:
        EnhanceRadius = value;
        break;
    case 7:
        EnhanceDenoise = value;
        break;
    default:
        return false;
    }
    // The enhancement works in place: it must start again from a freshly
    // toned image.
    AppliedBrightness = -1.0f;
    ParametersChanged();
    return true;
}

void BitmapShape::NotifyDependents()
{
    // The outline holds its own copy of the transform, which would stay behind when the bitmap
    // moves.
    if (Outline) Outline->Transform = Transform;
    if (CropShape) {
        // The crop depends on how the two shapes lie to each other, so moving or scaling the
        // bitmap calls for a new crop even though its pixels are unchanged.
        NeedsCrop = true;
        PixmapsDirty = true;
    }
    Shape::NotifyDependents();
}
