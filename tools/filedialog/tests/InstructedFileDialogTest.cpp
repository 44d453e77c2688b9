/*
 * Runs ShowInstructedFileDialog through AnswerFileDialog end to end: a test writes an instruction
 * file, lets the real dialog open and reads the same file back as the answer. The dialog's modal
 * loop blocks the test, so each test passes a callback, which a polling timer runs inside that
 * loop once the dialog is up. The callback checks the dialog's setup, types names and ends it by
 * button or rejection. After that the test compares the returned code and the bytes of the file.
 */
#include "tools/filedialog/widgets/InstructedFileDialog.h"
#include "tools/filedialog/FileDialogAnswer.h"
#include "tools/filedialog/FileDialogInstructions.h"

#include "app/ExternalFileDialog.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Acts on the first modal widget of type T once it shows; gives up after a while
// so that a dialog that never opens fails the test instead of hanging it.
template<typename T> void whenShown(std::function<void(T*)> act)
{
    // Parented to the application because this function returns at once, while the ticks are
    // needed later, inside the modal loop that the caller goes on to start.
    auto* timer = new QTimer(qApp);
    const QDeadlineTimer deadline(20000);
    QObject::connect(timer, &QTimer::timeout, [timer, act, deadline] {
        if (auto* widget = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // The timer stops before act runs, since act may open a further modal loop, in which
            // another tick would call act a second time. Deletion is deferred because the lambda
            // now running, with its captured act, belongs to the timer's connection.
            timer->deleteLater();
            timer->stop();
            act(widget);
        } else if (deadline.hasExpired()) {
            timer->deleteLater();
            timer->stop();
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " showed";
            // Closes whatever other modal widget is in the way, so that the blocked call behind it
            // can return and the test can end with the failure.
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        }
    });
    timer->start(10);
}

void type(QFileDialog* dialog, const QString& text)
{
    // Finds the edit by the object name it has in Qt's own dialog. A failed assertion here leaves
    // only this helper; the calling callback goes on to its next step.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(text);
}

// Presses Open or Save as a user would; a button that stays disabled fails and cancels.
void press(QFileDialog* dialog)
{
    auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QPushButton* button = box
        ? box->button(
            dialog->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save : QDialogButtonBox::Open)
        : nullptr;
    if (!button || !button->isEnabled()) {
        ADD_FAILURE() << "no enabled accept button";
        // Without this the dialog would stay open and the modal loop would never hand control back
        // to the test.
        dialog->reject();
        return;
    }
    button->click();
}

struct DialogRun
{
    int code = 0;
    QByteArray file;
};

// Writes the instructions, arms the callback, runs the dialog and collects the result. The order
// matters: AnswerFileDialog returns only after the dialog has closed, so the callback must be
// waiting before the call. For the same reason callbacks may capture the test's locals by
// reference.
DialogRun runDialog(
    const QTemporaryDir& dir, const QByteArray& instructions, std::function<void(QFileDialog*)> act)
{
    const QString path = dir.filePath(QStringLiteral("KestrixFileDialog_test.txt"));
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(instructions);
    // Closing flushes the text to disk before AnswerFileDialog opens the file by its path.
    file.close();
    whenShown<QFileDialog>(std::move(act));
    DialogRun run;
    run.code = AnswerFileDialog(path, ShowInstructedFileDialog);
    // The same path serves both ways: after accepting it holds the answer, after cancelling still
    // the instructions.
    file.open(QIODevice::ReadOnly);
    run.file = file.readAll();
    return run;
}

void touch(const QString& path)
{
    QFile file(path);
    // Opening for writing is enough to create an empty file, which the modes for existing files
    // need before they accept a name.
    file.open(QIODevice::WriteOnly);
}

const QByteArray Bom("\xEF\xBB\xBF");

} // namespace

// The F line holds pairs of label and pattern, so I:1 means the second pair, "All (*)". The
// callback leaves that filter alone, and the expected code 1 is its zero-based index.
TEST(InstructedFileDialog, ThreeChosenFilesGiveThreeFullPathsAndTheFilter)
{
    QTemporaryDir dir;
    const QStringList names { QStringLiteral("a.txt"), QStringLiteral("Füße.txt"), QStringLiteral("c.txt") };
    for (const QString& name : names)
        touch(dir.filePath(name));
    const QByteArray instructions = "KXDLG\nH:0\nM:O\nO:M\nT:Import\nF:Text (*.txt)|*.txt|All (*)|*\nI:1\nP:"
        + dir.path().toUtf8() + "\n";
    QString title;
    QString preselected;
    const DialogRun run = runDialog(dir, instructions, [&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        preselected = dialog->selectedNameFilter();
        // Several names go into the one edit, each in quotes and parted by spaces.
        type(dialog, QStringLiteral("\"a.txt\" \"Füße.txt\" \"c.txt\""));
        press(dialog);
    });
    EXPECT_EQ(title, QStringLiteral("Import"));
    EXPECT_EQ(preselected, QStringLiteral("All (*)"));
    EXPECT_EQ(run.code, 1);
    ASSERT_TRUE(run.file.startsWith(Bom));
    // Three lines ending in "\r\n" split at "\n" into four pieces, the last one empty. The other
    // three keep their "\r", which is checked and then cut off.
    QList<QByteArray> lines = run.file.mid(Bom.size()).split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines.takeLast().isEmpty());
    QStringList paths;
    for (const QByteArray& line : lines) {
        EXPECT_TRUE(line.endsWith('\r'));
        paths << QString::fromUtf8(line.chopped(1));
    }
    // Both lists are sorted, so the test does not depend on the order in which the dialog reports
    // the files.
    paths.sort();
    QStringList want;
    for (const QString& name : names)
        want << dir.filePath(name);
    want.sort();
    EXPECT_EQ(paths, want);
}

// O:M permits several files, but a single name is typed. The instructions also leave out the H and
// T lines, so this covers a file without them.
TEST(InstructedFileDialog, OneFileInTheSeveralFilesDialogGivesOneLine)
{
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("only.txt")));
    const DialogRun run
        = runDialog(dir, "KXDLG\nM:O\nO:M\nF:Text (*.txt)|*.txt\nI:0\nP:" + dir.path().toUtf8() + "\n",
            [](QFileDialog* dialog) {
                EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
                type(dialog, QStringLiteral("only.txt"));
                press(dialog);
            });
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.file, Bom + dir.filePath(QStringLiteral("only.txt")).toUtf8() + "\r\n");
}

TEST(InstructedFileDialog, CancellingLeavesTheInstructionFile)
{
    QTemporaryDir dir;
    const QByteArray instructions = "KXDLG\nH:0\nM:O\nO:S\nT:Open\nF:\nI:0\nP:" + dir.path().toUtf8() + "\n";
    const DialogRun run = runDialog(dir, instructions, [](QFileDialog* dialog) {
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        dialog->reject();
    });
    // Cancelling has its own code, and the file must match the instructions byte for byte, with no
    // mark put in front.
    EXPECT_EQ(run.code, FileDialogCancelled);
    EXPECT_EQ(run.file, instructions);
}

// Typing "a" with the suffix "qnpj" must lead to "a.qnpj", which already exists, so a question has
// to come up before the dialog accepts.
TEST(InstructedFileDialog, SavingATypedNameAddsTheExtensionAndAsksBeforeReplacing)
{
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("a.qnpj")));
    QString question;
    const DialogRun run = runDialog(dir,
        "KXDLG\nH:0\nM:S\nT:Save Project\nE:qnpj\nF:Project (*.qnpj)|*.qnpj\nI:0\nP:" + dir.path().toUtf8()
            + "\n",
        [&](QFileDialog* dialog) {
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
            type(dialog, QStringLiteral("a"));
            // Armed before the press, because the click returns only after the question is
            // answered. Until the box shows, the active modal widget is the file dialog, which
            // fails the cast to QMessageBox, so the timer keeps waiting.
            whenShown<QMessageBox>([&](QMessageBox* box) {
                question = box->text();
                box->button(QMessageBox::Yes)->click();
            });
            press(dialog);
        });
    EXPECT_TRUE(question.contains(QStringLiteral("a.qnpj"))) << question.toStdString();
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.file, Bom + dir.filePath(QStringLiteral("a.qnpj")).toUtf8() + "\r\n");
}
