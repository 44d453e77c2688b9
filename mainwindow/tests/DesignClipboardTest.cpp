// Copy, cut, paste and duplicate over a fake window: the internal and the
// system clipboard, the placement by the paste point, pasted text and files.

#include "DesignCommandsFixture.h"
#include "PictureFiles.h"

#include "formats/registry/Translator.h"
#include "formats/registry/TranslatorReporter.h"
#include "shapes/bitmap/PictureBudget.h"

#include "formats/registry/ImportBudget.h"
#include "formats/registry/TranslatorReporter.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/ImportBudget.h"
#include "shapes/PathShape.h"
#include "shapes/model/ModelShape.h"
#include "shapes/tests/ShxTestFont.h"
#include "shapes/text/FontRegistry.h"
#include "shapes/text/TextShape.h"
#include "testsupport/HeavyTestFamily.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLocale>
#include <QMimeData>

namespace {

// A model of an 8 x 8 depth map whose centre is at `at`.
ModelShape* DepthModel(const Point2& at)
{
    auto* model = new ModelShape;
    QImage depth(8, 8, QImage::Format_Grayscale8);
    depth.fill(128);
    model->SetDepthMap(depth, 4.0f);
    model->SetTransform(Matrix2(at));
    return model;
}

Point2 CentreOf(Shape* shape)
{
    const Rect2 b = shape->GetBounds();
    return Point2(b.x + b.width / 2, b.y + b.height / 2);
}

class DesignClipboard : public DesignCommandsFixture
{
public:
    void SetUp() override
    {
        DesignCommandsFixture::SetUp();
        QApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        QApplication::clipboard()->clear();
        DesignCommandsFixture::TearDown();
    }
    // The paste point outside the view, or at a scene point inside it.
    void PointOutsideTheView() { host.viewRect = QRect(); }
    void PointAt(const Point2& scene)
    {
        const QPoint global(int(scene.x), int(scene.y));
        host.viewRect = QRect(0, 0, 800, 600);
        commands->SetPasteTargetPoint(true, global);
    }
};

void ExpectNear(const Point2& a, const Point2& b)
{
    EXPECT_NEAR(a.x, b.x, 0.01);
    EXPECT_NEAR(a.y, b.y, 0.01);
}

TEST_F(DesignClipboard, PastePlacesByThePointAndTheClipboard)
{
    for (bool system : { true, false }) {
        SCOPED_TRACE(system ? "system clipboard" : "internal clipboard");
        NewProject();
        prefs().UseSystemClipboard = system;
        Shape* original = Add(Box(10, 20, 30, 30));
        Select({ original });
        commands->on_actionCopy_triggered();
        EXPECT_GT(host.actionUpdates, 0);

        // In place: on the original.
        commands->on_actionPaste_in_place_triggered();
        ASSERT_EQ(Selected().size(), 1);
        ExpectNear(CentreOf(Selected().first()), CentreOf(original));

        // At a point of the view: centred on it.
        PointAt(Point2(300, 200));
        commands->on_actionPaste_triggered();
        ExpectNear(CentreOf(Selected().first()), Point2(300, 200));
        commands->SetPasteTargetPoint(false, QPoint());

        // From outside the view: the system clipboard centres on the view,
        // the internal one moves 5 mm to the right.
        PointOutsideTheView();
        commands->PasteClipboard(true, false);
        ExpectNear(
            CentreOf(Selected().first()), system ? host.viewCentre : CentreOf(original) + Point2(5, 0));
        EXPECT_EQ(PageShapes().size(), 4);
    }
    prefs().UseSystemClipboard = true;
}

TEST_F(DesignClipboard, CutCopiesAndDeletesAsOneCutStep)
{
    prefs().UseSystemClipboard = true;
    Shape* box = Add(Box(0, 0, 10, 10));
    Select({ box });
    commands->on_actionCut_triggered();
    EXPECT_TRUE(PageShapes().isEmpty());
    EXPECT_EQ(NewestStep(), QStringLiteral("Cut selection"));
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(Project::ShapeListMimeType));
    commands->on_actionPaste_in_place_triggered();
    EXPECT_EQ(PageShapes().size(), 1);

    // A busy tool keeps its selection: nothing goes.
    host.toolAllows = false;
    Select(PageShapes());
    commands->on_actionCut_triggered();
    EXPECT_EQ(PageShapes().size(), 1);
}

TEST_F(DesignClipboard, DuplicateCopiesTheSelectionAndNothingWithoutOne)
{
    commands->on_actionDuplicate_triggered();
    EXPECT_EQ(Steps(), 0);
    Shape* original = Add(Box(0, 0, 10, 10));
    Select({ original });
    commands->on_actionDuplicate_triggered();
    ASSERT_EQ(PageShapes().size(), 2);
    ASSERT_EQ(Selected().size(), 1);
    EXPECT_NE(Selected().first(), original);
    ExpectNear(CentreOf(Selected().first()), CentreOf(original));
    EXPECT_EQ(Steps(), 1);
}

TEST_F(DesignClipboard, ACopyPastesIntoAFreshProjectThroughTheShapesDocument)
{
    prefs().UseSystemClipboard = true;
    Select({ Add(Box(10, 20, 30, 30)) });
    commands->on_actionCopy_triggered();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data->hasFormat(QStringLiteral("Kestrix/shapeList")));
    const QByteArray document = data->data(QStringLiteral("Kestrix/shapeList"));
    EXPECT_TRUE(document.startsWith("<?xml"));
    EXPECT_TRUE(document.contains("<QuenmarkShapes FormatVersion=\"")) << document.left(200).constData();
    EXPECT_TRUE(document.contains("MirrorX=\"False\" MirrorY=\"False\""));
    EXPECT_FALSE(data->hasFormat(QStringLiteral("Kestrix/modelClipSource")));

    NewProject();
    ASSERT_TRUE(PageShapes().isEmpty());
    commands->on_actionPaste_in_place_triggered();
    ASSERT_EQ(PageShapes().size(), 1);
    const Rect2 b = PageShapes()[0]->GetBounds();
    EXPECT_FLOAT_EQ(b.x, 10);
    EXPECT_FLOAT_EQ(b.y, 20);
    EXPECT_FLOAT_EQ(b.width, 30);
    EXPECT_EQ(Selected(), PageShapes());

    history().Undo();
    EXPECT_TRUE(PageShapes().isEmpty());
}

TEST_F(DesignClipboard, OneSourceOfAThreeSourceArrayCopiesWithANewOneSourceArray)
{
    Shape* a = Add(Box(0, 0, 10, 10));
    Shape* b = Add(Box(20, 0, 10, 10));
    Shape* c = Add(Box(40, 0, 10, 10));
    auto* array = new ArrayShape;
    array->Params.Columns = 2;
    array->AddSourceShapes({ a, b, c });
    Add(array);

    for (bool system : { true, false }) {
        SCOPED_TRACE(system ? "system clipboard" : "internal clipboard");
        prefs().UseSystemClipboard = system;
        Select({ b });
        commands->on_actionCopy_triggered();
        if (!system) {
            const QList<Shape*>& held = commands->InternalClipboard().shapes;
            ASSERT_EQ(held.size(), 2);
            EXPECT_EQ(held[1]->GetType(), ShapeType::VirtualArray);
            EXPECT_EQ(static_cast<ArrayShape*>(held[1])->Sources, QList<Shape*> { held[0] });
        }
        const int before = int(PageShapes().size());
        commands->on_actionPaste_in_place_triggered();
        EXPECT_EQ(PageShapes().size(), before + 2);
        ASSERT_EQ(Selected().size(), 1);
        Shape* pasted = Selected()[0];
        ASSERT_NE(pasted->OwnerArray, nullptr);
        EXPECT_NE(pasted->OwnerArray, array);
        EXPECT_EQ(static_cast<ArrayShape*>(pasted->OwnerArray)->Sources, QList<Shape*> { pasted });
        EXPECT_EQ(array->Sources.size(), 3);
    }
    prefs().UseSystemClipboard = true;
}

TEST_F(DesignClipboard, TextGoesToTheTextToolAndFilesOpenAsDropped)
{
    prefs().UseSystemClipboard = true;
    QApplication::clipboard()->setText(QStringLiteral("Hello"));
    host.textTool = true;
    host.textToolTakes = true;
    commands->on_actionPaste_triggered();
    EXPECT_EQ(host.toolTexts, QStringList { "Hello" });
    EXPECT_EQ(Steps(), 0) << "the tool took it";

    // Out of the text tool the text becomes a text shape at the view centre.
    host.textTool = false;
    PointOutsideTheView();
    commands->PasteClipboard(true, false);
    ASSERT_EQ(PageShapes().size(), 1);
    EXPECT_EQ(PageShapes().first()->GetType(), ShapeType::Text);
    EXPECT_EQ(NewestStep(), QStringLiteral("Paste Text"));

    auto* files = new QMimeData;
    files->setUrls({ QUrl::fromLocalFile(QStringLiteral("/tmp/a.svg")) });
    QApplication::clipboard()->setMimeData(files);
    commands->PasteClipboard(true, false);
    EXPECT_EQ(host.droppedUrls, QList<QUrl> { QUrl::fromLocalFile(QStringLiteral("/tmp/a.svg")) });
    EXPECT_EQ(PageShapes().size(), 1);
}

// Every character of a pasted text becomes outlines in the design: a text
// past the bound is refused with a message, in the text tool as well, and
// running out of memory while the text is made ends the paste with a
// message; the clipboard and the project stay as they were.
TEST_F(DesignClipboard, PastedTextIsBoundedAndRunningOutOfMemoryEndsThePaste)
{
    prefs().UseSystemClipboard = true;
    PointOutsideTheView();
    const QString longest(DesignCommands::MaxPastedTextLength, QLatin1Char('x'));
    const QString tooLong = longest + QLatin1Char('x');
    QApplication::clipboard()->setText(tooLong);
    for (const bool inTool : { true, false }) {
        SCOPED_TRACE(inTool ? "the text tool" : "a new text");
        host.refusals.clear();
        host.textTool = inTool;
        host.textToolTakes = true;
        commands->PasteClipboard(true, false);
        EXPECT_TRUE(host.toolTexts.isEmpty());
        EXPECT_TRUE(PageShapes().isEmpty());
        EXPECT_EQ(Steps(), 0);
        ASSERT_EQ(host.refusals.size(), 1);
        EXPECT_EQ(host.refusals[0], DesignCommands::PastedTextTooLongText(tooLong.size()));
        EXPECT_TRUE(host.refusals[0].contains(QLocale().toString(tooLong.size())))
            << host.refusals[0].toStdString();
        EXPECT_EQ(QApplication::clipboard()->text(), tooLong);
    }
    host.refusals.clear();
    host.textTool = false;
    host.textShapeThrows = true;
    QApplication::clipboard()->setText(QStringLiteral("Hello"));
    commands->PasteClipboard(true, false);
    EXPECT_EQ(
        host.refusals, QStringList { QStringLiteral("There was not enough memory to paste the text.") });
    EXPECT_TRUE(PageShapes().isEmpty());
    EXPECT_EQ(Steps(), 0);

    // The longest text a paste takes comes in (one whose layout is light:
    // its cost has a bound of its own, PastedTextInAFontOfLongGlyphsIsRefused).
    host.refusals.clear();
    host.textShapeThrows = false;
    QApplication::clipboard()->setText(QLatin1Char('x') + QString(longest.size() - 1, QLatin1Char(' ')));
    commands->PasteClipboard(true, false);
    ASSERT_EQ(PageShapes().size(), 1);
    EXPECT_TRUE(host.refusals.isEmpty());
}

// A pasted text is laid out within what a text read from a file may hold:
// in a font whose glyph runs long, a short text is refused with a word, and
// nothing is pasted.
TEST_F(DesignClipboard, PastedTextInAFontOfLongGlyphsIsRefused)
{
    const KXFont font = StrokeFont(QStringLiteral("longglyphs"), 60'000);
    ASSERT_TRUE(font.isShx());
    FontRegistry::Instance().addFont(font);
    prefs().UseSystemClipboard = true;
    prefs().DefaultFontName = font.name;
    PointOutsideTheView();
    QApplication::clipboard()->setText(QString(1000, QLatin1Char('X')));
    commands->PasteClipboard(true, false);
    FontRegistry::Instance().removeShxFonts();
    EXPECT_TRUE(PageShapes().isEmpty());
    EXPECT_EQ(Steps(), 0);
    ASSERT_EQ(host.refusals.size(), 1);
    EXPECT_TRUE(host.refusals[0].contains(QLatin1String("more outline, or take more work, than a pasted")))
        << host.refusals[0].toStdString();
}

// Ordinary texts paste whole in the heaviest font a desktop has (C059 of
// fonts-urw-base35 when it is installed): a paragraph of 2,000 characters in
// lines of 60, and 10,000 characters on one line, both welded, at the text
// tool's height; and 50,001 emoji, one text of 50,001 characters though it
// holds 100,002 code units.
TEST_F(DesignClipboard, OrdinaryTextsPasteWholeInAHeavyFont)
{
    const QString heavy = HeavyTestFamily();
    prefs().UseSystemClipboard = true;
    prefs().DefaultFontName = heavy;
    host.textTool = false;
    PointOutsideTheView();
    QStringList lines;
    const QString words = QStringLiteral("the quick brown fox jumps over the lazy dog ").repeated(50);
    for (qsizetype at = 0; lines.join(QLatin1Char('\n')).size() < 2000; at += 60)
        lines.append(words.mid(at, 60).trimmed());
    struct Row
    {
        const char* name;
        QString text;
        bool welded;
    };
    const QList<Row> rows {
        { "a paragraph of 2,000 characters", lines.join(QLatin1Char('\n')).left(2000), true },
        { "10,000 characters on one line", QStringLiteral("ABCD EFGH ").repeated(1000), true },
        { "50,001 emoji", QString::fromUtf8("\U0001F600").repeated(50'001), false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.refusals.clear();
        const qsizetype before = PageShapes().size();
        QApplication::clipboard()->setText(row.text);
        commands->PasteClipboard(true, false);
        // The emoji's boxes may come unwelded, with a word; nothing is refused.
        for (const QString& refusal : std::as_const(host.refusals))
            EXPECT_FALSE(refusal.contains(QStringLiteral("Nothing was pasted"))) << refusal.toStdString();
        if (row.welded) {
            EXPECT_TRUE(host.refusals.isEmpty()) << host.refusals.join(u'\n').toStdString();
        }
        ASSERT_EQ(PageShapes().size(), before + 1);
        ASSERT_EQ(PageShapes().last()->GetType(), ShapeType::Text);
        auto* text = static_cast<TextShape*>(PageShapes().last());
        EXPECT_EQ(text->Text, row.text);
        ASSERT_TRUE(text->Generated);
        EXPECT_FALSE(text->HasFlag(Shape::OutlineDirty));
        if (row.welded) {
            for (const Prim& p : text->Generated->prims())
                ASSERT_EQ(p.type, Prim::Line) << "a weld leaves lines only";
        }
    }
}

// What the translators say with no reporter of their own.
struct ImportWords : TranslatorReporter
{
    void ShowCritical(const QString& title, const QString&) override { titles << title; }
    void ShowWarning(const QString& title, const QString&) override { titles << title; }
    QStringList titles;
};

// A pasted drawing is brought in as an imported file, its texts laid out in
// the import's budget: a text 10 m tall, whose weld follows its curves at a
// fixed tolerance, would take more to weld than a drawing of its size may,
// so it is pasted with the outlines of its letters unwelded and the import
// says so. Pasted shapes whose texts pass what a shapes document may hold
// (here nothing) come in without them, with a word.
TEST_F(DesignClipboard, PastesLeaveOutTheTextsTheyCannotHoldAndSaySo)
{
    prefs().UseSystemClipboard = true;
    PointOutsideTheView();
    {
        SCOPED_TRACE("a drawing");
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/svg+xml"),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"15000mm\" height=\"15000mm\" viewBox=\"0 0 "
            "15000 15000\"><text x=\"0\" y=\"12000\" font-size=\"10000\">"
                + QByteArray(200, 'S') + "</text></svg>");
        QApplication::clipboard()->setMimeData(data);
        ImportWords words;
        SetDefaultTranslatorReporter(&words);
        commands->PasteClipboard(true, false);
        SetDefaultTranslatorReporter(nullptr);
        ASSERT_EQ(PageShapes().size(), 1);
        EXPECT_EQ(Steps(), 1);
        EXPECT_EQ(words.titles, QStringList { QStringLiteral("Texts not welded") });
    }
    {
        SCOPED_TRACE("shapes");
        const KXFont font = StrokeFont(QStringLiteral("pastedshapes"), 10);
        ASSERT_TRUE(font.isShx());
        FontRegistry::Instance().addFont(font);
        auto* text = new TextShape;
        text->font = font;
        text->Height = 5;
        text->SetText(QStringLiteral("X"));
        Select({ Add(Box(0, 0, 10, 10)), Add(text) });
        commands->on_actionCopy_triggered();
        host.refusals.clear();
        const qsizetype before = PageShapes().size();
        {
            ImportBudget nothing;
            nothing.SetLimits(0, 0);
            const ImportBudget::Counting counting(nothing);
            commands->PasteClipboard(true, false);
        }
        FontRegistry::Instance().removeShxFonts();
        EXPECT_EQ(PageShapes().size(), before + 1) << "the square comes in without the text";
        ASSERT_EQ(host.refusals.size(), 1) << host.refusals.join(u'\n').toStdString();
        EXPECT_TRUE(host.refusals[0].startsWith(QStringLiteral("1 text(s) were left out")))
            << host.refusals[0].toStdString();
    }
}

// A paste centres its shapes on the paste point as an import does, in the

// floats they hold: where that carries points so far out that a float
// cannot hold them to 0.01 mm (a square beside a square at 1e9 mm), every
// shape is pasted and the user is told, whichever clipboard holds them; an
// ordinary drawing, and a paste in place, say nothing.
TEST_F(DesignClipboard, APastePlacedWhereFloatsBendItsSmallShapesSaysSo)
{
    const auto svg = [](float far) {
        return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2000mm\" height=\"2000mm\" "
                              "viewBox=\"0 0 2000 2000\"><rect width=\"100\" height=\"100\"/><rect x=\"%1\" "
                              "width=\"1\" height=\"1\"/></svg>")
            .arg(double(far), 0, 'f', 0)
            .toUtf8();
    };
    for (const float far : { 1e9f, 800.0f }) {
        const bool warned = far > 1e6f;
        for (const char* route : { "system", "internal", "SVG", "3D models" }) {
            SCOPED_TRACE(QStringLiteral("%1 clipboard, far shape at %2").arg(route).arg(far).toStdString());
            NewProject();
            QApplication::clipboard()->clear();
            host.refusals.clear();
            prefs().UseSystemClipboard = QByteArray(route) != "internal";
            if (QByteArray(route) == "SVG") {
                auto* data = new QMimeData;
                data->setData(QStringLiteral("image/svg+xml"), svg(far));
                QApplication::clipboard()->setMimeData(data);
            } else {
                if (QByteArray(route) == "3D models")
                    Select({ Add(DepthModel(Point2(0, 0))), Add(DepthModel(Point2(far, 0))) });
                else
                    Select({ Add(Box(0, 0, 100, 100)), Add(Box(far, 0, 1, 1)) });
                commands->on_actionCopy_triggered();
                commands->on_actionPaste_in_place_triggered();
                EXPECT_TRUE(host.refusals.isEmpty()) << "in place nothing moves";
            }
            const qsizetype before = PageShapes().size();
            PointAt(Point2(300, 200));
            commands->on_actionPaste_triggered();
            commands->SetPasteTargetPoint(false, QPoint());
            EXPECT_GT(PageShapes().size(), before) << "pasted";
            if (!warned) {
                EXPECT_TRUE(host.refusals.isEmpty()) << host.refusals.join(u'\n').toStdString();
                continue;
            }
            ASSERT_EQ(host.refusals.size(), 1);
            EXPECT_TRUE(host.refusals[0].startsWith(
                QStringLiteral("The drawing spans %1 m").arg(QLocale().toString(qint64(1000000)))))
                << host.refusals[0].toStdString();
        }
    }
    prefs().UseSystemClipboard = true;
}

// A pasted picture has the bound of every picture, pasted as a picture or
// in SVG markup: within it the picture comes in, below its load it is left
// out with a word (the bound lowered to a million bytes here; its value is
// every picture's).
TEST_F(DesignClipboard, APastedPictureHasTheBoundOfEveryPicture)
{
    struct Messages : TranslatorReporter
    {
        void ShowCritical(const QString&, const QString& text) override { said << text; }
        void ShowWarning(const QString&, const QString& text) override { said << text; }
        QStringList said;
    } messages;
    SetDefaultTranslatorReporter(&messages);
    prefs().UseSystemClipboard = true;
    PointOutsideTheView();
    for (const qint64 bound : { qint64(1'000'000), qint64(300) << 10 }) {
        for (const char* route : { "a picture", "SVG markup" }) {
            SCOPED_TRACE(std::string(route) + (bound > 500'000 ? " within the bound" : " past the bound"));
            const PictureBudget::ScopedDefault lowered(bound);
            NewProject();
            host.refusals.clear();
            messages.said.clear();
            auto* data = new QMimeData;
            if (QByteArray(route) == "a picture")
                data->setImageData(Picture(1));
            else
                data->setData(QStringLiteral("image/svg+xml"), SvgOf({ 1 }));
            QApplication::clipboard()->setMimeData(data);
            commands->PasteClipboard(true, false);
            const bool fits = bound > 500'000;
            int bitmaps = 0;
            QList<Shape*> pending = PageShapes();
            while (!pending.isEmpty()) {
                Shape* shape = pending.takeLast();
                if (shape->GetType() == ShapeType::Bitmap) ++bitmaps;
                if (shape->GetType() == ShapeType::Group)
                    for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
                        pending << static_cast<Shape*>(n);
            }
            EXPECT_EQ(bitmaps, fits ? 1 : 0);
            EXPECT_EQ(host.refusals.size() + messages.said.size(), fits ? 0 : 1)
                << (host.refusals + messages.said).join(u'\n').toStdString();
        }
    }
    SetDefaultTranslatorReporter(nullptr);
}

TEST_F(DesignClipboard, NothingIsPastedWithoutAProject)
{
    Select({ Add(Box(0, 0, 10, 10)) });
    commands->on_actionCopy_triggered();
    host.project = nullptr;
    commands->on_actionPaste_in_place_triggered();
    commands->on_actionCopy_triggered();
    host.project = &project();
    EXPECT_EQ(PageShapes().size(), 1);
    EXPECT_EQ(Steps(), 0);
}

} // namespace
