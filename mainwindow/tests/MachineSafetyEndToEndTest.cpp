// The window against the test controller on loopback TCP, for what keeps a
// machine safe: a frame rises to the safe height before it moves sideways,
// the job panel with its Stop stays at hand while a device is connected,
// the console's alarm banner follows the controller, a lost link is named,
// the command port answers while the machine is locked or a box is open,
// no stale text outlives the lock, a modal window carries the job bar only
// while the machine runs, and a move refused while locked says why.
#include "mainwindow/tests/ControllerWindowFixture.h"

#include "CoreGui/laser/Protocol.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "cnc/CNCProjectSetup.h"
#include "cnc/Cut_Profile.h"
#include "cnc/ProjectOperationsBinding.h"
#include "cnc/ToolKind.h"
#include "cnc/tests/CutBuildTestSupport.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "machine/LocalCommandPort.h"
#include "machine/widgets/CNCControlDock.h"
#include "machine/widgets/JobControlWidget.h"
#include "mainwindow/DockPanels.h"
#include "mainwindow/machine/JobControlLink.h"
#include "mainwindow/tests/OutlineProfile.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace {

// Answers every box with its default button, but agrees to unlock (and
// cancels the save question when told to), and keeps what was asked. A
// test may look at the window while a box is up.
class Answers : public MessageBoxResponder
{
public:
    int answer(const MessageRequest& request) override
    {
        titles << request.title;
        texts << request.text;
        if (whileOpen) std::exchange(whileOpen, nullptr)(request);
        for (int i = 0; i < request.buttons.size(); ++i)
            if (request.buttons[i].contains(QLatin1String("Ignore Warnings"))) return i;
        if (request.title == QLatin1String("Unlock the controller")) return 0;
        // The command port's start and open are the user's own.
        if (request.title == QLatin1String("Start the Job?") || request.title == QLatin1String("Open File?"))
            return 0;
        if (cancelSave && request.title == QLatin1String("Save Project?"))
            return int(request.buttons.indexOf(QStringLiteral("&Cancel")));
        return request.defaultIndex < 0 ? 0 : request.defaultIndex;
    }
    QStringList titles;
    QStringList texts;
    bool cancelSave = false;
    // Runs once, while the next box is open.
    std::function<void(const MessageRequest&)> whileOpen;
};

class MachineSafetyEndToEnd : public ControllerWindowFixture
{
protected:
    MachineSafetyEndToEnd()
        : ControllerWindowFixture(answers)
    {
    }
    void SetUp() override
    {
        ControllerWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        window->openDoc = [this](const QString& key) { docs << key; };
        const quint16 port = fake.ListenTcp();
        device = new UserDeviceDef;
        device->Name = QStringLiteral("Custom GCode");
        device->DisplayName = QStringLiteral("Loopback Router");
        device->ConnectionType = 3; // TCP
        device->Info = QStringLiteral("127.0.0.1");
        device->Width = 300;
        device->Height = 200;
        device->PositionTimerEnable = true;
        device->Settings = QJsonObject { { "GCodeFlavor", "grbl" }, { "NetworkPort", int(port) },
            { "SuppressComments", true }, { "AllowSettingsFetch", false },
            { "RequireControlModeForSend", false } };
        theApp.preferences->DeviceList = { device };
        theApp.preferences->DefaultDevice = 0;
    }
    static bool Idle()
    {
        Protocol* p = theApp.protocol;
        return p && p->IsConnected() && p->ControllerAnswered() && !p->IsBusy();
    }
    void Connect()
    {
        window->resize(1400, 860);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->Machine().JobControl().SelectStartupDevice();
        ASSERT_TRUE(WaitFor([this] { return Idle() && fake.CountLines("$I") > 0; }, 8000))
            << fake.Lines().join(" | ").toStdString();
    }
    void AddOutline()
    {
        theApp.workArea.stockSize = { 200, 200 };
        theApp.workArea.viewSize = { 200, 200 };
        PathShape* rect = MakeRect(20, 20, 20, 20);
        rect->SetLayer(theApp.layers.value(0));
        window->project()->AddShape(rect, false);
        AddOutlineProfile({ rect });
        window->UpdateStartButton();
    }
    // Moves the tool to work Z z and waits until the window knows it. The
    // test controller reports machine positions only (no work offset, as
    // Grbl sends now and then): its work offset is zero, and the window is
    // told so, as Grbl's reports would.
    void MoveZTo(float z)
    {
        ASSERT_TRUE(theApp.protocol->SendRawCommand("G90 G0 Z" + QByteArray::number(z) + "\n", false));
        ToolState& tool = theApp.toolModel.state();
        ASSERT_TRUE(WaitFor(
            [&] {
                const AxisPosition machine = tool.GetPosition(OT_MACHINE);
                return Idle() && machine.z.hasValue && std::abs(machine.z.value - z) < 0.01f;
            },
            5000))
            << fake.Lines().join(" | ").toStdString();
        tool.UpdatePosition(tool.GetPosition(OT_MACHINE), OT_WORKPIECE, nullptr);
    }
    QString ConsoleHint() const { return child<QLabel>("alarmStopHint")->text(); }
    QString ConsoleText() const { return child<QPlainTextEdit>("teConsole")->toPlainText(); }
    QString DockMessage() const { return child<QLabel>("lblControllerMessage")->text(); }
    void TypeInConsole(const QString& line)
    {
        auto* entry = child<QLineEdit>("leConsoleEntry");
        entry->setText(line);
        QTest::keyClick(entry, Qt::Key_Return);
    }
    bool UnlockWithTheButton()
    {
        auto* unlock = window->jobControlDock()->findChild<QPushButton*>("pbUnlock");
        if (!WaitFor([&] { return unlock->isVisible() && unlock->isEnabled(); }, 3000)) return false;
        unlock->click();
        return WaitFor(
            [this] { return fake.State() == "Idle" && Idle() && !theApp.protocol->IsAlarmLocked(); }, 5000);
    }

    QStringList docs;
    Answers answers;
    UserDeviceDef* device = nullptr;
};

// The Z word of a G-code line, if it has one.
std::optional<float> ZWord(const QByteArray& line)
{
    static const QRegularExpression z(QStringLiteral("Z(-?[0-9.]+)"));
    const QRegularExpressionMatch m = z.match(QString::fromLatin1(line));
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toFloat();
}

bool MovesXY(const QByteArray& line)
{
    return (line.startsWith("G0") || line.startsWith("G1") || line.startsWith("G2") || line.startsWith("G3"))
        && (line.contains('X') || line.contains('Y'));
}

// Either frame, from under, at and above the safe height: the first move
// that goes sideways comes after the tool is at the safe height (it rises
// first when below, and is never lowered), and the frame stays there.
TEST_F(MachineSafetyEndToEnd, FrameRisesToTheSafeHeightBeforeItMovesSideways)
{
    Connect();
    AddOutline();
    CNCProjectSetup& setup = ProjectOperationsBinding::Current()->cncSetup;
    setup.SafeZ = 5.0f;
    setup.Z_Zero = 0; // zeroed on the stock's top
    const struct
    {
        const char* button;
        float startZ;
    } cases[] = {
        { "pbFrame", -2.0f },
        { "pbFrame", 0.0f },
        { "pbFrame", 12.0f },
        { "pbOFrame", -2.0f },
        { "pbOFrame", 0.0f },
        { "pbOFrame", 12.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << " from Z " << c.startZ);
        MoveZTo(c.startZ);
        const int before = fake.LineCount();
        auto* frame = child<QPushButton>(c.button);
        ASSERT_TRUE(frame->isEnabled());
        frame->click();
        ASSERT_TRUE(WaitFor(
            [&] {
                const QList<QByteArray> lines = fake.Lines().mid(before);
                return Idle() && std::count_if(lines.cbegin(), lines.cend(), MovesXY) >= 3;
            },
            5000))
            << fake.Lines().mid(before).join(" | ").toStdString() << " | "
            << answers.titles.join(", ").toStdString();
        const QList<QByteArray> lines = fake.Lines().mid(before);
        float z = c.startZ;
        bool sideways = false;
        for (const QByteArray& line : lines) {
            if (const std::optional<float> word = ZWord(line)) {
                EXPECT_GE(*word, z - 0.001f) << "lowered: " << line.constData();
                EXPECT_FALSE(sideways) << "Z moved during the frame: " << line.constData();
                z = *word;
            }
            if (MovesXY(line)) {
                sideways = true;
                EXPECT_GE(z, 5.0f - 0.001f) << "sideways below the safe height: " << line.constData();
            }
        }
        EXPECT_EQ(z, std::max(c.startZ, 5.0f)) << lines.join(" | ").toStdString();
        EXPECT_FALSE(device->Settings.contains("EnableZ")) << "the profile keeps what it had";
    }
}

// Closing the job panel while a device is connected, in Control Mode, by
// any of its ways, leaves it and its Stop in view; without a device it
// closes as any panel does.
TEST_F(MachineSafetyEndToEnd, TheJobPanelsStopStaysAtHandWhileConnected)
{
    Connect();
    AddOutline();
    window->SetControlMode(true);
    JobControlWidget* dock = window->jobControlDock();
    auto* stop = dock->findChild<QPushButton*>("pbStop");
    ASSERT_TRUE(WaitFor([dock] { return dock->KeptAtHand(); }, 2000));
    EXPECT_FALSE(dock->features().testFlag(QDockWidget::DockWidgetClosable));
    EXPECT_FALSE(dock->toggleViewAction()->isEnabled());

    dock->close();
    EXPECT_TRUE(dock->isVisible());
    dock->toggleViewAction()->trigger();
    EXPECT_TRUE(dock->isVisible());
    window->ShowSidePanels(false);
    EXPECT_TRUE(dock->isVisible());
    window->ShowSidePanels(true);
    // Hidden all the same (a layout restored), it comes back on the next tick.
    dock->hide();
    ASSERT_TRUE(WaitFor([dock] { return dock->isVisible(); }, 2000));
    EXPECT_TRUE(stop->isVisible());
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_TRUE(window->IsControlMode());

    // The key a PC keyboard has: Ctrl+Break, which X gives as Ctrl+Pause.
    auto* key = window->findChild<QShortcut*>("stopKeyShortcut");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->key(), QKeySequence(Qt::CTRL | Qt::Key_Pause));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    fake.motionMs = 3000;
    ASSERT_TRUE(theApp.protocol->SendRawCommand("G1 X100 F3000\n", false));
    ASSERT_TRUE(WaitFor([this] { return fake.State() == "Run"; }, 3000));
    const qsizetype sent = fake.RealtimeSequence().size();
    const int resets = fake.RealtimeCount('\x18');
    QTest::keyClick(window.get(), Qt::Key_Pause, Qt::ControlModifier);
    // Stop holds first, then resets once the machine stands.
    EXPECT_TRUE(WaitFor([&] { return fake.RealtimeCount('\x18') > resets; }, 2500))
        << "not stopped: " << fake.RealtimeSequence().toHex().constData();
    EXPECT_TRUE(fake.RealtimeSequence().mid(sent).startsWith('!'))
        << fake.RealtimeSequence().mid(sent).toHex().constData();
    fake.motionMs = 0;
    ASSERT_TRUE(WaitFor([] { return Idle(); }, 5000));

    // Gone with the device: the panel closes again.
    window->CloseCurrentDevice();
    ASSERT_TRUE(WaitFor([dock] { return !dock->KeptAtHand(); }, 3000));
    EXPECT_TRUE(dock->features().testFlag(QDockWidget::DockWidgetClosable));
    dock->close();
    EXPECT_FALSE(dock->isVisible());
}

// The console's alarm banner gives the job panel's advice and folds once the
// alarm is cleared: by Unlock, by a "$X" typed in the console (the
// controller back Idle), or with the link.
TEST_F(MachineSafetyEndToEnd, TheAlarmBannerFollowsTheController)
{
    enum Clear
    {
        UnlockButton,
        TypedUnlock,
        LinkDropped
    };
    const struct
    {
        Clear clear;
        int alarm;
    } cases[] = { { UnlockButton, 1 }, { TypedUnlock, 9 }, { LinkDropped, 1 } };
    Connect();
    auto* banner = child<QFrame>("alarmFrame");
    JobControlWidget* dock = window->jobControlDock();
    auto* unlock = dock->findChild<QPushButton*>("pbUnlock");
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.clear));
        fake.RaiseAlarm(c.alarm);
        ASSERT_TRUE(WaitFor([banner] { return banner->isVisible(); }, 5000));
        ASSERT_TRUE(WaitFor([&] { return ConsoleHint().contains("Unlock"); }, 3000))
            << ConsoleHint().toStdString();
        EXPECT_FALSE(ConsoleHint().contains("[Stop]")) << ConsoleHint().toStdString();
        // It stays while the controller is in its alarm.
        QTest::qWait(600);
        EXPECT_TRUE(banner->isVisible());
        const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
        if (!folder.isEmpty() && c.clear == UnlockButton) {
            EXPECT_TRUE(
                window->grab().save(QDir(folder).filePath(QStringLiteral("alarm-banner-advice.png"))));
        }
        switch (c.clear) {
        case UnlockButton:
            ASSERT_TRUE(WaitFor([&] { return unlock->isVisible() && unlock->isEnabled(); }, 3000));
            unlock->click();
            break;
        case TypedUnlock: {
            auto* entry = child<QLineEdit>("leConsoleEntry");
            entry->setText("$X");
            QTest::keyClick(entry, Qt::Key_Return);
            break;
        }
        case LinkDropped:
            fake.DropLink();
            break;
        }
        EXPECT_TRUE(WaitFor([banner] { return banner->isHidden(); }, 5000)) << fake.State().constData();
        EXPECT_TRUE(LastDeviceAlarm.isEmpty());
        if (c.clear != LinkDropped) {
            ASSERT_TRUE(WaitFor([this] { return fake.State() == "Idle" && Idle(); }, 5000))
                << fake.State().constData();
        }
    }
}

// The help for a link lost in a job names it as the console does.
TEST_F(MachineSafetyEndToEnd, TheConnectionLostHelpNamesTheLink)
{
    Connect();
    AddOutline();
    theApp.toolModel.state().SetFlagA(true); // Z is zeroed
    fake.motionMs = 50;
    child<QPushButton>("pbStart")->click();
    ASSERT_TRUE(WaitFor([this] { return fake.State() == "Run"; }, 8000))
        << answers.titles.join(", ").toStdString();
    fake.DropLink();
    ASSERT_TRUE(
        WaitFor([this] { return answers.titles.contains("Connection Lost - Common hardware issue"); }, 8000))
        << answers.titles.join(", ").toStdString();
    const QString text = answers.texts.at(answers.titles.indexOf("Connection Lost - Common hardware issue"));
    EXPECT_TRUE(text.contains("network connection (127.0.0.1)")) << text.toStdString();
}

// The command port while the machine is locked: "START" is refused with "!"
// and the reason goes to the console, with no box on the machine's screen;
// "PING" is answered. While a dialog is open "PING" still gets "OK" and the
// rest "!". A start that is taken runs outside the port's read, so a
// question it asks leaves "PING" answered meanwhile.
TEST_F(MachineSafetyEndToEnd, TheCommandPortAnswersWhileAStartIsRefusedOrAsks)
{
    fake.extraSettings = { "$22=1" };
    Connect();
    ASSERT_TRUE(WaitFor([] { return theApp.protocol->IsAlarmLocked(); }, 3000));
    ASSERT_TRUE(window->Machine().CommandPort().Open(0));
    LocalCommandPort* port = window->Machine().CommandPort().Port();
    QUdpSocket client;
    ASSERT_TRUE(client.bind(QHostAddress(QHostAddress::LocalHost), 0));
    port->SetReplyPort(client.localPort());
    // The window's own tick reads the port.
    const auto ask = [&](const QByteArray& command) {
        client.writeDatagram(command, QHostAddress(QHostAddress::LocalHost), port->LocalPort());
        QByteArray reply;
        WaitFor(
            [&] {
                if (!client.hasPendingDatagrams()) return false;
                reply = client.receiveDatagram().data();
                return true;
            },
            5000);
        return reply;
    };

    EXPECT_EQ(ask("START"), "!");
    EXPECT_EQ(ask("PING"), "OK");
    EXPECT_TRUE(answers.titles.isEmpty()) << answers.titles.join(", ").toStdString();
    EXPECT_TRUE(
        WaitFor([this] { return ConsoleText().contains("START from the command port refused"); }, 3000))
        << ConsoleText().toStdString();
    EXPECT_EQ(fake.CountLines("G1 X20 Y20"), 0);

    {
        QDialog dialog(window.get());
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeModalWidget() == &dialog; }, 3000));
        EXPECT_EQ(ask("PING"), "OK");
        EXPECT_EQ(ask("START"), "!");
        EXPECT_EQ(ask("STATUS"), "!");
        dialog.close();
    }

    ASSERT_TRUE(UnlockWithTheButton());
    // Asked first whether the command is the user's, then what a press of
    // Start asks: "PING" is answered while either question is open.
    QList<QByteArray> pingsWhileAsked;
    std::function<void(const MessageRequest&)> pingWhileOpen = [&](const MessageRequest&) {
        pingsWhileAsked << ask("PING");
        if (pingsWhileAsked.size() < 2) answers.whileOpen = pingWhileOpen;
    };
    answers.titles.clear();
    answers.whileOpen = pingWhileOpen;
    EXPECT_EQ(ask("START"), "OK");
    ASSERT_TRUE(WaitFor([&] { return answers.titles.size() >= 2; }, 5000))
        << answers.titles.join(", ").toStdString();
    EXPECT_EQ(answers.titles.value(0), "Start the Job?");
    EXPECT_EQ(pingsWhileAsked, (QList<QByteArray> { "OK", "OK" }))
        << "asked: " << answers.titles.join(", ").toStdString();
    QByteArray pingWhileAsked;

    // Any command whose question is open leaves "PING" answered: here the
    // open of a file asks about the unsaved project first.
    ASSERT_TRUE(WaitFor([] { return Idle(); }, 5000));
    AddOutline();
    window->project()->modified = true;
    answers.cancelSave = true;
    answers.titles.clear();
    pingWhileAsked.clear();
    answers.whileOpen = [&](const MessageRequest&) { pingWhileAsked = ask("PING"); };
    const QString other = settings.filePath("other.qnpj");
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }
    EXPECT_EQ(ask("LOADFILE:" + other.toUtf8()), "OK");
    EXPECT_EQ(answers.titles.mid(0, 2), (QStringList { "Open File?", "Save Project?" }));
    EXPECT_EQ(pingWhileAsked, "OK");
    window->project()->modified = false;
}

// Texts that the lock left behind go with it: the console's card for an
// error the locked controller answered says what clears it (not Stop) and
// folds with the unlock, and the job panel drops the last error.
TEST_F(MachineSafetyEndToEnd, NoTextOfTheLockOutlivesTheUnlock)
{
    fake.extraSettings = { "$22=1" };
    Connect();
    ASSERT_TRUE(WaitFor([] { return theApp.protocol->IsAlarmLocked(); }, 3000));
    auto* banner = child<QFrame>("alarmFrame");
    TypeInConsole("G0 X1");
    ASSERT_TRUE(WaitFor([banner] { return banner->isVisible(); }, 5000));
    ASSERT_TRUE(WaitFor([&] { return ConsoleHint().contains("Unlock"); }, 3000))
        << ConsoleHint().toStdString();
    EXPECT_FALSE(ConsoleHint().contains("[Stop]")) << ConsoleHint().toStdString();
    TypeInConsole("$J=G91G21 X10 F200");
    ASSERT_TRUE(WaitFor([&] { return DockMessage().contains("error:8"); }, 5000))
        << DockMessage().toStdString();

    ASSERT_TRUE(UnlockWithTheButton());
    EXPECT_TRUE(WaitFor([banner] { return banner->isHidden(); }, 5000));
    EXPECT_TRUE(WaitFor([&] { return DockMessage().isEmpty(); }, 3000)) << DockMessage().toStdString();
    EXPECT_EQ(child<QLabel>("lblControllerState")->text(), "Controller: Idle (Grbl 1.1h)");
}

// Exit in the control layout, then Cancel at the save question: the window
// is back in the control layout, its mode button pressed and Start reading
// Start, so the next press starts rather than only switching the layout.
TEST_F(MachineSafetyEndToEnd, ExitThenCancelInControlModeLeavesTheControlLayout)
{
    device->Settings.insert("RequireControlModeForSend", true);
    Connect();
    AddOutline();
    window->SetControlMode(true);
    window->UpdateStartButton();
    auto* mode = child<QPushButton>("pbOperationsVsEditMode");
    auto* start = child<QPushButton>("pbStart");
    ASSERT_TRUE(window->IsControlMode());
    ASSERT_TRUE(mode->isChecked());
    ASSERT_EQ(start->text(), "Start");
    window->project()->modified = true;
    answers.cancelSave = true;
    window->close();
    ASSERT_TRUE(answers.titles.contains("Save Project?")) << answers.titles.join(", ").toStdString();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->IsControlMode());
    EXPECT_TRUE(mode->isChecked());
    EXPECT_EQ(start->text(), "Start");

    // The edit layout, however it comes, says so on the button and on Start.
    window->SetControlMode(false);
    EXPECT_FALSE(mode->isChecked());
    EXPECT_EQ(start->text(), "Process");
    window->project()->modified = false;
}

// A modal window carries the job bar only while the machine moves or runs a
// job: not while the link keeps waking a controller that does not answer
// (busy, but nothing moves), and as ever over a running job.
TEST_F(MachineSafetyEndToEnd, AModalWindowCarriesTheJobBarOnlyWhileTheMachineRuns)
{
    ModalJobBar* jobBar = window->JobBar();
    ASSERT_NE(jobBar, nullptr);
    const auto openModal = [this] {
        auto* modal = new QDialog(window.get());
        modal->setAttribute(Qt::WA_DeleteOnClose);
        modal->setWindowModality(Qt::ApplicationModal);
        modal->show();
        return QPointer<QDialog>(modal);
    };
    fake.answer = false;
    window->resize(1400, 860);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->Machine().JobControl().SelectStartupDevice();
    ASSERT_TRUE(WaitFor(
        [] {
            Protocol* p = theApp.protocol;
            return p && p->IsConnected() && p->IsBusy() && !p->ControllerAnswered();
        },
        5000));
    QPointer<QDialog> modal = openModal();
    // Through the bar's own looks, and past the connect's reset.
    EXPECT_FALSE(WaitFor([&] { return jobBar->Bar() != nullptr; }, 2500));
    EXPECT_TRUE(theApp.protocol->IsBusy()) << "still trying to connect";
    modal->close();

    fake.answer = true;
    ASSERT_TRUE(WaitFor([this] { return Idle() && fake.CountLines("$I") > 0; }, 8000))
        << fake.Lines().join(" | ").toStdString();
    AddOutline();
    theApp.toolModel.state().SetFlagA(true); // Z is zeroed
    fake.motionMs = 100;
    child<QPushButton>("pbStart")->click();
    ASSERT_TRUE(WaitFor([this] { return fake.State() == "Run"; }, 8000))
        << answers.titles.join(", ").toStdString();
    modal = openModal();
    ASSERT_TRUE(WaitFor([&] { return jobBar->Bar() != nullptr; }, 3000));
    EXPECT_EQ(jobBar->Bar()->parentWidget(), modal.data());
    auto* stop = jobBar->Bar()->findChild<QPushButton*>(QLatin1String("pbStop"));
    ASSERT_NE(stop, nullptr);
    const int resets = fake.RealtimeCount('\x18');
    QTest::mouseClick(stop, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return fake.RealtimeCount('\x18') > resets; }, 5000));
    fake.motionMs = 0;
    ASSERT_TRUE(WaitFor([&] { return Idle() && fake.State() == "Idle"; }, 8000));
    EXPECT_TRUE(WaitFor([&] { return jobBar->Bar() == nullptr || !jobBar->Bar()->isVisible(); }, 3000));
    modal->close();
}

// A jog past the travel (soft limits on) is answered "error:15": it is a
// refused jog, not a halted job. Nothing is written after it (no hold, no
// reset, no closing lines), the spindle keeps running, the console stays
// behind the Move tab, and the banner and the status line say what it was.
TEST_F(MachineSafetyEndToEnd, AJogPastTheTravelStaysARefusedJog)
{
    fake.extraSettings = { "$20=1" };
    Connect();
    window->SetControlMode(true);
    theApp.toolModel.settings().setContinuousJog(false, nullptr);
    auto* move = window->findChild<CNCControlDock*>();
    QDockWidget* console = dockPanels.value(QStringLiteral("DockState_Console"));
    ASSERT_NE(move, nullptr);
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(window->tabifiedDockWidgets(move).contains(console));

    TypeInConsole("M3 S1000");
    ASSERT_TRUE(WaitFor([&] { return fake.SpindleOn() && Idle(); }, 3000)) << ConsoleText().toStdString();
    move->raise();
    auto* button = child<QPushButton>("pbJogXPos");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(WaitFor(
        [&] { return button->isVisible() && button->isEnabled() && console->visibleRegion().isEmpty(); },
        3000));
    const int lines = fake.LineCount();
    const QByteArray realtime = fake.RealtimeSequence();

    QTest::mouseClick(button, Qt::LeftButton);
    auto* status = child<QLabel>("statusLabel");
    ASSERT_TRUE(WaitFor(
        [&] { return Idle() && status->text().startsWith("The controller refused the command: error:15"); },
        5000))
        << status->text().toStdString() << "\n"
        << ConsoleText().toStdString();
    // The stop a halted job gets would have been written before the stream
    // thread went idle.
    const QList<QByteArray> sent = fake.Lines().mid(lines);
    ASSERT_EQ(sent.size(), 1) << fake.Lines().join(" | ").constData();
    EXPECT_TRUE(sent[0].startsWith("$J=G91G21 X10")) << sent[0].constData();
    EXPECT_EQ(fake.RealtimeSequence(), realtime) << "no hold, no reset";
    EXPECT_TRUE(fake.SpindleOn());
    EXPECT_TRUE(ConsoleText().contains("error:15")) << ConsoleText().toStdString();
    EXPECT_FALSE(ConsoleText().contains("Job halted")) << ConsoleText().toStdString();
    EXPECT_EQ(child<QLabel>("alarmDesc")->text(), "Jog target exceeds machine travel. Command ignored.");
    EXPECT_FALSE(move->visibleRegion().isEmpty()) << "the Move tab stays in front";
    EXPECT_TRUE(console->visibleRegion().isEmpty());
}

// A jog arrow or a go-to the lock turned off, clicked, says why with the
// frame's words, and sends nothing.
TEST_F(MachineSafetyEndToEnd, AMoveRefusedWhileLockedSaysWhy)
{
    fake.extraSettings = { "$22=1" };
    Connect();
    ASSERT_TRUE(WaitFor([] { return theApp.protocol->IsAlarmLocked(); }, 3000));
    window->SetControlMode(true);
    for (const char* name : { "pbJogXPos", "pbJogZNeg", "pbGoToXY" }) {
        SCOPED_TRACE(name);
        auto* button = child<QPushButton>(name);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(WaitFor([button] { return !button->isEnabled(); }, 3000));
        // The jog pad and the go-to buttons sit on tabs of their own.
        for (QWidget* w = button; w && w->parentWidget(); w = w->parentWidget())
            if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
                if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) tabs->setCurrentWidget(w);
        ASSERT_TRUE(WaitFor([button] { return button->isVisible(); }, 2000));
        answers.titles.clear();
        answers.texts.clear();
        const int lines = fake.LineCount();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(answers.titles, QStringList { "Machine Locked" });
        EXPECT_TRUE(answers.texts[0].startsWith("Unlock or home the machine first."))
            << answers.texts[0].toStdString();
        EXPECT_TRUE(answers.texts[0].contains("Home the machine, or press Unlock"))
            << answers.texts[0].toStdString();
        EXPECT_EQ(fake.LineCount(), lines);
    }
}

} // namespace
