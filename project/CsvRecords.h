#pragma once

#include <QString>
#include <QStringList>

// CSV merge text. Quoted text may hold line breaks and commas; a doubled
// double quote stands for one.

// Records in order. Line breaks outside quotes end a record and blank lines
// give none, except that text starting with a line break gives one empty
// record first.
QStringList SplitCsvRecords(const QString& text);

// Fields of one record. A trailing comma gives a last, empty field; an
// empty record gives none.
QStringList SplitCsvFields(const QString& record);
