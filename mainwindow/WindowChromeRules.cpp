#include "mainwindow/WindowChromeRules.h"

#include "shapes/LayerPalette.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

} // namespace

QString BuildWindowTitle(const WindowTitleParts& parts)
{
    QString title;
    const auto append = [&title](const QString& part) {
        if (!title.isEmpty()) title += QStringLiteral(" - ");
        title += part;
    };
    if (parts.hasProject) {
        title = QFileInfo(parts.projectPath).completeBaseName();
        if (title.isEmpty()) title = Tr("<untitled>");
        if (parts.modified) title += QStringLiteral(" *");
    }
    if (parts.hasDevice) append(parts.deviceName);
    if (!parts.coreProfile) append(parts.profileName);
    if (parts.beginnerMode) title += QStringLiteral(" (%1)").arg(Tr("Beginner Mode"));
    append(parts.nameAndVersion);
    return title;
}

UnitChange ResolveUnitChange(int requested, int currentControlType, bool hasDevice, bool linkSetting,
    std::optional<int> lastMetric, std::optional<int> lastImperial)
{
    int metric = IsMetricUnitType(currentControlType) ? currentControlType : 0;
    int imperial = currentControlType >= 2 ? currentControlType : 3;
    UnitChange change;
    change.linked = !hasDevice || linkSetting;
    if (hasDevice && change.linked) {
        if (lastMetric) metric = *lastMetric;
        if (lastImperial) imperial = *lastImperial;
    }
    if (!change.linked)
        change.type = requested;
    else
        change.type = IsMetricUnitType(requested) ? metric : imperial;
    return change;
}

int SwitchedUnitType(int storedUnits)
{
    return IsMetricUnitType(storedUnits) ? 3 : 1;
}

QString ModeIndicatorText(const QStringList& enabledModes)
{
    if (enabledModes.isEmpty()) return QString();
    return Tr("Enabled Mode(s): ") + enabledModes.join(QStringLiteral(", "));
}

int ApplyPaletteDocument(const QByteArray& document)
{
    const QJsonDocument json = QJsonDocument::fromJson(document);
    const QJsonArray colours = json.isArray() ? json.array() : QJsonArray();
    if (colours.isEmpty() || colours.size() > PaletteColorCount) return 0;
    int applied = 0;
    for (int i = 0; i < colours.size(); ++i) {
        if (!colours.at(i).isString()) continue;
        QString text = colours.at(i).toString();
        if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) text = text.mid(2);
        bool ok = false;
        const uint value = text.toUInt(&ok, 16);
        if (!ok || text.isEmpty()) continue;
        SetPaletteColour(i, QColor::fromRgb(value | 0xFF000000u));
        ++applied;
    }
    return applied;
}
