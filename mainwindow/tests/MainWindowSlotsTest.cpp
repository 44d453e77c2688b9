// The main window's slots that do their own work.

#include "mainwindow/MainWindow.h"

#include "CoreGui/laser/Protocol.h"
#include "app/Preferences.h"
#include "controls/QNumEntry.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "editor/HandleMarker.h"
#include "editor/SelectionTool.h"
#include "editor/ToolFactory.h"
#include "editor/UITool.h"
#include "editor/widgets/EditWindow.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/text/TextShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "undo/UndoManager.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A tool whose answers to the window's questions the test sets.
class GatekeeperTool : public UITool
{
public:
    explicit GatekeeperTool(ToolView* view)
        : UITool(view)
    {
    }
    void MousePress(const Point2&) override { }
    void ModifiersChanged() override { }
    void MouseMove(const Point2&) override { }
    void MouseRelease(const Point2&) override { }
    void Paint(QPainter*, const QTransform&) override { }
    bool IsBusy() override { return busy; }
    bool AllowUndo() override { return allowUndo; }
    bool AllowRedo() override { return allowRedo; }
    const char* ToolName() const override { return "Gatekeeper"; }
    bool busy = false;
    bool allowUndo = true;
    bool allowRedo = true;
};

// A path through the points, closed with a last line when asked.
PathShape* Path(const QList<Point2>& points, bool closed)
{
    auto* p = new PathShape;
    for (const Point2& point : points)
        p->AddVert(point);
    const int n = int(points.size());
    for (int i = 0; i + 1 < n; ++i)
        p->AddPrim(Prim::Line, i, i + 1);
    if (closed) p->AddPrim(Prim::Line, n - 1, 0);
    p->SetLayer(theApp.layers.value(2));
    return p;
}

PathShape* Square(float x, float y, float side)
{
    return Path({ { x, y }, { x + side, y }, { x + side, y + side }, { x, y + side } }, true);
}

// Three sides of a square whose fourth side is a gap of the given width.
PathShape* OpenSquare(float x, float gap)
{
    return Path({ { x, 0 }, { x + 10, 0 }, { x + 10, 10 }, { x, 10 }, { x, gap } }, false);
}

class MainWindowSlotsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        QApplication::clipboard()->clear();
        window = std::make_unique<MainWindow>();
        window->editWindow()->toolFactory = [this](int, ToolView* v) {
            tool = new GatekeeperTool(v);
            return tool;
        };
        window->resize(1000, 700);
        window->show();
        window->SetToolMode(1);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        window.reset();
        theApp.protocol = nullptr;
        if (theApp.undoManager) theApp.undoManager->Clear();
        QApplication::clipboard()->clear();
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }

    Project& project() const { return *window->project(); }
    Shape* Add(Shape* shape)
    {
        project().AddShape(shape, true);
        return shape;
    }
    QList<Shape*> Selected() const { return window->Selection().shapes; }
    QAction* Action(const char* name) const
    {
        auto* action = window->findChild<QAction*>(QLatin1String(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    }
    int UndoSteps() const { return theApp.undoManager->undoList.count; }
    // Enabled first: here only the slot's own rules matter.
    void Trigger(const char* name) const
    {
        QAction* action = Action(name);
        action->setEnabled(true);
        action->trigger();
    }

    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    std::unique_ptr<MainWindow> window;
    GatekeeperTool* tool = nullptr;
};

TEST_F(MainWindowSlotsTest, EditCommandsInANumberFieldActOnItsText)
{
    Shape* square = Add(Square(0, 0, 10));
    Add(Square(20, 0, 10));
    const std::function<QWidget*(QWidget*)> makers[] = {
        [](QWidget* parent) {
            auto* field = new QNumEntry(parent);
            field->setValue(42.0f, UnitMillimetres);
            return field;
        },
        [](QWidget* parent) {
            auto* field = new QDoubleSpinBox(parent);
            field->setValue(42.0);
            return field;
        },
        [](QWidget* parent) {
            auto* field = new QSpinBox(parent);
            field->setValue(42);
            return field;
        },
    };
    window->activateWindow();
    for (const auto& make : makers) {
        QWidget* field = make(window.get());
        SCOPED_TRACE(field->metaObject()->className());
        window->SetSelection({ square });
        field->show();
        field->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(window->focusWidget(), field);
        auto* edit = field->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->deselect();
        const int steps = UndoSteps();

        Trigger("actionSelect_All");
        EXPECT_EQ(edit->selectedText(), edit->text());
        EXPECT_FALSE(edit->text().isEmpty());
        EXPECT_EQ(Selected(), QList<Shape*> { square });
        EXPECT_EQ(UndoSteps(), steps);

        const QString text = edit->text();
        Trigger("actionCopy");
        EXPECT_EQ(QApplication::clipboard()->text(), text);
        EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("Kestrix/shapeList")));

        Trigger("actionCut");
        EXPECT_EQ(QApplication::clipboard()->text(), text);
        EXPECT_TRUE(edit->text().isEmpty() || edit->text() != text);
        QApplication::clipboard()->setText(QStringLiteral("17"));
        edit->clear();
        Trigger("actionPaste");
        EXPECT_TRUE(edit->text().contains(QStringLiteral("17"))) << edit->text().toStdString();
        EXPECT_EQ(project().CountPageShapes(), 2);
        EXPECT_EQ(Selected(), QList<Shape*> { square });
        delete field;
    }
}

TEST_F(MainWindowSlotsTest, SelectAllLeavesHiddenLayersOutAndUndoesInOneStep)
{
    Shape* a = Add(Square(0, 0, 10));
    Shape* hidden = Add(Square(20, 0, 10));
    Shape* c = Add(Square(40, 0, 10));
    hidden->SetLayer(theApp.layers.value(5));
    theApp.layers.value(5)->hide = 1;
    window->SetToolMode(3);
    const int steps = UndoSteps();

    Trigger("actionSelect_All");
    theApp.layers.value(5)->hide = 0;
    EXPECT_EQ(window->ToolMode(), 1);
    EXPECT_EQ(Selected(), QList<Shape*>({ a, c }));
    EXPECT_EQ(UndoSteps(), steps + 1);
    Trigger("actionUndo");
    EXPECT_TRUE(Selected().isEmpty());
}

TEST_F(MainWindowSlotsTest, SelectAllWithAnEmptyPageDoesNothing)
{
    window->SetToolMode(3);
    Trigger("actionSelect_All");
    EXPECT_EQ(window->ToolMode(), 3);
    EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(MainWindowSlotsTest, TabStepsThroughThePageAndWraps)
{
    Shape* a = Add(Square(0, 0, 10));
    Shape* b = Add(Square(20, 0, 10));
    Shape* c = Add(Square(40, 0, 10));
    struct Row
    {
        const char* name;
        QList<Shape*> before;
        bool next;
        Shape* after;
    };
    const Row rows[] = {
        { "nothing, next", {}, true, a },
        { "nothing, previous", {}, false, c },
        { "first, next", { a }, true, b },
        { "last, next wraps", { c }, true, a },
        { "first, previous wraps", { a }, false, c },
        { "two, next goes past the later", { c, a }, true, a },
        { "two, previous goes before the earlier", { b, c }, false, a },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        window->SetSelection(row.before);
        const int steps = UndoSteps();
        if (row.next)
            window->action_selectNext();
        else
            window->action_selectPrev();
        EXPECT_EQ(Selected(), QList<Shape*> { row.after });
        EXPECT_EQ(UndoSteps(), steps + 1);
    }

    // The keys themselves, while the design view has the focus.
    window->SetSelection({});
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->editWindow()->setFocus();
    QTest::keyClick(window->editWindow(), Qt::Key_Tab);
    EXPECT_EQ(Selected(), QList<Shape*> { a });
    QTest::keyClick(window->editWindow(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), QList<Shape*> { c });
}

TEST_F(MainWindowSlotsTest, UndoAndRedoWaitForTheTool)
{
    Shape* a = Add(Square(0, 0, 10));
    ASSERT_NE(tool, nullptr);
    window->action_selectNext();
    ASSERT_EQ(Selected(), QList<Shape*> { a });

    struct Row
    {
        const char* name;
        bool busy;
        bool allowUndo;
        bool allowRedo;
        bool undoes;
        bool redoes;
    };
    const Row rows[] = {
        { "busy", true, true, true, false, false },
        { "refuses undo", false, false, true, false, false },
        { "refuses redo", false, true, false, true, false },
        { "allows both", false, true, true, true, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        tool->busy = row.busy;
        tool->allowUndo = row.allowUndo;
        tool->allowRedo = row.allowRedo;
        Trigger("actionUndo");
        EXPECT_EQ(Selected().isEmpty(), row.undoes);
        Trigger("actionRedo");
        EXPECT_EQ(Selected().isEmpty(), row.undoes && !row.redoes);
        // Back to the selected state for the next row.
        tool->busy = false;
        tool->allowRedo = true;
        if (theApp.undoManager->CanRedo()) theApp.undoManager->Redo();
        ASSERT_EQ(Selected(), QList<Shape*> { a });
    }
    // Nothing to undo: nothing happens.
    theApp.undoManager->Clear();
    Trigger("actionUndo");
    Trigger("actionRedo");
    EXPECT_EQ(Selected(), QList<Shape*> { a });
}

TEST_F(MainWindowSlotsTest, PageTabsPushOnlyRealChangesAndRemovalAsksAndUndoes)
{
    auto* tabs = window->findChild<QTabBar*>("tbPages");
    ASSERT_NE(tabs, nullptr);
    window->on_btnAddPage_clicked();
    ASSERT_EQ(project().PageCount(), 2);
    const int steps = UndoSteps();
    window->on_tbPages_currentChanged(project().currentPage);
    window->on_tbPages_currentChanged(-1);
    EXPECT_EQ(UndoSteps(), steps);
    window->on_tbPages_currentChanged(0);
    EXPECT_EQ(project().currentPage, 0);
    EXPECT_EQ(UndoSteps(), steps + 1);

    answers.reply = 0;
    window->on_btnRemovePage_clicked();
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, "Delete Page");
    EXPECT_EQ(answers.requests[0].text,
        "Are you sure you want to delete this page?\n(You can use Undo to recover it if needed)");
    EXPECT_EQ(project().PageCount(), 1);
    Trigger("actionUndo");
    EXPECT_EQ(project().PageCount(), 2);
    EXPECT_EQ(tabs->count(), 2);
}

TEST_F(MainWindowSlotsTest, ClosePathClosesOnlyUnlockedOpenPathsWithinTheTolerance)
{
    PathShape* closed = static_cast<PathShape*>(Add(Square(0, 0, 10)));
    PathShape* locked = static_cast<PathShape*>(Add(OpenSquare(20, 0.3f)));
    PathShape* wide = static_cast<PathShape*>(Add(OpenSquare(40, 2.0f)));
    PathShape* narrow = static_cast<PathShape*>(Add(OpenSquare(60, 0.3f)));
    locked->SetFlag(Shape::Locked, true);
    const auto primCounts = [&] {
        return QList<qsizetype> { closed->prims().size(), locked->prims().size(), wide->prims().size(),
            narrow->prims().size() };
    };
    const QList<qsizetype> before = primCounts();

    window->SetSelection({ closed, locked, wide });
    const int steps = UndoSteps();
    Trigger("actionClose_Path");
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_EQ(primCounts(), before);

    window->SetSelection({ closed, narrow, wide });
    Trigger("actionClose_Path");
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(narrow->prims().size(), before[3] + 1);
    Trigger("actionUndo");
    EXPECT_EQ(primCounts(), before);
}

TEST_F(MainWindowSlotsTest, PathToTextAndCropTakeTheOtherShapeWhicheverWasPickedFirst)
{
    const int font = QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(font);
    ASSERT_FALSE(families.isEmpty());
    const auto makeText = [&] {
        auto* text = new TextShape;
        text->font.name = families.first();
        text->font.font = QFont(families.first());
        text->Height = 10;
        text->SetText(QStringLiteral("Hello"));
        return Add(text);
    };
    const auto makeBitmap = [&] {
        auto* bitmap = new BitmapShape;
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::white);
        bitmap->SetImage(image, false, false);
        return Add(bitmap);
    };
    auto* group = new GroupShape;
    group->AddChild(Square(0, 0, 5), false);
    Add(group);
    Shape* line = Add(Path({ { 0, 0 }, { 50, 0 } }, false));
    Shape* square = Add(Square(0, 0, 10));
    Shape* otherBitmap = makeBitmap();

    struct Row
    {
        const char* name;
        const char* action;
        bool textFirst;
        Shape* other;
        bool links;
    };
    const Row rows[] = {
        { "text, then line", "actionApply_Path_to_Text", true, line, true },
        { "line, then text", "actionApply_Path_to_Text", false, line, true },
        { "text and group", "actionApply_Path_to_Text", true, group, false },
        { "two texts", "actionApply_Path_to_Text", false, nullptr, false },
        { "bitmap, then mask", "actionApply_Crop_Path_to_Image", true, square, true },
        { "mask, then bitmap", "actionApply_Crop_Path_to_Image", false, square, true },
        { "two bitmaps", "actionApply_Crop_Path_to_Image", true, otherBitmap, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const bool crop = QByteArray(row.action).contains("Crop");
        Shape* target = crop ? makeBitmap() : makeText();
        Shape* other = row.other ? row.other : makeText();
        window->SetSelection(
            row.textFirst ? QList<Shape*> { target, other } : QList<Shape*> { other, target });
        const int steps = UndoSteps();
        Trigger(row.action);
        EXPECT_EQ(target->LinkedShape(), row.links ? other : nullptr);
        EXPECT_EQ(UndoSteps(), steps + (row.links ? 1 : 0));
        if (row.links) {
            Trigger("actionUndo");
            EXPECT_EQ(target->LinkedShape(), nullptr);
        }
    }
}

TEST_F(MainWindowSlotsTest, TheHandleSwitchesRebuildTheSelectionHandlesAtOnce)
{
    window->editWindow()->toolFactory = &CreateToolForMode;
    window->SetToolMode(2);
    window->SetToolMode(1);
    auto* selecting = dynamic_cast<SelectionTool*>(window->editWindow()->Tool());
    ASSERT_NE(selecting, nullptr);
    window->SetSelection({ Add(Square(0, 0, 10)) });
    sendLaserEvent(LE_SELECTION_CHANGED);
    const auto rotateHandles = [selecting] {
        int count = 0;
        for (const HandleMarker& handle : selecting->Handles())
            count += handle.kind == HandleMarker::Rotate ? 1 : 0;
        return count;
    };
    ASSERT_GT(rotateHandles(), 0);
    auto* rotate = window->findChild<QCheckBox*>("showRotateBox");
    ASSERT_NE(rotate, nullptr);
    rotate->click();
    EXPECT_FALSE(theApp.preferences->ShowRotateHandles);
    EXPECT_EQ(rotateHandles(), 0);
    rotate->click();
    EXPECT_GT(rotateHandles(), 0);
}

// A device that can report its controller's status, or fail to.
class StatusProtocol : public Protocol_Dummy
{
public:
    bool HasControllerStatus() override { return has; }
    bool GetControllerStatus(QString& text) override
    {
        text = QStringLiteral("Firmware 1.1h");
        return reads;
    }
    bool has = true;
    bool reads = true;
};

TEST_F(MainWindowSlotsTest, ControllerInfoIsShownOrItsFailureSaid)
{
    window->actionGet_Controller_Info_Triggered();
    StatusProtocol protocol;
    theApp.protocol = &protocol;
    protocol.has = false;
    window->actionGet_Controller_Info_Triggered();
    EXPECT_TRUE(answers.requests.isEmpty());

    protocol.has = true;
    window->actionGet_Controller_Info_Triggered();
    protocol.reads = false;
    window->actionGet_Controller_Info_Triggered();
    theApp.protocol = nullptr;
    ASSERT_EQ(answers.requests.size(), 2);
    EXPECT_EQ(answers.requests[0].title, "Controller Status Info");
    EXPECT_EQ(answers.requests[0].text, "Firmware 1.1h");
    EXPECT_EQ(
        answers.requests[1].text, "There was an error reading the status information from the controller.");
}

TEST_F(MainWindowSlotsTest, RemovingBackupPathsIsOneStepOverTheTextsThatHaveOne)
{
    auto* kept = new TextShape;
    auto* converted = new TextShape;
    converted->BackupPath = Square(0, 0, 10);
    converted->FontMissing = true;
    Add(kept);
    Add(converted);
    window->SetSelection({ kept, converted, Add(Square(20, 0, 10)) });
    Trigger("actionRemove_Backup_Path");
    EXPECT_EQ(converted->BackupPath, nullptr);
    EXPECT_EQ(UndoSteps(), 1);
    Trigger("actionUndo");
    EXPECT_NE(converted->BackupPath, nullptr);
    window->SetSelection({ kept });
    Trigger("actionRemove_Backup_Path");
    EXPECT_FALSE(theApp.undoManager->CanUndo());
}

TEST_F(MainWindowSlotsTest, RefreshImageReadsTheFileAgain)
{
    const QString file = settings.filePath("picture.png");
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(file));
    auto* bitmap = new BitmapShape;
    QImage white(8, 8, QImage::Format_RGB32);
    white.fill(Qt::white);
    bitmap->SetImage(white, false, false);
    bitmap->SourcePath = file;
    Add(bitmap);
    // Bitmaps keep grey levels: white stays 255, the red file comes in darker.
    Trigger("actionRefresh_Image");
    EXPECT_EQ(qGray(bitmap->SourceImage.pixel(0, 0)), 255);

    window->SetSelection({ bitmap });
    Trigger("actionRefresh_Image");
    EXPECT_LT(qGray(bitmap->SourceImage.pixel(0, 0)), 200);
    EXPECT_EQ(UndoSteps(), 1);
}

TEST_F(MainWindowSlotsTest, ExitInControlModeReturnsToEditModeFirst)
{
    Protocol_Dummy protocol;
    theApp.protocol = &protocol;
    window->SetControlMode(true);
    ASSERT_TRUE(window->ControlMode());
    Trigger("actionExit");
    EXPECT_FALSE(window->ControlMode());
    EXPECT_TRUE(window->editWindow()->isVisibleTo(window.get()));
    EXPECT_FALSE(window->isVisible());
    theApp.protocol = nullptr;
}

TEST_F(MainWindowSlotsTest, JobShortcutsActOnlyWhileTheirButtonCouldBeClicked)
{
    auto* panel = window->findChild<QDockWidget*>("dwBottom")->widget();
    std::vector<JobCommand> ran;
    window->Machine().Commands().runJobCommand = [&ran](JobCommand command) { ran.push_back(command); };
    EXPECT_EQ(Action("actionStartLaser")->shortcut(), QKeySequence("Alt+S"));
    EXPECT_EQ(Action("actionFrame_Laser")->shortcut(), QKeySequence("Alt+R"));

    // The job-control dock's own buttons; hidden, nothing runs.
    const auto dockButton
        = [panel](const char* name) { return panel->findChild<QPushButton*>(QLatin1String(name)); };
    dockButton("pbStart")->hide();
    dockButton("pbFrame")->hide();
    Trigger("actionStartLaser");
    Trigger("actionFrame_Laser");
    EXPECT_TRUE(ran.empty());

    struct Row
    {
        const char* action;
        const char* button;
        bool shown;
        bool enabled;
        bool runs;
        JobCommand command;
    };
    const Row rows[] = {
        { "actionStartLaser", "pbStart", false, true, false, JobCommand::Start },
        { "actionStartLaser", "pbStart", true, false, true, JobCommand::Start },
        { "actionFrame_Laser", "pbFrame", true, false, false, JobCommand::Frame },
        { "actionFrame_Laser", "pbFrame", false, true, false, JobCommand::Frame },
        { "actionFrame_Laser", "pbFrame", true, true, true, JobCommand::Frame },
        { "actionSend_to_Laser", "pbSendFile", true, false, false, JobCommand::Send },
        { "actionRubber_Band_Frame_Laser", "pbOFrame", true, true, true, JobCommand::RubberBandFrame },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.action) + (row.shown ? " shown" : " hidden")
            + (row.enabled ? " enabled" : " disabled"));
        QPushButton* button = dockButton(row.button);
        ASSERT_NE(button, nullptr);
        button->setVisible(row.shown);
        button->setEnabled(row.enabled);
        ran.clear();
        Trigger(row.action);
        EXPECT_EQ(ran, row.runs ? std::vector<JobCommand> { row.command } : std::vector<JobCommand> {});
    }

    // Saving to a file clicks the panel's own button; homing needs a device.
    QPushButton* save = dockButton("pbSaveToUFile");
    save->show();
    save->setEnabled(true);
    // The dock's own handler opens the operations export (the device saves
    // no single file), here in place of the modal dialog.
    int clicks = 0;
    int exports = 0;
    QObject::connect(save, &QPushButton::clicked, [&clicks] { ++clicks; });
    ASSERT_TRUE(window->Machine().openOperationsExport);
    window->Machine().openOperationsExport = [&exports](QWidget*) { ++exports; };
    Trigger("actionSave_cut_file");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(exports, 1);
    ran.clear();
    Trigger("actionHome_Laser");
    EXPECT_TRUE(ran.empty());
    Protocol_Dummy protocol;
    theApp.protocol = &protocol;
    Trigger("actionHome_Laser");
    EXPECT_EQ(ran, std::vector<JobCommand> { JobCommand::Home });
    theApp.protocol = nullptr;
}

// The Pause key and Ctrl+Cancel press the dock's Pause and Stop; while a
// job runs the dock keeps them (and Resume) usable and only switches off what
// could start a second job or move the machine.
TEST_F(MainWindowSlotsTest, PauseAndStopStayReachableWhileAJobRuns)
{
    int pauses = 0, stops = 0;
    window->Machine().Commands().pauseJob = [&pauses] { ++pauses; };
    window->Machine().Commands().stopJob = [&stops] { ++stops; };
    EXPECT_EQ(Action("actionPause_Laser")->shortcut(), QKeySequence("Pause"));
    Trigger("actionPause_Laser");
    Trigger("actionStop_Laser");
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(stops, 1);

    QWidget* panel = window->findChild<QDockWidget*>("dwBottom")->widget();
    const auto button
        = [panel](const char* name) { return panel->findChild<QPushButton*>(QLatin1String(name)); };
    window->EnableJobControls(false);
    EXPECT_TRUE(panel->isEnabled());
    for (const char* name : { "pbPause", "pbResume", "pbStop" })
        EXPECT_TRUE(button(name)->isEnabled()) << name;
    for (const char* name : { "pbStart", "pbFrame", "pbOFrame", "pbHome", "pbRunFile", "pbDevices" })
        EXPECT_FALSE(button(name)->isEnabled()) << name;
    window->EnableJobControls(true);
    EXPECT_TRUE(button("pbDevices")->isEnabled());
    EXPECT_TRUE(button("pbRunFile")->isEnabled());
}

// A machine that reports itself busy and moving (homing, jogging) while asked.
class MovingProtocol : public Protocol_Dummy
{
public:
    bool IsBusy() override { return moving; }
    bool MachineMoves() override { return moving; }
    bool moving = false;
};

// A tool window disables the rest of the window, but never the job panel's
// Pause and Stop while the machine runs: not for a job that ran before it
// opened, nor one that starts under it, nor a machine that only moves. Once
// the job ends the tool holds the panel again, and its close gives it back.
TEST_F(MainWindowSlotsTest, AToolWindowLeavesPauseAndStopToARunningJob)
{
    MovingProtocol protocol;
    theApp.protocol = &protocol;
    const auto forget = qScopeGuard([] { theApp.protocol = nullptr; });
    QWidget* panel = window->findChild<QDockWidget*>("dwBottom");
    const auto usable = [panel](const char* name) {
        return panel->findChild<QPushButton*>(QLatin1String(name))->isEnabled();
    };
    const struct
    {
        const char* how;
        std::function<void()> before;
        std::function<void()> after;
        std::function<void()> ends;
    } cases[] = {
        { "a job runs when the tool opens", [this] { window->EnableJobControls(false); }, nullptr,
            [this] { window->EnableJobControls(true); } },
        { "a job starts under the tool", nullptr, [this] { window->EnableJobControls(false); },
            [this] { window->EnableJobControls(true); } },
        { "the machine moves without a job", [&protocol] { protocol.moving = true; }, nullptr,
            [this, &protocol] {
                protocol.moving = false;
                window->EnableJobControls(true);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        if (c.before) c.before();
        auto* tool = new QDialog(window.get());
        window->ShowModelessTool(tool, window->centralWidget(), nullptr);
        if (c.after) c.after();
        ASSERT_EQ(window->ModelessTool(), tool);
        EXPECT_FALSE(window->menuBar()->isEnabled());
        for (const char* name : { "pbPause", "pbResume", "pbStop" })
            EXPECT_TRUE(usable(name)) << name;
        if (!protocol.moving) {
            for (const char* name : { "pbStart", "pbFrame", "pbRunFile" })
                EXPECT_FALSE(usable(name)) << name;
        }

        c.ends();
        EXPECT_FALSE(panel->isEnabled()) << "the tool holds the panel once the machine is done";
        tool->reject();
        EXPECT_EQ(window->ModelessTool(), nullptr);
        EXPECT_TRUE(panel->isEnabled());
        EXPECT_TRUE(usable("pbStop"));
    }

    // With the machine at rest the tool holds the panel from the start.
    auto* tool = new QDialog(window.get());
    window->ShowModelessTool(tool, window->centralWidget(), nullptr);
    EXPECT_FALSE(usable("pbStop"));
    tool->reject();
}

// A modal dialog or message box over a running job blocks the window, and
// the job panel with it. The bar it then carries keeps Pause, Resume and
// Stop, by click and by key; it goes once the machine is done, comes back
// when the machine moves again, and goes with the dialog.
TEST_F(MainWindowSlotsTest, AModalWindowOverARunningJobCarriesPauseAndStop)
{
    int pauses = 0, stops = 0;
    window->Machine().Commands().pauseJob = [&pauses] { ++pauses; };
    window->Machine().Commands().stopJob = [&stops] { ++stops; };
    QWidget* panel = window->findChild<QDockWidget*>("dwBottom");
    ModalJobBar* jobBar = window->JobBar();
    ASSERT_NE(jobBar, nullptr);
    const auto barButton = [jobBar](const char* name) {
        QWidget* bar = jobBar->Bar();
        return bar ? bar->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
    };
    const std::function<QWidget*()> modals[] = {
        [this] {
            return new QMessageBox(QMessageBox::Information, QStringLiteral("Quenmark"),
                QStringLiteral("You must select a set of shapes to V-carve first."), QMessageBox::Ok,
                window.get());
        },
        [this] { return new QDialog(window.get()); },
    };
    for (const auto& make : modals) {
        QPointer<QWidget> modal = make();
        modal->setAttribute(Qt::WA_DeleteOnClose);
        modal->setWindowModality(Qt::ApplicationModal);

        // Nothing of the kind while the machine is idle: the bar looks once
        // the show is done, and on each look after.
        modal->show();
        QCoreApplication::processEvents();
        jobBar->Update();
        EXPECT_EQ(jobBar->Bar(), nullptr);

        window->EnableJobControls(false); // a job starts
        QTRY_VERIFY(jobBar->Bar() != nullptr);
        EXPECT_EQ(jobBar->Bar()->parentWidget(), modal.data());
        // The panel's own Stop is out of reach under the modal window.
        QTest::mouseClick(panel->findChild<QPushButton*>(QLatin1String("pbStop")), Qt::LeftButton);
        EXPECT_EQ(stops, 0);
        QTest::mouseClick(barButton("pbPause"), Qt::LeftButton);
        EXPECT_EQ(pauses, 1);
        QTest::mouseClick(barButton("pbStop"), Qt::LeftButton);
        EXPECT_EQ(stops, 1);
        EXPECT_TRUE(barButton("pbResume")->isEnabled());
        QTest::keyClick(modal, Qt::Key_Pause);
        EXPECT_EQ(pauses, 2);
        QTest::keyClick(modal, Qt::Key_Pause, Qt::ControlModifier);
        EXPECT_EQ(stops, 2);

        window->EnableJobControls(true); // the job ended
        QTRY_VERIFY(jobBar->Bar() == nullptr);
        window->EnableJobControls(false);
        QTRY_VERIFY(jobBar->Bar() != nullptr);
        modal->close();
        QTRY_VERIFY(jobBar->Bar() == nullptr);
        window->EnableJobControls(true);
        pauses = stops = 0;
    }
}

TEST_F(MainWindowSlotsTest, DockCommandsSwapDirectionsInAMirroredView)
{
    QList<int> directions;
    window->Design().dockSelection = [&directions](int direction) { directions.append(direction); };
    Trigger("actionDock_Left");
    EXPECT_TRUE(directions.isEmpty());

    window->SetSelection({ Add(Square(0, 0, 10)) });
    Preferences& prefs = *theApp.preferences;
    struct Row
    {
        bool mirrorX;
        bool mirrorY;
        QList<int> expected;
    };
    const Row rows[] = {
        { false, false, { 1, 0, 2, 3 } },
        { true, false, { 0, 1, 2, 3 } },
        { false, true, { 1, 0, 3, 2 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.mirrorX << row.mirrorY);
        prefs.mirrorX = row.mirrorX;
        prefs.mirrorY = row.mirrorY;
        directions.clear();
        for (const char* name : { "actionDock_Left", "actionDock_Right", "actionDock_Up", "actionDock_Down" })
            Trigger(name);
        EXPECT_EQ(directions, row.expected);
    }
    prefs.mirrorX = prefs.mirrorY = false;
}

TEST_F(MainWindowSlotsTest, ArrayCommandsFollowTheirSelection)
{
    Shape* a = Add(Square(0, 0, 10));
    Shape* b = Add(Square(20, 0, 10));
    Shape* loose = Add(Square(40, 0, 10));
    auto* array = new ArrayShape;
    array->Params.Columns = 2;
    array->AddSourceShapes({ a, b });
    Add(array);
    Shape* c = Add(Square(60, 0, 10));
    Shape* d = Add(Square(80, 0, 10));
    auto* other = new ArrayShape;
    other->AddSourceShapes({ c, d });
    Add(other);

    // Shapes of two arrays: nothing at all.
    const int steps = UndoSteps();
    window->SetSelection({ a, c });
    for (const char* name :
        { "actionAdd_To_Array", "actionRemove_From_Array", "actionDuplicate_Array", "actionExit_Array" })
        Trigger(name);
    EXPECT_EQ(UndoSteps(), steps);

    // Adding needs a shape outside, removing needs none outside.
    window->SetSelection({ a, loose });
    Trigger("actionRemove_From_Array");
    EXPECT_EQ(array->Sources.size(), 2);
    Trigger("actionAdd_To_Array");
    EXPECT_EQ(array->Sources, QList<Shape*>({ a, b, loose }));
    EXPECT_EQ(UndoSteps(), steps + 1);
    window->SetSelection({ loose });
    Trigger("actionAdd_To_Array");
    EXPECT_EQ(UndoSteps(), steps + 1);
    Trigger("actionRemove_From_Array");
    EXPECT_EQ(array->Sources, QList<Shape*>({ a, b }));
    EXPECT_EQ(loose->OwnerArray, nullptr);
    EXPECT_EQ(UndoSteps(), steps + 2);

    const int pageShapes = project().CountPageShapes();
    window->SetSelection({ b });
    Trigger("actionDuplicate_Array");
    EXPECT_EQ(project().CountPageShapes(), pageShapes + 3);
    EXPECT_EQ(UndoSteps(), steps + 3);
    Trigger("actionUndo");
    EXPECT_EQ(project().CountPageShapes(), pageShapes);

    // Leaving the array dissolves it and keeps its shapes.
    window->SetSelection({ b });
    Trigger("actionExit_Array");
    EXPECT_EQ(b->OwnerArray, nullptr);
    EXPECT_EQ(a->OwnerArray, nullptr);
    EXPECT_EQ(UndoSteps(), steps + 3);
    Trigger("actionUndo");
    EXPECT_EQ(b->OwnerArray, array);
    EXPECT_EQ(array->Sources.size(), 2);
}

TEST_F(MainWindowSlotsTest, ViewStyleAndDebugSwitches)
{
    Preferences& prefs = *theApp.preferences;
    Trigger("actionView_Wireframe_Coarse");
    EXPECT_FALSE(prefs.Antialiasing);
    EXPECT_TRUE(Action("actionView_Wireframe_Coarse")->isChecked());
    EXPECT_FALSE(Action("actionView_Wireframe_Smooth")->isChecked());
    Trigger("actionView_Wireframe_Smooth");
    EXPECT_TRUE(prefs.Antialiasing);
    EXPECT_FALSE(prefs.FilledView);
    EXPECT_TRUE(Action("actionView_Wireframe_Smooth")->isChecked());

    const DrawingDebug saved = theApp.drawingDebug;
    window->on_actionDebug_Drawing_triggered(true);
    EXPECT_TRUE(theApp.drawingDebug.enabled);
    EXPECT_TRUE(Action("actionDebug_BezierPoints")->isVisible());
    window->on_actionDebug_BoundingBox_triggered(true);
    EXPECT_TRUE(theApp.drawingDebug.boundingBoxes);
    window->on_actionDebug_Drawing_triggered(false);
    EXPECT_FALSE(Action("actionDebug_ClosingPrim")->isVisible());
    theApp.drawingDebug = saved;
}

} // namespace
