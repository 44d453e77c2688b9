// An import as the window runs it: the reading, then the texts laid out in
// the same budget, with its progress, its Cancel and its end on an
// allocation that fails.

#include "DxfTestSupport.h"
#include "FormatsTestSupport.h"

#include "formats/dxf/DXFTranslator.h"
#include "formats/registry/ImportBudget.h"
#include "formats/registry/ImportRun.h"
#include "formats/registry/ImportShapeCost.h"
#include "formats/svg/SVGTranslator.h"
#include "geometry/TextShapeGeometry.h"
#include "shapes/FiniteGeometry.h"
#include "shapes/ImportBudget.h"
#include "shapes/tests/ShxTestFont.h"
#include "shapes/text/FontRegistry.h"
#include "shapes/text/TextShape.h"
#include "shapes/text/TextShapeServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

namespace {

class ImportRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A font whose "X" draws 10,000 strokes: a text costs what its glyphs
        // draw, whatever its length.
        const KXFont font = StrokeFont(QStringLiteral("strokes"), 10'000);
        ASSERT_TRUE(font.isShx());
        FontRegistry::Instance().addFont(font);
    }
    void TearDown() override { FontRegistry::Instance().removeShxFonts(); }

    struct Run
    {
        std::unique_ptr<Shape> shape;
        QList<RecordingReporter::Message> messages;
    };
    static Run Import(Translator& translator, const QByteArray& file)
    {
        RecordingReporter reporter;
        translator.setReporter(&reporter);
        DroppedGeometry dropped;
        Run run;
        run.shape.reset(RunImport(translator, file.constData(), size_t(file.size()), dropped));
        run.messages = reporter.messages;
        translator.setReporter(nullptr);
        return run;
    }
    static QList<TextShape*> Texts(Shape* root)
    {
        ImportResult view;
        view.shape.reset(root);
        QList<TextShape*> out;
        for (Shape* s : view.Leaves())
            if (s->GetType() == ShapeType::Text) out.append(static_cast<TextShape*>(s));
        view.shape.release();
        return out;
    }

    DxfImportFixture fixture;
};

// Three labels in the stroke font beside a line, each its own size: laid
// out in the import's budget, the third does not fit; the line and the
// texts laid out before it stay, laid out, and the import says what it
// kept, naming the texts.
TEST_F(ImportRun, TextsAreLaidOutInTheBudgetOfTheImport)
{
    const QByteArray file = DxfFile(QStringLiteral("0~TEXT~10~0~20~0~40~2.5~7~S~1~XX~"
                                                   "0~LINE~10~0~20~0~11~1~21~0~"
                                                   "0~TEXT~10~0~20~5~40~2.6~7~S~1~XX~"
                                                   "0~TEXT~10~0~20~9~40~2.7~7~S~1~XX"),
        QStringLiteral("0~TABLE~2~STYLE~0~STYLE~2~S~1000~strokes.shx~0~ENDTAB"));
    DXFTranslator translator;
    // Room for two labels' outlines (20,000 points each) beside what the
    // reading holds.
    ImportBudget budget({}, 0);
    budget.SetLimits(2 * 20'000 * ImportBudget::PointBytes + 200'000, 1'000'000'000);
    translator.setBudget(&budget);
    const Run run = Import(translator, file);
    ASSERT_TRUE(run.shape);
    const QList<TextShape*> texts = Texts(run.shape.get());
    ASSERT_EQ(texts.size(), 2);
    for (TextShape* t : texts) {
        EXPECT_FALSE(t->HasFlag(Shape::OutlineDirty));
        EXPECT_GE(t->Generated->verts().size(), 20'000);
    }
    EXPECT_EQ(ImportBudget::CountShapes(run.shape.get()), 3);
    EXPECT_EQ(budget.Reason(), ImportBudget::Stop::Memory);
    ASSERT_EQ(run.messages.size(), 1);
    EXPECT_EQ(run.messages[0].text, budget.Message(3));
    EXPECT_TRUE(budget.StoppedByTexts());
    // A copy of a text laid out holds its outline, and is counted so.
    EXPECT_EQ(ImportShapeCost::Of(texts[0]).points, texts[0]->Generated->verts().size());
}

// Ordinary texts come in whole, laid out in the heaviest font a desktop has
// (the default font of the files' texts): an SVG text of 5,000 characters,
// welded; one of 99,999, its letters left unwelded and the import saying so,
// never that the file repeats its drawing; a plan of 10,000 labels of ten
// letters, each placed apart, which share one layout and cost what their
// characters do, so that one of 100,000 fits its budget ten times over; and
// an MTEXT of 60,000 letters broken after every two, counted as the letters
// it shows.
TEST_F(ImportRun, OrdinaryTextsComeInWholeInAHeavyFont)
{
    // The window's weld, as the program installs it at start.
    InstallTextShapeGeometry();
    fixture.prefs->DefaultFontName = HeavyTestFamily();
    ASSERT_TRUE(FontRegistry::Instance().hasSystemFont(HeavyTestFamily()));
    const auto svgText = [](const QString& text) {
        return SvgDocument(QStringLiteral("<text x=\"0\" y=\"10\" font-size=\"5\">%1</text>").arg(text));
    };
    QString labels;
    for (int i = 0; i < 10'000; ++i)
        labels
            += QStringLiteral("0~TEXT~10~%1~20~%2~40~2.5~1~ABCDEFGHIJ~").arg(i % 100 * 30).arg(i / 100 * 5);
    labels += QStringLiteral("0~LINE~10~0~20~0~11~1~21~0");
    const QString mtext
        = QStringLiteral("0~MTEXT~10~0~20~0~40~2.5~1~") + QStringLiteral("ab\\P").repeated(30'000);
    struct Row
    {
        const char* name;
        bool svg;
        QByteArray file;
        qsizetype texts;
        bool welded;
        QString said;
    };
    const QList<Row> rows {
        { "an SVG text of 5,000 characters", true, svgText(QStringLiteral("ABCD EFGH ").repeated(500)), 1,
            true, QString() },
        { "an SVG text of 99,999 characters", true,
            svgText(QStringLiteral("ABCD EFGH ").repeated(10'000).left(99'999)), 1, false,
            QStringLiteral("1 text(s) kept") },
        { "10,000 labels", false, DxfFile(labels), 10'000, false, QString() },
        { "an MTEXT of 60,000 letters broken after every two", false, DxfFile(mtext), 1, false, QString() },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SVGTranslator svg;
        DXFTranslator dxf;
        Translator& translator = row.svg ? static_cast<Translator&>(svg) : dxf;
        ImportBudget budget({}, row.file.size());
        translator.setBudget(&budget);
        const Run run = Import(translator, row.file);
        translator.setBudget(nullptr);
        ASSERT_TRUE(run.shape);
        const QList<TextShape*> texts = Texts(run.shape.get());
        ASSERT_EQ(texts.size(), row.texts);
        EXPECT_FALSE(budget.Stopped());
        for (const RecordingReporter::Message& m : run.messages) {
            EXPECT_FALSE(m.text.contains(QStringLiteral("repeats its drawing"))) << m.text.toStdString();
            if (!row.said.isEmpty()) {
                EXPECT_TRUE(m.text.startsWith(row.said)) << m.text.toStdString();
            }
        }
        EXPECT_EQ(run.messages.size(), row.said.isEmpty() ? 0 : 1);
        for (TextShape* t : texts) {
            EXPECT_EQ(t->font.name, HeavyTestFamily());
            ASSERT_TRUE(t->Generated && !t->HasFlag(Shape::OutlineDirty));
            bool lines = true;
            for (const Prim& p : t->Generated->prims())
                lines = lines && p.type == Prim::Line;
            EXPECT_EQ(lines, row.welded) << "a weld leaves lines only";
        }
        if (row.texts == 10'000) {
            // A plan ten times as long, read from a file ten times as long.
            EXPECT_LT(10 * budget.Work(),
                ImportBudget::BaseWork + 10 * ImportBudget::WorkPerByte * row.file.size());
            EXPECT_LT(10 * budget.Peak(),
                ImportBudget::BaseMemory + 10 * ImportBudget::MemoryPerByte * row.file.size());
            EXPECT_EQ(
                texts.first()->Generated->verts().constData(), texts.last()->Generated->verts().constData())
                << "the labels share one outline";
        }
    }
}

// Cancel is heard while the texts are laid out: the import keeps nothing.
TEST_F(ImportRun, CancelWhileTextsAreLaidOutEndsTheImport)
{
    QString texts;
    for (int i = 0; i < 20; ++i)
        texts += QStringLiteral("0~TEXT~10~0~20~%1~40~2.5~7~S~1~XXXXXXXXXX~").arg(i);
    texts += QStringLiteral("0~LINE~10~0~20~0~11~1~21~0");
    DXFTranslator translator;
    int asks = 0;
    translator.setProgressCallback([&asks](int32_t, int32_t) { return ++asks < 3; });
    const Run run = Import(
        translator, DxfFile(texts, QStringLiteral("0~TABLE~2~STYLE~0~STYLE~2~S~1000~strokes.shx~0~ENDTAB")));
    EXPECT_EQ(asks, 3);
    EXPECT_FALSE(run.shape);
    EXPECT_TRUE(run.messages.isEmpty());
}

// An allocation that fails while a text is laid out (here in its weld) ends
// the import with its message, not the program.
TEST_F(ImportRun, RunningOutOfMemoryInALayoutEndsTheImport)
{
    // Put back however the import ends: the later tests weld.
    struct RestoreWeld
    {
        TextShapeServices& services;
        decltype(TextShapeServices::weld) weld;
        ~RestoreWeld() { services.weld = weld; }
    } restore { TextShapeServices::Get(), TextShapeServices::Get().weld };
    restore.services.weld = [](PathShape&) -> Shape* { throw std::bad_alloc(); };
    SVGTranslator translator;
    const Run run = Import(translator,
        SvgDocument(
            QStringLiteral("<text x=\"1\" y=\"2\" font-size=\"5\">Hello</text><path d=\"M0 0 L9 9\"/>")));
    EXPECT_FALSE(run.shape);
    ASSERT_EQ(run.messages.size(), 1);
    EXPECT_FALSE(run.messages[0].warning);
    EXPECT_EQ(run.messages[0].title, ImportBudget::Title());
    EXPECT_TRUE(run.messages[0].text.contains(QLatin1String("ran out of memory")))
        << run.messages[0].text.toStdString();
}

} // namespace
