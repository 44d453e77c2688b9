// The shape dialogs' commands over a fake window, against stand-in dialogs
// registered in the dialog factory: what each close turns into, and what a
// tool dialog asks of the window while it is open.

#include "DesignCommandsFixture.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "editor/ShapeToolDialogs.h"
#include "editor/ToolMode.h"
#include "editor/shapetools/SlotResizerTool.h"
#include "mainwindow/design/DesignShapeDialogs.h"
#include "shapes/ArrayShape.h"
#include "shapes/barcode/BarCodeShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/ModelShape.h"
#include "shapes/parametric/RectShape.h"
#include "shapes/text/BrailleShape.h"
#include "shapes/text/TextShape.h"
#include "undo/UndoImportShape.h"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// ---- Stand-in dialogs.

class FakeOffsetDialog : public QDialog, public OffsetToolDialog
{
public:
    explicit FakeOffsetDialog(QWidget* parent)
        : QDialog(parent)
    {
        setWindowTitle(QStringLiteral("Offset"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Offset distance 2 mm, both ways"), this));
    }
    OffsetDialogValues Values() const override { return values; }
    // Public so that a test or its factory creator can set what the user would have typed. The
    // command reads it through Values() when the dialog is accepted.
    OffsetDialogValues values;
};

class FakeBarCodeDialog : public QDialog, public BarCodeToolDialog
{
public:
    using QDialog::QDialog;
    BarCodeDialogValues Values() const override { return values; }
    BarCodeDialogValues values;
};

// The three lists are plain data filled in by the creator. The fake neither searches for circles
// nor touches the selection; the test does that by hand.
class FakeCircleSelector : public QDialog, public CircleSelectorToolDialog
{
public:
    using QDialog::QDialog;
    QList<Shape*> PreviousSelection() const override { return previous; }
    QList<Shape*> Matches() const override { return matches; }
    QList<Shape*> GroupedMatches() const override { return grouped; }
    QList<Shape*> previous, matches, grouped;
};

class FakeBrailleDialog : public QDialog, public BrailleToolDialog
{
public:
    // Starts from the shape's own settings, so a dialog nobody touches returns equal values. The
    // case of an accepted but unchanged edit depends on this.
    FakeBrailleDialog(QWidget* parent, BrailleShape* shape)
        : QDialog(parent)
        , values(shape->GetSettings())
    {
    }
    BrailleSettings Values() const override { return values; }
    BrailleSettings values;
};

// Edits the text in place as the real dialog does, keeping the old state.
class FakeTextDialog : public QDialog, public TextEditToolDialog
{
public:
    FakeTextDialog(QWidget* parent, TextShape* text)
        : QDialog(parent)
    {
        // Copied on construction, before the test calls SetText on the live shape. This copy is
        // what a cancel restores and what an undo step can compare with, so it must not be
        // refreshed while the dialog is open.
        previous = *text;
    }
    const TextShape& PreviousState() const override { return previous; }
    TextShape previous;
};

// Puts its copies on the page as soon as it is built, so they already exist when the command
// closes the dialog. The recorded step therefore has to cover shapes that are in the project
// before the step is made.
class FakeRadialDialog : public QDialog, public RadialArrayToolDialog
{
public:
    FakeRadialDialog(QWidget* parent, const QList<Shape*>& selection, Project& project)
        : QDialog(parent)
        , selection(selection)
    {
        for (int i = 0; i < 3; ++i) {
            // Gives x positions 100, 120 and 140, clear of the boxes the test itself selects from.
            copies << Box(100 + 20 * i, 0, 10, 10);
            project.AddShape(copies.last(), true);
        }
    }
    QList<Shape*> OriginalSelection() const override { return selection; }
    // Returned by reference, so the caller can change or empty the dialog's own list. A test that
    // needs the copies afterwards takes its own list before closing the dialog.
    QList<Shape*>& Copies() override { return copies; }
    QList<Shape*> selection;
    QList<Shape*> copies;
};

// Edits a virtual array; the test sets the parameters the user chose.
class FakeGridDialog : public QDialog, public GridArrayToolDialog
{
public:
    // Pass an array as edited to act as an editor, or as made to act as a creator. With both null
    // it stands for a dialog that produced no virtual array, as the flat grid test uses it. The
    // opening parameters are copied here, so later changes to the edited array leave them alone.
    FakeGridDialog(QWidget* parent, ArrayShape* edited, ArrayShape* made)
        : QDialog(parent)
        , edited(edited)
        , made(made)
        , opening(edited ? edited->Params : ArrayParams())
    {
    }
    bool Editing() const override { return edited != nullptr; }
    bool Virtual() const override { return isVirtual; }
    // The edited array wins over the made one. After either release method both pointers are null,
    // so this returns null and Editing() turns false.
    ArrayShape* Array() const override { return edited ? edited : made; }
    ArrayShape* EditedArray() const override { return edited; }
    ArrayParams OpeningParameters() const override { return opening; }
    QList<Shape*> Sources() const override { return sources; }
    QList<Shape*>& Copies() override { return copies; }
    void ClearPreview() override { ++cleared; }
    void ReleaseLink() override { edited = made = nullptr; }
    // Only forgets the pointers and never deletes, so the array stays with whoever else holds it:
    // the page, or the test that allocated it.
    void ReleaseArray() override
    {
        ++released;
        edited = nullptr;
        made = nullptr;
    }
    ArrayShape* edited;
    ArrayShape* made;
    ArrayParams opening;
    bool isVirtual = true;
    QList<Shape*> sources;
    QList<Shape*> copies;
    int cleared = 0;
    int released = 0;
};

class FakeTraceDialog : public QDialog, public TraceImageToolDialog
{
public:
    using QDialog::QDialog;
    // Each call builds a new box and hands it to the caller; the dialog keeps no pointer to it.
    // Calling it twice would give two separate shapes.
    QList<Shape*> TakeTracedShapes() override { return { Box(0, 0, 4, 2) }; }
    bool DeleteImageAfterTrace() const override { return deleteImage; }
    // Stays true in the trace test, so the camera picture has to survive there even though the
    // dialog asks for the image to be deleted.
    bool deleteImage = true;
};

class FakeCopyAlongPathDialog : public QDialog, public CopyAlongPathToolDialog
{
public:
    using QDialog::QDialog;
    QList<Shape*> TakeCopies() override { return { Box(0, 0, 1, 1) }; }
    bool SelectResults() const override { return false; }
};

class FakeSlotDialog : public QDialog, public SlotResizerToolDialog
{
public:
    using QDialog::QDialog;
    // Points into the dialog itself, so the pointer is good only as long as the dialog lives.
    const SlotPreview* Preview() const override { return &preview; }
    void Apply() override { ++applied; }
    SlotPreview preview;
    int applied = 0;
};

// Takes the application events in the window's place and records them.
class EventRecorder : public QObject
{
public:
    bool event(QEvent* event) override
    {
        // QEvent::User is 1000, so this catches types 1001 to 1099. Returning true ends the
        // handling here; other events, such as Qt's own, go on to QObject. An event outside the
        // range is not recorded, and Has() would report it as missing.
        if (event->type() > QEvent::User && event->type() < QEvent::Type(1100)) {
            events.append(int(event->type()));
            return true;
        }
        return QObject::event(event);
    }
    QList<int> events;
};

// Shared set-up for the dialog tests. Modeless dialogs stay open in host.modelessTool until
// Finish() closes them; modal ones are answered at once by modalAnswer, so no test waits for a
// user.
class ShapeDialogs : public DesignCommandsFixture
{
public:
    void SetUp() override
    {
        DesignCommandsFixture::SetUp();
        // Read through a lambda at the moment of the command, so a test can assign modifiers at
        // any time before it triggers the action.
        commands->arrangeModifiers = [this] { return modifiers; };
        // The factory is shared by the whole process, so this replacement outlives the test unless
        // TearDown puts exec() back. The lambda reads modalAnswer on each call, so a test may
        // change the answer midway.
        DialogFactory::instance().runModal = [this](QDialog& dialog) { return modalAnswer(dialog); };
        keptReceiver = MainWindowReceiver;
        MainWindowReceiver = &recorder;
    }
    void TearDown() override
    {
        // Closes a dialog that a failed test left open. This comes first, while the recorder still
        // receives the events and the commands still exist to handle the close.
        host.CloseModelessTool(QDialog::Rejected);
        MainWindowReceiver = keptReceiver;
        // The creators capture locals of the test body by reference, and those are gone by now. A
        // creator left in the shared factory would write through dangling references if a later
        // test opened the same dialog.
        for (const char* name : { DialogNames::Offset, DialogNames::BarCodeEditor, DialogNames::BrailleEditor,
                 DialogNames::TextEditor, DialogNames::CircularArray, DialogNames::GridArray,
                 DialogNames::CopyAlongPath, DialogNames::TraceImage, DialogNames::NestWizard,
                 DialogNames::CircleSelector, DialogNames::SlotResizer })
            DialogFactory::instance().remove(QLatin1String(name));
        DialogFactory::instance().runModal = [](QDialog& dialog) { return dialog.exec(); };
        DesignCommandsFixture::TearDown();
    }
    DesignShapeDialogs& dialogs() const { return commands->ShapeDialogs(); }
    // The open tool dialog, finished with a result.
    void Finish(int result)
    {
        // Fails when no tool is open and also when the open tool is not a QDialog. The assertion
        // leaves only this helper; the calling test goes on to its next line.
        ASSERT_NE(qobject_cast<QDialog*>(host.modelessTool.data()), nullptr);
        host.CloseModelessTool(result);
    }
    FakeOffsetDialog* RegisterOffset()
    {
        // The creator runs when a command opens the dialog, not here. Until then offsetDialog
        // stays null, which lets a test prove that the dialog was never built.
        DialogFactory::instance().addDialog<>(QLatin1String(DialogNames::Offset), [this](QWidget* parent) {
            offsetDialog = new FakeOffsetDialog(parent);
            offsetDialog->values.direction = 2;
            offsetDialog->values.distance = 2.0f;
            return offsetDialog;
        });
        return offsetDialog;
    }
    // Events pile up from SetUp on. Clear recorder.events right before the action of interest, or
    // an earlier event can satisfy the check.
    bool Has(int event) const { return recorder.events.contains(event); }

    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    std::function<int(QDialog&)> modalAnswer = [](QDialog&) { return int(QDialog::Accepted); };
    FakeOffsetDialog* offsetDialog = nullptr;
    EventRecorder recorder;
    QObject* keptReceiver = nullptr;
};

// Adds a virtual array of 3 columns by 2 rows with one source box. Editing an existing array takes
// its dialog from makeArrayEditor, while creating one goes through the GridArray entry of the
// factory, so the two paths can be told apart.
class GridArrays : public ShapeDialogs
{
public:
    void SetUp() override
    {
        ShapeDialogs::SetUp();
        source = Add(Box(0, 0, 10, 10));
        array = new ArrayShape;
        array->Params.Columns = 3;
        array->Params.Rows = 2;
        array->AddSourceShape(source, true, false);
        // The link is set in both directions: the array lists the source, and the source points
        // back to the array. The tests select just the source and expect the command to find the
        // array from it.
        source->OwnerArray = array;
        Add(array);
        dialogs().makeArrayEditor = [this](ArrayShape* edited, QWidget* parent) {
            dialog = new FakeGridDialog(parent, edited, nullptr);
            return dialog;
        };
    }
    PathShape* source = nullptr;
    ArrayShape* array = nullptr;
    FakeGridDialog* dialog = nullptr;
};

TEST_F(ShapeDialogs, AToolDialogPausesAutoSaveAndLocksTheViewUntilItCloses)
{
    prefs().AutoSaveSeconds = 60;
    host.startDesignAutoSave();
    // Mode 4 is a marker to return to. The command has to switch to 18 while the dialog is open
    // and then restore this value, not some fixed default.
    host.setDesignToolMode(4);
    RegisterOffset();
    Select({ Add(Box(10, 10, 40, 20)) });

    // Both results run on the same page and history without clearing. The counts after the loop
    // therefore show that the rejected round added nothing.
    for (int result : { int(QDialog::Rejected), int(QDialog::Accepted) }) {
        SCOPED_TRACE(result);
        dialogs().on_actionOffset_triggered();
        ASSERT_NE(host.modelessTool.data(), nullptr);
        EXPECT_FALSE(host.autoSaveRunning);
        EXPECT_EQ(host.designToolMode(), 18);
        EXPECT_TRUE(host.viewDialogOpen);
        Finish(result);
        EXPECT_EQ(host.modelessTool.data(), nullptr);
        EXPECT_EQ(host.designToolMode(), 4);
        EXPECT_FALSE(host.viewDialogOpen);
        EXPECT_TRUE(host.autoSaveRunning);
    }
    // Only the accepted one offset, with the dialog's settings stored first.
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(NewestStep(), QStringLiteral("Offset"));
    EXPECT_EQ(prefs().OffsetDirection, 2);
    EXPECT_FLOAT_EQ(prefs().OffsetDistance, 2.0f);
    // The original box plus two outlines, since direction 2 offsets to both sides.
    EXPECT_EQ(PageShapes().size(), 3);
}

TEST_F(ShapeDialogs, CtrlOffsetsAtOnceWithTheStoredSettings)
{
    prefs().OffsetDirection = 1;
    prefs().OffsetDistance = 3.0f;
    Select({ Add(Box(10, 10, 40, 20)) });
    // Without the dialog a plain trigger does nothing.
    DialogFactory::instance().remove(QLatin1String(DialogNames::Offset));
    dialogs().on_actionOffset_triggered();
    EXPECT_EQ(Steps(), 0);

    RegisterOffset();
    modifiers = Qt::ControlModifier;
    dialogs().on_actionOffset_triggered();
    EXPECT_EQ(host.modelessTool.data(), nullptr);
    EXPECT_EQ(offsetDialog, nullptr);
    ASSERT_EQ(Steps(), 1);
    const QList<Shape*> shapes = PageShapes();
    ASSERT_EQ(shapes.size(), 2);
    // Direction 1 goes inwards: the 40 wide box loses 3 on each side, 40 - 2 * 3 = 34. The
    // tolerance allows for rounding in the offset geometry.
    EXPECT_NEAR(shapes[1]->GetBounds().width, 34.0f, 0.05f);
}

TEST_F(ShapeDialogs, ARejectedBarCodeUndoesItsCreationForGood)
{
    FakeBarCodeDialog* dialog = nullptr;
    DialogFactory::instance().addDialog<BarCodeShape*>(
        QLatin1String(DialogNames::BarCodeEditor), [&dialog](QWidget* parent, BarCodeShape*) {
            dialog = new FakeBarCodeDialog(parent);
            dialog->values.content = "made";
            dialog->values.variableMode = 1;
            dialog->values.variableOffset = 4;
            dialog->values.settings.barCodeType = 20;
            return dialog;
        });
    // The rejected round has to come first, since it leaves the page empty. After the accepted
    // round the code stays on the page, and the check for an empty page would fail.
    for (int result : { int(QDialog::Rejected), int(QDialog::Accepted) }) {
        SCOPED_TRACE(result);
        history().Clear();
        recorder.events.clear();
        auto* code = new BarCodeShape;
        code->HalfWidth = code->HalfHeight = 10;
        // The shape is put on the page by its own creation step before the editor opens. The close
        // then either takes that step back or keeps it.
        history().Push(new UndoImportShape(code, QStringLiteral("Create Bar Code"), false));
        dialogs().OpenBarCodeEditor(code);
        ASSERT_NE(host.modelessTool.data(), nullptr);
        Finish(result);
        if (result == QDialog::Rejected) {
            EXPECT_TRUE(PageShapes().isEmpty());
            // A plain undo would leave the creation ready for redo and bring back a bar code the
            // user had refused, so the step has to be dropped from the redo side too.
            EXPECT_FALSE(history().CanRedo());
            EXPECT_TRUE(Has(LE_UNDO_APPLIED));
        } else {
            ASSERT_EQ(PageShapes(), QList<Shape*> { code });
            EXPECT_EQ(code->Content, QByteArray("made"));
            EXPECT_EQ(code->VariableMode, 1);
            EXPECT_EQ(code->VariableOffset, 4);
            EXPECT_EQ(code->BarCodeType, 20);
            // Still one step: the dialog's values go into the new shape without a second entry, so
            // a single undo removes the bar code altogether.
            EXPECT_EQ(Steps(), 1);
        }
    }
}

TEST_F(ShapeDialogs, EditBarCodeMakesOneStepOnlyForAnAcceptedChange)
{
    FakeBarCodeDialog* dialog = nullptr;
    QByteArray typed;
    DialogFactory::instance().addDialog<BarCodeShape*>(
        QLatin1String(DialogNames::BarCodeEditor), [&](QWidget* parent, BarCodeShape* shape) {
            dialog = new FakeBarCodeDialog(parent);
            // Read by reference when the dialog opens, so typed must be set before the action is
            // triggered. The other values are copied from the shape, which leaves the content as
            // the one thing that can differ.
            dialog->values.content = typed;
            dialog->values.variableMode = shape->VariableMode;
            dialog->values.variableOffset = shape->VariableOffset;
            dialog->values.settings = shape->GetSettings();
            return dialog;
        });
    auto* code = new BarCodeShape;
    code->HalfWidth = code->HalfHeight = 10;
    code->Content = "before";
    Add(code);
    Select({ code });
    const struct
    {
        QByteArray typed;
        int result;
        int steps;
    } cases[] = {
        { "before", QDialog::Accepted, 0 },
        { "after", QDialog::Rejected, 0 },
        { "after", QDialog::Accepted, 1 },
    };
    // The order matters. The first two cases must leave the content at "before", and only the last
    // may change it. Clearing the history each time makes the expected step counts stand for that
    // case alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + std::to_string(c.result));
        history().Clear();
        typed = c.typed;
        dialogs().on_actionEdit_BarCode_triggered();
        ASSERT_NE(host.modelessTool.data(), nullptr);
        // The pending edit exists from opening to closing and is let go on both results, so
        // nothing of one edit reaches the next.
        EXPECT_TRUE(bool(dialogs().barCodeEdit));
        Finish(c.result);
        EXPECT_FALSE(bool(dialogs().barCodeEdit));
        EXPECT_EQ(Steps(), c.steps);
        EXPECT_EQ(code->Content, QByteArray(c.steps ? "after" : "before"));
    }
    EXPECT_EQ(NewestStep(), QStringLiteral("Edit BarCode Settings"));
    history().Undo();
    EXPECT_EQ(code->Content, QByteArray("before"));
}

TEST_F(ShapeDialogs, SelectCirclesTakesMatchesOutOfGroupsInOneStep)
{
    auto* loose = Add(new RectShape);
    auto* group = Add(new GroupShape);
    auto* inner = new RectShape;
    group->AddChild(inner, true);
    auto* other = new RectShape;
    group->AddChild(other, true);
    FakeCircleSelector* dialog = nullptr;
    QList<Shape*> matches;
    DialogFactory::instance().addDialog<QList<Shape*>>(
        QLatin1String(DialogNames::CircleSelector), [&](QWidget* parent, QList<Shape*> previous) {
            dialog = new FakeCircleSelector(parent);
            dialog->previous = previous;
            dialog->matches = matches;
            // Shapes with a parent are the ones the command has to lift out of their group on
            // accept. Here that is inner; loose lies directly on the page.
            for (Shape* s : matches)
                if (s->Parent) dialog->grouped << s;
            return dialog;
        });
    // Two ways to end with nothing done: a cancel with matches found, and an accept with none.
    // Both must bring back the selection from before the dialog and leave the group whole.
    const struct
    {
        QList<Shape*> matches;
        int result;
    } cases[] = {
        { { loose, inner }, QDialog::Rejected },
        { {}, QDialog::Accepted },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        history().Clear();
        Select({ other });
        matches = c.matches;
        dialogs().on_actionSelect_Circles_triggered();
        ASSERT_NE(host.modelessTool.data(), nullptr);
        // Stands in for the dialog's live preview, which selects the matches while it is open.
        // Without this line the check for the restored selection would pass even if nothing were
        // restored.
        host.setDesignSelection(c.matches);
        Finish(c.result);
        EXPECT_EQ(Selected(), QList<Shape*> { other });
        EXPECT_EQ(Steps(), 0);
        EXPECT_EQ(inner->Parent, group);
    }

    history().Clear();
    Select({ other });
    matches = { loose, inner };
    dialogs().on_actionSelect_Circles_triggered();
    host.setDesignSelection(matches);
    Finish(QDialog::Accepted);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(NewestStep(), QStringLiteral("Select Circles"));
    EXPECT_EQ(Selected(), matches);
    // The match leaves its group in the same step that records the selection, so the one undo
    // below has to put back both the parent and the old selection.
    EXPECT_EQ(inner->Parent, nullptr);
    history().Undo();
    EXPECT_EQ(inner->Parent, group);
    EXPECT_EQ(Selected(), QList<Shape*> { other });
    DialogFactory::instance().remove(QLatin1String(DialogNames::CircleSelector));
}

TEST_F(ShapeDialogs, BrailleCreationAndEdit)
{
    FakeBrailleDialog* dialog = nullptr;
    QString typed;
    DialogFactory::instance().addDialog<BrailleShape*>(
        QLatin1String(DialogNames::BrailleEditor), [&](QWidget* parent, BrailleShape* shape) {
            dialog = new FakeBrailleDialog(parent, shape);
            dialog->values.text = typed;
            return dialog;
        });
    // Mirrors the creation tool: push the import step first, then open the editor on the new
    // shape. typed must be set before the call, since the creator copies it while the dialog is
    // built.
    auto place = [&] {
        auto* braille = new BrailleShape;
        history().Push(new UndoImportShape(braille, QStringLiteral("Create Braille"), false));
        dialogs().OpenBrailleEditor(braille);
        return braille;
    };
    // Blanks only: as if cancelled.
    typed = QStringLiteral("   ");
    place();
    Finish(QDialog::Accepted);
    EXPECT_TRUE(PageShapes().isEmpty());
    EXPECT_FALSE(history().CanRedo());

    typed = QStringLiteral("Exit");
    BrailleShape* braille = place();
    // Changed on the open dialog, after its creator ran, so the value can reach the shape only if
    // the command reads Values() at the close.
    dialog->values.dotPitch = 2.7f;
    recorder.events.clear();
    Finish(QDialog::Accepted);
    ASSERT_EQ(PageShapes(), QList<Shape*> { braille });
    EXPECT_EQ(braille->Text, QStringLiteral("Exit"));
    EXPECT_FLOAT_EQ(braille->DotPitch, 2.7f);
    EXPECT_TRUE(Has(LE_SHAPES_EDITED));
    // The refused blank shape left no step behind, so this one counts just the second creation,
    // with text and dot pitch included.
    EXPECT_EQ(Steps(), 1);

    // Editing: unchanged pushes nothing, a change one step.
    Select({ braille });
    // The dialog opens with the same text and the shape's current settings, so accepting it
    // compares equal and the count stays at 1.
    typed = braille->Text;
    dialogs().EditBraille();
    Finish(QDialog::Accepted);
    EXPECT_EQ(Steps(), 1);
    typed = QStringLiteral("Entrance");
    recorder.events.clear();
    dialogs().EditBraille();
    Finish(QDialog::Accepted);
    EXPECT_EQ(Steps(), 2);
    EXPECT_EQ(braille->Text, QStringLiteral("Entrance"));
    EXPECT_TRUE(Has(LE_SHAPES_EDITED));
    history().Undo();
    EXPECT_EQ(braille->Text, QStringLiteral("Exit"));
}

TEST_F(ShapeDialogs, TextDialogClosesIntoOneStepOrRestoresTheText)
{
    int made = 0;
    DialogFactory::instance().addDialog<TextShape*>(
        QLatin1String(DialogNames::TextEditor), [&made](QWidget* parent, TextShape* text) {
            ++made;
            return new FakeTextDialog(parent, text);
        });
    auto* text = Add(new TextShape);
    text->SetText(QStringLiteral("Hello"));
    PathShape* box = Add(Box(0, 0, 10, 10));

    // A rectangle first: nothing.
    Select({ box, text });
    dialogs().ShowEditTextDialog();
    EXPECT_EQ(made, 0);
    EXPECT_EQ(host.modelessTool.data(), nullptr);

    Select({ text });
    dialogs().ShowEditTextDialog();
    ASSERT_EQ(made, 1);
    EXPECT_EQ(host.designToolMode(), 18);
    // Edits the shape itself while the dialog is open, as typing would. The cancel has to write
    // the previous state back; closing the dialog alone would leave "Changed" on the page.
    text->SetText(QStringLiteral("Changed"));
    recorder.events.clear();
    Finish(QDialog::Rejected);
    EXPECT_EQ(text->Text, QStringLiteral("Hello"));
    EXPECT_EQ(Steps(), 0);
    // No step is made, yet the shape has changed back under the window, so selection, project and
    // view still have to be told.
    EXPECT_TRUE(Has(LE_SELECTION_CHANGED) && Has(LE_PROJECT_MODIFIED) && Has(LE_REDRAW));
    EXPECT_EQ(host.designToolMode(), 1);
    EXPECT_FALSE(host.viewDialogOpen);

    dialogs().ShowEditTextDialog();
    text->SetText(QStringLiteral("World"));
    Finish(QDialog::Accepted);
    EXPECT_EQ(text->Text, QStringLiteral("World"));
    EXPECT_EQ(Steps(), 1);
    history().Undo();
    EXPECT_EQ(text->Text, QStringLiteral("Hello"));

    // Emptied: the text goes in one step, and comes back as it was.
    dialogs().ShowEditTextDialog();
    // Blanks count as empty. The undo below must give "Hello" and not the two blanks, so the
    // removed text has to carry its state from before the dialog.
    text->SetText(QStringLiteral("  "));
    Finish(QDialog::Accepted);
    EXPECT_FALSE(PageShapes().contains(text));
    history().Undo();
    ASSERT_TRUE(PageShapes().contains(text));
    EXPECT_EQ(text->Text, QStringLiteral("Hello"));
}

TEST_F(ShapeDialogs, CircularArrayRecordsTheDialogsCopies)
{
    // With the last shape as centre, centre is left out of the resulting selection: expected are
    // a, b and the dialog's three copies.
    prefs().RadialArray_UseLastAsCenter = true;
    prefs().RadialArray_SelectResults = true;
    prefs().RadialArray_GroupResults = false;
    FakeRadialDialog* dialog = nullptr;
    DialogFactory::instance().addDialog<QList<Shape*>>(
        QLatin1String(DialogNames::CircularArray), [&](QWidget* parent, QList<Shape*> selected) {
            dialog = new FakeRadialDialog(parent, selected, project());
            return dialog;
        });
    PathShape* a = Add(Box(0, 0, 10, 10));
    PathShape* b = Add(Box(20, 0, 10, 10));
    PathShape* centre = Add(Box(50, 50, 1, 1));
    Select({ a, b, centre });
    dialogs().on_actionCircularArray_triggered();
    ASSERT_NE(dialog, nullptr);
    // Copied before the close, because the command receives the dialog's own list by reference and
    // the dialog is finished afterwards.
    const QList<Shape*> copies = dialog->copies;
    Finish(QDialog::Accepted);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(NewestStep(), QStringLiteral("Create Circular Array"));
    EXPECT_EQ(Selected(), (QList<Shape*> { a, b } + copies));
    history().Undo();
    // The undo takes away the three copies the dialog had added itself, and leaves the three
    // shapes selected at the start, the centre among them.
    EXPECT_EQ(PageShapes(), (QList<Shape*> { a, b, centre }));
}

TEST_F(GridArrays, AnArraySelectionEditsTheArrayAndCancelRestoresIt)
{
    Select({ source });
    dialogs().on_actionGrid_Array_triggered();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(host.designToolMode(), 18);
    EXPECT_TRUE(host.viewDialogOpen);
    // The edit goes straight into the array, from 3 columns to 5. Going back to 3 relies on the
    // parameters the dialog copied when it opened.
    array->Params.Columns = 5;
    Finish(QDialog::Rejected);
    EXPECT_EQ(array->Params.Columns, 3);
    EXPECT_EQ(Steps(), 0);
    EXPECT_FALSE(host.viewDialogOpen);
}

TEST_F(GridArrays, EditsAreOneStepAndOneByOneTakesTheSourcesOut)
{
    Select({ source });
    dialogs().on_actionGrid_Array_triggered();
    array->Params.Columns = 4;
    Finish(QDialog::Accepted);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(array->Params.Columns, 4);
    history().Undo();
    EXPECT_EQ(array->Params.Columns, 3);
    // Puts the first edit back, so that the next one is added on top of it as step 2 instead of
    // replacing it.
    history().Redo();

    dialogs().on_actionCircularArray_triggered();
    ASSERT_NE(host.modelessTool.data(), nullptr) << "an array selection edits the array";
    // An array of one column and one row has nothing to repeat, so accepting it dissolves the
    // array. The source gets a null OwnerArray, and undo links it to the same array again.
    array->Params.Columns = 1;
    array->Params.Rows = 1;
    Finish(QDialog::Accepted);
    EXPECT_EQ(Steps(), 2);
    EXPECT_EQ(source->OwnerArray, nullptr);
    history().Undo();
    EXPECT_EQ(source->OwnerArray, array);
}

TEST_F(GridArrays, OneByOneWhileCreatingIsACancel)
{
    // Left at its default parameters and never put on the page. The accept must then neither
    // record a step nor take the array over, which is why the test deletes it at the end.
    auto* made = new ArrayShape;
    FakeGridDialog* creating = nullptr;
    DialogFactory::instance().addDialog<QList<Shape*>>(
        QLatin1String(DialogNames::GridArray), [&](QWidget* parent, QList<Shape*>) {
            creating = new FakeGridDialog(parent, nullptr, made);
            return creating;
        });
    // This box belongs to no array, so the command creates instead of editing and asks the
    // factory, not makeArrayEditor.
    PathShape* other = Add(Box(50, 50, 5, 5));
    Select({ other });
    dialogs().on_actionGrid_Array_triggered();
    ASSERT_NE(creating, nullptr);
    Finish(QDialog::Accepted);
    EXPECT_EQ(Steps(), 0);
    delete made;
}

// A virtual array made while the design's X axis is mirrored lays its copies
// out along the mirrored axis, and they stay on that side when the mirror is
// switched off later.
TEST_F(GridArrays, ANewVirtualArrayRemembersTheMirrorItWasMadeUnder)
{
    // The dialog makes its array, with the selection as sources, when it opens.
    ArrayShape* made = nullptr;
    PathShape* other = Add(Box(50, 50, 5, 5));
    DialogFactory::instance().addDialog<QList<Shape*>>(
        QLatin1String(DialogNames::GridArray), [&](QWidget* parent, QList<Shape*> selected) {
            made = new ArrayShape;
            made->Params.Columns = 3;
            for (Shape* s : selected)
                made->AddSourceShape(s, true, false);
            Add(made);
            return new FakeGridDialog(parent, nullptr, made);
        });
    prefs().mirrorX = true;
    prefs().mirrorY = false;
    Select({ other });
    dialogs().on_actionGrid_Array_triggered();
    ASSERT_NE(made, nullptr);
    Finish(QDialog::Accepted);
    ASSERT_EQ(Steps(), 1);
    EXPECT_EQ(other->OwnerArray, made);
    // The array notes the mirror state it was built under, 1 for the mirrored X axis and 0 for the
    // plain Y axis. A later rebuild can compare this with the current preference.
    EXPECT_EQ(made->BuiltDirectionX, 1);
    EXPECT_EQ(made->BuiltDirectionY, 0);

    // Rebuilds first, so each call reflects the preference as it stands now. Row 0, column 1 is
    // the first copy beside the source, and the sign of its dx tells the side. value() gives a
    // default instead of reading out of range if the row is missing.
    const auto secondCopyX = [&] {
        made->Rebuild(true);
        const QList<QList<Matrix2>> rows = made->GetTransformRows();
        return rows.value(0).value(1).dx;
    };
    EXPECT_LT(secondCopyX(), 0.0f) << "along the mirrored axis";
    EXPECT_FALSE(made->Params.ColumnReverseDir);
    prefs().mirrorX = false;
    EXPECT_LT(secondCopyX(), 0.0f) << "the copies stay where they were";
    // With the mirror off, plain columns would run towards positive x. The rebuild in the line
    // above therefore sets the reverse flag and updates the noted direction to 0, and dx stays
    // negative. Both checks depend on that rebuild having run.
    EXPECT_TRUE(made->Params.ColumnReverseDir);
    EXPECT_EQ(made->BuiltDirectionX, 0);
}

TEST_F(ShapeDialogs, CopyAlongPathNeedsAPathLast)
{
    int made = 0;
    DialogFactory::instance().addDialog<Shape*, Shape*>(
        QLatin1String(DialogNames::CopyAlongPath), [&made](QWidget* parent, Shape*, Shape*) {
            ++made;
            return new FakeCopyAlongPathDialog(parent);
        });
    PathShape* copied = Add(Box(0, 0, 5, 5));
    // An array as the last shape cannot serve as the path, so the dialog must not even be built.
    // The second selection ends in a box outline and works.
    auto* array = Add(new ArrayShape);
    Select({ copied, array });
    dialogs().on_actionCopy_Along_Path_triggered();
    EXPECT_EQ(made, 0);

    Select({ copied, Add(Box(20, 20, 40, 40)) });
    prefs().AutoSaveSeconds = 60;
    dialogs().on_actionCopy_Along_Path_triggered();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(NewestStep(), QStringLiteral("Copy along path"));
    // This dialog is modal and answered within the trigger, so there is no Finish() here. By the
    // time the trigger returns, auto save has to be running.
    EXPECT_TRUE(host.autoSaveRunning);
}

TEST_F(ShapeDialogs, TraceKeepsTheCameraPictureAndDeletesOtherBitmaps)
{
    DialogFactory::instance().addDialog<BitmapShape*>(QLatin1String(DialogNames::TraceImage),
        [](QWidget* parent, BitmapShape*) { return new FakeTraceDialog(parent); });
    QImage image(40, 20, QImage::Format_Grayscale8);
    image.fill(0);
    auto* bitmap = Add(new BitmapShape);
    bitmap->SourceImage = image;
    // Half sizes of 10 and 5 make the shape 20 by 10, the same 2:1 ratio as the 40 by 20 pixel
    // image.
    bitmap->HalfWidth = 10;
    bitmap->HalfHeight = 5;
    Select({ bitmap });
    dialogs().on_actionTrace_Image_triggered();
    EXPECT_EQ(NewestStep(), QStringLiteral("Trace Bitmap"));
    EXPECT_FALSE(PageShapes().contains(bitmap));
    // The bitmap is gone and the traced box has arrived inside a group, so one shape is left on
    // the page.
    ASSERT_EQ(PageShapes().size(), 1);
    EXPECT_EQ(PageShapes().first()->GetType(), ShapeType::Group);

    auto* capture = new BitmapShape;
    capture->SourceImage = image;
    capture->HalfWidth = 10;
    capture->HalfHeight = 5;
    // The view owns its camera picture.
    const std::unique_ptr<BitmapShape> shown(capture);
    host.backgroundCapture = capture;
    dialogs().TraceBitmap(capture);
    EXPECT_EQ(host.backgroundCapture, capture);
    // The group from the first trace plus the result of this one; the camera picture itself was
    // never on the page.
    EXPECT_EQ(PageShapes().size(), 2);

    // A bitmap without an image traces nothing.
    auto* empty = Add(new BitmapShape);
    // Counted just before the call, so that the steps from the two traces above do not matter.
    const int steps = Steps();
    dialogs().TraceBitmap(empty);
    EXPECT_EQ(Steps(), steps);
}

TEST_F(ShapeDialogs, FullNestNeedsTwoShapesAndFreesTheBusyFlag)
{
    int runs = 0;
    // Starts as true, the opposite of what is expected, so the check passes only if the creator
    // really ran and saw the flag down.
    bool busyDuring = true;
    QList<Shape*> given;
    DialogFactory::instance().addDialog<QList<Shape*>, bool, bool>(
        QLatin1String(DialogNames::NestWizard), [&](QWidget* parent, QList<Shape*> shapes, bool, bool) {
            ++runs;
            given = shapes;
            busyDuring = host.tickSuspended;
            return new QDialog(parent);
        });
    PathShape* part = Add(Box(0, 0, 5, 5));
    PathShape* sheet = Add(Box(0, 0, 100, 100));
    Select({ part });
    dialogs().onFullNestTriggered();
    EXPECT_EQ(AskedTitles(), QStringList { QStringLiteral("FullNest") });
    EXPECT_EQ(runs, 0);

    Select({ part, sheet });
    // Set by hand to show that the command lowers the flag while the wizard is open and afterwards
    // restores the value it found, rather than simply clearing it.
    host.tickSuspended = true;
    dialogs().onFullNestTriggered();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(busyDuring);
    EXPECT_TRUE(host.tickSuspended);
    EXPECT_EQ(given, (QList<Shape*> { part, sheet }));
    host.tickSuspended = false;
}

TEST_F(ShapeDialogs, SlotResizingPreviewsInItsOwnToolAndAppliesOnAccept)
{
    FakeSlotDialog* dialog = nullptr;
    DialogFactory::instance().addDialog<QList<Shape*>>(
        QLatin1String(DialogNames::SlotResizer), [&dialog](QWidget* parent, QList<Shape*>) {
            dialog = new FakeSlotDialog(parent);
            return dialog;
        });
    prefs().AutoSaveSeconds = 60;
    host.startDesignAutoSave();
    // The view makes the slot resizer for mode 31; the dialog's preview goes to it.
    SlotResizerTool slotTool(nullptr);
    host.viewTool = &slotTool;
    Select({ Add(Box(0, 0, 30, 6)) });
    for (int result : { int(QDialog::Rejected), int(QDialog::Accepted) }) {
        SCOPED_TRACE(result);
        dialogs().on_actionResize_Slots_triggered();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(host.designToolMode(), 31);
        EXPECT_TRUE(host.viewDialogOpen);
        EXPECT_FALSE(host.autoSaveRunning);
        EXPECT_EQ(host.viewTool, &slotTool);
        FakeSlotDialog* open = dialog;
        // Reset so that the check in the next round proves a new dialog was built, and not that
        // the pointer from this round is still set.
        dialog = nullptr;
        const int appliedBefore = open->applied;
        Finish(result);
        // A cancel must not call Apply() at all and an accept must call it exactly once; the
        // difference in the counter shows both.
        EXPECT_EQ(open->applied - appliedBefore, result == QDialog::Accepted ? 1 : 0);
        EXPECT_EQ(host.designToolMode(), 1);
        EXPECT_FALSE(host.viewDialogOpen);
        EXPECT_TRUE(host.autoSaveRunning);
    }
}

TEST_F(ShapeDialogs, AFlatGridArrayImportsItsCopiesAndSelectsThemWithTheSources)
{
    prefs().GridArray_SelectResults = true;
    prefs().GridArray_GroupResults = false;
    FakeGridDialog* dialog = nullptr;
    PathShape* source = Add(Box(0, 0, 10, 10));
    DialogFactory::instance().addDialog<QList<Shape*>>(
        QLatin1String(DialogNames::GridArray), [&](QWidget* parent, QList<Shape*> selected) {
            dialog = new FakeGridDialog(parent, nullptr, nullptr);
            // Marks the result as plain shapes, with no array object behind them, so Array() is
            // null and the command has to work from Sources() and Copies().
            dialog->isVirtual = false;
            dialog->sources = selected;
            // Starts at 1 because the source itself is the first cell; the copies land at x 15 and
            // 30. They are on the page before the dialog closes, and the undo has to remove them.
            for (int i = 1; i < 3; ++i)
                dialog->copies << Add(Box(15 * i, 0, 10, 10));
            return dialog;
        });
    Select({ source });
    dialogs().on_actionGrid_Array_triggered();
    ASSERT_NE(dialog, nullptr);
    const QList<Shape*> copies = dialog->copies;
    Finish(QDialog::Accepted);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(NewestStep(), QStringLiteral("Create Grid Array"));
    EXPECT_EQ(Selected(), (QList<Shape*> { source } + copies));
    history().Undo();
    EXPECT_EQ(PageShapes(), QList<Shape*> { source });
}

TEST_F(ShapeDialogs, TheAssistantsOpenWithAutoSavePausedAndOnlyWhileTheirEntryIsOn)
{
    int opened = 0;
    int modeWhileOpen = -1;
    bool autoSaveWhileOpen = true;
    // One creator serves both dialogs. It notes the state of the window at the moment the dialog
    // is built, which is the only point where the test can look inside a modal run.
    const auto made = [&](QWidget* parent) {
        ++opened;
        modeWhileOpen = host.designViewToolMode();
        autoSaveWhileOpen = host.autoSaveRunning;
        return new QDialog(parent);
    };
    DialogFactory::instance().addDialog<>(QLatin1String(DialogNames::OptimizeShapes), made);
    DialogFactory::instance().addDialog<>(QLatin1String(DialogNames::AlignTools), made);
    host.startDesignAutoSave();
    host.setDesignToolMode(4);

    // The optimise dialog shows the nodes it reduces in the node highlight tool.
    commands->on_actionOptimize_selected_shapes_triggered();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(modeWhileOpen, ToolMode_NodeHighlight);
    EXPECT_FALSE(autoSaveWhileOpen);
    EXPECT_EQ(host.designViewToolMode(), 4);
    EXPECT_TRUE(host.autoSaveRunning);

    // The alignment assistant opens only while its entry is on.
    auto* entry = new QAction(&form);
    entry->setObjectName(QStringLiteral("actionAlignment_Tools"));
    entry->setEnabled(false);
    commands->on_actionAlignment_Tools_triggered();
    EXPECT_EQ(opened, 1);
    entry->setEnabled(true);
    commands->on_actionAlignment_Tools_triggered();
    EXPECT_EQ(opened, 2);
    // These two names are not in the list TearDown clears, and their creator refers to locals of
    // this test, so they have to be removed here.
    DialogFactory::instance().remove(QLatin1String(DialogNames::OptimizeShapes));
    DialogFactory::instance().remove(QLatin1String(DialogNames::AlignTools));

    // Without its dialog nothing opens and the check keeps running.
    commands->on_actionClose_selected_shapes_with_tolerance_triggered();
    EXPECT_TRUE(host.autoSaveRunning);
    // With no dialog registered for it here, this command still leaves the window in the refit
    // tool.
    commands->on_actionReduce_Curves_and_Lines_triggered();
    EXPECT_EQ(host.designToolMode(), ToolMode_RefitShapes);
}

} // namespace
