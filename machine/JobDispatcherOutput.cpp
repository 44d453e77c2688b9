// The outputs that do not hand the job to the machine at once: the save to a
// G-code file, the preview and the control layout's G-code list.

#include "core/StartupTables.h"
#include "machine/JobDispatcher.h"

#include "CoreGui/laser/Protocol.h"
#include "app/DebugLog.h"
#include "app/SafeFileWriter.h"
#include "app/SettingsPaths.h"
#include "app/UserDeviceDef.h"
#include "cnc/CutSetting.h"
#include "cnc/builder/CutBuilder.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "project/Project.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonObject>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Turns a built job into a saved G-code file, a preview or an indexed list of lines. The save and
// the list read the gcode member, which has to be filled before they run; the preview works on the
// builder and can lead back into GenerateJob for a second run in another mode. In the save,
// SaveFilter and DefaultSaveName prepare the file chooser, AddMissingSuffix completes the chosen
// path and WriteGCodeFile does the writing. The list is made by SplitLines, and
// IndexOperationStarts then finds the operations in it.
void DebugLine(const QString& text)
{
    if (DebugLogEnabled) qDebug().noquote() << text;
}

constexpr qint64 BytesPerMb = 1048576;

// The extension in "(*.ext)" of a filter text; a chosen name without suffix takes it.
void AddMissingSuffix(QString& path, QString& suffix, const QString& text)
{
    // A suffix the user typed wins. Otherwise "part" with the text "G-code (*.nc)" becomes
    // "part.nc", and "part." gets just "nc" since its dot is already there. Without a "(*." and a
    // closing parenthesis the path stays as it is.
    if (!suffix.isEmpty()) return;
    const qsizetype open = text.indexOf(QLatin1String("(*."));
    if (open < 0) return;
    const qsizetype close = text.indexOf(QLatin1Char(')'), open + 3);
    if (close < 0) return;
    suffix = text.mid(open + 3, close - open - 3);
    if (!path.endsWith(QLatin1Char('.'))) path += QLatin1Char('.');
    path += suffix;
}

} // namespace

QString JobDispatcher::SaveFilter(
    const QString& typeName, const QStringList& extensions, const QString& preferred)
{
    QStringList patterns;
    // With the extensions nc and gcode, a preferred gcode gives "(*.gcode *.nc)"; an empty or
    // unknown one leaves the given order.
    const bool hasPreferred = !preferred.isEmpty() && extensions.contains(preferred);
    if (hasPreferred) patterns << QStringLiteral("*.") + preferred;
    for (const QString& extension : extensions)
        if (!hasPreferred || extension != preferred) patterns << QStringLiteral("*.") + extension;
    return typeName + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QString JobDispatcher::DefaultSaveName(const QString& projectFile)
{
    // completeBaseName drops just the last suffix, so "plate.v2.abc" proposes "plate.v2". The trip
    // through the local 8-bit encoding replaces characters that encoding lacks.
    const QString base = QString::fromLocal8Bit(QFileInfo(projectFile).completeBaseName().toLocal8Bit());
    return base == QLatin1String("<untitled>") ? QString() : base;
}

bool JobDispatcher::WriteGCodeFile(const QString& path, const QByteArray& bytes,
    const std::function<void(int value, const QString& label)>& progress, QString* error)
{
    // The new file is written beside the old one and renamed over it once
    // every byte reached the disk, so a failed save never costs the old file.
    const QString old = path + QStringLiteral(".old");
    // Looked up before the write, so that the cleanup below removes a .old file only when none was
    // there beforehand.
    const bool hadOld = QFile::exists(old);
    const qint64 length = bytes.size();
    const auto fill = [&](QIODevice& file) {
        // 600,000 bytes go out as 262,144, 262,144 and 75,712, reporting 1, 2 and 2, as the
        // division drops the part chunk. A short write ends the fill with false; empty input
        // writes nothing and succeeds.
        for (qint64 written = 0; written < length;) {
            const qint64 chunk = std::min(ChunkBytes, length - written);
            if (file.write(bytes.constData() + written, chunk) != chunk) return false;
            written += chunk;
            if (progress)
                progress(int(written / ChunkBytes),
                    tr("Writing %1 of %2 Mb...").arg(written / BytesPerMb).arg(length / BytesPerMb));
        }
        return true;
    };
    const bool saved = SafeFileWriter::write(path, fill, error);
    // The previous version is not kept beside a machine file.
    if (saved && !hadOld) QFile::remove(old);
    return saved;
}

bool JobDispatcher::OutputSave()
{
    // The protocol and the device must both exist by the time this is called.
    Protocol* protocol = theApp.protocol;
    UserDeviceDef* device = theApp.currentDevice;
    const QString typeName = protocol->GetOutputFileTypeName();
    const QStringList extensions = protocol->GetOutputFileExtensions();
    QJsonObject& settings = device->Settings;
    QString folder, lastExtensionText, lastExport;
    ReadJsonString(settings, QLatin1StringView("LastMachineFilePath"), folder);
    ReadJsonString(settings, QLatin1StringView("LastMachineFileExtension"), lastExtensionText);
    ReadJsonString(settings, QLatin1StringView("LastExportExt"), lastExport);
    if (folder.isEmpty()) folder = GetDocumentsDir();
    // The remembered extension counts only while the current protocol still offers it.
    const QString preferred = extensions.contains(lastExport) ? lastExport : QString();

    FileDialogRequest dialog;
    dialog.mode = SaveFile;
    dialog.title = tr("Save %1").arg(typeName);
    dialog.filters = QStringList { SaveFilter(typeName, extensions, preferred) };
    dialog.folder = folder;
    dialog.proposedName = theApp.project ? DefaultSaveName(theApp.project->fileName) : QString();
    dialog.defaultSuffix = extensions.value(0);
    const QStringList chosen = chooseFiles ? chooseFiles(dialog, dialogParent) : QStringList();
    if (chosen.isEmpty()) return false;
    QString path = chosen.first();
    if (path.isEmpty()) {
        DebugLine(QStringLiteral("no filename given"));
        SetGenerating(false);
        return false;
    }

    const QFileInfo info(path);
    QString suffix = info.suffix();
    settings.insert(QStringLiteral("LastMachineFilePath"), info.absolutePath());
    settings.insert(QStringLiteral("LastMachineFileExtension"), lastExtensionText);
    settings.insert(QStringLiteral("LastExportExt"), suffix);
    AddMissingSuffix(path, suffix, lastExtensionText);

    // The line endings are converted in a copy, so the gcode member keeps its own. The length is
    // taken afterwards because the conversion can change it.
    QByteArray bytes = gcode;
    protocol->ConvertLineEndings(bytes);
    const qint64 length = bytes.size();
    // The same rounding down as in WriteGCodeFile, so its last report equals this maximum:
    // 1,000,000 bytes give 3 in both.
    const int maximum = int(length / ChunkBytes);
    if (openSaveProgress) openSaveProgress(maximum, tr("Writing ..."));
    SetGenerating(true);

    QString error;
    const bool saved = WriteGCodeFile(path, bytes, setSaveProgress, &error);
    // Closed before the result is looked at, so that the failure message does not appear while the
    // modal progress dialog is still open.
    if (closeSaveProgress) closeSaveProgress();
    if (!saved) {
        qWarning().noquote() << "Save failed:" << error;
        Critical(tr("Save failed"), tr("%1 was unable to write to '%2'").arg(ProductName, path));
        SetGenerating(false);
        return false;
    }
    return true;
}

bool JobDispatcher::OutputPreview(
    CutBuilder& builder, const Point2& origin, const QList<Shape*>& shapes, const Rect2& bounds)
{
    if (!runPreview) return true;
    Protocol* protocol = theApp.protocol;
    const PreviewAnswer answer = runPreview(builder, origin, protocol && protocol->UploadsWholeFile());
    // Closing the preview without asking for a run counts as success too.
    if (!answer.accepted || !answer.runRequested || answer.action == 0) return true;
    // Set before GenerateJob is called below, so the values are in place when the second run
    // begins.
    startFromHere.set = true;
    std::copy(std::begin(answer.values), std::end(answer.values), std::begin(startFromHere.values));
    builder.Reset();
    static constexpr int modeOfAction[] = { 0, JOB_START, JOB_SEND, JOB_SAVE };
    // Has to come before the table is indexed: actions 1 to 3 are its usable entries, so action 2
    // picks JOB_SEND.
    if (answer.action < 1 || answer.action > 3) return true;
    JobRequest again;
    again.mode = modeOfAction[answer.action];
    GenerateJob(shapes, bounds, &again, 2, nullptr);
    return true;
}

QStringList JobDispatcher::SplitLines(
    const QByteArray& text, const std::function<void(qint64 position)>& progress)
{
    QStringList lines;
    const qint64 length = text.size();
    // A guess of 16 bytes a line that only spares reallocations; a wrong guess does not change the
    // result.
    lines.reserve(length / 16 + 1);
    const char* data = text.constData();
    qint64 start = 0;
    qint64 nextReport = 0;
    // "G0\nG1\n" has 6 bytes: line feeds at 2 and 5 give "G0" and "G1", then start is 6, the
    // search is skipped and an empty last entry ends the loop. Empty text gives one empty entry.
    while (true) {
        const void* found
            = start < length ? std::memchr(data + start, '\n', size_t(length - start)) : nullptr;
        const qint64 end = found ? static_cast<const char*>(found) - data : length;
        if (progress) {
            // Positions 0, 10,000, 20,000, ... as the walk passes them.
            const qint64 last = found ? end : length - 1;
            // nextReport lives across lines, so a position is reported once, and a long line can
            // report several. Empty text has last at -1 and reports nothing.
            for (; nextReport <= last; nextReport += 10000)
                progress(nextReport);
        }
        lines.append(QString::fromLatin1(data + start, end - start));
        if (!found) break;
        start = end + 1;
    }
    return lines;
}

QList<int> JobDispatcher::IndexOperationStarts(const QStringList& lines, const QStringList& names)
{
    QList<int> starts;
    // Moves past each hit, so two operations of the same name get different lines.
    int from = 0;
    for (const QString& name : names) {
        const QString key = name + QStringLiteral(" @ ");
        int found = -1;
        for (int i = from; i < lines.size(); ++i) {
            if (lines.at(i).contains(key)) {
                found = i;
                break;
            }
        }
        // Stopping instead of skipping keeps the indexes aligned: entry i of the result belongs to
        // name i.
        if (found < 0) break;
        starts.append(found);
        from = found + 1;
    }
    return starts;
}

bool JobDispatcher::OutputGCodeView(CutBuilder& builder)
{
    QElapsedTimer timer;
    timer.start();
    gcodeLines.clear();
    if (setProgressLabel) setProgressLabel(tr("Parsing G-code"));
    const qint64 length = gcode.size();
    gcodeLines = SplitLines(gcode, [this, length](qint64 position) {
        // Maps the split to 33 through 65, as position stays below length. Empty G-code triggers
        // no report, so the division never meets a zero length.
        if (setProgressValue) setProgressValue(int(33 + position * 33 / length));
    });
    qInfo().noquote() << "G-code split time " << timer.elapsed() << "ms";

    operationStarts.clear();
    // Filled in step with names, so that an index returned for a name also finds its operation.
    QList<CutSetting*> operations;
    QStringList names;
    for (const auto& info : std::as_const(builder.results)) {
        if (!info || !info->operation || !info->operation->doOutput) continue;
        operations.append(info->operation);
        names.append(info->operation->name);
    }
    const QList<int> starts = IndexOperationStarts(gcodeLines, names);
    // Runs over starts, which can be shorter than operations. The stored pointers are not owned
    // and are valid only as long as the operations live.
    for (int i = 0; i < starts.size(); ++i)
        operationStarts.append({ operations.at(i), starts.at(i) });
    if (gcodeViewReady) gcodeViewReady();
    return true;
}
