#pragma once

#include "core/AppContext.h"

#include <QByteArray>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Points the home, configuration and documents folders into a temporary
// folder and forgets the cached settings folder, so a test never touches the
// user's files and every test resolves the folders afresh.
class HomeSandbox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        save("HOME");
        save("XDG_CONFIG_HOME");
        save("KX_SETTINGSFOLDER");
        qputenv("HOME", QFile::encodeName(home()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home() + QStringLiteral("/.config")));
        qunsetenv("KX_SETTINGSFOLDER");
        QDir().mkpath(home());
        savedCache = theApp.settingsDir;
        savedRelease = theApp.releaseMode;
        theApp.settingsDir.clear();
        theApp.releaseMode = false;
    }

    void TearDown() override
    {
        for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
            if (it.value().isNull())
                qunsetenv(it.key().constData());
            else
                qputenv(it.key().constData(), it.value());
        }
        theApp.settingsDir = savedCache;
        theApp.releaseMode = savedRelease;
    }

    QString home() const { return dir.path() + QStringLiteral("/home"); }
    QString configLocation() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    }

    QTemporaryDir dir;

private:
    void save(const char* name)
    {
        saved.insert(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
    }

    QMap<QByteArray, QByteArray> saved;
    QString savedCache;
    bool savedRelease = false;
};
