// The file-bound operations of the variable-text state; the counter and
// table operations live with the record in the core library.

#include "core/VariableTextSettings.h"
#include "core/AppContext.h"
#include "project/CsvRecords.h"
#include "project/Project.h"
#include "project/XmlValues.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

QString ActiveProjectFileName()
{
    return theApp.project ? theApp.project->fileName : QString();
}

// A folder opens as a file on some systems and reads as nothing; it is no
// merge file.
bool OpenForReading(QFile& file)
{
    return !QFileInfo(file.fileName()).isDir() && file.open(QIODevice::ReadOnly);
}

} // namespace

int VariableTextSettings::OpenCsvFile(bool resetRange)
{
    return OpenCsvFile(resetRange, ActiveProjectFileName());
}

int VariableTextSettings::OpenCsvFile(bool resetRange, const QString& projectFileName)
{
    if (fileName.isEmpty()) return CsvLoaded;

    QFile file(fileName);
    if (!OpenForReading(file)) {
        qDebug().noquote() << QStringLiteral("Unable to find ") + fileName;
        if (projectFileName.isEmpty()) return CsvNotFound;
        const QString candidate
            = QDir(QFileInfo(projectFileName).absolutePath()).filePath(QFileInfo(fileName).fileName());
        qDebug().noquote() << QStringLiteral("Atempting to open ") + candidate + QStringLiteral(" instead.");
        file.setFileName(candidate);
        if (!OpenForReading(file)) return CsvNotFound;
        fileName = candidate;
    }
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    const QStringList records = SplitCsvRecords(text);
    QList<QStringList> table;
    table.reserve(records.size());
    recordCount = 0;
    qsizetype fieldCount = -1;
    for (const QString& record : records) {
        QStringList fields = SplitCsvFields(record);
        if (!record.isEmpty()) {
            if (fieldCount >= 0 && fields.size() != fieldCount) return CsvBadFormat;
            fieldCount = fields.size();
            ++recordCount;
        }
        table.append(std::move(fields));
    }
    rows = std::move(table);

    const qint32 last = qint32(rows.size()) - 1;
    if (resetRange) {
        current = 0;
        start = 0;
        end = last;
        increment = 1;
    } else {
        if (start < 0)
            start = 0;
        else if (start > last)
            start = last;
        if (end < start || end > last) end = last;
        if (current < 0 || current > end) current = 0;
    }
    return CsvLoaded;
}

int VariableTextSettings::LoadCsvFile(const QString& path, bool resetRange)
{
    fileName = path;
    return OpenCsvFile(resetRange);
}

bool VariableTextSettings::Read(QXmlStreamReader& reader)
{
    return Read(reader, ActiveProjectFileName());
}

bool VariableTextSettings::Read(QXmlStreamReader& r, const QString& projectFileName)
{
    struct IntChild
    {
        const char* name;
        qint32* field;
    };
    const IntChild ints[] = { { "Start", &start }, { "End", &end }, { "Current", &current }, { "Increment", &increment } };
    QString file;
    while (r.readNextStartElement()) {
        const QStringView name = r.name();
        for (const IntChild& c : ints)
            if (name == QLatin1String(c.name)) ReadXmlValueInt(r, *c.field);
        if (name == u"AutoAdvance")
            ReadXmlValueBool(r, autoAdvance);
        else if (name == u"Filename")
            ReadXmlValueString(r, file);
        if (r.isStartElement()) r.skipCurrentElement();
    }
    // Loaded once the range is known, so that it is fitted to the rows.
    if (file.isEmpty()) return true;
    fileName = file;
    return OpenCsvFile(false, projectFileName) == CsvLoaded;
}

bool VariableTextSettings::Write(QXmlStreamWriter& w) const
{
    WriteXmlValue(w, QStringLiteral("Start"), int(start));
    WriteXmlValue(w, QStringLiteral("End"), int(end));
    WriteXmlValue(w, QStringLiteral("Current"), int(current));
    WriteXmlValue(w, QStringLiteral("Increment"), int(increment));
    WriteXmlValue(w, QStringLiteral("AutoAdvance"), autoAdvance);
    if (!fileName.isEmpty()) WriteXmlValue(w, QStringLiteral("Filename"), fileName);
    return true;
}
