#pragma once

// A main window over a temporary settings folder, the desktop's data folder
// (where opened projects are recorded as recent documents) inside it, and
// every message box answered without showing.

#include "mainwindow/MainWindow.h"

#include "core/AppContext.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class WindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(settings.filePath(QStringLiteral("data"))));
        SetMessageBoxResponder(&answers);
        window = std::make_unique<MainWindow>();
    }
    void TearDown() override
    {
        window.reset();
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
        if (savedDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedDataHome);
    }

    QTemporaryDir settings;
    QByteArray savedDataHome;
    RecordingMessageBoxResponder answers;
    std::unique_ptr<MainWindow> window;
};
