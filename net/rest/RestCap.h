#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// What a REST token may do. The wire name is what clients send in
// "capabilities" arrays and what stored grants hold.
enum class RestCap : int
{
    State = 0,
    Control = 1,
    Project = 2,
    Upload = 3,
    ProjectWrite = 4,
};

struct RestCapInfo
{
    RestCap cap;
    const char* wireName;
    const char* label; // translated in the "RestCap" context
    const char* description; // translated in the "RestCap" context
    // "control" is never granted to applications: only a pendant drives the machine.
    bool grantable;
};

// The five capabilities in value order.
const QList<RestCapInfo>& RestCapTable();
const RestCapInfo& RestCapInfoOf(RestCap cap);
QString RestCapName(RestCap cap);
// By wire name, compared exactly.
std::optional<RestCap> FindRestCap(const QString& wireName);

// The names of the set that are capabilities an application may hold.
QSet<QString> FilterGrantableCaps(const QSet<QString>& names);

// What a valid pendant token grants: "state", "control" and "upload".
const QSet<QString>& PendantCaps();
