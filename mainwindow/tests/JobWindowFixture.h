#pragma once

// A main window with an empty project over a temporary settings folder,
// every message box answered without showing, and a recording job protocol
// as the current device's on a 200 x 200 mm work area; the job documents go
// into the settings folder.

#include "mainwindow/MainWindow.h"

#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "machine/JobDispatcher.h"
#include "machine/tests/JobDispatchTestSupport.h"
#include "mainwindow/machine/JobRoad.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class JobWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        window = std::make_unique<MainWindow>();
        if (!window->project()) window->NewProject(false);
        protocol.SetDevice(&device);
        theApp.protocol = &protocol;
        theApp.currentDevice = &device;
        savedArea = theApp.workArea;
        theApp.workArea.stockSize = { 200, 200 };
        theApp.workArea.viewSize = { 200, 200 };
        window->Machine().Road().Dispatcher().documentsFolder = settings.path();
    }
    void TearDown() override
    {
        window.reset();
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
        theApp.workArea = savedArea;
        theApp.runType = 0;
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }

    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    JobProtocol protocol;
    UserDeviceDef device;
    WorkArea savedArea;
    std::unique_ptr<MainWindow> window;
};
