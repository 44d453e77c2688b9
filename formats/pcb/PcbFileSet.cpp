#include "formats/pcb/PcbFileSet.h"

#include "app/Preferences.h"
#include "formats/pcb/GerberLayers.h"
#include "formats/registry/TranslatorRegistry.h"
#include "shapes/LayerPalette.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

const QString JobSuffix = QStringLiteral("gbrjob");

QString LowerSuffix(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

bool IsDrillSuffix(const QString& suffix)
{
    return ExcellonExtensions().contains(suffix, Qt::CaseInsensitive);
}

QString CanonicalPath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString SideSuffix(const GerberFileEntry& e)
{
    switch (e.side) {
    case SideTop:
        return QStringLiteral(".Top");
    case SideInner:
        return QStringLiteral(".Inr%1").arg(std::max(1, e.layerNumber));
    case SideBottom:
        return QStringLiteral(".Bot");
    default:
        return QString();
    }
}

QString Tr(const char* text)
{
    return QCoreApplication::translate("GerberImportWizard", text);
}

} // namespace

GerberFileEntry GerberFileEntry::fromPath(const QString& path)
{
    GerberFileEntry e;
    e.path = path;
    e.exists = QFileInfo::exists(path);
    e.isDrill = IsDrillSuffix(LowerSuffix(path));
    if (e.isDrill) return e;
    if (e.exists)
        DetectGerberLayer(path, e.role, e.side, e.layerNumber);
    else
        GuessGerberLayerFromName(path, e.role, e.side, e.layerNumber);
    return e;
}

PcbFileSet::PcbFileSet(Preferences* prefs)
    : preferences(prefs)
{
}

bool PcbFileSet::acceptsFile(const QString& path)
{
    const QString suffix = LowerSuffix(path);
    if (suffix.isEmpty()) return false;
    return suffix == JobSuffix || GerberExtensions().contains(suffix, Qt::CaseInsensitive)
        || IsDrillSuffix(suffix);
}

QString PcbFileSet::fileFilterPatterns()
{
    QStringList patterns;
    for (const QString& e : GerberExtensions() + ExcellonExtensions() + QStringList { JobSuffix })
        patterns << QStringLiteral("*.") + e;
    return patterns.join(QLatin1Char(' '));
}

bool PcbFileSet::isPcbFileSet(const QStringList& paths)
{
    bool any = false;
    for (const QString& path : paths) {
        if (acceptsFile(path))
            any = true;
        else if (IsImportableFile(QFileInfo(path).suffix()))
            return false;
    }
    return any;
}

void PcbFileSet::addFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (!acceptsFile(path)) continue;
        if (LowerSuffix(path) == JobSuffix)
            addJobFile(path);
        else
            addEntry(GerberFileEntry::fromPath(path));
    }
    sort();
}

void PcbFileSet::addJobFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject()) return;
    const QJsonObject root = doc.object();
    const QString folder = QDir::cleanPath(QFileInfo(path).absolutePath());
    const QDir dir(folder);

    const QJsonObject size
        = root.value(QStringLiteral("GeneralSpecs")).toObject().value(QStringLiteral("Size")).toObject();
    if (size.contains(QStringLiteral("X")) && size.contains(QStringLiteral("Y"))) {
        boardWidth = float(size.value(QStringLiteral("X")).toDouble());
        boardHeight = float(size.value(QStringLiteral("Y")).toDouble());
    }

    const QString inside = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    for (const QJsonValue& v : root.value(QStringLiteral("FilesAttributes")).toArray()) {
        const QJsonObject item = v.toObject();
        const QString relative = item.value(QStringLiteral("Path")).toString();
        if (relative.isEmpty()) continue;
        // A job file only names files in its own folder tree.
        const QString full = QDir::cleanPath(dir.absoluteFilePath(relative));
        if (!full.startsWith(inside, Qt::CaseSensitive)) continue;
        GerberFileEntry e = GerberFileEntry::fromPath(full);
        if (!e.isDrill) {
            int role = 0, side = 0, number = 0;
            if (GerberLayerFunction(
                    item.value(QStringLiteral("FileFunction")).toString().toLatin1(), role, side, number)) {
                e.role = role;
                e.side = side;
                e.layerNumber = number;
            }
        }
        e.negativePolarity = item.value(QStringLiteral("FilePolarity"))
                                 .toString()
                                 .startsWith(QStringLiteral("Neg"), Qt::CaseInsensitive);
        addEntry(e);
    }

    QStringList patterns;
    for (const QString& e : ExcellonExtensions())
        patterns << QStringLiteral("*.") + e;
    const QStringList drills = dir.entryList(patterns, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : drills) {
        GerberFileEntry e = GerberFileEntry::fromPath(dir.filePath(name));
        e.foundAlongside = true;
        addEntry(e);
    }
}

void PcbFileSet::addEntry(GerberFileEntry entry)
{
    const QString canonical = CanonicalPath(entry.path);
    if (listedPaths.contains(canonical)) return;
    listedPaths.insert(canonical);
    entry.path = canonical;
    entry.layer = chooseLayer(entry);
    entries.append(entry);
}

int PcbFileSet::chooseLayer(const GerberFileEntry& entry) const
{
    if (preferences) {
        const QJsonValue remembered = preferences->GerberLayerMap.value(roleKey(entry));
        if (remembered.isString()) {
            bool ok = false;
            const int layer = remembered.toString().toInt(&ok, 10);
            if (ok && layer >= 0 && layer < LayerCount) return layer;
        }
    }
    return defaultLayer(entry);
}

int PcbFileSet::defaultLayer(const GerberFileEntry& entry)
{
    const QColor colour
        = entry.isDrill ? DrillLayerColor() : GerberLayerColor(entry.role, entry.side, entry.layerNumber);
    const int index = FindPaletteIndex(colour, false);
    return index >= 0 && index < LayerCount ? index : 0;
}

void PcbFileSet::removeEntries(QList<int> positions)
{
    std::sort(positions.begin(), positions.end(), std::greater<int>());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    for (int p : positions) {
        if (p < 0 || p >= entries.size()) continue;
        listedPaths.remove(entries.at(p).path);
        entries.removeAt(p);
    }
}

void PcbFileSet::sort()
{
    std::stable_sort(entries.begin(), entries.end(),
        [](const GerberFileEntry& a, const GerberFileEntry& b) { return sortKey(a) < sortKey(b); });
}

QString PcbFileSet::roleKey(const GerberFileEntry& e)
{
    if (e.isDrill) return QStringLiteral("Drill");
    switch (e.role) {
    case LayerCopper:
        return QStringLiteral("Copper") + SideSuffix(e);
    case LayerSoldermask:
        return QStringLiteral("Soldermask") + SideSuffix(e);
    case LayerLegend:
        return QStringLiteral("Legend") + SideSuffix(e);
    case LayerPaste:
        return QStringLiteral("Paste") + SideSuffix(e);
    case LayerFab:
        return QStringLiteral("Fab") + SideSuffix(e);
    case LayerProfile:
        return QStringLiteral("Profile");
    default:
        return QStringLiteral("Unknown.") + LowerSuffix(e.path);
    }
}

QString PcbFileSet::roleText(const GerberFileEntry& e)
{
    if (e.isDrill) return e.foundAlongside ? Tr("Drill (found alongside)") : Tr("Drill");
    QString name;
    switch (e.role) {
    case LayerCopper:
        name = Tr("Copper");
        break;
    case LayerSoldermask:
        name = Tr("Solder Mask");
        break;
    case LayerLegend:
        name = Tr("Silkscreen");
        break;
    case LayerPaste:
        name = Tr("Solder Paste");
        break;
    case LayerFab:
        name = Tr("Fab Drawing");
        break;
    case LayerProfile:
        return Tr("Board Outline");
    default:
        return Tr("Unknown");
    }
    switch (e.side) {
    case SideTop:
        return Tr("%1, Top").arg(name);
    case SideInner:
        return Tr("%1, Inner %2").arg(name).arg(std::max(1, e.layerNumber));
    case SideBottom:
        return Tr("%1, Bottom").arg(name);
    default:
        return name;
    }
}

int PcbFileSet::sortKey(const GerberFileEntry& e)
{
    if (e.isDrill) return 50;
    int base = 70;
    switch (e.role) {
    case LayerCopper:
        base = 0;
        break;
    case LayerLegend:
        base = 10;
        break;
    case LayerSoldermask:
        base = 20;
        break;
    case LayerPaste:
        base = 30;
        break;
    case LayerProfile:
        return 40;
    case LayerFab:
        base = 60;
        break;
    default:
        return 70;
    }
    switch (e.side) {
    case SideBottom:
        return base + 9;
    // Inner layer 0 sorts right after top copper; 7 and above share one key.
    case SideInner:
        return base + 1 + std::clamp(e.layerNumber, 0, 7);
    default:
        return base;
    }
}

bool PcbFileSet::hasOutline() const
{
    return std::any_of(entries.cbegin(), entries.cend(),
        [](const GerberFileEntry& e) { return e.exists && !e.isDrill && e.role == LayerProfile; });
}

int PcbFileSet::missingCount() const
{
    return int(
        std::count_if(entries.cbegin(), entries.cend(), [](const GerberFileEntry& e) { return !e.exists; }));
}

int PcbFileSet::existingCount() const
{
    return int(entries.size()) - missingCount();
}

void PcbFileSet::saveChoices(bool invertCopper, bool fillLayers) const
{
    if (!preferences) return;
    QJsonObject map = preferences->GerberLayerMap;
    for (const GerberFileEntry& e : entries)
        if (e.exists) map.insert(roleKey(e), QString::number(e.layer));
    preferences->GerberLayerMap = map;
    preferences->GerberInvertCopper = invertCopper;
    preferences->GerberFillLayers = fillLayers;
}

QList<GerberFileEntry> PcbFileSet::filesToImport(bool invertCopper) const
{
    const bool copies = invertCopper && hasOutline();
    QList<GerberFileEntry> list;
    for (GerberFileEntry e : entries) {
        if (!e.exists) continue;
        e.copyOutline = copies && !e.isDrill && e.role == LayerCopper;
        list << e;
    }
    return list;
}
