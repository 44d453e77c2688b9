/*
 * Runs the wizard that builds a custom device from scratch, edits one given through SetDevice, or
 * accepts at once when a vendor profile is picked. The pages share one device object: entering a
 * page fills its widgets from it, and leaving the name and flavour pages with Next stores them
 * back. The connection type held there decides whether the address page is shown. Flavour options
 * are drawn by a protocol object and a helper that refer to the device, so they are torn down
 * before being rebuilt. Flags and signal blockers keep the filling of widgets from being taken for
 * user input.
 */
#include "ui/device/widgets/NewDeviceWizard.h"

#include "ui_NewDeviceWizard.h"

#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/ConnectionTypeInfo.h"
#include "CoreGui/laser/CustomGCodeDefinition.h"
#include "CoreGui/laser/DeviceProtocol.h"
#include "CoreGui/laser/GCodeFeatureCheck.h"
#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/GCodeTemplateEngine.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolDescriptor.h"
#include "CoreGui/laser/widgets/FillFlavorCombo.h"
#include "app/Preferences.h"
#include "cnc/DigitsToInt.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "core/SharedConstants.h"
#include "core/StartupTables.h"
#include "geometry/DeviceAddress.h"
#include "ui/device/widgets/DeviceWidgetsResources.h"
#include "ui/widgets/ProtocolSettingsUI.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QTimer>
#include <QtDebug>

// Registers the resources once, however many wizards are created. It stands outside the unnamed
// namespace because Q_INIT_RESOURCE cannot be used inside one.
static void InitNewDeviceWizardResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(devicebundles);
        Q_INIT_RESOURCE(laser);
        InitDeviceWidgetsResources();
        return true;
    }();
    (void)done;
}

namespace {

// Serves both as the key of the descriptor lookup and as the name given to a fresh device, which
// is how later pages recognise a custom one.
const QString CustomName = QStringLiteral("Custom GCode");
const QString WarningIconPath = QStringLiteral(":/res/icons/icoAlertWarning-Black64.png");

// Looks texts up in the "QObject" context instead of the wizard's own. The disambiguation is part
// of the lookup key, so it must match the one in the translation.
QString QObjectTr(const char* text, const char* disambiguation = nullptr)
{
    return QCoreApplication::translate("QObject", text, disambiguation);
}

QPixmap SmallPicture(const QString& path, const QSize& size)
{
    return QIcon(path).pixmap(size);
}

// A device's communication setting, or the flavour's default when the device
// does not hold it (or holds another type).
template<typename T, typename Reader>
T Stored(const QJsonObject& settings, const char* key, T fallback, Reader read)
{
    // The fallback is passed by value and doubles as the output: the reader overwrites it only
    // when it finds a fitting value. With no "NetworkPort" stored and 23 passed in, 23 comes back.
    read(settings, QLatin1StringView(key), fallback);
    return fallback;
}

} // namespace

NewDeviceWizard::NewDeviceWizard(QWidget* parent)
    : QWizard(parent)
    , ui(std::make_unique<Ui::NewDeviceWizard>())
{
    // Has to come first, since the icons and style set up below may be looked up in these
    // resources.
    InitNewDeviceWizardResources();
    device.ConnectionType = ConnectionType_None;
    ui->setupUi(this);
    setStyleSheet(SwitchStyleSheet);
    ui->tbAddress->setValidationCallback([](const QString& text) { return IsValidDeviceAddress(text); });
    ui->addressStatWidget->setStatus(InvalidAddressMessageText(), StatusWidget::Warning);
    if (QLabel* icon = ui->addressStatWidget->iconLabel())
        icon->setPixmap(SmallPicture(WarningIconPath, warningIconSize));
    ui->addressStatWidget->hide();
    setStartId(DeviceListPage);
    SetNextEnabled(false);
    ui->lwDevices->setIconSize(iconSize);
    ui->lw_Comms->setIconSize(iconSize);
    ui->lwWarnings->setIconSize(warningIconSize);
    const qreal ratio = devicePixelRatioF();
    // Scaled to physical pixels and then tagged with the ratio, so it is drawn sharp at its
    // logical size: at ratio 2, a side of 20 becomes 40 pixels and still takes up 20.
    warningIcon = QPixmap(WarningIconPath)
                      .scaled(warningIconSize * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    warningIcon.setDevicePixelRatio(ratio);
    units.SetType(theApp.designUnits.type);
    ui->stackedWidget->setCurrentIndex(0);
    ui->tabFlavorSettings->setCurrentIndex(0);
}

// Deletes the option rows while the device, protocol and helper they were built from still exist.
// Left to the base class, they would be deleted only after those members are gone.
NewDeviceWizard::~NewDeviceWizard()
{
    ClearAdvancedOptions();
}

QString NewDeviceWizard::VendorFolder()
{
    return QStringLiteral(":/res/devices/");
}

// Prepares the wizard to edit an existing device, starting at the connection page. Call it before
// the wizard is shown, because the start page is used when the wizard starts.
void NewDeviceWizard::SetDevice(UserDeviceDef value)
{
    device = std::move(value);
    fromList = false;
    setStartId(CommListPage);
    const ConnectionTypeInfo* info = FindConnectionType(device.ConnectionType);
    // FillConnectionList preselects by this label; an empty one makes it take the first connection
    // offered.
    connectionLabel = info && info->type != ConnectionType_None ? info->label : QString();
    int unitsType = 0;
    // A device without stored units keeps the 0 set above.
    ReadJsonInt(device.Settings, QLatin1StringView("Units"), unitsType);
    units.SetType(unitsType);
}

// Holds the page order: list, connection, address, name and size, flavour, summary, with the
// address left out for some connections.
int NewDeviceWizard::PageAfter(int pageId, int connectionType)
{
    switch (pageId) {
    case DeviceListPage:
        return CommListPage;
    case CommListPage: {
        const ConnectionTypeInfo* info = FindConnectionType(connectionType);
        static const QList<int> network { 3, 2, 9, 4, 12 };
        // The listed types need an address, so type 3 goes to the address page and a known type
        // outside the list goes straight to name and size. An unknown type also gets the address
        // page.
        return info && !network.contains(info->type) ? NameSizePage : AddressPage;
    }
    case AddressPage:
        return NameSizePage;
    case NameSizePage:
        return FlavorPage;
    case FlavorPage:
        return SummaryPage;
    default:
        // QWizard takes -1 to mean that no page follows, which makes this the last one.
        return -1;
    }
}

int NewDeviceWizard::nextId() const
{
    // Worked out afresh at each call, so choosing another connection changes the route at once.
    return PageAfter(currentId(), device.ConnectionType);
}

// Called by QWizard before it leaves a page forward, and by UpdateUnits to store the name and size
// page without leaving it. Going back does not pass through here, so values not yet stored are
// refilled from the device on the next visit.
bool NewDeviceWizard::validateCurrentPage()
{
    switch (currentId()) {
    case DeviceListPage: {
        if (accepting) return true;
        // A vendor profile needs none of the later pages. Accepting is put off to the event loop,
        // so that the handling of Next is over first, and false keeps the wizard on this page
        // until then.
        if (!vendorProfile.isEmpty()) {
            // Qt validates the page once more while accepting; the flag lets
            // that pass.
            accepting = true;
            QTimer::singleShot(0, this, &QDialog::accept);
            return false;
        }
        if (ui->lwDevices->selectedItems().size() != 1) return false;
        // With a single possible connection there is nothing to choose, so it is taken over here.
        if (const ProtocolDescriptor* custom = FindProtocolDescriptor(CustomName);
            custom && custom->connectionTypes.size() == 1)
            device.ConnectionType = custom->connectionTypes.first();
        return true;
    }
    case NameSizePage:
        StoreNameSizePage();
        return true;
    case FlavorPage:
        StoreFlavorPage();
        return true;
    default:
        return true;
    }
}

void NewDeviceWizard::showEvent(QShowEvent* event)
{
    QWizard::showEvent(event);
    FitToContents();
    // Kept for on_NewDeviceWizard_accepted, which compares it with the final name to decide on a
    // new identifier.
    nameAtShow = device.Name;
}

void NewDeviceWizard::FitToContents()
{
    resize(sizeHint().expandedTo(QSize(640, 480)));
}

// Sets the button itself, not the page's completeness, so the pages that can be incomplete set it
// again when entered and after each input.
void NewDeviceWizard::SetNextEnabled(bool enabled)
{
    if (QAbstractButton* next = button(QWizard::NextButton)) next->setEnabled(enabled);
}

bool NewDeviceWizard::IsCustomDescriptor() const
{
    const ProtocolDescriptor* descriptor = FindProtocolDescriptor(device.Name);
    // Compares descriptors, not names, so each name the lookup resolves to the custom entry
    // counts. An unknown name gives false.
    return descriptor && descriptor == FindProtocolDescriptor(CustomName);
}

bool NewDeviceWizard::IsNetworkType() const
{
    const ConnectionTypeInfo* info = FindConnectionType(device.ConnectionType);
    return info && networkTypes.contains(info->type);
}

// Runs on entering a page in either direction, so going back also refills the widgets from the
// device.
void NewDeviceWizard::on_NewDeviceWizard_currentIdChanged(int id)
{
    switch (id) {
    case DeviceListPage:
        FillDeviceList();
        break;
    case CommListPage:
        FillConnectionList();
        // Editing starts on this page, so there is no list to go back to.
        if (!fromList)
            if (QAbstractButton* back = button(QWizard::BackButton)) back->setEnabled(false);
        break;
    case AddressPage: {
        const ConnectionTypeInfo* info = FindConnectionType(device.ConnectionType);
        // The stored connection info is shown as an address only for a network connection.
        if (info && IsNetworkConnectionType(info->type)) ui->tbAddress->setTextChecked(device.Info);
        const QString text = ui->tbAddress->text();
        // An empty address blocks Next but shows no warning, as nothing wrong has been typed yet.
        if (text.isEmpty()) {
            SetNextEnabled(false);
            ui->addressStatWidget->hide();
        } else {
            // An unchanged text is not checked again by the line edit, and a
            // refused address must not pass on a second visit.
            on_tbAddress_lineEditChanged(IsValidDeviceAddress(text), KXLineEdit::TextSet);
        }
        break;
    }
    case NameSizePage:
        InitNameSizePage();
        break;
    case FlavorPage:
        InitFlavorPage();
        break;
    case SummaryPage:
        InitSummaryPage();
        break;
    default:
        break;
    }
    // Pages differ in size, so the window is fitted again once the new one is filled.
    FitToContents();
}

void NewDeviceWizard::FillDeviceList()
{
    const ProtocolDescriptor* custom = FindProtocolDescriptor(CustomName);
    {
        // Clearing and filling would otherwise run the selection slot, which resets the device.
        updating = true;
        ui->lwDevices->clear();
        ui->lwDevices->setDragDropMode(QAbstractItemView::NoDragDrop);
        const QIcon customIcon = custom && !custom->iconPath.isEmpty() ? QIcon(custom->iconPath) : QIcon();

        vendorFiles.clear();
        const QDir folder(VendorFolder());
        // Maps each file name to the name shown: "Model.qnzip" appears as "Model" and takes its
        // picture from "Model.png" if there is one, else the custom icon.
        for (const QString& file :
            folder.entryList({ QStringLiteral("*.qnzip") }, QDir::Files, QDir::Unsorted))
            vendorFiles.insert(file, QString(file).remove(QStringLiteral(".qnzip"), Qt::CaseSensitive));
        for (auto it = vendorFiles.cbegin(); it != vendorFiles.cend(); ++it) {
            auto* item = new QListWidgetItem(it.value(), ui->lwDevices);
            item->setToolTip(it.value());
            item->setData(Qt::UserRole, it.key());
            const QString picture = VendorFolder() + it.value() + QStringLiteral(".png");
            item->setIcon(QFile::exists(picture) ? QIcon(picture) : customIcon);
        }
        // Sorted before the custom entry is inserted, so that entry stays first whatever the
        // others are called.
        ui->lwDevices->sortItems(Qt::AscendingOrder);

        auto* customItem = new QListWidgetItem(customIcon, custom ? custom->name : CustomName);
        customItem->setToolTip(tr("Create a custom device from scratch"));
        // An empty string here marks the custom entry; vendor entries carry their file name.
        // vendorProfile is taken from it and decides which way the wizard goes.
        customItem->setData(Qt::UserRole, QString());
        ui->lwDevices->insertItem(0, customItem);
        // Cleared before the selection below, whose signal has to reach the slot.
        updating = false;
        // The selection starts a fresh custom device.
        ui->lwDevices->setCurrentItem(customItem);
        customItem->setSelected(true);
        ui->lwDevices->scrollToItem(customItem, QAbstractItemView::PositionAtCenter);
    }
    SetNextEnabled(ui->lwDevices->selectedItems().size() == 1);
}

// A new selection starts over with a blank device. Coming back to the list selects the custom
// entry again, so what was entered on later pages is dropped then too.
void NewDeviceWizard::on_lwDevices_itemSelectionChanged()
{
    if (updating) return;
    const QList<QListWidgetItem*> selected = ui->lwDevices->selectedItems();
    if (selected.size() == 1) {
        vendorProfile = selected.first()->data(Qt::UserRole).toString();
        device = UserDeviceDef();
        device.ConnectionType = ConnectionType_None;
        device.Name = CustomName;
    } else {
        device.Name.clear();
    }
    // A fresh device has no connection yet, so the label is emptied and the next page picks the
    // first one offered.
    if (const ConnectionTypeInfo* info = FindConnectionType(device.ConnectionType))
        connectionLabel = info->type == ConnectionType_None ? QString() : info->label;
    SetNextEnabled(selected.size() == 1);
}

void NewDeviceWizard::on_lwDevices_doubleClicked(const QModelIndex&)
{
    // Clicking a disabled button does nothing, so a double click cannot get past a page that is
    // not ready.
    if (QAbstractButton* next = button(QWizard::NextButton)) next->click();
}

void NewDeviceWizard::on_lwDevices_currentItemChanged(QListWidgetItem* current, QListWidgetItem*)
{
    ui->lblTip->setText(current ? current->toolTip() : QString());
}

// Lists the connections the custom descriptor offers and selects the remembered one, so revisiting
// the page keeps the choice.
void NewDeviceWizard::FillConnectionList()
{
    const ProtocolDescriptor* custom = FindProtocolDescriptor(CustomName);
    updating = true;
    ui->lw_Comms->clear();
    ui->lblCommsInfo->setVisible(fromList);
    QListWidgetItem* matched = nullptr;
    if (custom) {
        const QString deviceTitle = tr("%1 device").arg(custom->name);
        ui->lblDeviceName->setText(deviceTitle);
        ui->lblDeviceName_2->setText(deviceTitle);
        if (!custom->iconPath.isEmpty()) {
            const QPixmap picture = SmallPicture(custom->iconPath, iconSize);
            ui->lblIcon->setPixmap(picture);
            ui->lblIcon_2->setPixmap(picture);
            ui->lblIcon_3->setPixmap(picture);
        }
        for (const int id : custom->connectionTypes) {
            const ConnectionTypeInfo* info = FindConnectionType(id);
            // An id without connection info is left out of the list.
            if (!info) continue;
            auto* item = new QListWidgetItem(info->label, ui->lw_Comms);
            item->setData(Qt::UserRole, id);
            if (!info->icon.isEmpty()) item->setIcon(QIcon(info->icon));
            // The remembered label wins, and without one the first entry does. With A, B and C
            // offered, "B" selects B and an empty label selects A; a label that is not offered
            // selects nothing and leaves Next off.
            if (connectionLabel == info->label || (connectionLabel.isEmpty() && !matched)) {
                matched = item;
                device.ConnectionType = id;
            }
        }
    }
    // Cleared before the selection, so that the slot runs and sets the type and label together.
    updating = false;
    if (matched) {
        ui->lw_Comms->setCurrentItem(matched);
        matched->setSelected(true);
    }
    SetNextEnabled(ui->lw_Comms->selectedItems().size() == 1);
}

void NewDeviceWizard::on_lw_Comms_itemSelectionChanged()
{
    if (updating) return;
    const QList<QListWidgetItem*> selected = ui->lw_Comms->selectedItems();
    if (selected.size() == 1) {
        device.ConnectionType = selected.first()->data(Qt::UserRole).toInt();
        const ConnectionTypeInfo* info = FindConnectionType(device.ConnectionType);
        connectionLabel = info ? info->label : QString();
    } else {
        // Only the label is emptied; the device keeps its last type, but Next is off until
        // something is selected.
        connectionLabel.clear();
    }
    SetNextEnabled(selected.size() == 1);
}

void NewDeviceWizard::on_lw_Comms_doubleClicked(const QModelIndex&)
{
    if (QAbstractButton* next = button(QWizard::NextButton)) next->click();
}

// Valid text switches Next on at each event, but it enters the device only when editing is done.
// The TextSet passed on entering the page just refreshes the warning and the button.
void NewDeviceWizard::on_tbAddress_lineEditChanged(bool valid, KXLineEdit::Event event)
{
    if (valid) {
        ui->addressStatWidget->hide();
        SetNextEnabled(true);
        if (event == KXLineEdit::EditingDone) device.Info = ui->tbAddress->text();
    } else {
        ui->addressStatWidget->show();
        SetNextEnabled(false);
    }
}

void NewDeviceWizard::InitNameSizePage()
{
    // Without a known descriptor the widgets are left as they are.
    if (!FindProtocolDescriptor(device.Name)) return;
    // The placeholder name gives way to the device's name, which the user can then change.
    if (device.DisplayName == QLatin1String("unnamed")) device.DisplayName = device.Name;
    {
        // Otherwise the text slot would judge the page complete or not before the sizes are filled
        // in.
        const QSignalBlocker block(ui->leDevName);
        ui->leDevName->setText(device.DisplayName);
    }
    {
        unitsUpdating = true;
        // Types from 2 up count as imperial; StoreNameSizePage writes 3 for imperial and 1 for
        // metric.
        if (units.type >= 2)
            ui->rbImperial->setChecked(true);
        else
            ui->rbMetric->setChecked(true);
        unitsUpdating = false;
    }
    HomingAxisWidget* homing = ui->homingAxis;
    homing->xyCorner = device.XYOrigin;
    homing->zEnd = device.ZOrigin;
    homing->xDirection = device.XDir;
    homing->yDirection = device.YDir;
    homing->zDirection = device.ZDir;
    homing->ReadDetectionFlags(device.Settings);
    homing->UpdateDisplay();
    // From here on the ignore box writes straight into the device's settings.
    homing->SetDeviceSettings(&device.Settings);

    ui->lblSizeDesc->setText(QObjectTr(
        "(The lengths, in %1, of the X and Y axis of your device)", "%1 will be millimeters or inches")
                                 .arg(units.name));
    ui->stackedWidget->setCurrentWidget(ui->pg_NumericArea);
    ui->lblXUnit->setText(units.abbreviation);
    ui->lblYUnit->setText(units.abbreviation);
    {
        const QSignalBlocker blockX(ui->sbSizeX);
        const QSignalBlocker blockY(ui->sbSizeY);
        // The range is set before the value, because a spin box clamps a value to the range it has
        // at that moment.
        units.SetDistanceSpinBox(ui->sbSizeX, 0.0f, 15000.0f, 10.0f, 0);
        units.SetDistanceSpinBox(ui->sbSizeY, 0.0f, 15000.0f, 10.0f, 0);
        ui->sbSizeX->setValue(double(device.Width * units.distanceScale));
        ui->sbSizeY->setValue(double(device.Height * units.distanceScale));
        ui->pg_NumericArea->setEnabled(true);
        // Read back after the box has rounded, so that StoreNameSizePage can tell an edited size
        // from an untouched one.
        shownSizeX = ui->sbSizeX->value();
        shownSizeY = ui->sbSizeY->value();
    }
    SetNextEnabled(IsNameSizeComplete());
}

// Zero lies within the range of the size boxes, so it has to be ruled out here.
bool NewDeviceWizard::IsNameSizeComplete() const
{
    return !ui->leDevName->text().isEmpty() && ui->sbSizeX->value() > 0.0 && ui->sbSizeY->value() > 0.0;
}

void NewDeviceWizard::StoreNameSizePage()
{
    // An untouched size keeps its exact value instead of the rounded one. If a width of 300 mm
    // were shown as 11.81 inches, storing it each time would turn it into about 299.97.
    if (ui->sbSizeX->value() != shownSizeX)
        device.Width = float(ui->sbSizeX->value() / double(units.distanceScale));
    if (ui->sbSizeY->value() != shownSizeY)
        device.Height = float(ui->sbSizeY->value() / double(units.distanceScale));
    device.DisplayName = ui->leDevName->text();
    const int unitsType = ui->rbImperial->isChecked() ? 3 : 1;
    WriteJsonInt(device.Settings, QLatin1StringView("Units"), unitsType);
    // The units switch only after both sizes were divided by the old scale; done earlier, lengths
    // typed in one unit would be converted with the other's factor.
    units.SetType(unitsType);
    const HomingAxisWidget* homing = ui->homingAxis;
    device.XYOrigin = homing->xyCorner;
    device.ZOrigin = homing->zEnd;
    device.XDir = homing->xDirection;
    device.YDir = homing->yDirection;
    device.ZDir = homing->zDirection;
}

void NewDeviceWizard::on_leDevName_textChanged(const QString&)
{
    SetNextEnabled(IsNameSizeComplete());
}

void NewDeviceWizard::on_sbSizeX_valueChanged(double)
{
    SetNextEnabled(IsNameSizeComplete());
}

void NewDeviceWizard::on_sbSizeY_valueChanged(double)
{
    SetNextEnabled(IsNameSizeComplete());
}

void NewDeviceWizard::on_rbMetric_clicked()
{
    // The argument is not used; the unit is read from the radio buttons.
    UpdateUnits(0);
}

void NewDeviceWizard::on_rbImperial_clicked()
{
    UpdateUnits(0);
}

// Runs when the radio button has already changed but the boxes still show the old unit. With 254
// mm entered and Imperial clicked, 254 is stored and then shown as 10 inches.
void NewDeviceWizard::UpdateUnits(int)
{
    // While InitNameSizePage sets the radio buttons, the values must not be stored again.
    if (unitsUpdating) return;
    // Stores the lengths with the old scale and switches the units, then
    // shows them again in the new ones.
    validateCurrentPage();
    InitNameSizePage();
}

// Fills the page from the device's settings, with the defaults of the chosen flavour for whatever
// is not stored. It runs again whenever the flavour changes or is reset.
void NewDeviceWizard::InitFlavorPage()
{
    // The old rows and their helper refer to the protocol that is replaced below, so they go
    // first.
    ClearAdvancedOptions();
    if (!IsCustomDescriptor()) return;
    const bool network = IsNetworkType();

    // Used when the device has no flavour stored.
    QString flavorKey = QStringLiteral("grbl");
    ReadJsonString(device.Settings, QLatin1StringView("GCodeFlavor"), flavorKey);
    const int flavorId = GCodeFlavorFromKey(flavorKey);
    // Declared before the definition that takes its address, so it is destroyed after it.
    GCodeTemplateEngine engine;
    const CustomGCodeDefinition definition(&engine);
    const FlavorProfileSettings defaults = definition.GetProfileSettings(flavorId);

    if (ui->cmbFlavor->count() == 0) {
        // Filling the combo would otherwise call on_cmbFlavor_currentIndexChanged, which runs this
        // method again.
        const QSignalBlocker block(ui->cmbFlavor);
        FillFlavorCombo(ui->cmbFlavor, flavorId);
    }
    protocol.reset(CreateProtocol(&device));

    const QJsonObject& s = device.Settings;
    ui->cbHardwareFlow->setChecked(Stored(s, "UseHardwareFlow", defaults.UseHardwareFlow, ReadJsonBool));
    ui->cbEnableDTR->setChecked(Stored(s, "EnableDTR", defaults.EnableDTR, ReadJsonBool));
    // DTR and baud rate belong to a serial line and the port to a network, so each is enabled only
    // for its kind of connection. The disabled ones still show their values, and StoreFlavorPage
    // writes them too.
    ui->cbEnableDTR->setEnabled(!network);
    ui->cbTextBased->setChecked(Stored(s, "IsTextBased", defaults.IsTextBased, ReadJsonBool));
    const int baud = Stored(s, "BaudRate", defaults.BaudRate, ReadJsonInt);
    for (int i = 0; i < ui->cbBaudRate->count(); ++i)
        if (DigitsToInt(ui->cbBaudRate->itemText(i)) == baud) {
            ui->cbBaudRate->setCurrentIndex(i);
            break;
        }
    ui->cbBaudRate->setEnabled(!network);
    // 0 selects the first entry and each other mode the second.
    ui->cbTransferMode->setCurrentIndex(
        Stored(s, "TransferMode", defaults.TransferMode, ReadJsonInt) == 0 ? 0 : 1);
    ui->sbTargetBuffer->setValue(Stored(s, "TargetBufferSize", defaults.TargetBufferSize, ReadJsonInt));
    ui->sbNetworkPort->setValue(Stored(s, "NetworkPort", 23, ReadJsonInt));
    ui->sbNetworkPort->setEnabled(network);

    // No label, "None" and the label of the none type all count as having no connection. The basic
    // tab is then disabled and the advanced one shown.
    const ConnectionTypeInfo* none = FindConnectionType(ConnectionType_None);
    const bool comms = !connectionLabel.isEmpty() && connectionLabel != QLatin1String("None")
        && !(none && connectionLabel == none->label);
    ui->tabFlavorBasic->setEnabled(comms);
    ui->tabFlavorSettings->setCurrentWidget(comms ? ui->tabFlavorBasic : ui->tabFlavorAdv);

    const bool dwellMs = Stored(s, "DwellIsMilliseconds", defaults.DwellIsMilliseconds, ReadJsonBool);
    BuildAdvancedOptions();
    if (settingsUi)
        if (auto* dwell
            = qobject_cast<QComboBox*>(settingsUi->FindWidget(QStringLiteral("DwellIsMilliseconds")))) {
            // The row is set from the stored value or the flavour's default. With choice values
            // false and true, a dwell in milliseconds selects position 1; if no choice matches, -1
            // leaves the combo without a selection.
            const QVariantList values
                = optionEntries.value(QStringLiteral("DwellIsMilliseconds")).ChoiceValues;
            int index = -1;
            for (int i = 0; i < values.size(); ++i)
                if (values.at(i).toBool() == dwellMs) {
                    index = i;
                    break;
                }
            dwell->setCurrentIndex(index);
        }

    const bool allow = Stored(s, "AllowComms", defaults.AllowComms, ReadJsonBool);
    // Communication can be on only when there is a connection, whatever the settings say.
    ui->grpComms->setChecked(allow && comms);
}

void NewDeviceWizard::StoreFlavorPage()
{
    if (!IsCustomDescriptor()) return;
    QJsonObject& s = device.Settings;
    // The combo's data is the flavour's number, while the settings hold its key, which
    // InitFlavorPage turns back into the number.
    WriteJsonString(
        s, QLatin1StringView("GCodeFlavor"), GCodeFlavorKey(ui->cmbFlavor->currentData().toInt()));
    WriteJsonBool(s, QLatin1StringView("UseHardwareFlow"), ui->cbHardwareFlow->isChecked());
    WriteJsonBool(s, QLatin1StringView("EnableDTR"), ui->cbEnableDTR->isChecked());
    WriteJsonBool(s, QLatin1StringView("IsTextBased"), ui->cbTextBased->isChecked());
    WriteJsonInt(s, QLatin1StringView("BaudRate"), DigitsToInt(ui->cbBaudRate->currentText()));
    WriteJsonInt(s, QLatin1StringView("TransferMode"), ui->cbTransferMode->currentIndex());
    WriteJsonInt(s, QLatin1StringView("TargetBufferSize"), ui->sbTargetBuffer->value());
    WriteJsonInt(s, QLatin1StringView("NetworkPort"), ui->sbNetworkPort->value());
    WriteJsonBool(s, QLatin1StringView("AllowComms"), ui->grpComms->isChecked());
    // The advanced rows are applied last, by the helper that created them.
    if (settingsUi) settingsUi->ApplySettings();
}

void NewDeviceWizard::on_cmbFlavor_currentIndexChanged(int)
{
    // Stored first, because InitFlavorPage reads the flavour from the settings and not from the
    // combo.
    WriteJsonString(device.Settings, QLatin1StringView("GCodeFlavor"),
        GCodeFlavorKey(ui->cmbFlavor->currentData().toInt()));
    // Removed so that the new flavour's own default applies. Other stored values, such as the baud
    // rate, survive a change of flavour.
    RemoveJsonKey(device.Settings, QStringLiteral("DwellIsMilliseconds"));
    InitFlavorPage();
}

// Removes the stored values, so that filling the page falls back to the defaults. The handler
// called at the end first writes the selected flavour back, so the defaults are those of the
// flavour still showing, not of "grbl".
void NewDeviceWizard::on_pbResetFlavorValues_clicked()
{
    static const char* const keys[]
        = { "GCodeFlavor", "DwellIsMilliseconds", "S_Scale", "UseHardwareFlow", "EnableDTR", "IsTextBased",
              "BaudRate", "TransferMode", "TargetBufferSize", "NetworkPort", "AllowComms" };
    for (const char* key : keys)
        RemoveJsonKey(device.Settings, QString::fromLatin1(key));
    on_cmbFlavor_currentIndexChanged(ui->cmbFlavor->currentIndex());
}

void NewDeviceWizard::BuildAdvancedOptions()
{
    if (!protocol) return;
    // The protocol works on the device itself here; ClearAdvancedOptions takes the pointer away
    // again.
    protocol->SetDevice(&device);
    const QList<ProtocolOption> table = protocol->GetOptionTable();
    settingsUi = std::make_unique<ProtocolSettings::ProtocolSettingsUI>(protocol.get(), device.Settings);
    settingsUi->setStyle(theApp.uiStyle);
    optionEntries.clear();
    for (const ProtocolOption& option : table) {
        // Each option is recorded, even one without a row, because InitFlavorPage looks up choice
        // values by name.
        optionEntries.insert(option.Name, option);
        // Only options of these two kinds get a row on the page.
        if (option.ApplicationKind != 2 && option.ApplicationKind != 255) continue;
        if (QWidget* row = settingsUi->CreateSettingWidget(option, ui->tabFlavorAdv)) {
            optionWidgets.insert(option.Name, row);
            ui->layFlavorAdv->addWidget(row);
        }
    }
    // Waits until the rows exist, since the state of one may depend on another.
    settingsUi->RefreshDependencies();
}

// Undoes BuildAdvancedOptions and may run at any time, also twice or before the first build. The
// rows go before the helper that made them, and the protocol then lets go of the device.
void NewDeviceWizard::ClearAdvancedOptions()
{
    qDeleteAll(optionWidgets);
    // qDeleteAll deletes the widgets but leaves their pointers in the map, and a second call would
    // delete them again.
    optionWidgets.clear();
    settingsUi.reset();
    if (protocol) protocol->SetDevice(nullptr);
}

void NewDeviceWizard::InitSummaryPage()
{
    const ProtocolDescriptor* descriptor = FindProtocolDescriptor(device.Name);
    if (descriptor && !descriptor->iconPath.isEmpty())
        ui->lblIcon_3->setPixmap(SmallPicture(descriptor->iconPath, iconSize));
    ui->lblDeviceName_3->setText(device.Name);
    if (const ConnectionTypeInfo* info = FindConnectionType(device.ConnectionType)) {
        ui->lblConnName_3->setText(info->label);
        if (!info->icon.isEmpty()) ui->lblConnIcon_3->setPixmap(SmallPicture(info->icon, iconSize));
    } else {
        ui->lblConnName_3->setText(QString());
        ui->lblConnIcon_3->setText(QString());
    }
    ui->lblGivenName->setText(device.DisplayName);

    // Lengths are rounded to whole units, so 11.81 inches reads as 12. The temporary UTF-8 arrays
    // live until the end of the full statement, which covers the call that reads them.
    const QString size = QString::asprintf("%1.0f%s x %1.0f%s", double(device.Width * units.distanceScale),
        units.abbreviation.toUtf8().constData(), double(device.Height * units.distanceScale),
        units.abbreviation.toUtf8().constData());
    // Origins 2 and 3 are at the rear, the others at the front.
    const QString frontRear = device.XYOrigin == 2 || device.XYOrigin == 3 ? tr("rear") : tr("front");
    // Clearing the bit with value 2 leaves the side: 0 and 2 become 0, left, while 1 and 3 become
    // 1, right. Origin 3 is thus rear right and 1 front right.
    const QString leftRight = (device.XYOrigin & ~2) != 0 ? tr("right") : tr("left");
    ui->lblSummary->setText(tr("%1, origin at %2 %3").arg(size, frontRear, leftRight));
    ui->lblSummary2->setText(device.Info);

    featureBlocks.clear();
    // Names the G-code blocks that each feature needs; CheckFeatureBlocks turns each entry into a
    // requirement.
    featureBlocks.insert(
        QStringLiteral("HasVacuum"), { QStringLiteral("vacuum_on"), QStringLiteral("vacuum_off") });
    featureBlocks.insert(
        QStringLiteral("HasCoolant"), { QStringLiteral("coolant_on"), QStringLiteral("coolant_off") });
    CheckFeatureBlocks();
}

void NewDeviceWizard::CheckFeatureBlocks()
{
    GCodeFeatureCheck check;
    check.SetDevice(&device);
    for (auto it = featureBlocks.cbegin(); it != featureBlocks.cend(); ++it)
        check.AddRequirement(it.key(), it.value());
    const bool valid = check.Evaluate();
    // Missing blocks do not stop the user from finishing; they change the texts and the button's
    // caption to "Continue" and set this flag.
    needsSetup = !valid;
    ui->lblSummaryHeader->setText(valid ? QObjectTr("That's it - you're done.  Here's a summary:")
                                        : QObjectTr("Additional feature setup required:"));
    setButtonText(QWizard::FinishButton, valid ? tr("Finish") : tr("Continue"));
    ui->lblSummaryMessage->setText(valid
            ? QObjectTr("Click \"Finish\" to add the new device.")
            : QObjectTr(
                "Some selected features require additional configuration.\nClick \"Continue\" to open "
                "Custom G-code Settings."));

    // Emptied before the early return, so warnings from an earlier visit vanish once the blocks
    // are in order.
    ui->lwWarnings->clear();
    if (valid) return;
    qDebug() << "Settings Not Valid";
    // One row per feature, with the names of its missing blocks gathered in the tooltip.
    for (const QString& key : check.MissingKeys()) {
        QString tip = tr("The following G-code blocks invalid or empty: ");
        for (const QString& block : check.MissingBlockNames(key)) {
            tip += block + QLatin1Char(' ');
            qDebug().noquote() << "Setting:  " << key << "\t\tBlock:  " << block;
        }
        const QString text = tr("G-code config not set up for feature: %1",
            "Warning message to the user that the GCode for a feature has not been configured, is invalid or "
            "is "
            "empty.")
                                 .arg(check.Label(key));
        auto* item = new QListWidgetItem(QIcon(warningIcon), text, ui->lwWarnings);
        item->setToolTip(tip);
    }
}

void NewDeviceWizard::on_NewDeviceWizard_accepted()
{
    // A device built here gets its own identifier; an edited one keeps its
    // own unless its protocol changed.
    if (!vendorProfile.isEmpty()) return;
    // Without preferences, a temporary object supplies the identifier.
    if (device.Name != nameAtShow || device.GUID.isEmpty())
        device.GUID = theApp.preferences ? theApp.preferences->NewUniqueId() : Preferences().NewUniqueId();
}
