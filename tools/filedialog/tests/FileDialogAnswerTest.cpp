#include "tools/filedialog/FileDialogAnswer.h"
#include "tools/filedialog/FileDialogInstructions.h"

#include "app/ExternalFileDialog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString writeFile(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath(QStringLiteral("instructions.txt"));
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

FileDialogShower choosing(const QStringList& files, int filter)
{
    return [=](const FileDialogInstructions&) { return FileDialogChoice { true, files, filter }; };
}

} // namespace

TEST(FileDialogAnswer, ExitStatusAndFileByOutcome)
{
    const QByteArray several = "KXDLG\nM:O\nO:M\n";
    const QByteArray single = "KXDLG\nM:S\n";
    struct Row
    {
        const char* name;
        QByteArray instructions;
        FileDialogShower show;
        int code;
        QByteArray file; // null: unchanged
    };
    const Row rows[] = {
        { "a cancelled dialog leaves the file", several, [](const auto&) { return FileDialogChoice {}; },
            FileDialogCancelled, {} },
        { "several chosen: one line each, in the dialog's order", several,
            choosing({ QStringLiteral("/w/b.txt"), QStringLiteral("/w/a.txt") }, 2), 2,
            "\xEF\xBB\xBF/w/b.txt\r\n/w/a.txt\r\n" },
        { "one file allowed: only the first path", single,
            choosing({ QStringLiteral("/w/x\\y.qnpj"), QStringLiteral("/w/other") }, 0), 0,
            "\xEF\xBB\xBF/w/x\\y.qnpj\r\n" },
        { "several allowed and an empty path: emptied", several, choosing({ QString() }, 0),
            FileDialogNoChoice, "" },
        { "several allowed and nothing: emptied", several, choosing({}, 0), FileDialogNoChoice, "" },
        { "a dialog without filters answers filter 0", single, choosing({ QStringLiteral("/w/a") }, -1), 0,
            "\xEF\xBB\xBF/w/a\r\n" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString path = writeFile(dir, row.instructions);
        EXPECT_EQ(AnswerFileDialog(path, row.show), row.code);
        EXPECT_EQ(readFile(path), row.file.isNull() ? row.instructions : row.file);
    }
}

TEST(FileDialogAnswer, FileFailuresEndWithMinusTwo)
{
    QTemporaryDir dir;
    bool shown = false;
    const FileDialogShower show = [&](const FileDialogInstructions&) {
        shown = true;
        return FileDialogChoice { true, { QStringLiteral("/w/a") }, 0 };
    };
    EXPECT_EQ(AnswerFileDialog(dir.filePath(QStringLiteral("missing.txt")), show), FileDialogFileFailed);
    EXPECT_EQ(AnswerFileDialog(QString(), show), FileDialogFileFailed);
    EXPECT_FALSE(shown) << "no dialog without instructions";

    // The file turned into a folder while the dialog was open: nothing can be written back.
    const QString path = writeFile(dir, "KXDLG\nM:S\n");
    EXPECT_EQ(AnswerFileDialog(path,
                  [&](const FileDialogInstructions& i) {
                      QFile::remove(path);
                      QDir().mkdir(path);
                      return show(i);
                  }),
        FileDialogFileFailed);
}

TEST(FileDialogAnswer, TheMainProgramReadsTheAnswerBack)
{
    QTemporaryDir dir;
    const QStringList chosen { QStringLiteral("/w/Füße.svg"), QStringLiteral("/w/back\\slash.svg") };
    const QString path = writeFile(dir, "KXDLG\nM:O\nO:M\n");
    ASSERT_EQ(AnswerFileDialog(path, choosing(chosen, 0)), 0);
    QStringList read;
    EXPECT_TRUE(ReadFileDialogAnswer(readFile(path), &read));
    EXPECT_EQ(read, chosen);
}
