#include "mainwindow/Startup.h"
#include "mainwindow/QuitOnTerminate.h"

#include "CoreGui/laser/DeviceProfileBinding.h"
#include "app/BuildInfo.h"
#include "app/Core_Theme.h"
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
#include <QLockFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <csignal>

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
        QDir().mkpath(home.filePath("run"));
        QFile::setPermissions(
            home.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    std::unique_ptr<QProcess> start(
        const QStringList& args, QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
        env.insert("XDG_RUNTIME_DIR", home.filePath("run"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("KX_SETTINGSFOLDER");
        process->setProcessEnvironment(env);
        // Files a run writes beside an unnamed project land in the test's home.
        process->setWorkingDirectory(home.path());
        process->setProcessChannelMode(channels);
        process->start(QStringLiteral(QM_PROGRAM_PATH), args);
        EXPECT_TRUE(process->waitForStarted(5000));
        return process;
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
        ::kill(pid_t(process.processId()), signal);
        EXPECT_TRUE(process.waitForFinished(30000));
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

// Another program test may hold the command port for a few seconds.
bool WaitForFreePort(quint16 port, int waitMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        {
            QUdpSocket probe;
            if (probe.bind(QHostAddress::LocalHost, port, QAbstractSocket::DontShareAddress)) return true;
        }
        if (timer.elapsed() > waitMs) return false;
        QThread::msleep(200);
    }
}

QByteArray SavedPreferences(const QString& home)
{
    QDirIterator it(
        home, { QStringLiteral("prefs.ini") }, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    if (!it.hasNext()) return {};
    QFile file(it.next());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// One test, since every instance shares the command port.
TEST_F(ProgramTest, SecondStartHandsTheFileOverAndEnds)
{
    QUdpSocket port;
    if (!WaitForFreePort(19845, 40000) || !port.bind(QHostAddress::LocalHost, 19845))
        GTEST_SKIP() << "the command port is in use";
    // Real projects, so that no instance stops at the new-project setup a
    // missing file brings up.
    const QString a = home.filePath("a.qnpj");
    const QString c = home.filePath("c.qnpj");
    for (const QString& path : { a, c }) {
        Project project;
        ASSERT_TRUE(project.Save(path, 1, QString()));
    }
    // Nobody runs yet: the file stays with this instance, nothing is sent.
    auto first = start({ a });
    EXPECT_FALSE(first->waitForFinished(3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return holdsInstanceLock(); }, 60000))
        << "the first instance never took its lock";
    EXPECT_FALSE(port.hasPendingDatagrams());

    auto second = start({ a, "/work/b.qnpj" });
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitCode(), 0);
    ASSERT_TRUE(port.hasPendingDatagrams() || port.waitForReadyRead(2000));
    EXPECT_EQ(port.receiveDatagram().data(), QByteArray("LOADFILE:/work/b.qnpj"));

    // "--forcenew" and "-d" first: a window of its own each.
    for (const QStringList& args : { QStringList { "--forcenew", c }, QStringList { "-d", c } }) {
        auto other = start(args);
        EXPECT_FALSE(other->waitForFinished(3000));
        EXPECT_EQ(stop(*other), 0);
    }
    EXPECT_FALSE(port.hasPendingDatagrams());
    EXPECT_EQ(stop(*first), 0);
}

TEST_F(ProgramTest, SecondStartWithAProjectOpensItInTheFirstWindow)
{
    if (!WaitForFreePort(19845, 40000)) GTEST_SKIP() << "the command port is in use";
    const QString path = home.filePath("handed.qnpj");
    const QString opened = home.filePath("opened.qnpj");
    {
        Project project;
        ASSERT_TRUE(project.Save(path, 1, QString()));
        ASSERT_TRUE(project.Save(opened, 1, QString()));
    }
    // A user past the start-up questions, whose first window opens a
    // project: no question is open when the second start hands its file over.
    {
        // The profile names its connection through the registry.
        InstallDeviceProfileServices();
        Preferences settled;
        settled.TelemetryLastMsgVersion = GetAppVersion().text;
        settled.LastAcceptedEULA = QString::fromLatin1(EULAViewer().fingerprint());
        auto* device = new UserDeviceDef;
        device->Name = QStringLiteral("Custom GCode");
        device->DisplayName = QStringLiteral("Router");
        device->ConnectionType = 13;
        settled.DeviceList.append(device);
        const QString folder = home.filePath(".config/Quenmark" + PreReleaseSuffix());
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(settled.Save(folder + "/prefs.ini"));
        Preferences check;
        ASSERT_EQ(check.Load(folder + "/prefs.ini"), Preferences::Loaded);
        ASSERT_EQ(check.DeviceList.size(), 1);
    }
    auto first = start({ opened });

    // Up once its command port answers.
    {
        QUdpSocket replies;
        if (!replies.bind(QHostAddress::LocalHost, 19841, QAbstractSocket::DontShareAddress))
            GTEST_SKIP() << "the reply port is in use";
        QElapsedTimer timer;
        timer.start();
        bool answered = false;
        while (!answered && timer.elapsed() < 30000) {
            replies.writeDatagram("PING", QHostAddress(QHostAddress::LocalHost), 19845);
            if (replies.waitForReadyRead(300)) answered = replies.receiveDatagram().data() == "OK";
        }
        ASSERT_TRUE(answered);
    }

    auto second = start({ path });
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitCode(), 0);

    EXPECT_EQ(stop(*first), 0);
    EXPECT_TRUE(SavedPreferences(home.path()).contains(path.toUtf8()))
        << "opened and remembered by the first";
}

TEST_F(ProgramTest, ANestingTestStartEndsByItselfWithCodeZero)
{
    // An empty page nests nothing, and the run still ends by itself.
    auto program = start({ "--forcenew", "--fullnest-test=2", "--fullnest-partkey=1" });
    ASSERT_TRUE(program->waitForFinished(90000));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);
}
