/*
 * Judges a typed device address by its form alone, without any lookup. The device check tries the
 * host name rules first, which also cover dotted numbers, and only then reads the text as eight
 * groups separated by colons. The patterns are built on first use and shared by later calls.
 */
#include "geometry/DeviceAddress.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace {

// The first and last characters are matched apart from the up to 61 between them, which gives at
// most 63 and keeps hyphens off both ends; a single character also matches.
const QRegularExpression& LabelPattern()
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    return re;
}

const QRegularExpression& NumericPattern()
{
    static const QRegularExpression re(QStringLiteral("^\\d+$"));
    return re;
}

const QRegularExpression& DigitPattern()
{
    static const QRegularExpression re(QStringLiteral("\\d"));
    return re;
}

const QRegularExpression& HexGroupPattern()
{
    static const QRegularExpression re(QStringLiteral("^[0-9a-fA-F]{1,4}$"));
    return re;
}

constexpr int MaxAddressLength = 253;

} // namespace

bool IsValidHostName(const QString& text)
{
    if (text.isEmpty() || text.size() > MaxAddressLength) return false;
    if (text.startsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('.'))
        || text.contains(QLatin1String(".."))) {
        return false;
    }
    const QStringList labels = text.split(QLatin1Char('.'));
    int numeric = 0;
    for (const QString& label : labels) {
        if (label.size() > 63 || !LabelPattern().match(label).hasMatch()) return false;
        if (NumericPattern().match(label).hasMatch()) ++numeric;
    }
    if (labels.size() != 4) return true;
    // Four labels with some numeric ones look like an IPv4 address: a letter
    // mixed into a label is then a typing mistake (192.168.1.1a). Four
    // labels without any numeric one are an ordinary name, digits or not.
    if (numeric == 0) return true;
    // With 10.0.0.lab the last label has no digit and the text passes as a name; 10.0.0.x1 is
    // refused.
    if (numeric < 4) {
        for (const QString& label : labels) {
            if (!NumericPattern().match(label).hasMatch() && DigitPattern().match(label).hasMatch()) {
                return false;
            }
        }
        return true;
    }
    for (const QString& label : labels) {
        // Testing the length first keeps toInt within range. A lone 0 passes, 01 does not, and 255
        // is the largest value accepted.
        if (label.size() > 3) return false;
        if (label.size() > 1 && label.startsWith(QLatin1Char('0'))) return false;
        if (label.toInt() > 255) return false;
    }
    return true;
}

bool IsValidDeviceAddress(const QString& text)
{
    if (text.size() > MaxAddressLength) return false;
    if (IsValidHostName(text)) return true;
    const QStringList parts = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (parts.size() != 8) return false;
    for (const QString& part : parts) {
        if (!part.isEmpty() && !HexGroupPattern().match(part).hasMatch()) return false;
    }
    return true;
}
