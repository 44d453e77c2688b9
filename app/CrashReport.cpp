/*
 * Turns a fatal signal into a text report on disk. Start-up hands in the undo history source, the
 * notice function and the support text, then installs the handler with a fixed folder; these sit
 * in file-level variables because a signal handler receives nothing but the signal number. On a
 * fault the handler captures the stack, writes the report, calls the notice and ends the process.
 * A later run lists the reports that have no sent companion, and for that it relies on the same
 * prefix and suffixes that the writer uses.
 */
#include "app/CrashReport.h"

#include "app/BuildInfo.h"
#include "app/SettingsPaths.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <execinfo.h>
#include <unistd.h>

QString SupportDataText;

namespace {

const QString ReportPrefix = QStringLiteral("Quenmark_Crash_");
const QString ReportSuffix = QStringLiteral(".txt");
const QString SentSuffix = QStringLiteral(".sent.txt");

CrashHistoryFn historySource = nullptr;
CrashNoticeFn crashNotice = nullptr;
QString reportFolder;
// Set on entry to the handler and never cleared, since the process does not outlive the first
// report.
volatile sig_atomic_t handling = 0;

constexpr int FaultSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE };

// Runs on an alternate stack so that a stack overflow can still be reported.
alignas(16) char alternateStack[64 * 1024];

// Also runs inside the handler, before any reporting work, so that a further fault of these kinds
// ends the process by the system's default action.
void restoreDefaults()
{
    for (int sig : FaultSignals)
        std::signal(sig, SIG_DFL);
}

// The order matters: the report is written before the notice, so it is already on disk if showing
// the message fails, and the notice can be given its path.
void onFault(int sig)
{
    if (handling) {
        // A second fault while reporting: give up without another report.
        _exit(1);
    }
    handling = 1;
    restoreDefaults();
    const QString stack = CaptureStackText(16);
    const QString path = WriteCrashReport(reportFolder, stack);
    if (crashNotice) crashNotice(path, stack);
    // _exit skips static destructors and exit handlers, which could stumble over the state that
    // caused the fault.
    _exit(1);
}

// "module(mangled+offset) [address]" with the name demangled.
QString readableFrame(const char* frame)
{
    // For "app(_Z3foov+0x12) [0x55]" open is 3 and plus is 11, so the seven characters "_Z3foov"
    // are demangled and the result is "app(foo()+0x12) [0x55]".
    const QByteArray text(frame);
    const int open = text.indexOf('(');
    const int plus = text.indexOf('+', open);
    // Frames without a symbol, such as "app(+0x12)" where plus is open + 1, have nothing to
    // demangle and stay as they are.
    if (open < 0 || plus <= open + 1) return QString::fromLocal8Bit(text);
    const QByteArray mangled = text.mid(open + 1, plus - open - 1);
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
    QString out = QString::fromLocal8Bit(text);
    if (status == 0 && demangled)
        out = QString::fromLocal8Bit(text.left(open + 1)) + QString::fromLocal8Bit(demangled)
            + QString::fromLocal8Bit(text.mid(plus));
    // __cxa_demangle allocates the name with malloc, so it goes back through free; on failure the
    // pointer is null, which free accepts.
    std::free(demangled);
    return out;
}

} // namespace

void SetCrashHistorySource(CrashHistoryFn source)
{
    historySource = source;
}

void SetCrashNotice(CrashNoticeFn notice)
{
    crashNotice = notice;
}

// Set the history source and the notice as well if they are wanted; both may be missing, and the
// handler then skips them.
void InstallCrashHandler(const QString& folder)
{
    reportFolder = folder;
    stack_t ss {};
    ss.ss_sp = alternateStack;
    ss.ss_size = sizeof(alternateStack);
    ss.ss_flags = 0;
    sigaltstack(&ss, nullptr);
    struct sigaction action
    {
    };
    action.sa_handler = onFault;
    // Without SA_ONSTACK the alternate stack registered above would not be used, and a stack
    // overflow would leave the handler no room to run.
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : FaultSignals)
        sigaction(sig, &action, nullptr);
}

void RemoveCrashHandler()
{
    restoreDefaults();
}

QString CrashReportFolder()
{
    return GetSettingsDir() + QStringLiteral("/crash_reports");
}

// Sequence 0 gives the plain name, 1 gives "_2" and 2 gives "_3", so the number counts the reports
// of that second.
QString CrashReportFileName(const QDateTime& time, int sequence)
{
    QString name = ReportPrefix + time.toString(QStringLiteral("yyyyMMdd-hhmmss"));
    if (sequence > 0) name += QLatin1Char('_') + QString::number(sequence + 1);
    return name + ReportSuffix;
}

// Both history headings appear even when their lists are empty; only the support data section is
// left out when there is none.
QByteArray FormatCrashReport(const QString& stackText, const QStringList& undoNames,
    const QStringList& redoNames, const QString& supportData)
{
    QByteArray out;
    out += "Crash Log Stack Trace for Quenmark v" + AppVersionNumber().toUtf8() + ":\n\n ";
    out += stackText.toUtf8();
    out += "\n\nUndo Stack:\n";
    for (const QString& name : undoNames)
        out += '\n' + name.toUtf8();
    out += "\n\nRedo Stack:\n";
    for (const QString& name : redoNames)
        out += '\n' + name.toUtf8();
    if (!supportData.isEmpty()) out += "\n\nSupport Data:\n" + supportData.toUtf8() + "\n\n";
    return out;
}

QString WriteCrashReport(const QString& folder, const QString& stackText)
{
    // mkpath also succeeds when the folder already exists, so this stops only on an unset folder
    // or one that cannot be made.
    if (folder.isEmpty() || !QDir().mkpath(folder)) return QString();
    QStringList undoNames;
    QStringList redoNames;
    if (historySource) historySource(undoNames, redoNames);
    const QByteArray text = FormatCrashReport(stackText, undoNames, redoNames, SupportDataText);

    const QDateTime now = QDateTime::currentDateTime();
    for (int sequence = 0; sequence < 1000; ++sequence) {
        const QString path = folder + QLatin1Char('/') + CrashReportFileName(now, sequence);
        QFile file(path);
        // NewOnly creates the file exclusively: an existing report is never
        // overwritten, also not by a second process crashing at once.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // A taken name moves on to the next sequence number. Any other failure, such as a
            // folder without write permission, would repeat for each name, so it ends the search.
            if (QFile::exists(path)) continue;
            return QString();
        }
        file.write(text);
        file.close();
        return path;
    }
    return QString();
}

QString CaptureStackText(int maxFrames)
{
    void* frames[64];
    // Two extra frames are fetched to make up for those skipped below: 16 asks for 18. The bound
    // keeps the request within the 64 slots of the array.
    const int wanted = qBound(1, maxFrames + 2, 64);
    const int count = backtrace(frames, wanted);
    char** symbols = backtrace_symbols(frames, count);
    QString text;
    int written = 0;
    // The first two frames are this function and the fault handler.
    for (int i = 2; i < count && written < maxFrames; ++i, ++written) {
        if (!frames[i]) {
            text += QStringLiteral("(No Symbols: PC == 0)");
            continue;
        }
        if (symbols && symbols[i])
            text += readableFrame(symbols[i]);
        else
            text += QStringLiteral("<couldn't map PC to fn name>");
        text += QLatin1Char('\n');
    }
    // backtrace_symbols returns one allocated block that holds the strings too, so only the array
    // itself is freed.
    std::free(symbols);
    return text;
}

QString SentCompanionName(const QString& reportName)
{
    QString base = reportName;
    if (base.endsWith(ReportSuffix)) base.chop(ReportSuffix.size());
    return base + SentSuffix;
}

// One directory listing serves both sides of the comparison, as the pattern matches reports and
// ".sent.txt" companions alike.
QStringList FindUnsentCrashReports(const QString& folder)
{
    QDir dir(folder);
    const QStringList names
        = dir.entryList({ ReportPrefix + QStringLiteral("*") + ReportSuffix }, QDir::Files, QDir::Name);
    QStringList unsent;
    for (const QString& name : names) {
        // Companions end in ".txt" too and would otherwise be taken for reports that lack a
        // companion of their own.
        if (name.endsWith(SentSuffix)) continue;
        if (!names.contains(SentCompanionName(name))) unsent << dir.absoluteFilePath(name);
    }
    return unsent;
}
