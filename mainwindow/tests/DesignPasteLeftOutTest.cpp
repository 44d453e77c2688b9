// A pasted text along a path that the paste's bound leaves out: the path
// and the rest come in without it, with a word, and are safe to nudge, undo
// and redo. The paste brings in copies of what it read, linked among
// themselves, whichever clipboard holds the shapes.
#include "DesignCommandsFixture.h"

#include "shapes/tests/ShxTestFont.h"
#include "shapes/text/FontRegistry.h"
#include "shapes/text/TextLayoutGauge.h"
#include "shapes/text/TextShape.h"
#include "undo/UndoMoveShapes.h"
#include "undo/UndoShapeRules.h"

#include <QApplication>
#include <QClipboard>

namespace {

class DesignPasteLeftOut : public DesignCommandsFixture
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
        FontRegistry::Instance().removeShxFonts();
        DesignCommandsFixture::TearDown();
    }
};

} // namespace

TEST_F(DesignPasteLeftOut, APastedTextLeftOutAlongItsPathLeavesThePathSafeToNudge)
{
    const KXFont font = StrokeFont(QStringLiteral("pastedalong"), 10);
    ASSERT_TRUE(font.isShx());
    FontRegistry::Instance().addFont(font);
    for (const bool system : { true, false }) {
        SCOPED_TRACE(system ? "the system clipboard" : "the program's own");
        prefs().UseSystemClipboard = system;
        host.viewRect = QRect(); // the paste point outside the view
        PathShape* path = Add(Box(0, 0, 100, 0));
        auto* text = new TextShape;
        text->font = font;
        text->Height = 5;
        text->SetText(QStringLiteral("XX"));
        Add(text);
        UndoShapeRules::Link(text, path);
        Select({ Add(Box(0, 20, 10, 10)), path, text });
        commands->on_actionCopy_triggered();
        host.refusals.clear();
        const qsizetype before = PageShapes().size();
        const int steps = Steps();
        {
            TextLayoutLimit nothing(0, 0);
            commands->PasteClipboard(true, false);
        }
        if (!system) {
            // The program's own clipboard copies shapes laid out already:
            // nothing is left out, and the paste is nudged all the same.
            ASSERT_EQ(PageShapes().size(), before + 3);
        } else {
            ASSERT_EQ(PageShapes().size(), before + 2) << "the square and the path come in without the text";
            ASSERT_EQ(host.refusals.size(), 1) << host.refusals.join(u'\n').toStdString();
            EXPECT_TRUE(host.refusals[0].startsWith(QStringLiteral("1 text(s) were left out")))
                << host.refusals[0].toStdString();
            for (Shape* s : Selected())
                EXPECT_FALSE(s->HasFlag(Shape::IsUsedBy)) << "the pasted path still has the text that went";
        }
        ASSERT_EQ(Steps(), steps + 1);
        ASSERT_FALSE(Selected().isEmpty());
        history().Push(new UndoMoveShapes(Selected(), Point2(1, 0)));
        history().Undo();
        history().Redo();
        history().Undo();
        history().Undo();
        EXPECT_EQ(PageShapes().size(), before) << "undoing the paste takes it off the page";
        NewProject();
    }
}
