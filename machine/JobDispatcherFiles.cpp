// Streaming an existing G-code file, and the job log.

#include "core/StartupTables.h"
#include "machine/JobDispatcher.h"

#include "CoreGui/laser/Protocol.h"
#include "app/SettingsPaths.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "project/Project.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <limits>

namespace {

} // namespace

// Streams an existing G-code file to the current protocol and appends rows to a CSV job log.
// Streaming needs a protocol that is connected or has its port available, gets the path through
// the chooseFiles hook and lends the protocol a send name by way of the project for the length of
// one call. For the log, JobLogPath gives the place, JobLogRow quotes the fields and AppendJobLog
// writes the row.
void JobDispatcher::RunGCodeFile(QWidget* parent)
{
    Protocol* protocol = theApp.protocol;
    if (!protocol) return;
    if (!protocol->IsConnected() && !protocol->ConnectionPortAvailable()) {
        Critical(tr("No device found"), tr("The machine does not appear to be connected to your computer"));
        return;
    }
    const QString typeName = protocol->GetOutputFileTypeName();
    QStringList patterns;
    for (const QString& extension : protocol->GetOutputFileExtensions())
        patterns << QStringLiteral("*.") + extension;
    UserDeviceDef* device = theApp.currentDevice;
    FileDialogRequest dialog;
    dialog.mode = OpenFile;
    dialog.title = tr("Open %1").arg(typeName);
    dialog.filters = QStringList { typeName + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
        + QLatin1Char(')') };
    if (device) ReadJsonString(device->Settings, QLatin1StringView("LastMachineFilePath"), dialog.folder);
    const QStringList chosen
        = chooseFiles ? chooseFiles(dialog, parent ? parent : dialogParent) : QStringList();
    if (chosen.isEmpty() || chosen.first().isEmpty()) return;
    const QString path = chosen.first();
    const QFileInfo info(path);
    // Stored before the file is opened, so the chosen folder is remembered even when the open
    // fails.
    if (device) device->Settings.insert(QStringLiteral("LastMachineFilePath"), info.absolutePath());

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Critical(tr("Open failed"), tr("%1 was unable to open '%2'").arg(ProductName, path));
        return;
    }
    // A file of 2,147,483,647 bytes or more is not read; bytes then stays empty, as for an empty
    // file, and nothing is sent.
    QByteArray bytes;
    if (file.size() < std::numeric_limits<qint32>::max()) bytes = file.readAll();
    file.close();

    Project* project = theApp.project;
    // The project's own send name is set aside here and put back after SendJob. baseName stops at
    // the first dot, so "plate.v2.nc" is sent as "PLATE".
    const QByteArray keptName = project ? project->lastSendName : QByteArray();
    if (project) project->lastSendName = info.baseName().toUpper().toLocal8Bit();
    if (!bytes.isEmpty()) {
        theApp.runType = 1;
        protocol->SendJob(bytes, 1, 0);
    }
    if (project) project->lastSendName = keptName;
}

QString JobDispatcher::JobLogPath() const
{
    const QString folder = documentsFolder.isEmpty() ? GetDocumentsDir() : documentsFolder;
    return folder + QStringLiteral("/%1Jobs.csv").arg(ProductName);
}

QString JobDispatcher::JobLogRow(const QStringList& fields)
{
    QStringList written;
    for (const QString& field : fields) {
        // A comma or a line break in a device or project name must not split the row.
        if (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"'))
            || field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'))) {
            // Inner quotes are doubled before the outer pair is added, so the outer pair stays
            // single: a 5" disc becomes "a 5"" disc".
            QString quoted = field;
            quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
            written << QLatin1Char('"') + quoted + QLatin1Char('"');
        } else {
            written << field;
        }
    }
    return written.join(QLatin1Char(','));
}

void JobDispatcher::AppendJobLog(const QString& sentFile)
{
    QFile file(JobLogPath());
    // Asked before the open, because opening for append creates the file; afterwards a new log
    // could not be told from an old one and would get no header.
    const bool existed = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    QByteArray text;
    if (!existed) text = JobLogHeader().toUtf8() + '\n';
    const Protocol* protocol = theApp.protocol;
    const QString device = protocol && protocol->Device() ? protocol->Device()->DisplayName : QString();
    const QString project = theApp.project ? theApp.project->fileName : QString();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    text += JobLogRow({ stamp, device, project, sentFile }).toUtf8() + '\n';
    file.write(text);
    file.close();
}
