/*
 * Drives the shape properties dock with real shapes and checks which rows it shows, what they read
 * and what an edit writes back. The dock gets its selection from a callback that returns the
 * fixture's list, so a change of selection takes two steps: replace the list, then send the dock
 * an event. Leaving out the second step puts the dock out of date on purpose. Edits land in the
 * fixture's own undo history, so a test can tell exactly how many steps an edit made.
 */
#include "ui/widgets/docks/ShapePropertiesWidget.h"

#include "WidgetsTestSupport.h"
#include "controls/NumberText.h"
#include "controls/QNumEntry.h"
#include "core/LaserEventType.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/parametric/EllipseShape.h"
#include "shapes/parametric/RectShape.h"
#include "undo/UndoManager.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ShapePropertiesWidgetTest : public WidgetsSandbox
{
protected:
    // The application's undo manager and units are shared, so both are saved before they are
    // replaced. Units are set before the dock is built; type 0 makes the length fields work in
    // millimetres.
    void SetUp() override
    {
        WidgetsSandbox::SetUp();
        savedHistory = theApp.undoManager;
        theApp.undoManager = &history;
        savedUnits = theApp.designUnits.type;
        theApp.designUnits.SetType(0);
        dock = std::make_unique<ShapePropertiesWidget>([this] { return selected; });
        dock->resize(337, 200);
    }
    // The dock goes first, because its callback reads this fixture. The history is cleared while
    // the shapes in owned are still alive; they last until the fixture itself is destroyed.
    void TearDown() override
    {
        dock.reset();
        history.Clear();
        theApp.undoManager = savedHistory;
        theApp.designUnits.SetType(savedUnits);
        WidgetsSandbox::TearDown();
    }
    // SetSize takes half extents, so Rect(10, 20) passes (5, 10) and its width reads back as 10.
    // The fixture owns the result and the returned pointer is borrowed.
    RectShape* Rect(float width, float height, bool locked = false)
    {
        auto* r = new RectShape;
        r->SetSize(Point2(width / 2, height / 2));
        r->SetFlag(Shape::Locked, locked);
        owned.emplace_back(r);
        return r;
    }
    // One width serves both axes and is halved as in Rect: Ellipse(30) passes (15, 15) and shows a
    // width of 30.
    EllipseShape* Ellipse(float width)
    {
        auto* e = new EllipseShape;
        e->SetSize(Point2(width / 2, width / 2));
        owned.emplace_back(e);
        return e;
    }
    void Show()
    {
        dock->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dock.get()));
    }
    // Application event codes travel as plain QEvent types. sendEvent delivers before it returns,
    // so the event can live on the stack and the dock can be checked right after.
    void Send(int type)
    {
        QEvent e { QEvent::Type(type) };
        QCoreApplication::sendEvent(dock.get(), &e);
    }
    // The list must be replaced before the event goes out, since the dock reads it through its
    // callback.
    void Select(const QList<Shape*>& shapes)
    {
        selected = shapes;
        Send(LE_SELECTION_CHANGED);
    }
    QStringList Labels() const
    {
        QStringList labels;
        for (const auto& row : dock->rows())
            labels << row.label->text();
        return labels;
    }
    // Finds a row by its label text. A missing row records a failure and gives null; a row whose
    // editor is of another type gives null from the cast. Look the editor up again after a
    // selection change, as the rows may have been rebuilt.
    template<class T> T* Editor(const QString& label) const
    {
        for (const auto& row : dock->rows())
            if (row.label->text() == label) return qobject_cast<T*>(row.editor);
        ADD_FAILURE() << "no row " << label.toStdString();
        return nullptr;
    }
    // Types a length into the row's field and finishes the edit.
    void Type(const QString& label, const QString& text)
    {
        QNumEntry* entry = Editor<QNumEntry>(label);
        entry->lineEdit()->setText(text);
        // Setting the text does not finish an edit, so the signal that Return or a loss of focus
        // would cause is emitted by hand.
        emit entry->editingFinished();
    }
    // Reads float property 2, the full width, straight from the shape and not from the dock. The
    // result stays 0 if the call writes nothing.
    static float Width(Shape* s)
    {
        float w = 0;
        s->GetFloatProperty(2, w);
        return w;
    }

    UndoManager history;
    UndoManager* savedHistory = nullptr;
    int savedUnits = 0;
    std::vector<std::unique_ptr<Shape>> owned;
    QList<Shape*> selected;
    std::unique_ptr<ShapePropertiesWidget> dock;
};

} // namespace

TEST_F(ShapePropertiesWidgetTest, RowsFollowWhatTheSelectedShapesShare)
{
    Show();
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Shape Properties"));
    RectShape* a = Rect(10, 20);
    RectShape* b = Rect(30, 40);
    EllipseShape* e = Ellipse(5);
    const QStringList rectRows { "Locked", "Width", "Height", "Corner Radius" };
    // A rectangle with an ellipse keeps only the Locked row, although an ellipse alone also has
    // Width and Height. The cases run on one dock, so the row count goes 4, 1, 4, 0 and rows must
    // both vanish and return.
    const struct
    {
        const char* name;
        QList<Shape*> shapes;
        QStringList rows;
    } cases[] = {
        { "one rectangle", { a }, rectRows },
        { "rectangle and ellipse", { a, e }, { "Locked" } },
        { "two rectangles", { a, b }, rectRows },
        { "nothing", {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.shapes);
        EXPECT_EQ(Labels(), c.rows);
    }
    // One rectangle shows its own values, in millimetres.
    Select({ b });
    EXPECT_FLOAT_EQ(Editor<QNumEntry>("Width")->value(UnitMillimetres, false), 30.0f);
    EXPECT_EQ(Editor<QCheckBox>("Locked")->checkState(), Qt::Unchecked);
    EXPECT_FALSE(history.CanUndo()) << "showing values changes nothing";
    savePicture(dock.get(), "ShapePropertiesWidget.png");
}

TEST_F(ShapePropertiesWidgetTest, DifferingValuesShowMultiAndAnEditAppliesToAllAsOneStep)
{
    Show();
    // The two differ in width and lock but share the height, so one selection covers mixed and
    // common values.
    RectShape* a = Rect(10, 20, true);
    RectShape* b = Rect(30, 20, false);
    Select({ a, b });
    EXPECT_EQ(Editor<QNumEntry>("Width")->lineEdit()->text(), QStringLiteral("multi"));
    EXPECT_NE(Editor<QNumEntry>("Height")->lineEdit()->text(), QStringLiteral("multi")) << "both are 20 high";
    EXPECT_EQ(Editor<QCheckBox>("Locked")->checkState(), Qt::PartiallyChecked);

    // The value all hold already: nothing pushed.
    Type("Height", QStringLiteral("20"));
    EXPECT_FALSE(history.CanUndo());

    Type("Width", QStringLiteral("25"));
    EXPECT_FLOAT_EQ(Width(a), 25.0f);
    EXPECT_FLOAT_EQ(Width(b), 25.0f);
    EXPECT_EQ(history.UndoText(), QStringLiteral("Edit Shape Properties"));
    Send(LE_SHAPES_CHANGED);
    EXPECT_FLOAT_EQ(Editor<QNumEntry>("Width")->value(UnitMillimetres, false), 25.0f);
    EXPECT_NE(Editor<QNumEntry>("Width")->lineEdit()->text(), QStringLiteral("multi"));

    // A click on the partial box checks both.
    Editor<QCheckBox>("Locked")->click();
    EXPECT_TRUE(a->IsLocked());
    EXPECT_TRUE(b->IsLocked());
    EXPECT_FALSE(Editor<QCheckBox>("Locked")->isTristate());

    // The lock step goes back first. Each shape gets its own former state, so the first one stays
    // locked as it was before the click.
    history.Undo();
    EXPECT_FALSE(b->IsLocked());
    EXPECT_TRUE(a->IsLocked());
    // This takes back the width edit for both shapes. The history is then empty, which shows that
    // two shapes cost one step per edit.
    history.Undo();
    EXPECT_FLOAT_EQ(Width(a), 10.0f);
    EXPECT_FLOAT_EQ(Width(b), 30.0f);
    EXPECT_FALSE(history.CanUndo());
}

TEST_F(ShapePropertiesWidgetTest, AGroupEditsItselfAndEveryShapeInsideAsOneStep)
{
    Show();
    auto* group = new GroupShape;
    owned.emplace_back(group);
    // The groups own their members.
    auto* inner = new RectShape;
    inner->SetSize(Point2(5, 5));
    auto* nested = new GroupShape;
    auto* deep = new EllipseShape;
    deep->SetSize(Point2(2, 2));
    nested->AddChild(deep, false);
    group->AddChild(inner, false);
    group->AddChild(nested, false);
    Select({ group });
    EXPECT_EQ(Labels(), (QStringList { "Locked" }));
    Editor<QCheckBox>("Locked")->click();
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (Shape* s : { static_cast<Shape*>(group), static_cast<Shape*>(inner), static_cast<Shape*>(nested),
             static_cast<Shape*>(deep) })
        EXPECT_TRUE(s->IsLocked());
    EXPECT_EQ(history.UndoText(), QStringLiteral("Edit Shape Properties"));
    history.Undo();
    EXPECT_FALSE(history.CanUndo()) << "one step";
    for (Shape* s : { static_cast<Shape*>(group), static_cast<Shape*>(inner), static_cast<Shape*>(deep) })
        EXPECT_FALSE(s->IsLocked());
}

TEST_F(ShapePropertiesWidgetTest, LengthsStopAtTwentyMetresAndFollowTheUnitsWithoutARebuild)
{
    Show();
    // 50.8 mm is exactly 2 inches, which the check after the unit switch relies on.
    RectShape* a = Rect(50.8f, 10);
    Select({ a });
    // The shape allows any width; the field does not.
    Type("Width", QStringLiteral("30000"));
    EXPECT_FLOAT_EQ(Width(a), 20000.0f);
    // Takes the width from the 20000 limit back to 50.8 before the units change.
    history.Undo();
    Send(LE_SHAPES_CHANGED);
    QNumEntry* width = Editor<QNumEntry>("Width");
    EXPECT_EQ(width->unitMode(), UnitMillimetres);

    theApp.designUnits.SetType(2);
    Send(LE_SHAPES_CHANGED);
    EXPECT_EQ(Editor<QNumEntry>("Width"), width) << "the same field, switched";
    EXPECT_EQ(width->unitMode(), UnitInches);
    EXPECT_NEAR(width->valueAsEntered(false), 2.0, 1e-4);
    // Typed in inches, stored in millimetres.
    Type("Width", QStringLiteral("1"));
    EXPECT_NEAR(Width(a), 25.4f, 1e-3);
}

TEST_F(ShapePropertiesWidgetTest, NothingIsTouchedWhileTheDockIsHidden)
{
    RectShape* a = Rect(10, 20);
    Select({ a });
    EXPECT_TRUE(dock->rows().isEmpty()) << "hidden: only marked";
    Show();
    QCoreApplication::processEvents();
    EXPECT_EQ(Labels(), (QStringList { "Locked", "Width", "Height", "Corner Radius" }))
        << "the paint caught up";
    QNumEntry* width = Editor<QNumEntry>("Width");

    dock->hide();
    // Changes the shape behind the dock's back. While hidden, the field must keep 10 even after
    // the event, and take 44 once it is shown again.
    a->SetFloatProperty(2, 44.0f);
    Send(LE_SHAPES_CHANGED);
    EXPECT_FLOAT_EQ(width->value(UnitMillimetres, false), 10.0f);
    Show();
    QCoreApplication::processEvents();
    EXPECT_FLOAT_EQ(width->value(UnitMillimetres, false), 44.0f);
}

TEST_F(ShapePropertiesWidgetTest, ASelectionTheWindowHasDroppedIsNeitherShownNorEdited)
{
    Show();
    RectShape* a = Rect(10, 20);
    EllipseShape* e = Ellipse(30);
    Select({ a });
    // The window moved on without telling the dock yet.
    selected = { e };
    // This event reports changed shapes, not a new selection, yet the dock must notice that the
    // list now holds the ellipse and rebuild its rows.
    Send(LE_SHAPES_CHANGED);
    EXPECT_FLOAT_EQ(Editor<QNumEntry>("Width")->value(UnitMillimetres, false), 30.0f);
    EXPECT_EQ(Labels(), (QStringList { "Locked", "Width", "Height" }));
    selected = { a };
    // The dock still shows the ellipse while the list holds the rectangle. The typed 50 must reach
    // neither shape, and the rows catch up when events are processed.
    Type("Width", QStringLiteral("50"));
    EXPECT_FLOAT_EQ(Width(e), 30.0f);
    EXPECT_FLOAT_EQ(Width(a), 10.0f) << "the dock shows the window's selection first";
    EXPECT_FALSE(history.CanUndo());
    QCoreApplication::processEvents();
    EXPECT_EQ(Labels(), (QStringList { "Locked", "Width", "Height", "Corner Radius" }));
}
