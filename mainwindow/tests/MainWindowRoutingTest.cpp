/*
 * Drives a real MainWindow with events, actions, clicks and key strokes, then checks what became
 * of its widgets, its project and the shared preferences. Three fixtures build the window over a
 * temporary settings folder: one for event routing and the tool bars, one for keyboard input with
 * a recording protocol, and one that lets a test write the user's hotkey file before the window
 * exists. Most state is reached through the global theApp, the message box responder and the
 * clipboard, which outlive a single test. Each TearDown therefore detaches what its SetUp
 * installed, and the order in which it does so relative to destroying the window matters.
 */
#include "mainwindow/MainWindow.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/HotkeyManager.h"
#include "controls/KXSpinBox.h"
#include "controls/QNumEdit.h"
#include "controls/QNumEntry.h"
#include "controls/QXYControl.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ShapeSelection.h"
#include "core/ToolSettingsListener.h"
#include "editor/ToolFactory.h"
#include "editor/UITool.h"
#include "editor/widgets/EditWindow.h"
#include "machine/tests/MachineTestSupport.h"
#include "mainwindow/DockOptionsPanel.h"
#include "mainwindow/machine/GCodeListPanel.h"
#include "mainwindow/window/ApplicationEvents.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/parametric/RectShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/widgets/HelpDialog.h"
#include "ui/widgets/MultiActionButton.h"
#include "ui/widgets/OriginWidget.h"
#include "ui/widgets/settings/SettingsHost.h"
#include "undo/UndoManager.h"
#include "undo/UndoNode.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QRadioButton>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace {

// A tool that only answers whether selection commands may run.
class PermissionTool : public UITool
{
public:
    // The base class gets the view; in the initializer the outer name is the member and the inner
    // one the parameter.
    PermissionTool(ToolView* view, bool allows)
        : UITool(view)
        , allows(allows)
    {
    }
    // The input and paint hooks are empty, so a click that lands on the view while this tool is
    // active changes neither selection nor project.
    void MousePress(const Point2&) override { }
    void ModifiersChanged() override { }
    void MouseMove(const Point2&) override { }
    void MouseRelease(const Point2&) override { }
    void Paint(QPainter*, const QTransform&) override { }
    // Answered from the field on each call, so a test can flip allows on the installed tool and
    // see the effect at the next refresh of the actions.
    bool AllowSelectionActions() override { return allows; }
    // Counted rather than flagged, so a test can tell one delivery of the event from two.
    void UndoApplied() override { ++undoApplied; }
    const char* ToolName() const override { return "Permission"; }
    bool allows;
    int undoApplied = 0;
};

// An undo step that carries a name and changes nothing, so the history's texts can be tested
// without any shapes.
class NamedStep : public UndoNode
{
public:
    explicit NamedStep(QString name)
        : name(std::move(name))
    {
    }
    QString DisplayName() const override { return name; }
    void Undo() override { }
    void Redo() override { }
    QString name;
};

// Keeps the sender of each call in order, null included. Comparing the whole list checks the
// number of notifications and their senders at once.
class CountingListener : public ToolSettingsListener
{
public:
    void ToolSettingsChanged(void* sender) override { senders.append(sender); }
    QList<void*> senders;
};

// The window over a temporary settings folder.
struct MainWindowRouting : testing::Test
{
    void SetUp() override
    {
        // A fatal failure here makes the test framework skip the test body, so no test runs
        // against the user's real settings folder.
        ASSERT_TRUE(settings.isValid());
        // Must be set before the window is constructed, because construction already reads files
        // from this folder.
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        window = std::make_unique<MainWindow>();
        // The sound's path is recorded in place of being played. The lambda points into the
        // fixture, which is fine as long as the window is destroyed in TearDown, before the
        // fixture's members go.
        window->Events().playSound = [this](const QString& resource) { sounds << resource; };
    }
    void TearDown() override
    {
        // The window goes first, because its selection holds plain pointers to the shapes in
        // owned. Freeing the shapes before it would leave the window with dangling pointers during
        // its own destruction.
        window.reset();
        owned.clear();
        // A test may have pointed this at a device on its own stack.
        theApp.currentDevice = nullptr;
        theApp.selectionInfo = SelectionInfo();
        // The history belongs to theApp and not to the window, so steps would otherwise carry over
        // into the next test.
        if (theApp.undoManager) theApp.undoManager->Clear();
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
        // The clipboard is shared by the whole process and beyond, and its formats decide whether
        // Paste is enabled in the next test.
        QGuiApplication::clipboard()->clear();
    }
    QAction* Action(const char* name) const
    {
        // Two actions live on the design view; none of those is read here.
        auto* a = window->findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
        // A fatal assertion can't be used in a function that returns a value, so the failure is
        // recorded with the action's name and the pointer is returned as it is.
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // The window shown, its design view's tool allowing or refusing
    // selection commands.
    PermissionTool* ShowView(bool allows)
    {
        EditWindow* view = window->editWindow();
        // The mode number is ignored, so each tool the view asks for is a PermissionTool. The cast
        // at the end depends on that, and on the factory being replaced before SetToolMode asks
        // for a tool. The flag is captured by value because the factory outlives this call.
        view->toolFactory = [allows](int, ToolView* v) { return new PermissionTool(v, allows); };
        window->show();
        window->SetToolMode(1);
        return static_cast<PermissionTool*>(view->Tool());
    }
    // A rectangle of 20 x 10 about (cx, cy), selected.
    RectShape* SelectRectangle(float cx = 0, float cy = 0)
    {
        auto* r = new RectShape;
        // Rx and Ry are half extents: 10 and 5 give a box of 20 by 10, and the transform moves its
        // centre to (cx, cy).
        r->Rx = 10;
        r->Ry = 5;
        r->Transform = Matrix2(Point2(cx, cy));
        // The fields were written directly, so anything cached from the old values has to be
        // dropped before the bounds are asked for.
        r->InvalidateAll();
        // The fixture owns the shape; it is never added to the project, and the selection only
        // points at it.
        owned.emplace_back(r);
        // The shape is added to the current selection instead of replacing it, so two calls leave
        // two shapes selected.
        QList<Shape*> shapes = window->Selection().shapes;
        shapes.append(r);
        window->SetSelection(shapes);
        return r;
    }

    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    // Shapes made by SelectRectangle. They may be freed only when no selection refers to them any
    // more: after the window is gone, or after a replaced project has emptied the selection.
    std::vector<std::unique_ptr<Shape>> owned;
    std::unique_ptr<MainWindow> window;
    // Resource paths passed to playSound, in order.
    QStringList sounds;
};

TEST_F(MainWindowRouting, EveryTypeWithARowIsHandledEvenWithoutItsTargets)
{
    // No tool, no device, no protocol, the panels of later work missing:
    // each row skips what is not there.
    window->editWindow()->toolFactory = [](int, ToolView*) { return nullptr; };
    window->SetToolMode(1);
    // Confirms the starting point: a factory that returns null leaves the view with no tool at
    // all, so the rows below really run without one.
    ASSERT_EQ(window->editWindow()->Tool(), nullptr);
    // Together with withoutRow below, this list covers 1001 to 1052 without a gap and without a
    // number in both. A type that gains a row in the window has to move from the other list to
    // this one.
    const unsigned rows[] = { 1001, 1002, 1003, 1005, 1006, 1007, 1008, 1009, 1010, 1012, 1013, 1014, 1015,
        1017, 1019, 1020, 1023, 1024, 1025, 1026, 1027, 1028, 1029, 1030, 1031, 1033, 1036, 1039, 1044, 1045,
        1046, 1047, 1048, 1049, 1050, 1051, 1052 };
    for (unsigned type : rows) {
        EXPECT_TRUE(sendLaserEvent(type)) << type;
        // Each type is sent in both forms, plain and with an argument. The argument is null, so a
        // row that expects a pointer has to cope with not getting one.
        EXPECT_TRUE(sendLaserEventArg(type, nullptr)) << type;
    }
    // 1018, 1021 and 1043 are sent by nothing and have no row either.
    const unsigned withoutRow[]
        = { 1004, 1011, 1016, 1018, 1021, 1022, 1032, 1034, 1035, 1037, 1038, 1040, 1041, 1042, 1043 };
    // False means that nothing took the event, which tells a missing row from a row that found
    // nothing to do.
    for (unsigned type : withoutRow)
        EXPECT_FALSE(sendLaserEvent(type)) << type;
    // No device is set, so no row may have asked for a sound.
    EXPECT_TRUE(sounds.isEmpty());
}

TEST_F(MainWindowRouting, TheRowsReachTheDesignView)
{
    PermissionTool* tool = ShowView(true);
    EditWindow* view = window->editWindow();
    // The event carries no data of its own. The position goes into the tool model's state first,
    // and the handler has to read it from there and pass it to the renderer.
    theApp.toolModel.state().UpdatePosition(AxisPosition(12.5f, 7.0f), 2, nullptr);
    EXPECT_TRUE(sendLaserEvent(LE_TOOL_STATE_CHANGED));
    EXPECT_FLOAT_EQ(view->Renderer().machinePosition.x, 12.5f);
    EXPECT_FLOAT_EQ(view->Renderer().machinePosition.y, 7.0f);
    // An axis the state lacks reads as 0.
    theApp.toolModel.state().Clear();
    EXPECT_TRUE(sendLaserEvent(LE_TOOL_STATE_CHANGED));
    EXPECT_FLOAT_EQ(view->Renderer().machinePosition.x, 0.0f);

    EXPECT_TRUE(sendLaserEvent(LE_UNDO_APPLIED));
    // Read before the mode changes below, since another mode asks the factory for another tool and
    // this pointer may then no longer be the view's tool.
    EXPECT_EQ(tool->undoApplied, 1);
    window->SetToolMode(3);
    EXPECT_TRUE(sendLaserEvent(LE_SELECT_TOOL));
    // The window and the view each report a mode; both have to be back at 1 after having been at
    // 3, or the tool bar and the view would disagree.
    EXPECT_EQ(window->ToolMode(), 1);
    EXPECT_EQ(view->ToolMode(), 1);

    // The focus and the fit of the work area.
    EXPECT_TRUE(sendLaserEvent(LE_FOCUS_VIEW));
    EXPECT_TRUE(sendLaserEvent(LE_FIT_WORKAREA));
    // The state lives in theApp, and this fixture's TearDown does not clear it.
    theApp.toolModel.state().Clear();
}

TEST_F(MainWindowRouting, ViewOptionsLeaveFilledViewOffAndCheckTheWireframeStyle)
{
    QAction* coarse = Action("actionView_Wireframe_Coarse");
    QAction* smooth = Action("actionView_Wireframe_Smooth");
    Preferences& prefs = *theApp.preferences;
    // True, false, true passes through both changes of the setting. A handler that checks one
    // action without unchecking the other would fail in the second or third round.
    for (const bool antialiasing : { true, false, true }) {
        SCOPED_TRACE(antialiasing);
        // Set again in each round, so it is this round's event that has to turn it off.
        prefs.FilledView = true;
        prefs.Antialiasing = antialiasing;
        EXPECT_TRUE(sendLaserEvent(LE_VIEW_OPTIONS));
        EXPECT_FALSE(prefs.FilledView);
        EXPECT_EQ(smooth->isChecked(), antialiasing);
        EXPECT_EQ(coarse->isChecked(), !antialiasing);
    }
}

TEST_F(MainWindowRouting, AJobCompletedPlaysTheSoundOnlyWhenTheDeviceAsksForIt)
{
    // Playing is replaced by a recorder, so a resource missing from the program would go unnoticed
    // without this check.
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/res/audio/JobCompleted.wav")));
    EXPECT_TRUE(sendLaserEvent(LE_JOB_COMPLETED));
    EXPECT_TRUE(sounds.isEmpty());

    // The device has no PlayCompletionSound entry yet. A missing entry must count as no, just like
    // the explicit false that follows.
    UserDeviceDef device;
    theApp.currentDevice = &device;
    EXPECT_TRUE(sendLaserEvent(LE_JOB_COMPLETED));
    device.Settings.insert(QStringLiteral("PlayCompletionSound"), false);
    EXPECT_TRUE(sendLaserEvent(LE_JOB_COMPLETED));
    // The list only grows, so one check here covers both sends above it.
    EXPECT_TRUE(sounds.isEmpty());
    device.Settings.insert(QStringLiteral("PlayCompletionSound"), true);
    EXPECT_TRUE(sendLaserEvent(LE_JOB_COMPLETED));
    // The event was sent four times in this test and the list holds a single entry, so only the
    // send with the setting at true played the sound.
    EXPECT_EQ(sounds, QStringList { QStringLiteral(":/res/audio/JobCompleted.wav") });
    // The device is a local variable, so the global pointer has to be cleared before it goes out
    // of scope.
    theApp.currentDevice = nullptr;
}

TEST_F(MainWindowRouting, ActivationEnablesPasteByTheClipboardsFormats)
{
    QAction* paste = Action("actionPaste");
    QAction* pasteInPlace = Action("actionPaste_in_place");
    QEvent activate(QEvent::WindowActivate);

    QGuiApplication::clipboard()->setText(QStringLiteral("plain words"));
    // Disabled by hand after the clipboard is filled, so that the enabled state checked next has
    // to come from the activation.
    paste->setEnabled(false);
    QApplication::sendEvent(window.get(), &activate);
    EXPECT_TRUE(paste->isEnabled());
    EXPECT_TRUE(pasteInPlace->isEnabled());

    // The clipboard takes ownership of the data object, so it isn't deleted here. Its one format
    // is something the window does not know how to paste.
    auto* other = new QMimeData;
    other->setData(QStringLiteral("application/x-unlisted"), "1");
    QGuiApplication::clipboard()->setMimeData(other);
    QApplication::sendEvent(window.get(), &activate);
    EXPECT_FALSE(paste->isEnabled());
    EXPECT_FALSE(pasteInPlace->isEnabled());

    // Without the system clipboard nothing is looked at.
    theApp.preferences->UseSystemClipboard = false;
    // This text would enable Paste if it were looked at. Paste is still disabled from the step
    // before, so staying disabled shows that the activation ignored the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("plain words"));
    QApplication::sendEvent(window.get(), &activate);
    EXPECT_FALSE(paste->isEnabled());
    // TearDown does not restore preferences, so the test puts this one back itself.
    theApp.preferences->UseSystemClipboard = true;
}

TEST_F(MainWindowRouting, UndoAndRedoReadTheNewestStepsName)
{
    QAction* undo = Action("actionUndo");
    QAction* redo = Action("actionRedo");
    ASSERT_NE(theApp.undoManager, nullptr);
    // Starts from an empty history, where both texts are the bare command names and both actions
    // are disabled.
    theApp.undoManager->Clear();
    window->UpdateUndoRedoTexts();
    EXPECT_EQ(undo->text(), QStringLiteral("Undo"));
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(redo->text(), QStringLiteral("Redo"));
    EXPECT_FALSE(redo->isEnabled());

    // The history reports its changes as events; the window follows them.
    theApp.undoManager->Push(new NamedStep(QStringLiteral("Move")));
    // Two steps, so the test can tell the newest name from the one below it.
    theApp.undoManager->Push(new NamedStep(QStringLiteral("Rotate")));
    sendLaserEvent(LE_UNDO_CHANGED);
    EXPECT_EQ(undo->text(), QStringLiteral("Undo Rotate"));
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());

    theApp.undoManager->Undo();
    sendLaserEvent(LE_UNDO_APPLIED); // without a tool: only the texts
    // Undo took back Rotate, the newest step. Rotate is now what Redo offers, and Move is the next
    // one to undo.
    EXPECT_EQ(undo->text(), QStringLiteral("Undo Move"));
    EXPECT_EQ(redo->text(), QStringLiteral("Redo Rotate"));
    EXPECT_TRUE(redo->isEnabled());
}

TEST_F(MainWindowRouting, ToolSettingsReachEveryPanelWithoutASender)
{
    CountingListener a;
    CountingListener b;
    theApp.toolModel.AddListener(&a);
    theApp.toolModel.AddListener(&b);
    EXPECT_TRUE(sendLaserEventArg(LE_TOOL_SETTINGS_CHANGED, nullptr));
    EXPECT_TRUE(sendLaserEvent(LE_TOOL_SETTINGS_CHANGED)); // a plain event: no sender either
    // The sender is passed on unchanged, and the panel that sent the change is told as well; it
    // has to compare the pointer itself if it wants to ignore its own change.
    EXPECT_TRUE(sendLaserEventArg(LE_TOOL_SETTINGS_CHANGED, &a));
    // Both listeners are local variables while the model is global, so they must be removed before
    // they go out of scope.
    theApp.toolModel.RemoveListener(&a);
    theApp.toolModel.RemoveListener(&b);
    // Three events, three entries: each listener is called once per event and in the order of
    // sending.
    const QList<void*> expected { nullptr, nullptr, &a };
    EXPECT_EQ(a.senders, expected);
    EXPECT_EQ(b.senders, expected);
}

TEST_F(MainWindowRouting, SelectionChangesRefreshTheSelectionActions)
{
    QAction* copy = Action("actionCopy");
    QAction* cut = Action("actionCut");
    QAction* del = Action("actionDelete");
    QAction* paste = Action("actionPaste");
    QAction* laser = Action("actionMove_Laser_to_Selection_Center");
    QAction* lockAspect = Action("actionLock_Aspect");
    // Without a device that talks to its machine the machine moves are hidden.
    RecordingProtocol protocol;
    theApp.protocol = &protocol;
    // Run after the protocol is set, so that the visibility of the machine moves is worked out
    // with a protocol present.
    window->ApplySimpleMode(false);
    // Gives Paste something to offer, so that further down the tool's refusal is what disables it.
    QGuiApplication::clipboard()->setText(QStringLiteral("words"));
    PermissionTool* tool = ShowView(true);
    SelectRectangle();

    EXPECT_TRUE(sendLaserEvent(LE_SELECTION_CHANGED));
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_TRUE(cut->isEnabled());
    EXPECT_TRUE(del->isEnabled());
    EXPECT_TRUE(paste->isEnabled());
    EXPECT_TRUE(lockAspect->isEnabled());

    // The tool refuses selection commands: Copy and the machine moves stay.
    tool->allows = false;
    // Sent in place of the selection event to show that a change of the shapes refreshes the same
    // actions.
    EXPECT_TRUE(sendLaserEvent(LE_SHAPES_CHANGED));
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_TRUE(laser->isEnabled());
    EXPECT_FALSE(cut->isEnabled());
    EXPECT_FALSE(del->isEnabled());
    EXPECT_FALSE(paste->isEnabled());
    EXPECT_FALSE(lockAspect->isEnabled());

    // A hidden design view allows nothing either.
    tool->allows = true;
    window->editWindow()->hide();
    window->UpdateSelectionActions();
    EXPECT_FALSE(cut->isEnabled());
    EXPECT_TRUE(copy->isEnabled());
    // The protocol is a local variable and this fixture's TearDown does not reset the pointer.
    theApp.protocol = nullptr;
}

TEST_F(MainWindowRouting, ModificationEventsMarkTheProjectAndItsPage)
{
    Project* project = window->project();
    ASSERT_NE(project, nullptr);
    ProjectPage* page = project->CurrentPage();
    ASSERT_NE(page, nullptr);
    // The quiet kind leaves the page's thumbnail alone.
    project->modified = false;
    page->thumbnailStale = false;
    EXPECT_TRUE(sendLaserEvent(LE_PROJECT_MODIFIED_QUIET));
    EXPECT_TRUE(project->modified);
    EXPECT_FALSE(page->thumbnailStale);
    // A modification starts the auto-save timer, unless the preference is zero or less, which
    // means no auto-save.
    EXPECT_TRUE(window->Documents().AutoSaveTimerRunning() || theApp.preferences->AutoSaveSeconds <= 0);
    // The casts give the braced list one plain type to deduce, and make the trace print the
    // event's number.
    for (const unsigned type : { unsigned(LE_SHAPES_CHANGED), unsigned(LE_PROJECT_MODIFIED),
             unsigned(LE_PROJECT_MODIFIED_NOREDRAW) }) {
        SCOPED_TRACE(type);
        project->modified = false;
        page->thumbnailStale = false;
        EXPECT_TRUE(sendLaserEvent(type));
        EXPECT_TRUE(project->modified);
        EXPECT_TRUE(page->thumbnailStale);
    }
}

TEST_F(MainWindowRouting, TheNumericToolbarShowsTheSelectionAtTheChosenAnchor)
{
    ShowView(true);
    SelectRectangle(50, 30); // bounds 40..60 by 25..35
    sendLaserEvent(LE_SELECTION_CHANGED);
    // The position fields count from the project's origin, not from the page's. With an offset of
    // (0, 0) the centre reads 50 and 30; any other offset is subtracted from that.
    const Point2 origin = window->ToolHost().ProjectOriginOffset();
    EXPECT_TRUE(window->NumericBar().SizeFields()->isEnabled());
    EXPECT_TRUE(window->NumericBar().Origin()->isEnabled());
    EXPECT_FLOAT_EQ(window->NumericBar().SizeFields()->xValue(), 20.0f);
    EXPECT_FLOAT_EQ(window->NumericBar().SizeFields()->yValue(), 10.0f);
    EXPECT_FLOAT_EQ(window->NumericBar().ScaleFields()->xValue(), 100.0f);
    EXPECT_EQ(window->NumericBar().ScaleFields()->findChild<QLabel*>(QStringLiteral("lblXPostfix"))->text(),
        QStringLiteral("%"));
    EXPECT_EQ(window->NumericBar().SizeFields()->findChild<QLabel*>(QStringLiteral("lblXPostfix"))->text(),
        QStringLiteral("mm"));
    // The selector starts at the centre.
    EXPECT_NEAR(window->NumericBar().PositionFields()->xValue(), 50.0f - origin.x, 1e-3);
    EXPECT_NEAR(window->NumericBar().PositionFields()->yValue(), 30.0f - origin.y, 1e-3);

    auto* left = window->NumericBar().Origin()->findChild<QRadioButton*>(QStringLiteral("rb_BL"));
    ASSERT_NE(left, nullptr);
    // Clicked rather than set from code, so the path from the radio button through the selector to
    // the fields is tested too.
    QTest::mouseClick(left, Qt::LeftButton);
    // The same box, read at another anchor: x goes from the centre 50 to the edge 40, and y from
    // 30 to 25. The size is not affected.
    EXPECT_NEAR(window->NumericBar().PositionFields()->xValue(), 40.0f - origin.x, 1e-3);
    EXPECT_NEAR(window->NumericBar().PositionFields()->yValue(), 25.0f - origin.y, 1e-3);

    // Mirrored in X the left anchor reads at the right edge; y stays.
    theApp.preferences->mirrorX = true;
    // The preference was set directly and no event was sent, so a further click on the same button
    // makes the fields read it. The anchor's x moves from 40 to the opposite edge at 60.
    QTest::mouseClick(left, Qt::LeftButton);
    EXPECT_NEAR(window->NumericBar().PositionFields()->xValue(), 60.0f - origin.x, 1e-3);
    EXPECT_NEAR(window->NumericBar().PositionFields()->yValue(), 25.0f - origin.y, 1e-3);
    // Set back by hand, because TearDown leaves the preferences as they are.
    theApp.preferences->mirrorX = false;

    // Nothing selected: the selector and the fields have nothing to show.
    window->SetSelection({});
    // The bar is refreshed by the event, so both steps are needed: first empty the selection, then
    // announce it.
    sendLaserEvent(LE_SELECTION_CHANGED);
    EXPECT_FALSE(window->NumericBar().Origin()->isEnabled());
    EXPECT_FALSE(window->NumericBar().SizeFields()->isEnabled());
    EXPECT_FALSE(Action("actionLock_Aspect")->isEnabled());
}

TEST_F(MainWindowRouting, NewAndOpenShowNoSizesOfTheShapesBefore)
{
    ShowView(true);
    const QString path = settings.filePath(QStringLiteral("empty.qnpj"));
    {
        // A project without shapes is saved as the file to open. The inner block matters: it
        // closes the file, so everything is written before LoadProject reads it.
        Project empty;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(empty.Save(&file, 1, QString()));
    }
    // Reads the text that the user sees rather than the stored value, since an old size would show
    // up there.
    const auto fieldText = [](QXYControl* fields, bool y) {
        return (y ? fields->yEntry() : fields->xEntry())->lineEdit()->text();
    };
    // Both ways of replacing a project have to pass the same checks. A failed ASSERT inside one of
    // these lambdas leaves only the lambda, so the checks that follow still run.
    const struct
    {
        const char* what;
        std::function<void()> replace;
    } cases[] = {
        { "New",
            [this] {
                ASSERT_TRUE(window->CloseProject());
                window->NewProject(false);
            } },
        { "Open", [this, &path] { ASSERT_TRUE(window->LoadProject(path, true, true)); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SelectRectangle(50, 30);
        sendLaserEvent(LE_SELECTION_CHANGED);
        // The old size has to be on display first, otherwise finding 0.000 later would prove
        // nothing.
        ASSERT_TRUE(fieldText(window->NumericBar().SizeFields(), false).startsWith(QStringLiteral("20.000")));
        c.replace();
        // The rectangle may be freed only now that the project has been replaced, because the old
        // selection pointed at it. The check that follows looks at the list's length and follows
        // no pointer.
        owned.clear();
        EXPECT_TRUE(window->Selection().shapes.isEmpty());
        EXPECT_FALSE(window->NumericBar().SizeFields()->isEnabled());
        for (QXYControl* fields :
            { window->NumericBar().SizeFields(), window->NumericBar().PositionFields() })
            for (const bool y : { false, true })
                EXPECT_TRUE(fieldText(fields, y).startsWith(QStringLiteral("0.000")))
                    << fieldText(fields, y).toStdString();
        // With nothing selected the scale rests at its neutral 100, not at 0 like the size and the
        // position.
        EXPECT_TRUE(
            fieldText(window->NumericBar().ScaleFields(), false).startsWith(QStringLiteral("100.000")));
    }
}

TEST_F(MainWindowRouting, TheToolbarOriginSelectorKeepsNoTitleAfterRetranslation)
{
    OriginWidget* origin = window->NumericBar().Origin();
    ALIGN_H h;
    ALIGN_V v;
    // Both results come back through reference parameters. The selector starts at centre and
    // centre.
    origin->alignment(h, v);
    EXPECT_EQ(h, ALIGN_HCENTER);
    EXPECT_EQ(v, ALIGN_VCENTER);
    // Retranslation writes the form's own texts again, so whatever the window changed after
    // setting up the form has to be applied once more: here the emptied group title and the Undo
    // text.
    window->retranslateUi();
    EXPECT_TRUE(origin->findChild<QGroupBox*>(QStringLiteral("grpOrigin"))->title().isEmpty());
    EXPECT_EQ(origin->frameShape(), QFrame::NoFrame);
    // The retranslated Undo text is the history's again.
    EXPECT_EQ(Action("actionUndo")->text(), QStringLiteral("Undo"));
}

TEST_F(MainWindowRouting, TheShapeButtonRunsItsCurrentToolAndTakesTheLastPicked)
{
    ShowView(true);
    MultiActionButton* shapes = window->Tools().ShapeButton();
    EXPECT_EQ(shapes->currentAction(), Action("actionRectangle"));
    EXPECT_EQ(shapes->menuActions().size(), 8);
    // At this spot near the button's top left corner, a click runs the current action and does not
    // open the menu.
    QTest::mouseClick(shapes, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(window->ToolMode(), 3);
    // Star is triggered as an action and not picked from the button's menu, and the button still
    // adopts it along with its tool tip.
    Action("actionStar")->trigger();
    EXPECT_EQ(window->ToolMode(), 9);
    EXPECT_EQ(shapes->currentAction(), Action("actionStar"));
    EXPECT_EQ(shapes->toolTip(), Action("actionStar")->toolTip());
    // Goes back to another mode first, so that the 9 checked at the end has to come from the
    // click.
    window->SetToolMode(1);
    QTest::mouseClick(shapes, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(window->ToolMode(), 9);
}

TEST_F(MainWindowRouting, PaddingTypedWithinAThousandthOfTheStoredValueIsNotStored)
{
    DockOptionsPanel* dock = window->findChild<DockOptionsPanel*>(QStringLiteral("dockOptions"));
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->parentWidget(), window->findChild<QToolBar*>(QStringLiteral("tbDocking")));
    theApp.preferences->DockPadding = 1.5f;
    // Copies the stored padding into the field, so the typing starts from a field that agrees with
    // the preference.
    window->SyncToolbarOptions();
    QLineEdit* text = dock->paddingField()->lineEdit();
    text->selectAll();
    // The finished entry is 0.0005 away from the stored 1.5, which is less than 0.001, so the
    // preference stays at 1.5. The 2.5 typed below is a whole 1 away and is stored.
    QTest::keyClicks(text, QStringLiteral("1.5005"));
    EXPECT_FLOAT_EQ(theApp.preferences->DockPadding, 1.5f);
    text->selectAll();
    QTest::keyClicks(text, QStringLiteral("2.5"));
    EXPECT_FLOAT_EQ(theApp.preferences->DockPadding, 2.5f);
}

TEST_F(MainWindowRouting, ADrawnRectangleEnablesTheSelectionCommandsAndShowsItsSize)
{
    // Large enough for the drag below, 160 by 100 pixels, to fit inside the design view.
    window->resize(1400, 900);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EditWindow* view = window->editWindow();
    QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
    // A shortcut fires only in an active window, and not every platform makes a test window
    // active. In that case the action is triggered directly, since the key is not what this test
    // is about.
    if (window->ToolMode() != 3) Action("actionRectangle")->trigger();
    ASSERT_EQ(window->ToolMode(), 3);
    const QPoint from = view->rect().center() - QPoint(80, 50);
    const QPoint to = view->rect().center() + QPoint(80, 50);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    // Moves in eight equal steps, because a tool follows the mouse through move events and not
    // through the release alone. The first step goes 20 pixels to the right, and the eighth ends
    // exactly on the release point.
    for (int i = 1; i <= 8; ++i)
        QTest::mouseMove(view, from + (to - from) * i / 8);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    // Lets queued work run, so that the shape and the selection are settled before they are read.
    QCoreApplication::processEvents();

    QList<Shape*> shapes;
    window->project()->ListCurrentPageShapes(shapes, false);
    ASSERT_EQ(shapes.size(), 1);
    // Whether the drawn shape ends up selected is not tested here; the commands checked below just
    // need a selection.
    if (window->Selection().shapes.isEmpty()) window->SetSelection(shapes);
    QCoreApplication::processEvents();
    for (const char* name : { "actionCopy", "actionCut", "actionDelete", "actionFlip_Horizontal",
             "actionGrid_Array", "actionLock_Selected_Shapes" })
        EXPECT_TRUE(Action(name)->isEnabled()) << name;
    // Nothing in the selection is locked, so there is nothing to unlock.
    EXPECT_FALSE(Action("actionUnlock_Selected_Shapes")->isEnabled());
    // The size in millimetres depends on the view's zoom, so the fields are compared with the
    // selection's own bounds and not with fixed numbers.
    const Rect2 bounds = window->Selection().GetBounds();
    EXPECT_GT(bounds.width, 0.0f);
    EXPECT_NEAR(window->NumericBar().SizeFields()->xValue(), bounds.width, 1e-3);
    EXPECT_NEAR(window->NumericBar().SizeFields()->yValue(), bounds.height, 1e-3);
    EXPECT_TRUE(window->NumericBar().SizeFields()->isEnabled());
    EXPECT_TRUE(Action("actionUndo")->isEnabled());
    // The blank after Undo shows that a step's name follows; with an empty history the text is
    // just the word.
    EXPECT_TRUE(Action("actionUndo")->text().startsWith(QStringLiteral("Undo ")));

    const QImage picture = window->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    // The picture is written only when this variable names a folder; an unset variable reads as
    // empty and skips the file.
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(picture.save(QDir(folder).filePath(QStringLiteral("main-window-selection.png"))));
    }
}

} // namespace

TEST_F(MainWindowRouting, FlipAndRotateTurnOnlyTheUnlockedShapesAboutTheSelection)
{
    ShowView(true);
    RectShape* free = SelectRectangle(50, 30); // 40..60 by 25..35
    // The second call adds to the selection, which now spans 40..100. Its centre, x = 70, is the
    // axis for the flip.
    RectShape* locked = SelectRectangle(90, 30); // 80..100 by 25..35
    locked->SetFlag(Shape::Locked, true);
    // A copy, since the checks below compare the locked shape's transform with its state before
    // both commands.
    const Matrix2 lockedBefore = locked->Transform;
    // Sent after the lock was set, so the actions are refreshed for one free and one locked shape.
    EXPECT_TRUE(sendLaserEvent(LE_SELECTION_CHANGED));

    // Mirrored about the whole selection (x = 70): the free one lands at 90.
    ASSERT_TRUE(Action("actionFlip_Horizontal")->isEnabled());
    Action("actionFlip_Horizontal")->trigger();
    // The free shape's centre was at 50, which is 20 left of the axis at 70, so it lands 20 to the
    // right of it.
    EXPECT_NEAR(free->GetBounds().x + free->GetBounds().width / 2, 90.0f, 1e-3f);
    // The locked shape still counts towards the axis but does not move itself. Comparing where a
    // point off the origin lands would notice a shift, a turn or a mirroring in x.
    EXPECT_EQ(locked->Transform.Map(Point2(1, 0)), lockedBefore.Map(Point2(1, 0)));

    // A quarter turn about the selection's centre makes the free one 10 wide.
    window->RotateSelection(1.5707963f);
    EXPECT_NEAR(free->GetBounds().width, 10.0f, 1e-3f);
    EXPECT_NEAR(free->GetBounds().height, 20.0f, 1e-3f);
    EXPECT_EQ(locked->Transform.Map(Point2(1, 0)), lockedBefore.Map(Point2(1, 0)));
}

TEST_F(MainWindowRouting, AToolsToolbarGetsAColumnOfItsOwnOnTheLeft)
{
    ShowView(true);
    auto* bar = new QToolBar(QStringLiteral("tbNodeTools"));
    window->ToolHost().AddToolToolBar(bar);
    EXPECT_EQ(window->toolBarArea(bar), Qt::LeftToolBarArea);
    // A break in front of the bar starts a new column, so the tool's buttons don't get squeezed in
    // behind the bars already there.
    EXPECT_TRUE(window->toolBarBreak(bar));
}

TEST_F(MainWindowRouting, TheNodeToolsToolbarGetsTheIconSizeOfTheOthers)
{
    ShowView(true);
    window->editWindow()->toolFactory = &CreateToolForMode;
    window->SetToolMode(19);
    auto* nodeTools = window->findChild<QToolBar*>(QStringLiteral("tbNodeTools"));
    ASSERT_TRUE(nodeTools);
    // A default QSize is -1 by -1. If no other bar with actions were found, the check for at least
    // 16 would fail instead of comparing with nothing.
    QSize others;
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        if (bar != nodeTools && !bar->actions().isEmpty()) others = bar->iconSize();
    EXPECT_GE(others.width(), 16);
    EXPECT_EQ(nodeTools->iconSize(), others);
    // Leaves the node tool while the window is still whole, so its tool bar is not left for the
    // window's destruction.
    window->SetToolMode(1);
}

TEST_F(MainWindowRouting, TheSettingsCommandsOpenTheSettingsWindowWithTheMachineSessionAsItsHost)
{
    ShowView(true);
    // The cast makes both sides pointers to the same base class; the base part of an object need
    // not start at the object's own address.
    EXPECT_EQ(SettingsHost::current(), static_cast<SettingsHost*>(&window->Machine()));
    for (const char* name : { "actionSettingsMenu", "actionSettingsTool" }) {
        QString title;
        // Has to be queued before the action is triggered, because trigger returns only after the
        // dialog has closed. The timer fires inside the dialog's own event loop, notes the class
        // name and rejects the dialog, which lets trigger return.
        QTimer::singleShot(0, [&title] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) {
                    // The class name is taken from the meta object, so the test does not need the
                    // dialog's header.
                    title = dialog->metaObject()->className();
                    dialog->reject();
                }
        });
        Action(name)->trigger();
        EXPECT_EQ(title, QStringLiteral("AppSettingsDialog")) << name;
    }
}

// The window's key filter wired to the machine control and the G-code list,
// the edit keys of the tool bar's number fields, and the display state.
namespace {

// A shown, active window with a recording protocol attached. Machine moves end up as text lines in
// protocol.calls, where a test can compare them.
class MainWindowKeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        window = std::make_unique<MainWindow>();
        window->show();
        // Window shortcuts are delivered only to the active window.
        QApplication::setActiveWindow(window.get());
        theApp.protocol = &protocol;
        ToolSettings& tools = theApp.toolModel.settings();
        // These values come back in the recorded calls: a step of 10 at speed 25 to the right
        // reads JogXY 10 0 25 0 0. With continuous jogging off, a key press makes one step of
        // fixed length.
        tools.setXYJogDistance(10, nullptr);
        tools.setXYJogSpeed(25, nullptr);
        tools.setContinuousJog(false, nullptr);
        // Nothing editable holds the focus.
        window->setFocus();
        QCoreApplication::processEvents();
        // Comes last, so that calls made while the window was set up and activated do not count as
        // a test's own.
        protocol.calls.clear();
    }
    void TearDown() override
    {
        // Detached before the window is destroyed, so that its destruction sends nothing to the
        // protocol. Resetting the tool model drops the jog values from SetUp.
        theApp.protocol = nullptr;
        theApp.toolModel.Reset();
        window.reset();
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }
    // A keypad key as the toolkit delivers it to the widget with the focus.
    static void Keypad(QWidget* target, QEvent::Type type, Qt::Key key, bool autoRepeat = false)
    {
        // Works for the digit keys only, whose codes are consecutive: Key_6 minus Key_0 gives the
        // text 6.
        const QString text = QString::number(key - Qt::Key_0);
        // The keypad modifier is what sets these digits apart from the ones in the top row.
        QKeyEvent event(type, key, Qt::KeypadModifier, text, autoRepeat);
        QApplication::sendEvent(target, &event);
    }
    QWidget* Focus() const
    {
        // Without a focused widget the keys go to the window itself, so the tests don't depend on
        // the platform granting the focus.
        return QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
    }

    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    RecordingProtocol protocol;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowKeyboardTest, KeypadDigitsStepTheMachineButFiveNeverJogs)
{
    // A digit's place on the keypad gives its direction: 6 is +x, 8 is +y, and 1 goes back on both
    // axes. The 5 sits in the middle and has no direction, which the null call stands for.
    const struct
    {
        Qt::Key key;
        const char* call;
    } rows[] = { { Qt::Key_6, "JogXY 10 0 25 0 0" }, { Qt::Key_1, "JogXY -10 -10 25 0 0" },
        { Qt::Key_8, "JogXY 0 10 25 0 0" }, { Qt::Key_5, nullptr } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        protocol.calls.clear();
        Keypad(Focus(), QEvent::KeyPress, row.key);
        Keypad(Focus(), QEvent::KeyRelease, row.key);
        // The whole list is compared, so a press and its release together must give exactly one
        // move.
        if (row.call)
            EXPECT_EQ(protocol.moves(), QStringList({ row.call }));
        else
            EXPECT_TRUE(protocol.moves().isEmpty()) << protocol.calls.join(", ").toStdString();
    }
}

TEST_F(MainWindowKeyboardTest, TheFindKeysOfTheOperationsListRunTheGCodeSearch)
{
    QList<int> searches;
    // Replaces the real search with a recorder; the number passed tells the kind of search: 0 for
    // find, 1 for next and 2 for previous.
    window->Machine().GCodeList().findInGCode = [&searches](int which) { searches << which; };
    auto* list = window->findChild<QListView*>(QStringLiteral("listOperations"));
    ASSERT_NE(list, nullptr);
    list->setFocus();
    QCoreApplication::processEvents();
    for (QKeySequence::StandardKey key :
        { QKeySequence::Find, QKeySequence::FindNext, QKeySequence::FindPrevious }) {
        // Takes the first key that the platform binds to the command, so the test follows the
        // platform and not a fixed key.
        const QKeyCombination combination = QKeySequence(key)[0];
        QKeyEvent event(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
        QApplication::sendEvent(list, &event);
    }
    EXPECT_EQ(searches, QList<int>({ 0, 1, 2 }));
}

// The edit keys typed in a number field of the tool bar act on the field:
// Ctrl+A selects its text, Ctrl+Z takes back its typing; the window's shapes
// and history stay as they were.
TEST_F(MainWindowKeyboardTest, EditKeysInTheToolBarsNumberFieldsActOnTheField)
{
    Project* project = window->project();
    ASSERT_NE(project, nullptr);
    auto square = [](float x) {
        auto* p = new PathShape;
        for (const Point2& c :
            { Point2 { x, 0 }, Point2 { x + 10, 0 }, Point2 { x + 10, 10 }, Point2 { x, 10 } })
            p->AddVert(c);
        // Four lines over four points. The remainder closes the outline: for i = 3 the line runs
        // from point 3 back to point 0.
        for (int i = 0; i < 4; ++i)
            p->AddPrim(Prim::Line, i, (i + 1) % 4);
        p->SetLayer(theApp.layers.value(2));
        return p;
    };
    Shape* first = square(0);
    // These shapes go into the project, unlike those of SelectRectangle, because Select All
    // collects what the project holds.
    project->AddShape(first, true);
    project->AddShape(square(20), true);
    // Puts the selection back to one of the two shapes, so that a Select All reaching the window
    // would show up as two.
    auto selectFirst = [&] {
        window->SetSelection({ first });
        QCoreApplication::processEvents();
    };

    // Outside a field the window's Select All takes every shape.
    selectFirst();
    window->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::processEvents();
    // A precondition for the rest: if the shortcut never fired here, the fields would seem to hold
    // the keys back without doing so.
    ASSERT_EQ(window->Selection().shapes.size(), 2) << "the test needs the window's shortcut to fire";

    auto* rotate = window->findChild<QNumEdit*>(QStringLiteral("rotateField"));
    auto* position = window->findChild<QXYControl*>(QStringLiteral("positionFields"));
    ASSERT_TRUE(rotate && position);
    const QList<QNumEntry*> xy = position->findChildren<QNumEntry*>();
    ASSERT_FALSE(xy.isEmpty());
    // Two different kinds of number field, each represented by the widget that takes the keyboard
    // focus.
    const std::pair<const char*, QWidget*> fields[] = {
        { "Rotate", rotate->spinBox() },
        { "XPos", xy.first() },
    };
    for (const auto& [name, field] : fields) {
        SCOPED_TRACE(name);
        selectFirst();
        ASSERT_TRUE(field->isEnabled());
        field->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), field);
        auto* edit = field->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        UndoManager& history = UndoManager::Instance();
        // Without a step in the history, a Ctrl+Z that slipped through to the window would change
        // nothing and go unnoticed.
        ASSERT_TRUE(history.CanUndo()) << "the window's Select All left a step to take back";
        const QString lastStep = history.UndoText();

        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->Selection().shapes, QList<Shape*> { first });
        EXPECT_EQ(edit->selectedText(), edit->text());

        // The field's text is still selected, so this digit replaces all of it.
        QTest::keyClicks(field, QStringLiteral("1"));
        const QString typed = edit->text();
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_NE(edit->text(), typed) << "the field took back its typing";
        // If the window had undone a step, there would now be one to redo.
        EXPECT_FALSE(history.CanRedo()) << "the window's history was not taken back";
        EXPECT_EQ(history.UndoText(), lastStep);
        EXPECT_EQ(window->Selection().shapes, QList<Shape*> { first });
    }
}

TEST_F(MainWindowKeyboardTest, TheMonitorCountsAsOffUnlessTheDisplayIsOn)
{
    // Only 1 counts as on. The 2 is not zero and still counts as off, so a simple test for
    // non-zero would not do.
    const struct
    {
        int state;
        bool off;
    } rows[] = { { 0, true }, { 1, false }, { 2, true } };
    for (const auto& row : rows) {
        window->Machine().SetDisplayState(row.state);
        EXPECT_EQ(window->Machine().MonitorOff(), row.off) << row.state;
    }
}

} // namespace

// The hotkey manager over the real form: defaults, the user's file and the
// tool tips.
namespace {

class MainWindowHotkeysTest : public ::testing::Test
{
protected:
    // Creates no window, in contrast to the other fixtures. The user's hotkey file is read during
    // construction, so a test must be able to write it before calling Open.
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
    }
    void TearDown() override
    {
        window.reset();
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }
    void Open() { window = std::make_unique<MainWindow>(); }
    // Needs a window to have been opened once. The table itself outlives the window, and tests
    // look into it after the window is gone.
    HotkeyManager& hotkeys() const { return *TheHotkeyTable; }
    // Asks the hotkey table and not the window, so null means that the action is not registered
    // there, even if the window has one by that name.
    QAction* Action(const char* name) const { return hotkeys().FindActionByName(QLatin1String(name)); }
    void WriteUserFile(const QByteArray& json) const
    {
        QFile file(settings.filePath("hotkeys.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
    // Exports the shortcuts and reads the file back. The export holds just the entries that differ
    // from the defaults, so an empty object means nothing was changed.
    QJsonObject Saved() const
    {
        const QString path = settings.filePath("export.qnhk");
        EXPECT_TRUE(hotkeys().SaveShortcuts(path));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowHotkeysTest, AFreshInstallHasTheFormDefaultsAndSavesNothing)
{
    Open();
    ASSERT_NE(TheHotkeyTable, nullptr);
    EXPECT_EQ(Action("actionRectangle")->shortcut(), QKeySequence("Ctrl+R"));
    EXPECT_EQ(hotkeys().FindAction(QKeySequence("Ctrl+Z")), Action("actionUndo"));
    EXPECT_TRUE(Saved().isEmpty());
    // The construction took the dock keys away before the defaults were taken.
    for (const char* name : { "actionDock_Left", "actionDock_Right", "actionDock_Up", "actionDock_Down" }) {
        ASSERT_NE(Action(name), nullptr) << name;
        EXPECT_FALSE(hotkeys().HasDefault(Action(name))) << name;
    }
    for (const char* name :
        { "actionView_Style", "actionCapture_Camera_Image", "actionSave_Processed_Bitmap" })
        EXPECT_EQ(Action(name), nullptr) << name;
    // The arrangement bar forms no group of its own, while the File menu does.
    EXPECT_EQ(hotkeys().groups.count("tbArrangement"), 0u);
    EXPECT_EQ(hotkeys().groups.count("menu_File"), 1u);
    // Folded into the arrangement bar, but found through its menu.
    EXPECT_NE(Action("actionFlip_Vertical"), nullptr);
}

TEST_F(MainWindowHotkeysTest, TheUsersFileIsAppliedAtConstruction)
{
    // One entry of each kind: a changed key, a key removed by an empty text, and a key for a
    // command that has no default.
    WriteUserFile(R"({"actionRectangle": "Ctrl+Shift+Q", "action_Save": "", "actionDock_Left": "Alt+F9"})");
    Open();
    EXPECT_EQ(Action("actionRectangle")->shortcut(), QKeySequence("Ctrl+Shift+Q"));
    EXPECT_TRUE(Action("action_Save")->shortcut().isEmpty());
    EXPECT_EQ(Action("actionDock_Left")->shortcut(), QKeySequence("Alt+F9"));
    // The old default was released with the change and is not left behind as a second key for the
    // same action.
    EXPECT_EQ(hotkeys().FindAction(QKeySequence("Ctrl+R")), nullptr);
    EXPECT_TRUE(Action("actionRectangle")->toolTip().contains("Create Rectangle (Ctrl+Shift+Q)"));
    const QJsonObject saved = Saved();
    EXPECT_EQ(saved.size(), 3);
    // The fallback x would appear if the entry were missing or not a text, so an empty result
    // shows that the removal itself was saved.
    EXPECT_EQ(saved.value("action_Save").toString("x"), "");

    // The defaults come back, and the dock command loses its key again.
    hotkeys().SyncShortcuts();
    EXPECT_EQ(Action("action_Save")->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_TRUE(Action("actionDock_Left")->shortcut().isEmpty());
    EXPECT_TRUE(Saved().isEmpty());
}

TEST_F(MainWindowHotkeysTest, ToolTipsNameTheCurrentKeys)
{
    Open();
    QAction* rectangle = Action("actionRectangle");
    EXPECT_TRUE(rectangle->toolTip().contains("Create Rectangle (Ctrl+R)"));
    EXPECT_TRUE(rectangle->toolTip().contains("Shift + Drag to make a square"));
    // A brace left in the tip would mean that a placeholder for a key was not filled in.
    EXPECT_FALSE(rectangle->toolTip().contains(u'{'));
    hotkeys().SetShortcut(rectangle, QKeySequence("Alt+Shift+R"));
    EXPECT_TRUE(rectangle->toolTip().contains("Create Rectangle (Alt+Shift+R)"));

    QAction* zoomIn = Action("actionZoom_In");
    EXPECT_EQ(zoomIn->toolTip(), "Zoom In (Ctrl+=)");
    hotkeys().SetShortcut(zoomIn, QKeySequence());
    // Without a key the brackets go too, and no empty pair is left behind the name.
    EXPECT_EQ(zoomIn->toolTip(), "Zoom In");
}

TEST_F(MainWindowHotkeysTest, TheEditorsNamesAndSearch)
{
    Open();
    // The view-style entries sit in no menu, but the editor names them too.
    auto* filled = window->findChild<QAction*>("actionView_Filled_Smooth");
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(hotkeys().ActionDisplayName(filled), "Filled / Smooth");
    EXPECT_EQ(hotkeys().ActionDisplayName(Action("action_Save")), "Save");
    // The underscore belongs to the object name actionSave_As; the same words with a blank do not
    // find the action.
    EXPECT_FALSE(hotkeys().SearchActions("Save As").contains(Action("actionSave_As")));
    EXPECT_TRUE(hotkeys().SearchActions("Save_As").contains(Action("actionSave_As")));
}

TEST_F(MainWindowHotkeysTest, ANewWindowStartsFromItsOwnActions)
{
    Open();
    // Set in the running window and not written to the user's file, so the next window must start
    // from Ctrl+R again.
    hotkeys().SetShortcut(Action("actionRectangle"), QKeySequence("F8"));
    window.reset();
    EXPECT_TRUE(hotkeys().registeredActions.isEmpty());
    Open();
    EXPECT_EQ(Action("actionRectangle")->shortcut(), QKeySequence("Ctrl+R"));

    // An older window going away leaves the newer one's actions alone.
    auto newer = std::make_unique<MainWindow>();
    window.reset();
    ASSERT_NE(Action("actionRectangle"), nullptr);
    // The name alone would not tell the two windows apart, but the action's parent does.
    EXPECT_EQ(Action("actionRectangle")->parent(), newer.get());
    newer.reset();
    EXPECT_TRUE(hotkeys().registeredActions.isEmpty());
}

} // namespace

// The help's hotkey page lists the machine's keys as the window binds them.
TEST_F(MainWindowHotkeysTest, TheHelpListsTheMachineKeysTheWindowBinds)
{
    Open();
    // Opened after the window, so the window's actions and their keys exist when the page is
    // built.
    HelpDialog help;
    const QString page = help.findChild<QTextBrowser*>(QStringLiteral("textBrowser_1"))->toPlainText();
    for (const char* name :
        { "actionStop_Laser", "actionPause_Laser", "actionStartLaser", "actionSend_to_Laser",
            "actionFrame_Laser", "actionRubber_Band_Frame_Laser", "actionJog_Laser_Left",
            "actionJog_Laser_Right", "actionJog_Laser_Down", "actionJog_Laser_Up" }) {
        auto* action = window->findChild<QAction*>(QLatin1String(name));
        ASSERT_NE(action, nullptr) << name;
        // The portable form does not change with platform or language, which keeps the comparison
        // with the page's text stable.
        const QString keys = action->shortcut().toString(QKeySequence::PortableText);
        // Each text contains the empty text, so an action without a key would pass the next check
        // without being listed.
        ASSERT_FALSE(keys.isEmpty()) << name;
        EXPECT_TRUE(page.contains(keys)) << name << " " << keys.toStdString();
    }
    // This key is bound by a shortcut object and not by an action, so the loop above does not
    // reach it. The page has to give it under both names, Break and Pause.
    auto* stopKey = window->findChild<QShortcut*>(QStringLiteral("stopKeyShortcut"));
    ASSERT_NE(stopKey, nullptr);
    EXPECT_EQ(stopKey->key(), QKeySequence(QStringLiteral("Ctrl+Pause")));
    EXPECT_TRUE(page.contains("Ctrl+Break (Ctrl+Pause)"));
}
