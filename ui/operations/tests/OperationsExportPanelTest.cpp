/*
 * Drives the export panel through its widgets and checks the groups it forms, the files left on
 * disk, the messages raised and the path and template the device keeps. The usual path is to open
 * a panel over the registry's operations, set the folder, apply a template so that operations are
 * grouped by the file name they expand to, and click Save, which runs a job per file through the
 * fake runner. Runner, message recorder and device outlive a single panel, so tests that open
 * several panels clear or preset that state in between. The order of folder, template and click
 * matters, because the button's state depends on the first two.
 */
#include "OperationsExportTestSupport.h"

#include "ui/operations/widgets/OperationsExport.h"
#include "ui/operations/widgets/OperationsExportDialog.h"
#include "ui/operations/widgets/OperationsView.h"
#include "ui_OperationsExport.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QSignalSpy>
#include <QTableWidget>

namespace {

// A, B, C, D with tools T1, T1, T2, T1 (three sequences, two tools) and an
// export panel over them whose job runs through the fake runner.
class ExportPanelTest : public OperationsExportTest
{
protected:
    // The base fixture has to be set up first, since the operations are added on top of what it
    // prepares.
    void SetUp() override
    {
        OperationsExportTest::SetUp();
        // Neighbours with the same tool share a sequence. D therefore gets sequence 3 although its
        // tool was already used in sequence 1, which lets the tests tell splitting by {seq} (A,B /
        // C / D) from splitting by tool (A,B,D / C).
        addOperationWithTool("A", "T1");
        addOperationWithTool("B", "T1");
        addOperationWithTool("C", "T2");
        addOperationWithTool("D", "T1");
    }

    // Replaces the panel of an earlier call. The new one is built before the old one is destroyed,
    // and pointers into the old panel's widgets dangle afterwards, so fetch them again after each
    // call.
    OperationsExport& openPanel()
    {
        panel = std::make_unique<OperationsExport>([this](JobSink& sink) { return runner(sink); });
        return *panel;
    }

    // Types a template as the user does: the change handling runs and the
    // timer restarts, but nothing is applied yet.
    void typeTemplate(const QString& text) { panel->ui->leFormatString->setText(text); }
    // Applies the template directly instead of waiting for the timer, so the groups and both trees
    // can be checked on the next line.
    void applyNow(const QString& text)
    {
        typeTemplate(text);
        panel->applyCurrentFormat();
    }
    // Flattens the groups to "file=op,op" strings, for example "My Part-1.gc=A,B", in the
    // container's own order. The begin and end iterators come from separate calls, so fileGroups()
    // has to hand out the same container both times.
    QStringList groupNames() const
    {
        QStringList out;
        for (auto it = panel->fileGroups().cbegin(); it != panel->fileGroups().cend(); ++it) {
            QStringList ops;
            for (CutSetting* op : it.value())
                ops.append(op->name);
            out.append(it.key() + "=" + ops.join(","));
        }
        return out;
    }
    // True when the click led to exactly one ExportCompleted signal. The spy is attached before
    // the click, as the export runs inside it. Clicking a disabled button does nothing in Qt, so
    // that gives false too.
    bool exportClicked()
    {
        QSignalSpy completed(panel.get(), &OperationsExport::ExportCompleted);
        panel->ui->pbSave->click();
        return completed.count() == 1;
    }
    // Lists an item and its descendants depth first, two spaces for each level, so that nesting
    // can be compared as plain text: a file inside two folders starts with four spaces.
    QStringList treeTexts(QTreeWidgetItem* item, int depth = 0) const
    {
        QStringList out { QString(depth * 2, ' ') + item->text(0) };
        for (int i = 0; i < item->childCount(); ++i)
            out += treeTexts(item->child(i), depth + 1);
        return out;
    }
    QStringList filesTree() const
    {
        QStringList out;
        QTreeWidget* tree = panel->ui->tvFiles;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            out += treeTexts(tree->topLevelItem(i));
        return out;
    }

    // Being a member of the derived fixture, the panel is destroyed before the base fixture's
    // members, but only after TearDown has run.
    std::unique_ptr<OperationsExport> panel;
};

// An icon as the rows draw it.
QImage Picture(const QIcon& icon)
{
    // QIcon has no comparison of its own, while QImage compares by content. Rendering at one fixed
    // size makes two icons comparable.
    return icon.pixmap(QSize(16, 16)).toImage();
}

// Every character the panel shows exists in the font it is drawn with: a
// missing one would show as an empty box.
void ExpectEveryTextDrawable(const OperationsExport& panel)
{
    QStringList texts;
    const auto addTree = [&texts](const QTreeWidget* tree) {
        // Walks the tree breadth first: rows are taken from the front of the list and their
        // children join at the end, until none are left.
        QList<const QTreeWidgetItem*> rows;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            rows << tree->topLevelItem(i);
        while (!rows.isEmpty()) {
            const QTreeWidgetItem* row = rows.takeFirst();
            for (int c = 0; c < row->columnCount(); ++c)
                texts << row->text(c);
            for (int i = 0; i < row->childCount(); ++i)
                rows << row->child(i);
        }
    };
    addTree(panel.ui->tvFiles);
    addTree(panel.ui->tvOperations);
    // Table cells without an item return null and are skipped.
    for (int r = 0; r < panel.ui->twSyntax->rowCount(); ++r)
        for (int c = 0; c < panel.ui->twSyntax->columnCount(); ++c)
            if (const QTableWidgetItem* item = panel.ui->twSyntax->item(r, c)) texts << item->text();
    texts << panel.ui->leWarning->text() << panel.ui->tbPathSelect->text();
    const QFontMetrics metrics(panel.font());
    for (const QString& text : std::as_const(texts))
        for (const char32_t c : text.toUcs4())
            EXPECT_TRUE(metrics.inFontUcs4(c))
                << "U+" << std::hex << unsigned(c) << " in " << text.toStdString();
}

} // namespace

TEST_F(ExportPanelTest, OneFilePerSequenceWithOnlyItsOperationsAndTheFlagsRestored)
{
    // An operation without output must not appear in a file. Its false flag also makes the saved
    // list a mixed one, so the later comparison would notice if the export simply switched every
    // flag on.
    addOperationWithTool("Off", "T2")->doOutput = false;
    const QList<bool> flags = outputFlags();
    openPanel();
    panel->ui->lePath->setText(output.path());
    applyNow("{project}-{seq}.{ext}");
    EXPECT_EQ(groupNames(), QStringList({ "My Part-1.gc=A,B", "My Part-2.gc=C", "My Part-3.gc=D" }));
    ASSERT_TRUE(exportClicked());
    EXPECT_EQ(writtenFiles(), QStringList({ "My Part-1.gc", "My Part-2.gc", "My Part-3.gc" }));
    // The file text has one operation name a line, which shows which operations were switched on
    // while that file's job ran.
    EXPECT_EQ(readAll(outPath("My Part-1.gc")), "A\nB\n");
    EXPECT_EQ(readAll(outPath("My Part-2.gc")), "C\n");
    EXPECT_EQ(readAll(outPath("My Part-3.gc")), "D\n");
    EXPECT_EQ(outputFlags(), flags);
    // A complete export stores the folder and the template in the device; the second panel below
    // starts from them.
    EXPECT_EQ(device.LastMachineExportPath, output.path());
    EXPECT_EQ(device.LastMachineExportFormat, "{project}-{seq}.{ext}");
    // Switching the output flags for each job and back must not leave a step in the undo history.
    EXPECT_EQ(undoCount(), 0);
    EXPECT_TRUE(messages.requests.isEmpty());

    // A second panel starts from what the device kept; existing files are
    // replaced without a question.
    runner.runs.clear();
    // The new name makes the replaced file differ from the old one; without it a file left
    // untouched would look the same.
    registry.Cuts()[0]->name = "A2";
    openPanel();
    EXPECT_EQ(panel->ui->lePath->text(), output.path());
    EXPECT_EQ(panel->ui->leFormatString->text(), "{project}-{seq}.{ext}");
    ASSERT_TRUE(exportClicked());
    EXPECT_EQ(readAll(outPath("My Part-1.gc")), "A2\nB\n");
    EXPECT_TRUE(messages.requests.isEmpty());
}

TEST_F(ExportPanelTest, NestedTemplatesMakeTheirFoldersAndShowThemAsATree)
{
    openPanel();
    panel->ui->lePath->setText(output.path());
    // {seq} and {tool index} differ for the last file: D is in sequence 3 but uses the first tool
    // again, giving "Step 3-T1 1.gc".
    applyNow("{project}/{timestamp}/Step {seq}-T{tool index} {tool}.{ext}");
    // The stamp comes from the time the panel captured, not from the clock, so the expected names
    // hold even if a second passes during the test. The C locale keeps the digits independent of
    // the system.
    const QString stamp = QLocale::c().toString(panel->syntax().captureTime, "yyyy_MM_dd-hh_mm_ss");
    EXPECT_EQ(filesTree(),
        QStringList({ "My Part", "  " + stamp, "    Step 1-T1 1.gc", "      A", "      B",
            "    Step 2-T2 2.gc", "      C", "    Step 3-T1 1.gc", "      D" }));
    QTreeWidget* ops = panel->ui->tvOperations;
    ASSERT_EQ(ops->topLevelItemCount(), 4);
    EXPECT_EQ(ops->topLevelItem(2)->text(0), "C");
    // Column 3 of the operations tree holds the file's path relative to the chosen folder, with
    // forward slashes between the parts.
    EXPECT_EQ(ops->topLevelItem(2)->text(3), "My Part/" + stamp + "/Step 2-T2 2.gc");

    // The kind of each row is its picture: one for folders, another for
    // files, the operation type's for operations.
    QTreeWidget* files = panel->ui->tvFiles;
    QTreeWidgetItem* part = files->topLevelItem(0);
    QTreeWidgetItem* stampFolder = part->child(0);
    QTreeWidgetItem* firstFile = stampFolder->child(0);
    QTreeWidgetItem* operationA = firstFile->child(0);
    EXPECT_EQ(Picture(part->icon(0)), Picture(stampFolder->icon(0)));
    EXPECT_EQ(Picture(firstFile->icon(0)), Picture(stampFolder->child(1)->icon(0)));
    EXPECT_NE(Picture(firstFile->icon(0)), Picture(part->icon(0)));
    EXPECT_EQ(Picture(operationA->icon(0)), Picture(OperationsView::TypeIcon(registry.Cuts()[0]->GetType())));
    EXPECT_EQ(Picture(ops->topLevelItem(2)->icon(0)),
        Picture(OperationsView::TypeIcon(registry.Cuts()[2]->GetType())));
    EXPECT_EQ(Picture(ops->topLevelItem(2)->icon(3)), Picture(firstFile->icon(0)));
    // Two null images compare equal, so the checks above need this one to prove that there is a
    // picture at all.
    for (QTreeWidgetItem* row : { part, stampFolder, firstFile, operationA })
        EXPECT_FALSE(Picture(row->icon(0)).isNull()) << row->text(0).toStdString();
    ExpectEveryTextDrawable(*panel);
    ASSERT_TRUE(exportClicked());
    EXPECT_EQ(writtenFiles(),
        QStringList({ "My Part/" + stamp + "/Step 1-T1 1.gc", "My Part/" + stamp + "/Step 2-T2 2.gc",
            "My Part/" + stamp + "/Step 3-T1 1.gc" }));
}

TEST_F(ExportPanelTest, WithoutAFolderNothingIsWrittenAndThePanelStaysOpen)
{
    openPanel();
    panel->ui->lePath->setText("");
    applyNow("{seq}.gc");
    // With the button off a click would do nothing, so the refusal is reached by calling Export()
    // directly.
    EXPECT_FALSE(panel->ui->pbSave->isEnabled());
    // A host may still call it.
    EXPECT_FALSE(panel->Export());
    ASSERT_EQ(messages.requests.size(), 1);
    EXPECT_EQ(messages.requests[0].title, "Export failed");
    EXPECT_EQ(messages.requests[0].text, "Please select an export directory");
    EXPECT_EQ(messages.requests[0].icon, AlertIcon::Critical);
    EXPECT_TRUE(writtenFiles().isEmpty());
    // The folder is checked before any job is started, and a refused export does not store the
    // template either.
    EXPECT_TRUE(runner.runs.isEmpty());
    EXPECT_TRUE(device.LastMachineExportFormat.isEmpty());
}

// A folder that is not there is made once the user agrees; refused, nothing
// is made or written and the panel stays open. A file in its place is no
// folder.
TEST_F(ExportPanelTest, AMissingFolderIsCreatedAfterAsking)
{
    // Two levels are absent, so agreeing has to create the parent folder as well.
    const QString missing = output.filePath("new/nested");
    const struct
    {
        // The reply is the index of the button in the message's list.
        int reply; // 0 Yes, 1 No
        bool written;
    } cases[] = { { 1, false }, { 0, true } };
    // The refused case has to come first: the accepted one creates the folder, after which there
    // would be nothing left to ask.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        messages.requests.clear();
        messages.reply = c.reply;
        openPanel();
        panel->ui->lePath->setText(missing);
        applyNow("{seq}.gc");
        // An absent folder does not switch the button off; the question comes with the click.
        EXPECT_TRUE(panel->ui->pbSave->isEnabled());
        EXPECT_EQ(exportClicked(), c.written);
        ASSERT_GE(messages.requests.size(), 1);
        EXPECT_EQ(messages.requests[0].title, "Create Folder");
        EXPECT_TRUE(messages.requests[0].text.contains(QDir::toNativeSeparators(missing)));
        EXPECT_EQ(messages.requests[0].buttons.value(messages.requests[0].defaultIndex), "&Yes");
        // Neither answer may bring up a second message: refusing is the user's choice and not
        // reported as a failure.
        EXPECT_EQ(messages.requests.size(), 1) << messages.requests.last().text.toStdString();
        EXPECT_EQ(QFileInfo(missing).isDir(), c.written);
        EXPECT_EQ(QFileInfo::exists(missing + "/1.gc"), c.written);
        EXPECT_EQ(device.LastMachineExportPath, c.written ? missing : QString());
    }

    messages.requests.clear();
    // The reply would be Yes if the panel asked to create the folder. The single "Export failed"
    // message below shows that it does not ask when a plain file has that name.
    messages.reply = 0;
    QFile file(output.filePath("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    openPanel();
    panel->ui->lePath->setText(output.filePath("plain"));
    applyNow("{seq}.gc");
    EXPECT_FALSE(exportClicked());
    ASSERT_EQ(messages.requests.size(), 1);
    EXPECT_EQ(messages.requests[0].title, "Export failed");
    EXPECT_TRUE(QFileInfo(output.filePath("plain")).isFile());
}

// The first export of a device opens ready to write: the first preset
// ("Single File") and the project's folder, with the files it will write
// listed; later ones take what the device kept.
TEST_F(ExportPanelTest, TheFirstExportOpensWithTheFirstPresetAndTheProjectsFolder)
{
    // With nothing kept by the device, the folder proposed is the one that holds the project file.
    project->fileName = output.filePath("My Part.qnpj");
    openPanel();
    EXPECT_EQ(panel->ui->cbPreset->currentText(), "Single File");
    EXPECT_EQ(panel->ui->leFormatString->text(), "file.{ext}");
    // The field shows native separators, so they are converted back before the comparison with
    // Qt's path.
    EXPECT_EQ(QDir::fromNativeSeparators(panel->ui->lePath->text()), output.path());
    EXPECT_EQ(filesTree().value(0), "file.gc");
    EXPECT_TRUE(panel->ui->pbSave->isEnabled());

    // The kept template is that of a built-in preset, so the box must find "Tools" from the text
    // alone. The kept folder is shown although it was never created.
    device.LastMachineExportFormat = "Tool {tool} {tool name}.{ext}";
    device.LastMachineExportPath = outPath("kept");
    openPanel();
    EXPECT_EQ(panel->ui->cbPreset->currentText(), "Tools");
    EXPECT_EQ(panel->ui->lePath->text(), QDir::toNativeSeparators(outPath("kept")));
}

TEST_F(ExportPanelTest, ExportWaitsForAFolderAndAFileName)
{
    // One operation without output does not hold the button back, as A, B and C still name files.
    registry.Cuts()[3]->doOutput = false;
    const struct
    {
        QString folder;
        QString format;
        bool applied; // false: typed, the files tree not yet rebuilt
        bool enabled;
    } cases[] = {
        { "", "", true, false }, { "", "{seq}.gc", true, false }, { "   ", "{seq}.gc", true, false },
        { output.path(), "", true, false }, { output.path(), "   /  ", true, false },
        { output.path(), "{seq}.gc", true, true }, { output.path(), "{seq}.gc", false, true },
        { output.path(), "   /  ", false, false },
        { output.filePath("nowhere"), "{seq}.gc", true, true }, // its message says why
    };
    // A new panel starts with the first preset's template. In the rows that are only typed, the
    // button therefore has to follow the text in the field and not the groups still in place from
    // before: the blank name switches it off, "{seq}.gc" leaves it on.
    for (const auto& c : cases) {
        SCOPED_TRACE(
            testing::Message() << "'" << c.folder.toStdString() << "' '" << c.format.toStdString() << "'");
        openPanel();
        panel->ui->lePath->setText(c.folder);
        if (c.applied)
            applyNow(c.format);
        else
            typeTemplate(c.format);
        EXPECT_EQ(panel->ui->pbSave->isEnabled(), c.enabled);
    }
    // Operations without output name no file.
    for (CutSetting* op : registry.Cuts())
        op->doOutput = false;
    openPanel();
    panel->ui->lePath->setText(output.path());
    applyNow("{seq}.gc");
    EXPECT_FALSE(panel->ui->pbSave->isEnabled());
}

TEST_F(ExportPanelTest, TheSummaryTellsWhatWasWrittenWhere)
{
    const struct
    {
        const char* format;
        QString summary;
    } cases[] = {
        { "{project}.{ext}", "G-code written to " + QDir::toNativeSeparators(outPath("My Part.gc")) },
        { "{project}-{seq}.{ext}", "3 G-code file(s) written to " + QDir::toNativeSeparators(output.path()) },
    };
    for (const auto& c : cases) {
        openPanel();
        panel->ui->lePath->setText(output.path());
        applyNow(c.format);
        ASSERT_TRUE(exportClicked());
        EXPECT_EQ(panel->exportSummary(), c.summary);
        // The expected count is read off the summary: the one for a single file starts with
        // "G-code", the other with the number 3.
        EXPECT_EQ(panel->writtenFiles().size(), c.summary.startsWith("G-code") ? 1 : 3);
    }
    // A failed export writes no summary of files it did not write.
    runner.failFor = { "A", "B", "C", "D" };
    openPanel();
    panel->ui->lePath->setText(output.path());
    applyNow("{project}.{ext}");
    EXPECT_FALSE(exportClicked());
    EXPECT_TRUE(panel->writtenFiles().isEmpty());
}

TEST_F(ExportPanelTest, AWriteFailureStopsTheExportAndKeepsTheFilesBefore)
{
    // A folder where the second file should go cannot be replaced.
    ASSERT_TRUE(QDir(output.path()).mkdir("My Part-2.gc"));
    // Kept to show that the flags are restored on the way out of a failed export too.
    const QList<bool> flags = outputFlags();
    openPanel();
    panel->ui->lePath->setText(output.path());
    applyNow("{project}-{seq}.{ext}");
    EXPECT_FALSE(exportClicked());
    ASSERT_EQ(messages.requests.size(), 1);
    EXPECT_EQ(messages.requests[0].title, "Save failed");
    EXPECT_TRUE(messages.requests[0].text.startsWith(
        "Quenmark was unable to write to '" + outPath("My Part-2.gc") + "': "))
        << messages.requests[0].text.toStdString();
    EXPECT_EQ(readAll(outPath("My Part-1.gc")), "A\nB\n");
    EXPECT_FALSE(QFileInfo::exists(outPath("My Part-3.gc")));
    // Only the first file's job ran. The blocked target stopped the export before the job of the
    // second file, and the third was not reached.
    EXPECT_EQ(runner.runs.size(), 1);
    EXPECT_EQ(outputFlags(), flags);
    // An export that stopped leaves the device's kept folder as it was, here empty.
    EXPECT_TRUE(device.LastMachineExportPath.isEmpty());
}

TEST_F(ExportPanelTest, AFailedJobKeepsTheOldFileAndIsReportedAfterTheOthers)
{
    {
        // The inner scope closes the file, so its content is on disk before the export starts.
        QFile old(outPath("My Part-2.gc"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    runner.failFor = { "C" };
    openPanel();
    panel->ui->lePath->setText(output.path());
    applyNow("{project}-{seq}.{ext}");
    EXPECT_FALSE(exportClicked());
    // Unlike a failed write, a failed job does not end the export: the third file's job still
    // runs.
    EXPECT_EQ(runner.runs.size(), 3);
    EXPECT_EQ(readAll(outPath("My Part-1.gc")), "A\nB\n");
    EXPECT_EQ(readAll(outPath("My Part-2.gc")), "old");
    EXPECT_EQ(readAll(outPath("My Part-3.gc")), "D\n");
    // The three are the two new files and the old "My Part-2.gc".
    EXPECT_EQ(writtenFiles().size(), 3); // no temporary file left behind
    // A job stopped (by its own fault or at the user's Cancel in its
    // warnings) leaves the export incomplete, not failed: a warning names
    // what was not written and what was.
    ASSERT_EQ(messages.requests.size(), 1);
    EXPECT_EQ(messages.requests[0].title, "Export incomplete");
    EXPECT_EQ(messages.requests[0].icon, AlertIcon::Warning);
    EXPECT_EQ(messages.requests[0].text,
        "These files were not written, as their jobs did not complete:\n" + outPath("My Part-2.gc")
            + "\n\nThese files were written:\n" + outPath("My Part-1.gc") + "\n" + outPath("My Part-3.gc"));
    // An incomplete export counts as not completed, so the template is not stored.
    EXPECT_TRUE(device.LastMachineExportFormat.isEmpty());
}

TEST_F(ExportPanelTest, NothingToWriteIsACompleteExport)
{
    // The button stays off then; a host that drives the export itself gets
    // a complete export of nothing.
    openPanel();
    panel->ui->lePath->setText(output.path());
    // Folder and file name are both blank here, so no operation gets a file and there are no
    // groups.
    applyNow("   /  ");
    EXPECT_TRUE(panel->fileGroups().isEmpty());
    EXPECT_FALSE(panel->ui->pbSave->isEnabled());
    EXPECT_TRUE(panel->Export());
    EXPECT_TRUE(writtenFiles().isEmpty());
    EXPECT_TRUE(runner.runs.isEmpty());
    // The template is stored even though nothing was written, because the export counts as
    // complete.
    EXPECT_EQ(device.LastMachineExportFormat, "   /  ");
    EXPECT_EQ(panel->exportSummary(), "No G-code file was written: no operation has a file name");

    for (CutSetting* op : registry.Cuts())
        op->doOutput = false;
    openPanel();
    // Operations without output are not listed in the operations tree either.
    EXPECT_EQ(panel->ui->tvOperations->topLevelItemCount(), 0);
    EXPECT_FALSE(panel->ui->pbSave->isEnabled());
    EXPECT_TRUE(panel->Export());
    EXPECT_TRUE(writtenFiles().isEmpty());
}

TEST_F(ExportPanelTest, ExportRightAfterTypingUsesTheTypedTemplate)
{
    openPanel();
    panel->ui->lePath->setText(output.path());
    applyNow("file.gc");
    typeTemplate("{op name}.gc");
    EXPECT_EQ(groupNames(), QStringList({ "file.gc=A,B,C,D" })); // not applied yet
    // The click applies the pending template before it writes; otherwise all four operations would
    // end up in "file.gc".
    ASSERT_TRUE(exportClicked());
    EXPECT_EQ(writtenFiles(), QStringList({ "A.gc", "B.gc", "C.gc", "D.gc" }));
}

TEST_F(ExportPanelTest, TheToolChangerWarningShowsForUnsplitFilesWithSeveralTools)
{
    const struct
    {
        const char* format;
        bool changer;
        bool warned;
    } cases[] = { { "file.{ext}", false, true }, { "file-{seq}.{ext}", false, false },
        { "{op index}.gc", false, false }, { "file.{ext}", true, false } };
    for (const auto& c : cases) {
        // The setting is changed before the panel is opened, so the new panel works with it from
        // the start.
        device.Settings.insert("HasATC", c.changer);
        openPanel();
        applyNow(c.format);
        // The panel is not shown in this test, so isVisible() would be false in any case;
        // isHidden() tells whether the label itself was hidden.
        EXPECT_EQ(panel->ui->leWarning->isHidden(), !c.warned) << c.format << " " << c.changer;
        EXPECT_EQ(panel->ui->lbWarningIcon->isHidden(), !c.warned);
        EXPECT_EQ(panel->ui->leWarning->text(),
            c.warned ? "You do not have an Automatic Tool Changer and have not split the files on Sequence, "
                       "Operation or Tool index"
                     : "");
        if (c.warned) ExpectEveryTextDrawable(*panel);
    }
    // One tool never warns.
    device.Settings.insert("HasATC", false);
    // C is the only operation with T2. Without its output a single tool remains and one file needs
    // no tool change.
    registry.Cuts()[2]->doOutput = false;
    openPanel();
    applyNow("file.{ext}");
    EXPECT_TRUE(panel->ui->leWarning->isHidden());
}

TEST_F(ExportPanelTest, DoubleClickingACodeInsertsItAtTheCursor)
{
    openPanel();
    QTableWidget* table = panel->ui->twSyntax;
    ASSERT_EQ(table->rowCount(), 28);
    // The row is looked up by its code, so the test does not depend on the order of the table.
    int seqRow = -1;
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 0)->text() == "{seq}") seqRow = row;
    ASSERT_GE(seqRow, 0);
    EXPECT_EQ(table->item(seqRow, 1)->text(), QStringLiteral("\u2713")); // splits the output
    // The code goes in at the cursor, with a dash before it when text precedes it. At the very end
    // of "{project}.gc" it lands before the extension: 9 characters of "{project}", the dash and 5
    // of "{seq}" put the cursor at 15. After "file.{ext}" it is appended: 10 + 1 + 5 = 16. At
    // position 0 no dash is added.
    const struct
    {
        const char* text;
        int cursor; // -1: at the end
        const char* result;
        int after;
    } cases[] = {
        { "{project}.gc", -1, "{project}-{seq}.gc", 15 },
        { "file.{ext}", -1, "file.{ext}-{seq}", 16 },
        { "", -1, "{seq}", 5 },
        { "{project}.gc", 0, "{seq}{project}.gc", 5 },
        { "{project}.gc", 9, "{project}-{seq}.gc", 15 },
        { "plain", -1, "plain-{seq}", 11 },
    };
    QLineEdit* field = panel->ui->leFormatString;
    for (const auto& c : cases) {
        field->setText(c.text);
        field->setCursorPosition(c.cursor < 0 ? int(QString(c.text).size()) : c.cursor);
        // The slot is called directly with another column than the code's, so a double click
        // anywhere in the row has to insert that row's code.
        panel->on_twSyntax_cellDoubleClicked(seqRow, 2);
        EXPECT_EQ(field->text().toStdString(), c.result) << c.text;
        EXPECT_EQ(field->cursorPosition(), c.after) << c.text;
    }
}

TEST_F(ExportPanelTest, AnEmbeddingHostGivesTheFolderAndDrivesTheExport)
{
    openPanel();
    // The panel must be shown first: child widgets of a window that is not shown are never
    // visible, and the checks below would tell nothing.
    panel->show();
    panel->setFixedOutputFolder(output.path());
    for (const char* name : { "lePath", "lbPath", "tbPathSelect", "pbSave", "pbCancel" })
        EXPECT_FALSE(panel->findChild<QWidget*>(name)->isVisible()) << name;
    EXPECT_TRUE(panel->ui->leFormatString->isVisible());
    typeTemplate("{op name}.gc");
    // The host's call applies the typed template as the button does; no folder is entered and no
    // timer awaited.
    EXPECT_TRUE(panel->Export());
    EXPECT_EQ(writtenFiles(), QStringList({ "A.gc", "B.gc", "C.gc", "D.gc" }));
}

TEST_F(ExportPanelTest, TheDialogClosesOnExportAndOnCancel)
{
    OperationsExportDialog dialog([this](JobSink& sink) { return runner(sink); });
    EXPECT_EQ(dialog.windowTitle(), "Export operations to G-code");
    dialog.panel()->ui->lePath->setText(output.path());
    // The template has no codes, so all operations share one file. It is only typed, and the click
    // applies it.
    dialog.panel()->ui->leFormatString->setText("x.gc");
    dialog.show();
    dialog.panel()->ui->pbSave->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(writtenFiles(), QStringList({ "x.gc" }));

    // A second dialog is used so that the result of the first cannot be mistaken for that of
    // Cancel.
    OperationsExportDialog cancelled([this](JobSink& sink) { return runner(sink); });
    cancelled.show();
    cancelled.panel()->ui->pbCancel->click();
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

TEST_F(ExportPanelTest, WithoutADeviceThereIsNoExport)
{
    // Cleared before the panel is built, so the constructor already runs without a device.
    theApp.currentDevice = nullptr;
    openPanel();
    EXPECT_FALSE(panel->ui->pbSave->isEnabled());
}

TEST_F(ExportPanelTest, Screenshot)
{
    const QString dir = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    // GTEST_SKIP leaves the test here, so ordinary runs write no pictures.
    if (dir.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    registry.Cuts()[0]->name = "Pocket inside";
    // Without a tool changer the first template gives no warning, as it splits on {seq};
    // "file.{ext}" further down does.
    device.Settings.insert("HasATC", false);
    OperationsExportDialog dialog([this](JobSink& sink) { return runner(sink); });
    dialog.panel()->ui->lePath->setText("/home/user/exports");
    dialog.panel()->ui->leFormatString->setText(
        "{project}/{timestamp}/Step {seq}-T{tool index} {tool}.{ext}");
    dialog.panel()->applyCurrentFormat();
    dialog.resize(820, 600);
    dialog.show();
    // Lets pending layout and paint events run before the window is grabbed. The same is needed
    // after each change below.
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialog.grab().save(QDir(dir).filePath("operations-export.png")));
    // The tool-changer warning beside the buttons, and the syntax table.
    dialog.panel()->ui->leFormatString->setText("file.{ext}");
    dialog.panel()->applyCurrentFormat();
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialog.grab().save(QDir(dir).filePath("operations-export-warning.png")));
    dialog.panel()->ui->tabWidget->setCurrentWidget(dialog.panel()->ui->tabSyntax);
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialog.grab().save(QDir(dir).filePath("operations-export-syntax.png")));
}
