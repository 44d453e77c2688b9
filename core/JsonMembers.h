#pragma once

#include <QJsonObject>
#include <QLatin1StringView>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QVariantMap>

// Readers take a member only when it is present, not null and of the expected
// JSON type; otherwise they return false and leave the output untouched, so a
// caller initialises its variable with the default and calls the reader.

bool ReadJsonBool(const QJsonObject& obj, QLatin1StringView key, bool& out);
// Truncates towards zero; numbers beyond the int range are clamped to it.
bool ReadJsonInt(const QJsonObject& obj, QLatin1StringView key, int& out);
bool ReadJsonFloat(const QJsonObject& obj, QLatin1StringView key, float& out);
bool ReadJsonDouble(const QJsonObject& obj, QLatin1StringView key, double& out);
bool ReadJsonString(const QJsonObject& obj, QLatin1StringView key, QString& out);
// hasValue is always written; value only when the member is a number.
bool ReadJsonOptionalFloat(const QJsonObject& obj, QLatin1StringView key, float& value, bool& hasValue);
// Stops at the first element that is not a number and returns false; the
// numbers before it stay in the list.
bool ReadJsonDoubleList(const QJsonObject& obj, QLatin1StringView key, QList<double>& out);
// Exactly two numbers, each truncated like ReadJsonInt.
bool ReadJsonIntPair(const QJsonObject& obj, QLatin1StringView key, int& first, int& second);
// Exactly two numbers as width and height, each truncated; out is untouched
// otherwise.
bool ReadJsonSize(const QJsonObject& obj, QLatin1StringView key, QSize& out);
bool ReadJsonVariantMap(const QJsonObject& obj, QLatin1StringView key, QVariantMap& out);
bool ReadJsonStringMap(const QJsonObject& obj, QLatin1StringView key, QMap<QString, QString>& out);

// Removes the member when the object holds it.
void RemoveJsonKey(QJsonObject& obj, const QString& key);

void WriteJsonBool(QJsonObject& obj, QLatin1StringView key, bool value);
void WriteJsonInt(QJsonObject& obj, QLatin1StringView key, int value);
void WriteJsonFloat(QJsonObject& obj, QLatin1StringView key, float value);
void WriteJsonDouble(QJsonObject& obj, QLatin1StringView key, double value);
void WriteJsonString(QJsonObject& obj, QLatin1StringView key, const QString& value);
// Without a value the member is removed.
void WriteJsonOptionalFloat(QJsonObject& obj, QLatin1StringView key, float value, bool hasValue);
void WriteJsonIntPair(QJsonObject& obj, QLatin1StringView key, int first, int second);
void WriteJsonSize(QJsonObject& obj, QLatin1StringView key, QSize size);
void WriteJsonVariantMap(QJsonObject& obj, QLatin1StringView key, const QVariantMap& map);
void WriteJsonStringMap(QJsonObject& obj, QLatin1StringView key, const QMap<QString, QString>& map);

// Replaces target's content in place, for objects that others refer to.
void AssignJsonObject(QJsonObject& target, const QJsonObject& source);
