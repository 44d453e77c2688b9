// The job-time estimate after the device settings read the limits from the
// controller: a Grbl device on loopback TCP to the test controller, whose
// "$$" listing reports a slow machine.
#include "mainwindow/MainWindow.h"

#include "FakeController.h"

#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/Protocol_GCode_Base.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "cnc/Cut_Profile.h"
#include "cnc/ToolKind.h"
#include "cnc/tests/CutBuildTestSupport.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "machine/JobRequest.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "ui/device/widgets/DeviceSettingsDialog.h"
#include "ui/preview/widgets/PreviewDialog.h"
#include "ui/preview/widgets/SimulationWidget.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Message boxes are answered here without a user, and the title of each request is kept so that
// the test can show at its end that none appeared. SetUp installs this responder before the window
// exists, and TearDown removes it once the window is gone.
class DefaultAnswers : public MessageBoxResponder
{
public:
    int answer(const MessageRequest& request) override
    {
        titles << request.title;
        // A button offering to ignore warnings wins over the default, so a warning about the job
        // does not stop it. Otherwise the request's own default is pressed, and a negative default
        // falls back to button 0.
        for (int i = 0; i < request.buttons.size(); ++i)
            if (request.buttons[i].contains(QLatin1String("Ignore Warnings"))) return i;
        return request.defaultIndex < 0 ? 0 : request.defaultIndex;
    }
    QStringList titles;
};

class TimeEstimateLimits : public ::testing::Test
{
protected:
    // The order matters: the settings folder and the responder are in place before the window is
    // built, and the fake controller has its slow settings before anything connects to it.
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        // 500 mm/min and 10 mm/s² on every axis, junction deviation 0.01 mm.
        fake.extraSettings = { "$11=0.010", "$110=500.000", "$111=500.000", "$112=500.000", "$120=10.000",
            "$121=10.000", "$122=10.000" };
        window = std::make_unique<MainWindow>();
        if (!window->project()) window->NewProject(false);
        ASSERT_NE(theApp.preferences, nullptr);
        // AddOutline overwrites the stock and view sizes in the application-wide work area, so
        // TearDown needs this copy to put them back.
        savedArea = theApp.workArea;
        // ListenTcp returns the port in use, which goes into the device's NetworkPort below, so no
        // port number is fixed in the test.
        const quint16 port = fake.ListenTcp();
        device = new UserDeviceDef;
        device->Name = QStringLiteral("Custom GCode");
        device->DisplayName = QStringLiteral("Slow Router");
        device->ConnectionType = 3; // TCP
        device->Info = QStringLiteral("127.0.0.1");
        device->Width = 300;
        device->Height = 200;
        // The test later expects exactly one "$$" line at the controller since the connection was
        // made, so a listing requested on connecting would make it fail.
        device->Settings = QJsonObject { { "GCodeFlavor", "grbl" }, { "NetworkPort", int(port) },
            { "SuppressComments", true }, { "AllowSettingsFetch", false } };
        // From here on the preferences' list is what TearDown deletes the device through; the
        // fixture's own pointer must not be deleted as well.
        theApp.preferences->DeviceList = { device };
        theApp.preferences->DefaultDevice = 0;
    }
    // The window goes first, while the preferences, the device and the responder it may still use
    // exist. The pointers to the protocol and current device are cleared before the device is
    // deleted. GoogleTest also runs this after a failed assertion in SetUp, hence the check for
    // null preferences.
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
    // Each round refreshes the job control by hand, tests the condition, then waits 20 ms with the
    // event loop running, so that socket traffic can arrive in between. Returns false once ms have
    // passed without success.
    bool TickUntil(const std::function<bool()>& condition, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (window->refreshJobControl) window->refreshJobControl();
            if (condition()) return true;
            QTest::qWait(20);
        }
        return false;
    }
    // Lays out a job whose length is easy to work out: a 40 mm square has an outline of 160 mm,
    // and a depth of 2 mm in steps of 1 mm gives two passes, so 320 mm of cutting.
    void AddOutline()
    {
        theApp.workArea.stockSize = { 200, 200 };
        theApp.workArea.viewSize = { 200, 200 };
        PathShape* rect = MakeRect(20, 20, 40, 40);
        rect->SetLayer(theApp.layers.value(0));
        window->project()->AddShape(rect, false);
        auto* op = new Cut_Profile;
        op->name = QStringLiteral("Outline");
        op->startDepth = 0;
        op->finalDepth = 2;
        op->passDepth = 1;
        // On the line, the path keeps the square's 40 mm sides; beside it, the 3 mm cutter would
        // shift the path by its 1.5 mm radius and change the length.
        op->whichSide = 0; // on the line
        // 60 mm/s is 3600 mm/min against the controller's limit of 500 mm/min, so after the read
        // the limit decides the time and not the cut's own rate.
        op->feedRate = 60; // mm/s: far above what the slow machine allows
        op->plungeRate = 20;
        op->spindleSpeed = 12000;
        op->ToolDef.type = ToolKind_EndMill;
        op->ToolDef.diameter = 3.0f;
        theApp.cutRegistry->AddCut(op);
        theApp.cutRegistry->AssignShape(rect, op);
    }
    // The estimate the job road hands the protocol for the current project.
    float JobEstimate()
    {
        auto* protocol = dynamic_cast<Protocol_GCode_Base*>(theApp.protocol);
        EXPECT_NE(protocol, nullptr);
        // EXPECT_NE records the failure but does not leave the method, so the null pointer needs
        // its own way out.
        if (!protocol) return -1.0f;
        // Resetting to -1 keeps the result of an earlier run from passing for this one: if the job
        // sets no estimate, the caller sees a negative time.
        protocol->jobTimeEstimate = -1.0f;
        JobSink sink;
        EXPECT_TRUE(window->runJobToSink(sink));
        return protocol->jobTimeEstimate.load();
    }
    // The preview dialog's total for the same job.
    float PreviewTotal()
    {
        // Stays at -1 if the hook is never called, which then fails the comparison with the job's
        // estimate.
        float total = -1.0f;
        window->runPreviewDialog
            = [&total](PreviewDialog& dialog) { total = dialog.simulation()->totalTime; };
        EXPECT_TRUE(window->RequestJob(JOB_PREVIEW, nullptr));
        // The hook holds a reference to the local total, so it must be dropped before this method
        // returns.
        window->runPreviewDialog = nullptr;
        return total;
    }

    // Members are destroyed in reverse order, so the settings folder, the responder and the fake
    // controller all outlive the window, even where TearDown has not reset it.
    QTemporaryDir settings;
    DefaultAnswers answers;
    FakeController fake;
    WorkArea savedArea;
    UserDeviceDef* device = nullptr;
    std::unique_ptr<MainWindow> window;
};

} // namespace

// Measures the same job twice, with the built-in limits and with those read through the dialog,
// and each time compares the job's estimate with the preview's total.
TEST_F(TimeEstimateLimits, ReadFromControllerReachesTheEstimateOfTheDockAndThePreview)
{
    window->SelectStartupDevice();
    ASSERT_EQ(theApp.currentDevice, device);
    // Connecting runs over a real socket and needs the event loop; the job and the "$$" read wait
    // until the protocol is idle. On a timeout the lines held by the fake are printed.
    ASSERT_TRUE(TickUntil(
        [] { return theApp.protocol && theApp.protocol->IsConnected() && !theApp.protocol->IsBusy(); }, 8000))
        << fake.Lines().join(" | ").toStdString();
    AddOutline();

    // The built-in limits: a fast machine.
    const float before = JobEstimate();
    // Also catches the -1 marker, and gives the fourfold comparison at the end a positive base.
    ASSERT_GT(before, 0.0f);
    EXPECT_NEAR(PreviewTotal(), before, 0.5f);

    // Device Settings > Additional Settings > Read From Controller, then OK.
    bool shown = false, offered = false;
    // The corner values start at -1 because 0 is the expected corner speed; a start at 0 would
    // pass even if the box had not been read.
    double speedShown = 0, accelShown = 0, cornerShown = -1, cornerSpeedShown = -1;
    // Queued before the action is triggered, because trigger() does not return while the modal
    // dialog is open; the timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, window.get(), [&] {
        auto* dialog = qobject_cast<DeviceSettingsDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        shown = true;
        auto* read = dialog->findChild<QPushButton*>(QStringLiteral("pbReadSimParams"));
        offered = read && !read->isHidden() && read->isEnabled();
        if (offered) read->click();
        // A missing spin box gives -2, which none of the expectations below accept.
        const auto value = [dialog](const char* name) {
            auto* box = dialog->findChild<QDoubleSpinBox*>(QLatin1String(name));
            return box ? box->value() : -2.0;
        };
        speedShown = value("sbMaxSpeedZ");
        accelShown = value("sbAccelX");
        cornerShown = value("sbCornerTolerance");
        cornerSpeedShown = value("sbCornerSpeed");
        // Ends the modal loop so that trigger() returns, and stores the values checked further
        // down. The boxes are read before this, while the dialog is still open.
        dialog->accept();
    });
    auto* action = window->findChild<QAction*>(QStringLiteral("actionDevice_Settings"));
    ASSERT_NE(action, nullptr);
    action->trigger();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(offered) << "Read From Controller is offered for a Grbl device";
    EXPECT_EQ(fake.CountLines("$$"), 1);
    // The controller reports mm per minute and the box shows mm per second: 500 / 60 = 8.333. The
    // tolerance leaves room for a rounded display such as 8.33.
    EXPECT_NEAR(speedShown, 500.0 / 60.0, 0.05);
    EXPECT_DOUBLE_EQ(accelShown, 10.0);
    EXPECT_DOUBLE_EQ(cornerShown, 0.01);
    EXPECT_DOUBLE_EQ(cornerSpeedShown, 0.0);
    // The stored keys are checked on other axes than the boxes above, so the three axes are
    // covered between them.
    EXPECT_NEAR(device->Settings.value("Sim_MaxSpeedX").toDouble(), 500.0 / 60.0, 0.05);
    EXPECT_DOUBLE_EQ(device->Settings.value("Sim_MaxAccelY").toDouble(), 10.0);
    EXPECT_TRUE(answers.titles.isEmpty()) << answers.titles.join(", ").toStdString();

    // The same job now takes as long as the slow machine: two passes around
    // the 40 mm square at 8.3 mm/s alone take over 38 seconds.
    const float after = JobEstimate();
    // 320 mm at 8.333 mm/s take 38.4 s; speeding up, slowing down and plunging can only add to
    // that.
    EXPECT_GT(after, 38.0f);
    EXPECT_GT(after, 4.0f * before);
    // One engine with the same limits: the preview only starts 1 mm higher.
    EXPECT_NEAR(PreviewTotal(), after, 0.5f);
}
