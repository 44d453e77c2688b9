#pragma once

#include <QFontDatabase>
#include <QString>

class QFont;

// What the font lists need to know of a family for its sample text.

// The writing system to preview a family in: the system's own when the
// family has it, else its last one unless that is a Latin family's
// secondary script; Any when nothing fits. hasLatin (may be null) tells
// whether the family writes Latin.
QFontDatabase::WritingSystem WritingSystemForFont(const QString& family, bool* hasLatin = nullptr);

// The same, computed once per family for the life of the program.
QFontDatabase::WritingSystem CachedWritingSystem(const QString& family, bool* hasLatin = nullptr);

// The writing system of the first user-interface language.
QFontDatabase::WritingSystem WritingSystemFromLocale();

// Families whose letters are pictures: their names are unreadable in their own face.
bool IsSymbolFont(const QFont& font);
