/*
 * Drives the text tool with made-up mouse and key events and checks the text, the caret, the page,
 * the undo history and what the window is told. A click on an existing text edits it, and each
 * change becomes a step at once. A click on a free place starts a new text, which is on the page
 * from then on but gets its single step only when the edit ends. Cancelling, clicking elsewhere
 * and destroying the tool all end an edit, so many tests differ only in which of these they use.
 * The helpers put texts on the page without a step, so the undo counts show the tool's work alone.
 */
#include "editor/tests/ToolTestSupport.h"

#include "editor/shapetools/TextTool.h"
#include "shapes/text/TextShape.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoDeleteShapes.h"
#include "undo/UndoManager.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>

#include <functional>
#include <memory>

namespace {

// Loads the font once per process and hands out its family name. If the file can't be loaded the
// name is empty, which SetUp turns into a failure.
QString SansFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

class TextToolTest : public ToolFixture
{
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // null tool. TearDown still runs, and resetting an empty pointer does nothing.
        ASSERT_FALSE(SansFamily().isEmpty());
        prefs.DefaultFontName = SansFamily();
        prefs.DefaultFontHeight = 10;
        tool = std::make_unique<TextTool>(&view);
    }
    void TearDown() override
    {
        // Before the base class: destroying the tool ends an edit still open, which works on the
        // page and the history, and the tool was given the fixture's view.
        tool.reset();
        ToolFixture::TearDown();
    }

    void Click(const Point2& p)
    {
        tool->MousePress(p);
        tool->MouseRelease(p);
    }
    // Returns what the tool answers: true if it took the key, false if the key is left to the
    // view.
    bool Key(int key, const QString& text = QString(), Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, m, text);
        return tool->KeyPress(&event);
    }
    // Each character comes with the same key code, so what gets typed must be taken from the
    // event's text and not from its key.
    void Type(const QString& s)
    {
        for (QChar c : s)
            EXPECT_TRUE(Key(Qt::Key_A, QString(c)));
    }
    // Puts the text on the page without the tool and without an undo step, so that a click on it
    // edits an existing text and UndoCount() starts at 0.
    TextShape* AddText(const QString& s, const Point2& at)
    {
        auto* text = new TextShape;
        text->font.name = SansFamily();
        text->font.font = QFont(SansFamily());
        text->Height = 10;
        text->SetText(s);
        text->Transform = Matrix2(at);
        Add(text);
        text->SetFlag(Shape::OutlineDirty, true);
        return text;
    }
    // The middle of the caret before index, where a click puts it back.
    static Point2 CaretPoint(TextShape* text, int index)
    {
        Point2 base, top;
        text->CaretLine(index, base, top);
        return Point2::Lerp(base, top, 0.5f);
    }

    // Held by pointer so that a test can destroy the tool in the middle of an edit and make
    // another.
    std::unique_ptr<TextTool> tool;
};

TEST_F(TextToolTest, ClickTypeAndEscapeLeaveOneCreateText)
{
    // Not the first layer, so that a text left on layer 0 would fail the check further down.
    theApp.currentLayerIndex = 4;
    Click(Point2(50, 50));
    TextShape* text = tool->EditedText();
    ASSERT_TRUE(text);
    EXPECT_FALSE(tool->EditingExisting());
    EXPECT_EQ(PageShapeCount(), 1) << "a new text is in the page while it is typed";
    EXPECT_TRUE(window.textEditing);
    EXPECT_EQ(window.textOptionsShape, text);
    // False for a new text and true for an existing one, in line with the typing: here nothing is
    // recorded until the edit ends, there each change is a step.
    EXPECT_FALSE(window.textOptionsUndoable);
    EXPECT_FLOAT_EQ(text->Height, 10.0f);
    EXPECT_EQ(text->font.name, SansFamily());

    Type(QStringLiteral("abc"));
    EXPECT_EQ(text->Text, QStringLiteral("abc"));
    EXPECT_EQ(tool->Caret(), 3);
    EXPECT_EQ(UndoCount(), 0) << "typed in place until the edit ends";

    // Escape is the view's: the tool does not take the key, and its cancel
    // ends the edit and keeps the tool.
    EXPECT_FALSE(Key(Qt::Key_Escape, QStringLiteral("\x1b")));
    EXPECT_TRUE(tool->Cancel());
    EXPECT_FALSE(tool->EditedText());
    EXPECT_FALSE(window.textEditing);
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Create Text"));
    ASSERT_EQ(PageShapeCount(), 1);
    // The very shape that was typed into stays on the page; the step does not put a copy in its
    // place.
    EXPECT_EQ(project.LastShapeOfCurrentPage(), text);
    EXPECT_EQ(text->GetLayer(), &layers[4]);
    EXPECT_EQ(text->Transform.dx, 50.0f);
    EXPECT_EQ(window.recentFonts, QStringList({ SansFamily() }));
    EXPECT_EQ(window.textOptionsShape, text);
    EXPECT_FALSE(tool->Cancel()) << "nothing left to cancel: back to the selection tool";

    // One undo takes the whole text.
    UndoManager::Instance().Undo();
    EXPECT_EQ(PageShapeCount(), 0);
    UndoManager::Instance().Redo();
    EXPECT_EQ(PageShapeCount(), 1);
}

TEST_F(TextToolTest, TextsLeftEmptyLeaveNothing)
{
    Click(Point2(50, 50));
    TextShape* first = tool->EditedText();
    // One click does two things: it ends the first edit, whose empty text leaves the page, and
    // starts a second text. The count therefore stays at 1.
    Click(Point2(120, 100));
    EXPECT_NE(tool->EditedText(), first);
    EXPECT_EQ(PageShapeCount(), 1) << "only the text now being edited";
    Type(QStringLiteral("   "));
    EXPECT_TRUE(tool->Cancel());
    EXPECT_EQ(PageShapeCount(), 0) << "blanks only count as empty";
    EXPECT_EQ(UndoCount(), 0);
    // The window must let go of the text as well, or its options would point to a shape that is
    // gone.
    EXPECT_EQ(window.textOptionsShape, nullptr);
}

// A new text is in the page while it is typed but has no step yet: no
// selection takes it, and when the edit ends no selection step names it
// (the empty one is freed, the kept one comes with its own step).
TEST_F(TextToolTest, ANewTextIsNoSelectionsUntilItsStepMakesIt)
{
    // Each ending is run with an empty and with a typed text, six rounds in all, and each round
    // must leave page, history and selection empty for the next.
    const struct
    {
        const char* what;
        std::function<void()> end;
    } endings[] = {
        { "the tool's end", [this] { tool.reset(); } },
        { "a click elsewhere", [this] { tool->MousePress(Point2(200, 200)); } },
        { "its cancel", [this] { tool->Cancel(); } },
    };
    for (const bool typed : { false, true }) {
        for (const auto& ending : endings) {
            SCOPED_TRACE(std::string(typed ? "typed, " : "empty, ") + ending.what);
            // The first ending destroys the tool, so the round after it needs a new one.
            if (!tool) tool = std::make_unique<TextTool>(&view);
            Click(Point2(50, 50));
            TextShape* text = tool->EditedText();
            ASSERT_TRUE(text);
            if (typed) Type(QStringLiteral("ab"));
            // Three ways to select the text while it is typed: adding to the selection, setting
            // it, and pushing a selection step. Each has to leave it out.
            EXPECT_FALSE(window.selection.Add(text));
            window.SetSelection({ text });
            UndoManager::Instance().Push(new UndoChangeSelection(QList<Shape*> { text }));
            // The head of the list is the newest step, here the one just pushed, which is what
            // makes the cast valid.
            auto* selecting = static_cast<UndoChangeSelection*>(UndoManager::Instance().undoList.head);
            EXPECT_TRUE(selecting->newSelection.isEmpty()) << "the step never keeps it";
            EXPECT_TRUE(window.selection.shapes.isEmpty());
            ending.end();
            if (typed) {
                EXPECT_EQ(UndoText(), QStringLiteral("Create Text"));
                EXPECT_FALSE(text->IsOutsideHistory());
                EXPECT_EQ(window.selection.shapes, QList<Shape*> { text }) << "its own step selects it";
            } else {
                // The empty text is freed by now, so this branch must not look into it; only the
                // typed branch does.
                EXPECT_TRUE(window.selection.shapes.isEmpty());
            }
            // Undo to the start and redo to the end: only shapes of the page are selected.
            UndoManager& history = UndoManager::Instance();
            // Checked after each single step, since a selection holding a shape that is off the
            // page could show up halfway and be gone again at the end.
            while (history.CanUndo()) {
                history.Undo();
                for (const Shape* s : window.selection.shapes)
                    EXPECT_TRUE(project.HasShape(s));
            }
            while (history.CanRedo()) {
                history.Redo();
                for (const Shape* s : window.selection.shapes)
                    EXPECT_TRUE(project.HasShape(s));
            }
            // A click elsewhere has started another new text, which would still be open here.
            // After the other endings this finds nothing to cancel.
            if (tool) tool->Cancel();
            // Selection and history are emptied before the shapes are deleted, so that neither
            // still refers to one of them.
            window.SetSelection({});
            history.Clear();
            QList<Shape*> left;
            // The shapes are gathered in a list of their own first, because the loop takes them
            // off the page as it goes.
            project.ListCurrentPageShapes(left, false);
            for (Shape* s : left) {
                project.RemoveShape(s, true);
                delete s;
            }
        }
    }
}

// A step that took the new text off the page while it was typed (a delete
// of a selection that held it) owns it: the end of the edit lets it be.
TEST_F(TextToolTest, ANewTextTakenByAStepMeanwhileIsLeftToIt)
{
    for (const bool typed : { false, true }) {
        SCOPED_TRACE(typed ? "typed" : "empty");
        Click(Point2(50, 50));
        TextShape* text = tool->EditedText();
        if (typed) Type(QStringLiteral("ab"));
        // Takes the text off the page while the tool is still editing it, so the edit ends with a
        // text that is no longer where the tool put it.
        UndoManager::Instance().Push(new UndoDeleteShapes(text));
        EXPECT_EQ(PageShapeCount(), 0);
        EXPECT_TRUE(tool->Cancel());
        EXPECT_FALSE(text->IsOutsideHistory()) << "a shape of the step's now";
        EXPECT_EQ(UndoText(), QStringLiteral("Delete selection"))
            << "no creation of a text the page does not hold";
        UndoManager::Instance().Undo();
        EXPECT_EQ(PageShapeCount(), 1) << "the delete gives it back";
        // The undo above has put the text back on the page, where the loop below finds and frees
        // it. The next round then starts with an empty history.
        UndoManager::Instance().Clear();
        QList<Shape*> left;
        project.ListCurrentPageShapes(left, false);
        for (Shape* s : left) {
            project.RemoveShape(s, true);
            delete s;
        }
    }
}

TEST_F(TextToolTest, EmptyingAnExistingTextDeletesItInOneStep)
{
    TextShape* text = AddText(QStringLiteral("ab"), Point2(50, 50));
    Click(CaretPoint(text, 2));
    ASSERT_EQ(tool->EditedText(), text);
    EXPECT_TRUE(tool->EditingExisting());
    EXPECT_TRUE(window.textOptionsUndoable);
    EXPECT_EQ(tool->Caret(), 2);
    EXPECT_TRUE(Key(Qt::Key_Backspace, QStringLiteral("\b")));
    EXPECT_EQ(UndoText(), QStringLiteral("Edit Text"));
    EXPECT_TRUE(Key(Qt::Key_Backspace, QStringLiteral("\b")));
    EXPECT_TRUE(text->Text.isEmpty());
    // Counted with the emptying edit included. The delete takes that edit's place, so the number
    // stands, and one undo goes back to "a" rather than to an empty text.
    const int edits = UndoCount();

    Click(Point2(150, 120));
    // The click has also started a new text on the free place, so the page is not empty yet. That
    // is why the old text is looked for by name here and the count is checked only after the
    // cancel.
    QList<Shape*> onPage;
    project.ListCurrentPageShapes(onPage, false);
    EXPECT_FALSE(onPage.contains(text));
    EXPECT_EQ(UndoCount(), edits) << "the delete takes the emptying edit with it";
    EXPECT_TRUE(tool->Cancel());
    EXPECT_EQ(PageShapeCount(), 0);

    UndoManager::Instance().Undo();
    ASSERT_EQ(PageShapeCount(), 1);
    EXPECT_FALSE(text->Text.isEmpty()) << "back with its last letter";
}

TEST_F(TextToolTest, AClickPutsTheCaretBetweenTheCharacters)
{
    TextShape* text = AddText(QStringLiteral("abcd"), Point2(50, 50));
    // Just right of the ink of "ab" lies the place between b and c.
    auto* ab = static_cast<TextShape*>(AddText(QStringLiteral("ab"), Point2(50, 50)));
    const Rect2 ink = ab->GetBounds();
    // The measuring text lies on the same spot as "abcd" and must be gone before the click, or the
    // click could land on it.
    project.RemoveShape(ab, false);
    delete ab;
    const Point2 between(ink.Right() + 0.2f, ink.y + ink.height / 2);

    Click(between);
    ASSERT_EQ(tool->EditedText(), text);
    EXPECT_EQ(tool->Caret(), 2);
    tool->Cancel();

    text->RightToLeft = true;
    text->SetFlag(Shape::OutlineDirty, true);
    Click(between);
    EXPECT_EQ(tool->Caret(), 2) << "two from the end";
    tool->Cancel();
    // The middle of four characters can't tell the directions apart, as 4 - 2 is 2 again. Index 1
    // can: counted from the wrong side it would come back as 3.
    Click(CaretPoint(text, 1));
    EXPECT_EQ(tool->Caret(), 1);
    // Right to left the Left key moves on in the string.
    EXPECT_TRUE(Key(Qt::Key_Left));
    EXPECT_EQ(tool->Caret(), 2);
    EXPECT_TRUE(Key(Qt::Key_Right));
    EXPECT_TRUE(Key(Qt::Key_Right));
    EXPECT_EQ(tool->Caret(), 0);
    // At the start of the string the key is still taken, though the caret has nowhere to go.
    EXPECT_TRUE(Key(Qt::Key_Right));
    EXPECT_EQ(tool->Caret(), 0);
    tool->Cancel();
    EXPECT_EQ(UndoCount(), 0) << "nothing was changed";
}

TEST_F(TextToolTest, EditingKeys)
{
    TextShape* text = AddText(QStringLiteral("ab"), Point2(50, 50));
    Click(CaretPoint(text, 1));
    ASSERT_EQ(tool->Caret(), 1);

    // One key and the state after it. The rows build on each other: each starts from the string
    // and caret the row before it left, so a row can't be moved or dropped alone.
    struct Step
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString keyText;
        // Whether the tool takes the key. Keys without effect, such as Backspace at the start or
        // Delete at the end, are taken as well; Escape and Ctrl+Shift+V are not.
        bool consumed;
        QString string;
        int caret;
    };
    QGuiApplication::clipboard()->setText(QStringLiteral("XY"));
    const Step steps[] = {
        { Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true, QStringLiteral("a\nb"), 2 },
        { Qt::Key_Up, Qt::NoModifier, {}, true, QStringLiteral("a\nb"), 0 },
        { Qt::Key_Up, Qt::NoModifier, {}, true, QStringLiteral("a\nb"), 0 },
        { Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), true, QStringLiteral("a\nb"), 0 },
        { Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), true, QStringLiteral("a\nb"), 0 },
        { Qt::Key_Down, Qt::NoModifier, {}, true, QStringLiteral("a\nb"), 2 },
        { Qt::Key_End, Qt::NoModifier, {}, true, QStringLiteral("a\nb"), 3 },
        { Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"), true, QStringLiteral("a\nb"), 3 },
        { Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"), true, QStringLiteral("a\nbXY"), 5 },
        { Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x16"), false,
            QStringLiteral("a\nbXY"), 5 },
        { Qt::Key_Home, Qt::NoModifier, {}, true, QStringLiteral("a\nbXY"), 0 },
        { Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"), true, QStringLiteral("\nbXY"), 0 },
        { Qt::Key_Right, Qt::NoModifier, {}, true, QStringLiteral("\nbXY"), 1 },
        { Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"), true, QStringLiteral("\nAbXY"), 2 },
        { Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), false, QStringLiteral("\nAbXY"), 2 },
    };
    int row = 0;
    // Four rows change the string: Return, the paste, Delete at the start and the typed A. The
    // others only move the caret or do nothing and must add no step, which gives the count of 4
    // below.
    for (const Step& s : steps) {
        SCOPED_TRACE(row++);
        EXPECT_EQ(Key(s.key, s.keyText, s.modifiers), s.consumed);
        EXPECT_EQ(text->Text, s.string);
        EXPECT_EQ(tool->Caret(), s.caret);
    }
    // Each change of an existing text is a step of its own.
    EXPECT_EQ(UndoCount(), 4);
    EXPECT_EQ(UndoText(), QStringLiteral("Edit Text"));
    // Text that arrives without a key event goes in at the caret as well: at 2 in "\nAbXY",
    // between A and b.
    EXPECT_TRUE(tool->TextInput(QStringLiteral("ü")));
    EXPECT_EQ(text->Text, QStringLiteral("\nAübXY"));
    tool->Cancel();
    EXPECT_FALSE(tool->TextInput(QStringLiteral("z"))) << "no text: the view's";
    EXPECT_FALSE(Key(Qt::Key_Home));
}

TEST_F(TextToolTest, LockedTextsAndTextsWithoutTheirFontAreNotEdited)
{
    TextShape* locked = AddText(QStringLiteral("lock"), Point2(50, 50));
    locked->SetFlag(Shape::Locked, true);
    TextShape* missing = AddText(QStringLiteral("gone"), Point2(50, 100));
    missing->FontMissing = true;
    Click(CaretPoint(locked, 2));
    EXPECT_FALSE(tool->EditedText());
    Click(CaretPoint(missing, 2));
    EXPECT_FALSE(tool->EditedText());
    // A refused click must not start a new text on top of the old one either, so the count stays
    // at the two added above.
    EXPECT_EQ(PageShapeCount(), 2);
    EXPECT_FALSE(window.textEditing);
}

TEST_F(TextToolTest, TheIBeamShowsWithinTheClickToleranceInPixels)
{
    TextShape* text = AddText(QStringLiteral("text"), Point2(50, 50));
    const Rect2 b = text->GetBounds();
    // A point 2 mm right of the text at half its height. It is used twice, and only the scale of
    // the view changes in between.
    const Point2 off(b.Right() + 2.0f, b.y + b.height / 2);
    tool->MouseMove(Point2(b.x + 1, b.y + 1));
    EXPECT_EQ(view.cursor.shape(), Qt::IBeamCursor);
    // 2 mm is 8 pixels at 4 pixels a millimetre, beyond the 3 pixels.
    tool->MouseMove(off);
    EXPECT_EQ(view.cursor.shape(), Qt::ArrowCursor);
    // Zoomed out to a pixel a millimetre it is within them.
    view.scale = 1.0f;
    tool->MouseMove(off);
    EXPECT_EQ(view.cursor.shape(), Qt::IBeamCursor);
}

TEST_F(TextToolTest, TheCaretIsDrawnOverTheText)
{
    TextShape* text = AddText(QStringLiteral("abcd"), Point2(50, 50));
    Click(CaretPoint(text, 2));
    const QImage image = view.Render(tool.get(), &project);
    Point2 base, top;
    text->CaretLine(2, base, top);
    int magenta = 0;
    // Samples the caret at about nine places and leaves out its ends, where rounding could miss
    // the line.
    for (float t = 0.1f; t < 0.95f; t += 0.1f) {
        const QPoint p = view.MapFromScene(Point2::Lerp(base, top, t)).toPoint();
        // One pixel to either side allows for the rounding of the mapped point.
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor c = image.pixelColor(p + QPoint(dx, 0));
            // Adds 1 for a pixel that passes all three tests. The limit on green keeps white out,
            // the limits on red and blue keep dark ink out.
            magenta += c.red() > 200 && c.blue() > 200 && c.green() < 200;
        }
    }
    // A caret one pixel wide gives about one hit for each place sampled, so 8 allows hardly a gap
    // in the line.
    EXPECT_GE(magenta, 8);
}

} // namespace
