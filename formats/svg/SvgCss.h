#pragma once

#include <QMap>
#include <QString>

class QDomElement;

// The selector text from pos up to the next "{" (not included), with
// backslash escapes (hexadecimal codes ended by a blank) decoded; pos ends
// on the "{" or at the end of the text.
QString ReadCssSelector(const QString& text, qsizetype& pos);

// The declarations of the "style" attributes of the element and all its
// ancestors, name to value; the nearest element wins, and within one
// attribute the first declaration of a name. Declarations that do not split
// into one name and one value are ignored.
QMap<QString, QString> CollectInheritedStyle(const QDomElement& element);

// The value of a property in declaration text: from one character after the
// first occurrence of the name up to the next ";"; single quotes around it
// are dropped. Empty when the name does not occur.
QString DeclarationValue(const QString& declarations, const QString& name);
