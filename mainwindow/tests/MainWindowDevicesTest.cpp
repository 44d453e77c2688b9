// The device list as the job-control dock's Devices button and the CNC
// Tools menu open it.
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowBundleHost.h"

#include "machine/widgets/JobControlWidget.h"

#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/device/widgets/DevicesDialog.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

// The menu entry and its keys do what the button does.
TEST(MainWindowDevices, TheDevicesButtonAndTheMenuEntryOpenTheDeviceList)
{
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    // The directory is set before the window is built, so whatever the window looks up through
    // settingsDir resolves inside the temporary folder.
    theApp.settingsDir = settings.path();
    RecordingMessageBoxResponder answers;
    SetMessageBoxResponder(&answers);
    {
        auto window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(window->openDeviceManager);
        auto* button = window->findChild<QPushButton*>(QStringLiteral("pbDevices"));
        ASSERT_NE(button, nullptr);
        auto* entry = window->findChild<QAction*>(QStringLiteral("actionDevice_Management"));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->text(), QStringLiteral("Manage Devices"));
        EXPECT_EQ(entry->shortcut(), QKeySequence(QStringLiteral("Alt+Shift+D")));

        // Both ways run through the same checks, and SCOPED_TRACE puts the name in a failure
        // message so it shows which one broke.
        const std::pair<const char*, std::function<void()>> ways[] = {
            { "the Devices button", [button] { button->click(); } },
            { "CNC Tools > Manage Devices", [entry] { entry->trigger(); } },
        };
        for (const auto& [name, open] : ways) {
            SCOPED_TRACE(name);
            QWidget* shown = nullptr;
            QWidget* parent = nullptr;
            // Queued before open() because a modal dialog holds the caller until it closes: the
            // zero timer fires inside the dialog's own event loop. The locals captured by
            // reference stay alive until open() returns.
            QTimer::singleShot(0, [&] {
                auto* dialog = qobject_cast<DevicesDialog*>(QApplication::activeModalWidget());
                shown = dialog;
                if (!dialog) return;
                // Read while the dialog is still up, since it may no longer exist once open()
                // returns; afterwards the pointers are only compared.
                parent = dialog->parentWidget();
                // Closing the dialog ends its event loop, which lets open() return and the next
                // way start without a dialog on screen.
                dialog->reject();
            });
            open();
            EXPECT_NE(shown, nullptr);
            EXPECT_EQ(parent, static_cast<QWidget*>(window->jobControlDock()))
                << "the dock is the dialog's parent";
        }
        // The window goes first, while the responder and the settings directory it ran with are
        // still in place.
        window.reset();
    }
    theApp.protocol = nullptr;
    SetMessageBoxResponder(nullptr);
    theApp.settingsDir.clear();
}

// A bundle import that replaces the device list forgets the current device
// through the machine session, which announces it once.
TEST(MainWindowDevices, TheBundleImportForgetsTheDeviceThroughTheSession)
{
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    theApp.settingsDir = settings.path();
    RecordingMessageBoxResponder answers;
    SetMessageBoxResponder(&answers);
    {
        auto window = std::make_unique<MainWindow>();
        MainWindowBundleHost* host = nullptr;
        // dynamic_cast relies on C++ type information, not on Qt's meta-object, and only direct
        // children of the window are visited.
        for (QObject* child : window->children())
            if (auto* found = dynamic_cast<MainWindowBundleHost*>(child)) host = found;
        ASSERT_NE(host, nullptr);
        UserDeviceDef device;
        // A non-null start makes the later null check meaningful.
        theApp.currentDevice = &device;
        // QSignalSpy keeps arguments as QVariant, so the pointer type is registered before the spy
        // connects.
        qRegisterMetaType<UserDeviceDef*>();
        QSignalSpy devices(&window->Machine(), &MachineSession::deviceChanged);
        host->ForgetCurrentDevice();
        // This has to stop the test on failure, because at(0) below needs a recorded signal.
        ASSERT_EQ(devices.count(), 1);
        EXPECT_EQ(devices.at(0).at(0).value<UserDeviceDef*>(), nullptr);
        EXPECT_EQ(theApp.currentDevice, nullptr);
    }
    // The device was a local of the block above, so the global must not keep its address even when
    // an expectation failed.
    theApp.currentDevice = nullptr;
    SetMessageBoxResponder(nullptr);
}
