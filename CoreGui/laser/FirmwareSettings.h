#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

enum FirmwareSettingType : int
{
    FST_Bool = 0,
    FST_Integer = 1,
    FST_Decimal = 2,
    FST_Choice = 3,
    FST_Group = 4,
    FST_Text = 5,
};

// One row of a controller's settings editor. Grbl rows are keyed by the
// setting number, one bit of a mask setting by number * 65536 + bit.
struct FirmwareSettingInfo
{
    int id = 0;
    QString name;
    FirmwareSettingType type = FST_Group;
    double minimum = 0;
    double maximum = 0;
    double singleStep = 1;
    int decimals = 0;
    std::optional<double> reference;
    QList<QPair<int, QString>> options;
};

using FirmwareSettingsTable = QList<FirmwareSettingInfo>;
using FirmwareSettingValues = QMap<int, QVariant>;

void FillGrblSettingsTable(FirmwareSettingsTable& table);
void FillMarlinSettingsTable(FirmwareSettingsTable& table);

// "$n=value" settings as the reply parser collected them, to typed editor values.
void ConvertGrblSettings(const QMap<int, float>& settings, FirmwareSettingValues& values);
// The "M503" report lines; fills the unit row (1) and the numeric rows.
void ParseMarlinSettings(FirmwareSettingValues& values, const QStringList& lines);

// The commands that write values back, in sending order, each ending in LF.
QList<QByteArray> GrblSettingsCommands(const FirmwareSettingValues& values);
// Without the closing "M500".
QList<QByteArray> MarlinSettingsCommands(const FirmwareSettingValues& values, int decimals);
