#include "app/ExternalFileDialog.h"
#include "app/Preferences.h"
#include "app/widgets/FileDialogs.h"
#include "core/AppContext.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Running KXFileDialog processes started by this one.
QList<pid_t> runningHelpers()
{
    QList<pid_t> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (comm) state ppid ...": the name may hold blanks, so read after its closing bracket.
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('(');
        const qsizetype close = text.lastIndexOf(')');
        if (open < 0 || close < open) continue;
        const QList<QByteArray> rest = text.mid(close + 2).split(' ');
        if (text.mid(open + 1, close - open - 1) == "KXFileDialog" && rest.size() > 1
            && rest.at(1).toInt() == int(getpid()) && rest.at(0) != "Z")
            found << pid;
    }
    return found;
}

// The private temporary folder of one test: the launcher and the helper both follow TMPDIR.
class PrivateTemp
{
public:
    PrivateTemp()
        : m_saved(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", m_dir.path().toLocal8Bit());
    }
    ~PrivateTemp()
    {
        if (m_saved.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_saved);
    }
    QStringList instructionFiles() const
    {
        return QDir(m_dir.path()).entryList({ QStringLiteral("KestrixFileDialog_*.txt") }, QDir::Files);
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
};

struct Seen
{
    bool helper = false; // a KXFileDialog process ran
    bool qtDialog = false; // a QFileDialog showed in this process
    bool nativeOff = false; // that dialog was told not to use the desktop's
    int instructionFiles = 0; // instruction files while the helper ran
    unsigned mode = 0; // their permission bits
    QByteArray instructions; // and their text
};

// Watches while a chooser runs: records the helper and its instruction file,
// then ends it (as a user closing it would), or cancels a dialog of this process.
void watch(const PrivateTemp& temp, Seen* seen)
{
    auto* timer = new QTimer(qApp);
    const QDeadlineTimer deadline(20000);
    QObject::connect(timer, &QTimer::timeout, [=, &temp] {
        const QList<pid_t> helpers = runningHelpers();
        const QStringList files = temp.instructionFiles();
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        const bool done = (!helpers.isEmpty() && !files.isEmpty()) || dialog || deadline.hasExpired();
        if (!done) return;
        timer->stop();
        timer->deleteLater();
        if (!helpers.isEmpty()) {
            seen->helper = true;
            seen->instructionFiles = int(files.size());
            const QString file = temp.path() + QLatin1Char('/') + files.value(0);
            struct stat info
            {
            };
            if (::stat(QFile::encodeName(file).constData(), &info) == 0) seen->mode = info.st_mode & 07777;
            QFile text(file);
            if (text.open(QIODevice::ReadOnly)) seen->instructions = text.readAll();
            for (pid_t pid : helpers)
                ::kill(pid, SIGTERM);
        }
        if (dialog) {
            seen->qtDialog = true;
            seen->nativeOff = dialog->testOption(QFileDialog::DontUseNativeDialog);
            dialog->reject();
        }
        if (deadline.hasExpired()) ADD_FAILURE() << "neither the helper nor a dialog showed";
    });
    timer->start(10);
}

} // namespace

TEST(FileDialogProgram, AMissingInstructionFileExits254)
{
    QTemporaryDir dir;
    for (const QStringList& arguments :
        { QStringList { dir.filePath(QStringLiteral("missing.txt")) }, QStringList {} }) {
        QProcess program;
        program.start(QStringLiteral(QM_FILEDIALOG_PROGRAM), arguments);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 254);
        EXPECT_TRUE(program.readAll().isEmpty()) << "nothing on the console";
    }
}

TEST(FileDialogProgram, TheLauncherHandsItAnOwnerOnlyFileAndRemovesIt)
{
    PrivateTemp temp;
    FileDialogRequest request;
    request.mode = OpenFiles;
    request.title = QStringLiteral("Import");
    request.filters = { QStringLiteral("SVG (*.svg *.svgz)") };
    request.folder = temp.path();
    Seen seen;
    watch(temp, &seen);
    const ExternalDialogOutcome outcome
        = LaunchExternalFileDialog(QStringLiteral(QM_FILEDIALOG_PROGRAM), request);

    EXPECT_TRUE(seen.helper);
    EXPECT_EQ(seen.instructionFiles, 1);
    EXPECT_EQ(seen.mode, 0600u);
    EXPECT_EQ(seen.instructions, BuildFileDialogInstructions(request));
    EXPECT_FALSE(outcome.failed) << "an ended helper is a cancelled choice, not a reason for another dialog";
    EXPECT_TRUE(outcome.paths.isEmpty());
    EXPECT_TRUE(temp.instructionFiles().isEmpty()) << "the instruction file is removed after";
}

TEST(FileDialogProgram, EveryChooserRunsTheHelperWhenThePreferencesSaySo)
{
    struct Row
    {
        const char* name;
        bool useExternal;
        bool bypass;
        bool helper;
    };
    const Row rows[] = {
        { "external dialog on", true, false, true },
        { "external dialog off", false, false, false },
        { "system dialogs bypassed", true, true, false },
    };
    Preferences prefs;
    Preferences* saved = theApp.preferences;
    theApp.preferences = &prefs;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        prefs.UseExternalFileDialog = row.useExternal;
        prefs.BypassSystemDialogs = row.bypass;
        PrivateTemp temp;
        Seen seen;
        watch(temp, &seen);
        int filter = 0;
        const QStringList chosen = RunExternalFileDialog(nullptr, QStringLiteral("Open"),
            { QStringLiteral("Project (*.qnpj)") }, &filter, temp.path(), OpenFile);
        EXPECT_TRUE(chosen.isEmpty());
        EXPECT_EQ(seen.helper, row.helper);
        EXPECT_EQ(seen.qtDialog, !row.helper) << "no second dialog after the helper";
        if (row.helper) {
            EXPECT_TRUE(seen.instructions.startsWith("KXDLG\nH:0\nM:O\nO:S\nT:Open\n"));
        }
        if (seen.qtDialog) {
            EXPECT_EQ(seen.nativeOff, row.bypass);
        }
    }
    theApp.preferences = saved;
}
