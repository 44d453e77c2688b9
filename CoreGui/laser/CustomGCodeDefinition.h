#pragma once

#include "CoreGui/laser/FlavorProfileSettings.h"

#include <QJsonValue>
#include <QMap>
#include <QSharedPointer>
#include <QVariantMap>

class GCodeTemplateEngine;

struct FlavorBlocks
{
    int parent = 0;
    QSharedPointer<QMap<QString, QString>> blocks; // null when the entry has no "blocks"
};

struct FlavorProfile
{
    int parent = 0;
    QSharedPointer<QMap<QString, QJsonValue>> config; // null when the entry has no "config"
};

// Loads the built-in command blocks and device profiles of every flavour, resolves
// their inheritance and hands the current flavour's blocks, with the user's own
// texts, to a template engine.
class CustomGCodeDefinition
{
public:
    explicit CustomGCodeDefinition(GCodeTemplateEngine* engine);

    void LoadCustomGCodeDefaults();
    void LoadCustomGCodeProfiles();
    void BuildProfileSettings();
    void LoadDefaults(bool skipUserBlocks);
    void SetFlavor(int id);
    int Flavor() const { return flavorType; }
    FlavorProfileSettings GetProfileSettings(int id) const;

    // Resolved blocks of a flavour after the last LoadDefaults (empty when it has none).
    QMap<QString, QString> ResolvedBlocks(int id) const;

    // Lets tests and tools read other files in place of the built-in resources.
    void SetResourcePaths(const QString& defaults, const QString& profiles);

    QVariantMap userBlocks;

private:
    void ResolveBlocks(int id);
    void ResolveProfile(int id);

    GCodeTemplateEngine* engine;
    QMap<int, FlavorBlocks> builtinBlocks;
    QMap<int, FlavorBlocks> resolvedBlocks;
    QMap<int, FlavorProfile> builtinProfiles;
    QMap<int, FlavorProfile> resolvedProfiles;
    QMap<int, bool> profileResolved;
    QMap<int, FlavorProfileSettings> profileSettings;
    QMap<int, bool> blocksResolved;
    QMap<int, bool> underResolution;
    int flavorType = 0;
    QString defaultsPath;
    QString profilesPath;
};
