#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>

// The three operations the discovery engine applies to decoded datagrams.
namespace Beacon {

// The value at a "."-separated path (array elements by decimal index);
// Undefined where the walk leaves the document. An empty path is the root.
QJsonValue jsonAtPath(const QJsonValue& root, QStringView path);

// The text a pattern is matched against: whole doubles as integers, other
// doubles with 17 significant digits, containers as compact JSON.
QString jsonToText(const QJsonValue& value);

// Whole-text match, case-folded: "*" any run, "?" one character, "\" takes
// the next character literally (at the very end it is a plain "\").
bool wildcardMatch(QStringView text, QStringView pattern);

} // namespace Beacon
