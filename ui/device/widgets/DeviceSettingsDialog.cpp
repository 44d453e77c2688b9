#include "ui/device/widgets/DeviceSettingsDialog.h"

#include "CoreGui/laser/CustomGCodeDefinition.h"
#include "CoreGui/laser/GCodeFeatureCheck.h"
#include "CoreGui/laser/GCodeTemplateEngine.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolDescriptor.h"
#include "app/Preferences.h"
#include "app/UiStyle.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "cnc/DigitsToInt.h"
#include "cnc/sim/JobTimeEstimator.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "geometry/DeviceAddress.h"
#include "machine/widgets/HomingAxisWidget.h"
#include "net/Core_Docs.h"
#include "ui/device/widgets/ChecklistEditDialog.h"
#include "ui/device/widgets/CustomGCodeConfig.h"
#include "ui/device/widgets/DeviceExtensionsTab.h"

#include <QDebug>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include "ui_DeviceSettingsDialog.h"

namespace {

QLatin1StringView Key(const char* name)
{
    return QLatin1StringView(name);
}

bool SettingBool(const QJsonObject& settings, const char* key, bool fallback)
{
    bool value = fallback;
    ReadJsonBool(settings, Key(key), value);
    return value;
}

int SettingInt(const QJsonObject& settings, const char* key, int fallback)
{
    int value = fallback;
    ReadJsonInt(settings, Key(key), value);
    return value;
}

// A stored value the dialog rewrites counts as changed when it is missing
// or differs, so that a first explicit value resets the link too.
bool Differs(const QJsonObject& settings, const char* key, const QJsonValue& value)
{
    return settings.value(QLatin1String(key)) != value;
}

} // namespace

DeviceSettingsDialog::DeviceSettingsDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::DeviceSettingsDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    sendEvent = [](unsigned type) { sendLaserEvent(type); };
    ui->tbIPAddress->setValidationCallback([](const QString& text) { return IsValidHostName(text); });
    ui->addressStatWidget->setStatus(tr("Invalid IP Address/Hostname"), StatusWidget::Warning);
    UnitInfo units;
    units.SetType(theApp.preferences ? theApp.preferences->GetUnits() : theApp.designUnits.type);
    (units.type < 2 ? ui->rbMmMin : ui->rbInMin)->setChecked(true);
    connect(ui->customCustomConfig, &CustomGCodeConfig::flavorChanged, this,
        &DeviceSettingsDialog::on_flavorChanged);
}

DeviceSettingsDialog::~DeviceSettingsDialog() = default;

void DeviceSettingsDialog::Send(unsigned type)
{
    if (sendEvent) sendEvent(type);
}

void DeviceSettingsDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        if (TheDocs) TheDocs->OpenDoc(QStringLiteral("DeviceSettings"));
        return;
    }
    QDialog::keyPressEvent(event);
}

bool DeviceSettingsDialog::WorkAreaEditable() const
{
    // The registered descriptors have no fixed work area; an unknown one
    // gives no size to edit.
    return protocol && FindProtocolDescriptor(protocol->GetName()) != nullptr;
}

void DeviceSettingsDialog::ConfigureSizeBoxes()
{
    const UnitInfo& units = theApp.designUnits;
    for (QDoubleSpinBox* spin : { ui->sbPageWidth, ui->sbPageHeight }) {
        units.SetDistanceSpinBox(spin, 10.0f, 15000.0f, 10.0f, 1);
        spin->setSuffix(QLatin1Char(' ') + units.abbreviation);
        spin->setEnabled(WorkAreaEditable());
    }
}

void DeviceSettingsDialog::ShowBaudRate(int rate)
{
    for (int i = 0; i < ui->cbBaudRate->count(); ++i)
        if (DigitsToInt(ui->cbBaudRate->itemText(i)) == rate) {
            ui->cbBaudRate->setCurrentIndex(i);
            return;
        }
}

void DeviceSettingsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (device && protocol) LoadDevice();
}

void DeviceSettingsDialog::LoadDevice()
{
    const QJsonObject& s = device->Settings;
    const bool network = device->IsNetworkConnection();
    const bool gcode = protocol->IsGCodeProtocol();

    unitsAtShow = theApp.designUnits.type;
    linkAtShow = theApp.currentDevice
        ? SettingBool(theApp.currentDevice->Settings, "LinkDesignAndControlUnits", true)
        : SettingBool(s, "LinkDesignAndControlUnits", true);
    ui->cbLinkUnits->setChecked(linkAtShow);
    setWindowTitle(tr("Device settings for %1").arg(device->DisplayName));

    ConfigureSizeBoxes();
    ui->sbPageWidth->setValue(device->Width * theApp.designUnits.distanceScale);
    ui->sbPageHeight->setValue(device->Height * theApp.designUnits.distanceScale);

    ui->cbEnableDTR->setChecked(SettingBool(s, "EnableDTR", false));
    ui->cbEnableDTR->setVisible(protocol->SupportsDTR());
    ui->cbEnableNewGrblJog->setChecked(SettingBool(s, "EnableGrblJCommand", true));
    ui->cbEnableNewGrblJog->setVisible(gcode && protocol->SupportsGrblJogCommand());
    if (gcode) {
        ui->swControllerStack->setCurrentWidget(ui->pgGCode);
        if (network) {
            ui->lblBaudRate->hide();
            ui->cbBaudRate->hide();
            ui->sbNetworkPort->setValue(SettingInt(s, "NetworkPort", 23));
        } else {
            ui->lblNetworkPort->hide();
            ui->sbNetworkPort->hide();
        }
        ui->cbPositionQuery->setChecked(device->PositionTimerEnable);
    } else {
        ui->lblNetworkPort->hide();
        ui->sbNetworkPort->hide();
    }
    useG0ForOverscan = protocol->SupportsOverscanG0() && SettingBool(s, "UseG0ForOverscan", false);
    forceSValueOutput = SettingBool(s, "ForceSValueOutput", false);
    ui->cbGCodeUseCRLF->setChecked(SettingBool(s, "GCodeUseCRLF", false));
    ui->cbGCodeUseCRLF->setVisible(protocol->SupportsCRLFOption());
    ui->cbEnableBoundsWarning->setChecked(SettingBool(s, "EnableBoundsCheck", true));
    ui->cbEnableBoundsWarning->setVisible(!protocol->HidesBoundsCheck());
    const bool sValue = protocol->HasCustomGCode() || protocol->SupportsSScale();
    ui->lblSRange->setVisible(sValue);
    ui->sbSValueMax->setVisible(sValue);
    if (sValue) ui->sbSValueMax->setValue(int(protocol->GetSScale()));
    const bool baud = protocol->SupportsBaudRate() && !network;
    ui->lblBaudRate->setVisible(baud);
    ui->cbBaudRate->setVisible(baud);
    if (protocol->SupportsBaudRate()) ShowBaudRate(protocol->GetBaudRate());
    ui->cbTransferMode->setCurrentIndex(SettingInt(s, "TransferMode", 0) == 0 ? 0 : 1);

    ui->sbTargetBuffer->setValue(SettingInt(s, "TargetBufferSize", 64));
    ui->cbTargetBufferOverride->setChecked(SettingBool(s, "TargetBufferOverride", false));
    SimMotionLimits limits;
    JobTimeEstimator::LoadSimSettings(limits, &s);
    ShowSimLimits(limits);
    ui->pbReadSimParams->setVisible(protocol->CanReadSimSettings());
    ui->cbChecklist->setChecked(SettingBool(s, "Checklist", false));
    ui->extensionsTab->SetDevice(device);
    ui->cbHardwareFlow->setChecked(SettingBool(s, "UseHardwareFlow", false));

    int startTab = 0;
    if (protocol->HasCustomGCode()) {
        ui->customCustomConfig->SetDevice(device, protocol);
        startTab = openCustomTab ? 1 : 0;
    } else if (ui->tpCustomGCode) {
        ui->twTabs->removeTab(ui->twTabs->indexOf(ui->tpCustomGCode));
        delete ui->tpCustomGCode;
        ui->tpCustomGCode = nullptr;
        ui->customCustomConfig = nullptr;
    }

    auto* homing = ui->homingAxis;
    homing->xyCorner = device->XYOrigin;
    homing->zEnd = device->ZOrigin;
    homing->xDirection = device->XDir;
    homing->yDirection = device->YDir;
    homing->zDirection = device->ZDir;
    homing->ReadDetectionFlags(s);
    homing->UpdateDisplay();

    ui->twTabs->setCurrentIndex(startTab);
    ui->pgGCode->setMinimumSize(ui->pgGCode->sizeHint());
    ui->grpControllerStacks->setMinimumSize(ui->grpControllerStacks->sizeHint());
    const QString error
        = theApp.uiStyle ? theApp.uiStyle->styleSheet(QStringLiteral("LabelError")) : QString();
    for (QLabel* label : { ui->lblSimInfo, ui->lblSimInfo2 })
        label->setStyleSheet(error);

    if (gcode && protocol->HasCustomGCode()) {
        BuildFeatureRequirements();
        if (requirements && !requirements->Evaluate() && openCustomTab) {
            const QStringList keys = requirements->MissingKeys();
            if (!keys.isEmpty() && !requirements->Missing(keys.first()).isEmpty() && ui->customCustomConfig) {
                // Once the tab's rows have their places.
                const QString block = requirements->Missing(keys.first()).first();
                QPointer<CustomGCodeConfig> page = ui->customCustomConfig;
                QTimer::singleShot(0, this, [page, block] {
                    if (page) page->ScrollToBlock(block);
                });
            }
        }
    }

    if (network) {
        ui->tbIPAddress->setTextChecked(device->Info);
        ui->addressStatWidget->setVisible(!IsValidHostName(ui->tbIPAddress->text()));
    } else {
        ui->lblIPAddress->hide();
        ui->tbIPAddress->hide();
        ui->addressStatWidget->hide();
    }
    adjustSize();
}

void DeviceSettingsDialog::SetDesignUnits(int type)
{
    UnitInfo& units = theApp.designUnits;
    const float width = float(ui->sbPageWidth->value()) / units.distanceScale;
    const float height = float(ui->sbPageHeight->value()) / units.distanceScale;
    units.SetType(type);
    ConfigureSizeBoxes();
    ui->sbPageWidth->setValue(width * units.distanceScale);
    ui->sbPageHeight->setValue(height * units.distanceScale);
}

void DeviceSettingsDialog::on_rbMmMin_clicked()
{
    SetDesignUnits(1);
}

void DeviceSettingsDialog::on_rbInMin_clicked()
{
    SetDesignUnits(3);
}

void DeviceSettingsDialog::on_flavorChanged(GCodeFlavor flavor)
{
    GCodeTemplateEngine engine;
    CustomGCodeDefinition definition(&engine);
    const FlavorProfileSettings defaults = definition.GetProfileSettings(int(flavor));
    ui->cbGCodeUseCRLF->setVisible(flavor != Flavor_WeCreatHttp && flavor != Flavor_RRFHttp);
    const bool sValue = protocol && (protocol->HasCustomGCode() || protocol->SupportsSScale());
    ui->lblSRange->setVisible(sValue);
    ui->sbSValueMax->setVisible(sValue);
    if (sValue) ui->sbSValueMax->setValue(int(protocol->GetSScale()));
    const bool network = device && device->IsNetworkConnection();
    if (protocol && protocol->SupportsBaudRate()) {
        ui->lblBaudRate->setVisible(!network);
        ui->cbBaudRate->setVisible(!network);
        ShowBaudRate(protocol->GetBaudRate());
    } else {
        ui->lblBaudRate->hide();
        ui->cbBaudRate->hide();
    }
    ui->cbTransferMode->setCurrentIndex(defaults.TransferMode == 0 ? 0 : 1);
    ui->sbTargetBuffer->setValue(defaults.TargetBufferSize);
}

void DeviceSettingsDialog::ShowSimLimits(const SimMotionLimits& limits)
{
    ui->sbMaxSpeedX->setValue(limits.MaxSpeedX);
    ui->sbMaxSpeedY->setValue(limits.MaxSpeedY);
    ui->sbMaxSpeedZ->setValue(limits.MaxSpeedZ);
    ui->sbAccelX->setValue(limits.MaxAccelX);
    ui->sbAccelY->setValue(limits.MaxAccelY);
    ui->sbAccelZ->setValue(limits.MaxAccelZ);
    ui->sbScanAccelX->setValue(limits.ScanAccelX);
    ui->sbScanAccelY->setValue(limits.ScanAccelY);
    ui->sbScanAccelZ->setValue(limits.ScanAccelZ);
    ui->sbRapidSpeed->setValue(limits.RapidSpeed);
    ui->sbCornerTolerance->setValue(limits.CornerTolerance);
    ui->sbCornerSpeed->setValue(limits.MinCornerSpeed);
    ui->sbCutSpeedScale->setValue(limits.SpeedFactor * 100.0f);
    ui->sbGlobalSpeedScale->setValue(limits.GlobalFactor * 100.0f);
}

void DeviceSettingsDialog::on_pbReadSimParams_clicked()
{
    if (!protocol) return;
    SimMotionLimits limits;
    if (!protocol->ReadSimSettings(limits)) {
        // Without a word the user would take the unchanged fields for the controller's.
        ShowWarning(tr("Read From Controller"),
            tr("The controller did not report its maximum rates and accelerations.\n"
               "Connect to the machine and wait until it is idle, then try again.\n"
               "The simulation settings are unchanged."),
            false, false, this);
        return;
    }
    ShowSimLimits(limits);
}

void DeviceSettingsDialog::on_pbChecklist_clicked()
{
    if (!device) return;
    // The edit waits for OK like every other field: the editor works on a
    // scratch record holding the text as edited so far.
    UserDeviceDef scratch;
    scratch.Checklist = checklist.value_or(device->Checklist);
    if (ChecklistEditDialog::EditDeviceChecklist(&scratch, this, runChecklist)) checklist = scratch.Checklist;
}

void DeviceSettingsDialog::on_tbIPAddress_lineEditChanged(bool isValid, KXLineEdit::Event)
{
    ui->addressStatWidget->setVisible(!isValid);
}

void DeviceSettingsDialog::BuildFeatureRequirements()
{
    if (!device) return;
    if (!requirements) {
        requirements = std::make_unique<GCodeFeatureCheck>();
        requirements->SetDevice(device);
        featureBlocks.insert(
            QStringLiteral("HasVacuum"), { QStringLiteral("vacuum_on"), QStringLiteral("vacuum_off") });
        featureBlocks.insert(
            QStringLiteral("HasCoolant"), { QStringLiteral("coolant_on"), QStringLiteral("coolant_off") });
        for (auto it = featureBlocks.cbegin(); it != featureBlocks.cend(); ++it)
            requirements->AddRequirement(it.key(), it.value());
        requirements->Evaluate();
    }
    if (ui->customCustomConfig) ui->customCustomConfig->SetRequirements(requirements.get());
}

bool DeviceSettingsDialog::ConfirmFeatureBlocks(bool prompt)
{
    BuildFeatureRequirements();
    CustomGCodeConfig* page = ui->customCustomConfig;
    if (!requirements || !page) return true;
    const QStringList keys = page->MisconfiguredFeatures();
    if (keys.isEmpty() || !prompt) return keys.isEmpty();
    QString text = tr("The following Custom G-code Options require attention:\n");
    QString firstBlock;
    for (const QString& key : keys) {
        text += tr("\nSetting \"%1\" requires valid G-code in the following blocks:\n")
                    .arg(requirements->Label(key));
        for (const QString& block : page->MissingBlocks(key)) {
            text += QStringLiteral("  - ") + requirements->BlockDisplayName(block) + QLatin1Char('\n');
            if (firstBlock.isEmpty()) firstBlock = block;
        }
    }
    text += tr("\nClick \"Cancel\" to go back and fix these issues.\n"
               "Click \"Continue\" to disable these features and close Device Settings.");
    if (ShowWarningTwoButtons(
            tr("Missing G-code for selected settings"), text, tr("Continue"), tr("Cancel"), true)) {
        page->DisableMisconfiguredFeatures();
        return true;
    }
    ui->twTabs->setCurrentWidget(ui->tpCustomGCode);
    page->ScrollToBlock(firstBlock);
    return false;
}

void DeviceSettingsDialog::accept()
{
    if (!device || !protocol) {
        QDialog::accept();
        return;
    }
    bool ok = true;
    if (protocol->IsGCodeProtocol() && protocol->HasCustomGCode()) ok = ConfirmFeatureBlocks(true);
    if (device->IsNetworkConnection() && !IsValidHostName(ui->tbIPAddress->text())) {
        ShowWarning(tr("Device Settings"), tr("Invalid IP Address/Hostname"), false, false, this);
        ui->twTabs->setCurrentIndex(0);
        return;
    }
    if (!ok) return;
    StoreSettings();
    QDialog::accept();
}

void DeviceSettingsDialog::on_DeviceSettingsDialog_accepted() { }

void DeviceSettingsDialog::StoreSettings()
{
    if (!device || !protocol) return;
    QJsonObject& s = device->Settings;
    const bool network = device->IsNetworkConnection();
    bool changed = false;

    if (WorkAreaEditable()) {
        device->Width = float(ui->sbPageWidth->value()) / theApp.designUnits.distanceScale;
        device->Height = float(ui->sbPageHeight->value()) / theApp.designUnits.distanceScale;
    }
    const int units = ui->rbInMin->isChecked() ? 3 : 1;
    if (theApp.preferences && theApp.currentDevice == device)
        theApp.preferences->SetUnits(units);
    else
        WriteJsonInt(s, Key("Units"), units);

    WriteJsonBool(s, Key("Checklist"), ui->cbChecklist->isChecked());
    ui->extensionsTab->SaveToDevice(device);
    if (protocol->SupportsSScale()) protocol->SetSScale(float(ui->sbSValueMax->value()));
    if (!protocol->HidesBoundsCheck())
        WriteJsonBool(s, Key("EnableBoundsCheck"), ui->cbEnableBoundsWarning->isChecked());
    if (protocol->SupportsDTR()) {
        changed |= Differs(s, "EnableDTR", ui->cbEnableDTR->isChecked());
        WriteJsonBool(s, Key("EnableDTR"), ui->cbEnableDTR->isChecked());
    }
    changed |= Differs(s, "UseHardwareFlow", ui->cbHardwareFlow->isChecked());
    WriteJsonBool(s, Key("UseHardwareFlow"), ui->cbHardwareFlow->isChecked());
    if (protocol->IsGrblFamily() && (protocol->HasCustomGCode() || protocol->SupportsGrblJogCommand())) {
        WriteJsonBool(s, Key("EnableGrblJCommand"), ui->cbEnableNewGrblJog->isChecked());
        if (!ui->cbEnableNewGrblJog->isChecked()) device->JogContinuous = false;
    }
    if (protocol->SupportsOverscanG0()) WriteJsonBool(s, Key("UseG0ForOverscan"), useG0ForOverscan);
    WriteJsonBool(s, Key("ForceSValueOutput"), forceSValueOutput);
    WriteJsonBool(s, Key("GCodeUseCRLF"), ui->cbGCodeUseCRLF->isChecked());
    if (protocol->SupportsBaudRate()) {
        const int rate = DigitsToInt(ui->cbBaudRate->currentText());
        changed |= Differs(s, "BaudRate", rate);
        WriteJsonInt(s, Key("BaudRate"), rate);
    }
    if (protocol->IsGCodeProtocol()) {
        WriteJsonInt(s, Key("TransferMode"), ui->cbTransferMode->currentIndex());
        WriteJsonInt(s, Key("TargetBufferSize"), ui->sbTargetBuffer->value());
        WriteJsonBool(s, Key("TargetBufferOverride"), ui->cbTargetBufferOverride->isChecked());
        if (network) WriteJsonInt(s, Key("NetworkPort"), ui->sbNetworkPort->value());
    }
    device->PositionTimerEnable = ui->cbPositionQuery->isChecked();
    if (protocol->IsGCodeProtocol()) protocol->SetPositionPolling(device->PositionTimerEnable);

    SimMotionLimits limits;
    JobTimeEstimator::LoadSimSettings(limits, &s);
    limits.MaxSpeedX = float(ui->sbMaxSpeedX->value());
    limits.MaxSpeedY = float(ui->sbMaxSpeedY->value());
    limits.MaxSpeedZ = float(ui->sbMaxSpeedZ->value());
    limits.MaxAccelX = float(ui->sbAccelX->value());
    limits.MaxAccelY = float(ui->sbAccelY->value());
    limits.MaxAccelZ = float(ui->sbAccelZ->value());
    limits.ScanAccelX = float(ui->sbScanAccelX->value());
    limits.ScanAccelY = float(ui->sbScanAccelY->value());
    limits.ScanAccelZ = float(ui->sbScanAccelZ->value());
    limits.RapidSpeed = float(ui->sbRapidSpeed->value());
    limits.CornerTolerance = float(ui->sbCornerTolerance->value());
    limits.MinCornerSpeed = float(ui->sbCornerSpeed->value());
    limits.SpeedFactor = float(ui->sbCutSpeedScale->value() / 100.0);
    limits.GlobalFactor = float(ui->sbGlobalSpeedScale->value() / 100.0);
    // The fast white scan has no field here: the stored values go back as
    // they were, and a device without them gets none.
    const QJsonValue fastWhite = s.value(QLatin1String("Sim_FastWhiteScan"));
    const QJsonValue fastWhiteSpeed = s.value(QLatin1String("Sim_FastWhiteScanSpeed"));
    JobTimeEstimator::WriteSimSettings(limits, &s);
    const auto restore = [&s](const char* key, const QJsonValue& value) {
        if (value.isUndefined())
            s.remove(QLatin1String(key));
        else
            s.insert(QLatin1String(key), value);
    };
    restore("Sim_FastWhiteScan", fastWhite);
    restore("Sim_FastWhiteScanSpeed", fastWhiteSpeed);

    UserDeviceDef* linkDevice = theApp.currentDevice ? theApp.currentDevice : device;
    WriteJsonBool(linkDevice->Settings, Key("LinkDesignAndControlUnits"), ui->cbLinkUnits->isChecked());
    if (ui->cbLinkUnits->isChecked() != linkAtShow) {
        Send(LE_CONTROL_UNITS_CHANGED);
        Send(LE_UNITS_CHANGED);
        Send(LE_REDRAW);
        Send(LE_TOOL_SETTINGS_CHANGED);
    }
    if (protocol->HasCustomGCode() && ui->customCustomConfig) {
        QString before;
        ReadJsonString(s, Key("GCodeFlavor"), before);
        ui->customCustomConfig->Apply();
        QString after;
        ReadJsonString(s, Key("GCodeFlavor"), after);
        changed |= before != after;
    }
    if (network) device->Info = ui->tbIPAddress->text();
    device->XYOrigin = ui->homingAxis->xyCorner;
    device->ZOrigin = ui->homingAxis->zEnd;
    device->XDir = ui->homingAxis->xDirection;
    device->YDir = ui->homingAxis->yDirection;
    device->ZDir = ui->homingAxis->zDirection;
    ui->homingAxis->WriteDetectionFlags(s);
    ui->extensionsTab->Apply();
    if (checklist) device->Checklist = *checklist;
    if (changed) Send(LE_RESET_DEVICE);
}

void DeviceSettingsDialog::on_DeviceSettingsDialog_finished(int result)
{
    if (result != QDialog::Accepted && theApp.designUnits.type != unitsAtShow)
        theApp.designUnits.SetType(unitsAtShow);
    if (result == QDialog::Accepted || !protocol || !device) return;
    if (!protocol->IsGCodeProtocol() || !protocol->HasCustomGCode() || !requirements
        || requirements->Evaluate())
        return;
    for (const QString& key : requirements->MissingKeys()) {
        qInfo().noquote() << "\t\t- Switch off setting:\t" + key;
        WriteJsonBool(device->Settings, QLatin1StringView(key.toLatin1()), false);
    }
    const QStringList labels = requirements->MissingLabels();
    if (labels.isEmpty()) return;
    QString list;
    for (const QString& label : labels)
        list += QStringLiteral("\n- ") + label;
    ShowWarning(tr("Device Misconfiguration"),
        tr("To prevent unsafe operations, the following misconfigured device settings have been "
           "disabled;%1\n\n"
           "They can be enabled again in the Device Settings menu, provided all G-code blocks are free from "
           "errors.")
            .arg(list),
        false, false, nullptr);
}
