#include "CoreGui/laser/CustomGCodeDefinition.h"

#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/GCodeTemplateEngine.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

static void initLaserResources()
{
    Q_INIT_RESOURCE(laser);
}

namespace {

bool readJsonObject(const QString& path, const char* what, QJsonObject& root)
{
    QByteArray bytes;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError) {
        qDebug().noquote() << what << err.errorString() << err.offset;
        return false;
    }
    root = doc.object();
    return true;
}

QString blockText(const QJsonValue& v)
{
    if (v.isString()) return v.toString();
    if (v.isArray()) {
        QString joined;
        for (const QJsonValue& part : v.toArray())
            if (part.isString()) joined += part.toString();
        return joined;
    }
    return QString();
}

const char* const kProfileKeys[] = { "AllowComms", "DwellIsMilliseconds", "UseHardwareFlow", "EnableDTR",
    "IsTextBased", "S_Scale", "BaudRate", "TransferMode", "TargetBufferSize", "SaveFileExtension" };

} // namespace

CustomGCodeDefinition::CustomGCodeDefinition(GCodeTemplateEngine* eng)
    : engine(eng)
    , defaultsPath(QStringLiteral(":/res/configs/custom_gcode_defaults.json"))
    , profilesPath(QStringLiteral(":/res/configs/custom_gcode_profiles.json"))
{
    initLaserResources();
    BuildProfileSettings();
}

void CustomGCodeDefinition::SetResourcePaths(const QString& defaults, const QString& profiles)
{
    defaultsPath = defaults;
    profilesPath = profiles;
}

void CustomGCodeDefinition::SetFlavor(int id)
{
    flavorType = id;
    if (engine) engine->flavor = id;
}

void CustomGCodeDefinition::LoadCustomGCodeDefaults()
{
    builtinBlocks.clear();
    QJsonObject root;
    if (!readJsonObject(defaultsPath, "Error parsing custom G-code defaults:", root)) return;
    const auto keys = GCodeFlavorKeyMap();
    for (auto it = keys->cbegin(); it != keys->cend(); ++it) {
        if (!root.contains(it.key())) continue;
        const QJsonObject entry = root.value(it.key()).toObject();
        FlavorBlocks fb;
        if (entry.contains(QStringLiteral("inherits")))
            fb.parent = GCodeFlavorFromKey(entry.value(QStringLiteral("inherits")).toString());
        if (entry.contains(QStringLiteral("blocks"))) {
            fb.blocks = QSharedPointer<QMap<QString, QString>>::create();
            const QJsonObject blocks = entry.value(QStringLiteral("blocks")).toObject();
            for (auto b = blocks.constBegin(); b != blocks.constEnd(); ++b)
                fb.blocks->insert(b.key(), blockText(b.value()));
        }
        builtinBlocks.insert(it.value(), fb);
    }
}

void CustomGCodeDefinition::LoadCustomGCodeProfiles()
{
    QJsonObject root;
    if (!readJsonObject(profilesPath, "Error parsing custom G-code profiles:", root)) return;
    builtinProfiles.clear();
    const auto keys = GCodeFlavorKeyMap();
    for (auto it = keys->cbegin(); it != keys->cend(); ++it) {
        if (!root.contains(it.key())) continue;
        const QJsonObject entry = root.value(it.key()).toObject();
        FlavorProfile fp;
        if (entry.contains(QStringLiteral("inherits")))
            fp.parent = GCodeFlavorFromKey(entry.value(QStringLiteral("inherits")).toString());
        if (entry.contains(QStringLiteral("config"))) {
            fp.config = QSharedPointer<QMap<QString, QJsonValue>>::create();
            const QJsonObject config = entry.value(QStringLiteral("config")).toObject();
            for (const char* key : kProfileKeys) {
                const QString k = QString::fromLatin1(key);
                if (config.contains(k)) fp.config->insert(k, config.value(k));
            }
        }
        builtinProfiles.insert(it.value(), fp);
    }
    resolvedProfiles = builtinProfiles;
    profileResolved.clear();
    profileResolved.insert(0, true);
    underResolution.clear();
    const QList<int> ids = resolvedProfiles.keys();
    for (int id : ids)
        ResolveProfile(id);
}

void CustomGCodeDefinition::ResolveProfile(int id)
{
    if (profileResolved.value(id)) return;
    FlavorProfile entry = resolvedProfiles.value(id);
    // A flavour that inherits itself, directly or not, falls back to "base".
    if (underResolution.value(id) || entry.parent == id) entry.parent = 0;
    underResolution.insert(id, true);
    ResolveProfile(entry.parent);
    const FlavorProfile parent = resolvedProfiles.value(entry.parent);
    if (parent.config) {
        for (auto it = parent.config->cbegin(); it != parent.config->cend(); ++it) {
            if (!entry.config) entry.config = QSharedPointer<QMap<QString, QJsonValue>>::create();
            const auto own = entry.config->constFind(it.key());
            if (own == entry.config->cend() || own->isNull()) entry.config->insert(it.key(), it.value());
        }
    }
    resolvedProfiles.insert(id, entry);
    profileResolved.insert(id, true);
    underResolution.remove(id);
}

void CustomGCodeDefinition::ResolveBlocks(int id)
{
    if (blocksResolved.value(id)) return;
    FlavorBlocks entry = resolvedBlocks.value(id);
    if (underResolution.value(id) || entry.parent == id) entry.parent = 0;
    underResolution.insert(id, true);
    ResolveBlocks(entry.parent);
    const FlavorBlocks parent = resolvedBlocks.value(entry.parent);
    if (parent.blocks) {
        // Copy before completing: the built-in table shares these maps.
        if (entry.blocks) entry.blocks = QSharedPointer<QMap<QString, QString>>::create(*entry.blocks);
        for (auto it = parent.blocks->cbegin(); it != parent.blocks->cend(); ++it) {
            if (!entry.blocks) entry.blocks = QSharedPointer<QMap<QString, QString>>::create();
            const auto own = entry.blocks->constFind(it.key());
            if (own == entry.blocks->cend() || own->isEmpty()) entry.blocks->insert(it.key(), it.value());
        }
    }
    resolvedBlocks.insert(id, entry);
    blocksResolved.insert(id, true);
    underResolution.remove(id);
}

void CustomGCodeDefinition::BuildProfileSettings()
{
    LoadCustomGCodeProfiles();
    profileSettings.clear();
    for (int id = 0; id < Flavor_Count; ++id) {
        const FlavorProfile fp = resolvedProfiles.value(id);
        FlavorProfileSettings s;
        if (fp.config) {
            const auto& c = *fp.config;
            auto b = [&](const char* k) {
                const QJsonValue v = c.value(QString::fromLatin1(k));
                return v.toBool(false);
            };
            auto i = [&](const char* k) {
                const QJsonValue v = c.value(QString::fromLatin1(k));
                return v.toInt(0);
            };
            s.AllowComms = b("AllowComms");
            s.DwellIsMilliseconds = b("DwellIsMilliseconds");
            s.UseHardwareFlow = b("UseHardwareFlow");
            s.EnableDTR = b("EnableDTR");
            s.IsTextBased = b("IsTextBased");
            s.S_Scale = i("S_Scale");
            s.BaudRate = i("BaudRate");
            s.TransferMode = i("TransferMode");
            s.TargetBufferSize = i("TargetBufferSize");
            s.SaveFileExtension = c.value(QStringLiteral("SaveFileExtension")).toString();
        }
        profileSettings.insert(id, s);
    }
}

FlavorProfileSettings CustomGCodeDefinition::GetProfileSettings(int id) const
{
    const auto it = profileSettings.constFind(id);
    if (it != profileSettings.cend()) return it.value();
    const auto base = profileSettings.constFind(0);
    if (base != profileSettings.cend()) return base.value();
    FlavorProfileSettings s;
    s.AllowComms = true;
    return s;
}

void CustomGCodeDefinition::LoadDefaults(bool skipUserBlocks)
{
    if (!builtinBlocks.contains(0)) {
        qDebug() << "No base default G-code blocks found!";
        return;
    }
    resolvedBlocks = builtinBlocks;
    blocksResolved.clear();
    blocksResolved.insert(0, true);
    underResolution.clear();
    const QList<int> ids = resolvedBlocks.keys();
    for (int id : ids)
        ResolveBlocks(id);

    QMap<QString, QString> defaults;
    const auto it = resolvedBlocks.constFind(flavorType);
    if (it != resolvedBlocks.cend() && it->blocks) defaults = *it->blocks;
    QMap<QString, QString> user;
    if (!skipUserBlocks)
        for (auto u = userBlocks.cbegin(); u != userBlocks.cend(); ++u)
            user.insert(u.key(), u.value().toString());
    if (engine) engine->SetBlocks(defaults, user);
}

QMap<QString, QString> CustomGCodeDefinition::ResolvedBlocks(int id) const
{
    const auto it = resolvedBlocks.constFind(id);
    return (it != resolvedBlocks.cend() && it->blocks) ? *it->blocks : QMap<QString, QString>();
}
