#include "app/OpenFileClaim.h"

#include "app/LockFiles.h"

#include "RuntimeFolderTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

namespace {

// A runtime folder of the test's own, as a login has.
class OpenFileClaimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
        ASSERT_TRUE(QDir(files.path()).mkpath(QStringLiteral("projects/deeper")));
        MakeFile(path);
    }

    QTemporaryDir runtime;
    EnvironmentValue runtimeFolder { "XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()) };
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("projects/sign.qnpj"));
};

} // namespace

// Every name of one file is one lock, held by one window at a time; other
// files have locks of their own, and one let go of is free again.
TEST_F(OpenFileClaimTest, OneFileIsHeldByOneWindowWhateverItsName)
{
    const QString link = files.filePath(QStringLiteral("link.qnpj"));
    ASSERT_TRUE(QFile::link(path, link));
    const QString folderLink = files.filePath(QStringLiteral("here"));
    ASSERT_TRUE(QFile::link(files.filePath(QStringLiteral("projects")), folderLink));
    bool elsewhere = true;
    std::unique_ptr<LockFiles::Lock> first = OpenFileClaim::Take(path, &elsewhere);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(elsewhere);
    EXPECT_TRUE(first->fileName().startsWith(runtime.path() + QLatin1Char('/')));

    const QStringList sameFile { path, link, folderLink + QStringLiteral("/sign.qnpj"),
        files.filePath(QStringLiteral("projects/deeper/../sign.qnpj")),
        files.filePath(QStringLiteral("projects//./sign.qnpj")) };
    for (const QString& name : sameFile) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(OpenFileClaim::SameFile(path, name));
        EXPECT_EQ(OpenFileClaim::LockPath(name), first->fileName());
        EXPECT_EQ(OpenFileClaim::Take(name, &elsewhere), nullptr);
        EXPECT_TRUE(elsewhere);
    }

    // Another file, and one not written yet (a Save As), have their own.
    const QString other = files.filePath(QStringLiteral("projects/box.qnpj"));
    EXPECT_FALSE(OpenFileClaim::SameFile(path, other));
    std::unique_ptr<LockFiles::Lock> second = OpenFileClaim::Take(other, &elsewhere);
    EXPECT_NE(second, nullptr);
    EXPECT_FALSE(elsewhere);
    EXPECT_TRUE(OpenFileClaim::SameFile(other, folderLink + QStringLiteral("/box.qnpj")));
    EXPECT_EQ(OpenFileClaim::Take(folderLink + QStringLiteral("/box.qnpj"), &elsewhere), nullptr);
    EXPECT_TRUE(elsewhere);

    first.reset();
    EXPECT_NE(OpenFileClaim::Take(link, &elsewhere), nullptr);
    EXPECT_FALSE(elsewhere);
}

// Without a runtime folder no lock can be made: that proves nothing of other
// windows, and nothing is refused for it.
TEST_F(OpenFileClaimTest, WithoutARuntimeFolderNothingIsHeldElsewhere)
{
    NoRuntimeFolderOfTheirOwn user;
    MakeFile(user.own);
    bool elsewhere = true;
    EXPECT_EQ(OpenFileClaim::LockPath(path), QString());
    EXPECT_EQ(OpenFileClaim::Take(path, &elsewhere), nullptr);
    EXPECT_FALSE(elsewhere);
}
