// The device list as the job-control dock's Devices button opens it.
#include "mainwindow/MainWindow.h"

#include "machine/widgets/JobControlWidget.h"

#include "core/AppContext.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/device/widgets/DevicesDialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

TEST(MainWindowDevices, TheDevicesButtonOpensTheDeviceList)
{
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    theApp.settingsDir = settings.path();
    RecordingMessageBoxResponder answers;
    SetMessageBoxResponder(&answers);
    {
        auto window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(window->openDeviceManager);
        auto* button = window->findChild<QPushButton*>(QStringLiteral("pbDevices"));
        ASSERT_NE(button, nullptr);

        QWidget* shown = nullptr;
        QWidget* parent = nullptr;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<DevicesDialog*>(QApplication::activeModalWidget());
            shown = dialog;
            if (!dialog) return;
            parent = dialog->parentWidget();
            dialog->reject();
        });
        button->click();
        EXPECT_NE(shown, nullptr);
        EXPECT_EQ(parent, static_cast<QWidget*>(window->jobControlDock()))
            << "the dock is the dialog's parent";
        window.reset();
    }
    theApp.protocol = nullptr;
    SetMessageBoxResponder(nullptr);
    theApp.settingsDir.clear();
}
