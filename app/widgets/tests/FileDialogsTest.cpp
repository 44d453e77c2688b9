/*
 * Checks the file dialog functions without a user. The first test lets a small shell script play
 * the external helper program and looks at how the chosen name and filter index come back. The
 * second installs a responder that records each request and supplies the answer, for a save and
 * for a cancelled open.
 */
#include "app/widgets/FileDialogs.h"

#include "app/Preferences.h"
#include "core/AppContext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Writes a helper that ignores what it is asked: it puts the answer on a line in the file named by
// its first argument and ends with the given exit code. The answer stands in single quotes in the
// script, so it must not contain one itself.
QString answeringHelper(const QTemporaryDir& dir, const QString& answer, int code)
{
    const QString path = dir.filePath(QStringLiteral("KXFileDialog"));
    QFile script(path);
    script.open(QIODevice::WriteOnly | QIODevice::Truncate);
    script.write("#!/bin/sh\nprintf '%s\\n' '" + answer.toUtf8() + "' > \"$1\"\nexit "
        + QByteArray::number(code) + "\n");
    // Closed before it is run: this flushes the text, and Linux refuses to execute a file that is
    // still open for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

TEST(FileDialogsTest, SaveThroughHelperCompletesTheName)
{
    Preferences prefs;
    prefs.UseExternalFileDialog = true;
    prefs.BypassSystemDialogs = false;
    Preferences* saved = theApp.preferences;
    theApp.preferences = &prefs;

    QTemporaryDir dir;
    const QStringList filters { QStringLiteral("Project (*.qnpj)"), QStringLiteral("Template (*.qnt)") };
    struct Row
    {
        const char* chosen;
        int code;
        const char* expected;
        int index;
    };
    // An ending that no filter knows counts as part of the name, so a.xyz becomes a.xyz.qnpj, just
    // as b becomes b.qnpj. The ending of c.qnt belongs to the second filter and stays; with exit
    // code 1 the index comes back as 1.
    const Row rows[] = {
        { "a.xyz", 0, "a.xyz.qnpj", 0 },
        { "b", 0, "b.qnpj", 0 },
        { "c.qnt", 1, "c.qnt", 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.chosen);
        int index = 0;
        const QString chosen = dir.filePath(QLatin1String(row.chosen));
        const QStringList paths = RunFileDialogWith(answeringHelper(dir, chosen, row.code), nullptr,
            QStringLiteral("Save"), filters, &index, dir.path(), SaveFile, QString(), QStringLiteral("qnpj"));
        ASSERT_EQ(paths.size(), 1);
        EXPECT_EQ(paths[0], dir.filePath(QLatin1String(row.expected)));
        EXPECT_EQ(index, row.index);
    }
    theApp.preferences = saved;
}

TEST(FileDialogsTest, AResponderAnswersInsteadOfAnyDialog)
{
    struct Recorder : FileDialogResponder
    {
        QStringList answer(const FileDialogRequest& request) override
        {
            requests << request;
            return reply;
        }
        QList<FileDialogRequest> requests;
        QStringList reply;
    } recorder;
    SetFileDialogResponder(&recorder);

    // A name without an ending: the save has to take .qnops from the filter's pattern, also when a
    // responder gave the answer.
    recorder.reply = { QStringLiteral("/tmp/x/Lib") };
    const QStringList saved = RunExternalFileDialogSimple(nullptr, QStringLiteral("Save Library"),
        QStringLiteral("Library (*.qnops)"), QStringLiteral("/tmp/x"), SaveFile);
    ASSERT_EQ(recorder.requests.size(), 1);
    EXPECT_EQ(recorder.requests[0].title, QStringLiteral("Save Library"));
    EXPECT_EQ(recorder.requests[0].mode, SaveFile);
    EXPECT_EQ(recorder.requests[0].folder, QStringLiteral("/tmp/x"));
    EXPECT_EQ(saved, QStringList { QStringLiteral("/tmp/x/Lib.qnops") })
        << "a save name still gets its extension";

    // An empty reply means cancelled, and has to come back as an empty list.
    recorder.reply.clear();
    EXPECT_TRUE(RunExternalFileDialogSimple(
        nullptr, QStringLiteral("Open"), QStringLiteral("All (*)"), QString(), OpenFile)
                    .isEmpty())
        << "cancelled";
    SetFileDialogResponder(nullptr);
}
