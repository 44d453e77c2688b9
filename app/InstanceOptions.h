#pragma once

#include <QString>

// The instance and proxy options, kept outside "prefs.ini" so that they can be
// read before the preferences (the single-instance hand-over needs them first).
class InstanceOptions
{
public:
    static constexpr const char* FileName = "instance.json";

    bool UseProxyServer = false;
    QString ProxyAddress;
    bool ReuseSingleInstance = true;

    // A file that is missing or does not parse leaves the record unchanged.
    bool Load(const QString& path);
    bool Save(const QString& path) const;
};
