#include "ui/device/widgets/ProjectSetupFields.h"

#include "controls/NumberText.h"
#include "controls/QNumEntry.h"
#include "ui/device/widgets/DeviceWidgetsResources.h"

#include <QColor>
#include <QCoreApplication>
#include <QPixmap>

namespace {

struct Range
{
    float min, max, step;
    int decimals;
};

void setRanges(QNumEntry* field, const Range& mm, const Range& in)
{
    field->setMinMax(mm.min, mm.max, mm.step, mm.decimals, UnitMillimetres);
    field->setMinMax(in.min, in.max, in.step, in.decimals, UnitInches);
}

} // namespace

void ProjectSetupFields::SetRanges() const
{
    const Range stockMm { 10.0f, 10000.0f, 10.0f, 2 };
    const Range stockIn { 0.5f, 400.0f, 0.5f, 3 };
    const Range heightMm { 0.5f, 300.0f, 1.0f, 2 };
    const Range heightIn { 0.03125f, 12.0f, 0.125f, 4 };
    const Range safeMm { 1.0f, 300.0f, 1.0f, 2 };
    const Range safeIn { 0.0625f, 12.0f, 0.125f, 4 };
    setRanges(width, stockMm, stockIn);
    setRanges(height, stockMm, stockIn);
    setRanges(thickness, heightMm, heightIn);
    setRanges(safeZ, safeMm, safeIn);
    setRanges(retract, heightMm, heightIn);
    setRanges(pocketLift, heightMm, heightIn);
}

void ProjectSetupFields::SetUnits(int unitsIndex) const
{
    const int mode = unitsIndex == 1 ? UnitMillimetres : UnitInches;
    for (QNumEntry* field : { width, height, thickness, safeZ, retract, pocketLift })
        field->setUnits(mode);
}

void ProjectSetupFields::SetUnitSuffix(int unitsIndex) const
{
    const QString suffix = unitsIndex == 0
        ? QCoreApplication::translate("ProjectSetup", " in", "Inches abbreviation with leading space")
        : QCoreApplication::translate("ProjectSetup", " mm", "Millimeters abbreviation with leading space");
    for (QNumEntry* field : { width, height, thickness, safeZ, retract, pocketLift })
        field->setSuffix(suffix);
}

ProjectSetupPictures ProjectSetupPictures::ForBackground(const QColor& window)
{
    InitDeviceWidgetsResources();
    const QString theme = window.lightnessF() < 0.5 ? QStringLiteral("_Dark") : QStringLiteral("_Light");
    const auto picture = [&theme](const char* name) {
        return QStringLiteral(":/res/graphics/") + QLatin1String(name) + theme + QStringLiteral(".png");
    };
    // The animations' light variants carry no suffix.
    const QString animationSuffix = theme == QStringLiteral("_Dark") ? theme : QString();
    const auto animation = [&animationSuffix](const char* name) {
        return QStringLiteral(":/res/graphics/") + QLatin1String(name) + animationSuffix
            + QStringLiteral(".webp");
    };
    ProjectSetupPictures p;
    p.stock = picture("imgPrjWizStockXYZIso");
    p.zZero[0] = picture("imgPrjWizZOriginTop");
    p.zZero[1] = picture("imgPrjWizZOriginBase");
    const char* origins[] = { "imgPrjWizOriginBL", "imgPrjWizOriginBR", "imgPrjWizOriginC",
        "imgPrjWizOriginTL", "imgPrjWizOriginTR" };
    for (int i = 0; i < 5; ++i)
        p.origin[i] = picture(origins[i]);
    p.animation[0] = animation("anmClearSafe");
    p.animation[1] = animation("anmClearFast");
    p.animation[2] = animation("anmClearPocket");
    return p;
}

QString ProjectSetupPictures::ZZero(int index) const
{
    return index >= 0 && index < 2 ? zZero[index] : QString();
}

QString ProjectSetupPictures::Origin(int index) const
{
    return index >= 0 && index < 5 ? origin[index] : QString();
}

QPixmap ProjectSetupPictures::Load(const QString& path, qreal devicePixelRatio)
{
    QPixmap pixmap(path);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}
