#pragma once

#include "core/AppContext.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <utility>

// Points home, configuration and data folders into `root` (with its
// "home/Documents", "settings" and "runtime" folders) and the settings folder at
// "settings", so a window under test never reads or writes the user's files.
// The destructor puts the environment back and forgets the settings folder;
// destroy it after the window.
class UserFolderSandbox
{
public:
    explicit UserFolderSandbox(const QDir& root)
    {
        for (const char* name :
            { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR" })
            saved.append({ name, qgetenv(name) });
        qputenv("HOME", QFile::encodeName(root.filePath(QStringLiteral("home"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("home/.config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("home/.local/share"))));
        qputenv("XDG_STATE_HOME", QFile::encodeName(root.filePath(QStringLiteral("home/.local/state"))));
        // The runtime folder is the user's own, as the system makes it.
        QDir().mkpath(root.filePath(QStringLiteral("runtime")));
        QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                | QFile::ExeUser);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.filePath(QStringLiteral("runtime"))));
        QDir().mkpath(root.filePath(QStringLiteral("home/Documents")));
        QDir().mkpath(root.filePath(QStringLiteral("settings")));
        theApp.settingsDir = root.filePath(QStringLiteral("settings"));
    }
    ~UserFolderSandbox()
    {
        theApp.settingsDir.clear();
        for (const auto& [name, value] : saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    UserFolderSandbox(const UserFolderSandbox&) = delete;
    UserFolderSandbox& operator=(const UserFolderSandbox&) = delete;

private:
    QList<std::pair<const char*, QByteArray>> saved;
};
