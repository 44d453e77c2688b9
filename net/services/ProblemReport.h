#pragma once

#include "net/Core_NetworkRequest.h"
#include "net/services/ReportAttachment.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What a problem report carries, as the report dialog gathered it.
struct ProblemReportContent
{
    QString description; // as typed
    QString email; // trimmed
    QString name; // trimmed
    QString contactDetails;
    bool includeUsageData = false;
    QByteArray usageJson;
    bool includeSupportData = false;
    QString supportText;
    bool includeProject = false;
    QByteArray project;
    // Of the open project; empty when it has none.
    QString projectFileName;
    bool includeCrashReports = false;
    QStringList crashReports;
    QList<ReportAttachment> attachments;
};

// The multipart parts in the order the service reads them; crash reports
// that cannot be read are left out.
QList<FormPart> BuildProblemReportParts(const ProblemReportContent& content);

// The project attachment's name: the file's name with its last extension
// replaced by "qnpj", "project.qnpj" for a project without a file.
QString ReportProjectFileName(const QString& projectFile);

qint64 FormPartsSize(const QList<FormPart>& parts);
