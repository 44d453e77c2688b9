/*
 * Checks the static toolpath view used in control mode and the delegate that paints the G-code
 * list. The view turns each G-code line into a record of position, feed and spindle, and its
 * cursor, click and stream positions are all looked up in those records. The toolpaths are painted
 * apart from that, path by path over several paints when the budget is short. The view tests
 * therefore load lines first and then paint until the picture is complete. The delegate tests need
 * no view: they paint single rows on a device that records the text.
 */
#include "PreviewTestJob.h"

#include "ui/preview/widgets/GCodeLineItemDelegate.h"
#include "ui/preview/widgets/PreviewSupport.h"
#include "ui/preview/widgets/StaticSimulationWidget.h"

#include "app/GCodeLineToHtml.h"

#include <QListView>
#include <QMetaType>
#include <QPaintEngine>
#include <QPainter>
#include <QStringListModel>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

class StaticViewTest : public PreviewEnvironment
{
protected:
    void SetUp() override
    {
        PreviewEnvironment::SetUp();
        // The design units are global and the base class does not keep them, so they are saved
        // here and put back in TearDown.
        savedUnits = theApp.designUnits.type;
        // With type 1 the numbers in the G-code are taken as millimetres, unscaled.
        theApp.designUnits.SetType(1);
        window.resize(700, 400);
        list = new QListView(&window);
        list->setGeometry(0, 0, 200, 400);
        view = new StaticSimulationWidget(&window);
        view->setGeometry(200, 0, 500, 400);
        // The view asks for the counter through this callback, so a test moves the stream by
        // setting the field.
        view->streamCounter = [this] { return stream; };
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        theApp.designUnits.SetType(savedUnits);
        PreviewEnvironment::TearDown();
    }

    // Control mode on a job whose G-code is lines.
    void Load(const QStringList& lines)
    {
        // BuildCoordinateBuffer comes last because it reads the lines, the design units and the
        // point given to SetJob. The list gets the same lines, so a row number is also a record
        // number.
        view->Start(list);
        view->SetJob(job.builder, Point3(0, 0, 0), true);
        view->gcodeLines = lines;
        model = std::make_unique<QStringListModel>(lines);
        list->setModel(model.get());
        view->BuildCoordinateBuffer();
    }

    void PaintUntilComplete()
    {
        // A paint may stop after one path, so several can be needed; the bound keeps a view that
        // never completes from hanging the test.
        for (int i = 0; i < 100 && !view->complete; ++i)
            view->repaint();
        ASSERT_TRUE(view->complete);
    }

    QWidget window;
    QListView* list = nullptr;
    StaticSimulationWidget* view = nullptr;
    std::unique_ptr<QStringListModel> model;
    PreviewTestJob job;
    int stream = 0;
    int savedUnits = 0;
};

} // namespace

// Lower-case words are skipped, so "G1 x20 y7" leaves X at 10. A semicolon ends the line but a
// parenthesis does not, so "(comment X5)" sets X to 5. A word without digits counts as zero, as
// the Y in "G0 X.5Y-", unless its letter is the last character: a lone "X" changes nothing.
TEST_F(StaticViewTest, ScanningTakesUpperCaseWordsUntilASemicolon)
{
    struct Case
    {
        const char* line;
        float x, y, z, f, s;
    };
    // Each line starts from the modal values of the one before.
    const Case cases[] = {
        { "G1X10Y-2.5F600", 10, -2.5f, 0, 600, 0 }, { "G1 x20 y7", 10, -2.5f, 0, 600, 0 },
        { "G1 Z-1 ; X99", 10, -2.5f, -1, 600, 0 }, { "(comment X5)", 5, -2.5f, -1, 600, 0 },
        { "", 5, -2.5f, -1, 600, 0 }, { "M3 S12000", 5, -2.5f, -1, 600, 12000 },
        { "X", 5, -2.5f, -1, 600, 12000 }, { "G0 X.5Y-", 0.5f, 0, -1, 600, 12000 },
        { "G0 X3", 3, 0, -1, 600, 12000 }, // the last character is never a word start
    };
    QStringList lines;
    for (const Case& c : cases)
        lines << QString::fromLatin1(c.line);
    Load(lines);
    // A wrong count must stop the test here, since the loop indexes the records by case. The empty
    // line has a record too.
    ASSERT_EQ(view->coordinates.size(), std::size(cases));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const GCodeCoordinate& got = view->coordinates[i];
        // Each record holds the whole state after its line, so one wrong value also shows up in
        // the cases that follow.
        const Case& c = cases[i];
        EXPECT_FLOAT_EQ(got.x, c.x) << c.line;
        EXPECT_FLOAT_EQ(got.y, c.y) << c.line;
        EXPECT_FLOAT_EQ(got.z, c.z) << c.line;
        EXPECT_FLOAT_EQ(got.feed, c.f) << c.line;
        EXPECT_FLOAT_EQ(got.spindle, c.s) << c.line;
    }
}

TEST_F(StaticViewTest, BlankAndCommentLinesHaveRecordsButAreNotExecutable)
{
    Load({ "G90", "", "; note", "G1 X1", "(paren)", "G1 X2" });
    EXPECT_EQ(view->coordinates.size(), 6);
    EXPECT_EQ(view->executableLines, QList<int>({ 0, 3, 4, 5 }));
}

TEST_F(StaticViewTest, InchDesignUnitsScalePositionsButNotFeedOrSpindle)
{
    // Type 3 is inches. It is set before the buffer is built because the records hold positions
    // already converted to millimetres.
    theApp.designUnits.SetType(3);
    view->Start(list);
    view->SetJob(job.builder, Point3(7, 9, 0), true);
    view->gcodeLines = { "G1 X1 Y2 Z-0.5 F30 S9000" };
    view->BuildCoordinateBuffer();
    const GCodeCoordinate& c = view->coordinates[0];
    // The number is scaled first and the job's point added after: 1 * 25.4 + 7 = 32.4. Scaling the
    // sum would give 203.2.
    EXPECT_FLOAT_EQ(c.x, 25.4f + 7.0f);
    EXPECT_FLOAT_EQ(c.y, 50.8f + 9.0f);
    EXPECT_FLOAT_EQ(c.z, -12.7f);
    EXPECT_FLOAT_EQ(c.feed, 30.0f);
    EXPECT_FLOAT_EQ(c.spindle, 9000.0f);
}

TEST_F(StaticViewTest, CursorTextShowsTheFeedInBothUnits)
{
    Load({ "G90", "G1 X10 F600 S8000", "G1 X20 F30" });
    struct Case
    {
        int units;
        int line;
        const char* text;
    };
    const Case cases[] = {
        { 1, 1, "At Cursor: Feed = 600 mm/min , 23.6 in/min ,  Spindle = 8000 RPM , G-code line 2" },
        { 3, 2, "At Cursor: Feed = 762 mm/min , 30 in/min ,  Spindle = 8000 RPM , G-code line 3" },
        { 0, 2, "At Cursor: Feed = 0 mm/min , 0 in/min ,  Spindle = 8000 RPM , G-code line 3" },
        { 1, 0, "At Cursor: Feed = 0 mm/min , 0 in/min" },
    };
    for (const Case& c : cases) {
        theApp.designUnits.SetType(c.units);
        EXPECT_EQ(view->CursorText(c.line), QLatin1String(c.text));
    }
}

TEST_F(StaticViewTest, AClickPicksTheNearestRecordOnceDrawingIsCompleteAndSelectsItsLine)
{
    job.AddOperation({ ChainPath({ { 0, 0, 0 }, { 50, 0, 0 }, { 50, 50, 0 } }) });
    Load({ "G90", "G1 X0 Y0", "G1 X50 Y0", "G1 X50 Y50" });
    view->paintBudgetMs = -1;
    view->tilt = view->rotation = 0.0f;
    view->UpdateViewTransform();
    // The pixel is worked out after UpdateViewTransform, or it would belong to the view before the
    // angles were set.
    const QPointF corner = view->Project(Point3(50, 0, 0));

    // A click waits while the picture is incomplete.
    view->complete = false;
    // A full redraw would start at the first path and ignore resumePath.
    view->fullRedraw = false;
    view->resumePath = 5; // past the paths: the next paint completes
    // The click is a few pixels off the corner, so an exact hit is not needed. Record 2, at (50,
    // 0), is the nearest.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, corner.toPoint() + QPoint(3, 2));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, corner.toPoint() + QPoint(3, 2));
    PaintUntilComplete();
    EXPECT_EQ(view->cursorLine, 2);
    // A negative X means that no click is waiting any more.
    EXPECT_EQ(view->clickPoint.x(), -1);
    // The selection in the list may follow later through the event loop, so the test waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->currentIndex().row() == 2; }, 10000));

    // Choosing a line in the list moves the cursor to its record.
    view->SetCursorLine(3);
    EXPECT_EQ(view->cursorPosition, Point3(50, 50, 0));
    view->SetCursorLine(0); // the preamble never moves it
    EXPECT_EQ(view->cursorLine, 3);
}

TEST_F(StaticViewTest, AClickOnAnEmptyViewPicksNothingAndKeepsWaiting)
{
    Load({});
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    PaintUntilComplete();
    EXPECT_FALSE(view->CursorSet());
    // There was no record to pick, so the click stays stored although the picture is complete.
    EXPECT_EQ(view->clickPoint, QPoint(100, 100));
}

TEST_F(StaticViewTest, StreamCounterIsClampedToTheExecutableLines)
{
    Load({ "G90", "; c", "G1 X1", "G1 X2" });
    struct Case
    {
        int counter;
        int line;
    };
    for (const Case& c : { Case { 0, 0 }, Case { 1, 2 }, Case { 2, 3 }, Case { 50, 3 }, Case { -4, 0 } }) {
        stream = c.counter;
        EXPECT_EQ(view->StreamLine(), c.line) << c.counter;
    }
    view->executableLines.clear();
    // With no executable line there is nothing to clamp to, and -1 stands for no line.
    EXPECT_EQ(view->StreamLine(), -1);
    stream = 3;
    PaintUntilComplete(); // a stream cross is still drawn at the old place
    EXPECT_EQ(view->streamPosition, Point3(0, 0, 0));
}

TEST_F(StaticViewTest, WithoutAProtocolThereIsNoToolCross)
{
    job.AddOperation({ ChainPath({ { 0, 0, 0 }, { 50, 0, 0 } }) });
    Load({ "G90", "G1 X50" });
    // The test rests on this: without a protocol there is no machine position to show, even with
    // toolPosition set.
    ASSERT_EQ(theApp.protocol, nullptr);
    // This point is off the path, which runs along Y 0, so the path does not cross the pixels
    // checked below.
    view->toolPosition = Point3(25, 25, 0);
    PaintUntilComplete();
    const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPointF tool = view->Project(view->toolPosition);
    const QRgb toolColour = PreviewColor(PreviewPlungeRapid).rgb();
    // The row through the tool's position would meet the cross's colour if one were drawn.
    for (int dx = -8; dx <= 8; ++dx)
        EXPECT_NE(shown.pixel(int(tool.x()) + dx, int(tool.y())), toolColour);
}

TEST_F(StaticViewTest, ViewChangesRedrawFromTheFirstPath)
{
    // Three operations with one path each, so resumePath can show how far a paint got.
    job.AddManyMoves(20, 20);
    job.AddManyMoves(20, 60);
    job.AddManyMoves(20, 100);
    Load({ "G90" });
    view->paintBudgetMs = -1; // one path per paint
    view->repaint();
    EXPECT_FALSE(view->complete);
    // resumePath is the index of the path the next paint starts with.
    EXPECT_EQ(view->resumePath, 1);
    PaintUntilComplete();

    // Zoom, a click, a line choice and a drag each start over.
    Wheel(view, 120);
    EXPECT_TRUE(view->fullRedraw);
    view->repaint();
    // A value of 1 again shows that the paint went back to path 0.
    EXPECT_EQ(view->resumePath, 1);
    PaintUntilComplete();
    view->SetCursorLine(0);
    view->RequestRepaint();
    view->repaint();
    EXPECT_EQ(view->resumePath, 1);

    prefs.ReduceMotion = true;
    view->RequestRepaint();
    view->repaint();
    // All three paths are drawn in one paint although the budget is still -1.
    EXPECT_TRUE(view->complete);
}

TEST_F(StaticViewTest, StartAndStopFollowControlMode)
{
    job.AddOperation({ ChainPath({ { 0, 0, 0 }, { 50, 0, 0 } }) });
    Load({ "G90" });
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->TimerRunning());
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(view->paths.size(), 1);
    view->Stop();
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(view->TimerRunning());
    EXPECT_TRUE(view->paths.isEmpty());
    // The lines stay until the next start.
    EXPECT_EQ(view->gcodeLines.size(), 1);

    // The type is made through the meta-type system without a parent.
    const QMetaType type = QMetaType::fromName("StaticSimulationWidget*");
    ASSERT_TRUE(type.isValid());
    // newInstance() needs an invokable constructor without arguments and gives null when there is
    // none; the cast below catches that before the object is used. With no parent, the pointer
    // here owns it.
    std::unique_ptr<QObject> made(type.metaObject()->newInstance());
    ASSERT_NE(qobject_cast<StaticSimulationWidget*>(made.get()), nullptr);
    EXPECT_EQ(made->parent(), nullptr);
}

namespace {

// A paint device that keeps the text runs drawn on it with their font and pen.
class TextRecorder : public QPaintDevice
{
public:
    struct Run
    {
        QString text;
        bool italic;
        QRgb colour;
    };

    class Engine : public QPaintEngine
    {
    public:
        // Claiming all features makes the painter hand its drawing over directly instead of
        // emulating parts of it.
        Engine()
            : QPaintEngine(QPaintEngine::AllFeatures)
        {
        }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override
        {
            // A text item carries its font but no colour, so the pen is kept from the state
            // changes. The flag tells whether this update holds a new pen.
            if (state.state() & QPaintEngine::DirtyPen) pen = state.pen();
        }
        // Shapes and pixmaps are dropped, so a row's background leaves nothing in the record.
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
        void drawPath(const QPainterPath&) override { }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }
        void drawTextItem(const QPointF&, const QTextItem& item) override
        {
            // The text and its style are copied because the item is valid only during this call.
            runs.append({ item.text(), item.font().italic(), pen.color().rgb() });
        }
        Type type() const override { return QPaintEngine::User; }
        QPen pen;
        QList<Run> runs;
    };

    QPaintEngine* paintEngine() const override { return &engine; }
    // The size matches the row that PaintRow paints, and 96 dpi gives the fonts a resolution to be
    // laid out with.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 600;
        case PdmHeight:
            return 24;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }
    // paintEngine() is const but must return an engine that can be changed.
    mutable Engine engine;
};

class DelegateTest : public PreviewEnvironment
{
protected:
    // The runs of one painted row, and the painter's font after it.
    QList<TextRecorder::Run> PaintRow(const QString& line)
    {
        QStringListModel rows({ line });
        TextRecorder device;
        QPainter painter(&device);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 600, 24);
        GCodeLineItemDelegate delegate;
        delegate.paint(&painter, option, rows.index(0, 0));
        // The font is read before end(), as a painter that is no longer active has none to give.
        lastFont = painter.font();
        painter.end();
        return device.engine.runs;
    }
    QFont lastFont;
};

} // namespace

TEST_F(DelegateTest, ACommentLineIsItalicInTheCommentColourAndLaterRunsStayItalicUntilAColour)
{
    const QRgb comment = PreviewColor(GCodeSyntaxComment).rgb();
    const QList<TextRecorder::Run> only = PaintRow(QStringLiteral("; only a comment"));
    // An empty list would pass the loop below without checking anything.
    ASSERT_FALSE(only.isEmpty());
    QString text;
    for (const auto& r : only) {
        // The text may arrive in several runs, so it is joined before it is searched.
        text += r.text;
        EXPECT_TRUE(r.italic) << qPrintable(r.text);
        EXPECT_EQ(r.colour, comment) << qPrintable(r.text);
    }
    EXPECT_TRUE(text.contains(QLatin1String("only a comment")));
    // The painter keeps the font the last run set.
    EXPECT_TRUE(lastFont.italic());

    // Words are upright in their colours; the comment after them is italic to the end.
    const QList<TextRecorder::Run> mixed = PaintRow(QStringLiteral("G1 X5 ;go"));
    ASSERT_GE(mixed.size(), 3);
    EXPECT_FALSE(mixed.first().italic);
    EXPECT_NE(mixed.first().colour, comment);
    bool inComment = false;
    for (const auto& r : mixed) {
        // Once the comment has been seen the flag stays set, so every later run is checked and the
        // words before it are not.
        inComment |= r.text.contains(QLatin1String(";go"));
        if (inComment) {
            EXPECT_TRUE(r.italic) << qPrintable(r.text);
        }
    }
    EXPECT_TRUE(inComment);
    // Escaped characters are drawn as the highlighter delivers them.
    bool escaped = false;
    // The text keeps its HTML escapes: "<" is drawn as the four characters "&lt;".
    for (const auto& r : PaintRow(QStringLiteral("; a < b & c")))
        escaped |= r.text.contains(QLatin1String("&lt;"));
    EXPECT_TRUE(escaped);
}

TEST_F(DelegateTest, SizeHintIsTheTextsAdvanceAndAnEmptyLinePaintsOnlyTheRow)
{
    QStringListModel rows({ QStringLiteral("G1 X10 Y20"), QString() });
    GCodeLineItemDelegate delegate;
    const QFontMetrics metrics(QApplication::font());
    EXPECT_EQ(delegate.sizeHint(QStyleOptionViewItem(), rows.index(0, 0)),
        QSize(metrics.horizontalAdvance(QStringLiteral("G1 X10 Y20")), metrics.height()));
    // An invalid index has no text and so no width, but the row keeps the height of a line.
    EXPECT_EQ(delegate.sizeHint(QStyleOptionViewItem(), QModelIndex()), QSize(0, metrics.height()));

    QImage image(200, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 200, 20);
        delegate.paint(&painter, option, rows.index(1, 0));
    }
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(image.pixel(x, y), image.pixel(0, 0));
}
