/*
 * Turns the gathered report content into an ordered list of form parts, ready for a multipart
 * request. The basic text fields come first, then the parts the user chose to include, then the
 * attachments. The data is held in memory, so files are read while the list is built and later
 * changes to them do not show.
 */
#include "net/services/ProblemReport.h"

#include "core/StartupTables.h"
#include "net/TelemetryStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace {

FormPart field(const char* name, const QByteArray& data)
{
    // A plain form field: no file name and no content type.
    return { QString::fromLatin1(name), QString(), data, {} };
}

} // namespace

QString ReportProjectFileName(const QString& projectFile)
{
    const QString name = QFileInfo(projectFile).fileName();
    // Also true for a path that ends in a slash, as it has no file name part.
    if (name.isEmpty()) return QStringLiteral("project.qnpj");
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "Song.v2.xyz" becomes "Song.v2.qnpj". A dot in first place does not count as an extension,
    // so ".song" becomes ".song.qnpj".
    return (dot > 0 ? name.left(dot) : name) + QStringLiteral(".qnpj");
}

QList<FormPart> BuildProblemReportParts(const ProblemReportContent& content)
{
    QList<FormPart> parts;
    // These five are sent even when empty; name and contact_details appear only when filled in.
    parts << field("product", ProductName.toUtf8());
    parts << field("version", TelemetryVersionText().toUtf8());
    parts << field("platform", QSysInfo::prettyProductName().toUtf8());
    parts << field("description", content.description.toUtf8());
    parts << field("contact", content.email.toUtf8());
    if (!content.name.isEmpty()) parts << field("name", content.name.toUtf8());
    if (!content.contactDetails.isEmpty()) parts << field("contact_details", content.contactDetails.toUtf8());
    if (content.includeUsageData)
        parts << FormPart { QStringLiteral("telemetry"), QStringLiteral("telemetry.json"), content.usageJson,
            "application/json" };
    if (content.includeSupportData && !content.supportText.isEmpty())
        parts << FormPart { QStringLiteral("supportdata"), QStringLiteral("supportdata.txt"),
            content.supportText.toUtf8(), "text/plain" };
    if (content.includeProject)
        parts << FormPart { QStringLiteral("project"), ReportProjectFileName(content.projectFileName),
            content.project, "application/xml" };
    if (content.includeCrashReports) {
        // Each readable report becomes a part of its own, and all of them share the name
        // "crashlog".
        for (const QString& path : content.crashReports) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                parts << FormPart { QStringLiteral("crashlog"), QFileInfo(path).fileName(), file.readAll(),
                    "text/plain" };
        }
    }
    for (const ReportAttachment& attachment : content.attachments)
        parts << FormPart { attachment.name, attachment.fileName, attachment.data, attachment.contentType };
    return parts;
}

qint64 FormPartsSize(const QList<FormPart>& parts)
{
    // Counts the data alone; the boundaries and part headers of a multipart body come on top.
    qint64 total = 0;
    for (const FormPart& part : parts)
        total += part.data.size();
    return total;
}
