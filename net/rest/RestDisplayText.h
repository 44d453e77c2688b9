#pragma once

#include <QString>

// Names that callers of the REST interface choose end up in the program's
// own sentences ("%1 is trying to connect ..."). A line break would start a
// sentence of the caller's, and a bidirectional control character (U+202E)
// would turn the program's words around it: such names are refused where
// they come in, and shown escaped wherever one was stored before.

// A control, format (bidirectional controls and invisible joiners
// included), line or paragraph separator character.
bool IsUnprintableNameCharacter(char32_t c);
bool HasUnprintableNameCharacters(const QString& name);
// The name with each such character written as "\u{XXXX}".
QString RestPrintableName(const QString& name);
