/*
 * Plays pointer gestures to the bar code and braille tools and checks the box while it is dragged,
 * the shape made on release, and the hint, cursor, undo step and editor call that go with it. Many
 * drags are held without a release, so that the unfinished box can be read before the test lets
 * go. A finished shape opens an editor, and while window.modelessOpen is set the tools ignore the
 * pointer, so a second placement has to clear it first. The last test covers the gestures that
 * place nothing: a click and a drag on a handle.
 */
#include "editor/tests/ToolTestSupport.h"

#include "editor/ToolCursors.h"
#include "editor/shapetools/BarCodeTool.h"
#include "editor/shapetools/BrailleTool.h"
#include "shapes/text/BrailleTranslation.h"

#include <QLocale>

#include <memory>

namespace {

// The scene around (20, 20) at 4 pixels per millimetre, so that the origin
// lies well inside the view.
class PlacementToolTest : public ToolFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first so that it can't overwrite the centre chosen here.
        ToolFixture::SetUp();
        view.centre = Point2(20, 20);
    }
    // Plays a press, four moves and a release. The modifiers go through the view and are reset on
    // return even when the button is still held, so a caller that continues a Ctrl drag has to set
    // them again.
    void Drag(UITool& tool, const Point2& from, const Point2& to, Qt::KeyboardModifiers m = Qt::NoModifier,
        bool release = true)
    {
        view.modifiers = m;
        tool.MousePress(from);
        // Dividing by 4.0f gives the steps 0.25, 0.5, 0.75 and 1, so the last move is at the end
        // point. An integer division would stay at the start for three of them.
        for (int i = 1; i <= 4; ++i)
            tool.MouseMove(Point2::Lerp(from, to, i / 4.0f));
        if (release) tool.MouseRelease(to);
        view.modifiers = Qt::NoModifier;
    }
    QString Status(UITool& tool)
    {
        QString text;
        // Starts as true so that a tool that leaves it untouched fails the check below.
        bool replace = true;
        EXPECT_TRUE(tool.StatusText(text, replace));
        EXPECT_FALSE(replace);
        return text;
    }
    // A cache key identifies one pixmap and its shared copies, so equal keys show that the same
    // cursor image is in use, not just a similar one.
    static qint64 CursorKey(int id) { return ToolCursorFor(id, false).pixmap().cacheKey(); }
    // Formats with the default locale, so the expected status texts follow its decimal separator.
    static QString Mm(float v) { return QLocale().toString(v, 'f', 2); }
};

TEST_F(PlacementToolTest, BarCodeDragPlacesASquareCodeAndOpensItsEditor)
{
    prefs.LastBarCode_CodeType = 20;
    prefs.LastBarCode_ShowText = false;
    prefs.LastBarCode_Opt2 = 3;
    theApp.currentLayerIndex = 2;
    // Held by pointer so that the test can destroy the tool before its end and see what it leaves
    // behind.
    auto tool = std::make_unique<BarCodeTool>(&view);
    EXPECT_EQ(window.hint, QStringLiteral("Click and drag to create and size a new bar code"));
    EXPECT_EQ(view.cursor.pixmap().cacheKey(), CursorKey(15));

    // The longer side rules: 10 by 4 becomes a 10 by 10 box from the press point, centred on (5,
    // 5).
    Drag(*tool, Point2(0, 0), Point2(10, 4), Qt::NoModifier, false);
    EXPECT_NEAR(tool->Box().centre.x, 5, 1e-4f);
    EXPECT_NEAR(tool->Box().centre.y, 5, 1e-4f);
    EXPECT_NEAR(tool->Box().width, 10, 1e-4f);
    EXPECT_NEAR(tool->Box().height, 10, 1e-4f);
    EXPECT_EQ(Status(*tool), QStringLiteral("s: %1").arg(Mm(10)));
    EXPECT_TRUE(window.hint.isEmpty()) << "the hint goes while the box is dragged";
    tool->MouseRelease(Point2(10, 4));

    ASSERT_EQ(PageShapeCount(), 1);
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Create Bar Code"));
    auto* code = static_cast<BarCodeShape*>(project.LastShapeOfCurrentPage());
    // The cast above is unchecked, so the type is asserted before any bar code field is read.
    ASSERT_EQ(code->GetType(), ShapeType::BarCode);
    EXPECT_FLOAT_EQ(code->HalfWidth, 5.0f);
    EXPECT_EQ(code->Transform.dx, 5.0f);
    EXPECT_EQ(code->Transform.dy, 5.0f);
    EXPECT_TRUE(code->Content.isEmpty());
    EXPECT_EQ(code->GetLayer(), &layers[2]);
    EXPECT_EQ(code->BarCodeType, 20) << "the settings last used";
    EXPECT_FALSE(code->ShowText);
    EXPECT_EQ(code->Option2, 3);
    EXPECT_EQ(window.calls, QStringList({ QStringLiteral("OpenBarCodeEditor") }));
    EXPECT_EQ(window.editorShape, code);
    EXPECT_EQ(window.hint, QStringLiteral("Click and drag to create and size a new bar code"));
    EXPECT_EQ(view.cursor.pixmap().cacheKey(), CursorKey(15));

    // While the editor is open the tool ignores the pointer.
    Drag(*tool, Point2(20, 20), Point2(30, 30));
    Drag(*tool, Point2(-10, 20), Point2(-20, 10));
    // Both drags are 10 mm or more along each axis and would otherwise have placed a code.
    EXPECT_EQ(PageShapeCount(), 1);
    EXPECT_EQ(UndoCount(), 1);

    // Undo takes the code away; the editor is the user's to close.
    UndoManager::Instance().Undo();
    EXPECT_EQ(PageShapeCount(), 0);
    EXPECT_TRUE(window.modelessOpen);

    // Destroying the tool clears its hint and gives back the arrow cursor.
    tool.reset();
    EXPECT_TRUE(window.hint.isEmpty());
    EXPECT_EQ(view.cursor.shape(), Qt::ArrowCursor);
}

TEST_F(PlacementToolTest, BrailleGetsTheSignDimensionsAndTheLanguageTable)
{
    prefs.Language = QStringLiteral("de");
    BrailleTool tool(&view);
    EXPECT_EQ(window.hint, QStringLiteral("Click and drag to place new braille"));
    EXPECT_EQ(view.cursor.pixmap().cacheKey(), CursorKey(16));

    // Dragging downwards gives a negative offset, but the height stays positive: y from 0 to -4 is
    // 4 high with its centre at -2.
    Drag(tool, Point2(0, 0), Point2(10, -4), Qt::NoModifier, false);
    EXPECT_NEAR(tool.Box().width, 10, 1e-4f);
    EXPECT_NEAR(tool.Box().height, 4, 1e-4f) << "never square";
    EXPECT_NEAR(tool.Box().centre.y, -2, 1e-4f);
    EXPECT_EQ(Status(tool), QStringLiteral("w: %1,  h: %2").arg(Mm(10), Mm(4)));
    tool.MouseRelease(Point2(10, -4));

    EXPECT_EQ(UndoText(), QStringLiteral("Create Braille"));
    auto* braille = static_cast<BrailleShape*>(project.LastShapeOfCurrentPage());
    ASSERT_EQ(braille->GetType(), ShapeType::Braille);
    EXPECT_FLOAT_EQ(braille->DotDiameter, 1.5f);
    EXPECT_FLOAT_EQ(braille->DotPitch, 2.5f);
    EXPECT_FLOAT_EQ(braille->CellPitch, 6.1f);
    EXPECT_FLOAT_EQ(braille->LinePitch, 10.0f);
    EXPECT_EQ(braille->Table, DefaultBrailleTable(QStringLiteral("de")));
    EXPECT_TRUE(braille->Text.isEmpty());
    EXPECT_EQ(braille->Transform.dx, 5.0f) << "placed at the box's centre";
    EXPECT_EQ(braille->Transform.dy, -2.0f);
    EXPECT_EQ(window.calls, QStringList({ QStringLiteral("OpenBrailleEditor") }));
    EXPECT_EQ(view.cursor.pixmap().cacheKey(), CursorKey(16));

    // With Ctrl the box is centred on the press point.
    window.modelessOpen = false;
    Drag(tool, Point2(30, 30), Point2(34, 31), Qt::ControlModifier, false);
    // Drag() has already reset the modifiers, so Ctrl is set again for the update and kept until
    // after the release. The offset (4, 1) counts to both sides of (30, 30), giving 8 by 2.
    view.modifiers = Qt::ControlModifier;
    tool.ModifiersChanged();
    EXPECT_NEAR(tool.Box().centre.x, 30, 1e-4f);
    EXPECT_NEAR(tool.Box().centre.y, 30, 1e-4f);
    EXPECT_NEAR(tool.Box().width, 8, 1e-4f);
    EXPECT_NEAR(tool.Box().height, 2, 1e-4f);
    tool.MouseRelease(Point2(34, 31));
    view.modifiers = Qt::NoModifier;
    EXPECT_EQ(UndoCount(), 2);
}

TEST_F(PlacementToolTest, AClickSelectsAndAHandleTransforms)
{
    // The outline runs from x = 15 to 25, so the click at (15, 20) falls on its leftmost point.
    auto* ellipse = new EllipseShape;
    ellipse->Rx = 5;
    ellipse->Ry = 3;
    ellipse->Transform = Matrix2(Point2(20, 20));
    Shape* shape = Add(ellipse);
    BarCodeTool tool(&view);

    // A press that moves less than the drag threshold is a click.
    Drag(tool, Point2(15, 20), Point2(15.2f, 20));
    EXPECT_EQ(PageShapeCount(), 1);
    EXPECT_EQ(window.selection.shapes, QList<Shape*>({ shape }));
    EXPECT_TRUE(window.calls.isEmpty());
    EXPECT_EQ(window.hint, QStringLiteral("Click and drag to create and size a new bar code"));

    // A handle moves the selection.
    tool.DocumentChanged();
    const HandleMarker* move = nullptr;
    for (const HandleMarker& h : tool.Handles())
        if (h.kind == HandleMarker::Move) move = &h;
    ASSERT_TRUE(move);
    Drag(tool, move->position, move->position + Point2(5, 0));
    EXPECT_EQ(PageShapeCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Move selection"));
    // The left edge was at 20 - 5 = 15 and moves by the 5 mm of the drag.
    EXPECT_NEAR(shape->GetBounds().x, 20.0f, 1e-3f);
    EXPECT_TRUE(window.calls.isEmpty());
}

} // namespace
