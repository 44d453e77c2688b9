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
