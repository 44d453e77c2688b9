/*
 * Shows a file dialog by running a separate helper program and exchanging one temporary text file
 * with it. LaunchExternalFileDialog writes the request as tagged lines, passes the file's path as
 * the only argument and handles events while it waits. The exit code then carries the filter index
 * or a cancel, and the chosen paths are read from the same file. CompleteSaveName stands apart
 * from that exchange and gives a save name its suffix.
 */
#include "app/ExternalFileDialog.h"

#include "app/SettingsPaths.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

// "Images (*.png *.jpg)" is cut to "*.png *.jpg)", its space becomes a semicolon and chop removes
// the bracket, giving "*.png;*.jpg". The last character goes whatever it is, so a filter has to
// end with its closing bracket.
QString FileDialogFilterPatterns(const QString& filter)
{
    const qsizetype open = filter.indexOf(QLatin1Char('('));
    QString patterns = open < 0 ? filter : filter.mid(open + 1);
    patterns.replace(QLatin1Char(' '), QLatin1Char(';'));
    patterns.chop(1);
    return patterns;
}

QByteArray BuildFileDialogInstructions(const FileDialogRequest& request)
{
    QStringList lines;
    lines << QStringLiteral("KXDLG") << QStringLiteral("H:%1").arg(request.parentWindowId);
    switch (request.mode) {
    case OpenFile:
        lines << QStringLiteral("M:O") << QStringLiteral("O:S");
        break;
    case OpenFiles:
        lines << QStringLiteral("M:O") << QStringLiteral("O:M");
        break;
    case SaveFile:
        lines << QStringLiteral("M:S");
        break;
    }
    lines << QStringLiteral("T:") + request.title;
    if (!request.defaultSuffix.isEmpty()) lines << QStringLiteral("E:") + request.defaultSuffix;
    // Each filter adds two fields, its full text and its patterns, so two filters give four
    // fields.
    QStringList filterFields;
    for (const QString& filter : request.filters)
        filterFields << filter << FileDialogFilterPatterns(filter);
    lines << QStringLiteral("F:") + filterFields.join(QLatin1Char('|'));
    lines << QStringLiteral("I:%1").arg(request.filterIndex);
    // Paths stay as they are: a backslash is an ordinary file-name character here.
    lines << QStringLiteral("P:") + request.folder;
    if (!request.proposedName.isEmpty()) lines << QStringLiteral("N:") + request.proposedName;
    QByteArray text;
    for (const QString& line : lines)
        text += line.toUtf8() + '\n';
    return text;
}

bool ReadFileDialogAnswer(const QByteArray& text, QStringList* paths)
{
    // The helper's byte-order mark goes with QString::fromUtf8.
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty()) continue;
        // The request itself starts with this line, so meeting it means the file still holds the
        // request and not an answer.
        if (line == QLatin1String("KXDLG")) return false;
        paths->append(line);
    }
    return true;
}

namespace {

QStringList suffixesOf(const QString& filter)
{
    // "*.png;*.jpg" becomes png and jpg, without dots, to match what QFileInfo::suffix returns.
    return FileDialogFilterPatterns(filter).remove(QStringLiteral("*.")).split(QLatin1Char(';'));
}

bool listedByAnyFilter(const QString& suffix, const QStringList& filters)
{
    for (const QString& filter : filters)
        if (suffixesOf(filter).contains(suffix, Qt::CaseInsensitive)) return true;
    return false;
}

} // namespace

QString CompleteSaveName(
    const QString& name, const QStringList& filters, int filterIndex, const QString& defaultSuffix)
{
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    QString completed = name;
    // Without a default suffix, an unlisted suffix is replaced by the selected filter's first one:
    // with png, both "a.bmp" and "a" become "a.png". A suffix listed by a filter that is not
    // selected is still kept.
    if (defaultSuffix.isEmpty()) {
        if (filterIndex < 0 || filterIndex >= filters.size()) return QFileInfo(completed).absoluteFilePath();
        const QString first = suffixesOf(filters[filterIndex]).value(0);
        if (!suffix.isEmpty()) {
            if (!listedByAnyFilter(suffix, filters) && !first.isEmpty())
                completed
                    = info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.') + first;
        } else if (!first.isEmpty()) {
            completed = name + QLatin1Char('.') + first;
        }
    } else if (!suffix.isEmpty()) {
        // Here an unlisted suffix is extended, not replaced: "a.bmp" with default "png" becomes
        // "a.bmp.png".
        if (suffix.compare(defaultSuffix, Qt::CaseInsensitive) != 0 && !listedByAnyFilter(suffix, filters))
            completed = name + QLatin1Char('.') + defaultSuffix;
    } else {
        // A name ending in a dot also has an empty suffix; completeBaseName drops that dot, so
        // "a." becomes "a.png".
        completed = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.')
            + defaultSuffix;
    }
    return QFileInfo(completed).absoluteFilePath();
}

QString ExternalFileDialogProgram()
{
    return GetAppDir() + QStringLiteral("/KXFileDialog");
}

ExternalDialogOutcome LaunchExternalFileDialog(const QString& program, const FileDialogRequest& request)
{
    ExternalDialogOutcome outcome;
    outcome.failed = true;
    if (!QFileInfo::exists(program)) {
        qDebug() << "KXFileDialog not found at" << program;
        return outcome;
    }
    // A unique owner-only file: a predictable name in the shared temporary
    // folder could be planted or rewritten by another local user.
    QTemporaryFile file(QStandardPaths::writableLocation(QStandardPaths::TempLocation)
        + QStringLiteral("/KestrixFileDialog_XXXXXX.txt"));
    if (!file.open()) {
        qDebug() << "KXFileDlg temporary file open failed";
        return outcome;
    }
    file.write(BuildFileDialogInstructions(request));
    // The helper is another process, so the request must leave this one's buffer before the start.
    // Closing does not delete the file; that happens when the QTemporaryFile is destroyed.
    file.flush();
    const QString path = file.fileName();
    file.close();

    const QStringList args { path };
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(30000)) return outcome; // the temporary file is removed with `file`
    bool launchError = false;
    // Waiting in slices of 20 ms lets events be handled in between. A slice that runs out sets the
    // error to Timedout, which is the normal case while the dialog is open.
    while (!process.waitForFinished(20)) {
        if (process.error() != QProcess::Timedout && process.error() != QProcess::UnknownError) {
            launchError = true;
            qDebug() << "KXFileDlg process launch error"
                     << QMetaEnum::fromType<QProcess::ProcessError>().valueToKey(process.error())
                     << process.errorString();
            qDebug() << "Args:" << args;
            break;
        }
        if (process.state() == QProcess::NotRunning) break;
        QCoreApplication::processEvents();
    }
    // Exit codes are 8 bits here: the helper's "no result" codes (negative) arrive as 128..255.
    const int code
        = process.exitStatus() == QProcess::NormalExit ? int(qint8(quint8(process.exitCode()))) : -1;
    bool answered = false;
    if (code >= 0 && !launchError) {
        QFile answer(path);
        if (answer.open(QIODevice::ReadOnly)) {
            answered = ReadFileDialogAnswer(answer.readAll(), &outcome.paths);
            outcome.filterIndex = code;
        }
    } else if (!launchError) {
        answered = true; // cancelled: an empty result, no fallback dialog
        outcome.filterIndex = -1;
    }
    outcome.failed = !answered;
    // Lines are appended as they are read, so paths collected before the answer was rejected must
    // be dropped.
    if (!answered) outcome.paths.clear();
    return outcome;
}
