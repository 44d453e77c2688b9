// A project whose text along a path costs more than its reading may spend,
// brought in by File > Import and by File > Open: the text is left out with
// its word, and the shapes that stay (the path it followed among them) are
// selected, nudged with the arrow keys' step, undone and redone.

#include "mainwindow/document/DocumentImport.h"

#include "mainwindow/tests/DocumentImportFixture.h"
#include "mainwindow/tests/WindowTestShapes.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "project/Project.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/tests/ShxTestFont.h"
#include "shapes/text/FontRegistry.h"
#include "shapes/text/TextShape.h"
#include "undo/UndoManager.h"
#include "undo/UndoMoveShapes.h"

#include <gtest/gtest.h>

namespace {

class DocumentImportLeftOutTest : public DocumentImportFixture
{
protected:
    void SetUp() override
    {
        DocumentImportFixture::SetUp();
        // "W" runs 64,000 bytes with the pen up: work, and no outline.
        ShxFontBuilder builder = ShxFontBuilder::Basic();
        builder.glyphs.append({ 'W', "W",
            ShxFontBuilder::Bytes({ 2 }) + QByteArray(64'000, char(0x10)) + ShxFontBuilder::Bytes({ 0 }) });
        KXFont font;
        font.flags = KXFont::Shx;
        font.name = QStringLiteral("walks");
        ASSERT_TRUE(font.format.Load(builder.Shapes()));
        FontRegistry::Instance().addFont(font);
    }
    void TearDown() override
    {
        host.selection.Clear();
        UndoManager::Instance().Clear();
        FontRegistry::Instance().removeShxFonts();
        DocumentImportFixture::TearDown();
    }

    QList<Shape*> Leaves() const
    {
        QList<Shape*> out;
        QList<Shape*> pending = PageShapes(host.project.get());
        while (!pending.isEmpty()) {
            Shape* s = pending.takeFirst();
            if (s->GetType() != ShapeType::Group) {
                out << s;
                continue;
            }
            for (MinNode* n = static_cast<GroupShape*>(s)->Children.head; n; n = n->next)
                pending << static_cast<Shape*>(n);
        }
        return out;
    }
    QString LeftOutWord() const
    {
        for (const MessageRequest& r : answers.requests)
            if (r.text.contains(QStringLiteral("1 text(s) were left out"))) return r.title;
        return QString();
    }
    // The arrow key's step on what is selected, undone and done again.
    void Nudge()
    {
        ASSERT_FALSE(host.selection.shapes.isEmpty()) << "nothing selected";
        const QList<Shape*> leaves = Leaves();
        QList<float> before;
        for (Shape* s : leaves)
            before << s->GetBounds().x;
        UndoManager::Instance().Push(new UndoMoveShapes(host.selection.shapes, Point2(1, 0)));
        for (qsizetype i = 0; i < leaves.size(); ++i)
            EXPECT_NEAR(leaves[i]->GetBounds().x, before[i] + 1, 1e-3) << leaves[i]->TypeName().toStdString();
        UndoManager::Instance().Undo();
        for (qsizetype i = 0; i < leaves.size(); ++i)
            EXPECT_NEAR(leaves[i]->GetBounds().x, before[i], 1e-3);
        UndoManager::Instance().Redo();
        host.selection.GetBounds();
    }
};

// A square, 400 "W" along path 7, and path 7: the crash case in small.
const QByteArray TextAlongAPath
    = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuenmarkProject AppVersion=\"1.0.00\" "
      "FormatVersion=\"1\">\n"
      "<Shape Type=\"Path\" LayerIndex=\"0\"><XForm>1 0 0 1 0 0</XForm><VertList>V0 0V10 0V10 10V0 "
      "10</VertList>"
      "<PrimList>LineClosed</PrimList></Shape>\n<Shape Type=\"Text\" LayerIndex=\"0\" Font=\"walks\" "
      "FontFlags=\"2\" Str=\""
    + QByteArray(400, 'W')
    + "\" H=\"10\" PathID=\"7\"><XForm>1 0 0 1 0 30</XForm></Shape>\n<Shape Type=\"Path\" LayerIndex=\"0\" "
      "ShapeID=\"7\"><XForm>1 0 0 1 0 0</XForm><VertList>V0 0V1000 0</VertList><PrimList>LineOpen</PrimList>"
      "</Shape>\n</QuenmarkProject>\n";

} // namespace

TEST_F(DocumentImportLeftOutTest, AnImportedTextLeftOutAlongItsPathLeavesThePathSafeToNudge)
{
    for (const bool grouped : { true, false }) {
        SCOPED_TRACE(grouped ? "kept as a group" : "ungrouped");
        host.preferences.SelectImportedShapes = true;
        host.preferences.GroupImportedShapes = grouped;
        answers.requests.clear();
        const QString path = WriteFile(QStringLiteral("along.qnpj"), TextAlongAPath);
        ASSERT_TRUE(import().ImportFile(path, Point2(50, 50), true, true, ALIGN_HCENTER, ALIGN_VCENTER));
        const QList<Shape*> leaves = Leaves();
        ASSERT_EQ(leaves.size(), 2) << "the text was kept";
        for (Shape* s : leaves) {
            EXPECT_EQ(s->GetType(), ShapeType::Path);
            EXPECT_FALSE(s->HasFlag(Shape::IsUsedBy)) << "the path still has the text that went";
        }
        EXPECT_EQ(LeftOutWord(), QStringLiteral("Project file warnings:"));
        Nudge();
        // Undoing the import takes it all off the page.
        UndoManager::Instance().Undo();
        UndoManager::Instance().Undo();
        EXPECT_TRUE(PageShapes(host.project.get()).isEmpty());
        UndoManager::Instance().Clear();
    }
}

TEST_F(DocumentImportLeftOutTest, AnOpenedTextLeftOutAlongItsPathLeavesThePathSafeToNudge)
{
    const QString path = WriteFile(QStringLiteral("along.qnpj"), TextAlongAPath);
    ASSERT_TRUE(session.LoadProject(path, false, false));
    const QList<Shape*> leaves = Leaves();
    ASSERT_EQ(leaves.size(), 2) << "the text was kept";
    EXPECT_FALSE(leaves[1]->HasFlag(Shape::IsUsedBy)) << "the path still has the text that went";
    EXPECT_EQ(LeftOutWord(), QStringLiteral("Project file warnings:"));
    host.SetSelection(PageShapes(host.project.get()));
    Nudge();
}
