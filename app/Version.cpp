/*
 * Turns version text into comparable fields and orders the results. Parse builds its pattern from
 * the build-type names, and the same table then gives the matched name its rank. Text that does
 * not match yields zero numbers and valid false without a message. The comparisons read neither
 * valid nor text, so callers have to check valid themselves.
 */
#include "app/Version.h"

#include "core/SharedConstants.h"

#include <QDebug>
#include <QRegularExpression>
#include <QStringList>

Version Version::Parse(const QString& text)
{
    Version v;
    v.text = text;

    // The alternation follows the table's name order, so it is built from it.
    const QString pattern = QStringLiteral("^(\\d+)\\.(\\d+)\\.(\\d+)[-]?\\b(")
        + QStringList(BuildTypeLevels.keys()).join(QLatin1Char('|')) + QStringLiteral(")?[-]?(\\d*)$");
    const QRegularExpression re(pattern);
    const QRegularExpressionMatch match = re.match(text);
    if (!re.isValid()) {
        qDebug() << "Error parsing " << text;
        return v;
    }

    const QStringList caps = match.hasMatch() ? match.capturedTexts() : QStringList();
    auto capture = [&caps](int i, const char* fallback) {
        return i < caps.size() ? caps.at(i) : QString::fromLatin1(fallback);
    };
    bool ok = true;
    v.major = capture(1, "0").toInt(&ok);
    // Each conversion overwrites its flag, so every field has its own; a number too large for int
    // becomes 0 and clears it.
    bool okMinor = true, okPatch = true;
    v.minor = capture(2, "0").toInt(&okMinor);
    v.patch = capture(3, "0").toInt(&okPatch);
    v.buildType = BuildTypeLevels.value(capture(4, "Release"), 5);
    const QString buildText = capture(5, "0");
    // In 1.2.3 the build group matches as empty text, which counts as 0; 1.2.3-4 gives 4.
    v.build = buildText.isEmpty() ? 0.0 : buildText.toDouble();
    v.valid = match.hasMatch();
    if (v.valid && !(ok && okMinor && okPatch)) {
        // Digits beyond the range of the fields.
        qDebug() << "Error parsing " << text;
        v.valid = false;
    }
    return v;
}

bool Version::operator==(const Version& other) const
{
    return major == other.major && minor == other.minor && patch == other.patch
        && buildType == other.buildType && build == other.build;
}

bool Version::operator<(const Version& other) const
{
    if (*this == other) return false;
    if (major != other.major) return major < other.major;
    if (minor != other.minor) return minor < other.minor;
    if (patch != other.patch) return patch < other.patch;
    // The level outranks the build number: level 3 build 9 sorts before level 5 build 1.
    if (buildType != other.buildType) return buildType < other.buildType;
    return build < other.build;
}

bool Version::operator>(const Version& other) const
{
    return other < *this;
}
