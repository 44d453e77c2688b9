// The console and macros docks in the window, end to end: a Grbl device on
// loopback TCP to the test controller answers a typed line and a macro, and
// an alarm stays in the console's banner until Stop.
#include "mainwindow/tests/ControllerWindowFixture.h"

#include "CoreGui/laser/Protocol.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "machine/widgets/JobControlWidget.h"
#include "mainwindow/DockPanels.h"
#include "mainwindow/machine/JobControlLink.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class MachineDocksEndToEnd : public ControllerWindowFixture
{
protected:
    MachineDocksEndToEnd()
        : ControllerWindowFixture(answers)
    {
    }
    void SetUp() override
    {
        ControllerWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        const quint16 port = fake.ListenTcp();
        device = new UserDeviceDef;
        device->Name = QStringLiteral("Custom GCode");
        device->DisplayName = QStringLiteral("Loopback Router");
        device->ConnectionType = 3; // TCP
        device->Info = QStringLiteral("127.0.0.1");
        device->Width = 300;
        device->Height = 200;
        device->Settings = QJsonObject { { "GCodeFlavor", "grbl" }, { "NetworkPort", int(port) },
            { "AllowSettingsFetch", false } };
        device->Macros = { { QStringLiteral("Nudge"), QStringLiteral("G91\nG0 X5\nG90\n"),
            QStringLiteral("Ctrl+Alt+1") } };
        theApp.preferences->DeviceList = { device };
        theApp.preferences->DefaultDevice = 0;
    }
    QString ConsoleText() const { return child<QPlainTextEdit>("teConsole")->toPlainText(); }

    DefaultAnswers answers;
    UserDeviceDef* device = nullptr;
};

TEST_F(MachineDocksEndToEnd, ConsoleAndMacrosTalkToTheController)
{
    window->resize(1400, 860);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->Machine().JobControl().SelectStartupDevice();
    ASSERT_TRUE(WaitFor(
        [] { return theApp.protocol && theApp.protocol->IsConnected() && !theApp.protocol->IsBusy(); },
        8000));

    // Both docks are registered, shown, and toggled from the Window menu.
    QStringList toggles;
    for (QAction* action : child<QMenu>("menuWindow")->actions())
        toggles << action->text();
    for (const char* key : { "DockState_Console", "DockState_Macros" }) {
        QDockWidget* dock = dockPanels.value(QLatin1String(key));
        ASSERT_NE(dock, nullptr) << key;
        EXPECT_TRUE(dock->isVisible()) << key;
        EXPECT_TRUE(dock->isEnabled()) << key;
        EXPECT_TRUE(toggles.contains(dock->windowTitle())) << key;
    }

    auto* entry = child<QLineEdit>("leConsoleEntry");
    ASSERT_NE(entry, nullptr);
    entry->setText("$$");
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_TRUE(entry->text().isEmpty());
    ASSERT_TRUE(WaitFor([this] { return ConsoleText().contains("$110="); }, 5000))
        << ConsoleText().toStdString();
    EXPECT_TRUE(ConsoleText().contains("$$"));

    // The macro's button sends its lines as one command job.
    QPushButton* nudge = nullptr;
    for (QPushButton* b : dockPanels.value("DockState_Macros")->findChildren<QPushButton*>())
        if (b->text().startsWith("Nudge")) nudge = b;
    ASSERT_NE(nudge, nullptr);
    nudge->click();
    ASSERT_TRUE(WaitFor([this] { return fake.CountLines("G0 X5") == 1; }, 5000))
        << fake.Lines().join(" | ").toStdString();
    EXPECT_TRUE(WaitFor([this] { return ConsoleText().contains("User Macro: Nudge"); }, 2000));

    // An alarm opens the banner; only Stop folds it and clears the alarm.
    fake.RaiseAlarm(1);
    auto* banner = child<QFrame>("alarmFrame");
    ASSERT_TRUE(WaitFor([banner] { return banner->isVisible(); }, 5000)) << ConsoleText().toStdString();
    EXPECT_FALSE(LastDeviceAlarm.isEmpty());
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QTest::qWait(600);
        EXPECT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("machine-docks-window.png"))));
    }
    QTest::qWait(1000);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_FALSE(LastDeviceAlarm.isEmpty());
    // The job panel's Stop; the jog panel has a Stop of its own.
    window->jobControlDock()->findChild<QPushButton*>("pbStop")->click();
    EXPECT_TRUE(LastDeviceAlarm.isEmpty());
    EXPECT_TRUE(WaitFor([banner] { return banner->isHidden(); }, 2000));
}

} // namespace
