/*
 * Turns per-device JSON settings and editable G-code block templates into the commands sent to
 * controllers of several firmware flavours. SetDevice reads the flavour and then LoadOptions,
 * which copies settings into members and writes the resolved values back to the same JSON. Command
 * methods expand a named block through the template engine under engineMutex, using emit states
 * kept apart from the job's own so that one-off commands leave it alone. Init expects the device
 * and connection to be set beforehand, and starts the stream thread that Stop and SetCustomBlocks
 * later update. Edits to user blocks take effect once the definition reloads its defaults.
 */
#include "CoreGui/laser/Protocol_GCode_Custom.h"

#include "CoreGui/laser/Connection_Serial.h"
#include "CoreGui/laser/Protocol_GCode_Thread.h"
#include "CoreGui/laser/SplitJobAtDirectives.h"

#include "CoreGui/laser/CustomGCodeDefinition.h"
#include "CoreGui/laser/GCodeEmitState.h"
#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/GCodeStreamLink.h"
#include "CoreGui/laser/GCodeTemplateEngine.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"

#include <QCoreApplication>
#include <QMutexLocker>

namespace {

// Wraps the pointer without copying the text, so the argument must outlive the view. The string
// literals passed here do.
QLatin1StringView key(const char* k)
{
    return QLatin1StringView(k);
}

} // namespace

// Builds a usable object before any device is known: the flavour passed in selects the profile,
// and SetDevice later replaces both from the device's settings.
Protocol_GCode_Custom::Protocol_GCode_Custom(int flavor)
{
    profile.AllowComms = true;
    // Three separate states let a job, an expanded block and a single command each track modal
    // values without overwriting one another.
    jobEmitState = new GCodeEmitState;
    blockEmitState = new GCodeEmitState;
    commandEmitState = new GCodeEmitState;
    sScale = 1000.0f;
    homeOnConnect = false;
    enableUserFinish = false;
    // The engine has to exist first because the definition is constructed with a pointer to it.
    templateEngine = new GCodeTemplateEngine;
    customDefinition = new CustomGCodeDefinition(templateEngine);
    customDefinition->SetFlavor(flavor);
    // The profile depends on the flavour, so it is fetched after SetFlavor. This assignment
    // replaces the whole structure, including fields set earlier.
    profile = customDefinition->GetProfileSettings(customDefinition->Flavor());
    splitJobAtDirectives = SplitJobAtDirectives;
}

Protocol_GCode_Custom::~Protocol_GCode_Custom()
{
    delete jobEmitState;
    delete blockEmitState;
    delete commandEmitState;
    // The definition goes before the engine it was given, the reverse of the order of
    // construction.
    delete customDefinition;
    delete templateEngine;
}

int Protocol_GCode_Custom::Flavor() const
{
    return customDefinition->Flavor();
}

QString Protocol_GCode_Custom::GetFlavorKey(int id)
{
    return GCodeFlavorKey(id);
}

bool Protocol_GCode_Custom::IsMetricUnits()
{
    return theApp.designUnits.type == 0 || theApp.designUnits.type == 1;
}

// Needs a non-null device, which callers check. A device with no stored flavour is treated as
// "grbl".
void Protocol_GCode_Custom::ReadFlavorFromDevice()
{
    QString key = QStringLiteral("grbl");
    ReadJsonString(device->Settings, QLatin1StringView("GCodeFlavor"), key);
    customDefinition->SetFlavor(GCodeFlavorFromKey(key));
    // Asks the definition for its flavour instead of reusing the parsed key, so the profile
    // matches what the definition holds.
    profile = customDefinition->GetProfileSettings(customDefinition->Flavor());
}

// Passing null detaches the device. LoadOptions then returns at once, so the options and flavour
// of the previous device stay in the members.
void Protocol_GCode_Custom::SetDevice(UserDeviceDef* d)
{
    if (d) {
        device = d;
        // The flavour must be known before LoadOptions runs, because the jog defaults and the
        // fallback file extension are taken from it.
        ReadFlavorFromDevice();
        pollStatus = device->PositionTimerEnable;
    } else {
        device = nullptr;
    }
    LoadOptions();
}

void Protocol_GCode_Custom::LoadDeviceSettings()
{
    Protocol_GCode_Base::LoadDeviceSettings();
    LoadOptions();
    if (device) ReadFlavorFromDevice();
    QMutexLocker lock(&engineMutex);
    // Three power decimals keep small steps apart: 0.125 stays 0.125, where one decimal would
    // leave 0.1. The Smoothie branch leaves axisDecimals as it was.
    if (Flavor() == Flavor_Smoothie) {
        templateEngine->powerDecimals = 3;
    } else {
        templateEngine->axisDecimals = 3;
        templateEngine->powerDecimals = 1;
    }
}

// Each setting is read over a preset value, which stands as the default when the key is absent.
// The results are then written back, so the device's JSON ends up holding explicit values for the
// keys listed at the end. The lock is held throughout because the template engine and block
// definition change along with the members.
void Protocol_GCode_Custom::LoadOptions()
{
    if (!device) return;
    QMutexLocker lock(&engineMutex);
    QJsonObject& s = device->Settings;

    // The flavour supplies the jog defaults and a stored key overrides them. A Marlin device thus
    // starts with continuous jog off, but its settings can turn it on for a single axis.
    continuousJogXY = continuousJogZ = continuousJogA = SupportsJogCommand();
    ReadJsonBool(s, key("SupportsContinuousJogXY"), continuousJogXY);
    ReadJsonBool(s, key("SupportsContinuousJogZ"), continuousJogZ);
    ReadJsonBool(s, key("SupportsContinuousJogA"), continuousJogA);

    ReadJsonBool(s, key("DwellIsMilliseconds"), dwellIsMilliseconds);
    ReadJsonBool(s, key("SupportsG53"), supportsG53);
    ReadJsonBool(s, key("EnableQPulse"), enableQPulse);
    // The member is stored as a number while the JSON helper fills a bool, so the value goes
    // through a local and comes back as 0 or 1.
    bool fetch = allowSettingsFetch != 0;
    ReadJsonBool(s, key("AllowSettingsFetch"), fetch);
    allowSettingsFetch = fetch ? 1 : 0;
    ReadJsonBool(s, key("SupportsAirAssistPower"), supportsAirAssistPower);
    ReadJsonFloat(s, key("AirPowerMax"), airPowerMax);
    // Zero or a negative maximum is replaced by 100, and the corrected value is what gets saved
    // further down.
    if (airPowerMax <= 0) airPowerMax = 100.0f;
    toolStateIsAutomatic = false;

    QString commentChars = QStringLiteral(";");
    ReadJsonString(s, key("CommentChars"), commentChars);
    // The first character opens a comment and an optional second one closes it: "()" gives '(' and
    // ')', while ";" gives ';' and a null close character. An empty setting keeps ';' as the
    // opener.
    commentOpen = QLatin1Char(';');
    commentClose = QChar();
    if (commentChars.size() >= 1) commentOpen = commentChars[0];
    if (commentChars.size() >= 2) commentClose = commentChars[1];

    QString escapeChar = QStringLiteral("^");
    ReadJsonString(s, key("EscapeChar"), escapeChar);

    ReadJsonBool(s, key("SuppressComments"), suppressComments);
    ReadJsonBool(s, key("VerboseOutput"), verboseOutput);
    ReadJsonBool(s, key("SaveSingleFile"), saveSingleFile);
    // Comes after the comment characters and the suppress flag have been read, since the engine is
    // handed their current values here.
    templateEngine->SetOptions(commentOpen, commentClose, suppressComments, negativeWorkspace);

    // Starts from false, not from the member, so a device without the key does not inherit the
    // value of the one loaded before it.
    bool variablePower = false;
    ReadJsonBool(s, key("VariableLaserPower"), variablePower);
    variableLaserPower = variablePower ? 1 : 0;

    // Cleared before reading so that blocks customised for a previously selected device cannot
    // linger when this one has none.
    customDefinition->userBlocks.clear();
    ReadJsonVariantMap(s, key("GCodeBlocks"), customDefinition->userBlocks);

    ReadJsonBool(s, key("OutputToolChange"), outputToolChange);
    ReadJsonBool(s, key("HasToolLengthProbe"), hasToolLengthProbe);
    ReadJsonBool(s, key("HasATC"), hasATC);
    ReadJsonBool(s, key("HasCoolant"), hasCoolant);
    ReadJsonBool(s, key("HasAir"), hasAir);
    ReadJsonBool(s, key("HasVacuum"), hasVacuum);
    ReadJsonBool(s, key("SpindleManualCtrl"), spindleManualCtrl);
    ReadJsonBool(s, key("AbortVacOff"), abortVacOff);
    ReadJsonBool(s, key("AbortCoolantOff"), abortCoolantOff);

    enableQPulse = false;
    ReadJsonBool(s, key("EnableQPulse"), enableQPulse);
    QString extension;
    ReadJsonString(s, key("SaveFileExtension"), extension);
    // An unset extension falls back to the flavour's own, and that choice is saved, so
    // GetOutputFileExtensions later finds it in the settings.
    if (extension.isEmpty()) extension = profile.SaveFileExtension;

    WriteJsonBool(s, key("DwellIsMilliseconds"), dwellIsMilliseconds);
    WriteJsonBool(s, key("ToolStateIsAutomatic"), false);
    WriteJsonString(s, key("CommentChars"), commentChars);
    WriteJsonString(s, key("EscapeChar"), escapeChar);
    WriteJsonBool(s, key("SuppressComments"), suppressComments);
    WriteJsonBool(s, key("SaveSingleFile"), saveSingleFile);
    WriteJsonBool(s, key("VerboseOutput"), verboseOutput);
    WriteJsonBool(s, key("VariableLaserPower"), variableLaserPower != 0);
    WriteJsonBool(s, key("EnableQPulse"), enableQPulse);
    WriteJsonBool(s, key("OutputToolChange"), outputToolChange);
    WriteJsonBool(s, key("HasATC"), hasATC);
    WriteJsonBool(s, key("HasCoolant"), hasCoolant);
    WriteJsonBool(s, key("HasAir"), hasAir);
    WriteJsonBool(s, key("HasVacuum"), hasVacuum);
    WriteJsonBool(s, key("SpindleManualCtrl"), spindleManualCtrl);
    WriteJsonBool(s, key("AbortVacOff"), abortVacOff);
    WriteJsonBool(s, key("AbortCoolantOff"), abortCoolantOff);
    WriteJsonBool(s, key("HasToolLengthProbe"), hasToolLengthProbe);
    WriteJsonString(s, key("SaveFileExtension"), extension);
    WriteJsonBool(s, key("SupportsG53"), supportsG53);
    WriteJsonBool(s, key("AllowSettingsFetch"), allowSettingsFetch != 0);
    WriteJsonBool(s, key("SupportsAirAssistPower"), supportsAirAssistPower);
    WriteJsonFloat(s, key("AirPowerMax"), airPowerMax);
    WriteJsonBool(s, key("Laser2_OnlyOneAtOnce"), true);

    // Runs last, once userBlocks holds this device's blocks. The other places that change
    // userBlocks also finish with LoadDefaults.
    customDefinition->LoadCustomGCodeDefaults();
    customDefinition->LoadDefaults(false);
}

// Both the flavour's profile and the device must permit communication. A missing device or key
// counts as permission, so the profile alone then decides.
bool Protocol_GCode_Custom::AllowComms()
{
    bool allowed = true;
    if (device) ReadJsonBool(device->Settings, key("AllowComms"), allowed);
    return profile.AllowComms && allowed;
}

// Call this after SetDevice: without a device the connection is stored but no port settings are
// read or applied.
void Protocol_GCode_Custom::SetConnection(Connection* c)
{
    // Stored before the checks, so a null argument clears the old connection and a refused one is
    // still remembered.
    connection = c;
    if (!connection || !AllowComms() || !device) return;
    QJsonObject& s = device->Settings;
    ReadJsonInt(s, key("BaudRate"), baudRate);
    ReadJsonBool(s, key("EnableDTR"), enableDTR);
    ReadJsonBool(s, key("IsTextBased"), isTextBased);
    ReadJsonString(s, key("TargetPort"), targetPort);
    ReadJsonBool(s, key("UseHardwareFlow"), useHardwareFlow);
    ReadJsonInt(s, key("TargetBufferSize"), targetBufferSize);
    // Only a serial connection receives these values. For another type the cast yields null and
    // the settings remain in this object's members.
    if (auto* serial = qobject_cast<Connection_Serial*>(connection)) {
        serial->baudRate = baudRate;
        serial->enableDTR = enableDTR;
        serial->isTextBased = isTextBased;
        serial->useHardwareFlow = useHardwareFlow;
        // An empty stored port leaves the connection's current target port untouched.
        if (!targetPort.isEmpty()) serial->SetTargetPort(targetPort);
    }
}

// Device settings are loaded even when there is no connection, in which case the result is false.
// A flavour for which no stream thread is created still returns true.
bool Protocol_GCode_Custom::Init()
{
    LoadDeviceSettings();
    if (!connection) return false;
    if (Protocol_GCode_Thread* thread = CreateStreamThread(this, Flavor())) {
        thread->allowSettingsFetch = allowSettingsFetch != 0;
        // The callbacks are installed before start(), since the new thread could need them as soon
        // as it runs. They capture this object, so it has to outlive the thread.
        thread->runToolProbe = [this](Protocol_GCode_Thread& t) { return RunJobToolProbe(t); };
        thread->resetOverrides = [this] { emit overridesReset(); };
        AttachStreamThread(thread);
        thread->start(QThread::HighPriority);
    }
    return true;
}

// A range test that relies on the order of the flavour constants: a new constant placed between
// these two joins the family, and with it gains the block sent by EndCommand.
bool Protocol_GCode_Custom::IsGrblFamily()
{
    const int f = Flavor();
    return f >= Flavor_Grbl && f <= Flavor_FluidNC;
}

bool Protocol_GCode_Custom::IsGrblFlavor() const
{
    const int f = Flavor();
    return f >= Flavor_Grbl && f <= Flavor_GerbilStm;
}

// Names the flavours one by one, unlike the range tests nearby, so a new flavour gets no jog
// command until it is added here. LoadOptions uses the answer as its default for continuous jog.
bool Protocol_GCode_Custom::SupportsJogCommand()
{
    const int f = Flavor();
    return f == Flavor_Grbl || f == Flavor_GrblHal || f == Flavor_FluidNC || f == Flavor_GerbilStm;
}

// Also decides whether RequestStatus sends its query, so changing this range affects status
// polling as well as tool probing.
bool Protocol_GCode_Custom::SupportsToolProbeSplit()
{
    const int f = Flavor();
    return f >= Flavor_Grbl && f <= Flavor_GerbilStm;
}

bool Protocol_GCode_Custom::HasFirmwareSettings()
{
    const int f = Flavor();
    return (f >= Flavor_Grbl && f <= Flavor_GerbilStm) || f == Flavor_Marlin;
}

// Needs a flavour that accepts offsets and an axis from -1 to 2. On Grbl, axis 2 is accepted and
// axis 3 refused.
bool Protocol_GCode_Custom::CanZeroAxis(int axis)
{
    const int f = Flavor();
    const bool offsets = (f >= Flavor_Grbl && f <= Flavor_GerbilStm) || f == Flavor_Marlin || f == Flavor_RRF
        || f == Flavor_RRFHttp;
    return offsets && axis >= -1 && axis <= 2;
}

// The count follows the templates: defining an "alt_tool_on" block is what makes a second tool
// appear.
int Protocol_GCode_Custom::GetToolCount()
{
    QMutexLocker lock(&engineMutex);
    return templateEngine->HasBlock(QStringLiteral("alt_tool_on")) ? 2 : 1;
}

// Both blocks are required, so firing is not offered when there is no block to switch it off
// again.
bool Protocol_GCode_Custom::CanFire()
{
    QMutexLocker lock(&engineMutex);
    return templateEngine->HasBlock(QStringLiteral("fire_on"))
        && templateEngine->HasBlock(QStringLiteral("fire_off"));
}

// The device's stored rate wins and refreshes the member. With no device or no stored key, the
// last known rate is returned.
int Protocol_GCode_Custom::GetBaudRate()
{
    if (device) ReadJsonInt(device->Settings, key("BaudRate"), baudRate);
    return baudRate;
}

void Protocol_GCode_Custom::SetBaudRate(int rate)
{
    baudRate = rate;
    if (device) WriteJsonInt(device->Settings, key("BaudRate"), rate);
}

// Reading also updates the member, and FireOnCommand scales with that member without consulting
// the settings itself.
float Protocol_GCode_Custom::GetSScale()
{
    if (device) ReadJsonFloat(device->Settings, key("S_Scale"), sScale);
    return sScale;
}

void Protocol_GCode_Custom::SetSScale(float value)
{
    sScale = value;
    if (device) WriteJsonFloat(device->Settings, key("S_Scale"), value);
}

bool Protocol_GCode_Custom::GetUserOrigin(float xy[2])
{
    xy[0] = userOriginX;
    xy[1] = userOriginY;
    return true;
}

// The flavour key stored on the device takes precedence over the loaded flavour, so a selection
// that has been saved but not yet applied already counts.
bool Protocol_GCode_Custom::OffersLineEndingOption()
{
    int f = Flavor();
    if (device) {
        QString k;
        if (ReadJsonString(device->Settings, key("GCodeFlavor"), k)) f = GCodeFlavorFromKey(k);
    }
    return f != Flavor_WeCreatHttp && f != Flavor_RRFHttp;
}

// Expands one block from a freshly reset state, so the text does not depend on earlier commands.
// The lock spans both reset and emit because blockEmitState is shared by every caller.
QByteArray Protocol_GCode_Custom::ExpandBlock(const char* name)
{
    QMutexLocker lock(&engineMutex);
    blockEmitState->Reset();
    QByteArray out;
    templateEngine->EmitBlock(QString::fromLatin1(name), out, *blockEmitState, false);
    return out;
}

QByteArray Protocol_GCode_Custom::FireOnCommand(float percent)
{
    QMutexLocker lock(&engineMutex);
    commandEmitState->Reset();
    // Converts a percentage to the controller's power scale: 25 percent at a scale of 1000 gives
    // 250.
    commandEmitState->SetPower(percent / 100.0f * sScale);
    QByteArray out;
    templateEngine->EmitBlock(QStringLiteral("fire_on"), out, *commandEmitState, false);
    return out;
}

QByteArray Protocol_GCode_Custom::ToolOnCommand(float value)
{
    QMutexLocker lock(&engineMutex);
    commandEmitState->Reset();
    // Takes the power as already scaled, unlike FireOnCommand, so 250 here means 250 and not a
    // percentage.
    commandEmitState->SetPower(value);
    QByteArray out;
    templateEngine->EmitBlock(QStringLiteral("tool_on"), out, *commandEmitState, false);
    return out;
}

QByteArray Protocol_GCode_Custom::FireOffCommand()
{
    return ExpandBlock("fire_off");
}
QByteArray Protocol_GCode_Custom::ToolOffCommand()
{
    return ExpandBlock("tool_off");
}
QByteArray Protocol_GCode_Custom::AirOffCommand()
{
    return ExpandBlock("air_off");
}
QByteArray Protocol_GCode_Custom::AirOnCommand()
{
    return ExpandBlock("air_on");
}
// Yields empty bytes when the machine has no coolant. Stop can append that harmlessly, and
// SendRawCommand refuses to send it. The vacuum pair follows the same rule.
QByteArray Protocol_GCode_Custom::CoolantOffCommand()
{
    return hasCoolant ? ExpandBlock("coolant_off") : QByteArray();
}
QByteArray Protocol_GCode_Custom::CoolantOnCommand()
{
    return hasCoolant ? ExpandBlock("coolant_on") : QByteArray();
}
QByteArray Protocol_GCode_Custom::VacuumOffCommand()
{
    return hasVacuum ? ExpandBlock("vacuum_off") : QByteArray();
}
QByteArray Protocol_GCode_Custom::VacuumOnCommand()
{
    return hasVacuum ? ExpandBlock("vacuum_on") : QByteArray();
}
QByteArray Protocol_GCode_Custom::HomeCommand()
{
    return ExpandBlock("home");
}
// The argument is ignored, so every kind of abort sends the same block.
QByteArray Protocol_GCode_Custom::AbortCommand(int)
{
    return ExpandBlock("abort");
}
QByteArray Protocol_GCode_Custom::ToolCommand(bool on)
{
    return ExpandBlock(on ? "tool_on" : "tool_off");
}
QByteArray Protocol_GCode_Custom::AirCommand(bool on)
{
    return ExpandBlock(on ? "air_on" : "air_off");
}
QByteArray Protocol_GCode_Custom::GetPositionCommand()
{
    return ExpandBlock("get_pos");
}
QByteArray Protocol_GCode_Custom::GetStatusCommand()
{
    return ExpandBlock("get_status");
}
QByteArray Protocol_GCode_Custom::PauseCommand()
{
    return ExpandBlock("pause");
}
QByteArray Protocol_GCode_Custom::ResumeCommand()
{
    return ExpandBlock("resume");
}

QByteArray Protocol_GCode_Custom::EndCommand()
{
    if (!IsGrblFamily()) return QByteArray();
    QMutexLocker lock(&engineMutex);
    QByteArray out;
    // Uses jobEmitState without resetting it, unlike ExpandBlock, so the closing text is written
    // against the state the job has built up.
    templateEngine->EmitBlock(QStringLiteral("end_cmd"), out, *jobEmitState, false);
    return out;
}

// Reduces a block to the bare command by removing one trailing newline and a comment. With ";" as
// the comment setting, "G20 ; inch" becomes "G20".
QByteArray Protocol_GCode_Custom::ModalCommand(const char* block)
{
    QByteArray command = ExpandBlock(block);
    if (command.endsWith('\n')) command.chop(1);
    if (device) {
        QString chars;
        ReadJsonString(device->Settings, key("CommentChars"), chars);
        if (!chars.isEmpty() && command.contains(chars.toLatin1())) {
            command = command.left(command.indexOf(chars.at(0).toLatin1())).trimmed();
        }
    }
    return command;
}

QByteArray Protocol_GCode_Custom::ImperialModalCommand()
{
    return ModalCommand("imperial_modal");
}
QByteArray Protocol_GCode_Custom::MetricModalCommand()
{
    return ModalCommand("metric_modal");
}

// False means the flavour is not polled this way. True means the query was issued, not that a
// reply arrived.
bool Protocol_GCode_Custom::RequestStatus()
{
    if (!SupportsToolProbeSplit()) return false;
    // Grbl treats '?' as a real-time character and acts on it without a line ending, so none is
    // added.
    SendCommandWithTimeout("?", false);
    return true;
}

void Protocol_GCode_Custom::RunOnConnectCommands()
{
    QByteArray out;
    {
        QMutexLocker lock(&engineMutex);
        commandEmitState->Reset();
        templateEngine->EmitBlock(QStringLiteral("on_connect"), out, *commandEmitState, false);
    }
    if (!out.isEmpty()) SendRawCommand(out, false);
}

bool Protocol_GCode_Custom::SendRawCommand(const QByteArray& line, bool wait)
{
    // An expansion that produced nothing ends here, which lets callers pass on an unconfigured
    // block without checking it.
    if (line.isEmpty()) return false;
    const int f = Flavor();
    // Smoothie gets an extra newline on every command, so callers must not add one on its behalf.
    if (f == Flavor_Smoothie) return Protocol_GCode_Base::SendRawCommand(line + '\n', wait);
    // For these two flavours a lone newline is dropped and reported as not sent.
    if ((f == Flavor_Marlin || f == Flavor_RRF) && line == "\n") return false;
    return Protocol_GCode_Base::SendRawCommand(line, wait);
}

// Builds the accessory lines and hands them to the stream thread before the base class stops the
// job, since the thread needs them by then. With no stream thread they are discarded. An accessory
// the machine lacks adds nothing even if its abort flag is set.
bool Protocol_GCode_Custom::Stop(int arg)
{
    // The accessories go off once the controller is reset; sent now they
    // would be lost in the reset.
    QByteArray closing;
    if (abortVacOff) closing += VacuumOffCommand();
    if (abortCoolantOff) closing += CoolantOffCommand();
    if (streamThread) streamThread->SetStopClosingLines(closing);
    return Protocol_GCode_Base::Stop(arg);
}

// Puts the device's extension first: "nc" gives nc, gc, g, gcode, txt, ngc. The call also has a
// side effect, recording that extension as LastExportExt in the settings.
QStringList Protocol_GCode_Custom::GetOutputFileExtensions()
{
    QStringList list { "gc", "g", "gcode", "txt", "nc", "ngc" };
    if (!device) return list;
    QString ext;
    ReadJsonString(device->Settings, key("SaveFileExtension"), ext);
    if (!ext.isEmpty()) {
        WriteJsonString(device->Settings, key("LastExportExt"), ext);
        // Removing the old entry first prevents a duplicate. The match is case-sensitive, so "NC"
        // would be listed alongside "nc".
        list.removeAll(ext);
        list.prepend(ext);
    }
    return list;
}

bool Protocol_GCode_Custom::IsBlockAtDefault(const QString& name)
{
    QMutexLocker lock(&engineMutex);
    const auto it = templateEngine->blocks.constFind(name);
    // A name the engine does not know counts as unchanged, so callers need not check that the
    // block exists.
    return it == templateEngine->blocks.cend() || it->source == it->defaultText;
}

// Stores the text as given, even when it equals the default. SetCustomBlocks, by contrast, filters
// such entries out.
void Protocol_GCode_Custom::SetBlockText(const QString& name, const QString& text)
{
    QMutexLocker lock(&engineMutex);
    customDefinition->userBlocks.insert(name, text);
    if (device) WriteJsonVariantMap(device->Settings, key("GCodeBlocks"), customDefinition->userBlocks);
    customDefinition->LoadDefaults(false);
}

// Replaces the whole set of custom blocks, keeping just real changes: a block the engine knows is
// dropped when its text is empty or equals the default. Names unknown to the engine are kept even
// when empty.
void Protocol_GCode_Custom::SetCustomBlocks(QVariantMap blocks)
{
    QMutexLocker lock(&engineMutex);
    QStringList dropped;
    for (auto it = blocks.cbegin(); it != blocks.cend(); ++it) {
        const QString text = it.value().toString();
        const auto block = templateEngine->blocks.constFind(it.key());
        if (block != templateEngine->blocks.cend()
            && (text.isEmpty() || text.toLatin1() == block->defaultText))
            dropped.append(it.key());
    }
    // Removal waits until the loop above has finished, because erasing from the map while walking
    // it would invalidate the iterator.
    for (const QString& name : dropped)
        blocks.remove(name);
    // Dropped names count too: going back to the default also changes the command, so the thread
    // must be told.
    const bool metric
        = blocks.contains(QStringLiteral("metric_modal")) || dropped.contains(QStringLiteral("metric_modal"));
    const bool imperial = blocks.contains(QStringLiteral("imperial_modal"))
        || dropped.contains(QStringLiteral("imperial_modal"));
    customDefinition->userBlocks = blocks;
    if (device) WriteJsonVariantMap(device->Settings, key("GCodeBlocks"), blocks);
    customDefinition->LoadDefaults(false);
    if (streamThread) {
        // Expanded after LoadDefaults so the thread receives the new text. ExpandBlock locks
        // engineMutex again while it is held here, so the mutex has to stay recursive.
        if (metric) streamThread->SetMetricModalCommand(MetricModalCommand());
        if (imperial) streamThread->SetImperialModalCommand(ImperialModalCommand());
    }
}

// Describes the editable settings for a user interface. An option's Name must match the JSON key
// that LoadOptions reads, or the edited value would never reach the protocol.
QList<ProtocolOption> Protocol_GCode_Custom::GetOptionTable()
{
    QList<ProtocolOption> table;
    // Returns a reference into the list, which a later append may invalidate by reallocating.
    // Finish filling in one option before adding the next.
    auto add
        = [&](int kind, const char* name, int type, const char* label, const char* tip) -> ProtocolOption& {
        ProtocolOption o;
        o.ApplicationKind = kind;
        o.Name = QString::fromLatin1(name);
        o.Type = type;
        // The label arrives as a variable, so translation tools cannot find it here.
        // QT_TRANSLATE_NOOP at each call marks the literal, and its context must equal this
        // class's name for the lookup to succeed.
        o.Label = tr(label);
        o.ToolTip = tr(tip);
        table.append(o);
        return table.last();
    };
    const QString allowed = QStringLiteral(";()!@#%^&");

    ProtocolOption& dwell
        = add(255, "DwellIsMilliseconds", 1, QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Dwell Units"),
            QT_TRANSLATE_NOOP(
                "Protocol_GCode_Custom", "Should dwell times be output as seconds or milliseconds?"));
    dwell.ChoiceLabels = { tr("seconds"), tr("milliseconds") };
    dwell.ChoiceValues = { false, true };
    dwell.Unread = 1;
    ProtocolOption& comment
        = add(255, "CommentChars", 2, QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Comment Characters"),
            QT_TRANSLATE_NOOP("Protocol_GCode_Custom",
                "Specify the start and end comment characters, such as ; or ()\nOnly the following are "
                "valid: ;()!@#%^&"));
    comment.AllowedChars = allowed;
    // Two characters at most, matching the opening and closing pair that LoadOptions picks out.
    comment.MaxLength = 2;
    ProtocolOption& escape
        = add(255, "EscapeChar", 2, QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Escape Character"),
            QT_TRANSLATE_NOOP("Protocol_GCode_Custom",
                "Specify the start and end escape character, such as ; ( or )\nOnly the following are valid: "
                ";()!@#%^&"));
    escape.AllowedChars = allowed;
    escape.MaxLength = 1;
    add(255, "SuppressComments", 0, QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Suppress Comments"),
        QT_TRANSLATE_NOOP(
            "Protocol_GCode_Custom", "Check this box to remove all comments from the G-code output"));
    add(255, "VerboseOutput", 0, QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Verbose Output"),
        QT_TRANSLATE_NOOP(
            "Protocol_GCode_Custom", "Check this box to output all modal G-code states such as G0/G1"));
    ProtocolOption& ext
        = add(255, "SaveFileExtension", 2, QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Save File Extension"),
            QT_TRANSLATE_NOOP("Protocol_GCode_Custom",
                "Custom or default file extension to use (without the .) when saving G-code files. Max "
                "length: 8 characters"));
    // Leaving the dot out of the allowed set keeps the value in the bare form that
    // GetOutputFileExtensions compares with its list.
    ext.AllowedChars = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    ext.MaxLength = 8;
    add(255, "SaveSingleFile", 0, QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Save to Single File"),
        QT_TRANSLATE_NOOP("Protocol_GCode_Custom",
            "Check this box to always output all operations to a single G-code file.\nOtherwise export "
            "dialog will be shown."));
    add(1, "ToolStateIsAutomatic", 0, QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Tool State Automatic"),
        QT_TRANSLATE_NOOP("Protocol_GCode_Custom",
            "Check this box if the device automatically enables/disables the tool based on movement"));
    add(1, "VariableLaserPower", 0, QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Variable Laser Power"),
        QT_TRANSLATE_NOOP(
            "Protocol_GCode_Custom", "Check this box if the device supports variable laser power"));
    add(1, "SupportsAirAssistPower", 0,
        QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Variable Air Assist Power"),
        QT_TRANSLATE_NOOP("Protocol_GCode_Custom",
            "Check this box if the device supports setting the air assist power.\nAdd the {air_power} "
            "variable to your Air On block, such as M8 S{air_power}"));
    ProtocolOption& air
        = add(1, "AirPowerMax", 4, QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Air Assist Max Value"),
            QT_TRANSLATE_NOOP("Protocol_GCode_Custom",
                "The value that 100% air assist power maps to, such as 255 for M106 fan control.\nLeave at "
                "100 to emit the percentage unchanged."));
    // Refers to another option by its Name, so renaming that option means changing this string as
    // well. The vacuum and coolant abort options are tied to their accessories in the same way.
    air.EnabledBy = { QStringLiteral("SupportsAirAssistPower") };
    air.ValueKind = 1;
    // Keeps the editor above zero, in line with LoadOptions, which turns zero or less into 100.
    air.Minimum = 1;
    air.Maximum = 1000;
    air.UnitsMode = 3;
    add(1, "EnableQPulse", 0, QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Enable Q-Pulse Options"),
        QT_TRANSLATE_NOOP("Protocol_GCode_Custom",
            "Check this box if the device supports Q-Pulse and Frequency options for the laser source"));
    // This Name is what the following tool options give as their Group, so the strings have to
    // stay identical.
    add(2, "ToolManagement", 5, QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Tool Management"),
        QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Options for controlling how tool changes are handled."));
    add(2, "OutputToolChange", 0, QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Output Tool Change"),
        QT_TRANSLATE_NOOP("Protocol_GCode_Custom",
            "Check this box if the machine supports tool change commands.\nThis includes manual tool change "
            "pauses.\nThey will be suppressed entirely if not."))
        .Group
        = QStringLiteral("ToolManagement");
    add(2, "HasATC", 0, QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Has Automatic Tool Changer"),
        QT_TRANSLATE_NOOP(
            "Protocol_GCode_Custom", "Check this box if the machine has an automatic tool changer."))
        .Group
        = QStringLiteral("ToolManagement");
    add(2, "HasToolLengthProbe", 0, QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Has Tool Length Probe"),
        QT_TRANSLATE_NOOP("Protocol_GCode_Custom",
            "Check this box if the machine has a tool length probe and the corresponding G-code should be "
            "emitted after a tool change."))
        .Group
        = QStringLiteral("ToolManagement");
    add(2, "SpindleManualCtrl", 0, QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Spindle Manual Start / Stop"),
        QT_TRANSLATE_NOOP("Protocol_GCode_Custom",
            "The spindle is not controlled by the device and must be started and stopped manually."));
    add(2, "AccessoryGroup", 5, QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Accessories"),
        QT_TRANSLATE_NOOP(
            "Protocol_GCode_Custom", "Optional features that can be enabled/disabled during a job"));
    add(2, "HasVacuum", 0, QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Has Vacuum"),
        QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Machine has a vacuum that can be controlled"))
        .Group
        = QStringLiteral("AccessoryGroup");
    add(2, "HasCoolant", 0, QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Has Coolant"),
        QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Machine has a coolant (mist or flood) option."))
        .Group
        = QStringLiteral("AccessoryGroup");
    add(2, "AbortAuxGroup", 5, QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "When Cancelling (Stopping) a Job"),
        QT_TRANSLATE_NOOP("Protocol_GCode_Custom",
            "Options to send vacuum and coolant stop commands when aborting a cnc job."));
    ProtocolOption& vac = add(2, "AbortVacOff", 0, QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Stop Vacuum"),
        QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Turn off vacuum when job is stopped by the user"));
    vac.EnabledBy = { QStringLiteral("HasVacuum") };
    vac.Group = QStringLiteral("AbortAuxGroup");
    ProtocolOption& cool
        = add(2, "AbortCoolantOff", 0, QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Stop Coolant"),
            QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Turn off coolant when job is stopped by the user"));
    cool.EnabledBy = { QStringLiteral("HasCoolant") };
    cool.Group = QStringLiteral("AbortAuxGroup");
    ProtocolOption& g53 = add(1, "SupportsG53", 0, "", "");
    // Set separately because this tr() call carries a note for translators. The note is part of
    // the lookup key, so editing it detaches existing translations.
    g53.Label = tr("Supports G53 command",
        "G53 is a machine command that may or may not be recognized and the label indicates whether to "
        "toggle it.");
    g53.ToolTip = tr("Control whether to allow the sending of a G53 command to the machine.",
        "Verbose tooltip description of a feature to disable sending the G53 machine command");
    add(255, "AllowSettingsFetch", 0,
        QT_TRANSLATE_NOOP("Protocol_GCode_Custom", "Fetch configuration on connect"),
        QT_TRANSLATE_NOOP("Protocol_GCode_Custom",
            "For GRBL machines this issues a $$ on connect to read machine settings. Disable if $$ isn't "
            "supported."));
    return table;
}
