// The shape dialogs' commands against stand-in dialogs registered in the
// dialog factory: what each close turns into, and what a tool dialog does to
// the window while it is open.

#include "ShapeCommandFixture.h"

#include "CoreGui/laser/Protocol.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "editor/ShapeToolDialogs.h"
#include "editor/shapetools/SlotResizerTool.h"
#include "mainwindow/commands/FullNestTestRun.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/barcode/BarCodeShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/parametric/RectShape.h"
#include "shapes/text/BrailleShape.h"
#include "shapes/text/TextShape.h"
#include "ui/widgets/fonts/QTextOptions.h"
#include "undo/UndoImportShape.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMetaObject>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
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
    OffsetDialogValues values;
};

class FakeBarCodeDialog : public QDialog, public BarCodeToolDialog
{
public:
    using QDialog::QDialog;
    BarCodeDialogValues Values() const override { return values; }
    BarCodeDialogValues values;
};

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
        previous = *text;
    }
    const TextShape& PreviousState() const override { return previous; }
    TextShape previous;
};

class FakeRadialDialog : public QDialog, public RadialArrayToolDialog
{
public:
    FakeRadialDialog(QWidget* parent, const QList<Shape*>& selection, Project& project)
        : QDialog(parent)
        , selection(selection)
    {
        for (int i = 0; i < 3; ++i) {
            copies << Box(100 + 20 * i, 0, 10, 10);
            project.AddShape(copies.last(), true);
        }
    }
    QList<Shape*> OriginalSelection() const override { return selection; }
    QList<Shape*>& Copies() override { return copies; }
    QList<Shape*> selection;
    QList<Shape*> copies;
};

// Edits a virtual array; the test sets the parameters the user chose.
class FakeGridDialog : public QDialog, public GridArrayToolDialog
{
public:
    FakeGridDialog(QWidget* parent, ArrayShape* edited, ArrayShape* made)
        : QDialog(parent)
        , edited(edited)
        , made(made)
        , opening(edited ? edited->Params : ArrayParams())
    {
    }
    bool Editing() const override { return edited != nullptr; }
    bool Virtual() const override { return isVirtual; }
    ArrayShape* Array() const override { return edited ? edited : made; }
    ArrayShape* EditedArray() const override { return edited; }
    ArrayParams OpeningParameters() const override { return opening; }
    QList<Shape*> Sources() const override { return sources; }
    QList<Shape*>& Copies() override { return copies; }
    void ClearPreview() override { ++cleared; }
    void ReleaseLink() override { edited = made = nullptr; }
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
    QList<Shape*> TakeTracedShapes() override { return { Box(0, 0, 4, 2) }; }
    bool DeleteImageAfterTrace() const override { return deleteImage; }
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
    const SlotPreview* Preview() const override { return &preview; }
    void Apply() override { ++applied; }
    SlotPreview preview;
    int applied = 0;
};

class RotaryProtocol : public Protocol_Dummy
{
public:
    bool SetRotaryMode(bool mode) override
    {
        rotary.append(mode);
        return true;
    }
    bool SupportsSplitMarking() override { return true; }
    bool SetSplitMarkingMode(quint8 mode) override
    {
        split.append(mode);
        return true;
    }
    QList<bool> rotary;
    QList<int> split;
};

// Records the application events the window receives.
class EventRecorder : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() > QEvent::User && event->type() < QEvent::Type(1100))
            events.append(int(event->type()));
        return false;
    }
    QList<int> events;
};

class MainWindowShapeDialogsTest : public ShapeCommandTest
{
public:
    void SetUp() override
    {
        ShapeCommandTest::SetUp();
        window->Design().arrangeModifiers = [this] { return modifiers; };
        DialogFactory::instance().runModal = [this](QDialog& dialog) { return modalAnswer(dialog); };
        window->installEventFilter(&recorder);
    }
    void TearDown() override
    {
        window->removeEventFilter(&recorder);
        for (const char* name : { DialogNames::Offset, DialogNames::BarCodeEditor, DialogNames::BrailleEditor,
                 DialogNames::TextEditor, DialogNames::CircularArray, DialogNames::GridArray,
                 DialogNames::CopyAlongPath, DialogNames::TraceImage, DialogNames::NestWizard })
            DialogFactory::instance().remove(QLatin1String(name));
        DialogFactory::instance().runModal = [](QDialog& dialog) { return dialog.exec(); };
        theApp.protocol = nullptr;
        ShapeCommandTest::TearDown();
    }
    // The open tool dialog, finished with a result.
    void Finish(int result)
    {
        auto* dialog = qobject_cast<QDialog*>(window->ModelessTool());
        ASSERT_NE(dialog, nullptr);
        dialog->done(result);
        QCoreApplication::processEvents();
    }
    FakeOffsetDialog* RegisterOffset()
    {
        DialogFactory::instance().addDialog<>(QLatin1String(DialogNames::Offset), [this](QWidget* parent) {
            offsetDialog = new FakeOffsetDialog(parent);
            offsetDialog->values.direction = 2;
            offsetDialog->values.distance = 2.0f;
            return offsetDialog;
        });
        return offsetDialog;
    }
    bool Has(int event) const { return recorder.events.contains(event); }

    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    std::function<int(QDialog&)> modalAnswer = [](QDialog&) { return int(QDialog::Accepted); };
    FakeOffsetDialog* offsetDialog = nullptr;
    EventRecorder recorder;
};

TEST_F(MainWindowShapeDialogsTest, AToolDialogPausesAutoSaveAndLocksTheViewUntilItCloses)
{
    prefs().AutoSaveSeconds = 60;
    window->StartAutoSaveTimer();
    window->SetToolMode(4);
    RegisterOffset();
    Select({ Add(Box(10, 10, 40, 20)) });

    for (int result : { int(QDialog::Rejected), int(QDialog::Accepted) }) {
        SCOPED_TRACE(result);
        window->on_actionOffset_triggered();
        ASSERT_NE(window->ModelessTool(), nullptr);
        EXPECT_FALSE(window->AutoSaveTimerRunning());
        EXPECT_EQ(window->ToolMode(), 18);
        EXPECT_TRUE(view()->DialogOpen());
        Finish(result);
        EXPECT_EQ(window->ModelessTool(), nullptr);
        EXPECT_EQ(window->ToolMode(), 4);
        EXPECT_FALSE(view()->DialogOpen());
        EXPECT_TRUE(window->AutoSaveTimerRunning());
    }
    // Only the accepted one offset, with the dialog's settings stored first.
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(NewestStep(), QStringLiteral("Offset"));
    EXPECT_EQ(prefs().OffsetDirection, 2);
    EXPECT_FLOAT_EQ(prefs().OffsetDistance, 2.0f);
    EXPECT_EQ(PageShapes().size(), 3);
}

TEST_F(MainWindowShapeDialogsTest, CtrlOffsetsAtOnceWithTheStoredSettings)
{
    prefs().OffsetDirection = 1;
    prefs().OffsetDistance = 3.0f;
    Select({ Add(Box(10, 10, 40, 20)) });
    // Without the dialog a plain trigger does nothing.
    DialogFactory::instance().remove(QLatin1String(DialogNames::Offset));
    EXPECT_TRUE(Action("actionOffset")->property("dialogMissing").isNull()
        || !Action("actionOffset")->property("dialogMissing").toBool());
    window->on_actionOffset_triggered();
    EXPECT_EQ(Steps(), 0);

    RegisterOffset();
    modifiers = Qt::ControlModifier;
    window->on_actionOffset_triggered();
    EXPECT_EQ(window->ModelessTool(), nullptr);
    EXPECT_EQ(offsetDialog, nullptr);
    ASSERT_EQ(Steps(), 1);
    const QList<Shape*> shapes = PageShapes();
    ASSERT_EQ(shapes.size(), 2);
    EXPECT_NEAR(shapes[1]->GetBounds().width, 34.0f, 0.05f);
}

TEST_F(MainWindowShapeDialogsTest, EntriesWaitForTheirDialogs)
{
    // Offset has its Ctrl form, the arrays run Edit Array on an array, and
    // the window registers copy along path, the text, bar code and Braille
    // editors, the slot resizer, the circle selector and the trace dialog
    // itself.
    for (const char* entry :
        { "actionOffset", "actionCircularArray", "actionGrid_Array", "actionCopy_Along_Path",
            "actionEdit_Text", "actionCreate_BarCode", "actionEdit_BarCode", "actInsertBraille",
            "actEditBraille", "actionResize_Slots", "actionSelect_Circles", "actionTrace_Image" })
        EXPECT_FALSE(Action(entry)->property("dialogMissing").toBool()) << entry;
    DialogFactory::instance().remove(QLatin1String(DialogNames::TraceImage));
    EXPECT_TRUE(Action("actionTrace_Image")->property("dialogMissing").toBool());
    DialogFactory::instance().addDialog<BitmapShape*>(
        QLatin1String(DialogNames::TraceImage), [](QWidget*, BitmapShape*) { return nullptr; });
    EXPECT_FALSE(Action("actionTrace_Image")->property("dialogMissing").toBool());
}

TEST_F(MainWindowShapeDialogsTest, ARejectedBarCodeUndoesItsCreationForGood)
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
    for (int result : { int(QDialog::Rejected), int(QDialog::Accepted) }) {
        SCOPED_TRACE(result);
        history().Clear();
        recorder.events.clear();
        auto* code = new BarCodeShape;
        code->HalfWidth = code->HalfHeight = 10;
        history().Push(new UndoImportShape(code, QStringLiteral("Create Bar Code"), false));
        window->OpenBarCodeEditor(code);
        ASSERT_NE(window->ModelessTool(), nullptr);
        Finish(result);
        if (result == QDialog::Rejected) {
            EXPECT_TRUE(PageShapes().isEmpty());
            EXPECT_FALSE(history().CanRedo());
            EXPECT_TRUE(Has(LE_UNDO_APPLIED));
        } else {
            ASSERT_EQ(PageShapes(), QList<Shape*> { code });
            EXPECT_EQ(code->Content, QByteArray("made"));
            EXPECT_EQ(code->VariableMode, 1);
            EXPECT_EQ(code->VariableOffset, 4);
            EXPECT_EQ(code->BarCodeType, 20);
            EXPECT_EQ(Steps(), 1);
        }
    }
}

TEST_F(MainWindowShapeDialogsTest, EditBarCodeMakesOneStepOnlyForAnAcceptedChange)
{
    FakeBarCodeDialog* dialog = nullptr;
    QByteArray typed;
    DialogFactory::instance().addDialog<BarCodeShape*>(
        QLatin1String(DialogNames::BarCodeEditor), [&](QWidget* parent, BarCodeShape* shape) {
            dialog = new FakeBarCodeDialog(parent);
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + std::to_string(c.result));
        history().Clear();
        typed = c.typed;
        window->on_actionEdit_BarCode_triggered();
        ASSERT_NE(window->ModelessTool(), nullptr);
        EXPECT_TRUE(bool(window->barCodeEdit));
        Finish(c.result);
        EXPECT_FALSE(bool(window->barCodeEdit));
        EXPECT_EQ(Steps(), c.steps);
        EXPECT_EQ(code->Content, QByteArray(c.steps ? "after" : "before"));
    }
    EXPECT_EQ(NewestStep(), QStringLiteral("Edit BarCode Settings"));
    history().Undo();
    EXPECT_EQ(code->Content, QByteArray("before"));
}

TEST_F(MainWindowShapeDialogsTest, SelectCirclesTakesMatchesOutOfGroupsInOneStep)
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
            for (Shape* s : matches)
                if (s->Parent) dialog->grouped << s;
            return dialog;
        });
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
        window->on_actionSelect_Circles_triggered();
        ASSERT_NE(window->ModelessTool(), nullptr);
        window->SetSelection(c.matches);
        Finish(c.result);
        EXPECT_EQ(Selected(), QList<Shape*> { other });
        EXPECT_EQ(Steps(), 0);
        EXPECT_EQ(inner->Parent, group);
    }

    history().Clear();
    Select({ other });
    matches = { loose, inner };
    window->on_actionSelect_Circles_triggered();
    window->SetSelection(matches);
    Finish(QDialog::Accepted);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(NewestStep(), QStringLiteral("Select Circles"));
    EXPECT_EQ(Selected(), matches);
    EXPECT_EQ(inner->Parent, nullptr);
    history().Undo();
    EXPECT_EQ(inner->Parent, group);
    EXPECT_EQ(Selected(), QList<Shape*> { other });
    DialogFactory::instance().remove(QLatin1String(DialogNames::CircleSelector));
}

TEST_F(MainWindowShapeDialogsTest, BrailleCreationAndEdit)
{
    FakeBrailleDialog* dialog = nullptr;
    QString typed;
    DialogFactory::instance().addDialog<BrailleShape*>(
        QLatin1String(DialogNames::BrailleEditor), [&](QWidget* parent, BrailleShape* shape) {
            dialog = new FakeBrailleDialog(parent, shape);
            dialog->values.text = typed;
            return dialog;
        });
    auto place = [&] {
        auto* braille = new BrailleShape;
        history().Push(new UndoImportShape(braille, QStringLiteral("Create Braille"), false));
        window->OpenBrailleEditor(braille);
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
    dialog->values.dotPitch = 2.7f;
    recorder.events.clear();
    Finish(QDialog::Accepted);
    ASSERT_EQ(PageShapes(), QList<Shape*> { braille });
    EXPECT_EQ(braille->Text, QStringLiteral("Exit"));
    EXPECT_FLOAT_EQ(braille->DotPitch, 2.7f);
    EXPECT_TRUE(Has(LE_SHAPES_EDITED));
    EXPECT_EQ(Steps(), 1);

    // Editing: unchanged pushes nothing, a change one step.
    Select({ braille });
    typed = braille->Text;
    window->EditBraille();
    Finish(QDialog::Accepted);
    EXPECT_EQ(Steps(), 1);
    typed = QStringLiteral("Entrance");
    recorder.events.clear();
    window->EditBraille();
    Finish(QDialog::Accepted);
    EXPECT_EQ(Steps(), 2);
    EXPECT_EQ(braille->Text, QStringLiteral("Entrance"));
    EXPECT_TRUE(Has(LE_SHAPES_EDITED));
    history().Undo();
    EXPECT_EQ(braille->Text, QStringLiteral("Exit"));
}

TEST_F(MainWindowShapeDialogsTest, TheTextToolbarFollowsTheSelectedTexts)
{
    auto* panel = window->findChild<QTextOptions*>(QStringLiteral("textOptions"));
    ASSERT_NE(panel, nullptr);
    auto* a = Add(new TextShape);
    a->Height = 10.0f;
    a->SetText(QStringLiteral("A"));
    auto* b = Add(new TextShape);
    b->Height = 20.0f;
    b->SetText(QStringLiteral("B"));
    PathShape* box = Add(Box(0, 0, 10, 10));

    Select({ a, b });
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_EQ(panel->boundShapes(), (QList<TextShape*> { a, b }));
    // A selection with another kind of shape binds nothing.
    Select({ box, a });
    EXPECT_TRUE(panel->boundShapes().isEmpty());
    EXPECT_FALSE(panel->isEnabled());

    // New texts take the panel's settings, never its variable-text kind.
    panel->findChild<QComboBox*>(QStringLiteral("cbEvalType"))->setCurrentIndex(3);
    const std::unique_ptr<TextShape> made(window->CreateTextShape());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->VariableType, 0);
    EXPECT_EQ(made->font, panel->currentFont());
}

TEST_F(MainWindowShapeDialogsTest, TheWindowsOwnTextDialogEditsLiveAndClosesIntoOneStep)
{
    auto* text = Add(new TextShape);
    text->Height = 10.0f;
    text->SetText(QStringLiteral("Hello"));
    Select({ text });
    window->ShowEditTextDialog();
    auto* dialog = qobject_cast<QDialog*>(window->ModelessTool());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), QStringLiteral("EditTextDialog"));
    auto* editor = dialog->findChild<QTextEdit*>(QStringLiteral("textEdit"));
    ASSERT_NE(editor, nullptr);
    editor->setPlainText(QStringLiteral("Hello\nagain"));
    EXPECT_EQ(text->Text, QStringLiteral("Hello\nagain")); // live, before the dialog closes
    Finish(QDialog::Accepted);
    EXPECT_EQ(Steps(), 1);
    history().Undo();
    EXPECT_EQ(text->Text, QStringLiteral("Hello"));
}

TEST_F(MainWindowShapeDialogsTest, TextDialogClosesIntoOneStepOrRestoresTheText)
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
    window->ShowEditTextDialog();
    EXPECT_EQ(made, 0);
    EXPECT_EQ(window->ModelessTool(), nullptr);

    Select({ text });
    window->ShowEditTextDialog();
    ASSERT_EQ(made, 1);
    EXPECT_EQ(window->ToolMode(), 18);
    text->SetText(QStringLiteral("Changed"));
    recorder.events.clear();
    Finish(QDialog::Rejected);
    EXPECT_EQ(text->Text, QStringLiteral("Hello"));
    EXPECT_EQ(Steps(), 0);
    EXPECT_TRUE(Has(LE_SELECTION_CHANGED) && Has(LE_PROJECT_MODIFIED) && Has(LE_REDRAW));
    EXPECT_EQ(window->ToolMode(), 1);
    EXPECT_FALSE(view()->DialogOpen());

    window->ShowEditTextDialog();
    text->SetText(QStringLiteral("World"));
    Finish(QDialog::Accepted);
    EXPECT_EQ(text->Text, QStringLiteral("World"));
    EXPECT_EQ(Steps(), 1);
    history().Undo();
    EXPECT_EQ(text->Text, QStringLiteral("Hello"));

    // Emptied: the text goes in one step, and comes back as it was.
    window->ShowEditTextDialog();
    text->SetText(QStringLiteral("  "));
    Finish(QDialog::Accepted);
    EXPECT_FALSE(PageShapes().contains(text));
    history().Undo();
    ASSERT_TRUE(PageShapes().contains(text));
    EXPECT_EQ(text->Text, QStringLiteral("Hello"));
}

TEST_F(MainWindowShapeDialogsTest, CircularArrayRecordsTheDialogsCopies)
{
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
    window->on_actionCircularArray_triggered();
    ASSERT_NE(dialog, nullptr);
    const QList<Shape*> copies = dialog->copies;
    Finish(QDialog::Accepted);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(NewestStep(), QStringLiteral("Create Circular Array"));
    EXPECT_EQ(Selected(), (QList<Shape*> { a, b } + copies));
    history().Undo();
    EXPECT_EQ(PageShapes(), (QList<Shape*> { a, b, centre }));
}

class GridArrayTest : public MainWindowShapeDialogsTest
{
public:
    void SetUp() override
    {
        MainWindowShapeDialogsTest::SetUp();
        source = Add(Box(0, 0, 10, 10));
        array = new ArrayShape;
        array->Params.Columns = 3;
        array->Params.Rows = 2;
        array->AddSourceShape(source, true, false);
        source->OwnerArray = array;
        Add(array);
        window->makeArrayEditor = [this](ArrayShape* edited, QWidget* parent) {
            dialog = new FakeGridDialog(parent, edited, nullptr);
            return dialog;
        };
    }
    PathShape* source = nullptr;
    ArrayShape* array = nullptr;
    FakeGridDialog* dialog = nullptr;
};

TEST_F(GridArrayTest, AnArraySelectionEditsTheArrayAndCancelRestoresIt)
{
    Select({ source });
    window->on_actionGrid_Array_triggered();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(window->ToolMode(), 18);
    EXPECT_TRUE(view()->DialogOpen());
    array->Params.Columns = 5;
    Finish(QDialog::Rejected);
    EXPECT_EQ(array->Params.Columns, 3);
    EXPECT_EQ(Steps(), 0);
    EXPECT_FALSE(view()->DialogOpen());
}

TEST_F(GridArrayTest, EditsAreOneStepAndOneByOneTakesTheSourcesOut)
{
    Select({ source });
    window->on_actionGrid_Array_triggered();
    array->Params.Columns = 4;
    Finish(QDialog::Accepted);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(array->Params.Columns, 4);
    history().Undo();
    EXPECT_EQ(array->Params.Columns, 3);
    history().Redo();

    window->on_actionCircularArray_triggered();
    ASSERT_NE(window->ModelessTool(), nullptr) << "an array selection edits the array";
    array->Params.Columns = 1;
    array->Params.Rows = 1;
    Finish(QDialog::Accepted);
    EXPECT_EQ(Steps(), 2);
    EXPECT_EQ(source->OwnerArray, nullptr);
    history().Undo();
    EXPECT_EQ(source->OwnerArray, array);
}

TEST_F(GridArrayTest, OneByOneWhileCreatingIsACancel)
{
    auto* made = new ArrayShape;
    FakeGridDialog* creating = nullptr;
    DialogFactory::instance().addDialog<QList<Shape*>>(
        QLatin1String(DialogNames::GridArray), [&](QWidget* parent, QList<Shape*>) {
            creating = new FakeGridDialog(parent, nullptr, made);
            return creating;
        });
    PathShape* other = Add(Box(50, 50, 5, 5));
    Select({ other });
    window->on_actionGrid_Array_triggered();
    ASSERT_NE(creating, nullptr);
    Finish(QDialog::Accepted);
    EXPECT_EQ(Steps(), 0);
    delete made;
}

// A virtual array made while the design's X axis is mirrored lays its copies
// out along the mirrored axis, and they stay on that side when the mirror is
// switched off later.
TEST_F(GridArrayTest, ANewVirtualArrayRemembersTheMirrorItWasMadeUnder)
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
    window->on_actionGrid_Array_triggered();
    ASSERT_NE(made, nullptr);
    Finish(QDialog::Accepted);
    ASSERT_EQ(Steps(), 1);
    EXPECT_EQ(other->OwnerArray, made);
    EXPECT_EQ(made->BuiltDirectionX, 1);
    EXPECT_EQ(made->BuiltDirectionY, 0);

    const auto secondCopyX = [&] {
        made->Rebuild(true);
        const QList<QList<Matrix2>> rows = made->GetTransformRows();
        return rows.value(0).value(1).dx;
    };
    EXPECT_LT(secondCopyX(), 0.0f) << "along the mirrored axis";
    EXPECT_FALSE(made->Params.ColumnReverseDir);
    prefs().mirrorX = false;
    EXPECT_LT(secondCopyX(), 0.0f) << "the copies stay where they were";
    EXPECT_TRUE(made->Params.ColumnReverseDir);
    EXPECT_EQ(made->BuiltDirectionX, 0);
}

TEST_F(MainWindowShapeDialogsTest, CopyAlongPathNeedsAPathLast)
{
    int made = 0;
    DialogFactory::instance().addDialog<Shape*, Shape*>(
        QLatin1String(DialogNames::CopyAlongPath), [&made](QWidget* parent, Shape*, Shape*) {
            ++made;
            return new FakeCopyAlongPathDialog(parent);
        });
    PathShape* copied = Add(Box(0, 0, 5, 5));
    auto* array = Add(new ArrayShape);
    Select({ copied, array });
    window->on_actionCopy_Along_Path_triggered();
    EXPECT_EQ(made, 0);

    Select({ copied, Add(Box(20, 20, 40, 40)) });
    prefs().AutoSaveSeconds = 60;
    window->on_actionCopy_Along_Path_triggered();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(NewestStep(), QStringLiteral("Copy along path"));
    EXPECT_TRUE(window->AutoSaveTimerRunning());
}

TEST_F(MainWindowShapeDialogsTest, TraceKeepsTheCameraPictureAndDeletesOtherBitmaps)
{
    DialogFactory::instance().addDialog<BitmapShape*>(QLatin1String(DialogNames::TraceImage),
        [](QWidget* parent, BitmapShape*) { return new FakeTraceDialog(parent); });
    QImage image(40, 20, QImage::Format_Grayscale8);
    image.fill(0);
    auto* bitmap = Add(new BitmapShape);
    bitmap->SourceImage = image;
    bitmap->HalfWidth = 10;
    bitmap->HalfHeight = 5;
    Select({ bitmap });
    window->on_actionTrace_Image_triggered();
    EXPECT_EQ(NewestStep(), QStringLiteral("Trace Bitmap"));
    EXPECT_FALSE(PageShapes().contains(bitmap));
    ASSERT_EQ(PageShapes().size(), 1);
    EXPECT_EQ(PageShapes().first()->GetType(), ShapeType::Group);

    auto* capture = new BitmapShape;
    capture->SourceImage = image;
    capture->HalfWidth = 10;
    capture->HalfHeight = 5;
    view()->SetBackgroundCapture(capture, 1.0f);
    window->TraceBitmap(capture);
    EXPECT_EQ(view()->BackgroundCapture(), capture);
    EXPECT_EQ(PageShapes().size(), 2);

    // A bitmap without an image traces nothing.
    auto* empty = Add(new BitmapShape);
    const int steps = Steps();
    window->TraceBitmap(empty);
    EXPECT_EQ(Steps(), steps);
}

// The window's own trace dialog, accepted once its first trace ran: the
// outline of the picture's black square lands over the square.
TEST_F(MainWindowShapeDialogsTest, TheTraceDialogPlacesItsOutlineOverTheBitmap)
{
    QImage image(40, 20, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x)
            image.setPixel(x, y, 0);
    auto* bitmap = Add(new BitmapShape);
    bitmap->SourceImage = image;
    bitmap->HalfWidth = 20;
    bitmap->HalfHeight = 10;
    bitmap->SetTransform(Matrix2(Point2(100, 50)));
    prefs().DeleteAfterTrace = false;
    modalAnswer = [](QDialog& dialog) {
        QApplication::processEvents();
        dialog.accept();
        return dialog.result();
    };
    Select({ bitmap });
    Action("actionTrace_Image")->trigger();
    EXPECT_EQ(NewestStep(), QStringLiteral("Trace Bitmap"));
    const QList<Shape*> shapes = PageShapes();
    ASSERT_EQ(shapes.size(), 2) << "the bitmap stays";
    EXPECT_EQ(shapes[0], bitmap);
    Shape* traced = shapes[1];
    EXPECT_EQ(traced->GetType(), ShapeType::Group);
    traced->InvalidateAll();
    const Rect2 b = traced->GetBounds();
    EXPECT_NEAR(b.x, 85.0f, 0.5f);
    EXPECT_NEAR(b.y, 45.0f, 0.5f);
    EXPECT_NEAR(b.width, 10.0f, 0.5f);
    EXPECT_NEAR(b.height, 10.0f, 0.5f);
}

TEST_F(MainWindowShapeDialogsTest, PrintAndCutWizardCloseSwitchesTheAlignmentOff)
{
    RotaryProtocol protocol;
    theApp.protocol = &protocol;
    QList<bool> cylinder;
    window->setCylinderCorrection = [&cylinder](bool on) { cylinder.append(on); };
    window->makePnCWizard = [](QWidget* parent) { return new QDialog(parent); };
    Action("actionAlign_Output_to_Targets")->setChecked(true);
    Action("actionAlign_Output_to_Targets_no_scaling")->setChecked(true);

    window->on_actionPnCWizard_triggered();
    recorder.events.clear();
    Finish(QDialog::Rejected);
    EXPECT_EQ(cylinder, QList<bool> { false });
    EXPECT_EQ(protocol.split, QList<int> { 0 });
    EXPECT_FALSE(Action("actionAlign_Output_to_Targets")->isChecked());
    EXPECT_FALSE(Action("actionAlign_Output_to_Targets_no_scaling")->isChecked());
    EXPECT_TRUE(Has(LE_REDRAW));
    EXPECT_TRUE(protocol.rotary.isEmpty());

    // Finished without an alignment: no special mode changes.
    window->on_actionPnCWizard_triggered();
    Finish(QDialog::Accepted);
    EXPECT_TRUE(protocol.rotary.isEmpty());
    EXPECT_EQ(cylinder, QList<bool> { false });

    // Finished with the output aligned: print and cut is the only special mode.
    window->on_actionPnCWizard_triggered();
    Action("actionAlign_Output_to_Targets")->setChecked(true);
    Finish(QDialog::Accepted);
    EXPECT_EQ(protocol.rotary, QList<bool> { false });
    EXPECT_EQ(protocol.split, (QList<int> { 0, 0 }));
    EXPECT_EQ(cylinder, (QList<bool> { false, false }));
    EXPECT_TRUE(Action("actionAlign_Output_to_Targets")->isChecked());

    theApp.protocol = nullptr;
    window->SelectSpecialOutputMode(0);
    EXPECT_TRUE(Action("actionAlign_Output_to_Targets")->isChecked()) << "nothing without a protocol";
    theApp.protocol = &protocol;
    window->SelectSpecialOutputMode(0);
    EXPECT_FALSE(Action("actionAlign_Output_to_Targets")->isChecked());
    theApp.protocol = nullptr;
}

TEST_F(MainWindowShapeDialogsTest, FullNestNeedsTwoShapesAndFreesTheBusyFlag)
{
    int runs = 0;
    bool busyDuring = true;
    QList<Shape*> given;
    DialogFactory::instance().addDialog<QList<Shape*>, bool, bool>(
        QLatin1String(DialogNames::NestWizard), [&](QWidget* parent, QList<Shape*> shapes, bool, bool) {
            ++runs;
            given = shapes;
            busyDuring = window->TickSuspended();
            return new QDialog(parent);
        });
    PathShape* part = Add(Box(0, 0, 5, 5));
    PathShape* sheet = Add(Box(0, 0, 100, 100));
    Select({ part });
    window->onFullNestTriggered();
    EXPECT_EQ(AskedTitles(), QStringList { QStringLiteral("FullNest") });
    EXPECT_EQ(runs, 0);

    Select({ part, sheet });
    window->SetLongOperation(true);
    window->onFullNestTriggered();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(busyDuring);
    EXPECT_TRUE(window->TickSuspended());
    EXPECT_EQ(given, (QList<Shape*> { part, sheet }));
    window->SetLongOperation(false);
}

TEST_F(MainWindowShapeDialogsTest, FullNestOpensTheNestWizardOnTheSelection)
{
    PathShape* part = Add(Box(0, 0, 5, 5));
    PathShape* sheet = Add(Box(0, 0, 100, 100));
    Select({ part, sheet });
    QString title, kind;
    const auto savedRun = DialogFactory::instance().runModal;
    DialogFactory::instance().runModal = [&](QDialog& dialog) {
        title = dialog.windowTitle();
        kind = QString::fromLatin1(dialog.metaObject()->className());
        return int(QDialog::Rejected);
    };
    window->onFullNestTriggered();
    DialogFactory::instance().runModal = savedRun;
    EXPECT_EQ(kind, "FullNestWizardDialog");
    EXPECT_EQ(title, "Nest Wizard");
}

TEST_F(MainWindowShapeDialogsTest, TheEntriesSitInTheirMenusWithTheirKeys)
{
    struct Place
    {
        const char* menu;
        const char* action;
        const char* key;
    };
    const Place places[] = {
        { "menuTools", "actionOffset", "Alt+O" },
        { "menuTools", "actionTrace_Image", "Alt+T" },
        { "menuTools", "actionResize_Slots", "" },
        { "menuTools", "actionCreate_BarCode", "" },
        { "menuTools", "actInsertBraille", "" },
        { "menuAlignArrange", "actionGrid_Array", "" },
        { "menuAlignArrange", "actionCircularArray", "" },
        { "menuAlignArrange", "actionCopy_Along_Path", "" },
        { "tbBoolTools", "actionOffset", "" },
        { "tbBoolTools", "actionGrid_Array", "" },
        { "tbBoolTools", "actionCircularArray", "" },
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.action);
        auto* holder = window->findChild<QWidget*>(QLatin1String(p.menu));
        ASSERT_NE(holder, nullptr) << p.menu;
        EXPECT_TRUE(holder->actions().contains(Action(p.action))) << p.menu;
        if (*p.key) {
            EXPECT_EQ(Action(p.action)->shortcut(), QKeySequence(QLatin1String(p.key)));
        }
    }
    auto* cncTools = window->findChild<QWidget*>(QStringLiteral("menuCNC_Tools"));
    ASSERT_NE(cncTools, nullptr);
    QStringList texts;
    for (QAction* a : cncTools->actions())
        texts << a->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("FullNest")));
}

TEST_F(MainWindowShapeDialogsTest, SlotResizingPreviewsInItsOwnToolAndAppliesOnAccept)
{
    FakeSlotDialog* dialog = nullptr;
    DialogFactory::instance().addDialog<QList<Shape*>>(
        QLatin1String(DialogNames::SlotResizer), [&dialog](QWidget* parent, QList<Shape*>) {
            dialog = new FakeSlotDialog(parent);
            return dialog;
        });
    prefs().AutoSaveSeconds = 60;
    window->StartAutoSaveTimer();
    Select({ Add(Box(0, 0, 30, 6)) });
    for (int result : { int(QDialog::Rejected), int(QDialog::Accepted) }) {
        SCOPED_TRACE(result);
        window->on_actionResize_Slots_triggered();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(window->ToolMode(), 31);
        EXPECT_TRUE(view()->DialogOpen());
        EXPECT_FALSE(window->AutoSaveTimerRunning());
        EXPECT_NE(dynamic_cast<SlotResizerTool*>(view()->Tool()), nullptr);
        FakeSlotDialog* open = dialog;
        dialog = nullptr;
        const int appliedBefore = open->applied;
        open->done(result);
        EXPECT_EQ(open->applied - appliedBefore, result == QDialog::Accepted ? 1 : 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->ToolMode(), 1);
        EXPECT_FALSE(view()->DialogOpen());
        EXPECT_TRUE(window->AutoSaveTimerRunning());
    }
}

TEST_F(MainWindowShapeDialogsTest, AFlatGridArrayImportsItsCopiesAndSelectsThemWithTheSources)
{
    prefs().GridArray_SelectResults = true;
    prefs().GridArray_GroupResults = false;
    FakeGridDialog* dialog = nullptr;
    PathShape* source = Add(Box(0, 0, 10, 10));
    DialogFactory::instance().addDialog<QList<Shape*>>(
        QLatin1String(DialogNames::GridArray), [&](QWidget* parent, QList<Shape*> selected) {
            dialog = new FakeGridDialog(parent, nullptr, nullptr);
            dialog->isVirtual = false;
            dialog->sources = selected;
            for (int i = 1; i < 3; ++i)
                dialog->copies << Add(Box(15 * i, 0, 10, 10));
            return dialog;
        });
    Select({ source });
    window->on_actionGrid_Array_triggered();
    ASSERT_NE(dialog, nullptr);
    const QList<Shape*> copies = dialog->copies;
    Finish(QDialog::Accepted);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(NewestStep(), QStringLiteral("Create Grid Array"));
    EXPECT_EQ(Selected(), (QList<Shape*> { source } + copies));
    history().Undo();
    EXPECT_EQ(PageShapes(), QList<Shape*> { source });
}

class NameSession : public FullNestTestSession
{
public:
    explicit NameSession(QStringList& steps)
        : steps(steps)
    {
    }
    void CreateJob(const QList<Shape*>& shapes) override { steps << QString::number(shapes.size()); }
    FullNestTestJobSettings JobSettings() const override { return {}; }
    void SetJobSettings(const FullNestTestJobSettings& s) override { steps << QString::number(s.keyLayer); }
    void ComputeGeometry() override { }
    void PickLargestAsContainer() override { }
    bool Prepare(QString&) override { return true; }
    void Start(QObject*) override { }
    void Stop() override { }
    void CheckLayout() override { }
    void RunInsertTest(int) override { }
    bool ApplyResult(QString&, int) override { return true; }
    void Reset() override { }
    void DeleteJob() override { steps << QStringLiteral("done"); }
    QStringList& steps;
};

TEST_F(MainWindowShapeDialogsTest, TheNestingTestRunIsReachedByName)
{
    QStringList steps;
    int delay = -1;
    window->makeFullNestSession = [&steps] { return std::make_unique<NameSession>(steps); };
    window->endFullNestTest = [&delay](int ms) { delay = ms; };
    Add(Box(0, 0, 5, 5));
    Add(Box(0, 0, 50, 50));
    project().fileName = settings.filePath(QStringLiteral("nest.qnpj"));
    ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "runFullNestTest", Q_ARG(int, 0),
        Q_ARG(QStringList, QStringList { QStringLiteral("--fullnest-partkey=7") })));
    for (int i = 0; i < 100 && delay < 0; ++i)
        QTest::qWait(10);
    EXPECT_EQ(delay, 1000);
    EXPECT_EQ(steps, (QStringList { "2", "7", "done" }));
    EXPECT_TRUE(QFile::exists(settings.filePath(QStringLiteral("FullNestKeyTest.kxpj2"))));
}

// One look at a tool dialog over the locked view (QM_SCREENSHOT_DIR).
TEST_F(MainWindowShapeDialogsTest, ScreenshotOfAnOpenToolDialog)
{
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    RegisterOffset();
    Select({ Add(Box(40, 40, 120, 60)) });
    window->on_actionOffset_triggered();
    ASSERT_NE(offsetDialog, nullptr);
    offsetDialog->move(window->geometry().center());
    QTest::qWait(300);
    EXPECT_TRUE(view()->DialogOpen());
    EXPECT_EQ(window->ToolMode(), 18);
    const QImage shot = window->screen()->grabWindow(0).toImage();
    EXPECT_TRUE(shot.save(QDir(folder).filePath(QStringLiteral("offset_tool_dialog.png"))));
    Finish(QDialog::Rejected);
}

} // namespace

// The Arrange entries reach the dialogs the window registers at start, and
// Edit Array opens the grid array dialog on the array.
TEST_F(MainWindowShapeDialogsTest, ArrangeEntriesOpenTheRegisteredDialogs)
{
    Shape* sheet = Add(Box(0, 0, 100, 50));
    Shape* part = Add(Box(200, 0, 10, 10));
    const struct
    {
        const char* action;
        const char* dialog;
    } entries[]
        = { { "actionGrid_Array", "GridArrayDialog" }, { "actionCircularArray", "RadialArrayDialog" } };
    for (const auto& entry : entries) {
        Select({ part });
        QAction* action = Action(entry.action);
        ASSERT_NE(action, nullptr) << entry.action;
        action->setEnabled(true);
        action->trigger();
        QCoreApplication::processEvents();
        ASSERT_NE(window->ModelessTool(), nullptr) << entry.action;
        EXPECT_EQ(window->ModelessTool()->objectName(), QLatin1String(entry.dialog));
        Finish(QDialog::Rejected);
        // A window closed without its buttons takes its copies with it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(PageShapes().size(), 2) << entry.action << ": a cancel leaves no copy";
        EXPECT_EQ(Steps(), 0);
    }

    QStringList shown;
    modalAnswer = [&shown](QDialog& dialog) {
        shown << dialog.objectName();
        return int(QDialog::Rejected);
    };
    Select({ sheet, part });
    QAction* nesting = Action("actionNesting");
    nesting->setEnabled(true);
    nesting->trigger();
    EXPECT_EQ(shown, QStringList { QStringLiteral("NestingDialog") });

    auto* array = new ArrayShape;
    array->Params.Columns = 2;
    array->AddSourceShape(part, true, false);
    Add(array);
    Select({ part });
    window->on_actionEdit_Array_triggered();
    ASSERT_NE(window->ModelessTool(), nullptr);
    auto* editor = dynamic_cast<GridArrayToolDialog*>(window->ModelessTool());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->Editing());
    EXPECT_EQ(editor->EditedArray(), array);
    Finish(QDialog::Rejected);
    EXPECT_EQ(array->Params.Columns, 2);
}
