/*
 * Checks and loads what a user attaches to a report. ReadReportFile ties the helpers together: it
 * measures the file against those already listed, reads it and derives the type from the name. The
 * size limit applies to the attachments as a sum, so the caller must pass the full current list.
 */
#include "net/services/ReportAttachment.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

bool IsReportEmail(const QString& address)
{
    // Asks for one @ with text before it and a dot with text on both sides after it. Only a
    // trimmed copy is tested; the caller's string keeps its outer spaces.
    static const QRegularExpression pattern(QStringLiteral("\\A[^@\\s]+@[^@\\s]+\\.[^@\\s]+\\z"));
    return pattern.match(address.trimmed()).hasMatch();
}

QByteArray ReportMimeType(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "scan.PNG" gives "png"; "data.tar.gz" gives "gz", which is not in the table and falls to the
    // general type.
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    static const struct
    {
        const char* suffix;
        const char* type;
    } table[] = {
        { "png", "image/png" },
        { "jpg", "image/jpeg" },
        { "jpeg", "image/jpeg" },
        { "gif", "image/gif" },
        { "bmp", "image/bmp" },
        { "svg", "image/svg+xml" },
        { "pdf", "application/pdf" },
        { "txt", "text/plain" },
        { "log", "text/plain" },
    };
    for (const auto& row : table) {
        if (suffix == QLatin1String(row.suffix)) return row.type;
    }
    return "application/octet-stream";
}

qint64 ReportAttachmentsSize(const QList<ReportAttachment>& attachments)
{
    qint64 total = 0;
    for (const ReportAttachment& attachment : attachments)
        total += attachment.data.size();
    return total;
}

bool ReportAttachmentFits(const QList<ReportAttachment>& attachments, qint64 size)
{
    // Reaching the limit exactly still fits.
    return ReportAttachmentsSize(attachments) + size <= ReportSizeLimit;
}

QString ReportAttachmentRow(const ReportAttachment& attachment)
{
    // Whole division rounds down: 1536 bytes show as 1 KB, and fewer than 1024 as 0 KB.
    return QStringLiteral("%1 (%2 KB)").arg(attachment.fileName).arg(attachment.data.size() / 1024);
}

ReportFileResult ReadReportFile(
    const QString& path, const QList<ReportAttachment>& listed, ReportAttachment* out)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) return ReportFileResult::Skipped;
    // Judged by the size on disk, so a file that is too large is never read into memory.
    if (!ReportAttachmentFits(listed, info.size())) return ReportFileResult::TooLarge;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return ReportFileResult::Skipped;
    // out is first written here, so it keeps its old content unless the result is Added.
    out->name = QStringLiteral("attachment");
    out->data = file.readAll();
    out->fileName = info.fileName();
    out->contentType = ReportMimeType(out->fileName);
    return ReportFileResult::Added;
}
