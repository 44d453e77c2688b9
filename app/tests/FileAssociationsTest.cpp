#include "app/FileAssociations.h"

#include "core/AppContext.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class FileAssociationsTest : public ::testing::Test
{
protected:
    QString data() const { return dir.filePath(QStringLiteral("data")); }
    QString config() const { return dir.filePath(QStringLiteral("config")); }
    QString desktopPath() const { return data() + QStringLiteral("/applications/quenmark.desktop"); }
    QString mimePath() const { return data() + QStringLiteral("/mime/packages/quenmark.xml"); }
    bool registerAt(const QString& program)
    {
        return RegisterFileAssociationsIn(program, data(), config(), [this](const QString&) { ++notified; });
    }
    QTemporaryDir dir;
    int notified = 0;
};

} // namespace

TEST_F(FileAssociationsTest, WritesOnlyWhatDiffers)
{
    EXPECT_TRUE(registerAt(QStringLiteral("/opt/quenmark/bin/quenmark")));
    EXPECT_EQ(notified, 1);
    const QByteArray mime = readAll(mimePath());
    EXPECT_TRUE(mime.contains("<glob pattern=\"*.qnpj\"/>"));
    EXPECT_TRUE(mime.contains("<glob pattern=\"*.qnt\"/>"));
    const QByteArray desktop = readAll(desktopPath());
    EXPECT_TRUE(desktop.contains("Exec=\"/opt/quenmark/bin/quenmark\" %f\n"));
    EXPECT_TRUE(
        desktop.contains("MimeType=application/x-quenmark-project;application/x-quenmark-template;\n"));

    EXPECT_FALSE(registerAt(QStringLiteral("/opt/quenmark/bin/quenmark")));
    EXPECT_EQ(notified, 1);

    EXPECT_TRUE(registerAt(QStringLiteral("/home/u/apps/quenmark")));
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(readAll(mimePath()), mime);
    QByteArray moved = readAll(desktopPath());
    moved.replace("/home/u/apps/quenmark", "/opt/quenmark/bin/quenmark");
    EXPECT_EQ(moved, desktop); // only the command changed
}

TEST_F(FileAssociationsTest, EarlierUserChoiceIsRemoved)
{
    QDir().mkpath(config());
    const QString list = config() + QStringLiteral("/mimeapps.list");
    QFile f(list);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "[Added Associations]\napplication/x-quenmark-project=other.desktop;\n"
        "[Default Applications]\napplication/x-quenmark-project=other.desktop\ntext/plain=editor.desktop\n"
        "application/x-quenmark-template=other.desktop\n");
    f.close();
    EXPECT_TRUE(registerAt(QStringLiteral("/opt/q")));
    EXPECT_EQ(readAll(list),
        "[Added Associations]\napplication/x-quenmark-project=other.desktop;\n"
        "[Default Applications]\ntext/plain=editor.desktop\n");
    EXPECT_FALSE(registerAt(QStringLiteral("/opt/q")));
}

TEST(DesktopExecTest, ProgramPathCannotInjectArguments)
{
    struct Row
    {
        const char* path;
        const char* exec;
    };
    const Row rows[] = {
        { "/opt/q", "\"/opt/q\" %f" },
        { "/opt/my app/q", "\"/opt/my app/q\" %f" },
        { "/opt/100%u/q", "\"/opt/100%%u/q\" %f" },
        { "/opt/a\"b/q", "\"/opt/a\\\\\"b/q\" %f" },
        { "/opt/$HOME/`id`", "\"/opt/\\\\$HOME/\\\\`id\\\\`\" %f" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(DesktopExecCommand(QString::fromUtf8(row.path)), QString::fromUtf8(row.exec)) << row.path;
}

TEST(FileAssociationsModeTest, NothingOutsideReleaseMode)
{
    QTemporaryDir dir;
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    const bool saved = theApp.releaseMode;
    theApp.releaseMode = false;
    RegisterFileAssociations();
    theApp.releaseMode = saved;
    qputenv("XDG_DATA_HOME", savedData);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}
