/*
 * Tests the exchange with an external file dialog program. A request becomes a text instruction
 * file, the helper overwrites that file with the chosen paths, and its exit code carries the
 * filter index or a cancel. The first tests cover the text building, answer parsing and save-name
 * completion on their own; the last one runs the whole round trip with a shell script as the
 * helper.
 */
#include "app/ExternalFileDialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ExternalFileDialogTest, InstructionFileLines)
{
    FileDialogRequest save;
    // The top bit is set, so the id prints as a negative signed number: -9223372036854775808 + 16
    // = -9223372036854775792.
    save.parentWindowId = qint64(0x8000000000000010ull);
    save.mode = SaveFile;
    save.title = QStringLiteral("Save Project");
    save.filters = { QStringLiteral("Project (*.qnpj)"), QStringLiteral("All files (*.*)") };
    save.filterIndex = 1;
    save.folder = QStringLiteral("/home/u/work");
    save.proposedName = QStringLiteral("plate.qnpj");
    save.defaultSuffix = QStringLiteral("qnpj");
    EXPECT_EQ(BuildFileDialogInstructions(save),
        "KXDLG\nH:-9223372036854775792\nM:S\nT:Save Project\nE:qnpj\n"
        "F:Project (*.qnpj)|*.qnpj|All files (*.*)|*.*\nI:1\nP:/home/u/work\nN:plate.qnpj\n");

    FileDialogRequest open;
    open.mode = OpenFiles;
    open.title = QStringLiteral("Import");
    open.filters = { QStringLiteral("SVG (*.svg *.svgz)") };
    open.folder = QStringLiteral("/data");
    // Lines for an empty suffix and an empty proposed name are left out, and the O line appears
    // only for opening, with M for several files and S for one.
    EXPECT_EQ(BuildFileDialogInstructions(open),
        "KXDLG\nH:0\nM:O\nO:M\nT:Import\nF:SVG (*.svg *.svgz)|*.svg;*.svgz\nI:0\nP:/data\n");
    open.mode = OpenFile;
    EXPECT_TRUE(BuildFileDialogInstructions(open).contains("M:O\nO:S\n"));
}

TEST(ExternalFileDialogTest, FilterPatterns)
{
    EXPECT_EQ(FileDialogFilterPatterns(QStringLiteral("SVG (*.svg *.svgz)")), QStringLiteral("*.svg;*.svgz"));
    EXPECT_EQ(FileDialogFilterPatterns(QStringLiteral("*.dxf *.dwg")), QStringLiteral("*.dxf;*.dw"));
}

TEST(ExternalFileDialogTest, AnswerReading)
{
    // A backslash is part of a file name here and stays; the helper's byte-order mark does not.
    QStringList paths;
    EXPECT_TRUE(ReadFileDialogAnswer("\xEF\xBB\xBF/w/a\\b.svg\r\n\n  /w/b.svg  \n", &paths));
    EXPECT_EQ(paths, (QStringList { QStringLiteral("/w/a\\b.svg"), QStringLiteral("/w/b.svg") }));
    paths.clear();
    // Text that still starts with the instruction header means the helper never wrote an answer,
    // so it is not read as paths.
    EXPECT_FALSE(ReadFileDialogAnswer("KXDLG\nH:0\nM:O\n", &paths));
}

TEST(ExternalFileDialogTest, SaveNameCompletion)
{
    const QString dir = QDir::tempPath();
    const QStringList svg { QStringLiteral("SVG (*.svg *.svgz)") };
    const QStringList project { QStringLiteral("Project (*.qnpj)"), QStringLiteral("Template (*.qnt)") };
    struct Row
    {
        const char* name;
        QStringList filters;
        int index;
        const char* suffix;
        const char* expected;
    };
    // Without a default suffix, an ending foreign to the selected filter is replaced: drawing.txt
    // becomes drawing.svg. With one, the suffix is appended instead, so a.xyz becomes a.xyz.qnpj.
    // Endings match regardless of case, and one from another filter in the list also counts, which
    // is why a.qnt stays although index 0 selects *.qnpj.
    const Row rows[] = {
        { "drawing", svg, 0, "", "drawing.svg" },
        { "drawing.txt", svg, 0, "", "drawing.svg" },
        { "drawing.svgz", svg, 0, "", "drawing.svgz" },
        { "drawing.txt", svg, 3, "", "drawing.txt" }, // index outside the list: left alone
        { "a.xyz", project, 0, "qnpj", "a.xyz.qnpj" },
        { "a", project, 0, "qnpj", "a.qnpj" },
        { "a.QNPJ", project, 0, "qnpj", "a.QNPJ" },
        { "a.qnt", project, 0, "qnpj", "a.qnt" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = dir + QLatin1Char('/') + QLatin1String(row.name);
        EXPECT_EQ(CompleteSaveName(name, row.filters, row.index, QLatin1String(row.suffix)),
            dir + QLatin1Char('/') + QLatin1String(row.expected));
    }
}

namespace {

// A stand-in for the helper program: keeps a copy of the instruction file,
// writes the given answer over it and exits with the given code.
QString standIn(const QTemporaryDir& dir, const QByteArray& answer, int code)
{
    const QString path = dir.filePath(QStringLiteral("KXFileDialog"));
    QFile script(path);
    script.open(QIODevice::WriteOnly | QIODevice::Truncate);
    script.write("#!/bin/sh\ncp \"$1\" \"" + dir.filePath(QStringLiteral("seen.txt")).toUtf8() + "\"\n");
    // A null answer adds no printf line, so the instruction text stays in the file as if the
    // helper had not replied. The copy above has to come first, because this line overwrites its
    // source.
    if (!answer.isNull()) script.write("printf '" + answer + "' > \"$1\"\n");
    script.write("exit " + QByteArray::number(code) + "\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

TEST(ExternalFileDialogTest, HelperProgramAnswers)
{
    QTemporaryDir dir;
    FileDialogRequest request;
    request.mode = OpenFiles;
    request.title = QStringLiteral("Open");
    request.filters = { QStringLiteral("A (*.a)"), QStringLiteral("B (*.b)"), QStringLiteral("C (*.c)") };
    request.filterIndex = 0;

    // The answer is unescaped twice, by C++ and by the shell's printf, so four backslashes end up
    // as one in the path. Exit code 1 comes back as filter index 1, replacing the requested 0.
    ExternalDialogOutcome chosen
        = LaunchExternalFileDialog(standIn(dir, "/w/o\\\\ne.b\\n/w/two.b\\n/w/three.b\\n", 1), request);
    EXPECT_FALSE(chosen.failed);
    EXPECT_EQ(chosen.paths,
        (QStringList {
            QStringLiteral("/w/o\\ne.b"), QStringLiteral("/w/two.b"), QStringLiteral("/w/three.b") }));
    EXPECT_EQ(chosen.filterIndex, 1);

    // The instruction file had a unique owner-only name and is gone afterwards.
    QFile seen(dir.filePath(QStringLiteral("seen.txt")));
    ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
    EXPECT_EQ(seen.readAll(), BuildFileDialogInstructions(request));
    EXPECT_TRUE(QDir::temp().entryList({ QStringLiteral("KestrixFileDialog_*") }).isEmpty());

    // Exit code 255 is a cancel: no failure, no paths and index -1, even though the file still
    // holds the instructions.
    ExternalDialogOutcome cancelled = LaunchExternalFileDialog(standIn(dir, {}, 255), request);
    EXPECT_FALSE(cancelled.failed);
    EXPECT_TRUE(cancelled.paths.isEmpty());
    EXPECT_EQ(cancelled.filterIndex, -1);

    // Exit code 0 claims a choice with filter 0, but the unchanged file holds no answer, so this
    // counts as a failure.
    ExternalDialogOutcome unanswered = LaunchExternalFileDialog(standIn(dir, {}, 0), request);
    EXPECT_TRUE(unanswered.failed);
    EXPECT_TRUE(unanswered.paths.isEmpty());

    // A program that cannot be started is reported through the same flag.
    EXPECT_TRUE(LaunchExternalFileDialog(dir.filePath(QStringLiteral("missing")), request).failed);
}
