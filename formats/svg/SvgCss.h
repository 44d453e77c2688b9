#pragma once

#include <QMap>
#include <QString>

class SvgElement;

// The selector text from pos up to the next "{" (not included), with
// backslash escapes (hexadecimal codes ended by a blank) decoded; pos ends
// on the "{" or at the end of the text.
QString ReadCssSelector(const QString& text, qsizetype& pos);

// Whether the import reads the value of a declaration of the property. CSS
// drops a declaration it cannot read, so that an earlier one of the same
// name stays in force: a later "font-size: bogus" leaves the size before it.
bool IsReadableDeclaration(const QString& name, const QString& value);

// The declarations in their order, less those that do not read and those
// that a later readable declaration of the same name overrides: the
// cascade of rules of equal weight, given in the order they apply.
QString CascadeDeclarations(const QString& declarations);

// The declarations of the "style" attributes of the element and all its
// ancestors, name to value; the nearest element wins, and within one
// attribute the last readable declaration of a name. Declarations that do
// not split into one name and one value are ignored.
QMap<QString, QString> CollectInheritedStyle(const SvgElement& element);

// The value of a property in declaration text: the value of the last
// readable declaration of that name, trimmed; single quotes around it are
// dropped. Empty when no declaration has the name.
QString DeclarationValue(const QString& declarations, const QString& name);

// The declarations with every "font" shorthand replaced by the properties
// it sets, as CSS reads it: [style || variant || weight || stretch] size
// [/ line-height] family; what it leaves out is "normal", a size keyword
// (small, large, ...) becomes the length CSS gives it. A shorthand that
// does not read so (no size, no family, a word it does not know) is left
// out, as CSS drops it.
QString ExpandFontShorthand(const QString& declarations);
