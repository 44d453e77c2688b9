#include "core/JsonMembers.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

// Converting a double outside the int range is undefined behaviour, so large
// stored numbers saturate instead.
int TruncateToInt(double d)
{
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    if (std::isnan(d)) return 0;
    if (d <= lo) return std::numeric_limits<int>::min();
    if (d >= hi) return std::numeric_limits<int>::max();
    return static_cast<int>(d);
}

} // namespace

bool ReadJsonBool(const QJsonObject& obj, QLatin1StringView key, bool& out)
{
    const QJsonValue v = obj.value(key);
    if (!v.isBool()) return false;
    out = v.toBool();
    return true;
}

bool ReadJsonInt(const QJsonObject& obj, QLatin1StringView key, int& out)
{
    const QJsonValue v = obj.value(key);
    if (!v.isDouble()) return false;
    out = TruncateToInt(v.toDouble());
    return true;
}

bool ReadJsonFloat(const QJsonObject& obj, QLatin1StringView key, float& out)
{
    const QJsonValue v = obj.value(key);
    if (!v.isDouble()) return false;
    out = static_cast<float>(v.toDouble());
    return true;
}

bool ReadJsonDouble(const QJsonObject& obj, QLatin1StringView key, double& out)
{
    const QJsonValue v = obj.value(key);
    if (!v.isDouble()) return false;
    out = v.toDouble();
    return true;
}

bool ReadJsonString(const QJsonObject& obj, QLatin1StringView key, QString& out)
{
    const QJsonValue v = obj.value(key);
    if (!v.isString()) return false;
    out = v.toString();
    return true;
}

bool ReadJsonOptionalFloat(const QJsonObject& obj, QLatin1StringView key, float& value, bool& hasValue)
{
    hasValue = ReadJsonFloat(obj, key, value);
    return hasValue;
}

bool ReadJsonDoubleList(const QJsonObject& obj, QLatin1StringView key, QList<double>& out)
{
    const QJsonValue v = obj.value(key);
    if (!v.isArray()) return false;
    out.clear();
    const QJsonArray array = v.toArray();
    for (const QJsonValue& element : array) {
        if (!element.isDouble()) return false;
        out.append(element.toDouble());
    }
    return true;
}

bool ReadJsonIntPair(const QJsonObject& obj, QLatin1StringView key, int& first, int& second)
{
    QList<double> values;
    if (!ReadJsonDoubleList(obj, key, values) || values.size() != 2) return false;
    first = TruncateToInt(values[0]);
    second = TruncateToInt(values[1]);
    return true;
}

bool ReadJsonSize(const QJsonObject& obj, QLatin1StringView key, QSize& out)
{
    int width = 0;
    int height = 0;
    if (!ReadJsonIntPair(obj, key, width, height)) return false;
    out = QSize(width, height);
    return true;
}

void RemoveJsonKey(QJsonObject& obj, const QString& key)
{
    if (obj.contains(key)) obj.remove(key);
}

bool ReadJsonVariantMap(const QJsonObject& obj, QLatin1StringView key, QVariantMap& out)
{
    const QJsonValue v = obj.value(key);
    if (!v.isObject()) return false;
    out.clear();
    const QJsonObject member = v.toObject();
    for (auto it = member.constBegin(); it != member.constEnd(); ++it)
        out.insert(it.key(), it.value().toVariant());
    return true;
}

bool ReadJsonStringMap(const QJsonObject& obj, QLatin1StringView key, QMap<QString, QString>& out)
{
    QVariantMap variants;
    if (!ReadJsonVariantMap(obj, key, variants)) return false;
    out.clear();
    for (auto it = variants.constBegin(); it != variants.constEnd(); ++it)
        out.insert(it.key(), it.value().toString());
    return true;
}

void WriteJsonBool(QJsonObject& obj, QLatin1StringView key, bool value)
{
    obj[key] = value;
}

void WriteJsonInt(QJsonObject& obj, QLatin1StringView key, int value)
{
    obj[key] = value;
}

void WriteJsonFloat(QJsonObject& obj, QLatin1StringView key, float value)
{
    obj[key] = static_cast<double>(value);
}

void WriteJsonDouble(QJsonObject& obj, QLatin1StringView key, double value)
{
    obj[key] = value;
}

void WriteJsonString(QJsonObject& obj, QLatin1StringView key, const QString& value)
{
    obj[key] = value;
}

void WriteJsonOptionalFloat(QJsonObject& obj, QLatin1StringView key, float value, bool hasValue)
{
    if (hasValue)
        WriteJsonFloat(obj, key, value);
    else
        obj.remove(key);
}

void WriteJsonIntPair(QJsonObject& obj, QLatin1StringView key, int first, int second)
{
    obj[key] = QJsonArray { first, second };
}

void WriteJsonSize(QJsonObject& obj, QLatin1StringView key, QSize size)
{
    WriteJsonIntPair(obj, key, size.width(), size.height());
}

void WriteJsonVariantMap(QJsonObject& obj, QLatin1StringView key, const QVariantMap& map)
{
    QJsonObject member;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        member.insert(it.key(), QJsonValue::fromVariant(it.value()));
    obj[key] = member;
}

void WriteJsonStringMap(QJsonObject& obj, QLatin1StringView key, const QMap<QString, QString>& map)
{
    QVariantMap variants;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        variants.insert(it.key(), it.value());
    WriteJsonVariantMap(obj, key, variants);
}

void AssignJsonObject(QJsonObject& target, const QJsonObject& source)
{
    // A shared copy first: source may be target itself.
    const QJsonObject members = source;
    while (!target.isEmpty())
        target.erase(target.begin());
    for (auto it = members.constBegin(); it != members.constEnd(); ++it)
        target.insert(it.key(), it.value());
}
