#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QXmlStreamReader;
class QXmlStreamWriter;

// The project's variable-text state: the CSV merge file with its rows and the
// serial-number range that text shapes evaluate. One instance is shared by
// the project file, the variable-text dock, the text shapes and the job
// dispatch.
//
// The counter and table operations are defined here so that the shape model
// can use them; the file-bound ones (CSV loading, which searches beside the
// project file, and the XML element) are defined by the project library.
struct VariableTextSettings
{
    // Results of OpenCsvFile and LoadCsvFile.
    enum CsvResult
    {
        CsvLoaded = 0,
        CsvNotFound = 1,
        CsvBadFormat = 2,
    };
    // Largest merge file read; a bigger one, like anything that is not a
    // regular file (a folder, a FIFO, a device), is not found.
    static constexpr qint64 MaxCsvBytes = 64 * 1024 * 1024;

    QString fileName;
    QList<QStringList> rows;
    // Non-empty records accepted by the last load; after a format error the
    // number of records before the offending one.
    qint32 recordCount = 0;
    qint32 current = 0;
    qint32 start = 0;
    qint32 end = 999;
    qint32 increment = 1;
    bool autoAdvance = false;
    // Why the last CSV load failed, for the user; empty after a success.
    QString csvError;

    // Counter steps. Advance wraps to start past end; Retreat wraps below
    // start to the top of the range.
    void Advance();
    void Retreat();
    void ResetCurrent() { current = start; }
    void ClearCsv();
    void Reset();
    // The field text, or one shared empty text outside the table.
    const QString& CsvField(int row, int column) const;

    // Loads fileName (nothing to do when it is empty). When the stored path
    // does not open, a file of the same name beside the project file is
    // tried and, when it opens, becomes fileName. On failure rows are kept.
    // Without a project file name the search is skipped.
    int OpenCsvFile(bool resetRange);
    int OpenCsvFile(bool resetRange, const QString& projectFileName);
    int LoadCsvFile(const QString& path, bool resetRange);

    // The variable-text dock's buttons. Choosing a merge file takes its
    // whole table as the range (0 to the last row, step 1); clearing it
    // keeps the serial-number values. The dock's reset is ResetCurrent.
    int SetCsvFile(const QString& path) { return LoadCsvFile(path, true); }
    void ClearCsvFile() { ClearCsv(); }

    // The children of the "VariableText" element. Read runs the CSV load
    // when the element names a file and gives false when that load fails.
    bool Read(QXmlStreamReader& reader);
    bool Read(QXmlStreamReader& reader, const QString& projectFileName);
    bool Write(QXmlStreamWriter& writer) const;
};

extern VariableTextSettings GlobalVariableText;
