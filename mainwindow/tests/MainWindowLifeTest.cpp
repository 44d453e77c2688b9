#include "mainwindow/MainWindow.h"
#include "mainwindow/tests/WindowTestShapes.h"

#include "CoreGui/laser/Protocol.h"
#include "app/BuildInfo.h"
#include "app/Preferences.h"
#include "app/SingleInstance.h"
#include "app/UserDeviceDef.h"
#include "app/Version.h"
#include "app/widgets/FileDialogs.h"
#include "app/widgets/InputHold.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "machine/LocalCommandPort.h"
#include "machine/widgets/CNCControlDock.h"
#include "mainwindow/AutoSaveFiles.h"
#include "mainwindow/DockPanels.h"
#include "mainwindow/QuitOnTerminate.h"
#include "mainwindow/ScreenHash.h"
#include "mainwindow/document/DocumentSession.h"
#include "mainwindow/machine/JobControlLink.h"
#include "mainwindow/machine/MachineSession.h"
#include "mainwindow/machine/WindowCommandPort.h"
#include "mainwindow/tests/UserFolderSandbox.h"
#include "mainwindow/window/FirstShow.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "testsupport/ScriptedMessageBoxResponders.h"
#include "ui/widgets/HelpDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QNetworkDatagram>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QUdpSocket>
#include <QWindow>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A G-code machine whose stream a test starts and stops by hand.
class StreamingProtocol : public Protocol_Dummy
{
public:
    bool AllowComms() override { return talks; }
    bool CanCommunicate() override { return talks; }
    bool IsBusy() override { return busy; }
    bool ControllerAnswered() override { return answered; }
    bool ControllerHasAnswered() override { return answered || answeredBefore; }
    bool Stop(int) override
    {
        ++stops;
        if (stopEndsStream) busy = false;
        return true;
    }
    bool talks = true;
    bool busy = false;
    bool answered = true;
    // It answered once and fell silent since.
    bool answeredBefore = false;
    // A stop that ends the stream at once, as the controller's reset does.
    bool stopEndsStream = false;
    int stops = 0;
};

class ScriptedChooser : public FileDialogResponder
{
public:
    QStringList answer(const FileDialogRequest&) override
    {
        return replies.isEmpty() ? QStringList() : QStringList { replies.takeFirst() };
    }
    QStringList replies;
};

class MainWindowLifeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        sandbox.emplace(QDir(dir.path()));
        SetMessageBoxResponder(&answers);
        SetFileDialogResponder(&chooser);
        window = std::make_unique<MainWindow>();
    }
    void TearDown() override
    {
        window.reset();
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
        theApp.mainWindowClosing = false;
        SetFirstInstance(true);
        SetFileDialogResponder(nullptr);
        SetMessageBoxResponder(nullptr);
        sandbox.reset();
    }

    QString file(const QString& name) const { return dir.filePath(name); }
    Project* project() const { return window->project(); }
    Preferences& prefs() const { return *theApp.preferences; }
    template<typename T> T* child(const char* name) const
    {
        return window->findChild<T*>(QLatin1String(name));
    }
    QStringList asked() const
    {
        QStringList titles;
        for (const MessageRequest& r : answers.requests)
            titles << r.title;
        return titles;
    }

    void ModifyProject()
    {
        project()->AddShape(Square(0, 10), true);
        project()->modified = true;
    }
    // A saved project of one square under the name, then a fresh project.
    QString SaveProjectAs(const QString& name)
    {
        ModifyProject();
        const QString path = file(name);
        chooser.replies << path;
        EXPECT_TRUE(window->SaveProject(true, false));
        window->NewProject(false);
        return path;
    }
    void ShowWindow()
    {
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The program's next start as the first instance, by a user past the
    // start-up questions that come before the offer of a backup; what
    // follows the checks is not run.
    void NextStart()
    {
        window.reset();
        theApp.mainWindowClosing = false;
        window = std::make_unique<MainWindow>();
        prefs().TelemetryLastMsgVersion = GetAppVersion().text;
        if (prefs().DeviceList.isEmpty()) prefs().DeviceList.append(new UserDeviceDef);
        window->Startup().scheduleTask = [](int, std::function<void()>) {};
        SetFirstInstance(true);
        answers.requests.clear();
    }
    // At the next start the project's backup (the work of a copy that
    // auto-saved it: four shapes) is offered, and Yes opens it under the
    // project's own name.
    void ExpectBackupOfferedAndRestored(const QString& projectPath)
    {
        NextStart();
        answers.reply = 0;
        window->runStartupChecks();
        EXPECT_EQ(asked(), QStringList { "Restore File Found" });
        EXPECT_TRUE(answers.requests.value(0).text.endsWith("\nProject: " + projectPath));
        EXPECT_EQ(project()->fileName, projectPath);
        EXPECT_EQ(project()->CountPageShapes(), 4);
    }

    // The window's command port on a free port, answering to a client socket.
    void OpenPort()
    {
        ASSERT_TRUE(window->Machine().CommandPort().Open(0));
        ASSERT_TRUE(client.bind(QHostAddress::LocalHost, 0));
        window->Machine().CommandPort().Port()->SetReplyPort(client.localPort());
    }
    void Send(const QByteArray& datagram)
    {
        client.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost),
            window->Machine().CommandPort().Port()->LocalPort());
        // The datagram crosses loopback outside any event loop.
        for (int i = 0; i < 2000 && !window->Machine().CommandPort().Port()->Socket()->hasPendingDatagrams();
             ++i)
            QThread::msleep(5);
    }
    QByteArray Command(const QByteArray& datagram)
    {
        Send(datagram);
        window->readCommandData();
        return NextReply();
    }
    QByteArray NextReply(int waitMs = 10000)
    {
        if (!client.hasPendingDatagrams() && !client.waitForReadyRead(waitMs)) return {};
        return client.receiveDatagram().data();
    }
    // The runtime folder of another session of the user (another login).
    QString AnotherSessionsRuntime() const
    {
        const QString folder = file(QStringLiteral("another-session-runtime"));
        QDir().mkpath(folder);
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return folder;
    }

    QTemporaryDir dir;
    std::optional<UserFolderSandbox> sandbox;
    RecordingMessageBoxResponder answers;
    ScriptedChooser chooser;
    std::unique_ptr<MainWindow> window;
    QUdpSocket client;
};

} // namespace

// ---- Closing.

TEST_F(MainWindowLifeTest, StreamingAnsweredNoKeepsTheWindowAndTheJobAndStoresNothing)
{
    StreamingProtocol protocol;
    // The window outlives this protocol: it must not find it at its end.
    const auto forgetProtocol = qScopeGuard([] { theApp.protocol = nullptr; });
    protocol.busy = true;
    theApp.protocol = &protocol;
    ShowWindow();
    answers.reply = 1; // "&No"

    EXPECT_FALSE(window->close());
    EXPECT_EQ(asked(), QStringList { "Confirm Close" });
    EXPECT_EQ(answers.requests.first().text,
        "You are currently streaming to your device. Are you sure you want to close?");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(protocol.stops, 0);
    EXPECT_TRUE(prefs().WindowState.isEmpty());
    EXPECT_EQ(prefs().WindowSizeX, -1.0f);
    EXPECT_TRUE(prefs().WindowScreenHash.isEmpty());
    EXPECT_FALSE(theApp.mainWindowClosing);

    // Yes closes, and without a modified project nothing else is asked.
    answers.requests.clear();
    answers.reply = 0;
    EXPECT_TRUE(window->close());
    EXPECT_EQ(asked(), QStringList { "Confirm Close" });
    EXPECT_FALSE(window->isVisible());

    // A machine that does not stream is closed without the question.
    protocol.busy = false;
    answers.requests.clear();
    ShowWindow();
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(answers.requests.isEmpty());

    // Nor does a port where no controller ever answered, busy as its link's
    // set-up queries keep it.
    protocol.busy = true;
    protocol.answered = false;
    ShowWindow();
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(answers.requests.isEmpty());

    // A controller that answered and fell silent mid-job may still be
    // cutting: the question comes as for any running job.
    protocol.answeredBefore = true;
    answers.reply = 1;
    ShowWindow();
    EXPECT_FALSE(window->close());
    EXPECT_EQ(asked(), QStringList { "Confirm Close" });
    answers.reply = 0;
    EXPECT_TRUE(window->close());
}

TEST_F(MainWindowLifeTest, ClosingMaximisedStoresTheNormalGeometry)
{
    ShowWindow();
    // The first show fits the window into the screen; smaller still, so
    // that maximising changes its size.
    window->resize(window->size() - QSize(60, 60));
    const QSize restored = window->size();
    window->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->isMaximized() && window->geometry().size() != restored; }, 10000));
    const QRect normal = window->normalGeometry();
    ASSERT_NE(normal.size(), window->geometry().size()) << "the test needs a restored size of its own";

    EXPECT_TRUE(window->close());
    EXPECT_TRUE(prefs().WindowIsMaximized);
    const qreal ratio = window->screen()->devicePixelRatio();
    EXPECT_EQ(prefs().WindowSizeX, float(int(normal.width() * ratio)));
    EXPECT_EQ(prefs().WindowSizeY, float(int(normal.height() * ratio)));
    EXPECT_EQ(prefs().WindowScale, float(window->devicePixelRatioF()));
    EXPECT_EQ(prefs().WindowScreenHash, ScreenHash(window->screen()));
}

TEST_F(MainWindowLifeTest, PositionIsKeptRelativeToTheAvailableAreaLessTheFrame)
{
    ShowWindow();
    const QPoint target = window->screen()->availableGeometry().topLeft() + QPoint(40, 30);
    window->move(target);
    // Not asserted: a window manager may place it a little otherwise.
    (void)QTest::qWaitFor([&] { return window->frameGeometry().topLeft() == target; }, 10000);
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    const QRect area = window->screen()->availableGeometry();
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(prefs().WindowIsMaximized);
    // Placing the window again at the area's corner plus the frame and the
    // stored offset gives the same client position: nothing creeps per run.
    const QPoint placed = area.topLeft()
        + QPoint(frame.width() - client.width(), frame.height() - client.height())
        + QPoint(int(prefs().WindowPosX), int(prefs().WindowPosY));
    EXPECT_EQ(placed, client.topLeft());
    EXPECT_EQ(prefs().WindowSizeX, float(client.width()));
}

TEST_F(MainWindowLifeTest, CancelledProjectQuestionKeepsTheWindowWithTheLayoutAlreadyStored)
{
    ModifyProject();
    ShowWindow();
    answers.reply = -1; // Escape: "&Cancel"

    EXPECT_FALSE(window->close());
    EXPECT_EQ(asked(), QStringList { "Save Project?" });
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(project()->modified);
    EXPECT_EQ(project()->CountPageShapes(), 1);
    EXPECT_EQ(prefs().WindowState, window->saveState(0));
    EXPECT_FALSE(prefs().WindowState.isEmpty());
    EXPECT_GT(prefs().WindowSizeX, 0.0f);
    EXPECT_GT(prefs().WindowSizeY, 0.0f);
    EXPECT_EQ(prefs().WindowScreenHash.size(), 24);
    EXPECT_FALSE(theApp.mainWindowClosing) << "the window goes on in full";
}

// File > Exit closes through the window's QWindow; a window manager's close
// of it while "Save Project?" waits (a title-bar close, or the desktop's
// own) reaches the window as Qt delivers it once past the question's
// modality. It is no answer: the window stays and the question's answer
// acts.
TEST_F(MainWindowLifeTest, AWindowManagersCloseWhileTheProjectQuestionWaitsIsIgnored)
{
    class CloseDuringTheQuestion : public MessageBoxResponder
    {
    public:
        explicit CloseDuringTheQuestion(QWidget& window)
            : window(window)
        {
        }
        int answer(const MessageRequest& request) override
        {
            titles << request.title;
            if (QWindow* handle = window.windowHandle()) {
                QCloseEvent close;
                QCoreApplication::sendEvent(handle, &close);
                QCoreApplication::processEvents();
            }
            shownAfterTheClose
                = window.isVisible() && window.windowHandle() && window.windowHandle()->handle();
            return reply;
        }
        QWidget& window;
        int reply = 2;
        QStringList titles;
        bool shownAfterTheClose = false;
    };

    ModifyProject();
    ShowWindow();
    QAction* exit = child<QAction>("actionExit");
    ASSERT_TRUE(exit);
    CloseDuringTheQuestion during(*window);
    SetMessageBoxResponder(&during);
    const auto answerAsBefore = qScopeGuard([this] { SetMessageBoxResponder(&answers); });

    during.reply = 2; // "&Cancel"
    exit->trigger();
    EXPECT_EQ(during.titles, QStringList { "Save Project?" });
    EXPECT_TRUE(during.shownAfterTheClose);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(project()->modified);
    EXPECT_EQ(project()->CountPageShapes(), 1);
    EXPECT_FALSE(theApp.mainWindowClosing);

    const QString path = file(QStringLiteral("late.qnpj"));
    chooser.replies << path;
    during.titles.clear();
    during.reply = 0; // "&Save"
    exit->trigger();
    EXPECT_EQ(during.titles, QStringList { "Save Project?" });
    EXPECT_TRUE(during.shownAfterTheClose);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(window->isVisible()) << "the answer closes the window";
}

TEST_F(MainWindowLifeTest, AcceptedCloseStoresTheVisiblePanelsInTheCurrentDevice)
{
    UserDeviceDef device;
    theApp.currentDevice = &device;
    ShowWindow();
    window->controlDock()->hide();
    QMap<QString, bool> visible;
    for (auto it = dockPanels.cbegin(); it != dockPanels.cend(); ++it)
        visible.insert(it.key(), it.value()->isVisible());
    ASSERT_TRUE(visible.value("DockState_JobControl"));

    EXPECT_TRUE(window->close());
    EXPECT_TRUE(theApp.mainWindowClosing);
    for (auto it = visible.cbegin(); it != visible.cend(); ++it) {
        bool stored = !it.value();
        const QByteArray key = it.key().toLatin1();
        EXPECT_TRUE(ReadJsonBool(device.Settings, QLatin1StringView(key), stored)) << key.constData();
        EXPECT_EQ(stored, it.value()) << key.constData();
    }

    // A hidden window's panels say nothing about the user's choice.
    device.Settings = {};
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(device.Settings.isEmpty());
}

TEST_F(MainWindowLifeTest, ATerminationWhileStreamingStopsTheJobAndAsksNothing)
{
    StreamingProtocol protocol;
    const auto forgetProtocol = qScopeGuard([] { theApp.protocol = nullptr; });
    protocol.busy = true;
    protocol.stopEndsStream = true;
    theApp.protocol = &protocol;
    ModifyProject();
    ShowWindow();
    InstallQuitOnTerminate(window.get());

    ::raise(SIGTERM);
    QElapsedTimer clock;
    clock.start();
    while (window->isVisible() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    EXPECT_TRUE(TerminationRequested());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(asked().isEmpty()) << asked().join(", ").toStdString();
    EXPECT_EQ(protocol.stops, 1);
}

// A job that runs the event loop for its progress holds the project's
// shapes: a termination meanwhile closes the window once the job is over.
TEST_F(MainWindowLifeTest, ATerminationDuringAJobWaitsForTheJob)
{
    ModifyProject();
    ShowWindow();
    InstallQuitOnTerminate(window.get());
    {
        const InputHold job;
        ::raise(SIGTERM);
        QElapsedTimer clock;
        clock.start();
        while (!TerminationRequested() && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(TerminationRequested());
        // The request closed every window in the same handler that marked
        // it: the job runs on, and its window with it.
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->isVisible());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);
    EXPECT_TRUE(asked().isEmpty()) << asked().join(", ").toStdString();
}

TEST_F(MainWindowLifeTest, CloseAsksAndForceCloseSkipsEveryQuestionYetTheDestructorStillSaves)
{
    int deviceClosed = 0;
    window->Machine().closeCurrentDevice = [&] { ++deviceClosed; };
    StreamingProtocol protocol;
    // The window outlives this protocol: it must not find it at its end.
    const auto forgetProtocol = qScopeGuard([] { theApp.protocol = nullptr; });
    protocol.busy = true;
    theApp.protocol = &protocol;
    ModifyProject();
    ShowWindow();
    OpenPort();

    // Refused when asked whether the command is the user's: nothing happens.
    answers.reply = -1;
    EXPECT_EQ(Command("CLOSE"), "!");
    EXPECT_EQ(Command("FORCECLOSE"), "!");
    EXPECT_EQ(asked(), (QStringList { "Close Quenmark?", "End Quenmark?" }));
    EXPECT_TRUE(window->isVisible());

    // "CLOSE" closes the ordinary way: both questions, and Cancel keeps it.
    answers.requests.clear();
    answers.byTitle = { { "Close Quenmark?", 0 }, { "End Quenmark?", 0 } };
    answers.reply = -1; // Escape: "&No", the stream goes on
    EXPECT_EQ(Command("CLOSE"), "OK");
    EXPECT_EQ(asked(), (QStringList { "Close Quenmark?", "Confirm Close" }));
    EXPECT_TRUE(window->isVisible());

    // In the running event loop, as in the program; a close question would
    // keep the loop running until the guard ends it.
    answers.requests.clear();
    Send("FORCECLOSE");
    QTimer::singleShot(0, window.get(), [this] { window->readCommandData(); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(20000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(NextReply(), "OK");
    EXPECT_EQ(asked(), QStringList { "End Quenmark?" }) << "only whether it is the user's command";
    answers.requests.clear();
    EXPECT_TRUE(window->isVisible()) << "no close event: only the event loop ends";
    EXPECT_TRUE(prefs().WindowState.isEmpty());

    const QString prefsFile = file(QStringLiteral("settings/prefs.ini"));
    QFile::remove(prefsFile);
    window.reset();
    EXPECT_TRUE(answers.requests.isEmpty());
    EXPECT_TRUE(QFile::exists(prefsFile));
    EXPECT_EQ(deviceClosed, 1);
}

// ---- The command port in the window.

TEST_F(MainWindowLifeTest, ModalDialogsAndModelessToolsLeaveOnlyPingAnswered)
{
    const QString path = SaveProjectAs(QStringLiteral("tool.qnpj"));
    StreamingProtocol protocol;
    // The window outlives this protocol: it must not find it at its end.
    const auto forgetProtocol = qScopeGuard([] { theApp.protocol = nullptr; });
    theApp.protocol = &protocol;
    ShowWindow();
    OpenPort();
    EXPECT_EQ(Command("STATUS"), "OK");

    QDialog dialog(window.get());
    dialog.setModal(true);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    EXPECT_EQ(Command("PING"), "OK");
    EXPECT_EQ(Command("STATUS"), "!");
    dialog.close();

    auto* tool = new QDialog;
    window->OpenModelessTool(tool, {}, [](int) {});
    EXPECT_EQ(Command(HandOverMessage(path)), "!");
    EXPECT_TRUE(project()->fileName.isEmpty());
    EXPECT_EQ(Command("PING"), "OK");
    tool->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(Command("STATUS"), "OK");
}

TEST_F(MainWindowLifeTest, HandedOverProjectWithCapitalExtensionOpensAndIsRemembered)
{
    const QString saved = SaveProjectAs(QStringLiteral("box.qnpj"));
    const QString path = file(QStringLiteral("BOX.QNPJ"));
    ASSERT_TRUE(QFile::copy(saved, path));
    prefs().RecentFiles.clear();
    OpenPort();

    // The user refuses: the open project stays.
    answers.reply = -1;
    EXPECT_EQ(Command(HandOverMessage(path)), "!");
    EXPECT_EQ(asked(), QStringList { "Open File?" });
    EXPECT_TRUE(answers.requests.value(0).text.contains(path));
    EXPECT_TRUE(project()->fileName.isEmpty());

    answers.requests.clear();
    answers.reply = 0;
    EXPECT_EQ(Command(HandOverMessage(path)), "OK");
    EXPECT_EQ(asked(), QStringList { "Open File?" });
    EXPECT_EQ(project()->fileName, path);
    EXPECT_EQ(project()->CountPageShapes(), 1);
    EXPECT_EQ(prefs().RecentFiles.value(0), path);

    // Forced: unsaved changes go without a question but the user's word on
    // the command, and nothing is remembered.
    ModifyProject();
    prefs().RecentFiles.clear();
    answers.requests.clear();
    EXPECT_EQ(Command("FORCELOAD:" + saved.toUtf8()), "OK");
    EXPECT_EQ(asked(), QStringList { "Discard Changes and Open File?" });
    EXPECT_EQ(project()->fileName, saved);
    EXPECT_EQ(project()->CountPageShapes(), 1);
    EXPECT_TRUE(prefs().RecentFiles.isEmpty());
}

TEST_F(MainWindowLifeTest, WithoutADeviceTheTickStillReadsTheHandOver)
{
    ASSERT_EQ(theApp.protocol, nullptr);
    const QString path = SaveProjectAs(QStringLiteral("tick.qnpj"));
    OpenPort();
    Send(HandOverMessage(path));
    // Nothing calls the read but the window's own 250 ms tick.
    EXPECT_EQ(NextReply(0), QByteArray());
    ASSERT_TRUE(QTest::qWaitFor([&] { return project()->fileName == path; }, 10000));
    EXPECT_EQ(NextReply(), "OK");
}

namespace {

// A second start's hand-over, from a thread of its own while this one runs
// the window: true when the window answered "OK" (the start ends with 0).
bool HandOverFrom(const QString& socket, const QString& path)
{
    std::future<bool> done = std::async(std::launch::async, [=] {
        return ForwardToRunningInstance({ "Quenmark", path }, true, socket, HandOverReplyWaitMs);
    });
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
    return done.get();
}

} // namespace

// A second start while the window shows a dialog: the window answers at once
// (the start ends with 0) and keeps the file; it opens once the dialog
// closes (a question, Ctrl+O's file dialog, the set-up of the open project),
// or at once where the dialog gives way to it, as to its own Open Project
// (the set-up of a new project shown at every start without a file, either
// form of it, and the notes of a first start).
TEST_F(MainWindowLifeTest, AFileHandedOverWhileADialogIsOpenOpensOnceItClosesOrWhereItGivesWay)
{
    const QString path = SaveProjectAs(QStringLiteral("handed.qnpj"));
    const QString socket = file(QStringLiteral("handover.socket"));
    ASSERT_TRUE(window->Machine().CommandPort().ListenForHandOver(socket));
    RegisterHelpDialogs();
    // The set-up runs as the program runs it, modally.
    const auto savedSetup = DocumentSession::runProjectSetupDialog;
    const auto restoreSetup = qScopeGuard([&] { DocumentSession::runProjectSetupDialog = savedSetup; });
    DocumentSession::runProjectSetupDialog = [](QDialog& dialog) { return dialog.exec(); };
    ShowWindow();
    QAction* notes = child<QAction>("actionHelp_and_Notes");
    ASSERT_NE(notes, nullptr);
    // The dialog the window shows; the one it runs modally is the active one.
    const struct
    {
        const char* name;
        std::function<void()> run;
        bool givesWay;
    } cases[] = {
        { "a question",
            [this] {
                QDialog question(window.get());
                question.exec();
            },
            false },
        { "the set-up of the open project", [this] { window->OpenProjectEditDialog(false); }, false },
        { "the set-up of a new project",
            [this] {
                prefs().SimpleProjectSetting = false;
                window->NewProjectSetup();
            },
            true },
        { "the step-by-step set-up of a new project",
            [this] {
                prefs().SimpleProjectSetting = true;
                window->NewProjectSetup();
            },
            true },
        { "the notes of a first start", [notes] { notes->trigger(); }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window->NewProject(false);
        bool handed = false;
        bool keptWhileOpen = false;
        bool openWhileOpen = false;
        bool closedByTheTest = false;
        QTimer::singleShot(0, window.get(), [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            handed = HandOverFrom(socket, path);
            if (c.givesWay) {
                // Closed by itself once the file is open; else, long after,
                // by the test.
                if (!QTest::qWaitFor([&] { return QApplication::activeModalWidget() != dialog; }, 30000)) {
                    closedByTheTest = true;
                    dialog->close();
                }
                return;
            }
            keptWhileOpen = QTest::qWaitFor(
                [&] { return window->Machine().CommandPort().KeptHandOvers() == QStringList { path }; },
                10000);
            openWhileOpen = project()->fileName == path;
            // The user closes it.
            dialog->close();
        });
        c.run();
        EXPECT_TRUE(handed) << "the second start was answered \"OK\"";
        if (c.givesWay) {
            EXPECT_FALSE(closedByTheTest) << "the dialog gave way";
            EXPECT_EQ(project()->fileName, path) << "opened in the dialog's place";
        } else {
            EXPECT_TRUE(keptWhileOpen);
            EXPECT_FALSE(openWhileOpen) << "nothing opens under a dialog";
            EXPECT_TRUE(QTest::qWaitFor([&] { return project()->fileName == path; }, 10000));
        }
        EXPECT_EQ(project()->CountPageShapes(), 1);
        EXPECT_TRUE(window->Machine().CommandPort().KeptHandOvers().isEmpty());
        EXPECT_EQ(prefs().RecentFiles.value(0), path);
    }
}

// The same project handed over while the window has it open, and busy: it is
// brought forward there, not read again over its changes, and no second
// window opens it.
TEST_F(MainWindowLifeTest, AProjectHandedOverThatIsOpenHereIsBroughtForwardNotReadAgain)
{
    const QString path = SaveProjectAs(QStringLiteral("open.qnpj"));
    const QString socket = file(QStringLiteral("handover.socket"));
    ASSERT_TRUE(window->Machine().CommandPort().ListenForHandOver(socket));
    ShowWindow();
    ASSERT_TRUE(window->LoadProject(path, true, true));
    ModifyProject();
    const Project* open = project();
    answers.requests.clear();
    bool handed = false;
    QTimer::singleShot(0, window.get(), [&] {
        handed = HandOverFrom(socket, file(QStringLiteral("./open.qnpj")));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !window->Machine().CommandPort().KeptHandOvers().isEmpty(); }, 10000));
        QApplication::activeModalWidget()->close();
    });
    QDialog dialog(window.get());
    dialog.exec();
    EXPECT_TRUE(handed);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window->Machine().CommandPort().KeptHandOvers().isEmpty(); }, 10000));
    EXPECT_EQ(project(), open);
    EXPECT_TRUE(project()->modified);
    EXPECT_EQ(project()->CountPageShapes(), 2);
    EXPECT_TRUE(answers.requests.isEmpty()) << asked().join(", ").toStdString();
}

// Two or three "START"s in one poll put up one question and one start; the
// others are refused ("!") while that start still runs its questions.
TEST_F(MainWindowLifeTest, StartsInOnePollAskOnceAndStartOnce)
{
    StreamingProtocol protocol;
    // The window outlives this protocol: it must not find it at its end.
    const auto forgetProtocol = qScopeGuard([] { theApp.protocol = nullptr; });
    theApp.protocol = &protocol;
    OpenPort();
    int starts = 0;
    QList<QByteArray> duringStart;
    // The start's own questions run the event loop, and with it the window's
    // next polls.
    window->Machine().Commands().startCurrentJob = [&] {
        ++starts;
        window->readCommandData();
        duringStart << NextReply();
    };
    Send("START");
    Send("START");
    Send("START");
    window->readCommandData();
    EXPECT_EQ(NextReply(), "OK");
    EXPECT_EQ(NextReply(), "!");
    ASSERT_TRUE(QTest::qWaitFor([&] { return starts > 0; }, 10000));
    EXPECT_EQ(duringStart, QList<QByteArray> { "!" });
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(asked(), QStringList { "Start the Job?" });
    EXPECT_TRUE(answers.requests.value(0).text.contains(QStringLiteral("another user")));
}

// ---- First show and the command line.

TEST(MainWindowArgumentsTest, TheLastPositionalArgumentIsTheFileToOpen)
{
    const struct
    {
        QStringList arguments;
        QString file;
    } cases[] = {
        { { "Quenmark" }, "" },
        { { "Quenmark", "/p/a.qnpj" }, "/p/a.qnpj" },
        { { "Quenmark", "--prefsdir", "/cfg", "/p/a.qnpj" }, "/p/a.qnpj" },
        { { "Quenmark", "--prefsdir", "/cfg" }, "" },
        { { "Quenmark", "--prefsdir" }, "" },
        { { "Quenmark", "-d", "--prefsdir" }, "" },
        { { "Quenmark", "/p/a.qnpj", "/p/b.svg" }, "/p/b.svg" },
        { { "Quenmark", "-P" }, "-P" },
        { { "Quenmark", "-d", "-l", "-p", "--forcenew" }, "" },
        { { "Quenmark", "/p/a.qnpj", "-d" }, "/p/a.qnpj" },
        // The folder of "--prefsdir" is never the file, even when it looks like an option.
        { { "Quenmark", "--prefsdir", "--forcenew", "/p/a.qnpj" }, "/p/a.qnpj" },
        { { "Quenmark", "--prefsdir", "/p/a.qnpj" }, "" },
        { { "Quenmark", "--memory-diagnostic" }, "" },
        { { "Quenmark", "/p/a.qnpj", "--memory-diagnostic=inject" }, "/p/a.qnpj" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileFromArguments(c.arguments), c.file) << c.arguments.join(' ').toStdString();
}

TEST_F(MainWindowLifeTest, FirstShowOpensTheFileOfTheCommandLine)
{
    const QString path = SaveProjectAs(QStringLiteral("start.qnpj"));
    prefs().RecentFiles.clear();
    window->RunFirstShow({ "Quenmark", "--prefsdir", file(QStringLiteral("settings")) });
    EXPECT_TRUE(project()->fileName.isEmpty());

    window->RunFirstShow({ "Quenmark", "-d", path });
    EXPECT_EQ(project()->fileName, path);
    EXPECT_EQ(prefs().RecentFiles.value(0), path);

    // A missing file is reported by the load, and start-up goes on.
    window->RunFirstShow({ "Quenmark", file(QStringLiteral("gone.qnpj")) });
    EXPECT_EQ(asked(), QStringList { "Project not found" });
}

TEST_F(MainWindowLifeTest, CrashBackupIsOfferedOnceAndOnlyToTheFirstInstance)
{
    const QString backup = SaveProjectAs(QStringLiteral("home/Documents/AutoSave_1f.qnpj"));
    QByteArray backupBytes;
    {
        QFile f(backup);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        backupBytes = f.readAll();
    }
    const QString restore = AutoSaveFiles::RestoreFilePath(theApp.settingsDir);
    const auto writeRestore = [&](const QString& projectPath) {
        QFile f(restore);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(AutoSaveFiles::RestoreText(projectPath, backup));
        QFile b(backup);
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
        b.write(backupBytes);
    };
    const struct
    {
        bool firstInstance;
        int reply;
        bool asked;
        bool loaded;
        // Loaded, the record stays until the project is written again;
        // declined, it stays marked, and the backup for the next auto-save
        // of its project to replace.
        bool declined;
    } cases[] = {
        { true, 0, true, true, false },
        { true, 1, true, false, true },
        { true, -1, true, false, true }, // Escape, or the box closed
        { false, 0, false, false, false },
    };
    // A user past the other start-up checks; what follows them is not run.
    prefs().TelemetryLastMsgVersion = GetAppVersion().text;
    prefs().DeviceList.append(new UserDeviceDef);
    window->Startup().scheduleTask = [](int, std::function<void()>) {};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstInstance ? c.reply : -2);
        // The last case's project goes as a close takes it, with the backup
        // it took over.
        if (project()) project()->modified = false;
        ASSERT_TRUE(window->CloseProject());
        window->NewProject(false);
        answers.requests.clear();
        answers.reply = c.reply;
        SetFirstInstance(c.firstInstance);
        writeRestore(QStringLiteral("<untitled>"));
        window->runStartupChecks();
        EXPECT_EQ(asked(), c.asked ? QStringList { "Restore File Found" } : QStringList());
        if (c.asked) {
            EXPECT_TRUE(answers.requests.first().text.endsWith("\nProject: <untitled>"));
        }
        EXPECT_EQ(project()->CountPageShapes(), c.loaded ? 1 : 0);
        if (c.loaded) {
            // Never saved: Save must ask for a name, not write "<untitled>".
            EXPECT_TRUE(project()->fileName.isEmpty());
            EXPECT_TRUE(project()->modified);
        }
        const QList<AutoSaveFiles::RestoreRecord> records = AutoSaveFiles::ReadRestoreRecords(restore);
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records[0].declined, c.declined);
        QFile left(backup);
        EXPECT_TRUE(left.open(QIODevice::ReadOnly) && left.readAll() == backupBytes);
        // Not offered again, however often the program starts.
        if (c.declined) {
            answers.requests.clear();
            window->runStartupChecks();
            EXPECT_TRUE(answers.requests.isEmpty());
            EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(restore), records);
        }
    }

    // A restore file whose backup is gone asks nothing and goes.
    SetFirstInstance(true);
    answers.requests.clear();
    writeRestore(file(QStringLiteral("lost.qnpj")));
    QFile::remove(backup);
    window->runStartupChecks();
    EXPECT_TRUE(answers.requests.isEmpty());
    EXPECT_FALSE(QFile::exists(restore));
}

namespace {

QByteArray ContentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the next start is given: nothing, the project that was open when the
// last run was ended (a double-click on it), or another project.
enum class StartArgument
{
    None,
    SameProject,
    OtherProject,
};

struct NextStartCase
{
    const char* name;
    StartArgument argument;
    bool restore;
};

class NextStartTest : public MainWindowLifeTest, public ::testing::WithParamInterface<NextStartCase>
{
};

} // namespace

// The last run was ended by a termination with unsaved work, which went to
// the backup. Whatever the next start opens first, the start-up checks offer
// that backup, and nothing writes over it before the answer.
TEST_P(NextStartTest, TheTerminationBackupIsOfferedWhateverTheStartOpened)
{
    const NextStartCase& c = GetParam();
    const QString work = SaveProjectAs(QStringLiteral("work.qnpj"));
    const QString other = SaveProjectAs(QStringLiteral("other.qnpj"));

    // The last run: the project open, two squares drawn since its save.
    ASSERT_TRUE(window->LoadProject(work, true, true));
    project()->AddShape(Square(20, 10), true);
    project()->AddShape(Square(40, 10), true);
    project()->modified = true;
    ShowWindow();
    InstallQuitOnTerminate(window.get());
    ::raise(SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);
    const QString restore = AutoSaveFiles::RestoreFilePath(theApp.settingsDir);
    const QString backup = AutoSaveFiles::ProjectBackupPath(work);
    QString namedProject, namedBackup;
    ASSERT_TRUE(AutoSaveFiles::ReadRestoreFile(restore, namedProject, namedBackup));
    EXPECT_EQ(namedProject, work);
    EXPECT_EQ(namedBackup, backup);
    const QByteArray restoreBytes = ContentOf(restore);
    const QByteArray backupBytes = ContentOf(backup);

    // The next start, past the other start-up questions.
    window.reset();
    theApp.mainWindowClosing = false;
    window = std::make_unique<MainWindow>();
    prefs().TelemetryLastMsgVersion = GetAppVersion().text;
    prefs().DeviceList.append(new UserDeviceDef);
    window->Startup().scheduleTask = [](int, std::function<void()>) {};
    answers.requests.clear();
    answers.reply = c.restore ? 0 : 1;
    QStringList arguments { QStringLiteral("Quenmark") };
    QString opened;
    if (c.argument == StartArgument::SameProject) opened = work;
    if (c.argument == StartArgument::OtherProject) opened = other;
    if (!opened.isEmpty()) arguments << opened;
    window->RunFirstShow(arguments);
    ASSERT_NE(project(), nullptr);
    EXPECT_EQ(project()->fileName, opened);
    EXPECT_TRUE(asked().isEmpty()) << "the checks come after the file";
    // Opening the file closed the start's empty project, and an auto-save
    // comes before the checks: neither touched what the last run left.
    project()->modified = true;
    window->Documents().DoAutoSave();
    project()->modified = false;
    EXPECT_EQ(ContentOf(restore), restoreBytes);
    EXPECT_EQ(ContentOf(backup), backupBytes);

    QTRY_VERIFY_WITH_TIMEOUT(!answers.requests.isEmpty(), 10000);
    EXPECT_EQ(asked(), QStringList { "Restore File Found" });
    EXPECT_TRUE(answers.requests.first().text.endsWith("\nProject: " + work));
    // A loaded backup keeps its record until its project is written again:
    // a crash before that still finds it. A declined one keeps it marked.
    const QList<AutoSaveFiles::RestoreRecord> left = AutoSaveFiles::ReadRestoreRecords(restore);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].declined, !c.restore);
    if (c.restore) {
        EXPECT_EQ(project()->CountPageShapes(), 3);
        EXPECT_EQ(project()->fileName, work);
        EXPECT_TRUE(project()->modified);
        // Saved, the work is in its own file and the backup has gone.
        ASSERT_TRUE(window->SaveProject(false, false));
        EXPECT_FALSE(QFile::exists(backup));
        EXPECT_FALSE(QFile::exists(restore));
        ASSERT_TRUE(window->LoadProject(work, false, false));
        EXPECT_EQ(project()->CountPageShapes(), 3);
    } else {
        EXPECT_EQ(ContentOf(backup), backupBytes);
        EXPECT_EQ(project()->fileName, opened);
        EXPECT_EQ(project()->CountPageShapes(), opened.isEmpty() ? 0 : 1);
        EXPECT_FALSE(project()->modified);
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, NextStartTest,
    ::testing::Values(NextStartCase { "WithTheProjectRestored", StartArgument::SameProject, true },
        NextStartCase { "WithTheProjectDeclined", StartArgument::SameProject, false },
        NextStartCase { "WithAnotherProjectRestored", StartArgument::OtherProject, true },
        NextStartCase { "WithAnotherProjectDeclined", StartArgument::OtherProject, false },
        NextStartCase { "WithNoFileRestored", StartArgument::None, true },
        NextStartCase { "WithNoFileDeclined", StartArgument::None, false }),
    [](const ::testing::TestParamInfo<NextStartCase>& info) { return std::string(info.param.name); });

// A new user's first start: the start-up checks make the machine, the new
// project's setup is accepted as it comes, and nothing is drawn. There is
// nothing to keep: a termination then leaves no backup.
TEST_F(MainWindowLifeTest, AnUntouchedNewProjectIsNotModified)
{
    prefs().TelemetryLastMsgVersion = GetAppVersion().text;
    window->Startup().openStartupDeviceManager = [](QWidget*) {};
    window->Startup().runStartupDialog = [](QDialog&) { return 1; }; // the dummy machine
    std::vector<std::function<void()>> now;
    window->Startup().scheduleTask = [&](int delayMs, std::function<void()> task) {
        if (delayMs == 0) now.push_back(std::move(task));
    };
    const auto savedSetup = DocumentSession::runProjectSetupDialog;
    const auto restoreSetup = qScopeGuard([&] { DocumentSession::runProjectSetupDialog = savedSetup; });
    int setups = 0;
    DocumentSession::runProjectSetupDialog = [&](QDialog& dialog) {
        ++setups;
        dialog.accept();
        return dialog.result();
    };
    ASSERT_NE(project(), nullptr);
    EXPECT_FALSE(project()->modified) << "made";
    ShowWindow();
    window->runStartupChecks();
    ASSERT_EQ(prefs().DeviceList.size(), 1);
    EXPECT_FALSE(project()->modified) << "the machine made";
    for (const auto& task : std::exchange(now, {}))
        task();
    EXPECT_EQ(setups, 1);
    EXPECT_FALSE(project()->modified) << "set up";
    window->Machine().JobControl().SelectStartupDevice();
    QCoreApplication::processEvents();
    EXPECT_FALSE(project()->modified) << "on screen with its device";

    InstallQuitOnTerminate(window.get());
    ::raise(SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);
    EXPECT_FALSE(QFile::exists(AutoSaveFiles::RestoreFilePath(theApp.settingsDir)));
    EXPECT_TRUE(asked().isEmpty()) << asked().join(", ").toStdString();
}

TEST_F(MainWindowLifeTest, RestoreFileWithAnEmptyLineIsOnlyRemoved)
{
    // A user past the other start-up checks; what follows them is not run.
    prefs().TelemetryLastMsgVersion = GetAppVersion().text;
    prefs().DeviceList.append(new UserDeviceDef);
    window->Startup().scheduleTask = [](int, std::function<void()>) {};
    SetFirstInstance(true);
    const QString restore = AutoSaveFiles::RestoreFilePath(theApp.settingsDir);
    for (const QByteArray& text :
        { QByteArray("\n/some/backup.qnpj\n"), QByteArray("/a.qnpj\n\n"), QByteArray("only one line") }) {
        SCOPED_TRACE(text.constData());
        {
            QFile f(restore);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        answers.requests.clear();
        window->runStartupChecks();
        EXPECT_TRUE(answers.requests.isEmpty());
        EXPECT_FALSE(QFile::exists(restore));
    }
}

namespace {

// The handler of a termination ends the open box as cancelled, from within
// the box's own event loop: here the signal comes while the box waits, and
// the box returns its Escape answer once the window has closed.
class SignalDuringTheQuestion : public MessageBoxResponder
{
public:
    SignalDuringTheQuestion(int signal, QWidget& window)
        : signal(signal)
        , window(window)
    {
    }
    int answer(const MessageRequest& request) override
    {
        titles << request.title;
        ::raise(signal);
        QElapsedTimer clock;
        clock.start();
        while (window.isVisible() && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return request.escapeIndex;
    }
    int signal;
    QWidget& window;
    QStringList titles;
};

bool SignalIgnored(int signal)
{
    struct sigaction now
    {
    };
    sigaction(signal, nullptr, &now);
    return now.sa_handler == SIG_IGN;
}

} // namespace

// A log-out or shut-down while "Restore File Found" waits is no answer: the
// backup and its record stay, and the next start asks again.
TEST_F(MainWindowLifeTest, ATerminationWhileTheRestoreQuestionWaitsKeepsBothFiles)
{
    const QString work = SaveProjectAs(QStringLiteral("work.qnpj"));
    const QString backup = AutoSaveFiles::ProjectBackupPath(work);
    {
        Project crashed;
        for (int i = 0; i < 3; ++i)
            crashed.AddShape(Square(20.0f * float(i), 10), true);
        ASSERT_TRUE(crashed.Save(backup, 1, QString()));
    }
    const QString restore = AutoSaveFiles::RestoreFilePath(theApp.settingsDir);
    {
        QFile f(restore);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(AutoSaveFiles::RestoreText(work, backup));
    }
    const QByteArray restoreBytes = ContentOf(restore);
    const QByteArray backupBytes = ContentOf(backup);
    for (const int signal : { SIGTERM, SIGINT, SIGHUP }) {
        SCOPED_TRACE(signal);
        // Started under nohup or in a shell's background: that signal stays ignored.
        if (SignalIgnored(signal)) continue;
        NextStart();
        ShowWindow();
        InstallQuitOnTerminate(window.get());
        SignalDuringTheQuestion during(signal, *window);
        SetMessageBoxResponder(&during);
        window->RunFirstShow({ QStringLiteral("Quenmark"), work });
        QTRY_VERIFY_WITH_TIMEOUT(!during.titles.isEmpty(), 30000);
        SetMessageBoxResponder(&answers);
        EXPECT_EQ(during.titles, QStringList { "Restore File Found" });
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(ContentOf(restore), restoreBytes);
        EXPECT_EQ(ContentOf(backup), backupBytes);
    }

    // The next start asks again, and Yes brings the work back.
    NextStart();
    answers.reply = 0;
    window->runStartupChecks();
    EXPECT_EQ(asked(), QStringList { "Restore File Found" });
    EXPECT_EQ(project()->CountPageShapes(), 3);
    EXPECT_EQ(project()->fileName, work);
    EXPECT_EQ(ContentOf(restore), restoreBytes) << "kept until the project is written again";
}

// A restore file names any file on its second line: one that is no backup
// of the auto-save (the project itself, another project) is neither offered,
// nor taken over, nor removed by a later save.
TEST_F(MainWindowLifeTest, ARestoreFileNamingNoBackupLeavesThatFileAlone)
{
    const QString walk = SaveProjectAs(QStringLiteral("walk1.qnpj"));
    const QString other = SaveProjectAs(QStringLiteral("other.qnpj"));
    prefs().TelemetryLastMsgVersion = GetAppVersion().text;
    prefs().DeviceList.append(new UserDeviceDef);
    window->Startup().scheduleTask = [](int, std::function<void()>) {};
    SetFirstInstance(true);
    const QString restore = AutoSaveFiles::RestoreFilePath(theApp.settingsDir);
    const struct
    {
        QString project;
        QString named;
    } cases[] = {
        { walk, walk },
        { walk, other },
        { QStringLiteral("<untitled>"), other },
    };
    int saves = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named.toStdString());
        window->NewProject(false);
        const QByteArray bytes = ContentOf(c.named);
        ASSERT_FALSE(bytes.isEmpty());
        {
            QFile f(restore);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(AutoSaveFiles::RestoreText(c.project, c.named));
        }
        answers.requests.clear();
        answers.reply = 0; // Yes to anything asked
        window->runStartupChecks();
        EXPECT_TRUE(asked().isEmpty()) << asked().join(", ").toStdString();
        EXPECT_FALSE(QFile::exists(restore));
        EXPECT_EQ(project()->CountPageShapes(), 0);

        // Ctrl+S on the project the start left, and a save under a name.
        ModifyProject();
        chooser.replies << file(QStringLiteral("saved%1.qnpj").arg(++saves));
        child<QAction>("action_Save")->trigger();
        EXPECT_TRUE(QFile::exists(file(QStringLiteral("saved%1.qnpj").arg(saves))));
        EXPECT_EQ(ContentOf(c.named), bytes);
    }
}

// Two copies of the program run, each with a project of its own that it
// auto-saved. The first is killed; the second saves and closes. A first
// start while the first copy still runs leaves its backup alone; after the
// kill, the next start offers it and Yes brings it back.
TEST_F(MainWindowLifeTest, AKilledCopysBackupIsOfferedAfterAnotherCopySavedAndClosed)
{
    const QString a = SaveProjectAs(QStringLiteral("a.qnpj"));
    const QString b = SaveProjectAs(QStringLiteral("b.qnpj"));
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QM_AUTOSAVE_COPY_ROOT"), dir.path());
    env.insert(QStringLiteral("QM_AUTOSAVE_COPY_PROJECT"), a);
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=AutoSaveCopyChild.AutoSavesAndWaitsToBeKilled") });
    ASSERT_TRUE(first.waitForStarted(30000));
    const auto killFirst = qScopeGuard([&] {
        first.kill();
        first.waitForFinished(30000);
    });
    QByteArray said;
    while (!said.contains("auto-saved") && first.state() == QProcess::Running)
        if (first.waitForReadyRead(1000)) said += first.readAllStandardOutput();
    ASSERT_TRUE(said.contains("auto-saved")) << said.constData();
    const QString firstBackup = AutoSaveFiles::ProjectBackupPath(a);
    const QByteArray firstBytes = ContentOf(firstBackup);
    ASSERT_FALSE(firstBytes.isEmpty());

    // The second copy: no offer of its own, an auto-save, a save and a close.
    SetFirstInstance(false);
    ASSERT_TRUE(window->LoadProject(b, true, true));
    ModifyProject();
    window->Documents().DoAutoSave();
    const QString restore = AutoSaveFiles::RestoreFilePath(theApp.settingsDir);
    EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(restore).size(), 2);
    ASSERT_TRUE(window->SaveProject(false, false));
    answers.reply = 1;
    window.reset();
    const QList<AutoSaveFiles::RestoreRecord> left { { a, firstBackup } };
    EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(restore), left);
    EXPECT_EQ(ContentOf(firstBackup), firstBytes);

    const auto start = [&] {
        NextStart();
        answers.reply = 0;
        window->runStartupChecks();
    };
    // The first copy still runs: its backup is its own.
    start();
    EXPECT_TRUE(asked().isEmpty()) << asked().join(", ").toStdString();
    EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(restore), left);
    window.reset();

    ::kill(pid_t(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(30000));
    start();
    EXPECT_EQ(asked(), QStringList { "Restore File Found" });
    EXPECT_TRUE(answers.requests.value(0).text.endsWith("\nProject: " + a));
    EXPECT_EQ(project()->CountPageShapes(), 4);
    EXPECT_EQ(project()->fileName, a);
    EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(restore), left) << "kept until the project is written again";
    ASSERT_TRUE(window->SaveProject(false, false));
    EXPECT_FALSE(QFile::exists(restore));
    EXPECT_FALSE(QFile::exists(firstBackup));
}

namespace {

// A copy waits for the kill of its test; one whose test died first (a
// crash, a timeout) ends with it rather than running on.
[[noreturn]] void WaitToBeKilled()
{
    const pid_t parent = ::getppid();
    while (::getppid() == parent)
        QThread::msleep(200);
    std::_Exit(1);
}

} // namespace

// Run by the tests of copies: it opens its project, draws squares more (three,
// or QM_AUTOSAVE_COPY_SHAPES), auto-saves and waits for its end, or ends
// with QM_AUTOSAVE_COPY_EXIT, or saves with Ctrl+S and ends with
// QM_AUTOSAVE_COPY_SAVE. It takes the instance lock of the sandbox as the
// program does; with QM_AUTOSAVE_COPY_OFFER its start offers what the last
// run left, answered No, before the project opens. QM_AUTOSAVE_COPY_RUNTIME
// names the runtime folder of another session of the user.
TEST(AutoSaveCopyChild, AutoSavesAndWaitsToBeKilled)
{
    const QString root = qEnvironmentVariable("QM_AUTOSAVE_COPY_ROOT");
    if (root.isEmpty()) GTEST_SKIP() << "only run as a copy by the tests of copies";
    UserFolderSandbox sandbox { QDir(root) };
    if (qEnvironmentVariableIsSet("QM_AUTOSAVE_COPY_RUNTIME"))
        qputenv("XDG_RUNTIME_DIR", qgetenv("QM_AUTOSAVE_COPY_RUNTIME"));
    RecordingMessageBoxResponder answers;
    SetMessageBoxResponder(&answers);
    QDir().mkpath(QDir(root).filePath(QStringLiteral("run")));
    InstanceLock instance(QDir(root).filePath(QStringLiteral("run/QuenmarkMutex.lock")));
    SetFirstInstance(instance.acquire());
    MainWindow window;
    if (qEnvironmentVariableIsSet("QM_AUTOSAVE_COPY_OFFER")) {
        answers.reply = 1;
        window.Documents().OfferRestoreFromBackup();
        answers.reply = 0;
        std::printf("offered=%lld\n", static_cast<long long>(answers.requests.size()));
    }
    ASSERT_TRUE(window.LoadProject(qEnvironmentVariable("QM_AUTOSAVE_COPY_PROJECT"), true, true));
    bool given = false;
    const int shapes = qEnvironmentVariableIntValue("QM_AUTOSAVE_COPY_SHAPES", &given);
    for (int i = 1; i <= (given ? shapes : 3); ++i)
        window.project()->AddShape(Square(20.0f * float(i), 10), true);
    window.project()->modified = true;
    window.Documents().DoAutoSave();
    if (window.HighlitMessageShown())
        std::printf("told=%s\n", window.StatusWidgets().StatusLabel()->text().toUtf8().constData());
    std::printf("auto-saved pid=%lld\n", QCoreApplication::applicationPid());
    std::fflush(stdout);
    if (qEnvironmentVariableIsSet("QM_AUTOSAVE_COPY_SAVE")) {
        QAction* save = window.findChild<QAction*>(QStringLiteral("action_Save"));
        ASSERT_NE(save, nullptr);
        save->trigger();
        std::printf("saved=%d\n", window.project()->modified ? 0 : 1);
        std::fflush(stdout);
        return;
    }
    if (qEnvironmentVariableIsSet("QM_AUTOSAVE_COPY_EXIT")) {
        window.project()->modified = false;
        return;
    }
    WaitToBeKilled();
}

// Run by the tests of copies as the next start: the instance lock of the
// sandbox, then the start-up checks of a user past their other questions,
// Yes to each backup offered. It says what it was offered and what it
// loaded, then ends, or waits for its end with QM_AUTOSAVE_COPY_WAIT.
TEST(AutoSaveCopyChild, OffersTheBackupsLeft)
{
    const QString root = qEnvironmentVariable("QM_AUTOSAVE_COPY_ROOT");
    if (root.isEmpty()) GTEST_SKIP() << "only run as a copy by the tests of copies";
    UserFolderSandbox sandbox { QDir(root) };
    RecordingMessageBoxResponder answers;
    answers.reply = 0;
    SetMessageBoxResponder(&answers);
    QDir().mkpath(QDir(root).filePath(QStringLiteral("run")));
    InstanceLock instance(QDir(root).filePath(QStringLiteral("run/QuenmarkMutex.lock")));
    const bool first = instance.acquire();
    SetFirstInstance(first);
    MainWindow window;
    theApp.preferences->TelemetryLastMsgVersion = GetAppVersion().text;
    if (theApp.preferences->DeviceList.isEmpty()) theApp.preferences->DeviceList.append(new UserDeviceDef);
    window.Startup().scheduleTask = [](int, std::function<void()>) {};
    window.runStartupChecks();
    int offered = 0;
    for (const MessageRequest& request : answers.requests)
        offered += request.title == u"Restore File Found";
    std::printf("first=%d pid=%lld offered=%d shapes=%d\n", first ? 1 : 0, QCoreApplication::applicationPid(),
        offered, window.project() ? window.project()->CountPageShapes() : -1);
    std::fflush(stdout);
    if (!qEnvironmentVariableIsSet("QM_AUTOSAVE_COPY_WAIT")) return;
    std::puts("waiting");
    std::fflush(stdout);
    WaitToBeKilled();
}

namespace {

// Where a copy of the program runs: as any program, in a PID namespace of
// its own (as sandboxed desktop packages start every copy, under an init, as
// its process 2), with a settings folder it cannot write, or with the
// sandbox's "share" folder, where projects are, on a read-only mount.
enum class CopyPlace
{
    Plain,
    OwnPidNamespace,
    ReadOnlySettings,
    ReadOnlyShare,
    // The folders of QM_AUTOSAVE_COPY_READ_ONLY (separated by ":").
    ReadOnlyFolders,
};

// Whether this machine lets the tests make the namespaces above.
bool CanRun(CopyPlace place, const QString& root)
{
    if (place == CopyPlace::Plain) return true;
    QProcess probe;
    if (place == CopyPlace::ReadOnlyShare || place == CopyPlace::ReadOnlyFolders)
        place = CopyPlace::ReadOnlySettings;
    if (place == CopyPlace::OwnPidNamespace) {
        probe.start(QStringLiteral("unshare"),
            { QStringLiteral("-p"), QStringLiteral("-f"), QStringLiteral("--mount-proc"),
                QStringLiteral("true") });
    } else {
        const QString folder = QDir(root).filePath(QStringLiteral("probe"));
        QDir().mkpath(folder);
        probe.start(QStringLiteral("unshare"),
            { QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral(
                    "mount --bind \"$0\" \"$0\" && mount -o remount,ro,bind \"$0\" && ! touch \"$0/x\""),
                folder });
    }
    return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit
        && probe.exitCode() == 0;
}

// A copy of the program: this test binary running one of the children
// above in the sandbox of the test.
class Copy
{
public:
    Copy(const QString& root, const char* child, const QMap<QString, QString>& settings,
        CopyPlace place = CopyPlace::Plain)
        : place(place)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QM_AUTOSAVE_COPY_ROOT"), root);
        for (auto it = settings.begin(); it != settings.end(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        const QStringList test { QCoreApplication::applicationFilePath(),
            QStringLiteral("--gtest_filter=AutoSaveCopyChild.") + QLatin1String(child) };
        switch (place) {
        case CopyPlace::Plain:
            process.start(test.first(), test.mid(1));
            break;
        case CopyPlace::OwnPidNamespace:
            process.start(QStringLiteral("unshare"),
                QStringList { QStringLiteral("-p"), QStringLiteral("-f"), QStringLiteral("--mount-proc"),
                    QStringLiteral("--kill-child"), QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("\"$0\" \"$@\"; exit $?") }
                    + test);
            break;
        case CopyPlace::ReadOnlySettings:
        case CopyPlace::ReadOnlyShare:
            process.start(QStringLiteral("unshare"),
                QStringList { QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,ro,bind \"$1\" && "
                                   "shift && exec \"$0\" \"$@\""),
                    test.first(),
                    QDir(root).filePath(place == CopyPlace::ReadOnlySettings ? QStringLiteral("settings")
                                                                             : QStringLiteral("share")) }
                    + test.mid(1));
            break;
        case CopyPlace::ReadOnlyFolders:
            process.start(QStringLiteral("unshare"),
                QStringList { QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral(
                        "IFS=:; for d in $QM_AUTOSAVE_COPY_READ_ONLY; do mount --bind \"$d\" \"$d\" && "
                        "mount -o remount,ro,bind \"$d\" || exit 99; done; exec \"$0\" \"$@\""),
                    test.first() }
                    + test.mid(1));
            break;
        }
    }
    ~Copy() { Kill(); }
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;

    // Waits for the text in what the copy said, or for its end.
    bool WaitFor(const QByteArray& text)
    {
        while (!said.contains(text) && process.state() != QProcess::NotRunning)
            if (process.waitForReadyRead(1000)) said += process.readAll();
        said += process.readAll();
        return said.contains(text);
    }
    bool WaitForEnd()
    {
        const bool ended = process.waitForFinished(120000);
        said += process.readAll();
        return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    // The copy itself dies at once, without a word, as at a crash; its
    // parents in a namespace end after it.
    void Kill()
    {
        if (process.state() == QProcess::NotRunning) return;
        pid_t target = pid_t(process.processId());
        if (place == CopyPlace::OwnPidNamespace) target = Grandchild(target);
        if (target > 0) ::kill(target, SIGKILL);
        if (!process.waitForFinished(60000)) process.kill();
        process.waitForFinished(60000);
        said += process.readAll();
    }

    QProcess process;
    QByteArray said;

private:
    static pid_t FirstChild(pid_t parent)
    {
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(parent));
        if (!children.open(QIODevice::ReadOnly)) return 0;
        return pid_t(children.readAll().trimmed().split(' ').value(0).toInt());
    }
    // unshare, then the namespace's init (sh), then the copy.
    static pid_t Grandchild(pid_t unshare)
    {
        pid_t copy = 0;
        [[maybe_unused]] const bool found = QTest::qWaitFor(
            [&] {
                const pid_t init = FirstChild(unshare);
                copy = init > 0 ? FirstChild(init) : 0;
                return copy > 0;
            },
            30000);
        return copy;
    }

    CopyPlace place;
};

// The number after "name=" in what a copy said; -1 without one.
int Said(const QByteArray& said, const char* name)
{
    const QByteArray key = QByteArray(name) + '=';
    const qsizetype at = said.lastIndexOf(key);
    if (at < 0) return -1;
    qsizetype end = at + key.size();
    while (end < said.size() && std::isdigit(static_cast<unsigned char>(said.at(end))))
        ++end;
    return said.mid(at + key.size(), end - at - key.size()).toInt();
}

// Answers the boxes in turn, then raises the signal at the next one and
// waits there for the window's close, as a log-out ends the session.
class AnswersThenSignal : public MessageBoxResponder
{
public:
    AnswersThenSignal(QList<int> replies, int signal, QWidget& window)
        : replies(std::move(replies))
        , signal(signal)
        , window(window)
    {
    }
    int answer(const MessageRequest& request) override
    {
        titles << request.title;
        if (!replies.isEmpty()) return replies.takeFirst();
        ::raise(signal);
        [[maybe_unused]] const bool closed = QTest::qWaitFor([this] { return !window.isVisible(); }, 30000);
        return request.escapeIndex;
    }
    QList<int> replies;
    int signal;
    QWidget& window;
    QStringList titles;
};

} // namespace

// Three copies killed with unsaved work. At the next start, Yes to the first
// brings it back; a termination at the second question (a log-out) is no
// answer to any of them: the start after it offers all three, the first with
// the work it restored.
TEST_F(MainWindowLifeTest, ATerminationAtALaterQuestionKeepsEveryBackupForTheNextStart)
{
    QStringList projects;
    std::vector<std::unique_ptr<Copy>> copies;
    for (int i = 1; i <= 3; ++i) {
        projects << SaveProjectAs(QStringLiteral("walk%1.qnpj").arg(i));
        copies.push_back(std::make_unique<Copy>(dir.path(), "AutoSavesAndWaitsToBeKilled",
            QMap<QString, QString> { { QStringLiteral("QM_AUTOSAVE_COPY_PROJECT"), projects.last() },
                { QStringLiteral("QM_AUTOSAVE_COPY_SHAPES"), QString::number(i) } }));
        ASSERT_TRUE(copies.back()->WaitFor("auto-saved")) << copies.back()->said.constData();
    }
    for (const auto& copy : copies)
        copy->Kill();
    const QString restore = AutoSaveFiles::RestoreFilePath(theApp.settingsDir);
    const QList<AutoSaveFiles::RestoreRecord> records = AutoSaveFiles::ReadRestoreRecords(restore);
    ASSERT_EQ(records.size(), 3);

    NextStart();
    ShowWindow();
    InstallQuitOnTerminate(window.get());
    AnswersThenSignal logOut({ 0 }, SIGTERM, *window);
    SetMessageBoxResponder(&logOut);
    window->runStartupChecks();
    SetMessageBoxResponder(&answers);
    EXPECT_EQ(logOut.titles, (QStringList { "Restore File Found", "Restore File Found" }));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(restore), records);

    NextStart();
    IndexScriptResponder next;
    next.replies = { 0, 1, 1 };
    SetMessageBoxResponder(&next);
    window->runStartupChecks();
    SetMessageBoxResponder(&answers);
    ASSERT_EQ(
        next.titles(), (QStringList { "Restore File Found", "Restore File Found", "Restore File Found" }));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(next.requests[i].text.endsWith("\nProject: " + projects[i])) << i;
    EXPECT_EQ(project()->fileName, projects[0]);
    EXPECT_EQ(project()->CountPageShapes(), 2);
}

// Yes brings a backup back; the program is killed before the restored
// project's first auto-save: the next start offers it again.
TEST_F(MainWindowLifeTest, AKillRightAfterYesLeavesTheBackupOffered)
{
    const QString walk = SaveProjectAs(QStringLiteral("walk1.qnpj"));
    {
        Copy crashed(dir.path(), "AutoSavesAndWaitsToBeKilled",
            { { QStringLiteral("QM_AUTOSAVE_COPY_PROJECT"), walk } });
        ASSERT_TRUE(crashed.WaitFor("auto-saved")) << crashed.said.constData();
    }
    {
        Copy restored(
            dir.path(), "OffersTheBackupsLeft", { { QStringLiteral("QM_AUTOSAVE_COPY_WAIT"), "1" } });
        ASSERT_TRUE(restored.WaitFor("waiting")) << restored.said.constData();
        EXPECT_EQ(Said(restored.said, "offered"), 1);
        EXPECT_EQ(Said(restored.said, "shapes"), 4);
    }
    NextStart();
    answers.reply = 0;
    window->runStartupChecks();
    EXPECT_EQ(asked(), QStringList { "Restore File Found" });
    EXPECT_EQ(project()->fileName, walk);
    EXPECT_EQ(project()->CountPageShapes(), 4);
}

// A copy killed in a PID namespace of its own leaves its locks under its id
// there; the next copy, in a fresh namespace, has the same id. Its start is
// still the first, and it offers the crash.
TEST_F(MainWindowLifeTest, ACrashInAPidNamespaceIsOfferedToTheNextCopyThere)
{
    if (!CanRun(CopyPlace::OwnPidNamespace, dir.path()))
        GTEST_SKIP()
            << "no PID namespace here (unshare -p -f --mount-proc refused); LockFilesTest covers a lock "
               "under this process's own id that nobody holds";
    const QString walk = SaveProjectAs(QStringLiteral("walk1.qnpj"));
    int crashedPid = 0;
    {
        Copy crashed(dir.path(), "AutoSavesAndWaitsToBeKilled",
            { { QStringLiteral("QM_AUTOSAVE_COPY_PROJECT"), walk } }, CopyPlace::OwnPidNamespace);
        ASSERT_TRUE(crashed.WaitFor("auto-saved")) << crashed.said.constData();
        crashedPid = Said(crashed.said, "pid");
    }
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("run/QuenmarkMutex.lock"))));
    Copy next(dir.path(), "OffersTheBackupsLeft", {}, CopyPlace::OwnPidNamespace);
    ASSERT_TRUE(next.WaitForEnd()) << next.said.constData();
    EXPECT_EQ(Said(next.said, "pid"), crashedPid) << "the same id in each namespace";
    EXPECT_EQ(Said(next.said, "first"), 1);
    EXPECT_EQ(Said(next.said, "offered"), 1);
    EXPECT_EQ(Said(next.said, "shapes"), 4);
}

// "<name>_backup" is a natural name for a copy made by hand: the user's file
// there goes aside before the first auto-save, and a save (which removes the
// backup) leaves it.
TEST_F(MainWindowLifeTest, AUsersFileUnderTheBackupsNameSurvivesAutoSavesAndASave)
{
    const QString walk = SaveProjectAs(QStringLiteral("walk1.qnpj"));
    const QString backup = AutoSaveFiles::ProjectBackupPath(walk);
    const QString other = SaveProjectAs(QStringLiteral("another design.qnpj"));
    ASSERT_TRUE(QFile::copy(other, backup));
    const QByteArray users = ContentOf(backup);
    ASSERT_TRUE(window->LoadProject(walk, true, true));
    ModifyProject();
    window->Documents().DoAutoSave();
    window->Documents().DoAutoSave();
    const QString aside = file(QStringLiteral("walk1_backup (kept).qnpj"));
    EXPECT_EQ(ContentOf(aside), users);
    EXPECT_NE(ContentOf(backup), users);
    child<QAction>("action_Save")->trigger();
    EXPECT_FALSE(project()->modified);
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_EQ(ContentOf(aside), users);
}

// The settings folder cannot be written: no restore file, and the backup
// beside the project is written all the same.
TEST_F(MainWindowLifeTest, AReadOnlySettingsFolderStillGetsTheBackupBesideTheProject)
{
    if (!CanRun(CopyPlace::ReadOnlySettings, dir.path()))
        GTEST_SKIP() << "no read-only mount here (unshare -m refused); ProjectAutoSaveTest covers a settings "
                        "folder where no lock can be made";
    const QString walk = SaveProjectAs(QStringLiteral("walk1.qnpj"));
    Copy copy(dir.path(), "AutoSavesAndWaitsToBeKilled",
        { { QStringLiteral("QM_AUTOSAVE_COPY_PROJECT"), walk },
            { QStringLiteral("QM_AUTOSAVE_COPY_EXIT"), "1" } },
        CopyPlace::ReadOnlySettings);
    ASSERT_TRUE(copy.WaitForEnd()) << copy.said.constData();
    // The record goes to the runtime folder instead.
    EXPECT_TRUE(QFile::exists(AutoSaveFiles::RestoreFilePath(file(QStringLiteral("runtime/Quenmark")))))
        << copy.said.constData();
    EXPECT_FALSE(copy.said.contains("another running copy")) << copy.said.constData();
    EXPECT_FALSE(QFile::exists(AutoSaveFiles::RestoreFilePath(theApp.settingsDir)));
    ASSERT_TRUE(window->LoadProject(AutoSaveFiles::ProjectBackupPath(walk), false, false));
    EXPECT_EQ(project()->CountPageShapes(), 4);
}

// One project open in two copies (one window a session: the second copy runs
// in another session of the user, whose runtime folder is its own, so that
// neither sees the other's lock on the file): the second backs up under a
// name of its own, and when it is killed while the first runs on, the next
// start offers its work.
TEST_F(MainWindowLifeTest, TheSecondCopyOfOneProjectHasItsWorkOfferedAfterItsKill)
{
    const QString walk = SaveProjectAs(QStringLiteral("walk1.qnpj"));
    Copy first(
        dir.path(), "AutoSavesAndWaitsToBeKilled", { { QStringLiteral("QM_AUTOSAVE_COPY_PROJECT"), walk } });
    ASSERT_TRUE(first.WaitFor("auto-saved")) << first.said.constData();
    const QByteArray firstBytes = ContentOf(AutoSaveFiles::ProjectBackupPath(walk));
    {
        Copy second(dir.path(), "AutoSavesAndWaitsToBeKilled",
            { { QStringLiteral("QM_AUTOSAVE_COPY_PROJECT"), walk },
                { QStringLiteral("QM_AUTOSAVE_COPY_SHAPES"), "5" },
                { QStringLiteral("QM_AUTOSAVE_COPY_RUNTIME"), AnotherSessionsRuntime() } });
        ASSERT_TRUE(second.WaitFor("auto-saved")) << second.said.constData();
    }
    const QString restore = AutoSaveFiles::RestoreFilePath(theApp.settingsDir);
    ASSERT_EQ(AutoSaveFiles::ReadRestoreRecords(restore).size(), 2);
    EXPECT_EQ(ContentOf(AutoSaveFiles::ProjectBackupPath(walk)), firstBytes);

    NextStart();
    answers.reply = 0;
    window->runStartupChecks();
    EXPECT_EQ(asked(), QStringList { "Restore File Found" }) << "the first copy's backup is its own";
    EXPECT_TRUE(answers.requests.value(0).text.endsWith("\nProject: " + walk));
    EXPECT_EQ(project()->fileName, walk);
    EXPECT_EQ(project()->CountPageShapes(), 6);
    EXPECT_EQ(ContentOf(AutoSaveFiles::ProjectBackupPath(walk)), firstBytes);
}

// One project open in two copies of two sessions, both killed: the next
// start offers both backups, the newest first, each question naming its
// backup and when it was written. Yes to the newest, No to the other and a
// save leave nothing to offer.
TEST_F(MainWindowLifeTest, TwoKilledCopiesOfOneProjectAreOfferedNewestFirstEachNamed)
{
    const QString walk = SaveProjectAs(QStringLiteral("walk1.qnpj"));
    {
        Copy first(dir.path(), "AutoSavesAndWaitsToBeKilled",
            { { QStringLiteral("QM_AUTOSAVE_COPY_PROJECT"), walk } });
        ASSERT_TRUE(first.WaitFor("auto-saved")) << first.said.constData();
        Copy second(dir.path(), "AutoSavesAndWaitsToBeKilled",
            { { QStringLiteral("QM_AUTOSAVE_COPY_PROJECT"), walk },
                { QStringLiteral("QM_AUTOSAVE_COPY_SHAPES"), "5" },
                { QStringLiteral("QM_AUTOSAVE_COPY_RUNTIME"), AnotherSessionsRuntime() } });
        ASSERT_TRUE(second.WaitFor("auto-saved")) << second.said.constData();
    }
    const QString restore = AutoSaveFiles::RestoreFilePath(theApp.settingsDir);
    const QList<AutoSaveFiles::RestoreRecord> records = AutoSaveFiles::ReadRestoreRecords(restore);
    ASSERT_EQ(records.size(), 2);
    // The first copy's record comes first in the file; its backup is made
    // an hour older, so that only the times can put the second's first.
    const QString older = records[0].backupPath;
    const QString newer = records[1].backupPath;
    const timespec hourAgo { std::time(nullptr) - 3600, 0 };
    const timespec times[2] = { hourAgo, hourAgo };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(older).constData(), times, 0), 0);
    const auto written = [](const QString& path) {
        return QLocale().toString(QFileInfo(path).lastModified(), QLocale::LongFormat);
    };

    NextStart();
    IndexScriptResponder script;
    script.replies = { 0, 1 }; // Yes, then No
    SetMessageBoxResponder(&script);
    const auto answerAsBefore = qScopeGuard([this] { SetMessageBoxResponder(&answers); });
    window->runStartupChecks();
    ASSERT_EQ(script.titles(), (QStringList { "Restore File Found", "Restore File Found" }));
    EXPECT_TRUE(script.requests[0].text.contains(
        "\nProject: " + walk + "\nBackup: " + newer + ", written " + written(newer)))
        << script.requests[0].text.toStdString();
    EXPECT_TRUE(script.requests[1].text.contains("\nBackup: " + older + ", written " + written(older)))
        << script.requests[1].text.toStdString();
    EXPECT_EQ(project()->CountPageShapes(), 6) << "the newest work";
    EXPECT_EQ(project()->fileName, walk);

    ASSERT_TRUE(window->SaveProject(false, false));
    EXPECT_FALSE(QFile::exists(restore));
    EXPECT_FALSE(QFile::exists(newer));
    EXPECT_FALSE(QFile::exists(older)) << "declined, of the project saved";
    NextStart();
    script.requests.clear();
    window->runStartupChecks();
    EXPECT_TRUE(script.requests.isEmpty()) << script.titles().join(", ").toStdString();
}

// A project on a share the user cannot write: its backup goes where an
// untitled project's does, the copy is killed, and the next start offers
// it for the project.
TEST_F(MainWindowLifeTest, AReadOnlyProjectFolderHasItsBackupAmongTheDocumentsAndOfferedAfterAKill)
{
    if (!CanRun(CopyPlace::ReadOnlyShare, dir.path()))
        GTEST_SKIP() << "no read-only mount here (unshare -m refused); ProjectAutoSaveTest covers a project "
                        "folder that cannot take the backup";
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("share"))));
    const QString walk = SaveProjectAs(QStringLiteral("share/walk1.qnpj"));
    {
        Copy crashed(dir.path(), "AutoSavesAndWaitsToBeKilled",
            { { QStringLiteral("QM_AUTOSAVE_COPY_PROJECT"), walk } }, CopyPlace::ReadOnlyShare);
        ASSERT_TRUE(crashed.WaitFor("auto-saved")) << crashed.said.constData();
        EXPECT_TRUE(crashed.said.contains("cannot take its backup")) << crashed.said.constData();
        EXPECT_TRUE(crashed.said.contains("Read-only file system")) << crashed.said.constData();
    }
    EXPECT_FALSE(QFile::exists(AutoSaveFiles::ProjectBackupPath(walk)));
    const QString restore = AutoSaveFiles::RestoreFilePath(theApp.settingsDir);
    const QList<AutoSaveFiles::RestoreRecord> records = AutoSaveFiles::ReadRestoreRecords(restore);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].projectPath, walk);
    EXPECT_EQ(QFileInfo(records[0].backupPath).absolutePath(), file(QStringLiteral("home/Documents")));

    ExpectBackupOfferedAndRestored(walk);
}

// Where the project lives and which places take its backup: each copy is
// killed after its auto-save, and the next start offers the one backup the
// one record names, from the first place that took it; where none did, the
// window said so.
TEST_F(MainWindowLifeTest, EveryPlaceABackupMayGoEndsWithItOfferedOrTheScreenSayingSo)
{
    if (!CanRun(CopyPlace::ReadOnlyFolders, dir.path()))
        GTEST_SKIP() << "no read-only mount here (unshare -m refused); ProjectAutoSaveTest walks the places "
                        "with folders that are files";
    const struct
    {
        const char* name;
        const char* readOnly;
        // Where the backup goes; empty where nothing takes it.
        const char* place;
        bool documentsMissing;
    } cases[] = {
        { "the project's folder", "", "share", false },
        { "the folder read-only", "share", "home/Documents", false },
        { "the documents folder read-only too", "share:home/Documents", "home/.local/state/Quenmark/AutoSave",
            false },
        { "the documents folder missing and not to be made", "share", "home/.local/state/Quenmark/AutoSave",
            true },
        { "the whole home read-only", "share:home", "settings/AutoSave", false },
        { "everything read-only but the runtime folder", "share:home:settings", "runtime/Quenmark", false },
        { "nothing writable", "share:home:settings:runtime", "", false },
    };
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("share"))));
    const QString walk = SaveProjectAs(QStringLiteral("share/walk1.qnpj"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString userDirs = file(QStringLiteral("home/.config/user-dirs.dirs"));
        QFile::remove(userDirs);
        if (c.documentsMissing) {
            QFile blocker(file(QStringLiteral("home/nowhere")));
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(userDirs).path()));
            QFile dirs(userDirs);
            ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
            dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/nowhere/Documents\"\n");
        }
        QStringList readOnly;
        for (const QString& folder : QString::fromLatin1(c.readOnly).split(u':', Qt::SkipEmptyParts))
            readOnly << file(folder);
        {
            Copy crashed(dir.path(), "AutoSavesAndWaitsToBeKilled",
                { { QStringLiteral("QM_AUTOSAVE_COPY_PROJECT"), walk },
                    { QStringLiteral("QM_AUTOSAVE_COPY_READ_ONLY"), readOnly.join(u':') } },
                CopyPlace::ReadOnlyFolders);
            ASSERT_TRUE(crashed.WaitFor("auto-saved")) << crashed.said.constData();
            if (!*c.place) {
                EXPECT_TRUE(crashed.said.contains("told=Your changes are not being kept"))
                    << crashed.said.constData();
            }
        }
        QList<AutoSaveFiles::RestoreRecord> records;
        for (const QString& folder : { theApp.settingsDir, file(QStringLiteral("runtime/Quenmark")) })
            records += AutoSaveFiles::ReadRestoreRecords(AutoSaveFiles::RestoreFilePath(folder));
        if (!*c.place) {
            EXPECT_TRUE(records.isEmpty());
            NextStart();
            window->runStartupChecks();
            EXPECT_TRUE(asked().isEmpty()) << asked().join(", ").toStdString();
            continue;
        }
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records[0].projectPath, walk);
        EXPECT_EQ(QFileInfo(records[0].backupPath).absolutePath(), file(QLatin1String(c.place)));
        ExpectBackupOfferedAndRestored(walk);
        // The work is saved where it can be: nothing is offered afterwards.
        chooser.replies << file(QStringLiteral("saved.qnpj"));
        ASSERT_TRUE(window->SaveProject(true, false));
        EXPECT_FALSE(QFile::exists(records[0].backupPath));
        NextStart();
        window->runStartupChecks();
        EXPECT_TRUE(asked().isEmpty()) << asked().join(", ").toStdString();
        window->NewProject(false);
    }
}

// Names any folder or project may have: a line feed in a folder's name (its
// record must not split), that folder read-only, a name of 255 bytes (its
// backup's name is too long to go beside it). A copy is killed after its
// auto-save; the next start offers the backup once, and the save that
// follows works and leaves nothing to offer.
TEST_F(MainWindowLifeTest, NamesOfEveryLegalFormAreOfferedAndSaved)
{
    const bool mounts = CanRun(CopyPlace::ReadOnlyFolders, dir.path());
    const struct
    {
        const char* name;
        QString folder;
        QString project;
        bool readOnly;
    } cases[] = {
        { "a line feed in the folder's name", QStringLiteral("a\nb"), QStringLiteral("walk1.qnpj"), false },
        { "that folder read-only", QStringLiteral("c\nd"), QStringLiteral("walk1.qnpj"), true },
        { "a name of 255 bytes", QStringLiteral("long"), QString(250, u'n') + QStringLiteral(".qnpj"),
            false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.readOnly && !mounts) continue;
        ASSERT_TRUE(QDir().mkpath(file(c.folder)));
        const QString walk = SaveProjectAs(c.folder + u'/' + c.project);
        ASSERT_TRUE(QFile::exists(walk));
        {
            Copy crashed(dir.path(), "AutoSavesAndWaitsToBeKilled",
                { { QStringLiteral("QM_AUTOSAVE_COPY_PROJECT"), walk },
                    { QStringLiteral("QM_AUTOSAVE_COPY_READ_ONLY"),
                        c.readOnly ? file(c.folder) : QString() } },
                mounts ? CopyPlace::ReadOnlyFolders : CopyPlace::Plain);
            ASSERT_TRUE(crashed.WaitFor("auto-saved")) << crashed.said.constData();
        }
        const QString restore = AutoSaveFiles::RestoreFilePath(theApp.settingsDir);
        ASSERT_EQ(AutoSaveFiles::ReadRestoreRecords(restore).size(), 1);
        ExpectBackupOfferedAndRestored(walk);
        if (!c.readOnly) {
            ASSERT_TRUE(window->SaveProject(false, false));
            ASSERT_TRUE(window->SaveProject(false, false)) << "a second save over the first";
            ASSERT_TRUE(window->LoadProject(walk, false, false));
            EXPECT_EQ(project()->CountPageShapes(), 4) << "the restored work is in the project's file";
        } else {
            chooser.replies << file(QStringLiteral("saved.qnpj"));
            ASSERT_TRUE(window->SaveProject(true, false));
        }
        EXPECT_FALSE(QFile::exists(restore));
        NextStart();
        window->runStartupChecks();
        EXPECT_TRUE(asked().isEmpty()) << asked().join(", ").toStdString();
        window->NewProject(false);
    }
}

// The stick the project is on is pulled while the program runs: the next
// auto-save goes to the documents folder and the status bar says where.
TEST_F(MainWindowLifeTest, AProjectWhoseDriveGoesHasItsNextBackupAmongTheDocumentsAndIsToldOnce)
{
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("stick"))));
    const QString walk = SaveProjectAs(QStringLiteral("stick/walk1.qnpj"));
    ShowWindow();
    ASSERT_TRUE(window->LoadProject(walk, true, true));
    ModifyProject();
    ASSERT_TRUE(QDir().rename(file(QStringLiteral("stick")), file(QStringLiteral("pulled"))));
    window->Documents().DoAutoSave();
    const QString away = window->Documents().AutoSaveFilePath();
    EXPECT_EQ(QFileInfo(away).absolutePath(), file(QStringLiteral("home/Documents")));
    const QString told = window->StatusWidgets().StatusLabel()->text();
    EXPECT_TRUE(told.contains(away)) << told.toStdString();
    EXPECT_TRUE(window->HighlitMessageShown());
    ModifyProject();
    window->Documents().DoAutoSave();
    EXPECT_EQ(window->Documents().AutoSaveFilePath(), away);
    EXPECT_FALSE(window->HighlitMessageShown()) << "told once";
    EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(AutoSaveFiles::RestoreFilePath(theApp.settingsDir)),
        (QList<AutoSaveFiles::RestoreRecord> { { walk, away } }));
}

namespace {

// A folder that takes nothing, not even from root: it is moved to the side
// and a file stands where it was. Undone by Take.
void Refuse(const QString& folder)
{
    QDir().mkpath(QFileInfo(folder).absolutePath());
    if (QFileInfo(folder).isDir()) {
        ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".aside")));
    }
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
}

void Take(const QString& folder)
{
    ASSERT_TRUE(QFile::remove(folder));
    if (QFileInfo(folder + QStringLiteral(".aside")).isDir()) {
        ASSERT_TRUE(QDir().rename(folder + QStringLiteral(".aside"), folder));
    }
}

} // namespace

// No place takes the backup (the stick pulled, the documents folder and
// every folder of the program's own refused): the status bar says that the
// changes are not being kept for as long as that lasts, then once that they
// are kept again. A termination meanwhile ends the program as failed; one
// whose backup was kept ends it as usual.
TEST_F(MainWindowLifeTest, WhileNoPlaceTakesTheBackupTheScreenSaysSoAndATerminationFails)
{
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("stick"))));
    const QString walk = SaveProjectAs(QStringLiteral("stick/walk1.qnpj"));
    const QStringList places { file(QStringLiteral("stick")), file(QStringLiteral("home/Documents")),
        file(QStringLiteral("home/.local/state/Quenmark")), file(QStringLiteral("settings/AutoSave")),
        file(QStringLiteral("runtime/Quenmark")) };
    const QString notKept = QStringLiteral("Your changes are not being kept");
    const auto told = [&] {
        return window->HighlitMessageShown() ? window->StatusWidgets().StatusLabel()->text() : QString();
    };
    for (const bool kept : { false, true }) {
        SCOPED_TRACE(kept ? "the backup kept at the end" : "no backup kept at the end");
        ShowWindow();
        ASSERT_TRUE(window->LoadProject(walk, true, true));
        ModifyProject();
        for (const QString& place : places)
            Refuse(place);
        for (int round = 0; round < 2; ++round) {
            window->Documents().DoAutoSave();
            EXPECT_TRUE(told().startsWith(notKept)) << "on screen while it lasts: " << told().toStdString();
        }
        Take(places[1]);
        window->Documents().DoAutoSave();
        const QString away = window->Documents().AutoSaveFilePath();
        EXPECT_EQ(QFileInfo(away).absolutePath(), places[1]);
        EXPECT_EQ(told(), QStringLiteral("Your changes are kept again: the auto-save backup is at ") + away);
        window->Documents().DoAutoSave();
        EXPECT_TRUE(told().isEmpty()) << "told once: " << told().toStdString();
        if (!kept) {
            Refuse(places[1]);
            window->Documents().DoAutoSave();
            EXPECT_TRUE(told().startsWith(notKept)) << told().toStdString();
        }

        InstallQuitOnTerminate(window.get());
        ::raise(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);
        // What the program's exit status says.
        EXPECT_EQ(WorkLostAtTermination(), !kept);
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(asked().isEmpty()) << asked().join(", ").toStdString();
        for (const QString& place : places)
            if (QFileInfo(place).isFile()) Take(place);
        // The next row starts with nothing to offer.
        for (const QString& folder : { theApp.settingsDir, places[4] })
            QFile::remove(AutoSaveFiles::RestoreFilePath(folder));
        ASSERT_TRUE(QDir(places[1]).removeRecursively() && QDir().mkpath(places[1]));
        NextStart();
    }
}

// The project is on a stick that is not plugged in at the next start: its
// backup's record stays, and when the stick is back and the project opened
// in that same run, the auto-save leaves the backup that waits for its
// offer. The start after offers it.
TEST_F(MainWindowLifeTest, ABackupWhoseDriveIsAwayAtAStartIsOfferedAtTheStartItIsBack)
{
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("stick"))));
    const QString walk = SaveProjectAs(QStringLiteral("stick/walk1.qnpj"));
    const QString backup = AutoSaveFiles::ProjectBackupPath(walk);
    {
        Copy crashed(dir.path(), "AutoSavesAndWaitsToBeKilled",
            { { QStringLiteral("QM_AUTOSAVE_COPY_PROJECT"), walk } });
        ASSERT_TRUE(crashed.WaitFor("auto-saved")) << crashed.said.constData();
    }
    const QByteArray bytes = ContentOf(backup);
    ASSERT_FALSE(bytes.isEmpty());
    const QString restore = AutoSaveFiles::RestoreFilePath(theApp.settingsDir);
    const QList<AutoSaveFiles::RestoreRecord> records = AutoSaveFiles::ReadRestoreRecords(restore);
    ASSERT_EQ(records.size(), 1);

    ASSERT_TRUE(QDir().rename(file(QStringLiteral("stick")), file(QStringLiteral("pulled"))));
    NextStart();
    answers.reply = 0;
    window->runStartupChecks();
    EXPECT_TRUE(asked().isEmpty()) << asked().join(", ").toStdString();
    EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(restore), records);

    ASSERT_TRUE(QDir().rename(file(QStringLiteral("pulled")), file(QStringLiteral("stick"))));
    ASSERT_TRUE(window->LoadProject(walk, true, true));
    ModifyProject();
    window->Documents().DoAutoSave();
    EXPECT_NE(window->Documents().AutoSaveFilePath(), backup);
    EXPECT_EQ(ContentOf(backup), bytes);
    EXPECT_FALSE(QFile::exists(AutoSaveFiles::KeptAsidePath(backup, 1)));
    answers.reply = 1; // Discard
    ASSERT_TRUE(window->Documents().CloseProject());
    EXPECT_EQ(AutoSaveFiles::ReadRestoreRecords(restore), records);

    ExpectBackupOfferedAndRestored(walk);
}

// A project opened through a symbolic link and saved with Ctrl+S: the link
// stays, and the file it names holds the work, its earlier version beside it.
TEST_F(MainWindowLifeTest, AProjectOpenedThroughALinkIsSavedIntoTheFileTheLinkNames)
{
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("elsewhere"))));
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("projects"))));
    const QString real = SaveProjectAs(QStringLiteral("elsewhere/walk1.qnpj"));
    const QByteArray before = ContentOf(real);
    const QString link = file(QStringLiteral("projects/walk1.qnpj"));
    ASSERT_TRUE(QFile::link(real, link));
    {
        Copy saving(dir.path(), "AutoSavesAndWaitsToBeKilled",
            { { QStringLiteral("QM_AUTOSAVE_COPY_PROJECT"), link },
                { QStringLiteral("QM_AUTOSAVE_COPY_SAVE"), "1" } });
        ASSERT_TRUE(saving.WaitForEnd()) << saving.said.constData();
        EXPECT_EQ(Said(saving.said, "saved"), 1) << saving.said.constData();
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
    EXPECT_EQ(ContentOf(real + QStringLiteral(".old")), before);
    EXPECT_EQ(QDir(file(QStringLiteral("projects"))).entryList(QDir::Files | QDir::System),
        QStringList { QStringLiteral("walk1.qnpj") });
    EXPECT_FALSE(QFile::exists(AutoSaveFiles::RestoreFilePath(theApp.settingsDir)));
    ASSERT_TRUE(window->LoadProject(real, false, false));
    EXPECT_EQ(project()->CountPageShapes(), 4);
}

// Each round a copy is killed with work unsaved and the next start is told
// No: the backup stays, known for the program's own, and the next round's
// auto-save replaces it rather than setting it aside as a file the program
// did not write.
TEST_F(MainWindowLifeTest, BackupsDeclinedRoundAfterRoundPileNothingUp)
{
    const QString walk = SaveProjectAs(QStringLiteral("walk1.qnpj"));
    const QString backup = AutoSaveFiles::ProjectBackupPath(walk);
    const QString restore = AutoSaveFiles::RestoreFilePath(theApp.settingsDir);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        {
            Copy crashed(dir.path(), "AutoSavesAndWaitsToBeKilled",
                { { QStringLiteral("QM_AUTOSAVE_COPY_PROJECT"), walk },
                    { QStringLiteral("QM_AUTOSAVE_COPY_SHAPES"), QString::number(round) },
                    { QStringLiteral("QM_AUTOSAVE_COPY_OFFER"), "1" } });
            ASSERT_TRUE(crashed.WaitFor("auto-saved")) << crashed.said.constData();
            EXPECT_EQ(Said(crashed.said, "offered"), 0) << "a declined backup is not offered again";
        }
        NextStart();
        answers.reply = 1;
        window->runStartupChecks();
        EXPECT_EQ(asked(), QStringList { "Restore File Found" });
        const QList<AutoSaveFiles::RestoreRecord> records = AutoSaveFiles::ReadRestoreRecords(restore);
        ASSERT_EQ(records.size(), 1);
        EXPECT_TRUE(records[0].declined);
        EXPECT_EQ(records[0].backupPath, backup);
    }
    EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("*kept*") }, QDir::Files), QStringList());
    ASSERT_TRUE(window->LoadProject(backup, false, false));
    EXPECT_EQ(project()->CountPageShapes(), 4) << "the last round's work";
}

// A backup that cannot be read, answered Yes: the error says so, and the
// project the command line opened stays open.
TEST_F(MainWindowLifeTest, ADamagedBackupKeepsTheProjectTheStartOpened)
{
    const QString work = SaveProjectAs(QStringLiteral("work.qnpj"));
    const QString backup = AutoSaveFiles::ProjectBackupPath(work);
    for (const QByteArray& damaged : { QByteArray("<?xml version=\"1.0\"?>\n<QuenmarkProject>\n<Shapes>\n"),
             QByteArray("not a project at all"),
             QByteArray("<?xml version=\"1.0\"?>\n<QuenmarkShapes/>\n") }) {
        SCOPED_TRACE(damaged.constData());
        {
            QFile f(backup);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(damaged);
            QFile r(AutoSaveFiles::RestoreFilePath(theApp.settingsDir));
            ASSERT_TRUE(r.open(QIODevice::WriteOnly));
            r.write(AutoSaveFiles::RestoreText(work, backup));
        }
        NextStart();
        answers.reply = 0;
        window->RunFirstShow({ QStringLiteral("Quenmark"), work });
        QTRY_VERIFY_WITH_TIMEOUT(asked().size() >= 2, 30000);
        EXPECT_EQ(asked(), (QStringList { "Restore File Found", "Open Project" }));
        EXPECT_EQ(project()->fileName, work);
        EXPECT_EQ(project()->CountPageShapes(), 1);
        EXPECT_FALSE(project()->modified);
        EXPECT_EQ(ContentOf(backup), damaged);
    }
}

TEST(ScreenHashTest, NameAndSerialNumberIdentifyTheScreen)
{
    EXPECT_EQ(ScreenHash(QStringLiteral("HDMI-1"), QStringLiteral("ABC")),
        QStringLiteral("M02rLkGRL8maaG8MSxqaag=="));
    // Laptop panels change their names but keep "Built-in" in them.
    EXPECT_EQ(ScreenHash(QStringLiteral("Built-in Retina Display"), QStringLiteral("S1")),
        QStringLiteral("PHrXX5S2KEbnVMLgg8MVkQ=="));
    EXPECT_EQ(ScreenHash(QStringLiteral("Color LCD Built-in"), QStringLiteral("S1")),
        QStringLiteral("PHrXX5S2KEbnVMLgg8MVkQ=="));
    EXPECT_NE(ScreenHash(QStringLiteral("built-in"), QStringLiteral("S1")),
        QStringLiteral("PHrXX5S2KEbnVMLgg8MVkQ=="));
    EXPECT_NE(ScreenHash(QStringLiteral("Built-in"), QStringLiteral("S2")),
        QStringLiteral("PHrXX5S2KEbnVMLgg8MVkQ=="));
    EXPECT_TRUE(ScreenHash(nullptr).isEmpty());
}

// ---- Default layout.

TEST_F(MainWindowLifeTest, ResetStacksTheRightDocksOrTabsThemOnALowScreen)
{
    ShowWindow();
    auto* top = child<QDockWidget>("dwTop");
    auto* bottom = child<QDockWidget>("dwBottom");
    QAction* reset = child<QAction>("actionReset_to_Default_Layout");

    window->setMinimumHeight(window->screen()->availableGeometry().height());
    ASSERT_TRUE(window->Layout().IsWindowTooTall());
    reset->trigger();
    EXPECT_TRUE(window->tabifiedDockWidgets(top).contains(bottom));
    EXPECT_TRUE(top->isVisible());

    window->setMinimumHeight(0);
    window->Layout().RestoreDefaultDockLayout(false);
    EXPECT_FALSE(window->tabifiedDockWidgets(top).contains(bottom));
    EXPECT_TRUE(top->isVisible());
    EXPECT_TRUE(bottom->isVisible());
    EXPECT_EQ(window->dockWidgetArea(bottom), Qt::RightDockWidgetArea);
}

// The recorded layout is from before the window had its size and before a
// device's panels joined the tabs: the reset gives the tab row the width its
// titles need, as far as half the window allows.
TEST_F(MainWindowLifeTest, ResetLeavesTheDockTitlesWhole)
{
    window->resize(1500, 900);
    ShowWindow();
    StreamingProtocol protocol;
    const auto forgetProtocol = qScopeGuard([] { theApp.protocol = nullptr; });
    theApp.protocol = &protocol;
    protocol.talks = true;
    auto* top = child<QDockWidget>("dwTop");
    child<QAction>("actionReset_to_Default_Layout")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QTabBar* tabs = nullptr;
    for (QTabBar* bar : window->findChildren<QTabBar*>(Qt::FindDirectChildrenOnly))
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == top->windowTitle()) tabs = bar;
    ASSERT_NE(tabs, nullptr);
    // With the device's panels the row holds seven titles or more.
    ASSERT_GE(tabs->count(), 7);
    EXPECT_EQ(tabs->elideMode(), Qt::ElideNone);
    const int wanted = qMin(tabs->sizeHint().width(), window->width() / 2);
    EXPECT_GE(tabs->width(), wanted - 2) << tabs->sizeHint().width() << " in " << window->width();
    EXPECT_LE(top->width(), window->width() / 2 + 1);
}

TEST_F(MainWindowLifeTest, ResetShowsThePanelsTheDeviceCanUseAndHidesTheRest)
{
    ShowWindow();
    // Stand-ins for the panels that are registered under their keys.
    for (const char* key : { "DockState_Console", "DockState_Macros", "DockState_ArtBrowser",
             "DockState_VariableText", "DockState_ShapeProperties" }) {
        auto* dock = new QDockWidget(window.get());
        dock->setObjectName(QLatin1String(key));
        window->addDockWidget(Qt::RightDockWidgetArea, dock);
        dock->show();
        dockPanels.insert(QLatin1String(key), dock);
    }
    const auto dock = [](const char* key) { return dockPanels.value(QLatin1String(key)); };
    QAction* reset = child<QAction>("actionReset_to_Default_Layout");
    child<QToolBar>("tbArrangeLong")->show();
    child<QToolBar>("tbText")->hide();

    StreamingProtocol protocol;
    // The window outlives this protocol: it must not find it at its end.
    const auto forgetProtocol = qScopeGuard([] { theApp.protocol = nullptr; });
    const struct
    {
        const char* name;
        Protocol* protocol;
        bool talks;
        bool console;
        bool move;
    } cases[] = {
        { "no device", nullptr, false, false, false },
        { "device without a line", &protocol, false, false, true },
        { "device that talks", &protocol, true, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        theApp.protocol = c.protocol;
        protocol.talks = c.talks;
        reset->trigger();
        for (const char* key : { "DockState_Console", "DockState_Macros" }) {
            EXPECT_EQ(dock(key)->isVisible(), c.console) << key;
            EXPECT_EQ(dock(key)->isEnabled(), c.console) << key;
        }
        EXPECT_EQ(window->controlDock()->isVisibleTo(window.get()), c.move);
        EXPECT_EQ(window->controlDock()->isEnabled(), c.move);
        for (const char* key :
            { "DockState_ArtBrowser", "DockState_VariableText", "DockState_ShapeProperties" })
            EXPECT_FALSE(dock(key)->isVisible()) << key;
        EXPECT_FALSE(child<QToolBar>("tbArrangeLong")->isVisible());
        EXPECT_TRUE(child<QToolBar>("tbText")->isVisible());
        EXPECT_TRUE(child<QDockWidget>("dwBottom")->isVisible());
    }
}

// The reset gives every real dock the default layout's state, and the
// device keeps it: applying the device's layout again (its list's OK, a
// reconnect, the next start) brings back no panel the reset hid.
TEST_F(MainWindowLifeTest, TheDefaultLayoutIsEveryDocksAndTheDeviceKeepsIt)
{
    ShowWindow();
    StreamingProtocol protocol;
    UserDeviceDef device;
    // What the device held from before: every panel shown.
    for (auto it = dockPanels.cbegin(); it != dockPanels.cend(); ++it)
        WriteJsonBool(device.Settings, QLatin1StringView(it.key().toLatin1()), true);
    const auto forget = qScopeGuard([] {
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
    });
    theApp.protocol = &protocol;
    theApp.currentDevice = &device;
    window->RestorePanelVisibility();
    ASSERT_TRUE(dockPanels.value(QStringLiteral("DockState_VariableText"))->isVisible());

    const QStringList shown { "DockState_Move", "DockState_JobControl", "DockState_Console",
        "DockState_Macros", "DockState_LayersPanel", "DockState_OperationsView",
        "DockState_OperationsLibrary", "DockState_PagesPanel" };
    const QStringList hidden { "DockState_VariableText", "DockState_ShapeProperties",
        "DockState_ArtBrowser" };
    ASSERT_EQ(QStringList(dockPanels.keys()).size(), shown.size() + hidden.size())
        << "a dock this test does not know";
    child<QAction>("actionReset_to_Default_Layout")->trigger();
    for (const char* when : { "after the reset", "after the device's layout is applied again" }) {
        SCOPED_TRACE(when);
        for (const QString& key : shown)
            EXPECT_TRUE(dockPanels.value(key)->isVisible()) << key.toStdString();
        for (const QString& key : hidden)
            EXPECT_FALSE(dockPanels.value(key)->isVisible()) << key.toStdString();
        window->RestorePanelVisibility();
    }
}
