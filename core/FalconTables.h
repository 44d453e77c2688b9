#pragma once

#include <QMap>
#include <QString>

// Ids of what a Falcon engraver reports about itself, and the tables between
// the ids, the texts the machine sends and the keys kept in device settings.
// Texts match exactly, letter case included; a miss gives id 0 or the empty key.
using FalconModel = int;
using FalconLaserSource = int;
using FalconFieldLens = int;

extern const QMap<QString, FalconModel> FalconModelByName;
extern const QMap<FalconModel, QString> FalconModelKeys;
extern const QMap<QString, FalconLaserSource> FalconLaserByType;
extern const QMap<QString, FalconLaserSource> FalconLaserByKey;
extern const QMap<FalconLaserSource, QString> FalconLaserKeys;
extern const QMap<QString, FalconFieldLens> FalconLensByName;

FalconModel FalconModelFromName(const QString& reportedName);
QString FalconModelKey(FalconModel model);
FalconLaserSource FalconLaserFromType(const QString& reportedType);
FalconLaserSource FalconLaserFromKey(const QString& key);
QString FalconLaserKey(FalconLaserSource source);
FalconFieldLens FalconLensFromName(const QString& reportedLens);
