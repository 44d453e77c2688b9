#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The bridge to liblouis: the tables offered to the user, the default table
// of an interface language, and translation into Unicode Braille patterns.

// The folder that holds the liblouis tables; the distribution's own by default.
QString BrailleTablesFolder();
void SetBrailleTablesFolder(const QString& folder);

// The full path of a table inside the tables folder, or an empty string when
// the name is not a plain file name there. Table names come from project
// files, so nothing else may reach liblouis.
QString ResolveBrailleTable(const QString& tableFile);

// (table file, translated display name) of every offered table, sorted by
// the display name.
QList<QPair<QString, QString>> BrailleTableList();

// The table of the first row listing the language code (exact, case
// sensitive), else "en-ueb-g2.ctb".
QString DefaultBrailleTable(const QString& language);

// Translates the text line by line with the table; lines stay separated by
// line feeds, one character U+2800 to U+28FF per cell. False when the table
// cannot be used or a line does not translate; out then holds the lines done
// before. Safe from any thread: liblouis runs under one lock.
bool TranslateToBraille(const QString& tableFile, const QString& text, QString& out);
