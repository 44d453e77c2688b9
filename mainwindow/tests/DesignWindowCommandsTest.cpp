// The design commands on a shown window, where they need the form, the design view or the window's own
// dialogs: the shape dialogs the window registers, the Arrange menu, the layers panel's selection, Frame
// Selection, the tool option field and the clipboard through the view.

#include "ShapeCommandFixture.h"

#include "CoreGui/laser/Protocol.h"
#include "app/Preferences.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "controls/QNumEdit.h"
#include "controls/QNumEntry.h"
#include "controls/QXYControl.h"
#include "core/AppContext.h"
#include "editor/NodeTransforms.h"
#include "editor/ShapeToolDialogs.h"
#include "editor/ToolMode.h"
#include "editor/ViewTransform.h"
#include "editor/shapetools/SlotResizerTool.h"
#include "editor/widgets/EditWindow.h"
#include "machine/widgets/JobControlWidget.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/SelectionEditRules.h"
#include "mainwindow/commands/FullNestTestRun.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/SelectionFacts.h"
#include "shapes/barcode/BarCodeShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/ModelShape.h"
#include "shapes/parametric/RectShape.h"
#include "shapes/text/BrailleShape.h"
#include "shapes/text/TextShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/layers/LayersPanel.h"
#include "ui/widgets/OriginWidget.h"
#include "ui/widgets/fonts/QTextOptions.h"
#include "undo/UndoImportShape.h"
#include "undo/UndoManager.h"
#include "undo/UndoRotateShapes.h"
#include "undo/UndoScaleShapes.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QMimeData>
#include <QPixmap>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cfloat>
#include <cmath>

#include <gtest/gtest.h>

// ---- The shape dialogs on the window: the entries and their menus, the dialogs the window registers
// itself, the text options bar, the nesting test run and the print-and-cut wizard; what each dialog's
// close turns into is DesignShapeDialogsTest's.
namespace shape_dialogs {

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
    // Offset stays available without its dialog, for its Ctrl form.
    DialogFactory::instance().remove(QLatin1String(DialogNames::Offset));
    EXPECT_TRUE(Action("actionOffset")->property("dialogMissing").isNull()
        || !Action("actionOffset")->property("dialogMissing").toBool());
    DialogFactory::instance().addDialog<BitmapShape*>(
        QLatin1String(DialogNames::TraceImage), [](QWidget*, BitmapShape*) { return nullptr; });
    EXPECT_FALSE(Action("actionTrace_Image")->property("dialogMissing").toBool());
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
    const std::unique_ptr<TextShape> made(window->ToolHost().CreateTextShape());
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
    window->Design().ShowEditTextDialog();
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
    window->Design().PrintCut().setCylinderCorrection = [&cylinder](bool on) { cylinder.append(on); };
    window->Design().PrintCut().makePnCWizard = [](QWidget* parent) { return new QDialog(parent); };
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
    window->Design().makeFullNestSession = [&steps] { return std::make_unique<NameSession>(steps); };
    window->Design().endFullNestTest = [&delay](int ms) { delay = ms; };
    Add(Box(0, 0, 5, 5));
    Add(Box(0, 0, 50, 50));
    project().fileName = settings.filePath(QStringLiteral("nest.qnpj"));
    ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "runFullNestTest", Q_ARG(int, 0),
        Q_ARG(QStringList, QStringList { QStringLiteral("--fullnest-partkey=7") })));
    EXPECT_TRUE(QTest::qWaitFor([&] { return delay >= 0; }, 10000));
    EXPECT_EQ(delay, 1000);
    EXPECT_EQ(steps, (QStringList { "2", "7", "done" }));
    EXPECT_TRUE(QFile::exists(settings.filePath(QStringLiteral("FullNestKeyTest.kxpj2"))));
}

// One look at a tool dialog over the locked view (QM_SCREENSHOT_DIR).
// A bar code drawn with its tool becomes the selection, and the job commands
// stay off while its dialog is open and after it, as long as the project has
// no operation.
TEST_F(MainWindowShapeDialogsTest, ANewBarCodeIsSelectedAndStartsNoJobWithoutOperations)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    PathShape* before = Add(Box(0, 0, 10, 10));
    Select({ before });
    JobControlWidget* jobs = window->jobControlDock();
    ASSERT_NE(jobs, nullptr);
    const auto jobButtons = [jobs] {
        QStringList usable;
        for (const char* name : { "pbStart", "pbFrame", "pbOFrame", "pbSaveToUFile", "pbSendFile" })
            // The button's own state: the open dialog disables the whole panel.
            if (auto* button = jobs->findChild<QAbstractButton*>(QLatin1String(name));
                button->isEnabledTo(jobs))
                usable << QLatin1String(name);
        return usable;
    };
    ASSERT_TRUE(jobButtons().isEmpty());

    for (const int result : { int(QDialog::Rejected), int(QDialog::Accepted) }) {
        SCOPED_TRACE(result);
        Action("actionCreate_BarCode")->trigger();
        ASSERT_EQ(window->ToolMode(), ToolMode_BarCode);
        const QPoint from = view()->rect().center() - QPoint(60, 40);
        const QPoint to = view()->rect().center() + QPoint(40, 20);
        QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(view(), from + (to - from) * i / 10);
        QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, to);
        ASSERT_NE(window->ModelessTool(), nullptr);
        ASSERT_EQ(PageShapes().size(), 2);
        auto* code = dynamic_cast<BarCodeShape*>(PageShapes().last());
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(Selected(), QList<Shape*> { code });
        EXPECT_TRUE(jobButtons().isEmpty()) << jobButtons().join(u' ').toStdString();
        if (const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR"); !folder.isEmpty()) {
            QTest::qWait(300);
            EXPECT_TRUE(window->screen()->grabWindow(0).save(QDir(folder).filePath("new_bar_code.png")));
        }

        Finish(result);
        EXPECT_EQ(window->ModelessTool(), nullptr);
        if (result == QDialog::Accepted) {
            EXPECT_EQ(Selected(), QList<Shape*> { code });
        } else {
            // Gone without a trace, and the selection before it is back.
            EXPECT_EQ(PageShapes(), QList<Shape*> { before });
            EXPECT_EQ(Selected(), QList<Shape*> { before });
        }
        EXPECT_TRUE(jobButtons().isEmpty()) << jobButtons().join(u' ').toStdString();
        Select({ before });
    }
}

TEST_F(MainWindowShapeDialogsTest, ScreenshotOfAnOpenToolDialog)
{
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    RegisterOffset();
    Select({ Add(Box(40, 40, 120, 60)) });
    window->on_actionOffset_triggered();
    ASSERT_NE(offsetDialog, nullptr);
    offsetDialog->move(window->geometry().center());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(offsetDialog));
    QCoreApplication::processEvents();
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

} // namespace shape_dialogs

// ---- The Arrange menu on a shown window: its shortcuts, the node fields, the menu as a user opens it and
// the shape commands that need the form; the commands themselves are DesignCommandsTest's and
// ShapeCommandsTest's.
namespace arrange {

namespace {

::testing::AssertionResult BoundsAre(Shape* s, float x, float y, float w, float h)
{
    const Rect2 b = s->GetBounds();
    auto near = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
    if (near(b.x, x) && near(b.y, y) && near(b.width, w) && near(b.height, h))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "bounds (" << b.x << ", " << b.y << ", " << b.width << ", " << b.height << "), expected (" << x
        << ", " << y << ", " << w << ", " << h << ")";
}

class ArrangeSlots : public ShapeCommandTest
{
public:
    void SetUp() override
    {
        ShapeCommandTest::SetUp();
        window->Design().runArrangeMenu = [this](QMenu& menu) {
            QStringList names;
            for (QAction* a : menu.actions())
                names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
            shownMenus << names;
            EXPECT_EQ(menu.parent(), window.get());
        };
        window->Design().arrangeModifiers = [this] { return modifiers; };
    }
    void TearDown() override
    {
        prefs().mirrorX = prefs().mirrorY = false;
        ShapeCommandTest::TearDown();
    }
    void Trigger(const char* name)
    {
        QAction* a = Action(name);
        ASSERT_NE(a, nullptr) << name;
        a->setEnabled(true);
        a->trigger();
    }
    QList<QStringList> shownMenus;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

TEST_F(ArrangeSlots, ArrangeShortcuts)
{
    const std::pair<const char*, const char*> keys[] = {
        { "actionAlign_Centers", "Alt+Home" },
        { "actionAlign_Left", "Alt+Left" },
        { "actionAlign_Right", "Alt+Right" },
        { "actionAlign_Top", "Alt+Up" },
        { "actionAlign_Bottom", "Alt+Down" },
        { "actionAlign_Horizontal_Centers", "Alt+PgDown" },
        { "actionAlign_Vertical_Centers", "Alt+PgUp" },
        { "actionMove_H_Together", "Alt+Shift+H" },
        { "actionMove_V_Together", "Alt+Shift+V" },
        { "actionGroup", "Ctrl+G" },
        { "actionUngroup", "Ctrl+U" },
        { "actionBreak_apart", "Alt+B" },
        { "actionMirror_Across_Line", "Ctrl+Shift+M" },
        { "actionRotate_90_Clockwise", "." },
        { "actionRotate_90_Counter_Clockwise", "," },
        { "actionPush_forward_in_draw_order", "PgUp" },
        { "actionPush_backward_in_draw_order", "PgDown" },
        { "actionPush_to_front", "Ctrl+PgUp" },
        { "actionPush_to_back", "Ctrl+PgDown" },
    };
    for (const auto& [name, key] : keys) {
        QAction* a = Action(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(key))) << name;
    }
}

TEST_F(ArrangeSlots, NodesTurnAboutTheirOwnCentreAndScaleFromTheFields)
{
    PathShape* p = Add(Polyline({ { 0, 0 }, { 10, 0 }, { 10, 4 } }));
    Select({ p });
    window->Selection().nodeSelections.append(NodeRef { 0, NodeRef::Position, p });
    window->Selection().nodeSelections.append(NodeRef { 1, NodeRef::Position, p });
    Trigger("actionRotate_90_Clockwise");
    // The nodes (0, 0) and (10, 0) about (5, 0).
    const Point2 first = p->verts()[0].pos;
    const Point2 expected = RotateAbout(Point2(5, 0), 1.5707964f).Map(Point2(0, 0));
    EXPECT_NEAR(first.x, expected.x, 1e-3);
    EXPECT_NEAR(first.y, expected.y, 1e-3);
    EXPECT_EQ(p->verts()[2].pos, Point2(10, 4));
    EXPECT_TRUE(p->Transform.IsIdentity());
    // The size fields show the nodes' bounds, now upright.
    EXPECT_NEAR(window->NumericBar().SizeFields()->xValue(), 0.0f, 1e-3);
    EXPECT_NEAR(window->NumericBar().SizeFields()->yValue(), 10.0f, 1e-3);
    Rect2 shown;
    window->Design().GetSelectionInfoBounds(shown);
    EXPECT_NEAR(shown.height, 10.0f, 1e-3);
    window->Selection().nodeSelections.clear();
    window->Design().GetSelectionInfoBounds(shown);
    EXPECT_TRUE(BoundsAre(p, shown.x, shown.y, shown.width, shown.height));
    window->Selection().nodeSelections.append(NodeRef { 0, NodeRef::Position, p });
    window->Selection().nodeSelections.append(NodeRef { 1, NodeRef::Position, p });

    // 200 % with the aspect locked doubles the nodes' bounds about the
    // reference point.
    window->SetToolMode(19);
    Action("actionLock_Aspect")->setChecked(true);
    Rect2 before = SelectedNodesBounds(ValidNodeReferences(window->Selection()));
    window->xyChanged(window->NumericBar().ScaleFields(), true, 200);
    const Rect2 after = SelectedNodesBounds(ValidNodeReferences(window->Selection()));
    EXPECT_NEAR(after.width, before.width * 2, 1e-3);
    EXPECT_NEAR(after.height, before.height * 2, 1e-3);
    EXPECT_EQ(p->verts()[2].pos, Point2(10, 4));
}

TEST_F(ArrangeSlots, AlignMenuScreenshot)
{
    auto* menu = window->findChild<QMenu*>(QStringLiteral("menuAlign"));
    ASSERT_NE(menu, nullptr);
    PathShape* a = Add(Box(0, 0, 10, 10));
    PathShape* b = Add(Box(30, 20, 10, 10));
    Select({ a, b });
    menu->popup(window->mapToGlobal(QPoint(100, 100)));
    QCoreApplication::processEvents();
    for (QAction* action : menu->actions()) {
        EXPECT_FALSE(action->text().isEmpty()) << action->objectName().toStdString();
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
    }
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(menu->grab().save(QDir(folder).filePath("ArrangeAlignMenu.png")));
    }
    menu->hide();

    // As a user would: three shapes lined up on their lefts and spaced evenly.
    PathShape* c = Add(Box(60, 70, 20, 10));
    Select({ a, c, b });
    Trigger("actionAlign_Left");
    Trigger("actionDistribute_Vertical_Spaced");
    EXPECT_TRUE(BoundsAre(a, 30, 0, 10, 10));
    EXPECT_TRUE(BoundsAre(b, 30, 35, 10, 10));
    EXPECT_TRUE(BoundsAre(c, 30, 70, 20, 10));
    if (!folder.isEmpty()) {
        window->Design().FrameSelection();
        view()->update();
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->grab().save(QDir(folder).filePath("ArrangeAligned.png")));
    }
}

// ---- The shape commands that need the form, the undo action or the modeless tool.

class ShapeCommandsOnTheWindow : public ShapeCommandTest
{
public:
    ModelShape* Model()
    {
        auto* m = new ModelShape;
        QImage depth(8, 8, QImage::Format_Grayscale8);
        depth.fill(128);
        m->SetDepthMap(depth, 4.0f);
        m->SetLayer(theApp.layers.value(2));
        return Add(m);
    }
};

TEST_F(ShapeCommandsOnTheWindow, UniteFromItsActionIsOneWeldStepThatUndoesToTheSelection)
{
    Shape* a = Add(Box(0, 0, 20, 20));
    Shape* b = Add(Box(10, 10, 20, 20));
    Select({ a, b });
    QAction* unite = Action("actionUnion");
    ASSERT_TRUE(unite->isEnabled());
    unite->trigger();
    ASSERT_EQ(PageShapes().size(), 1);
    Shape* result = PageShapes().first();
    EXPECT_EQ(result->GetType(), ShapeType::Path);
    EXPECT_EQ(Selected(), QList<Shape*> { result });
    EXPECT_NEAR(result->GetBounds().width, 30.0f, 0.01f);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(history().UndoText(), QStringLiteral("Weld shapes"));
    EXPECT_EQ(Action("actionUndo")->text(), QStringLiteral("Undo Weld shapes"));

    history().Undo();
    EXPECT_EQ(PageShapes(), (QList<Shape*> { a, b }));
    EXPECT_EQ(Selected().size(), 2);
    EXPECT_TRUE(Selected().contains(a) && Selected().contains(b));
}

TEST_F(ShapeCommandsOnTheWindow, TheWindowRegistersTheConvertToBitmapDialog)
{
    EXPECT_TRUE(DialogFactory::instance().has(QLatin1String(DialogNames::ConvertToBitmap)));
}

} // namespace

} // namespace arrange

// ---- The selection commands on a shown window: the layers panel's choice and its event, Frame Selection and
// a look at the design view's context menu; the commands themselves are DesignSelectionTest's, the menu's
// entries DesignContextMenuTest's.
namespace selection_commands {

namespace {

using SelectionCommandsTest = ShapeCommandTest;

TEST_F(SelectionCommandsTest, SelectLayerShapesTakesTheLayersShapesOutOfTheirGroups)
{
    Layer* layer = theApp.layers.value(5);
    Shape* loose = Add(Box(0, 0, 10, 10));
    loose->SetLayer(layer);
    Add(Box(20, 0, 10, 10));
    auto* group = new GroupShape;
    Shape* member = Box(40, 0, 10, 10);
    member->SetLayer(layer);
    group->AddChild(member, false);
    group->AddChild(Box(60, 0, 10, 10), false);
    group->RefreshBounds();
    Add(group);

    // Without the layers panel's choice nothing happens.
    sendLaserEvent(LE_SELECT_LAYER_SHAPES);
    EXPECT_EQ(Steps(), 0);

    LayersPanel* panel = window->layersPanel();
    panel->Refresh({ theApp.layers.value(2), layer });
    panel->SelectLayerRow(layer);
    sendLaserEvent(LE_SELECT_LAYER_SHAPES);
    EXPECT_EQ(Selected(), (QList<Shape*> { loose, member }));
    EXPECT_EQ(member->Parent, nullptr);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(history().UndoText(), QStringLiteral("Select layer shapes"));
    history().Undo();
    EXPECT_EQ(member->Parent, group);
}

TEST_F(SelectionCommandsTest, SelectAllInLayerFollowsTheLayersPanelsSelectedRow)
{
    Layer* three = theApp.layers.value(3);
    Shape* first = Add(Box(0, 0, 10, 10));
    Shape* second = Add(Box(20, 0, 10, 10));
    Add(Box(40, 0, 10, 10)); // stays on layer 2
    first->SetLayer(three);
    second->SetLayer(three);
    LayersPanel* panel = window->layersPanel();
    panel->Refresh({ theApp.layers.value(2), three });
    QAction* action = window->findChild<QAction*>(QStringLiteral("actionSelect_layer_vectors"));
    ASSERT_NE(action, nullptr);

    panel->SelectLayerRow(nullptr);
    sendLaserEvent(LE_SELECTION_CHANGED);
    EXPECT_FALSE(action->isEnabled()) << "no selected layer";

    panel->SelectLayerRow(three);
    EXPECT_TRUE(action->isEnabled()) << "the panel's choice enables it at once";
    sendLaserEvent(LE_SELECTION_CHANGED);
    EXPECT_TRUE(action->isEnabled());
    action->trigger();
    EXPECT_EQ(Selected(), (QList<Shape*> { first, second }));

    panel->SelectLayerRow(nullptr);
    sendLaserEvent(LE_SELECTION_CHANGED);
    EXPECT_FALSE(action->isEnabled());
}

TEST_F(SelectionCommandsTest, FrameSelectionOnAnEmptyPageZoomsToTheWholeWorkspace)
{
    theApp.workArea.viewSize = { 600.0f, 400.0f };
    theApp.workArea.viewOrigin = QPointF(0, 0);
    view()->ZoomToFit();
    const ViewTransform whole = view()->Transform();
    view()->Zoom(4.0f);
    Action("actionFrame_Selection")->trigger();
    EXPECT_NEAR(view()->Transform().zoom, whole.zoom, 1e-3f);
    EXPECT_NEAR(view()->Transform().centreX, whole.centreX, 1e-2f);
    EXPECT_NEAR(view()->Transform().centreY, whole.centreY, 1e-2f);
    // A middle double-click in the view does the same.
    view()->Zoom(4.0f);
    QTest::mouseDClick(view(), Qt::MiddleButton, Qt::NoModifier, view()->rect().center());
    EXPECT_NEAR(view()->Transform().zoom, whole.zoom, 1e-3f);

    // With shapes but no selection, the page's shapes; with one, the selection.
    Shape* a = Add(Box(100, 100, 10, 10));
    Add(Box(300, 100, 10, 10));
    window->Design().FrameSelection();
    EXPECT_NEAR(view()->Transform().centreX, 205.0f, 0.5f);
    Select({ a });
    window->Design().FrameSelection();
    EXPECT_NEAR(view()->Transform().centreX, 105.0f, 0.5f);
    EXPECT_NEAR(view()->Transform().centreY, 105.0f, 0.5f);
}

// ---- The context menu.

TEST_F(SelectionCommandsTest, ContextMenuScreenshot)
{
    const QString dir = QString::fromLocal8Bit(qgetenv("QM_SCREENSHOT_DIR"));
    if (dir.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    window->SetToolMode(1);
    Shape* a = Add(Box(100, 100, 200, 120));
    Shape* b = Add(Box(200, 160, 200, 120));
    Select({ a, b });
    Action("actionUnion")->trigger();
    window->Design().FrameSelection();
    window->Design().execContextMenu = [&](QMenu* menu, const QPoint& global) {
        menu->popup(global);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
        QCoreApplication::processEvents();
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        EXPECT_TRUE(shot.save(QDir(dir).filePath(QStringLiteral("design-view-context-menu.png"))));
        menu->hide();
    };
    const QPoint at = view()->rect().center();
    QCursor::setPos(view()->mapToGlobal(at));
    window->on_ewEdit_customContextMenuRequested(at);
    window->Design().execContextMenu = nullptr;
}

} // namespace

} // namespace selection_commands

// ---- The numeric toolbar's tool option field; the edits of the selection are
// DesignSelectionEditsTest's.
namespace selection_edits {

namespace {

class SelectionEditsTest : public ShapeCommandTest
{
protected:
    // A 40 x 20 box at (10, 10), selected, anchored at its lower left.
    PathShape* SelectedBox()
    {
        PathShape* box = Add(Box(10, 10, 40, 20));
        Select({ box });
        window->NumericBar().Origin()->setAlignment(ALIGN_LEFT, ALIGN_BOTTOM);
        return box;
    }
};

TEST_F(SelectionEditsTest, TheRadiusFieldGivesMillimetresInEitherUnit)
{
    QNumEntry* radius = window->NumericBar().ToolOptionField();
    ASSERT_NE(radius, nullptr);
    radius->setUnits(UnitMillimetres);
    radius->setValue(5.0f, UnitMillimetres);
    EXPECT_NEAR(window->NumericBar().ToolOptionValue(), 5.0f, 1e-4f);
    radius->setUnits(UnitInches);
    EXPECT_NEAR(radius->currentValue(), 5.0f / 25.4f, 1e-3f);
    EXPECT_NEAR(window->NumericBar().ToolOptionValue(), 5.0f, 1e-2f);
    radius->setValue(0.5f, UnitInches);
    EXPECT_NEAR(window->NumericBar().ToolOptionValue(), 12.7f, 1e-3f);
    radius->setUnits(UnitMillimetres);
}

} // namespace

} // namespace selection_edits

// ---- The clipboard on a shown window: copy, paste and duplicate through the system and the internal
// clipboard.
namespace clipboard {

namespace {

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

Point2 CentreOf(Shape* shape)
{
    const Rect2 b = shape->GetBounds();
    return Point2(b.x + b.width / 2, b.y + b.height / 2);
}

class MainWindowClipboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        QApplication::clipboard()->clear();
        OpenWindow();
    }
    void TearDown() override
    {
        window.reset();
        QApplication::clipboard()->clear();
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }

    void OpenWindow()
    {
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
    QList<Shape*> PageShapes() const
    {
        QList<Shape*> list;
        for (MinNode* n = project().CurrentPage()->shapes.head; n; n = n->next)
            list << static_cast<Shape*>(n);
        return list;
    }
    QList<Shape*> Selected() const { return window->Selection().shapes; }
    void CursorOutsideTheView() { QCursor::setPos(view()->mapToGlobal(QPoint(-50, -50))); }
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

void ExpectNear(const Point2& a, const Point2& b)
{
    EXPECT_NEAR(a.x, b.x, 0.01);
    EXPECT_NEAR(a.y, b.y, 0.01);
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
        ASSERT_NE(pasted, original) << c.name;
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
    const QPoint menuAt(view()->width() / 2 + 40, view()->height() / 2 - 30);
    window->Design().SetPasteTargetPoint(true, view()->mapToGlobal(menuAt));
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

        CursorOutsideTheView();
        Q_EMIT edit->aboutToShow();
        const QPoint item = CursorInTheView();
        Q_EMIT edit->aboutToHide();
        paste->trigger();
        ASSERT_EQ(Selected().size(), 1);
        ExpectNear(CentreOf(Selected()[0]), system ? ViewCentre() : CentreOf(original) + Point2(5, 0));

        // Once the menu's command is done, Ctrl+V pastes at the cursor again.
        QCoreApplication::processEvents();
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
    prefs().mirrorX = false;
    window->on_actionPaste_in_place_triggered();
    ASSERT_EQ(Selected().size(), 2);
    // Flipped about the centre of both: the small square now stands left.
    const Rect2 first = Selected()[0]->GetBounds();
    const Rect2 second = Selected()[1]->GetBounds();
    EXPECT_NEAR(first.x, 15, 0.01);
    EXPECT_NEAR(second.x, 0, 0.01);
    EXPECT_NEAR(second.width, 5, 0.01);

    // Under the same settings nothing flips.
    window->SetSelection({ big, small });
    window->on_actionCopy_triggered();
    window->on_actionPaste_in_place_triggered();
    EXPECT_NEAR(Selected()[0]->GetBounds().x, 0, 0.01);
}

TEST_F(MainWindowClipboardTest, PlainTextPastesAsATextAndAForeignDocumentAsNothing)
{
    CursorOutsideTheView();
    QApplication::clipboard()->setText(QStringLiteral("Hello"));
    window->on_actionPaste_triggered();
    ASSERT_EQ(PageShapes().size(), 1);
    ASSERT_EQ(PageShapes()[0]->GetType(), ShapeType::Text);
    EXPECT_EQ(static_cast<TextShape*>(PageShapes()[0])->Text, QStringLiteral("Hello"));
    ExpectNear(Point2(PageShapes()[0]->Transform.dx, PageShapes()[0]->Transform.dy), ViewCentre());

    // Something no reader takes pastes nothing.
    auto* other = new QMimeData;
    other->setData(QStringLiteral("Kestrix/shapeList"), "<OtherShapes><Shape/></OtherShapes>");
    QApplication::clipboard()->setMimeData(other);
    window->on_actionPaste_triggered();
    EXPECT_EQ(PageShapes().size(), 1);
}

TEST_F(MainWindowClipboardTest, CopyInANumberFieldCopiesItsTextAndNotTheShapes)
{
    window->SetSelection({ Add(Square(0, 0, 10)) });
    auto* field = new QSpinBox(window.get());
    field->setRange(0, 100);
    field->setValue(42);
    field->show();
    window->activateWindow();
    field->setFocus();
    QCoreApplication::processEvents();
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
        window->Design().InternalClipboard().Clear();
        if (c.internalHoldsAShape) {
            prefs().UseSystemClipboard = false;
            window->SetSelection({ square });
            window->on_actionCopy_triggered();
        }
        QApplication::clipboard()->clear();
        if (c.system != Nothing) {
            auto* data = new QMimeData;
            if (c.system == ShapeList)
                data->setData(QStringLiteral("Kestrix/shapeList"), "<QuenmarkShapes/>");
            else if (c.system == Text)
                data->setText(QStringLiteral("15"));
            else
                data->setData(QStringLiteral("application/x-other-program"), "bytes");
            QApplication::clipboard()->setMimeData(data);
        }
        prefs().UseSystemClipboard = c.systemClipboard;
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
    ASSERT_TRUE(paste->isEnabled());
    CursorOutsideTheView();
    paste->trigger();
    ASSERT_EQ(PageShapes().size(), 2);
    ExpectNear(CentreOf(Selected()[0]), CentreOf(original) + Point2(5, 0));
}

} // namespace

} // namespace clipboard
