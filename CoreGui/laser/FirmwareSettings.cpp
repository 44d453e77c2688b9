#include "CoreGui/laser/FirmwareSettings.h"

#include "CoreGui/laser/GCodeTemplateEngine.h"

#include <QSet>

namespace {

constexpr int BitRow = 65536;

FirmwareSettingInfo Row(
    int id, const char* name, FirmwareSettingType type, double min = 0, double max = 0, int decimals = 0)
{
    FirmwareSettingInfo r;
    r.id = id;
    r.name = QString::fromUtf8(name);
    r.type = type;
    r.minimum = min;
    r.maximum = max;
    r.decimals = decimals;
    return r;
}

FirmwareSettingInfo Group(const char* name, int id = 0)
{
    return Row(id, name, FST_Group);
}

// Mask settings whose bits are edited one by one.
bool IsMaskSetting(int n)
{
    return n == 2 || n == 3 || n == 10 || n == 23;
}

struct MarlinCode
{
    int code;
    const char* letters; // in writing order
    int ids[7];
};

// Ids follow the order of the letters in each entry.
const MarlinCode marlinCodes[] = {
    { 92, "XYZ", { 256, 272, 288 } },
    { 201, "XYZ", { 258, 274, 290 } },
    { 203, "XYZ", { 257, 273, 289 } },
    { 204, "PT", { 304, 305 } },
    { 205, "BJSTXYZ", { 336, 339, 337, 338, 340, 341, 342 } },
    { 206, "XYZ", { 368, 369, 370 } },
};

} // namespace

void FillGrblSettingsTable(FirmwareSettingsTable& t)
{
    t.clear();
    t << Group("General config");
    FirmwareSettingInfo pos = Row(10 * BitRow, "Status: Position reporting ($10)", FST_Choice);
    pos.options = { { 0, QStringLiteral("Workspace Position") }, { 1, QStringLiteral("Machine Position") } };
    pos.reference = 0;
    t << pos;
    t << Row(10 * BitRow + 1, "Status: Show buffer data ($10)", FST_Bool);
    t << Row(11, "Junction deviation (mm) ($11)", FST_Decimal, 0, 5, 4);
    t << Row(12, "Arc tolerance (mm) ($12)", FST_Decimal, 0, 5, 4);
    FirmwareSettingInfo inches = Row(13, "Report inches ($13)", FST_Bool);
    inches.reference = 0;
    t << inches;
    t << Group("Homing and Limits");
    t << Row(20, "Soft limits ($20)", FST_Bool) << Row(21, "Hard limits ($21)", FST_Bool)
      << Row(22, "Homing cycle ($22)", FST_Bool);
    t << Row(24, "Homing feed rate (slow) (mm/min) ($24)", FST_Decimal, 0, 10000, 2);
    t << Row(25, "Homing seek rate (fast) (mm/min) ($25)", FST_Decimal, 0, 10000, 2);
    t << Row(26, "Homing debounce (ms) ($26)", FST_Integer, 0, 1000);
    t << Row(27, "Homing pull-off (mm) ($27)", FST_Decimal, 0, 100, 3);
    t << Row(30, "Max spindle speed (RPM), S-Value max ($30)", FST_Integer, 0, 60000);
    t << Row(31, "Min spindle speed (RPM), S-Value min ($31)", FST_Integer, 0, 60000);
    FirmwareSettingInfo laser = Row(32, "Laser mode enable ($32)", FST_Bool);
    laser.reference = 1;
    t << laser;
    t << Row(33, "PWM Frequency (hz) ($33)", FST_Integer, 0, 20000);
    t << Row(34, "PWM off value (%) ($34)", FST_Integer, 0, 100, 2);
    t << Row(35, "PWM min value (%) ($35)", FST_Integer, 0, 100, 2);
    t << Row(36, "PWM max value (%) ($36)", FST_Integer, 0, 100, 2);
    t << Group("Outputs setup", -2);
    t << Row(0, "Step pulse (microseconds) ($0)", FST_Integer, 0, 10000);
    t << Row(1, "Step idle delay (ms) ($1)", FST_Integer, 0, 1000);
    t << Row(4, "Step enable invert ($4)", FST_Bool) << Row(5, "Limit pins invert ($5)", FST_Bool)
      << Row(6, "Probe pin invert ($6)", FST_Bool);
    const char axes[] = "XYZA";
    for (int k = 0; k < 4; ++k) {
        const char a = axes[k];
        auto label = [a](const char* text, int n) {
            return QStringLiteral("%1 %2 ($%3)").arg(QLatin1Char(a)).arg(QLatin1String(text)).arg(n).toUtf8();
        };
        t << Row(2 * BitRow + k, label("Step pin invert", 2), FST_Bool);
        t << Row(3 * BitRow + k, label("Direction pin invert", 3), FST_Bool);
        t << Row(23 * BitRow + k, label("Homing direction invert", 23), FST_Bool);
        t << Row(100 + k, label("Steps per mm", 100 + k), FST_Decimal, 0, 10000, 3);
        t << Row(110 + k, label("Max rate (mm/min)", 110 + k), FST_Decimal, 0, 100000, 3);
        t << Row(120 + k, label("Acceleration (mm/sec^2)", 120 + k), FST_Decimal, 0, 100000, 3);
        t << Row(130 + k, label("Max travel (mm)", 130 + k), FST_Decimal, 0, 100000, 3);
        t << Row(140 + k, label("driver current (amps)", 140 + k), FST_Decimal, 0, 5, 3);
    }
}

void FillMarlinSettingsTable(FirmwareSettingsTable& t)
{
    t.clear();
    t << Group("General config") << Row(1, "Marlin Unit Type", FST_Text) << Group("Homing and Limits");
    const char axes[] = "XYZ";
    for (int k = 0; k < 3; ++k) {
        const QString a = QString(QLatin1Char(axes[k]));
        const int base = 256 + 16 * k;
        t << Row(base, (a + " Steps per <unit>").toUtf8(), FST_Decimal, 0, 10000, 3);
        t << Row(base + 1, (a + " Max feedrate (<unit>/sec)").toUtf8(), FST_Decimal, 0, 100000, 3);
        t << Row(base + 2, (a + " Max Acceleration (<unit>/sec^2)").toUtf8(), FST_Decimal, 0, 100000, 3);
        t << Row(368 + k, (a + " Home Offset").toUtf8(), FST_Decimal, 0, 100000, 3);
    }
    t << Row(304, "Tool starting acceleration (<unit>/s^2)", FST_Decimal, 0, 10000, 3);
    t << Row(305, "Travel starting acceleration (<unit>/s^2)", FST_Decimal, 0, 10000, 3);
    t << Group("Advanced Settings");
    t << Row(336, "Minimum segment time (µs)", FST_Decimal, 0, 1000000, 3);
    t << Row(337, "Minimum tool feedrate (<unit>/s)", FST_Decimal, 0, 10000, 3);
    t << Row(338, "Minimum travel feedrate (<unit>/s)", FST_Decimal, 0, 10000, 3);
    t << Row(339, "Junction deviation", FST_Decimal, 0, 10000, 3);
    t << Row(340, "X jerk", FST_Decimal, 0, 10000, 3);
    t << Row(341, "Y jerk", FST_Decimal, 0, 10000, 3);
    t << Row(342, "Z jerk", FST_Decimal, 0, 10000, 3);
}

void ConvertGrblSettings(const QMap<int, float>& settings, FirmwareSettingValues& values)
{
    static const QSet<int> bools = { 4, 5, 6, 13, 20, 21, 22, 32 };
    static const QSet<int> decimals = { 11, 12, 24, 25, 27, 30, 31, 33, 34, 35, 36 };
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        const int n = it.key();
        const float v = it.value();
        const int m = int(v);
        if (n == 0 || n == 1 || n == 26) {
            values.insert(n, m);
        } else if (IsMaskSetting(n)) {
            values.insert(n, m);
            const int bits = n == 10 ? 2 : 4;
            for (int b = 0; b < bits; ++b)
                values.insert(n * BitRow + b, bool(m & (1 << b)));
        } else if (bools.contains(n)) {
            values.insert(n, m != 0);
        } else if (decimals.contains(n) || (n >= 100 && n <= 143 && n % 10 <= 3)) {
            values.insert(n, double(v));
        }
    }
}

void ParseMarlinSettings(FirmwareSettingValues& values, const QStringList& lines)
{
    for (const QString& line : lines) {
        if (line.contains(QLatin1String("G21")))
            values.insert(1, QStringLiteral("mm"));
        else if (line.contains(QLatin1String("G20")))
            values.insert(1, QStringLiteral("inch"));
    }
    for (QString line : lines) {
        const qsizetype comment = line.indexOf(QLatin1Char(';'));
        if (comment >= 0) line.truncate(comment);
        line = line.trimmed();
        if (line.isEmpty()) continue;
        QMap<QChar, QString> words;
        for (const QString& w : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (w.at(0).isLetter()) words.insert(w.at(0), w.mid(1));
        if (!words.contains(QLatin1Char('M'))) continue;
        bool ok = false;
        const int code = words.value(QLatin1Char('M')).toInt(&ok);
        if (!ok) continue;
        for (const MarlinCode& c : marlinCodes) {
            if (c.code != code) continue;
            for (int i = 0; c.letters[i]; ++i) {
                const QChar letter = QLatin1Char(c.letters[i]);
                if (!words.contains(letter)) continue;
                bool num = false;
                const float v = words.value(letter).toFloat(&num);
                if (num) values.insert(c.ids[i], double(v));
            }
        }
    }
}

QList<QByteArray> GrblSettingsCommands(const FirmwareSettingValues& values)
{
    QMap<int, int> masks;
    QMap<int, QVariant> plain;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.key() >= BitRow) continue;
        if (IsMaskSetting(it.key()))
            masks.insert(it.key(), it.value().toInt());
        else
            plain.insert(it.key(), it.value());
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int n = it.key() / BitRow, bit = it.key() % BitRow;
        if (it.key() < BitRow || !IsMaskSetting(n)) continue;
        int& mask = masks[n];
        if (it.value().toBool())
            mask |= 1 << bit;
        else
            mask &= ~(1 << bit);
    }
    for (auto it = masks.cbegin(); it != masks.cend(); ++it)
        plain.insert(it.key(), it.value());

    QList<QByteArray> lines;
    for (auto it = plain.cbegin(); it != plain.cend(); ++it) {
        QByteArray line;
        const QVariant& v = it.value();
        switch (v.typeId()) {
        case QMetaType::Bool:
            line = "$" + QByteArray::number(it.key()) + (v.toBool() ? "=1" : "=0");
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
            line = "$" + QByteArray::number(it.key()) + "=" + QByteArray::number(v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            line = "$" + QByteArray::number(it.key()) + "=" + QByteArray::number(v.toDouble(), 'f', 6);
            break;
        default:
            continue;
        }
        line.append('\n');
        // Homing must be switched on before settings that depend on it are accepted.
        if (it.key() == 22)
            lines.prepend(line);
        else
            lines.append(line);
    }
    return lines;
}

QList<QByteArray> MarlinSettingsCommands(const FirmwareSettingValues& values, int decimals)
{
    QList<QByteArray> lines;
    for (const MarlinCode& c : marlinCodes) {
        QByteArray words;
        for (int i = 0; c.letters[i]; ++i) {
            const auto it = values.constFind(c.ids[i]);
            if (it == values.cend()) continue;
            words += ' ';
            words += c.letters[i];
            words += GCodeTemplateEngine::FormatNumber(it.value().toFloat(), decimals);
        }
        if (!words.isEmpty()) lines.append("M" + QByteArray::number(c.code) + words + '\n');
    }
    return lines;
}
