// Copy, paste and duplicate through the system and the internal clipboard.

#include "mainwindow/MainWindow.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "editor/widgets/EditWindow.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/ArrayShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/text/TextShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "undo/UndoManager.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMenu>
#include <QMimeData>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds a closed square path whose corners run (x, y), (x+side, y), (x+side, y+side), (x,
// y+side). The vertices must be added before the edges, because the edges refer to them by index,
// and the modulo closes the outline: for i = 3 the line runs from vertex 3 back to vertex 0. The
// shape comes back as a raw pointer that belongs to no project until Add hands it over.
PathShape* Square(float x, float y, float side)
{
    auto* p = new PathShape;
    p->AddVert(Point2 { x, y });
    p->AddVert(Point2 { x + side, y });
    p->AddVert(Point2 { x + side, y + side });
    p->AddVert(Point2 { x, y + side });
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    p->SetLayer(theApp.layers.value(2));
    return p;
}

// Takes the centre from the bounding box, so it works for any shape type. Square(10, 20, 30) gives
// (25, 35), the value behind most of the placement checks below.
Point2 CentreOf(Shape* shape)
{
    const Rect2 b = shape->GetBounds();
    return Point2(b.x + b.width / 2, b.y + b.height / 2);
}

// Gives each test a shown window with its own settings directory and an empty system clipboard.
// Tests put shapes on the page with Add, select them, run the copy and paste slots or actions, and
// then judge the result from PageShapes and Selected. The preferences and the undo manager are
// reached through theApp, not through the window.
class MainWindowClipboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings directory and the message box responder have to be in place before
        // OpenWindow, so that the window's constructor already meets them.
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        QApplication::clipboard()->clear();
        OpenWindow();
    }
    void TearDown() override
    {
        // The window is destroyed first, while the responder and the settings directory are still
        // set for whatever its destruction runs. The system clipboard outlives the window, so it
        // is emptied as well to keep one test's copy from reaching the next.
        window.reset();
        QApplication::clipboard()->clear();
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }

    void OpenWindow()
    {
        // Destroys the old window before the new one is constructed. With the assignment alone,
        // the new window would be built while the old one still existed. Calling this in mid-test
        // therefore also replaces what view() and project() return.
        window.reset();
        window = std::make_unique<MainWindow>();
        window->resize(1000, 700);
        window->show();
        QCoreApplication::processEvents();
    }
    EditWindow* view() const { return window->editWindow(); }
    Project& project() const { return *window->project(); }
    Preferences& prefs() const { return *theApp.preferences; }

    Shape* Add(Shape* shape)
    {
        project().AddShape(shape, true);
        return shape;
    }
    // Walks the current page's linked list from its head, so the result follows list order. The
    // cast relies on each node in that list being a Shape.
    QList<Shape*> PageShapes() const
    {
        QList<Shape*> list;
        for (MinNode* n = project().CurrentPage()->shapes.head; n; n = n->next)
            list << static_cast<Shape*>(n);
        return list;
    }
    QList<Shape*> Selected() const { return window->Selection().shapes; }
    // Maps a point 50 pixels left of and above the view's top left corner, so the cursor misses
    // the view whatever its size.
    void CursorOutsideTheView() { QCursor::setPos(view()->mapToGlobal(QPoint(-50, -50))); }
    // Returns the point in view coordinates, ready for MapToScene. A third across and a quarter
    // down keeps it clear of the centre: in a 900 by 600 view it is (300, 150) against (450, 300),
    // so pasting at the cursor can't be mistaken for pasting at the centre.
    QPoint CursorInTheView()
    {
        const QPoint at(view()->width() / 3, view()->height() / 4);
        QCursor::setPos(view()->mapToGlobal(at));
        return at;
    }
    Point2 ViewCentre() const { return view()->MapToScene(QPointF(view()->rect().center())); }

    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    std::unique_ptr<MainWindow> window;
};

// Compares with a tolerance because the points pass through floating-point view and scene mapping.
// A failure is reported at these lines, which is why looping callers set a SCOPED_TRACE first.
void ExpectNear(const Point2& a, const Point2& b)
{
    EXPECT_NEAR(a.x, b.x, 0.01);
    EXPECT_NEAR(a.y, b.y, 0.01);
}

TEST_F(MainWindowClipboardTest, ACopyPastesIntoAFreshProjectThroughTheShapesDocument)
{
    // The clipboard preference isn't set here, so the test relies on its default sending the copy
    // to the system clipboard.
    window->SetSelection({ Add(Square(10, 20, 30)) });
    window->on_actionCopy_triggered();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data->hasFormat(QStringLiteral("Kestrix/shapeList")));
    const QByteArray document = data->data(QStringLiteral("Kestrix/shapeList"));
    EXPECT_TRUE(document.startsWith("<?xml"));
    EXPECT_TRUE(document.contains("<QuenmarkShapes FormatVersion=\"")) << document.left(200).constData();
    EXPECT_TRUE(document.contains("MirrorX=\"False\" MirrorY=\"False\""));
    EXPECT_FALSE(data->hasFormat(QStringLiteral("Kestrix/modelClipSource")));

    // A new window starts with an empty page, so the shape found after the paste can only have
    // come from the clipboard document.
    OpenWindow();
    ASSERT_TRUE(PageShapes().isEmpty());
    window->on_actionPaste_in_place_triggered();
    ASSERT_EQ(PageShapes().size(), 1);
    const Rect2 b = PageShapes()[0]->GetBounds();
    EXPECT_FLOAT_EQ(b.x, 10);
    EXPECT_FLOAT_EQ(b.y, 20);
    EXPECT_FLOAT_EQ(b.width, 30);
    EXPECT_EQ(Selected(), PageShapes());

    // One Undo must take the whole paste back.
    theApp.undoManager->Undo();
    EXPECT_TRUE(PageShapes().isEmpty());
}

TEST_F(MainWindowClipboardTest, PastePlacesByCursorAndClipboard)
{
    struct Case
    {
        const char* name;
        bool systemClipboard;
        bool cursorInView;
        bool inPlace;
    };
    const Case cases[] = {
        { "system, outside: the view's centre", true, false, false },
        { "internal, outside: 5 mm right", false, false, false },
        { "system, inside: the cursor", true, true, false },
        { "internal, inside: the cursor", false, true, false },
        { "system, in place", true, true, true },
        { "internal, in place", false, false, true },
    };
    // The page isn't emptied between cases, so shapes pile up. The checks therefore look at the
    // selection, which a paste replaces with the new shape.
    for (const Case& c : cases) {
        prefs().UseSystemClipboard = c.systemClipboard;
        Shape* original = Add(Square(10, 20, 30));
        window->SetSelection({ original });
        window->on_actionCopy_triggered();
        QPoint at;
        if (c.cursorInView)
            at = CursorInTheView();
        else
            CursorOutsideTheView();
        if (c.inPlace)
            window->on_actionPaste_in_place_triggered();
        else
            window->on_actionPaste_triggered();
        ASSERT_EQ(Selected().size(), 1) << c.name;
        Shape* pasted = Selected()[0];
        // A paste that did nothing would leave the original selected, and the size check alone
        // would still pass.
        ASSERT_NE(pasted, original) << c.name;
        // The branches mirror the precedence being tested: in place beats the cursor, and the
        // cursor beats the fallback. Only the fallback depends on the clipboard: the view's centre
        // for the system one, and 5 to the right for the internal one, here (25, 35) to (30, 35).
        Point2 expected;
        if (c.inPlace)
            expected = CentreOf(original);
        else if (c.cursorInView)
            expected = view()->MapToScene(QPointF(at));
        else if (c.systemClipboard)
            expected = ViewCentre();
        else
            expected = CentreOf(original) + Point2(5, 0);
        SCOPED_TRACE(c.name);
        ExpectNear(CentreOf(pasted), expected);
    }
}

TEST_F(MainWindowClipboardTest, APasteFromTheContextMenuUsesThePointItWasOpenedAt)
{
    window->SetSelection({ Add(Square(0, 0, 10)) });
    window->on_actionCopy_triggered();
    // Offset from the centre by 40 and -30 pixels, so falling back to the view's centre would fail
    // the check.
    const QPoint menuAt(view()->width() / 2 + 40, view()->height() / 2 - 30);
    window->SetPasteTargetPoint(true, view()->mapToGlobal(menuAt));
    // Moved away after the menu point is set, to show that the paste uses the stored point and not
    // where the cursor is now.
    CursorOutsideTheView();
    window->on_actionPaste_triggered();
    ASSERT_EQ(Selected().size(), 1);
    ExpectNear(CentreOf(Selected()[0]), view()->MapToScene(QPointF(menuAt)));
}

// The Edit menu drops down over the design view: its Paste places by where
// the menu was opened (the menu bar, outside the view), not by the item.
TEST_F(MainWindowClipboardTest, APasteFromTheEditMenuPlacesAsFromOutsideTheView)
{
    auto* edit = window->findChild<QMenu*>(QStringLiteral("menuEdit"));
    QAction* paste = window->findChild<QAction*>(QStringLiteral("actionPaste"));
    ASSERT_TRUE(edit && paste);
    for (const bool system : { true, false }) {
        SCOPED_TRACE(system ? "system clipboard" : "internal clipboard");
        prefs().UseSystemClipboard = system;
        Shape* original = Add(Square(10, 20, 30));
        window->SetSelection({ original });
        window->on_actionCopy_triggered();

        // The steps follow a real menu command: the cursor is outside as the menu opens, moves
        // over an item lying above the view, and the menu hides before the action fires. The paste
        // must still place as if from outside.
        CursorOutsideTheView();
        Q_EMIT edit->aboutToShow();
        const QPoint item = CursorInTheView();
        Q_EMIT edit->aboutToHide();
        paste->trigger();
        ASSERT_EQ(Selected().size(), 1);
        ExpectNear(CentreOf(Selected()[0]), system ? ViewCentre() : CentreOf(original) + Point2(5, 0));

        // Once the menu's command is done, Ctrl+V pastes at the cursor again.
        QCoreApplication::processEvents();
        // The same action and clipboard content as before, with the cursor unmoved. Only the
        // events processed in between separate the two pastes, so the menu's effect must end with
        // them.
        paste->trigger();
        ASSERT_EQ(Selected().size(), 1);
        ExpectNear(CentreOf(Selected()[0]), view()->MapToScene(QPointF(item)));
    }
}

TEST_F(MainWindowClipboardTest, AListCopiedUnderMirrorXArrivesMirrored)
{
    prefs().mirrorX = true;
    Shape* big = Add(Square(0, 0, 10));
    Shape* small = Add(Square(20, 0, 5));
    window->SetSelection({ big, small });
    window->on_actionCopy_triggered();
    EXPECT_TRUE(QApplication::clipboard()
                    ->mimeData()
                    ->data(QStringLiteral("Kestrix/shapeList"))
                    .contains("MirrorX=\"True\""));
    // Copying with the mirror on and pasting with it off makes the document and the preference
    // differ, and that difference causes the flip.
    prefs().mirrorX = false;
    window->on_actionPaste_in_place_triggered();
    ASSERT_EQ(Selected().size(), 2);
    // Flipped about the centre of both: the small square now stands left.
    const Rect2 first = Selected()[0]->GetBounds();
    const Rect2 second = Selected()[1]->GetBounds();
    // The squares span 0 to 10 and 20 to 25, so their common centre is 12.5. Flipped about it, the
    // big one covers 15 to 25 and the small one 0 to 5. The indices rely on the paste keeping the
    // order of the copied selection.
    EXPECT_NEAR(first.x, 15, 0.01);
    EXPECT_NEAR(second.x, 0, 0.01);
    EXPECT_NEAR(second.width, 5, 0.01);

    // Under the same settings nothing flips.
    window->SetSelection({ big, small });
    window->on_actionCopy_triggered();
    window->on_actionPaste_in_place_triggered();
    EXPECT_NEAR(Selected()[0]->GetBounds().x, 0, 0.01);
}

TEST_F(MainWindowClipboardTest, OneSourceOfAThreeSourceArrayCopiesWithANewOneSourceArray)
{
    Shape* a = Add(Square(0, 0, 10));
    Shape* b = Add(Square(20, 0, 10));
    Shape* c = Add(Square(40, 0, 10));
    auto* array = new ArrayShape;
    array->Params.Columns = 2;
    array->AddSourceShapes({ a, b, c });
    Add(array);

    for (bool system : { true, false }) {
        SCOPED_TRACE(system ? "system clipboard" : "internal clipboard");
        prefs().UseSystemClipboard = system;
        window->SetSelection({ b });
        window->on_actionCopy_triggered();
        if (!system) {
            // The internal clipboard holds the copied square first and its new array second. The
            // array's source must be the held copy, not b on the page.
            const QList<Shape*>& held = window->InternalClipboard().shapes;
            ASSERT_EQ(held.size(), 2);
            EXPECT_EQ(held[1]->GetType(), ShapeType::VirtualArray);
            EXPECT_EQ(static_cast<ArrayShape*>(held[1])->Sources, QList<Shape*> { held[0] });
        }
        // Counted afresh in each pass, since the first pass leaves its pasted shapes on the page.
        // The paste adds two shapes, the square and its array, but selects only the square.
        const int before = int(PageShapes().size());
        window->on_actionPaste_in_place_triggered();
        EXPECT_EQ(PageShapes().size(), before + 2);
        ASSERT_EQ(Selected().size(), 1);
        Shape* pasted = Selected()[0];
        ASSERT_NE(pasted->OwnerArray, nullptr);
        EXPECT_NE(pasted->OwnerArray, array);
        EXPECT_EQ(static_cast<ArrayShape*>(pasted->OwnerArray)->Sources, QList<Shape*> { pasted });
        // The original array must keep its three sources, b among them.
        EXPECT_EQ(array->Sources.size(), 3);
    }
}

TEST_F(MainWindowClipboardTest, DuplicateCopiesTheSelectionAndNothingWithoutOne)
{
    window->on_actionDuplicate_triggered();
    EXPECT_TRUE(PageShapes().isEmpty());
    // Duplicating without a selection must not leave an empty undo step either.
    EXPECT_FALSE(theApp.undoManager->CanUndo());

    Shape* original = Add(Square(0, 0, 10));
    window->SetSelection({ original });
    window->on_actionDuplicate_triggered();
    ASSERT_EQ(PageShapes().size(), 2);
    ASSERT_EQ(Selected().size(), 1);
    EXPECT_NE(Selected()[0], original);
    // Unlike an internal paste from outside the view, a duplicate gets no offset and lies exactly
    // over its original.
    ExpectNear(CentreOf(Selected()[0]), CentreOf(original));
}

TEST_F(MainWindowClipboardTest, PlainTextPastesAsATextAndAForeignDocumentAsNothing)
{
    CursorOutsideTheView();
    QApplication::clipboard()->setText(QStringLiteral("Hello"));
    window->on_actionPaste_triggered();
    ASSERT_EQ(PageShapes().size(), 1);
    ASSERT_EQ(PageShapes()[0]->GetType(), ShapeType::Text);
    EXPECT_EQ(static_cast<TextShape*>(PageShapes()[0])->Text, QStringLiteral("Hello"));
    // Compares the text's transform offset, not the centre of its bounds, with the view's centre.
    ExpectNear(Point2(PageShapes()[0]->Transform.dx, PageShapes()[0]->Transform.dy), ViewCentre());

    // Something no reader takes pastes nothing.
    auto* other = new QMimeData;
    // The format name is the one a paste accepts but the root element is not, so the refusal has
    // to come from reading the content. The clipboard takes ownership of the data object.
    other->setData(QStringLiteral("Kestrix/shapeList"), "<OtherShapes><Shape/></OtherShapes>");
    QApplication::clipboard()->setMimeData(other);
    window->on_actionPaste_triggered();
    EXPECT_EQ(PageShapes().size(), 1);
}

TEST_F(MainWindowClipboardTest, CopyInANumberFieldCopiesItsTextAndNotTheShapes)
{
    // A shape is selected as well, so the copy has two candidates and the focus has to decide
    // between them.
    window->SetSelection({ Add(Square(0, 0, 10)) });
    auto* field = new QSpinBox(window.get());
    field->setRange(0, 100);
    field->setValue(42);
    field->show();
    window->activateWindow();
    field->setFocus();
    QCoreApplication::processEvents();
    // Everything below depends on the field really having the focus, which also needs an active
    // window, so the test stops here if it hasn't.
    ASSERT_EQ(QApplication::focusWidget(), field);
    field->selectAll();
    window->on_actionCopy_triggered();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("42"));
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("Kestrix/shapeList")));
}

// Paste and Paste in Place are offered exactly when the clipboard the
// setting chooses holds something they can paste.
TEST_F(MainWindowClipboardTest, PasteIsOfferedByTheClipboardTheSettingChooses)
{
    enum SystemContent
    {
        Nothing,
        ShapeList,
        Text,
        Unlisted
    };
    struct Case
    {
        bool systemClipboard;
        SystemContent system;
        bool internalHoldsAShape;
        bool offered;
    };
    // All 16 combinations. With the system clipboard chosen, only a shape list or text counts and
    // the internal shape is ignored; with the internal one chosen, only the internal shape counts.
    const Case cases[] = {
        { true, Nothing, false, false },
        { true, Nothing, true, false },
        { true, ShapeList, false, true },
        { true, ShapeList, true, true },
        { true, Text, false, true },
        { true, Text, true, true },
        { true, Unlisted, false, false },
        { true, Unlisted, true, false },
        { false, Nothing, false, false },
        { false, Nothing, true, true },
        { false, ShapeList, false, false },
        { false, ShapeList, true, true },
        { false, Text, false, false },
        { false, Text, true, true },
        { false, Unlisted, false, false },
        { false, Unlisted, true, true },
    };
    QAction* paste = window->findChild<QAction*>(QStringLiteral("actionPaste"));
    QAction* inPlace = window->findChild<QAction*>(QStringLiteral("actionPaste_in_place"));
    ASSERT_TRUE(paste && inPlace);
    Shape* square = Add(Square(0, 0, 10));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "system clipboard setting " << c.systemClipboard << ", content "
                                        << c.system << ", internal shape " << c.internalHoldsAShape);
        // Drops the shape an earlier case may have left, since the internal clipboard lasts as
        // long as the window.
        window->InternalClipboard().Clear();
        if (c.internalHoldsAShape) {
            // The internal clipboard is filled by a real copy, which needs the setting switched
            // off for the moment. The case's own setting follows only after both clipboards are
            // prepared.
            prefs().UseSystemClipboard = false;
            window->SetSelection({ square });
            window->on_actionCopy_triggered();
        }
        QApplication::clipboard()->clear();
        if (c.system != Nothing) {
            auto* data = new QMimeData;
            // The list is empty, yet Paste must be offered: the offer goes by the format present,
            // not by the shapes inside.
            if (c.system == ShapeList)
                data->setData(QStringLiteral("Kestrix/shapeList"), "<QuenmarkShapes/>");
            else if (c.system == Text)
                data->setText(QStringLiteral("15"));
            else
                data->setData(QStringLiteral("application/x-other-program"), "bytes");
            QApplication::clipboard()->setMimeData(data);
        }
        prefs().UseSystemClipboard = c.systemClipboard;
        // Selecting again after the setting has changed gives the window an occasion to update its
        // actions. The next line delivers events posted to the window at once, so a deferred
        // update is done before the checks.
        window->SetSelection({ square });
        QCoreApplication::sendPostedEvents(window.get());
        EXPECT_EQ(paste->isEnabled(), c.offered);
        EXPECT_EQ(inPlace->isEnabled(), c.offered);
    }
}

TEST_F(MainWindowClipboardTest, ACopyToTheInternalClipboardPastesFromTheMenu)
{
    prefs().UseSystemClipboard = false;
    QAction* paste = window->findChild<QAction*>(QStringLiteral("actionPaste"));
    Shape* original = Add(Square(10, 20, 30));
    window->SetSelection({ original });
    window->on_actionCopy_triggered();
    // Checked straight after the copy, with no events processed between. It also guards the
    // trigger below, because a disabled QAction ignores trigger().
    ASSERT_TRUE(paste->isEnabled());
    CursorOutsideTheView();
    paste->trigger();
    ASSERT_EQ(PageShapes().size(), 2);
    ExpectNear(CentreOf(Selected()[0]), CentreOf(original) + Point2(5, 0));
}

} // namespace
