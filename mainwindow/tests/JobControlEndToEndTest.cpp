// The job-control dock in the window, end to end: a Grbl device on loopback
// TCP to the test controller is selected, connected, and runs a job.
#include "mainwindow/MainWindow.h"

#include "FakeController.h"

#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/Protocol.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "cnc/Cut_Profile.h"
#include "cnc/ToolKind.h"
#include "cnc/tests/CutBuildTestSupport.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "machine/widgets/JobControlWidget.h"
#include "mainwindow/DockPanels.h"
#include "mainwindow/machine/JobControlLink.h"
#include "mainwindow/tests/OutlineProfile.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Answers every box with its default button and keeps the titles.
class DefaultAnswers : public MessageBoxResponder
{
public:
    int answer(const MessageRequest& request) override
    {
        titles << request.title;
        // The build's warnings about the test outline are passed.
        for (int i = 0; i < request.buttons.size(); ++i)
            if (request.buttons[i].contains(QLatin1String("Ignore Warnings"))) return i;
        return request.defaultIndex < 0 ? 0 : request.defaultIndex;
    }
    QStringList titles;
};

class JobControlEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        window = std::make_unique<MainWindow>();
        if (!window->project()) window->NewProject(false);
        ASSERT_NE(theApp.preferences, nullptr);
        savedArea = theApp.workArea;
        port = fake.ListenTcp();
        auto* device = new UserDeviceDef;
        device->Name = QStringLiteral("Custom GCode");
        device->DisplayName = QStringLiteral("Loopback Router");
        device->ConnectionType = 3; // TCP
        device->Info = QStringLiteral("127.0.0.1");
        device->Width = 300;
        device->Height = 200;
        device->Settings = QJsonObject { { "GCodeFlavor", "grbl" }, { "NetworkPort", int(port) },
            { "SuppressComments", true }, { "AllowSettingsFetch", false },
            { "RequireControlModeForSend", true } };
        other = new UserDeviceDef;
        other->Name = QStringLiteral("Custom GCode");
        other->DisplayName = QStringLiteral("Unused");
        other->ConnectionType = 3;
        theApp.preferences->DeviceList = { other, device };
        theApp.preferences->DefaultDevice = 1;
        this->device = device;
    }
    void TearDown() override
    {
        window.reset();
        theApp.workArea = savedArea;
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
        if (theApp.preferences) {
            qDeleteAll(theApp.preferences->DeviceList);
            theApp.preferences->DeviceList.clear();
        }
        theApp.toolModel.Reset();
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }
    template<class T> T* child(const char* name) const { return window->findChild<T*>(QLatin1String(name)); }
    QString StatusText() const { return child<QLabel>("lblStatus")->text(); }
    // Runs the window's tick until the condition holds.
    bool TickUntil(const std::function<bool()>& condition, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (window->Machine().refreshJobControl) window->Machine().refreshJobControl();
            if (condition()) return true;
            QTest::qWait(20);
        }
        return false;
    }
    void AddOutline()
    {
        theApp.workArea.stockSize = { 200, 200 };
        theApp.workArea.viewSize = { 200, 200 };
        PathShape* rect = MakeRect(20, 20, 20, 20);
        rect->SetLayer(theApp.layers.value(0));
        window->project()->AddShape(rect, false);
        AddOutlineProfile({ rect });
    }

    QTemporaryDir settings;
    DefaultAnswers answers;
    FakeController fake;
    quint16 port = 0;
    WorkArea savedArea;
    UserDeviceDef* device = nullptr;
    UserDeviceDef* other = nullptr;
    std::unique_ptr<MainWindow> window;
};

TEST_F(JobControlEndToEnd, SelectsTheDefaultDeviceConnectsAndStreamsAJob)
{
    window->resize(1400, 860);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    JobControlWidget* dock = window->jobControlDock();
    ASSERT_EQ(dock, child<JobControlWidget>("dwBottom"));
    EXPECT_EQ(dockPanels.value("DockState_JobControl"), dock);

    window->Machine().JobControl().SelectStartupDevice();
    EXPECT_EQ(theApp.currentDevice, device);
    EXPECT_EQ(child<QComboBox>("cbDeviceList")->currentText(), "Loopback Router");
    EXPECT_FALSE(child<QComboBox>("cbSerialPort")->isVisible()) << "a network device has no port list";
    ASSERT_TRUE(TickUntil(
        [] { return theApp.protocol && theApp.protocol->IsConnected() && !theApp.protocol->IsBusy(); },
        15000))
        << (theApp.protocol ? theApp.protocol->GetName().toStdString() : "no protocol") << " conn "
        << (theApp.connection ? theApp.connection->GetType() : -1) << " lines "
        << fake.Lines().join(" | ").toStdString();
    // The status follows the controller's reports, which a loaded machine may answer late.
    EXPECT_TRUE(TickUntil([&] { return StatusText().contains("Ready"); }, 15000))
        << StatusText().toStdString();

    AddOutline();
    window->UpdateStartButton();
    auto* start = child<QPushButton>("pbStart");
    ASSERT_TRUE(start->isEnabled());
    EXPECT_EQ(start->text(), "Process");

    // The first press only enters control mode.
    start->click();
    EXPECT_TRUE(window->IsControlMode());
    EXPECT_EQ(fake.CountLines("G21"), 0);
    EXPECT_EQ(start->text(), "Start");
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        window->SetControlMode(false);
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("job-control-window.png"))));
        window->SetControlMode(true);
    }

    // The next runs the checklist (the probing question, answered "Ignore")
    // and streams the job.
    // Each move takes a while, so the job is still running when the status is read.
    fake.motionMs = 20;
    const int before = fake.LineCount();
    start->click();
    EXPECT_TRUE(answers.titles.contains("Z Axis Probing Incomplete"))
        << answers.titles.join(", ").toStdString();
    ASSERT_TRUE(TickUntil([&] { return StatusText().contains("Busy"); }, 15000))
        << StatusText().toStdString() << " | " << answers.titles.join(", ").toStdString() << " | "
        << fake.Lines().join(" | ").toStdString();
    ASSERT_TRUE(
        TickUntil([&] { return StatusText().contains("Ready") && fake.LineCount() > before + 5; }, 20000))
        << StatusText().toStdString();
    const QList<QByteArray> lines = fake.Lines().mid(before);
    EXPECT_TRUE(
        std::any_of(lines.cbegin(), lines.cend(), [](const QByteArray& l) { return l.startsWith("G1"); }))
        << "the job cuts the outline: " << lines.join(" | ").toStdString();

    // Stop clears the spindle request; an off coolant request stays off, unsignalled.
    ToolSettings& tools = theApp.toolModel.settings();
    tools.setSpindleEnabled(true, nullptr);
    int changes = 0;
    QObject::connect(&tools, &ToolSettings::updated, window.get(), [&changes] { ++changes; });
    child<QPushButton>("pbStop")->click();
    EXPECT_FALSE(tools.spindleEnabled());
    EXPECT_FALSE(tools.coolantEnabled());
    EXPECT_EQ(changes, 1);
}

TEST_F(JobControlEndToEnd, CommandPortStartAsksWhatTheStartButtonAsks)
{
    device->Settings.insert("Checklist", true);
    device->Checklist = QStringLiteral("Clamp the stock");
    window->Machine().JobControl().SelectStartupDevice();
    ASSERT_TRUE(TickUntil(
        [] { return theApp.protocol && theApp.protocol->IsConnected() && !theApp.protocol->IsBusy(); },
        15000));
    // The greeting's last query is in, so no line of the connection's own
    // comes after the count below, however slowly the machine runs.
    ASSERT_TRUE(TickUntil([this] { return fake.CountLines("$I") > 0; }, 15000))
        << fake.Lines().join(" | ").toStdString();
    AddOutline();
    const int before = fake.LineCount();
    ASSERT_TRUE(window->Machine().Commands().startCurrentJob);
    window->Machine().Commands().startCurrentJob();
    // The device's checklist is confirmed first; its default answer is No.
    EXPECT_EQ(answers.titles, QStringList { "Confirm Start" });
    // Checks that no job goes out in that time.
    QTest::qWait(300);
    EXPECT_LE(fake.LineCount(), before + 1) << "no job went out: " << fake.Lines().join(" | ").toStdString();
}

TEST_F(JobControlEndToEnd, StartIsIgnoredWhileTheDisplayIsOff)
{
    device->Settings.insert("RequireControlModeForSend", false);
    theApp.preferences->IgnoreStartIfMonitorOff = true;
    window->Machine().JobControl().SelectStartupDevice();
    AddOutline();
    window->UpdateStartButton();
    auto* start = child<QPushButton>("pbStart");
    EXPECT_EQ(start->text(), "Start");
    window->Machine().SetDisplayState(0);
    start->click();
    EXPECT_TRUE(answers.titles.isEmpty());
    window->Machine().SetDisplayState(1);
    fake.answer = false; // the job itself is not waited for
    theApp.toolModel.state().SetFlagA(false);
    start->click();
    EXPECT_EQ(answers.titles.value(0), "Z Axis Probing Incomplete");
}

} // namespace
