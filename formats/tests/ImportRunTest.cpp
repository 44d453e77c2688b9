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
#include "shapes/FiniteGeometry.h"
#include "shapes/tests/ShxTestFont.h"
#include "shapes/text/FontRegistry.h"
#include "shapes/text/TextLayoutGauge.h"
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

// Three labels in the stroke font beside a line: laid out in the import's
// budget, the third does not fit; the line and the texts laid out before it
// stay, laid out, and the import says what it kept.
TEST_F(ImportRun, TextsAreLaidOutInTheBudgetOfTheImport)
{
    const QByteArray file = DxfFile(QStringLiteral("0~TEXT~10~0~20~0~40~2.5~7~S~1~XX~"
                                                   "0~LINE~10~0~20~0~11~1~21~0~"
                                                   "0~TEXT~10~0~20~5~40~2.5~7~S~1~XX~"
                                                   "0~TEXT~10~0~20~9~40~2.5~7~S~1~XX"),
        QStringLiteral("0~TABLE~2~STYLE~0~STYLE~2~S~1000~strokes.shx~0~ENDTAB"));
    DXFTranslator translator;
    // Room for two labels' outlines (20,000 points each) beside what the
    // reading holds.
    ImportBudget budget({}, 0);
    budget.SetLimits(2 * 20'000 * TextLayoutGauge::PointBytes + 200'000, 1'000'000'000);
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
    // A copy of a text laid out holds its outline, and is counted so.
    EXPECT_EQ(ImportShapeCost::Of(texts[0]).points, texts[0]->Generated->verts().size());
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
