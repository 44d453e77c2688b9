#pragma once

#include <QMap>
#include <QString>

// A Content-Type value taken apart: the media type under the empty key, each
// parameter under its lower-case name (quoted strings unquoted, comments in
// parentheses skipped).
QMap<QString, QString> parseContentType(const QString& value);
