// The controller settings editor's reads and writes for the custom protocol.
#include "CoreGui/laser/Protocol_GCode_Custom.h"

#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/Protocol_GCode_Thread.h"
#include "core/AppContext.h"

#include <QDir>
#include <QFile>
#include <QThread>

namespace {

// SettingsFamily sorts the flavours into these, and the show, read and write methods each switch
// on the result. GrblReadOnlyTable is read and written by the same code as GrblSettings; it
// differs only in ShowFirmwareSettings, which leaves its table empty.
enum Family
{
    NoSettings,
    GrblSettings,
    GrblReadOnlyTable,
    MarlinSettings
};

Family SettingsFamily(int flavor)
{
    switch (flavor) {
    case Flavor_Grbl:
    case Flavor_GrblM3:
    case Flavor_GrblHal:
    case Flavor_FluidNC:
        return GrblSettings;
    case Flavor_GerbilStm:
        return GrblReadOnlyTable;
    case Flavor_Marlin:
    case Flavor_RRF:
        return MarlinSettings;
    default:
        return NoSettings;
    }
}

} // namespace

void Protocol_GCode_Custom::ShowFirmwareSettings(FirmwareSettingsTable& table)
{
    table.clear();
    switch (SettingsFamily(Flavor())) {
    case GrblSettings:
        FillGrblSettingsTable(table);
        break;
    case MarlinSettings:
        FillMarlinSettingsTable(table);
        break;
    default:
        break;
    }
}

void Protocol_GCode_Custom::WaitWhileBusy()
{
    // Waits at most 10 x 50 ms, half a second, on the calling thread; after that the caller goes
    // on even if the device is still busy.
    for (int i = 0; i < 10 && IsBusy(); ++i)
        QThread::msleep(50);
}

bool Protocol_GCode_Custom::ReportsInches()
{
    // Sends nothing: it looks up the number the stream thread already holds, so without a thread
    // or a known $13 the answer is false.
    float value = 0.0f;
    return StreamThread() && StreamThread()->FirmwareSetting(13, value) && value > 0.0f;
}

bool Protocol_GCode_Custom::ReadFirmwareSettings(FirmwareSettingValues& values)
{
    if (!Thread()) return false;
    switch (SettingsFamily(Flavor())) {
    case GrblSettings:
    case GrblReadOnlyTable:
        return ReadGrblSettings(values);
    case MarlinSettings:
        return ReadMarlinSettings(values);
    default:
        return false;
    }
}

bool Protocol_GCode_Custom::ReadGrblSettings(FirmwareSettingValues& values)
{
    WaitWhileBusy();
    if (!SendCommandWithTimeout(QByteArrayLiteral("$$\n"), true)) return false;
    // Numbers missing from this reply keep the values of an earlier one.
    const QMap<int, float> settings = Thread()->FirmwareSettings();
    // Cleared only after the command has succeeded, so a failed read leaves the caller's values as
    // they were.
    values.clear();
    ConvertGrblSettings(settings, values);
    return true;
}

bool Protocol_GCode_Custom::ReadMarlinSettings(FirmwareSettingValues& values)
{
    Protocol_GCode_Thread* t = Thread();
    WaitWhileBusy();
    // Emptied before capturing is switched on, so the report starts with the replies to this
    // command.
    t->capturedReplies.clear();
    t->captureReplies = true;
    if (!SendCommandWithTimeout(QByteArrayLiteral("M503 S0\n"), true)) {
        t->captureReplies = false;
        return false;
    }
    QThread::msleep(50);
    const QByteArray report = t->capturedReplies;
    const QString folder = settingsDir.isEmpty() ? theApp.settingsDir : settingsDir;
    if (!folder.isEmpty()) {
        QFile file(QDir(folder).filePath(QStringLiteral("Marlin_M503_name.gcode")));
        // The copy on disk is optional: a file that cannot be opened does not fail the read.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(report);
    }
    values.clear();
    // Entry 1 gets its placeholder before the parser runs, so the parser works on a map that
    // already has it.
    values.insert(1, QStringLiteral("unknown"));
    ParseMarlinSettings(values, QString::fromLatin1(report).split(QLatin1Char('\n')));
    return true;
}

bool Protocol_GCode_Custom::WriteFirmwareSettings(const FirmwareSettingValues& values)
{
    if (!Thread()) return false;
    QList<QByteArray> commands;
    switch (SettingsFamily(Flavor())) {
    case GrblSettings:
    case GrblReadOnlyTable:
        commands = GrblSettingsCommands(values);
        break;
    case MarlinSettings:
        commands = MarlinSettingsCommands(values, coordinateDecimals);
        // M500 stores the settings permanently, so it must come last. If an earlier command fails,
        // the loop below returns before reaching it and nothing is stored.
        commands.append(QByteArrayLiteral("M500\n"));
        break;
    default:
        return false;
    }
    // A failed write stops here; the settings already written stay applied.
    for (const QByteArray& command : commands)
        if (!SendCommandWithTimeout(command, true)) return false;
    return true;
}
