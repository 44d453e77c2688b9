#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Sets an environment variable for a test and puts the old value back.
class EnvironmentValue
{
public:
    EnvironmentValue(const char* name, const QByteArray& value)
        : name(name)
        , had(qEnvironmentVariableIsSet(name))
        , old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvironmentValue()
    {
        if (had)
            qputenv(name, old);
        else
            qunsetenv(name);
    }
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    const char* name;
    bool had;
    QByteArray old;
};

inline void MakeFile(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// A user without a runtime folder of their own: none named, and the one Qt
// falls back to in the temporary folder taken by someone else first.
struct NoRuntimeFolderOfTheirOwn
{
    NoRuntimeFolderOfTheirOwn()
    {
        ::chmod(QFile::encodeName(shared.path()).constData(), 01777);
        const passwd* user = ::getpwuid(::geteuid());
        MakeFile(
            shared.filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(user ? user->pw_name : "")));
        MakeFile(shared.filePath(QStringLiteral("not-a-folder")));
    }
    QTemporaryDir shared;
    EnvironmentValue temporary { "TMPDIR", QFile::encodeName(shared.path()) };
    EnvironmentValue runtime { "XDG_RUNTIME_DIR", QFile::encodeName(shared.filePath("not-a-folder")) };
    const QString own = shared.filePath(QStringLiteral("Quenmark-runtime-%1").arg(::geteuid()));
};
