// The trace dialog over a small fixture bitmap with two black squares:
// the level coupling, the traces each edit runs, the crop rectangle, the
// hand-over on OK and Cancel, help and the preview's view.

#include "ui/assistants/TraceImageDialog.h"
#include "ui/assistants/PreviewWidget.h"
#include "ui/assistants/TraceLevels.h"

#include "AssistantTestSupport.h"

#include "app/BuildInfo.h"
#include "app/Preferences.h"
#include "app/Version.h"
#include "core/AppContext.h"
#include "net/Core_Docs.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Moving one level drags the other along when they would cross. From 128/100, a threshold of 50
// gives 50/50; from 128/0, a cutoff of 200 gives 200/200. Equal levels are allowed, so a cutoff of
// 128 under a threshold of 128 moves nothing else.
TEST(TraceLevels, TheCutoffNeverExceedsTheThreshold)
{
    const struct
    {
        TraceLevels from;
        bool threshold; // else the cutoff moves
        int value;
        TraceLevels to;
    } cases[] = {
        { { 128, 100 }, true, 50, { 50, 50 } },
        { { 128, 100 }, true, 100, { 100, 100 } },
        { { 128, 100 }, true, 200, { 200, 100 } },
        { { 128, 0 }, false, 200, { 200, 200 } },
        { { 128, 0 }, false, 128, { 128, 128 } },
        { { 128, 50 }, false, 10, { 128, 10 } },
    };
    for (const auto& c : cases) {
        const TraceLevels got = c.threshold ? WithThreshold(c.from, c.value) : WithCutoff(c.from, c.value);
        EXPECT_EQ(got, c.to) << c.from.threshold << "/" << c.from.cutoff
                             << (c.threshold ? " threshold " : " cutoff ") << c.value;
    }
    // With the flag set, the threshold 3 is raised to 5 and the cutoff 253 is lowered to 250,
    // while the other level of each pair stays. Without the flag the pair passes through
    // unchanged.
    EXPECT_EQ(TracerLevels({ 3, 2 }, true), (TraceLevels { 5, 2 }));
    EXPECT_EQ(TracerLevels({ 255, 253 }, true), (TraceLevels { 255, 250 }));
    EXPECT_EQ(TracerLevels({ 3, 2 }, false), (TraceLevels { 3, 2 }));
}

// Stands in for the browser. QDesktopServices calls the handler by name through the meta-object
// system, so open() has to be a slot taking a QUrl, and the class needs the moc include at the end
// of the file.
class HelpRecorder : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl& url) { opened << url; }

public:
    QList<QUrl> opened;
};

// The dialog runs on a white 100 by 60 pixel bitmap with two black squares, scaled so that one
// pixel is one design unit. Edits only schedule a trace; it runs when the event loop turns, which
// is why the helpers process events before they look at results.
class TraceImageDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        theApp.preferences = &prefs;
        QImage image(100, 60, QImage::Format_Grayscale8);
        image.fill(255);
        // Covers the pixels 10 to 29 both ways, an outline 20 wide starting at (10, 10). The
        // second square covers x 60 to 89 and y 20 to 49, so it is 30 high. The tests below expect
        // these numbers.
        for (int y = 10; y < 30; ++y)
            for (int x = 10; x < 30; ++x)
                image.setPixel(x, y, 0);
        for (int y = 20; y < 50; ++y)
            for (int x = 60; x < 90; ++x)
                image.setPixel(x, y, 0);
        bitmap.SetImage(image, false, false);
        // The half sizes are half the pixel counts, which makes the scale 1. With the centre at
        // (200, 100) the bitmap's corner lies at (150, 70).
        bitmap.HalfWidth = 50;
        bitmap.HalfHeight = 30;
        bitmap.Transform = Matrix2(Point2(200, 100));
        // The size and the transform are written straight into the fields, so the cached outline
        // and bounds are marked stale by hand.
        bitmap.Flags |= Shape::OutlineDirty | Shape::BoundsDirty;
        dialog = std::make_unique<TraceImageDialog>();
        dialog->setSource(&bitmap);
        dialog->resize(960, 680);
        dialog->show();
        // Runs the trace that setSource() scheduled. Without this it would still be pending and
        // would be counted with the first edit of a test.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        dialog.reset();
        theApp.preferences = nullptr;
    }
    template<class T> T* Child(const char* name) const { return dialog->findChild<T*>(name); }
    // Runs the traces the last edit scheduled; their number.
    int Traces()
    {
        // The difference covers only traces that run during this call, so nothing between the edit
        // and the call may process events.
        const int before = dialog->traceCount();
        QApplication::processEvents();
        return dialog->traceCount() - before;
    }
    int Levels(const char* box) const { return Child<QSpinBox>(box)->value(); }
    // Follows Qt's convention for mouse events: a move reports no causing button but the left one
    // as held, and a release reports the left button as the cause with none held any more.
    void Mouse(QEvent::Type type, const QPointF& at)
    {
        PreviewWidget* pw = dialog->preview();
        QMouseEvent event(type, at, pw->mapToGlobal(at),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pw, &event);
    }
    // Gives the bounding box of each traced path in pixel coordinates, built from its vertex
    // positions alone. Sorting by x makes index 0 the left square, whatever order the tracer found
    // them in.
    QList<Rect2> Outlines() const
    {
        QList<Rect2> out;
        for (PathShape* path : dialog->tracer().results) {
            Rect2 b;
            // Makes the first vertex start the box. Uniting with a default Rect2 could pull the
            // default's own position into the result.
            bool any = false;
            for (const Vert& v : path->verts()) {
                const Rect2 p = Rect2::FromPoints(v.pos, v.pos);
                if (any)
                    b.Unite(p);
                else
                    b = p;
                any = true;
            }
            out << b;
        }
        std::sort(out.begin(), out.end(), [](const Rect2& a, const Rect2& b) { return a.x < b.x; });
        return out;
    }

    Preferences prefs;
    BitmapShape bitmap;
    std::unique_ptr<TraceImageDialog> dialog;
};

TEST_F(TraceImageDialogTest, TheFixtureTracesIntoTwoOutlinesOverItsSquares)
{
    EXPECT_EQ(dialog->traceCount(), 1) << "the first trace once the loop turned";
    const QList<Rect2> outlines = Outlines();
    ASSERT_EQ(outlines.size(), 2);
    EXPECT_NEAR(outlines[0].x, 10, 0.5);
    EXPECT_NEAR(outlines[0].y, 10, 0.5);
    EXPECT_NEAR(outlines[0].width, 20, 0.5);
    EXPECT_NEAR(outlines[1].x, 60, 0.5);
    EXPECT_NEAR(outlines[1].height, 30, 0.5);
    // Pixel (10, 10) lies at the bitmap's corner plus 10 mm each way.
    const Matrix2 toDesign = PixelToDesign(bitmap.Transform, 100, 60, 100, 60);
    // Pixel (10, 10) is (-40, -20) from the middle of the bitmap at (50, 30); added to the centre
    // (200, 100) this gives (160, 80).
    const Point2 corner = toDesign.Map(Point2(outlines[0].x, outlines[0].y));
    EXPECT_NEAR(corner.x, 160, 0.5);
    EXPECT_NEAR(corner.y, 80, 0.5);
    SavePicture(dialog.get(), "trace-image.png");
}

// Spin box and slider of a level mirror each other, and one level may move the other. All these
// follow-up changes together still have to cause a single trace. The levels go from 128/100 to
// 50/50 and then to 200/200.
TEST_F(TraceImageDialogTest, EachEditTracesOnceAndTheLevelsStayInOrder)
{
    Child<QSpinBox>("sbCutoff")->setValue(100);
    EXPECT_EQ(Traces(), 1);
    EXPECT_EQ(Child<QSlider>("hsCutoff")->value(), 100);
    EXPECT_EQ(Levels("sbThreshold"), 128);

    Child<QSlider>("hsThreshold")->setValue(50);
    EXPECT_EQ(Traces(), 1);
    EXPECT_EQ(Levels("sbThreshold"), 50);
    EXPECT_EQ(Levels("sbCutoff"), 50) << "pulled down";
    EXPECT_EQ(Child<QSlider>("hsCutoff")->value(), 50);

    Child<QSlider>("hsCutoff")->setValue(200);
    EXPECT_EQ(Traces(), 1);
    EXPECT_EQ(Levels("sbThreshold"), 200) << "pushed up";
    EXPECT_EQ(Child<QSlider>("hsThreshold")->value(), 200);

    Child<QSpinBox>("sbTurdSize")->setValue(10);
    EXPECT_EQ(Traces(), 1);
    EXPECT_EQ(dialog->tracer().ignoreSize, 10);
}

// Sketch mode disables the cutoff controls, and centre line mode changes the levels on their way
// to the tracer without touching the form.
TEST_F(TraceImageDialogTest, SketchTraceLeavesTheCutoffOutAndCentreLineNarrowsTheBand)
{
    auto* sketch = Child<QCheckBox>("cbSketchTrace");
    sketch->setChecked(true);
    EXPECT_EQ(Traces(), 1);
    for (const char* name : { "lblCutoff", "sbCutoff", "hsCutoff" })
        EXPECT_FALSE(dialog->findChild<QWidget*>(name)->isEnabled()) << name;
    sketch->setChecked(false);
    EXPECT_EQ(Traces(), 1);
    for (const char* name : { "lblCutoff", "sbCutoff", "hsCutoff" })
        EXPECT_TRUE(dialog->findChild<QWidget*>(name)->isEnabled()) << name;

    const struct
    {
        int threshold, cutoff, tracedThreshold, tracedCutoff;
    } cases[] = { { 3, 2, 5, 2 }, { 255, 253, 255, 250 } };
    Child<QCheckBox>("cbCenterline")->setChecked(true);
    // Flushes the trace caused by the tick, so that the loop starts with nothing pending. The
    // count does not matter here.
    Traces();
    for (const auto& c : cases) {
        Child<QSpinBox>("sbThreshold")->setValue(c.threshold);
        Child<QSpinBox>("sbCutoff")->setValue(c.cutoff);
        Traces();
        EXPECT_EQ(dialog->tracer().threshold, c.tracedThreshold);
        EXPECT_EQ(dialog->tracer().cutoff, c.tracedCutoff);
        EXPECT_EQ(Levels("sbThreshold"), c.threshold) << "the form keeps its own";
        EXPECT_EQ(Levels("sbCutoff"), c.cutoff);
    }
}

// The drag from (2, 2) to (40, 40) is given in image pixels. It encloses the left square, which
// ends at 30, and stops short of the right one, which starts at 60.
TEST_F(TraceImageDialogTest, ADraggedRectangleLimitsTheTraceUntilClearBoundary)
{
    PreviewWidget* pw = dialog->preview();
    // Paints the dialog once before the view transform is read, so the mouse points are mapped
    // with the view of a painted preview.
    dialog->grab();
    const QTransform& view = pw->viewTransform();
    Mouse(QEvent::MouseButtonPress, view.map(QPointF(2, 2)));
    Mouse(QEvent::MouseMove, view.map(QPointF(40, 40)));
    Mouse(QEvent::MouseButtonRelease, view.map(QPointF(40, 40)));
    EXPECT_EQ(Traces(), 1);
    ASSERT_EQ(Outlines().size(), 1);
    EXPECT_NEAR(Outlines()[0].x, 10, 0.5);

    Child<QPushButton>("pbClearBoundary")->click();
    EXPECT_EQ(Traces(), 1);
    EXPECT_EQ(Outlines().size(), 2);
    EXPECT_FALSE(pw->rectangleValid);
}

TEST_F(TraceImageDialogTest, CancelHandsOverNothingAndOkTheShapesAndTheChoice)
{
    prefs.DeleteAfterTrace = false;
    Child<QCheckBox>("cbDeleteImageAfterTrace")->setChecked(true);
    // The fixture's first trace has already produced shapes, so there is something to withhold.
    // The ticked box must not reach the preference either.
    dialog->reject();
    EXPECT_FALSE(prefs.DeleteAfterTrace);
    EXPECT_TRUE(dialog->TakeTracedShapes().isEmpty());

    // The box starts from the preference.
    prefs.DeleteAfterTrace = true;
    // This dialog is never shown. Setting the source and turning the event loop is enough to
    // trace, and accept() works the same way.
    dialog = std::make_unique<TraceImageDialog>();
    dialog->setSource(&bitmap);
    QApplication::processEvents();
    EXPECT_TRUE(Child<QCheckBox>("cbDeleteImageAfterTrace")->isChecked());
    Child<QCheckBox>("cbDeleteImageAfterTrace")->setChecked(false);
    dialog->accept();
    EXPECT_FALSE(prefs.DeleteAfterTrace);
    EXPECT_FALSE(dialog->DeleteImageAfterTrace());
    // Ownership moves to the caller: the tracer's list is emptied, so the dialog cannot delete the
    // shapes again after qDeleteAll() below.
    QList<Shape*> shapes = dialog->TakeTracedShapes();
    EXPECT_EQ(shapes.size(), 2);
    EXPECT_TRUE(dialog->tracer().results.isEmpty()) << "the caller owns them now";
    qDeleteAll(shapes);
}

TEST_F(TraceImageDialogTest, F1OpensTheTraceTopicAndTheDialogStays)
{
    // A default build names no documentation site: the test gives one.
    Core_Docs docs(GetAppVersion(), QString(), QStringLiteral("https://docs.quenmark.app"));
    Core_Docs* saved = TheDocs;
    TheDocs = &docs;
    HelpRecorder recorder;
    // Both schemes are caught, so no browser starts whichever one the address uses.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &f1);
    // The handlers and TheDocs are put back before the first ASSERT. A failing ASSERT leaves the
    // function at once, and the globals would then point at the destroyed recorder and docs.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    TheDocs = saved;
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0], QUrl(docs.Url(QStringLiteral("Trace"))));
    EXPECT_TRUE(dialog->isVisible());
}

// The first trace centres the view on the image, (50, 30) for 100 by 60 pixels. Later traces must
// leave alone what the user has zoomed to.
TEST_F(TraceImageDialogTest, TheFirstTraceFitsTheViewAndLaterOnesKeepIt)
{
    PreviewWidget* pw = dialog->preview();
    EXPECT_EQ(pw->centre().x, 50.0f) << "the pixel grid of the bitmap";
    EXPECT_EQ(pw->centre().y, 30.0f);
    const QPointF at(100, 100);
    // An angle delta of 120 is one notch of an ordinary mouse wheel.
    QWheelEvent wheel(at, pw->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(pw, &wheel);
    const float zoom = pw->zoom();
    const Point2 centre = pw->centre();
    EXPECT_NE(zoom, 0.92f);
    Child<QSpinBox>("sbTurdSize")->setValue(7);
    EXPECT_EQ(Traces(), 1);
    // Compared exactly, because the view should be left untouched and not computed anew.
    EXPECT_EQ(pw->zoom(), zoom);
    EXPECT_EQ(pw->centre().x, centre.x);
    EXPECT_EQ(pw->centre().y, centre.y);
}

} // namespace

#include "TraceImageDialogTest.moc"
