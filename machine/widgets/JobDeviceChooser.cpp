// The device and port row of the job-control dock: which device is current,
// the port it talks through, the excluded serial ports and the default device.

#include "machine/widgets/JobControlWidget.h"

#include "ui_JobControlWidget.h"

#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/DeviceProtocol.h"
#include "CoreGui/laser/Protocol.h"
#include "app/CurrentDeviceOwner.h"
#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "controls/QDeviceComboBox.h"
#include "core/AppContext.h"
#include "core/DeviceTables.h"

#include <QAction>
#include <QDebug>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>

#include "app/widgets/MessageBoxes.h"

#include <memory>

namespace {

// Turns text into a debug line only while DebugLogEnabled is set, and noquote keeps Qt from
// putting quotes and escapes around the string.
void DebugLine(const QString& text)
{
    if (DebugLogEnabled) qDebug().noquote() << text;
}

// Sets a flag for the life of the scope.
class FlagScope
{
public:
    // Remembers the value found on entry, so nested scopes on one flag work: an inner scope
    // started while the flag is already true puts back true, and only the outermost one returns it
    // to false.
    explicit FlagScope(bool& flag)
        : flag(flag)
        , before(flag)
    {
        flag = true;
    }
    ~FlagScope() { flag = before; }
    // A copy would restore the flag a second time, possibly after other code had changed it.
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag;
    bool before;
};

// Hands out a copy for reading, empty without preferences. The slots that change the excludes take
// a reference to the list in the preferences instead.
QStringList Excludes()
{
    return theApp.preferences ? theApp.preferences->SerialPortExcludes : QStringList();
}

int DeviceCount()
{
    return theApp.preferences ? int(theApp.preferences->DeviceList.size()) : 0;
}

// Compares with the untranslated markers, which the first list item carries as its data whatever
// its translated text says.
bool IsPlaceholder(const QString& port)
{
    return port == QLatin1String("(Auto)") || port == QLatin1String("(Choose)");
}

// A port the user typed is kept although the system does not list it; a
// listed one that went away gives way to the next choice.
const QLatin1StringView TypedPortKey("CommPortTyped");

// True only when port is exactly the stored CommPort and that entry is flagged as typed. With
// "/dev/a" stored and flagged, asking for "/dev/b" gives false, as does a null device or an empty
// port.
bool StoredPortWasTyped(const UserDeviceDef* device, const QString& port)
{
    return device && !port.isEmpty() && device->Settings.value(QLatin1String("CommPort")).toString() == port
        && device->Settings.value(TypedPortKey).toBool();
}

// Marks the items of typed ports.
constexpr int TypedRole = Qt::UserRole + 1;

// The item of a port, added as a typed one when the system does not list it.
int PortItem(QComboBox* list, const QString& port)
{
    // The data is tried before the shown text because the two differ for a stable link: its data
    // is the full path, its text a short name.
    int index = list->findData(port, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) index = list->findText(port, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // An empty port or a placeholder that was not found stays at -1 and is never added, so callers
    // must be ready for a negative index.
    if (index < 0 && !port.isEmpty() && !IsPlaceholder(port)) {
        // Adding the first item to an empty combo box changes its current index, which would
        // otherwise be signalled as a choice of port.
        const QSignalBlocker blocker(list);
        list->addItem(port, port);
        index = list->count() - 1;
        // ConnectThroughPort reads this mark from the current item to decide whether the port is
        // stored as a typed one.
        list->setItemData(index, true, TypedRole);
    }
    return index;
}

} // namespace

// Takes the shown text before the list is cleared, so that the refill can select the same entry
// again. The connection type of the current device decides which list is built; for other types,
// or without a device, the port field is hidden.
void JobControlWidget::EnumeratePorts()
{
    const QString remembered = ui->cbSerialPort->currentText();
    const int type = theApp.currentDevice ? theApp.currentDevice->ConnectionType : ConnectionType_None;
    if (type == ConnectionType_Serial)
        EnumerateSerialPorts(remembered);
    else if (type == ConnectionType_LibUSB)
        EnumerateUsbPorts(remembered);
    else
        ui->cbSerialPort->hide();
}

// Rebuilds the list in a fixed order: the placeholder at index 0, then ports with USB ids, the
// other ports, the stable links and last a typed port. While populating is set,
// onCbSerialPortCurrentIndexChanged returns at once, so nothing here makes a connection. If no
// entry matches remembered, the placeholder stays current.
void JobControlWidget::EnumerateSerialPorts(const QString& remembered)
{
    FlagScope scope(populating);
    DebugLine(QStringLiteral("Enumerating ports:"));
    QComboBox* list = ui->cbSerialPort;
    Protocol* protocol = theApp.protocol;
    QList<int> filters;
    // Without a protocol the filters stay empty, and ports are then judged by their name or
    // location alone.
    if (protocol) protocol->GetUsbDeviceIds(filters);
    {
        const QSignalBlocker blocker(list);
        list->clear();
        // The data stays "(Auto)" in every language. ConnectThroughPort compares the data, so only
        // the visible text may be translated.
        if (protocol && protocol->SupportsAutoPort())
            list->addItem(QCoreApplication::translate(
                              "JobControlWidget", "(Auto)", "software can make an automatic selection"),
                QStringLiteral("(Auto)"));
        else
            list->addItem(
                QCoreApplication::translate("JobControlWidget", "(Choose)", "user needs to choose an option"),
                QStringLiteral("(Choose)"));
    }

    QList<SerialPortCandidate> identified, plain;
    const QStringList excludes = Excludes();
    for (const SerialPortCandidate& port :
        listSerialPorts ? listSerialPorts() : QList<SerialPortCandidate>()) {
        // Excluded ports are dropped by name unless the user asked to see them.
        if (!SerialShowExcludedPorts && excludes.contains(port.name)) continue;
        (port.vendorId || port.productId ? identified : plain).append(port);
    }
    // Ports with a vendor or product id go first, so index 1, which SelectDevice falls back to
    // when no automatic choice is possible, is such a port whenever one of them is valid.
    for (const SerialPortCandidate& port : identified + plain) {
        bool valid = false;
        if (filters.isEmpty()) {
            valid = IsSerialPortName(port.name) || IsSerialPortName(port.location);
        } else {
            // One matching filter is enough; the ids of the port need not fit the others.
            for (int filter : std::as_const(filters))
                valid = valid || SerialPortMatchesFilter(port, quint32(filter));
        }
        if (valid) {
            list->addItem(port.name, port.name);
            if (port.name == remembered) {
                const QSignalBlocker blocker(list);
                list->setCurrentIndex(list->count() - 1);
            }
        }
        if (DebugLogEnabled) {
            qDebug().noquote() << "Port:" << port.name;
            qDebug().noquote() << "      Valid Candidate: " << int(valid);
            qDebug().noquote() << "      PID:" << port.productId << "VID:" << port.vendorId;
            qDebug().noquote() << "      Manufacturer:" << port.manufacturer;
            qDebug().noquote() << "      Description:" << port.description;
            qDebug().noquote() << "      System Loc:" << port.location;
            qDebug().noquote() << "      Serial:";
            qDebug().noquote() << "";
        }
    }
    // The stable names beside the device names: they survive a replug into
    // another socket.
    for (const auto& [link, target] :
        listSerialLinks ? listSerialLinks() : QList<QPair<QString, QString>>()) {
        const QString name = QFileInfo(link).fileName();
        // For a link "/dev/serial/by-id/usb-A" leading to "/dev/ttyUSB0" the text is "usb-A
        // (ttyUSB0)", while the data keeps the whole link, which is what gets connected and
        // stored.
        list->addItem(target.isEmpty() ? name : tr("%1 (%2)").arg(name, QFileInfo(target).fileName()), link);
        // The remembered value is normally the shown text, but it can also be the bare link path
        // when that was typed into the field.
        if (link == remembered || list->itemText(list->count() - 1) == remembered) {
            const QSignalBlocker blocker(list);
            list->setCurrentIndex(list->count() - 1);
        }
    }
    // A port the user typed stays in the list.
    if (list->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0
        && StoredPortWasTyped(theApp.currentDevice, remembered)) {
        const QSignalBlocker blocker(list);
        // PortItem adds the port if needed and returns its index, so the typed port is selected
        // again after the refill.
        list->setCurrentIndex(PortItem(list, remembered));
    }
    list->show();
}

// Fills the list with the automatic choice and, if the protocol names USB ids, the devices found
// for them. Signals are blocked throughout, so restoring the remembered entry does not connect.
void JobControlWidget::EnumerateUsbPorts(const QString& remembered)
{
    FlagScope scope(populating);
    DebugLine(QStringLiteral("Enumerating LibUSB devices:"));
    QComboBox* list = ui->cbSerialPort;
    const QSignalBlocker blocker(list);
    list->clear();
    list->addItem(QStringLiteral("(Auto)"), QStringLiteral("(Auto)"));
    // No protocol of this system names USB ids to look for, so no bulk
    // device is ever listed beside the automatic choice.
    QList<int> filters;
    if (theApp.protocol) theApp.protocol->GetUsbDeviceIds(filters);
    const QStringList entries
        = filters.isEmpty() || !listUsbDevices ? QStringList() : listUsbDevices(filters);
    for (const QString& entry : entries) {
        QString text = entry;
        // An entry such as "<2|5>" loses its brackets, giving "2|5", and the part before the bar
        // makes the text "PORT #:2". An entry of another form is shown as it is; the data is the
        // full entry in both cases.
        if (entry.startsWith(QLatin1Char('<')) && entry.contains(QLatin1Char('|')))
            text = tr("PORT #:%1").arg(entry.mid(1, entry.size() - 2).section(QLatin1Char('|'), 0, 0));
        list->addItem(text, entry);
        if (text == remembered) list->setCurrentIndex(list->count() - 1);
    }
    list->show();
}

// Refreshes the list just before the user sees it. With a device but no current protocol, a
// short-lived one is put in place, since the enumeration reads theApp.protocol for the USB ids and
// the automatic choice.
void JobControlWidget::onCbSerialPortPopupShown()
{
    if (theApp.protocol) {
        EnumeratePorts();
        return;
    }
    if (!theApp.currentDevice) return;
    // A protocol only for the listing: it knows whether the port can be chosen automatically.
    std::unique_ptr<Protocol> temporary(CreateProtocol(theApp.currentDevice));
    theApp.protocol = temporary.get();
    EnumeratePorts();
    // Must be cleared before the function ends, because temporary deletes the protocol there and
    // the global pointer would be left dangling.
    theApp.protocol = nullptr;
}

// Switches to the device of the current list item. The old device is closed and left before the
// new item is checked, so an invalid item ends with no new device selected. The argument is
// ignored in favour of the item's data.
void JobControlWidget::onCbDeviceListCurrentIndexChanged(int)
{
    if (populating) return;
    JobControlHost* h = Host();
    h->CloseCurrentDevice();
    h->LeavingDevice();
    ForgetCurrentDevice();

    // The item data is an index into the preferences' DeviceList, not the row in the combo box,
    // hence the range check against DeviceCount.
    const QVariant data = ui->cbDeviceList->currentData();
    if (!data.isValid() || data.isNull()) {
        qInfo().noquote() << "Combo Dev Set:\tData is null";
        return;
    }
    bool isInt = false;
    const int index = data.toInt(&isInt);
    if (!isInt || index < 0 || index >= DeviceCount()) {
        qInfo().noquote() << "Combo Dev Set:\tIndex out of range";
        return;
    }
    UserDeviceDef* device = theApp.preferences->DeviceList.at(index);
    qInfo().noquote() << "Combo Dev Set:\tIndex = " << index
                      << "\tDev Name = " << (device ? device->DisplayName : QString());
    // Only the user's pick changes the machine the project is meant for.
    if (!reselecting) h->DeviceChosen();
    SelectDevice(device);
}

// Works in two steps: the device becomes current without connecting, so that its protocol can
// shape the port list, and the connection follows once a port is picked. A device that is not
// serial leaves stored empty and is connected with an empty port at the end.
void JobControlWidget::SelectDevice(UserDeviceDef* device)
{
    {
        // Keeps the change of the device list from re-entering onCbDeviceListCurrentIndexChanged.
        FlagScope scope(populating);
        ui->cbDeviceList->setCurrentDevice(device);
    }
    JobControlHost* h = Host();
    h->SetCurrentDevice(device, QString(), false);
    EnumeratePorts();
    QString stored;
    if (device && device->ConnectionType == ConnectionType_Serial) {
        stored = device->Settings.value(QLatin1String("CommPort")).toString();
        QComboBox* list = ui->cbSerialPort;
        int index = list->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // A stored port the system does not list (a typed path) is kept.
        if (index < 0 && StoredPortWasTyped(device, stored)) index = PortItem(list, stored);
        // A stored port that was not found gives -1 and becomes 0, the placeholder.
        index = qMax(0, index);
        const bool canChoose = theApp.protocol && theApp.protocol->SupportsAutoPort();
        // Without an automatic choice the placeholder is passed over if there is a port: with
        // "(Choose)" and "COM3" listed and nothing stored, 0 becomes 1 and "COM3" is taken. With
        // the placeholder alone it stays 0.
        if (!canChoose && index == 0) index = list->count() > 1 ? 1 : 0;
        {
            FlagScope scope(populating);
            list->setCurrentIndex(index);
        }
        // The flag silenced the signal of setCurrentIndex, and an unchanged index would send none,
        // so the slot is called directly, after the scope has ended.
        onCbSerialPortCurrentIndexChanged(index);
        list->show();
    }
    if (stored.isEmpty() && theApp.currentDevice) h->SetCurrentDevice(theApp.currentDevice, QString(), true);
}

// Connects through the port now current in the list. A current connection that is neither serial
// nor USB is left alone; with no connection at all the choice still goes ahead.
void JobControlWidget::onCbSerialPortCurrentIndexChanged(int)
{
    if (populating) return;
    if (Connection* connection = theApp.connection) {
        const int type = connection->GetType();
        if (type != ConnectionType_Serial && type != ConnectionType_LibUSB) return;
    }
    ConnectThroughPort(ui->cbSerialPort->currentData().toString());
}

void JobControlWidget::onCbSerialPortTextEntered()
{
    if (populating || !theApp.currentDevice || theApp.currentDevice->ConnectionType != ConnectionType_Serial)
        return;
    QComboBox* list = ui->cbSerialPort;
    // The combo box has to be editable, as lineEdit() returns null otherwise.
    const QString typed = list->lineEdit()->text().trimmed();
    // A listed name is taken by the list itself.
    if (typed.isEmpty() || list->findText(typed, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) return;
    int index = -1;
    {
        FlagScope scope(populating);
        // Typing the full path of a stable link finds that link's item by its data, so no second
        // item is added and it does not count as typed.
        index = PortItem(list, typed);
        list->setCurrentIndex(index);
    }
    // Only a notice: the port is still connected and remembered afterwards.
    if (portExists && !portExists(typed))
        ShowWarning(tr("Port not found"),
            tr("There is no serial port %1 on this computer.\nCheck the name, or connect the controller: the "
               "port is tried again until it appears.")
                .arg(typed));
    ConnectThroughPort(typed);
}

// Connects the device chosen in the device list and remembers the port in its settings. The device
// index is checked before anything is closed, so without a valid device the present connection
// stays untouched.
void JobControlWidget::ConnectThroughPort(const QString& portText)
{
    const QVariant data = ui->cbDeviceList->currentData();
    bool isInt = false;
    const int index = data.toInt(&isInt);
    if (!data.isValid() || data.isNull() || !isInt || index < 0 || index >= DeviceCount()) return;
    UserDeviceDef* device = theApp.preferences->DeviceList.at(index);

    JobControlHost* h = Host();
    h->CloseCurrentDevice();
    // An empty port stands for the automatic choice from here on.
    const QString port = portText == QLatin1String("(Auto)") ? QString() : portText;
    h->SetCurrentDevice(device, port, true);
    if (theApp.protocol && device) {
        // The automatic choice is stored as the absence of CommPort, which SelectDevice later
        // reads back as an empty string.
        if (!port.isEmpty())
            device->Settings.insert(QStringLiteral("CommPort"), port);
        else
            device->Settings.remove(QStringLiteral("CommPort"));
        // Looks at the current item, so the caller must have selected the port in the list first.
        // Choosing a listed port clears the typed mark, and that port is then no longer kept once
        // the system stops listing it.
        if (!port.isEmpty() && ui->cbSerialPort->currentData(TypedRole).toBool())
            device->Settings.insert(TypedPortKey, true);
        else
            device->Settings.remove(TypedPortKey);
    }
}

// The result is not needed because each action does its work through its triggered signal. A
// replacement execMenu must therefore trigger the action itself for it to take effect.
void JobControlWidget::RunMenu(QMenu& menu, const QPoint& global)
{
    QAction* chosen = execMenu ? execMenu(menu, global) : menu.exec(global);
    Q_UNUSED(chosen);
}

void JobControlWidget::onCbSerialPortCustomContextMenuRequested(const QPoint& point)
{
    if (!theApp.currentDevice || theApp.currentDevice->ConnectionType != ConnectionType_Serial) return;
    const QString port = ui->cbSerialPort->currentData().toString();
    const QStringList excludes = Excludes();
    QMenu menu(this);
    // All four actions belong to the menu, so those not added to it are freed with it as well.
    QAction* exclude = new QAction(tr("Exclude %1").arg(port), &menu);
    QAction* include = new QAction(tr("Include %1").arg(port), &menu);
    QAction* show = new QAction(tr("Show Excluded"), &menu);
    QAction* hide = new QAction(tr("Hide Excluded"), &menu);
    connect(exclude, &QAction::triggered, this, &JobControlWidget::onSerialExcludePort);
    connect(include, &QAction::triggered, this, &JobControlWidget::onSerialIncludePort);
    connect(show, &QAction::triggered, this, &JobControlWidget::onSerialShowExcluded);
    connect(hide, &QAction::triggered, this, &JobControlWidget::onSerialHideExcluded);
    // The placeholder "(Choose)" is no port to exclude. An excluded port is offered for inclusion
    // only while excluded ports are shown, and any other port for exclusion.
    if (port != QLatin1String("(Choose)")) {
        if (SerialShowExcludedPorts && excludes.contains(port))
            menu.addAction(include);
        else if (!excludes.contains(port))
            menu.addAction(exclude);
    }
    // Without excludes there is nothing to show or hide, and a menu left empty is not opened.
    if (!excludes.isEmpty()) menu.addAction(SerialShowExcludedPorts ? hide : show);
    if (menu.actions().isEmpty()) return;
    RunMenu(menu, ui->cbSerialPort->mapToGlobal(point));
}

// Runs the whole device change again for the same item, which refills the port list and makes the
// connection anew. The slot is called directly because an unchanged index sends no signal.
void JobControlWidget::ReselectCurrentDevice()
{
    FlagScope scope(reselecting);
    onCbDeviceListCurrentIndexChanged(ui->cbDeviceList->currentIndex());
}

void JobControlWidget::onSerialExcludePort()
{
    if (!theApp.preferences) return;
    const QString port = ui->cbSerialPort->currentData().toString();
    // A reference, so the append changes the preferences themselves.
    QStringList& excludes = theApp.preferences->SerialPortExcludes;
    if (excludes.contains(port)) return;
    excludes.append(port);
    // Has to be set before the reselection, whose enumeration reads it; the excluded port then
    // drops out of the list and SelectDevice picks the next choice.
    SerialShowExcludedPorts = false;
    SerialLegacyExcludesMerged = false;
    ReselectCurrentDevice();
}

void JobControlWidget::onSerialIncludePort()
{
    if (!theApp.preferences) return;
    const QString port = ui->cbSerialPort->currentData().toString();
    QStringList& excludes = theApp.preferences->SerialPortExcludes;
    if (!excludes.contains(port)) return;
    // Once off the list the port appears normally, even though excluded ports are hidden again.
    excludes.removeAll(port);
    SerialShowExcludedPorts = false;
    SerialLegacyExcludesMerged = false;
    ReselectCurrentDevice();
}

void JobControlWidget::onSerialShowExcluded()
{
    // The reselection refills the list, this time with the excluded ports in it.
    SerialShowExcludedPorts = true;
    SerialLegacyExcludesMerged = false;
    ReselectCurrentDevice();
}

void JobControlWidget::onSerialHideExcluded()
{
    SerialShowExcludedPorts = false;
    SerialLegacyExcludesMerged = false;
    ReselectCurrentDevice();
}

// Makes the current device the default at once, without a menu. Nothing happens when it already is
// the default or the item holds no valid index.
void JobControlWidget::onCbDeviceListCustomContextMenuRequested(const QPoint&)
{
    if (!theApp.preferences) return;
    bool isInt = false;
    const int index = ui->cbDeviceList->currentData().toInt(&isInt);
    if (!isInt || index < 0 || index >= DeviceCount() || index == theApp.preferences->DefaultDevice) return;
    theApp.preferences->DefaultDevice = index;
    Host()->ShowStatusMessage(tr("Default device changed"));
}

// A right click on the button reselects the current device, which closes and reopens its
// connection.
void JobControlWidget::onPbDevicesCustomContextMenuRequested(const QPoint&)
{
    SerialLegacyExcludesMerged = false;
    ReselectCurrentDevice();
}

void JobControlWidget::onPbDevicesClicked()
{
    // Open in either mode: a button that does nothing in control mode reads as broken.
    JobControlHost* h = Host();
    QString settingsDevice;
    if (!h->OpenDeviceManager(this, settingsDevice) || settingsDevice.isEmpty()) return;
    // The manager names the device by its text, so it is looked up among the shown items; if it is
    // not found, the current device is kept.
    const int item = ui->cbDeviceList->findText(settingsDevice, Qt::MatchExactly | Qt::MatchCaseSensitive);
    qInfo().noquote() << "Selected Dev Name:  " << settingsDevice << "\t\tIndex:  " << item;
    if (item >= 0) {
        // Setting the index that is already current sends no signal, so that case needs the
        // explicit reselection. It also leaves the project unchanged, unlike a move to another
        // device.
        if (item == ui->cbDeviceList->currentIndex())
            ReselectCurrentDevice();
        else
            ui->cbDeviceList->setCurrentIndex(item);
    }
    if (!theApp.currentDevice) {
        qInfo().noquote() << "Current device is null, do not open device settings";
        return;
    }
    // The settings dialog works on the current device, which is why the selection comes first. The
    // protocol is tested after the dialog has closed, as it may have changed meanwhile.
    if (h->OpenDeviceSettings(this) && theApp.protocol && theApp.protocol->Device())
        theApp.protocol->LoadDeviceSettings();
}

void JobControlWidget::ReloadDeviceList()
{
    {
        // Refilling can move the current index several times; these changes are muted and one
        // reselection follows for the final item.
        FlagScope scope(populating);
        FillDeviceComboBox(ui->cbDeviceList);
    }
    ReselectCurrentDevice();
}
