#include "mainwindow/Startup.h"
#include "mainwindow/QuitOnTerminate.h"

#include "CoreGui/laser/DeviceProfileBinding.h"
#include "app/BuildInfo.h"
#include "app/Core_Theme.h"
#include "app/HandOverServer.h"
#include "app/Preferences.h"
#include "app/SingleInstance.h"
#include "app/UserDeviceDef.h"
#include "app/Version.h"
#include "project/Project.h"
#include "ui/widgets/EULAViewer.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include "testsupport/OtherUserChild.h"

#include <csignal>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TEST(StartupArgumentsTest, DebugAndForceNewAnywhere)
{
    const struct
    {
        std::vector<const char*> args;
        bool debug;
        bool forceNew;
    } cases[] = {
        { { "Quenmark" }, false, false },
        { { "Quenmark", "-d" }, true, false },
        { { "Quenmark", "a.qnpj", "-d" }, true, false },
        { { "Quenmark", "--forcenew", "a.qnpj" }, false, true },
        { { "Quenmark", "-dx", "--forcenew2" }, false, false },
    };
    for (const auto& c : cases) {
        std::vector<char*> argv;
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        const StartupOptions options = ScanStartupArguments(int(argv.size()), argv.data());
        EXPECT_EQ(options.debugLog, c.debug);
        EXPECT_EQ(options.forceNew, c.forceNew);
    }
}

TEST(StartupReleaseModeTest, MarkerFileOrExactEnvironmentValue)
{
    QTemporaryDir dir;
    EXPECT_FALSE(DecideReleaseMode(dir.path(), QByteArray()));
    EXPECT_TRUE(DecideReleaseMode(dir.path(), "1"));
    EXPECT_FALSE(DecideReleaseMode(dir.path(), "yes"));
    EXPECT_FALSE(DecideReleaseMode(dir.path(), "1 "));
    QFile marker(dir.filePath("release_mode.txt"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_TRUE(DecideReleaseMode(dir.path(), "0"));
}

TEST(StartupThemeTest, MissingThemeFileFallsBackToTheBuiltInSystemTheme)
{
    for (bool light : { true, false }) {
        Core_Theme theme;
        ApplyStartupTheme(theme, QStringLiteral("/nonexistent/theme.json"), light);
        EXPECT_TRUE(theme.isApplied());
        EXPECT_EQ(theme.name(), QStringLiteral("System"));
        EXPECT_EQ(theme.colorScheme(), light ? Core_Theme::Light : Core_Theme::Dark);
        EXPECT_EQ(SplashIsDark(theme, !light), !light);
    }
}

TEST(StartupSplashTest, BothArtworksLoad)
{
    const QPixmap light = MakeSplashPixmap(false, Qt::white);
    const QPixmap dark = MakeSplashPixmap(true, QColor(20, 20, 20));
    ASSERT_FALSE(light.isNull());
    ASSERT_FALSE(dark.isNull());
    EXPECT_EQ(dark.size(), light.size());
    // The dark artwork is drawn on the theme's window colour.
    EXPECT_EQ(dark.toImage().pixelColor(2, 2), QColor(20, 20, 20));
}

// A termination that comes before the window's handler exists is kept for
// it, not left to the signal's default, which would end this test program.
TEST(StartupTerminationTest, ARequestBeforeTheHandlerIsKeptForIt)
{
    CatchTerminateSignals();
    ::raise(SIGTERM);
    QObject owner;
    InstallQuitOnTerminate(&owner);
    EXPECT_TRUE(QTest::qWaitFor([] { return TerminationRequested(); }, 10000));
}

// What the signals do once caught: a broken pipe no longer ends the program
// (the write fails), and a start that ignored the hang-up or the interrupt
// (nohup, a shell's background job) keeps ignoring them; the termination is
// caught whatever came before.
TEST(StartupTerminationTest, SignalsCaughtAtTheStartAndThoseLeftIgnored)
{
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGTERM, SIG_IGN);
    CatchTerminateSignals();
    const auto handler = [](int signal) {
        struct sigaction now
        {
        };
        sigaction(signal, nullptr, &now);
        return now.sa_handler;
    };
    EXPECT_EQ(handler(SIGHUP), SIG_IGN);
    EXPECT_EQ(handler(SIGINT), SIG_IGN);
    EXPECT_NE(handler(SIGTERM), SIG_IGN);
    EXPECT_NE(handler(SIGTERM), SIG_DFL);
    EXPECT_NE(handler(SIGPIPE), SIG_IGN) << "programs started from here would inherit it";
    ::raise(SIGPIPE);
    QObject owner;
    InstallQuitOnTerminate(&owner);
    QCoreApplication::processEvents();
    EXPECT_FALSE(TerminationRequested());
    // The programs later tests start inherit what is ignored here.
    std::signal(SIGHUP, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

namespace {

// Runs the program itself in a home folder of its own under the offscreen
// platform.
class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program tests share the command port: one at a time, also
        // across test processes and checkouts.
        serial.setStaleLockTime(600000);
        ASSERT_TRUE(serial.tryLock(300000)) << "another program test holds the lock";
        ASSERT_TRUE(home.isValid());
        MakeSession(home.path());
    }

    // The program in the session of a home folder (this test's unless
    // another is named: another login of the same user), started through
    // the command in front when one is given, in the home folder or the
    // working folder given.
    std::unique_ptr<QProcess> start(const QStringList& args,
        QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel, const QString& session = {},
        const QStringList& through = {}, const QString& workingFolder = {})
    {
        const QDir folder(session.isEmpty() ? home.path() : session);
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", folder.path());
        env.insert("XDG_CONFIG_HOME", folder.filePath(".config"));
        env.insert("XDG_RUNTIME_DIR", folder.filePath("run"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("KX_SETTINGSFOLDER");
        process->setProcessEnvironment(env);
        // Files a run writes beside an unnamed project land in the test's home.
        process->setWorkingDirectory(workingFolder.isEmpty() ? folder.path() : workingFolder);
        process->setProcessChannelMode(channels);
        if (through.isEmpty())
            process->start(QStringLiteral(QM_PROGRAM_PATH), args);
        else
            process->start(
                through.first(), through.mid(1) + QStringList { QStringLiteral(QM_PROGRAM_PATH) } + args);
        EXPECT_TRUE(process->waitForStarted(5000));
        return process;
    }

    // A home folder with a private runtime folder, as a login has.
    static void MakeSession(const QString& folder)
    {
        QDir().mkpath(folder + "/run");
        QFile::setPermissions(
            folder + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // A user past the start-up questions, so that no question is open when
    // a file comes, at any later start: the profile names its connection
    // through the registry.
    static void SettleUser(const QString& folder)
    {
        InstallDeviceProfileServices();
        Preferences settled;
        settled.TelemetryLastMsgVersion = GetAppVersion().text;
        settled.LastAcceptedEULA = QString::fromLatin1(EULAViewer().fingerprint());
        // The offscreen screen is smaller than the window a run stores: the
        // question about it was answered for good.
        settled.WindowScaleIgnoreChecks = true;
        auto* device = new UserDeviceDef;
        device->Name = QStringLiteral("Custom GCode");
        device->DisplayName = QStringLiteral("Router");
        device->ConnectionType = 13;
        settled.DeviceList.append(device);
        const QString settings = folder + "/.config/Quenmark" + PreReleaseSuffix();
        ASSERT_TRUE(QDir().mkpath(settings));
        ASSERT_TRUE(settled.Save(settings + "/prefs.ini"));
        Preferences check;
        ASSERT_EQ(check.Load(settings + "/prefs.ini"), Preferences::Loaded);
        ASSERT_EQ(check.DeviceList.size(), 1);
    }

    // What a program writes to its error output, kept as it comes.
    struct Said
    {
        explicit Said(QProcess& process)
            : process(process)
        {
        }
        QProcess& process;
        QByteArray text;
        // Waits (with the event loop running) until the text was written
        // the given number of times, or the program ended.
        bool waitFor(const QByteArray& part, int times = 1, int ms = 120000)
        {
            const auto seen = [&] {
                text += process.readAllStandardError();
                return text.count(part) >= times;
            };
            (void)QTest::qWaitFor([&] { return seen() || process.state() == QProcess::NotRunning; }, ms);
            return seen();
        }
    };

    // A window of another session of this user (another login, another
    // test run) with the command port, when it was free.
    struct OtherSession
    {
        QTemporaryDir folder;
        std::unique_ptr<QProcess> program;
        std::unique_ptr<Said> said;
        // Ends it, and whether it ever wrote the text.
        bool StopAndFind(const QByteArray& text)
        {
            EXPECT_EQ(stop(*program), 0);
            said->text += program->readAllStandardError();
            return said->text.contains(text);
        }
    };
    std::unique_ptr<OtherSession> startOtherSession()
    {
        auto other = std::make_unique<OtherSession>();
        MakeSession(other->folder.path());
        QDir().mkpath(other->folder.filePath("Documents"));
        other->program = start({ "-d" }, QProcess::SeparateChannels, other->folder.path());
        other->said = std::make_unique<Said>(*other->program);
        EXPECT_TRUE(other->said->waitFor("Main window shown"));
        return other;
    }

    // Waits until the program wrote the text to its error output.
    static bool waitForError(QProcess& process, const QByteArray& text, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        process.setReadChannel(QProcess::StandardError);
        QByteArray seen;
        while (!seen.contains(text) && timer.elapsed() < ms && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(200);
            seen += process.readAllStandardError();
        }
        return seen.contains(text);
    }

    // Starts the program and waits until its window is shown: its
    // termination handlers are in place and its event loop is next. "-d"
    // writes the steps of the start to the error output, once the debug log
    // has a documents folder to go to.
    std::unique_ptr<QProcess> startShown()
    {
        QDir().mkpath(home.filePath("Documents"));
        auto program = start({ "-d" }, QProcess::SeparateChannels);
        EXPECT_TRUE(waitForError(*program, "Main window shown", 120000));
        return program;
    }

    // Whether the program holds the lock that makes it the first instance.
    bool holdsInstanceLock() const
    {
        return QFile::exists(
            home.filePath(QStringLiteral("run/%1.lock").arg(QLatin1String(InstanceLock::LockName))));
    }

    // Asks the program to close as the user would, and waits for its end.
    static int stop(QProcess& process, int signal = SIGTERM)
    {
        // An ended program has no id: a signal to 0 would end this test's
        // whole process group.
        if (process.state() != QProcess::NotRunning) {
            ::kill(pid_t(process.processId()), signal);
            EXPECT_TRUE(process.waitForFinished(30000));
        }
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return process.exitCode();
    }

    QLockFile serial { QDir::temp().filePath(QStringLiteral("quenmark-program-tests.lock")) };
    QTemporaryDir home;
};

} // namespace

TEST_F(ProgramTest, StartsShowsTheWindowAndShutsDownCleanly)
{
    QElapsedTimer timer;
    timer.start();
    auto program = startShown();
    // Still running after the splash time: the window is up and the loop runs.
    EXPECT_EQ(program->state(), QProcess::Running);
    EXPECT_EQ(stop(*program), 0);
    EXPECT_GE(timer.elapsed(), 1250);
    EXPECT_TRUE(QFile::exists(home.filePath(".Quenmark/env.json")));
}

// The terminal the program was started from goes away: it ends in order as
// on a termination, not by the hang-up's default.
TEST_F(ProgramTest, AHangUpEndsTheProgramAsATerminationDoes)
{
    // The program inherits an ignored hang-up (a run under nohup) and would
    // keep ignoring it.
    std::signal(SIGHUP, SIG_DFL);
    auto program = startShown();
    EXPECT_EQ(program->state(), QProcess::Running);
    EXPECT_EQ(stop(*program, SIGHUP), 0);
}

// A termination that comes while the window is still being shown (the first
// show runs event loops of its own) ends the program as one that comes later.
TEST_F(ProgramTest, ATerminationDuringStartUpEndsTheProgram)
{
    // At its earliest: the program took its instance lock, the window is not
    // made yet. "-d" writes the steps of the start to the error output.
    {
        SCOPED_TRACE("before the window");
        QDir().mkpath(home.filePath("Documents"));
        auto program = start({ "-d" }, QProcess::SeparateChannels);
        ASSERT_TRUE(waitForError(*program, "No 2nd instance detected", 120000));
        EXPECT_EQ(stop(*program), 0);
    }
    // Then at moments about the first show, counted from the instance lock:
    // counted from the launch, a busy machine may still be loading the
    // libraries, before any program can catch a signal.
    for (const int afterMs : { 0, 400, 1200 }) {
        SCOPED_TRACE(afterMs);
        auto program = start({});
        QElapsedTimer locking;
        locking.start();
        while (!holdsInstanceLock() && locking.elapsed() < 120000 && program->state() == QProcess::Running)
            program->waitForFinished(20);
        ASSERT_TRUE(holdsInstanceLock());
        EXPECT_FALSE(program->waitForFinished(afterMs));
        EXPECT_EQ(stop(*program), 0);
    }
}

namespace {

QByteArray SavedPreferences(const QString& home)
{
    QDirIterator it(
        home, { QStringLiteral("prefs.ini") }, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    if (!it.hasNext()) return {};
    QFile file(it.next());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool PortTaken(quint16 port)
{
    QUdpSocket probe;
    return !probe.bind(QHostAddress::LocalHost, port, QAbstractSocket::DontShareAddress);
}

} // namespace

// The test is the running window of the session: it holds the instance lock
// and listens where a second start hands its file over.
TEST_F(ProgramTest, SecondStartHandsTheFileOverAndEnds)
{
    InstanceLock running(
        home.filePath(QStringLiteral("run/%1.lock").arg(QLatin1String(InstanceLock::LockName))));
    ASSERT_TRUE(running.acquire());
    HandOverServer window;
    QStringList taken;
    window.take = [&](const QString& path) { taken << path; };
    ASSERT_TRUE(
        window.Listen(home.filePath(QStringLiteral("run/%1").arg(QLatin1String(HandOverSocketName)))));
    const auto ended = [](QProcess& process, int ms) {
        return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, ms);
    };

    auto second = start({ home.filePath("a.qnpj"), "/work/b.qnpj" });
    ASSERT_TRUE(ended(*second, 60000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !taken.isEmpty(); }, 10000));
    EXPECT_EQ(taken, QStringList { "/work/b.qnpj" });

    // "--forcenew" and "-d" first: a window of its own each, nothing handed
    // over (this loop runs meanwhile, so a hand-over would be answered).
    for (const QStringList& args :
        { QStringList { "--forcenew", "/work/c.qnpj" }, QStringList { "-d", "/work/c.qnpj" } }) {
        auto other = start(args);
        EXPECT_FALSE(ended(*other, 3000));
        EXPECT_EQ(stop(*other), 0);
    }
    EXPECT_EQ(taken.size(), 1);
}

// Two sessions of one user (two logins, two test runs), the other's window
// holding the command port: the second start's file goes to the first
// window of its own session, and to no other.
TEST_F(ProgramTest, SecondStartWithAProjectOpensItInTheFirstWindow)
{
    const QString path = home.filePath("handed.qnpj");
    const QString opened = home.filePath("opened.qnpj");
    {
        Project project;
        ASSERT_TRUE(project.Save(path, 1, QString()));
        ASSERT_TRUE(project.Save(opened, 1, QString()));
    }
    auto other = startOtherSession();
    // Its window made its command port before it was shown.
    EXPECT_TRUE(PortTaken(CommandPort));

    SettleUser(home.path());
    auto first = start({ opened }, QProcess::SeparateChannels);
    Said firstSaid(*first);
    ASSERT_TRUE(firstSaid.waitFor("Project loaded"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return QFileInfo::exists(
                home.filePath(QStringLiteral("run/%1").arg(QLatin1String(HandOverSocketName))));
        },
        60000));

    auto second = start({ path });
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(firstSaid.waitFor("Project loaded", 2)) << firstSaid.text.constData();
    EXPECT_TRUE(firstSaid.text.contains("Hand-over: " + path.toUtf8()));

    EXPECT_EQ(stop(*first), 0);
    EXPECT_TRUE(SavedPreferences(home.path()).contains(path.toUtf8()))
        << "opened and remembered by the first";
    EXPECT_FALSE(other->StopAndFind(path.toUtf8())) << "the other session's window never saw it";
}

// A second start while the window shows the set-up of a new project, which
// every start without a file shows: the set-up gives way to the file as to
// its own Open Project, the window opens it, and the second start ends with 0.
TEST_F(ProgramTest, SecondStartWhileTheProjectSetUpIsShownOpensTheFileThere)
{
    const QString path = home.filePath("handed.qnpj");
    {
        Project project;
        ASSERT_TRUE(project.Save(path, 1, QString()));
    }
    SettleUser(home.path());
    QDir().mkpath(home.filePath("Documents"));
    auto first = start({ "-d" }, QProcess::SeparateChannels);
    Said firstSaid(*first);
    ASSERT_TRUE(firstSaid.waitFor("New project setup shown")) << firstSaid.text.constData();

    auto second = start({ path });
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(firstSaid.waitFor("Project loaded")) << firstSaid.text.constData();
    EXPECT_TRUE(firstSaid.text.contains("Hand-over: " + path.toUtf8()));
    EXPECT_EQ(stop(*first), 0);
    EXPECT_TRUE(SavedPreferences(home.path()).contains(path.toUtf8()))
        << "opened and remembered by the first";
}

// A second start in another folder names its file relative to that folder:
// the window, which runs elsewhere, opens that file, not one of the same name
// in its own folder.
TEST_F(ProgramTest, SecondStartWithARelativePathFromAnotherFolderOpensTheFileNamed)
{
    const QString opened = home.filePath("first.qnpj");
    const QString decoy = home.filePath("r.qnpj");
    const QString named = home.filePath("other/r.qnpj");
    ASSERT_TRUE(QDir().mkpath(home.filePath("other")));
    for (const QString& path : { opened, decoy, named }) {
        Project project;
        ASSERT_TRUE(project.Save(path, 1, QString()));
    }
    SettleUser(home.path());
    auto first = start({ opened }, QProcess::SeparateChannels);
    Said firstSaid(*first);
    ASSERT_TRUE(firstSaid.waitFor("Project loaded"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return QFileInfo::exists(
                home.filePath(QStringLiteral("run/%1").arg(QLatin1String(HandOverSocketName))));
        },
        60000));

    auto second = start({ "r.qnpj" }, QProcess::ForwardedErrorChannel, {}, {}, home.filePath("other"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(firstSaid.waitFor("Project loaded", 2)) << firstSaid.text.constData();
    EXPECT_TRUE(firstSaid.text.contains("Hand-over: " + named.toUtf8())) << firstSaid.text.constData();
    EXPECT_EQ(stop(*first), 0);
    const QByteArray remembered = SavedPreferences(home.path());
    EXPECT_TRUE(remembered.contains(named.toUtf8()));
    EXPECT_FALSE(remembered.contains(decoy.toUtf8())) << "the file of the window's own folder stays shut";
}

// The same project started again while its window is stopped (SIGSTOP): the
// second start gets no answer and opens a window of its own, which says the
// project is open in another window rather than open it a second time; the
// first, going on, finds nobody waiting for its answer and opens nothing.
TEST_F(ProgramTest, TheSameProjectStartedWhileItsWindowIsStoppedIsNotOpenedTwice)
{
    const QString path = home.filePath("once.qnpj");
    {
        Project project;
        ASSERT_TRUE(project.Save(path, 1, QString()));
    }
    SettleUser(home.path());
    auto first = start({ path }, QProcess::SeparateChannels);
    Said firstSaid(*first);
    ASSERT_TRUE(firstSaid.waitFor("Project loaded"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return QFileInfo::exists(
                home.filePath(QStringLiteral("run/%1").arg(QLatin1String(HandOverSocketName))));
        },
        60000));
    ASSERT_EQ(::kill(pid_t(first->processId()), SIGSTOP), 0);
    const auto resume = qScopeGuard([&] { ::kill(pid_t(first->processId()), SIGCONT); });

    auto second = start({ path }, QProcess::SeparateChannels);
    Said secondSaid(*second);
    EXPECT_TRUE(secondSaid.waitFor("Project open in another window: " + path.toUtf8()))
        << secondSaid.text.constData();
    EXPECT_FALSE(secondSaid.text.contains("Project loaded")) << secondSaid.text.constData();
    EXPECT_EQ(second->state(), QProcess::Running) << "a window of its own, without the project";

    ASSERT_EQ(::kill(pid_t(first->processId()), SIGCONT), 0);
    EXPECT_TRUE(firstSaid.waitFor("Hand-over: " + path.toUtf8())) << firstSaid.text.constData();
    EXPECT_EQ(stop(*second), 0);
    EXPECT_EQ(stop(*first), 0);
    firstSaid.text += first->readAllStandardError();
    EXPECT_EQ(firstSaid.text.count("Project loaded"), 1) << firstSaid.text.constData();
}

namespace {

// A start of this user while the instance lock is held but no window of its
// session takes the file: a window that runs without taking hand-overs (the
// test holds the lock), or another machine's lock left in the folder.
class OwnWindowTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Project project;
        ASSERT_TRUE(project.Save(path, 1, QString()));
        SettleUser(home.path());
    }

    // The start opens its own window with the file and keeps it until stopped.
    void ExpectItsOwnWindow()
    {
        auto program = start({ path }, QProcess::SeparateChannels);
        Said said(*program);
        EXPECT_TRUE(said.waitFor("Project loaded")) << said.text.constData();
        EXPECT_EQ(program->state(), QProcess::Running);
        EXPECT_EQ(stop(*program), 0);
        EXPECT_TRUE(SavedPreferences(home.path()).contains(path.toUtf8()));
    }

    const QString path = home.filePath("mine.qnpj");
    const QString lockPath
        = home.filePath(QStringLiteral("run/%1.lock").arg(QLatin1String(InstanceLock::LockName)));
};

} // namespace

// Whoever holds the command port learns nothing of the path.
TEST_F(OwnWindowTest, WithAnotherSessionsWindowOnTheCommandPort)
{
    InstanceLock running(lockPath);
    ASSERT_TRUE(running.acquire());
    auto other = startOtherSession();
    ExpectItsOwnWindow();
    EXPECT_FALSE(other->StopAndFind(path.toUtf8())) << "the other session's window never saw it";
}

TEST_F(OwnWindowTest, WithAnotherUsersProgramOnTheCommandPort)
{
    if (!OtherUserChild::Possible()) GTEST_SKIP() << "needs root to act as a second user";
    if (PortTaken(CommandPort)) GTEST_SKIP() << "the command port is in use";
    InstanceLock running(lockPath);
    ASSERT_TRUE(running.acquire());
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    // What reached the port while it held it.
    OtherUserChild squatter([&] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(CommandPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        (void)!::write(ready[1], bound ? "r" : "x", 1);
        if (!bound) return 100;
        int received = 0;
        for (;;) {
            pollfd wait[2] = { { fd, POLLIN, 0 }, { done[0], POLLIN, 0 } };
            if (::poll(wait, 2, -1) < 0) continue;
            if (wait[1].revents) return received;
            char datagram[512];
            if (::recv(fd, datagram, sizeof datagram, 0) >= 0) ++received;
        }
    });
    char byte = 0;
    const bool bound = ::read(ready[0], &byte, 1) == 1 && byte == 'r';
    if (bound) ExpectItsOwnWindow();
    (void)!::write(done[1], "d", 1);
    for (const int fd : { ready[0], ready[1], done[0], done[1] })
        ::close(fd);
    if (!bound) GTEST_SKIP() << "the command port was taken meanwhile";
    EXPECT_EQ(squatter.Result(), 0) << "nothing was sent to the other user's port";
}

TEST_F(OwnWindowTest, WithAnotherMachinesLockLeftInTheRuntimeFolder)
{
    QFile lock(lockPath);
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("4242\nQuenmark\ncutter.example\nanother-machine-id\nanother-boot\n");
    lock.close();
    ExpectItsOwnWindow();
    EXPECT_TRUE(QFile::exists(lockPath)) << "another machine's lock is never taken over";
}

// A sandbox that mounts the runtime folder read-only: no lock can be made
// there, which proves no other instance.
TEST_F(ProgramTest, AStartWithAReadOnlyRuntimeFolderOpensItsOwnWindow)
{
    const QString path = home.filePath("mine.qnpj");
    {
        Project project;
        ASSERT_TRUE(project.Save(path, 1, QString()));
    }
    SettleUser(home.path());
    const QString run = home.filePath("run");
    QStringList through;
    if (::geteuid() == 0) {
        // Root writes into any folder: only a read-only mount stops it.
        QProcess probe;
        probe.start(QStringLiteral("unshare"), { "-m", "true" });
        if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
            GTEST_SKIP() << "running as root without a mount namespace of its own (unshare -m) to make the "
                            "runtime folder read-only";
        through = { "unshare", "-m", "sh", "-c", "mount --bind -o ro \"$0\" \"$0\" && exec \"$@\"", run };
    } else {
        ASSERT_TRUE(QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    auto program = start({ path }, QProcess::SeparateChannels, {}, through);
    Said said(*program);
    EXPECT_TRUE(said.waitFor("Project loaded")) << said.text.constData();
    EXPECT_EQ(program->state(), QProcess::Running);
    EXPECT_EQ(stop(*program), 0);
    EXPECT_TRUE(SavedPreferences(home.path()).contains(path.toUtf8()));
    EXPECT_TRUE(QDir(run).isEmpty()) << "nothing could be made there";
    QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(ProgramTest, ANestingTestStartEndsByItselfWithCodeZero)
{
    // An empty page nests nothing, and the run still ends by itself.
    auto program = start({ "--forcenew", "--fullnest-test=2", "--fullnest-partkey=1" });
    ASSERT_TRUE(program->waitForFinished(90000));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);
}
