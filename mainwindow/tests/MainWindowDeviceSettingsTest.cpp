// The Device Settings and Machine Settings commands and the job panel's
// custom G-code path.
#include "mainwindow/MainWindow.h"

#include "CoreGui/laser/Protocol.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/device/widgets/DeviceSettingsDialog.h"
#include "ui/device/widgets/MachineSettings.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Closes the next modal dialog once it runs, after looking at it.
void CloseNextModal(const std::function<void(QWidget*)>& look)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, look] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        timer->stop();
        timer->deleteLater();
        look(modal);
        modal->close();
    });
    timer->start(10);
}

class MainWindowDeviceSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        window = std::make_unique<MainWindow>();
        device.DisplayName = QStringLiteral("Bench");
    }
    void TearDown() override
    {
        window.reset();
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }
    QAction* action(const char* name) const { return window->findChild<QAction*>(QLatin1String(name)); }

    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    std::unique_ptr<MainWindow> window;
    UserDeviceDef device;
    Protocol_Dummy protocol;
};

} // namespace

TEST_F(MainWindowDeviceSettingsTest, DeviceSettingsNeedADevice)
{
    action("actionDevice_Settings")->trigger();
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, "No device selected");
    EXPECT_EQ(answers.requests[0].text, "You cannot change device settings without a device selected");
    EXPECT_FALSE(window->RunDeviceSettings(window.get(), false));
}

TEST_F(MainWindowDeviceSettingsTest, TheCommandsOpenTheirDialogsOnTheCurrentDevice)
{
    theApp.currentDevice = &device;
    theApp.protocol = &protocol;
    QString title;
    CloseNextModal([&title](QWidget* modal) {
        if (qobject_cast<DeviceSettingsDialog*>(modal)) title = modal->windowTitle();
    });
    action("actionDevice_Settings")->trigger();
    EXPECT_EQ(title, "Device settings for Bench");
    EXPECT_TRUE(answers.requests.isEmpty());

    // The job panel asks through its hook, which is set.
    ASSERT_TRUE(bool(window->openDeviceSettings));
    title.clear();
    CloseNextModal([&title](QWidget* modal) { title = modal->windowTitle(); });
    EXPECT_FALSE(window->openDeviceSettings(window.get()));
    EXPECT_EQ(title, "Device settings for Bench");

    bool machine = false;
    CloseNextModal(
        [&machine](QWidget* modal) { machine = qobject_cast<MachineSettings*>(modal) != nullptr; });
    action("actionMachine_Settings")->trigger();
    EXPECT_TRUE(machine);
}
