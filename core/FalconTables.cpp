#include "core/FalconTables.h"

const QMap<QString, FalconModel> FalconModelByName {
    { QStringLiteral("Creality Falcon A1 Pro"), 1 },
    { QStringLiteral("Creality Falcon A1C"), 2 },
    { QStringLiteral("Creality Falcon T1"), 3 },
};

const QMap<FalconModel, QString> FalconModelKeys {
    { 0, QString() },
    { 1, QStringLiteral("A1_Pro") },
    { 2, QStringLiteral("A1_C") },
    { 3, QStringLiteral("T1") },
};

// The machine's own spelling, "UNKONW" included.
const QMap<QString, FalconLaserSource> FalconLaserByType {
    { QStringLiteral("BLUE-20W-UNKONW"), 1 },
    { QStringLiteral("RED-1.2W-IR"), 2 },
    { QStringLiteral("RED-2W-IR"), 3 },
    { QStringLiteral("RED-20W-FIBER"), 4 },
    { QStringLiteral("BLUE-5W-DIODE"), 5 },
    { QStringLiteral("BLUE-10W-DIODE"), 6 },
    { QStringLiteral("BLUE-20W-DIODE"), 7 },
    { QStringLiteral("BLUE-40W-DIODE"), 8 },
    { QStringLiteral("PURPLE-5W-SOLID"), 9 },
    { QStringLiteral("MOPA-60W-MOPA"), 10 },
};

// Id order is not key order: the A1 source comes ahead of every T1 source.
const QMap<FalconLaserSource, QString> FalconLaserKeys {
    { 0, QString() },
    { 1, QStringLiteral("A1_Blue_20W") },
    { 2, QStringLiteral("T1_IR_1W") },
    { 3, QStringLiteral("T1_IR_2W") },
    { 4, QStringLiteral("T1_IR_20W") },
    { 5, QStringLiteral("T1_Blue_5W") },
    { 6, QStringLiteral("T1_Blue_10W") },
    { 7, QStringLiteral("T1_Blue_20W") },
    { 8, QStringLiteral("T1_Blue_40W") },
    { 9, QStringLiteral("T1_UV_5W") },
    { 10, QStringLiteral("T1_MOPA_60W") },
};

namespace {

QMap<QString, FalconLaserSource> InvertLaserKeys()
{
    QMap<QString, FalconLaserSource> byKey;
    for (auto it = FalconLaserKeys.constBegin(); it != FalconLaserKeys.constEnd(); ++it)
        byKey.insert(it.value(), it.key());
    return byKey;
}

} // namespace

// Built from the key table, which is defined above it in this file and
// therefore constructed first.
const QMap<QString, FalconLaserSource> FalconLaserByKey = InvertLaserKeys();

const QMap<QString, FalconFieldLens> FalconLensByName {
    { QStringLiteral("FLT_Red_Blue"), 1 },
    { QStringLiteral("FLT_Ultraviolet_F254"), 2 },
    { QStringLiteral("FLT_Ultraviolet_F130"), 3 },
};

FalconModel FalconModelFromName(const QString& reportedName)
{
    return FalconModelByName.value(reportedName, 0);
}

QString FalconModelKey(FalconModel model)
{
    return FalconModelKeys.value(model);
}

FalconLaserSource FalconLaserFromType(const QString& reportedType)
{
    return FalconLaserByType.value(reportedType, 0);
}

FalconLaserSource FalconLaserFromKey(const QString& key)
{
    return FalconLaserByKey.value(key, 0);
}

QString FalconLaserKey(FalconLaserSource source)
{
    return FalconLaserKeys.value(source);
}

FalconFieldLens FalconLensFromName(const QString& reportedLens)
{
    return FalconLensByName.value(reportedLens, 0);
}
