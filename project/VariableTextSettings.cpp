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

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Shared by the check of the measured size and the check after reading, so both report the same
// limit.
QString TooLarge()
{
    return QStringLiteral("larger than %1 MB").arg(VariableTextSettings::MaxCsvBytes / (1024 * 1024));
}

// Without an open project the name is empty, which turns off the search beside the project file.
QString ActiveProjectFileName()
{
    return theApp.project ? theApp.project->fileName : QString();
}

// Only a regular file is read, and only up to the size limit: a FIFO would
// block the load until something writes into it, and a device such as
// /dev/zero never ends. The file is opened without blocking and checked by
// its handle, so that what is checked is what is read.
bool OpenForReading(QFile& file, QString& why)
{
    const QByteArray name = QFile::encodeName(file.fileName());
    // The close-on-exec flag keeps the handle from leaking into programs started meanwhile.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = QStringLiteral("not a regular file");
        return false;
    }
    if (st.st_size > VariableTextSettings::MaxCsvBytes) {
        ::close(fd);
        why = TooLarge();
        return false;
    }
    // On success the QFile owns the handle and closes it; until then each failing branch has to
    // close it by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        why = file.errorString();
        return false;
    }
    return true;
}

} // namespace

int VariableTextSettings::OpenCsvFile(bool resetRange)
{
    return OpenCsvFile(resetRange, ActiveProjectFileName());
}

// Loads the table named by fileName. The rows and the range are replaced only after every record
// has passed, so a failed load leaves both as they were, with the reason in csvError.
int VariableTextSettings::OpenCsvFile(bool resetRange, const QString& projectFileName)
{
    // Having no file is not an error; the present rows stay.
    if (fileName.isEmpty()) return CsvLoaded;

    QFile file(fileName);
    QString why;
    if (!OpenForReading(file, why)) {
        qDebug().noquote() << QStringLiteral("Unable to find ") + fileName;
        QString besideWhy;
        if (!projectFileName.isEmpty()) {
            // Keeps only the file's own name: for a project in /work/job, a table stored as
            // /old/list.csv is looked for as /work/job/list.csv. When that opens, fileName changes
            // too, so a later Write records the new place.
            const QString candidate
                = QDir(QFileInfo(projectFileName).absolutePath()).filePath(QFileInfo(fileName).fileName());
            qDebug().noquote() << QStringLiteral("Atempting to open ") + candidate
                    + QStringLiteral(" instead.");
            file.setFileName(candidate);
            if (OpenForReading(file, besideWhy)) fileName = candidate;
        }
        if (!file.isOpen()) {
            // Reports why the original path failed, not the fallback.
            csvError = why;
            return CsvNotFound;
        }
    }
    // Read in pieces up to the limit: the file may have grown since it was
    // measured.
    QByteArray bytes;
    bytes.reserve(file.size());
    char piece[1 << 16];
    qint64 got = 0;
    // The loop may run past the limit by up to one piece, which is how an oversized file shows
    // below. A read of 0 means the end, a negative one an error.
    while (bytes.size() <= MaxCsvBytes && (got = file.read(piece, sizeof piece)) > 0)
        bytes.append(piece, got);
    // Fetched before close(), which resets the error text.
    const QString readError = file.errorString();
    file.close();
    if (got < 0 || bytes.size() > MaxCsvBytes) {
        csvError = got < 0 ? readError : TooLarge();
        return CsvNotFound;
    }
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    const QStringList records = SplitCsvRecords(text);
    QList<QStringList> table;
    table.reserve(records.size());
    recordCount = 0;
    // Stays -1 until the first non-empty record sets the number of fields that the others must
    // match.
    qsizetype fieldCount = -1;
    for (const QString& record : records) {
        QStringList fields = SplitCsvFields(record);
        // Empty records still become rows but are neither checked nor counted: three records with
        // an empty one in the middle give 3 rows and a recordCount of 2.
        if (!record.isEmpty()) {
            if (fieldCount >= 0 && fields.size() != fieldCount) {
                csvError = QStringLiteral("record %1 has %2 fields where the records before it have %3")
                               .arg(recordCount + 1)
                               .arg(fields.size())
                               .arg(fieldCount);
                return CsvBadFormat;
            }
            fieldCount = fields.size();
            ++recordCount;
        }
        table.append(std::move(fields));
    }
    rows = std::move(table);
    csvError.clear();

    const qint32 last = qint32(rows.size()) - 1;
    if (resetRange) {
        current = 0;
        start = 0;
        end = last;
        increment = 1;
    } else {
        // Fits a stored range to the table. With 5 rows, a start of 0, an end of 9 and a current
        // of 7 become 0, 4 and 0.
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
    // The path is kept even when the load fails.
    fileName = path;
    return OpenCsvFile(resetRange);
}

bool VariableTextSettings::Read(QXmlStreamReader& reader)
{
    return Read(reader, ActiveProjectFileName());
}

// Returns false only when a named table could not be loaded; the numbers read before that are
// kept. Without a Filename the range is taken as read, with no fitting.
bool VariableTextSettings::Read(QXmlStreamReader& r, const QString& projectFileName)
{
    struct IntChild
    {
        const char* name;
        qint32* field;
    };
    const IntChild ints[]
        = { { "Start", &start }, { "End", &end }, { "Current", &current }, { "Increment", &increment } };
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

// Writes the children into the element the caller has open. The rows are not stored, only the file
// name, from which Read loads them again.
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
