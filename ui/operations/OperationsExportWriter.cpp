/*
 * Writes an export one file at a time: each group's relative path is resolved under the export
 * folder, the job runs with just that group's output on, and its bytes go to a file that is
 * committed once the job completes. A file-system error ends the export at once, while a job that
 * does not complete is noted and the next group follows. The result lists the files written before
 * either.
 */
#include "ui/operations/OperationsExportWriter.h"
#include "core/StartupTables.h"

#include "cnc/CutSetting.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

QString OperationsExportWriter::FullPath(const QString& folder, const QString& relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString full = QDir::cleanPath(base + QLatin1Char('/') + rel);
    // The closing slash keeps "/out2" from passing as a path in "/out". With "/out" as the folder,
    // "../x" cleans to "/x" and is refused.
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    // The size check matters for a root folder, whose prefix is the folder itself.
    if (!full.startsWith(prefix) || full.size() == prefix.size()) return QString();
    return full;
}

bool OperationsExportWriter::ExportFile(
    const QList<CutSetting*>& group, const QList<CutSetting*>& ordered, JobSink& sink, const JobRunner& run)
{
    // The flags are switched directly: the job reads them, the user never
    // sees them change, and nothing is left for undo.
    QList<QPair<CutSetting*, bool>> saved;
    saved.reserve(ordered.size());
    for (CutSetting* op : ordered) {
        saved.append({ op, op->doOutput });
        // Operations outside the group are switched off too. The list must hold an operation once:
        // a repeat would save the switched flag and restore that one last.
        op->doOutput = group.contains(op);
    }
    // An empty runner counts as a job that did not complete.
    const bool delivered = run && run(sink);
    for (const auto& [op, output] : std::as_const(saved))
        op->doOutput = output;
    return delivered;
}

OperationsExportWriter::Result OperationsExportWriter::Export(
    const QString& folder, const Groups& groups, const QList<CutSetting*>& ordered, const JobRunner& run)
{
    Result result;
    const auto fail = [&result](const QString& title, const QString& text) {
        result.ok = false;
        result.title = title;
        result.text = text;
        return result;
    };
    if (folder.isEmpty()) return fail(tr("Export failed"), tr("Please select an export directory"));
    // The export folder itself has to exist; the mkpath below is there for folders that the
    // template adds.
    if (!QFileInfo(folder).isDir())
        return fail(tr("Export failed"), tr("The export directory '%1' does not exist").arg(folder));

    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const QString path = FullPath(folder, it.key());
        if (path.isEmpty()) {
            qDebug().noquote() << "Export: skipping a file outside the export folder:" << it.key();
            continue;
        }
        const QString unable = tr("%1 was unable to write to '%2': %3");
        const QFileInfo info(path);
        if (!QDir().mkpath(info.absolutePath()))
            return fail(tr("Save failed"), unable.arg(ProductName, path, tr("The folder cannot be created")));
        // The bytes stay in a temporary file until commit, so a file already at this path keeps
        // its content if the job stops.
        QSaveFile file(path);
        if (info.isDir() || !file.open(QIODevice::WriteOnly))
            return fail(tr("Save failed"),
                unable.arg(
                    ProductName, path, info.isDir() ? tr("A folder has that name") : file.errorString()));
        JobSink sink;
        // The result of the write needs no check here: QSaveFile remembers a write error and
        // commit then fails.
        sink.write = [&file](const char* bytes, qint64 length) { file.write(bytes, length); };
        if (!ExportFile(it.value(), ordered, sink, run)) {
            file.cancelWriting();
            result.notWritten.append(path);
            continue;
        }
        if (!file.commit()) return fail(tr("Save failed"), unable.arg(ProductName, path, file.errorString()));
        result.written.append(path);
    }
    // A job stops at the user's Cancel as at a fault its own messages named:
    // the export is incomplete, not failed, and says what it wrote.
    if (!result.notWritten.isEmpty()) {
        QString text = tr("These files were not written, as their jobs did not complete:\n%1")
                           .arg(result.notWritten.join(QLatin1Char('\n')));
        if (!result.written.isEmpty())
            text += QLatin1String("\n\n")
                + tr("These files were written:\n%1").arg(result.written.join(QLatin1Char('\n')));
        // Changes result through the captured reference, so the returned copy can be dropped.
        fail(tr("Export incomplete"), text);
        result.critical = false;
    }
    return result;
}
