// Edit > Convert to Bitmap over shapes: the render dialog, the new bitmap in
// place of the selection, the undo group and the auto-save pause.

#include "DesignCommandsFixture.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "geometry/raster/BitmapRenderSettings.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QDialog>

namespace {

QStringList warnings;

void CaptureWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg) warnings.append(message);
}

class ConvertToBitmapCommandTest : public DesignCommandsFixture
{
public:
    void SetUp() override
    {
        DesignCommandsFixture::SetUp();
        previousLayer = theApp.currentLayerIndex;
        theApp.currentLayerIndex = 5;
        previousFilled = prefs().FilledView;
    }
    void TearDown() override
    {
        dialogs().remove(QLatin1String(DialogNames::ConvertToBitmap));
        dialogs().runModal = [](QDialog& dialog) { return dialog.exec(); };
        theApp.currentLayerIndex = previousLayer;
        prefs().FilledView = previousFilled;
        DesignCommandsFixture::TearDown();
    }
    static DialogFactory& dialogs() { return DialogFactory::instance(); }

    // A stand-in dialog that records what it was given, applies edit to the
    // settings and answers result.
    void StubDialog(int result, std::function<void(BitmapRenderSettings&)> edit = nullptr)
    {
        dialogs().addDialog<QList<Shape*>, BitmapRenderSettings*>(QLatin1String(DialogNames::ConvertToBitmap),
            [this, edit](QWidget* parent, QList<Shape*> shapes, BitmapRenderSettings* settings) {
                seenShapes = shapes;
                seenMode = settings->renderMode;
                timerRunningInDialog = host.autoSaveRunning;
                if (edit) edit(*settings);
                return new QDialog(parent);
            });
        dialogs().runModal = [result](QDialog&) { return result; };
    }

    QList<Shape*> seenShapes;
    int seenMode = -1;
    bool timerRunningInDialog = true;
    int previousLayer = -1;
    bool previousFilled = false;
};

} // namespace

TEST_F(ConvertToBitmapCommandTest, TheDialogStartsInTheModeTheFilledViewSuggests)
{
    for (bool filled : { false, true }) {
        prefs().FilledView = filled;
        StubDialog(QDialog::Rejected);
        Shape* box = Add(Box(0, 0, 10, 10));
        Select({ box });
        commands->on_actionConvert_to_Bitmap_triggered();
        EXPECT_EQ(seenMode,
            filled ? BitmapRenderSettings::RenderUseCutSettings : BitmapRenderSettings::RenderOutlines)
            << filled;
        EXPECT_EQ(seenShapes, QList<Shape*> { box });
        // Cancelled: nothing changes.
        EXPECT_EQ(Steps(), 0);
        EXPECT_TRUE(PageShapes().contains(box));
    }
}

TEST_F(ConvertToBitmapCommandTest, AcceptingReplacesTheSelectionByOneBitmapInOneUndoGroup)
{
    StubDialog(QDialog::Accepted);
    Shape* a = Add(Box(20, 30, 60, 50));
    Shape* b = Add(Box(60, 40, 60, 10)); // together 100 x 50 mm from (20, 30)
    Shape* other = Add(Box(200, 0, 5, 5));
    Select({ a, b });
    commands->on_actionConvert_to_Bitmap_triggered();

    ASSERT_EQ(Steps(), 1);
    EXPECT_EQ(history().UndoText(), QStringLiteral("Convert shapes to bitmap"));
    const QList<Shape*> page = PageShapes();
    EXPECT_FALSE(page.contains(a));
    EXPECT_FALSE(page.contains(b));
    EXPECT_TRUE(page.contains(other));
    ASSERT_EQ(page.size(), 2);
    Shape* made = page.contains(other) && page.first() == other ? page.last() : page.first();
    ASSERT_EQ(made->GetType(), ShapeType::Bitmap);
    auto* bitmap = static_cast<BitmapShape*>(made);
    EXPECT_EQ(bitmap->SourceImage.size(), QSize(1000, 500));
    EXPECT_EQ(bitmap->GetLayer(), theApp.GetCurrentCutSetting());
    const Rect2 r = bitmap->GetBounds();
    EXPECT_NEAR(r.x, 20, 1e-3f);
    EXPECT_NEAR(r.y, 30, 1e-3f);
    EXPECT_NEAR(r.width, 100, 1e-3f);
    EXPECT_NEAR(r.height, 50, 1e-3f);

    history().Undo();
    EXPECT_EQ(PageShapes(), (QList<Shape*> { a, b, other }));
    history().Redo();
    EXPECT_EQ(PageShapes().size(), 2);
    EXPECT_FALSE(PageShapes().contains(a));
}

TEST_F(ConvertToBitmapCommandTest, TheResolutionTheDialogSetsIsUsed)
{
    StubDialog(QDialog::Accepted, [](BitmapRenderSettings& s) {
        s.dpi = 127;
        s.renderMode = BitmapRenderSettings::RenderOutlines;
    });
    Select({ Add(Box(0, 0, 100, 50)) });
    commands->on_actionConvert_to_Bitmap_triggered();
    ASSERT_EQ(PageShapes().size(), 1);
    ASSERT_EQ(PageShapes().first()->GetType(), ShapeType::Bitmap);
    EXPECT_EQ(static_cast<BitmapShape*>(PageShapes().first())->SourceImage.size(), QSize(500, 250));
}

TEST_F(ConvertToBitmapCommandTest, AutoSaveStopsWhileTheDialogIsOpen)
{
    for (int seconds : { 120, 0 }) {
        prefs().AutoSaveSeconds = seconds;
        host.autoSaveRunning = true;
        StubDialog(QDialog::Rejected);
        Select({ Add(Box(0, 0, 10, 10)) });
        commands->on_actionConvert_to_Bitmap_triggered();
        EXPECT_FALSE(timerRunningInDialog) << seconds;
        EXPECT_EQ(host.autoSaveRunning, seconds > 0) << seconds;
    }
    prefs().AutoSaveSeconds = 0;
    host.autoSaveRunning = false;
}

TEST_F(ConvertToBitmapCommandTest, ARenderingThatFailsIsLoggedAndChangesNothing)
{
    StubDialog(QDialog::Accepted);
    // A flat line has no area to render.
    Shape* line = Add(Polyline({ { 0, 5 }, { 50, 5 } }));
    Select({ line });
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CaptureWarnings);
    commands->on_actionConvert_to_Bitmap_triggered();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.contains(QStringLiteral("Error generating bitmap, see log.")))
        << warnings.join('\n').toStdString();
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(PageShapes(), QList<Shape*> { line });
}

TEST_F(ConvertToBitmapCommandTest, WithoutTheDialogNothingHappens)
{
    dialogs().remove(QLatin1String(DialogNames::ConvertToBitmap));
    Shape* box = Add(Box(0, 0, 10, 10));
    Select({ box });
    commands->on_actionConvert_to_Bitmap_triggered();
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(PageShapes(), QList<Shape*> { box });
}
