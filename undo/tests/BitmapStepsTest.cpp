// Pixel patches, crops, flattening and image replacement: undo and redo give
// back the bitmap's image byte for byte, its transform and its crop links.
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/LaserEventType.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/tests/ShapeTestSupport.h"
#include "undo/UndoManager.h"
#include "undo/bitmap/UndoApplyCropToImage.h"
#include "undo/bitmap/UndoFlattenImageCrop.h"
#include "undo/bitmap/UndoPatchBitmap.h"
#include "undo/bitmap/UndoRemoveCropFromImage.h"
#include "undo/bitmap/UndoReplaceBitmap.h"
#include "undo/tests/UndoTestSupport.h"

#include <QFile>
#include <QRect>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// One pixel a millimetre, column x holding x * 10 and row y adding y.
QImage Ramp(QImage::Format format, int w = 20, int h = 10)
{
    QImage image(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // At 20 by 10 the largest value is 199, which fits a byte. A 30 pixel wide ramp passes
            // 255 and wraps in 8 bits, so there only the size is worth checking.
            const int v = x * 10 + y;
            if (format == QImage::Format_Grayscale16)
                reinterpret_cast<quint16*>(image.scanLine(y))[x] = quint16(v * 257);
            else
                image.scanLine(y)[x] = uchar(v);
        }
    // 1000 dots per metre is one per millimetre, so a 20 pixel wide ramp gives the HalfWidth of 10
    // that the tests expect.
    image.setDotsPerMeterX(1000);
    image.setDotsPerMeterY(1000);
    return image;
}

bool SameBytes(const QImage& a, const QImage& b)
{
    if (a.format() != b.format() || a.size() != b.size()) return false;
    // Qt pads scan lines to a multiple of four bytes, and the padding is not image content. Only
    // the bytes holding pixels are compared: 21 of the 24 in a row of 21 grey pixels.
    const int row = a.width() * a.depth() / 8;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(row)) != 0) return false;
    return true;
}

bool SameTransform(const Matrix2& a, const Matrix2& b)
{
    // The comparison is bit for bit, without tolerance: a matrix that was recalculated and differs
    // in the last digit fails, and only one that was stored and written back is sure to pass.
    return std::memcmp(&a, &b, sizeof(Matrix2)) == 0;
}

// Gives each test preferences, an event recorder and a history of its own, on top of the shape
// registry fixture.
class BitmapStepsTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        theApp.preferences = &prefs;
    }
    void TearDown() override
    {
        // The steps are freed first, while the preferences and the registry are still in place.
        history.Clear();
        theApp.preferences = nullptr;
        RegistryFixture::TearDown();
    }
    std::unique_ptr<BitmapShape> Bitmap(const QImage& image)
    {
        auto b = std::make_unique<BitmapShape>();
        // An ASSERT would not compile here, since it returns without a value; a failed load is
        // reported and the test runs on.
        EXPECT_TRUE(b->SetImage(image, false, true));
        b->SetTransform(Matrix2()); // centred on the origin, not the work area
        return b;
    }
    Preferences prefs;
    EventRecorder events;
    UndoManager history;
};

} // namespace

TEST_F(BitmapStepsTest, APatchUndoesAndRedoesToIdenticalImages)
{
    // Both depths run through the same steps, so offsets and lengths below are computed from the
    // pixel depth.
    for (const QImage::Format format : { QImage::Format_Grayscale8, QImage::Format_Grayscale16 }) {
        SCOPED_TRACE(format);
        const QImage before = Ramp(format);
        auto b = Bitmap(before);
        Matrix2 scaled = b->Transform;
        scaled.m11 = 2.0f;
        scaled.m22 = 3.0f;
        b->SetTransform(scaled);
        QImage after = before;
        // Pixels 4 to 8 of row 6 turn white. They held 46 to 86, so each of the five really
        // changes.
        for (int x = 4; x < 9; ++x)
            std::memset(after.scanLine(6) + x * after.depth() / 8, 0xFF, size_t(after.depth() / 8));
        // Building the bitmap may have sent events too; only those of the step should be compared.
        events.types.clear();
        auto* step
            = new UndoPatchBitmap(b.get(), before, after, QRect(0, 0, 20, 10), QStringLiteral("Erase"));
        ASSERT_FALSE(step->IsEmpty());
        // The events are there before the step is pushed, because the constructor applies the edit
        // itself.
        EXPECT_EQ(events.types, (std::vector<unsigned> { LE_SHAPES_EDITED, LE_PROJECT_MODIFIED }));
        history.Push(step);
        EXPECT_EQ(history.UndoText(), QStringLiteral("Erase"));
        EXPECT_TRUE(SameBytes(b->SourceImage, after));

        // Another edit moved the scale meanwhile: undo writes the recorded one back.
        Matrix2 other = b->Transform;
        other.m11 = 5.0f;
        b->SetTransform(other);
        history.Undo();
        EXPECT_EQ(b->SourceImage.format(), format);
        EXPECT_TRUE(SameBytes(b->SourceImage, before));
        EXPECT_FLOAT_EQ(b->Transform.m11, 2.0f);
        EXPECT_FLOAT_EQ(b->Transform.m22, 3.0f);
        // HalfWidth is half the unscaled width of 20 millimetres; the scale of 2 lives in the
        // matrix alone.
        EXPECT_FLOAT_EQ(b->HalfWidth, 10.0f);
        history.Redo();
        EXPECT_TRUE(SameBytes(b->SourceImage, after));
        // The step was given a bare pointer to the bitmap, which is destroyed at the end of this
        // round.
        history.Clear();
    }
}

TEST_F(BitmapStepsTest, AGrayscale16ImageEditedInColourUndoesToGrayscale16)
{
    const QImage before = Ramp(QImage::Format_Grayscale16);
    auto b = Bitmap(before);
    QImage edited = before.convertToFormat(QImage::Format_RGBA64);
    // Pixel (3, 2) held 32 on the 8-bit scale. After undo it must therefore be well below 128, and
    // after redo close to 255.
    edited.setPixelColor(3, 2, QColor(Qt::white));
    UndoPatchBitmap step(b.get(), before, edited, edited.rect(), QStringLiteral("Erase"));
    ASSERT_FALSE(step.IsEmpty());
    // The patch works in the format of the edited image, yet undo has to bring back the 16-bit
    // grey format.
    EXPECT_EQ(step.patch.workFormat, QImage::Format_RGBA64);
    step.Undo();
    EXPECT_EQ(b->SourceImage.format(), QImage::Format_Grayscale16);
    // The colour round trip of the untouched pixels is Qt's; the erased one is dark again.
    EXPECT_LT(b->SourceImage.pixelColor(3, 2).lightness(), 128);
    step.Redo();
    EXPECT_GT(b->SourceImage.pixelColor(3, 2).lightness(), 250);
}

TEST_F(BitmapStepsTest, AnUnchangedImageOrAnotherSizeRecordsNothing)
{
    const QImage before = Ramp(QImage::Format_Grayscale8);
    auto b = Bitmap(before);
    events.types.clear();
    // Identical images give no runs, so the step is empty.
    UndoPatchBitmap same(b.get(), before, before, before.rect(), QStringLiteral("Erase"));
    EXPECT_TRUE(same.IsEmpty());
    EXPECT_EQ(same.patch.runCount, 0);
    // A patch cannot describe a change of size: 21 columns against 20 also gives an empty step.
    UndoPatchBitmap resized(
        b.get(), before, Ramp(QImage::Format_Grayscale8, 21, 10), before.rect(), QStringLiteral("Erase"));
    EXPECT_TRUE(resized.IsEmpty());
    resized.Undo();
    resized.Redo();
    // Neither creating the empty steps nor undoing and redoing one of them may send an event.
    EXPECT_TRUE(events.types.empty());
    EXPECT_TRUE(SameBytes(b->SourceImage, before));

    // The bitmap got an image of another size since the edit: undo leaves it.
    QImage after = before;
    // One pixel changes from 11 to 255, so this step is not empty and the undo below has something
    // it could write.
    after.scanLine(1)[1] = 0xFF;
    UndoPatchBitmap step(b.get(), before, after, after.rect(), QStringLiteral("Erase"));
    ASSERT_TRUE(
        b->ReplaceImage(Ramp(QImage::Format_Grayscale8, 8, 8), Point2(1, 1), false, false, false, false));
    events.types.clear();
    step.Undo();
    EXPECT_EQ(b->SourceImage.size(), QSize(8, 8));
    EXPECT_TRUE(events.types.empty());
}

TEST_F(BitmapStepsTest, NullingTheLinkedShapeRemovesTheCrop)
{
    auto b = Bitmap(Ramp(QImage::Format_Grayscale8));
    std::unique_ptr<PathShape> crop(MakeSquare(-10.0f, -5.0f, 10.0f));
    // The link is set up by hand on both sides: the bitmap names its crop and the crop names its
    // user, each with its own flag. Clearing the linked shape has to take back all four.
    b->SetLinkedShape(crop.get());
    b->SetFlag(Shape::UsesShape, true);
    crop->UsedBy = b.get();
    crop->SetFlag(Shape::IsUsedBy, true);
    EXPECT_EQ(b->LinkedShape(), crop.get());
    EXPECT_TRUE(b->NeedsCrop);
    // A cropped image needs transparency outside the boundary, so the format shows whether the
    // crop was used.
    EXPECT_EQ(b->GetProcessedImage().format(), QImage::Format_ARGB32) << "cropped";
    b->SetLinkedShape(nullptr);
    EXPECT_EQ(b->CropShape, nullptr);
    EXPECT_FALSE(b->HasFlag(Shape::UsesShape));
    EXPECT_EQ(crop->UsedBy, nullptr);
    EXPECT_FALSE(crop->HasFlag(Shape::IsUsedBy));
    EXPECT_EQ(b->GetProcessedImage().format(), QImage::Format_Grayscale8) << "no longer cropped";
}

TEST_F(BitmapStepsTest, ApplyingAndRemovingACropRestoreTheLinksAndTransform)
{
    auto b = Bitmap(Ramp(QImage::Format_Grayscale8));
    std::unique_ptr<PathShape> crop(MakeSquare(-10.0f, -5.0f, 10.0f));
    // Copied before the step exists, so the comparison after undo covers whatever the step and the
    // later move did to the transform.
    const Matrix2 original = b->Transform;
    events.types.clear();
    auto* apply = new UndoApplyCropToImage(b.get(), crop.get());
    EXPECT_EQ(events.types, (std::vector<unsigned> { LE_SHAPES_EDITED, LE_PROJECT_MODIFIED_NOREDRAW }));
    history.Push(apply);
    EXPECT_EQ(history.UndoText(), QStringLiteral("Apply Crop to Image"));
    EXPECT_EQ(b->CropShape, crop.get());
    EXPECT_TRUE(b->HasFlag(Shape::UsesShape));
    EXPECT_EQ(crop->UsedBy, b.get());
    EXPECT_TRUE(crop->HasFlag(Shape::IsUsedBy));

    b->Translate(Point2(3.0f, 4.0f)); // moved while cropped
    history.Undo();
    EXPECT_EQ(b->CropShape, nullptr);
    EXPECT_FALSE(b->HasFlag(Shape::UsesShape));
    EXPECT_FALSE(crop->HasFlag(Shape::IsUsedBy));
    EXPECT_TRUE(SameTransform(b->Transform, original)) << "the transform the step was made with";
    // The crop has to be linked again here, as the removal step that follows starts from a cropped
    // bitmap.
    history.Redo();
    EXPECT_EQ(b->CropShape, crop.get());

    history.Push(new UndoRemoveCropFromImage(b.get(), crop.get()));
    EXPECT_EQ(history.UndoText(), QStringLiteral("Remove Crop from Image"));
    EXPECT_EQ(b->CropShape, nullptr);
    EXPECT_EQ(crop->UsedBy, nullptr);
    history.Undo();
    EXPECT_EQ(b->CropShape, crop.get());
    EXPECT_EQ(crop->UsedBy, b.get());
    history.Clear();
    // crop is declared after b and so is destroyed first; the link between them is cut while both
    // still exist.
    b->SetLinkedShape(nullptr);
}

TEST_F(BitmapStepsTest, FlatteningTrimsToTheCropAndUndoBringsTheCropBack)
{
    FakePage page;
    auto* b = new BitmapShape;
    const QImage original = Ramp(QImage::Format_Grayscale8);
    ASSERT_TRUE(b->SetImage(original, false, true));
    b->SetTransform(Matrix2());
    // 8 by 6 millimetres at the right of the 20 by 10 image, centred 6 right
    // and 1 up of the bitmap's centre.
    auto* crop = MakePolyline({ { 2, -2 }, { 10, -2 }, { 10, 4 }, { 2, 4 } }, true);
    page.AddShape(b, true);
    page.AddShape(crop, true);
    history.Push(new UndoApplyCropToImage(b, crop));
    // Taken with the crop already applied, since that is the state that undoing the flattening
    // must reach.
    const Matrix2 before = b->Transform;

    auto* flatten = new UndoFlattenImageCrop(b);
    history.Push(flatten);
    EXPECT_EQ(history.UndoText(), QStringLiteral("Flatten Image Mask"));
    // The first round checks what the constructor did and the second what Redo did. Each round
    // ends with a redo, so the step is in its applied state when the loop ends.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_FALSE(page.HasShape(crop));
        EXPECT_EQ(b->CropShape, nullptr);
        EXPECT_FALSE(b->HasFlag(Shape::UsesShape));
        ASSERT_EQ(b->SourceImage.size(), QSize(8, 6));
        EXPECT_EQ(b->SourceImage.format(), QImage::Format_Grayscale8);
        // Row 0 of the image lies at local y = -5: the crop starts at row 3, column 12.
        EXPECT_EQ(b->SourceImage.constScanLine(0)[0], original.constScanLine(3)[12]);
        EXPECT_FLOAT_EQ(b->HalfWidth, 4.0f);
        // The trimmed image is centred on its own middle, so the transform moves by the crop's
        // offset to keep the pixels in place.
        EXPECT_FLOAT_EQ(b->Transform.dx, before.dx + 6.0f);
        EXPECT_FLOAT_EQ(b->Transform.dy, before.dy + 1.0f);
        EXPECT_FALSE(b->HasEncodedImage);

        history.Undo();
        EXPECT_TRUE(page.HasShape(crop));
        EXPECT_EQ(b->CropShape, crop);
        EXPECT_EQ(crop->UsedBy, b);
        EXPECT_TRUE(SameBytes(b->SourceImage, original));
        EXPECT_TRUE(SameTransform(b->Transform, before));
        // After undo the page holds the boundary again, so the step must not keep it for deletion.
        EXPECT_EQ(flatten->deleteCrop, nullptr);
        history.Redo();
    }
    history.Clear(); // the step owns the deleted boundary and frees it
}

TEST_F(BitmapStepsTest, ReplacingAnImageUndoesToTheOldImageSizeAndPath)
{
    auto b = Bitmap(Ramp(QImage::Format_Grayscale8));
    b->SourcePath = QStringLiteral("/old/ramp.png");
    // QImage shares its data until one side is written to, so this copy keeps the old pixels
    // whatever happens to the bitmap.
    const QImage old = b->SourceImage;
    Matrix2 scaled = b->Transform;
    scaled.m11 = scaled.m22 = 0.5f;
    b->SetTransform(scaled);
    QImage bigger(40, 10, QImage::Format_Grayscale8);
    bigger.fill(7);
    bigger.setDotsPerMeterX(1000);
    bigger.setDotsPerMeterY(1000);

    history.Push(new UndoReplaceBitmap(
        b.get(), bigger, QStringLiteral("/new/wide.png"), QStringLiteral("wide.png"), true, true));
    EXPECT_EQ(history.UndoText(), QStringLiteral("Replace wide.png"));
    EXPECT_EQ(b->SourceImage.size(), QSize(40, 10));
    EXPECT_EQ(b->SourcePath, QStringLiteral("/new/wide.png"));
    // The old image was 20 millimetres at scale 0.5, which is 10 wide; 40 new millimetres need 10
    // / 40 = 0.25.
    EXPECT_FLOAT_EQ(b->Transform.m11, 0.25f) << "fitted into the old 10 millimetre width";
    history.Undo();
    EXPECT_TRUE(SameBytes(b->SourceImage, old));
    EXPECT_EQ(b->SourcePath, QStringLiteral("/old/ramp.png"));
    EXPECT_FLOAT_EQ(b->HalfWidth, 10.0f);
    EXPECT_FLOAT_EQ(b->Transform.m11, 0.5f);
    EXPECT_FLOAT_EQ(b->Transform.m22, 0.5f);

    // With both flags false the step is named a refresh and leaves the scale alone, so the larger
    // image doubles HalfWidth from 10 to 20.
    UndoReplaceBitmap refresh(b.get(), bigger, b->SourcePath, QStringLiteral("Image"), false, false);
    EXPECT_EQ(refresh.DisplayName(), QStringLiteral("Refresh Image"));
    EXPECT_FLOAT_EQ(b->Transform.m11, 0.5f) << "a refresh keeps the scale";
    EXPECT_FLOAT_EQ(b->HalfWidth, 20.0f);
    refresh.Undo();
    EXPECT_FLOAT_EQ(b->HalfWidth, 10.0f);
}

TEST_F(BitmapStepsTest, ReplacingFromAFileRecordsOneStepInTheHistory)
{
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("new.png"));
    // The name ends in .png but the content is text, so the load can fail only on what is in the
    // file.
    const QString text = dir.filePath(QStringLiteral("notes.png"));
    ASSERT_TRUE(Ramp(QImage::Format_Grayscale8, 30, 10).save(image));
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not an image");
    notes.close();

    auto b = Bitmap(Ramp(QImage::Format_Grayscale8));
    // Replacing from a file records into the shared history rather than the fixture's. It outlives
    // the test, so it is emptied both before and after use.
    UndoManager& app = UndoManager::Instance();
    app.Clear();
    InstallBitmapReplaceStep();
    EXPECT_FALSE(b->ReplaceImageFromFile(text, true, true));
    // A failed load must not leave a step behind.
    EXPECT_FALSE(app.CanUndo());
    EXPECT_TRUE(b->ReplaceImageFromFile(image, true, true));
    EXPECT_EQ(app.UndoText(), QStringLiteral("Replace Image"));
    EXPECT_EQ(b->SourceImage.width(), 30);
    app.Undo();
    EXPECT_EQ(b->SourceImage.width(), 20);
    EXPECT_TRUE(b->ReplaceImageFromFile(image, false, false));
    EXPECT_EQ(app.UndoText(), QStringLiteral("Refresh Image"));
    app.Clear();
    // The hook is global as well; left in place it would go on recording steps in later tests.
    BitmapShapeServices::Get().pushReplaceStep = nullptr;
}
