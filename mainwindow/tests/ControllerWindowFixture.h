#pragma once

// The main window over a temporary settings folder beside the test
// controller, every message box answered by the test's own responder. The
// device list, the tool model, the work area and the last alarm are put back
// afterwards. A test's SetUp adds the devices it needs.

#include "mainwindow/MainWindow.h"

#include "FakeController.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Answers every box with its default button and keeps the titles.
class DefaultAnswers : public MessageBoxResponder
{
public:
    int answer(const MessageRequest& request) override
    {
        titles << request.title;
        return request.defaultIndex < 0 ? 0 : request.defaultIndex;
    }
    QStringList titles;
};

class ControllerWindowFixture : public ::testing::Test
{
protected:
    // The responder is the test's own member: it is only used from SetUp on.
    explicit ControllerWindowFixture(MessageBoxResponder& responder)
        : responder(responder)
    {
    }
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&responder);
        window = std::make_unique<MainWindow>();
        if (!window->project()) window->NewProject(false);
        ASSERT_NE(theApp.preferences, nullptr);
        savedArea = theApp.workArea;
    }
    void TearDown() override
    {
        window.reset();
        theApp.workArea = savedArea;
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
        LastDeviceAlarm.clear();
        if (theApp.preferences) {
            qDeleteAll(theApp.preferences->DeviceList);
            theApp.preferences->DeviceList.clear();
        }
        theApp.toolModel.Reset();
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }
    template<class T> T* child(const char* name) const { return window->findChild<T*>(QLatin1String(name)); }
    // Lets the window's own tick run until the condition holds.
    static bool WaitFor(const std::function<bool()>& condition, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (condition()) return true;
            QTest::qWait(20);
        }
        return condition();
    }

    QTemporaryDir settings;
    FakeController fake;
    WorkArea savedArea;
    std::unique_ptr<MainWindow> window;

private:
    MessageBoxResponder& responder;
};
