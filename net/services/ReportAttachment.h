#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One file or screenshot the user attached to a problem report.
struct ReportAttachment
{
    // Multipart part name: "attachment" for files, "screenshot" for screenshots.
    QString name;
    QByteArray data;
    // Without folder.
    QString fileName;
    QByteArray contentType;
};

// The whole report may carry 25 MB of the user's attachments.
inline constexpr qint64 ReportSizeLimitMB = 25;
inline constexpr qint64 ReportSizeLimit = ReportSizeLimitMB * 1024 * 1024;

// Something, an at sign, something, a full stop, something; no blanks and no
// second at sign anywhere. The address is trimmed first.
bool IsReportEmail(const QString& address);

// The MIME type of a file by the text after its last dot, in any case.
QByteArray ReportMimeType(const QString& fileName);

qint64 ReportAttachmentsSize(const QList<ReportAttachment>& attachments);

// Whether size more bytes still fit beside the attachments already listed.
bool ReportAttachmentFits(const QList<ReportAttachment>& attachments, qint64 size);

// "%1 (%2 KB)", whole kilobytes rounded down.
QString ReportAttachmentRow(const ReportAttachment& attachment);

enum class ReportFileResult
{
    Added,
    // Missing, not a plain file, or unreadable: left out without a word.
    Skipped,
    // Does not fit beside the attachments listed; the caller warns.
    TooLarge,
};

// Reads one file the user attached; on Added, out holds it.
ReportFileResult ReadReportFile(
    const QString& path, const QList<ReportAttachment>& listed, ReportAttachment* out);
