/*
 * Shows the preferences' devices as an editable list and writes the edited list back when the
 * dialog is accepted. Loading makes a copy of each device, and each row holds a bare pointer to
 * its copy, so rows have to go before the copies they point to. Commands change a copy or the
 * order of the copies and then refresh one row or rebuild them all. The default is tracked by
 * pointer while the dialog is open and turns back into an index on commit. Commit hands the copies
 * themselves to the preferences and leaves the working list empty, so nothing may use a row after
 * it.
 */
#include "ui/device/widgets/DevicesDialog.h"

#include "ui_DevicesDialog.h"

#include "CoreGui/laser/ConnectionTypeInfo.h"
#include "CoreGui/laser/DeviceIcon.h"
#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolDescriptor.h"
#include "app/CurrentDeviceOwner.h"
#include "app/DeviceProfile.h"
#include "app/Preferences.h"
#include "app/SettingsPaths.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "app/widgets/FileDialogs.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "net/Core_Docs.h"
#include "ui/device/DiscoveredDeviceProfile.h"
#include "ui/device/widgets/DeviceDiscoveryWizard.h"
#include "ui/device/widgets/MDNSDeviceFinderWizard.h"
#include "ui/device/widgets/NewDeviceWizard.h"
#include "ui/device/widgets/USBDeviceFinderWizard.h"
#include "ui/device/widgets/UserItem.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QBuffer>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QtDebug>

#include <algorithm>

namespace {

// Compared with a device's Name to find the devices whose subtitle shows a G-code flavour, so it
// has to match the stored protocol name exactly.
const QString CustomName = QStringLiteral("Custom GCode");
constexpr int MinIconSide = 128;
constexpr int MaxIconSide = 1024;

Preferences* Prefs()
{
    return theApp.preferences;
}

} // namespace

DevicesDialog::DevicesDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::DevicesDialog>())
{
    // setupUi also connects the on_<object>_<signal> slots by name. Renaming a widget in the form
    // or one of those slots drops the connection without a compile error.
    ui->setupUi(this);
    // The defaults run the real dialogs, so a caller replaces only the seams it needs.
    // exportDevice and importPreferences stay unset here, and the code that uses them checks for
    // that.
    runWizard = [](NewDeviceWizard& wizard) { return wizard.exec(); };
    runFinder = [](QDialog& finder) { return finder.exec(); };
    askName = [this](QString& name) {
        bool ok = false;
        const QString text = QInputDialog::getText(
            this, tr("Rename Device"), tr("Device Name"), QLineEdit::Normal, name, &ok);
        if (ok) name = text;
        return ok;
    };
    showMenu = [](QMenu& menu, const QPoint& globalPosition) { menu.exec(globalPosition); };
    // The import dialog is looked up by name in the factory, which keeps this file free of its
    // class. Its outcome is not returned; callers reload the list from the preferences afterwards.
    importBundle
        = [](QWidget* parent, const QString& path, const QStringList& actions, bool checkConflicting) {
              DialogFactory::instance().run(
                  QLatin1String(DialogNames::DeviceBundleImport), parent, path, actions, checkConflicting);
          };

    // The dialog owns the actions, and they are reused for each menu. ContextMenuActions only
    // picks among them.
    actDuplicate = new QAction(tr("Duplicate", "Make a copy of the item"), this);
    actSetIcon = new QAction(tr("Set Icon"), this);
    actRename = new QAction(tr("Rename", "Rename Device"), this);
    actRemoveIcon = new QAction(tr("Remove Icon"), this);
    actOrderByName = new QAction(tr("Order by Name", "Sort the entries by name"), this);
    actOrderByType = new QAction(tr("Order by Type", "Sort the entries by type"), this);
    connect(actDuplicate, &QAction::triggered, this, &DevicesDialog::on_duplicate);
    connect(actSetIcon, &QAction::triggered, this, &DevicesDialog::on_setIcon);
    connect(actRename, &QAction::triggered, this, &DevicesDialog::on_rename);
    connect(actRemoveIcon, &QAction::triggered, this, &DevicesDialog::on_removeIcon);
    connect(actOrderByName, &QAction::triggered, this, &DevicesDialog::on_orderByName);
    connect(actOrderByType, &QAction::triggered, this, &DevicesDialog::on_orderByType);

    LoadDevices();
    connect(
        ui->lvDevices->model(), &QAbstractItemModel::rowsMoved, this, &DevicesDialog::on_lvDevices_rowsMoved);
    // A row dragged within the list moves itself (see eventFilter).
    ui->lvDevices->viewport()->installEventFilter(this);
}

bool DevicesDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The list moves only its own rows: in its internal-move mode it refuses
    // every other drag as it enters, so what drops here is its selection.
    if (watched == ui->lvDevices->viewport() && event->type() == QEvent::Drop
        && ui->lvDevices->dragDropMode() == QAbstractItemView::InternalMove) {
        auto* drop = static_cast<QDropEvent*>(event);
        // The drop position is in viewport coordinates, which is what itemAt and visualItemRect
        // expect, so it needs no mapping.
        MoveSelectedRows(drop->position().toPoint());
        // The list would otherwise make plain rows from the drag's data
        // (without their devices) wherever no row move applies, such as
        // below the last row; nothing is left for it to remove either.
        drop->setDropAction(Qt::IgnoreAction);
        drop->accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Works out the insertion row from the drop point, takes the selected rows out while correcting
// that row for the gaps, and puts them back as one block. The items themselves are moved, so they
// keep their device pointers.
void DevicesDialog::MoveSelectedRows(const QPoint& at)
{
    QListWidget* list = ui->lvDevices;
    QList<int> rows;
    for (QListWidgetItem* item : list->selectedItems())
        rows << list->row(item);
    if (rows.isEmpty()) return;
    // The selection comes in no promised order. Ascending rows keep the block in its visible order
    // and let the loop below run from the bottom up.
    std::sort(rows.begin(), rows.end());
    // Before the row under the point when on its upper half, after it on
    // the lower half; after the last row below them all.
    int target = list->count();
    if (QListWidgetItem* under = list->itemAt(at)) {
        const QRect rect = list->visualItemRect(under);
        target = list->row(under) + (at.y() >= rect.center().y() ? 1 : 0);
    }
    QList<QListWidgetItem*> moved;
    // Taking rows from the highest down leaves the lower row numbers valid. Each taken row above
    // the target shifts the target up by one. With rows 1 and 3 dropped on the lower half of row
    // 3, the target starts at 4, falls to 3 and then to 2, so the block lands at rows 2 and 3.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        if (rows[i] < target) --target;
        moved.prepend(list->takeItem(rows[i]));
    }
    for (qsizetype i = 0; i < moved.size(); ++i)
        list->insertItem(target + int(i), moved[i]);
    // A taken row loses its selection. The current item is set first because doing so can replace
    // the selection; the loop then selects the whole block again.
    list->setCurrentItem(moved.first());
    for (QListWidgetItem* item : std::as_const(moved))
        item->setSelected(true);
    // Taking and inserting items makes the model report removals and insertions, not a move, so
    // the working list has to be brought in line by hand.
    on_lvDevices_rowsMoved();
}

DevicesDialog::~DevicesDialog()
{
    // The rows point at the working copies, so they go before the copies are deleted. After a
    // commit both lists are already empty and the preferences keep the devices.
    ui->lvDevices->clear();
    ClearWorkingList();
}

QStringList DevicesDialog::DeviceBundleActions()
{
    return { QStringLiteral("import-device"), QStringLiteral("import-cutlib"),
        QStringLiteral("import-toollib") };
}

bool DevicesDialog::IsUsable(const UserDeviceDef& device)
{
    return FindConnectionType(device.ConnectionType) && FindProtocolDescriptor(device.Name);
}

// Custom G-code devices show the flavour stored in their settings instead of the protocol's name,
// provided the key is there. An unregistered protocol gives an empty subtitle.
QString DevicesDialog::Subtitle(const UserDeviceDef& device)
{
    const ProtocolDescriptor* descriptor = FindProtocolDescriptor(device.Name);
    if (!descriptor) return QString();
    QString name = descriptor->name;
    QString flavorKey;
    if (device.Name == CustomName
        && ReadJsonString(device.Settings, QLatin1StringView("GCodeFlavor"), flavorKey))
        name = GCodeFlavorName(GCodeFlavorFromKey(flavorKey));
    return QStringLiteral("%1 | %2").arg(name, descriptor->Category());
}

// Deletes the copies that the dialog still owns. It may run only once the rows are gone, and it
// resets the default because that points into the same list.
void DevicesDialog::ClearWorkingList()
{
    qDeleteAll(workingList);
    workingList.clear();
    defaultDevice = nullptr;
}

// Starts again from the preferences: drops the rows and copies, copies each stored device and
// finds the default among the copies. Without preferences the list is simply empty.
void DevicesDialog::LoadDevices()
{
    // The icon takes the height of two text lines, to go with a row's title and subtitle, and so
    // follows the font size.
    const int line = QFontMetrics(ui->lvDevices->font()).lineSpacing();
    ui->lvDevices->setIconSize(QSize(2 * line, 2 * line));

    ui->lvDevices->clear();
    ClearWorkingList();
    const Preferences* prefs = Prefs();
    bool anyRegistered = false;
    if (prefs) {
        for (qsizetype i = 0; i < prefs->DeviceList.size(); ++i) {
            const UserDeviceDef* device = prefs->DeviceList.at(i);
            if (!device) continue;
            auto* copy = new UserDeviceDef(*device);
            workingList.append(copy);
            // The stored default counts null entries too, while the working list skips them. With
            // entries A, null, B and a default of 2, the default is B although B becomes item 1,
            // hence the pointer.
            if (i == prefs->DefaultDevice) defaultDevice = copy;
            if (FindProtocolDescriptor(device->Name)) anyRegistered = true;
        }
    }
    ui->lblSummary->clear();
    ui->lblSummary2->clear();
    RebuildList();
    // The rebuilt list has no selection, so the buttons that act on a selected device start
    // disabled.
    for (QWidget* button : { ui->pbEdit, ui->pbMakeDefault, ui->pbRemove, ui->pbExport })
        button->setEnabled(false);
    // Importing whole preferences is offered only while no stored device has a known protocol. The
    // connection type does not count here, unlike in IsUsable.
    ui->pbImportPrefs->setVisible(!anyRegistered);
}

void DevicesDialog::RebuildList()
{
    ui->lvDevices->clear();
    for (UserDeviceDef* device : std::as_const(workingList))
        UpdateItem(device, device == defaultDevice);
}

// Fills a row from its device, appending a new row when item is null. An unusable device returns
// early and so never gets a row, though it stays in the working list.
void DevicesDialog::UpdateItem(UserDeviceDef* device, bool isDefault, UserItem* item)
{
    if (!device || !IsUsable(*device)) return;
    if (!item) {
        item = new UserItem(device);
        ui->lvDevices->addItem(item);
    }
    item->setIcon(DeviceIcon(*device));
    // The star marks the default in the title only. It never becomes part of DisplayName, so code
    // that sets a title has to add it again.
    item->setTitle(isDefault ? QStringLiteral("*") + device->DisplayName : device->DisplayName);
    item->setSubtitle(Subtitle(*device));
}

UserItem* DevicesDialog::FirstSelected() const
{
    const QList<QListWidgetItem*> selected = ui->lvDevices->selectedItems();
    // The cast gives null for a row that is not a UserItem, so callers treat such a row like no
    // selection.
    return selected.isEmpty() ? nullptr : dynamic_cast<UserItem*>(selected.first());
}

UserItem* DevicesDialog::OnlySelected() const
{
    const QList<QListWidgetItem*> selected = ui->lvDevices->selectedItems();
    return selected.size() == 1 ? dynamic_cast<UserItem*>(selected.first()) : nullptr;
}

void DevicesDialog::on_lvDevices_itemSelectionChanged()
{
    // With several rows selected, the buttons and the summary follow the first one in the
    // selection list.
    const UserItem* item = FirstSelected();
    for (QWidget* button : { ui->pbEdit, ui->pbMakeDefault, ui->pbRemove })
        button->setEnabled(item != nullptr);
    // Export stays off until the bundle export is there.
    ui->pbExport->setEnabled(item && CanExport());
    if (!item || !item->device()) return;
    const UserDeviceDef& device = *item->device();
    const ConnectionTypeInfo* info = FindConnectionType(device.ConnectionType);
    QString summary = info ? info->label : QString();
    // For these connection types the summary also shows the device's Info text after the label;
    // other types show the label alone.
    static const QList<int> addressed { 2, 3, 4, 7, 9, 12 };
    if (addressed.contains(device.ConnectionType)) summary += QStringLiteral(" : ") + device.Info;
    ui->lblSummary->setText(summary);
    // The work area is cut to whole millimetres, not rounded: a width of 399.9 shows as 399.
    ui->lblSummary2->setText(QString::asprintf("%dmm x %dmm", int(device.Width), int(device.Height)));
}

// Takes ownership of device: the working list deletes it unless a commit hands it to the
// preferences first. The new row is not selected.
void DevicesDialog::AddDevice(UserDeviceDef* device)
{
    if (FindProtocolDescriptor(device->Name)) {
        // Every registered family here leaves homing and Z to the device and
        // finishes at the origin.
        if (!device->Settings.contains(QLatin1String("UserFinishX"))) {
            // The presence of UserFinishX alone decides for both values, so a device that already
            // has it keeps its finish position untouched.
            WriteJsonFloat(device->Settings, QLatin1StringView("UserFinishX"), 0.0f);
            WriteJsonFloat(device->Settings, QLatin1StringView("UserFinishY"), 0.0f);
        }
    }
    workingList.append(device);
    UpdateItem(device, false);
    on_lvDevices_itemSelectionChanged();
}

void DevicesDialog::RequestCustomGCodeSetup(UserDeviceDef* device)
{
    qInfo() << "Attempting to open Custom G-code Settings";
    if (!device) {
        qInfo() << "\tUser Dev is null";
        return;
    }
    qInfo().noquote() << "Device Name:\t" + device->DisplayName;
    setupDevice = device;
    setupRequested = true;
}

// Closes the dialog at once when the wizard asks for more setup. The request is recorded before
// accept(), because accepting commits the list and ends exec(), after which RunDevicesDialog reads
// the request.
void DevicesDialog::AfterWizard(NewDeviceWizard& wizard, UserDeviceDef* device)
{
    if (wizard.NeedsAdditionalSetup()) {
        qInfo() << "Wizard requires additional setup";
        RequestCustomGCodeSetup(device);
        accept();
    } else {
        qInfo() << "Wizard does not require additional setup";
    }
}

void DevicesDialog::on_pbEdit_clicked()
{
    UserItem* item = FirstSelected();
    if (!item || !item->device()) return;
    UserDeviceDef* device = item->device();
    NewDeviceWizard wizard(this);
    wizard.SetDevice(*device);
    const bool accepted = runWizard(wizard) == QDialog::Accepted;
    // Assigning into the existing copy keeps its address, so the row, the default and the working
    // list still refer to the right device.
    if (accepted) *device = wizard.GetDevice();
    UpdateItem(device, device == defaultDevice, item);
    on_lvDevices_itemSelectionChanged();
    // This has to come last: it may accept the dialog, which clears the rows and leaves item
    // dangling. The device itself lives on in the preferences.
    if (accepted) AfterWizard(wizard, device);
}

void DevicesDialog::on_lvDevices_doubleClicked(const QModelIndex&)
{
    on_pbEdit_clicked();
}

void DevicesDialog::on_pbAddNew_clicked()
{
    NewDeviceWizard wizard(this);
    if (runWizard(wizard) != QDialog::Accepted) return;
    const QString vendor = wizard.VendorProfile();
    if (!vendor.isEmpty()) {
        // The bundle import changes the preferences directly.
        if (importBundle)
            importBundle(this, NewDeviceWizard::VendorFolder() + vendor, DeviceBundleActions(), false);
        LoadDevices();
        return;
    }
    // The wizard hands out its result by value, so the list gets a heap copy that outlives the
    // wizard.
    auto* device = new UserDeviceDef(wizard.GetDevice());
    AddDevice(device);
    AfterWizard(wizard, device);
}

void DevicesDialog::ContinueWithFound(const UserDeviceDef& found)
{
    NewDeviceWizard wizard(this);
    wizard.SetDevice(found);
    if (runWizard(wizard) != QDialog::Accepted) return;
    auto* device = new UserDeviceDef(wizard.GetDevice());
    AddDevice(device);
    AfterWizard(wizard, device);
}

void DevicesDialog::on_pbAuto_clicked()
{
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) return;
    DeviceDiscoveryWizard wizard(this);
    if (runFinder(wizard) != QDialog::Accepted) return;
    UserDeviceDef device;
    DiscoveredDeviceProfile::Fill(wizard.SelectedDevice(), Prefs()->NewUniqueId(), device);
    ContinueWithFound(device);
}

void DevicesDialog::on_pbFindNetwork_clicked()
{
    MDNSDeviceFinderWizard wizard(this);
    // Accepting the finder is not enough; a device counts as found only when deviceChosen is 1.
    if (runFinder(wizard) != QDialog::Accepted || wizard.deviceChosen != 1) return;
    ContinueWithFound(wizard.device);
}

void DevicesDialog::on_pbFindUsb_clicked()
{
    USBDeviceFinderWizard wizard(this);
    runFinder(wizard);
}

void DevicesDialog::on_pbMakeDefault_clicked()
{
    const UserItem* item = FirstSelected();
    if (!item) return;
    // Only the pointer changes here; the index in the preferences is worked out on commit. The
    // rebuild moves the star from the old default's row to the new one.
    defaultDevice = item->device();
    RebuildList();
}

void DevicesDialog::on_pbRemove_clicked()
{
    UserItem* item = FirstSelected();
    if (!item) return;
    UserDeviceDef* device = item->device();
    // The device leaves the working list, the default and the setup request before it is deleted,
    // so none of them keeps a dangling pointer. The row goes first because it still points at the
    // device.
    workingList.removeOne(device);
    if (device == defaultDevice) defaultDevice = nullptr;
    if (device == setupDevice) {
        setupDevice = nullptr;
        setupRequested = false;
    }
    delete item;
    delete device;
}

QList<QAction*> DevicesDialog::ContextMenuActions() const
{
    // Row commands need exactly one selected row; with none or several the list stays empty and no
    // menu opens.
    const UserItem* item = OnlySelected();
    if (!item || !item->device()) return {};
    QList<QAction*> actions { actDuplicate, actSetIcon, actRename };
    QString icon;
    if (ReadJsonString(item->device()->Settings, QLatin1StringView("DeviceIcon"), icon) && !icon.isEmpty())
        actions.append(actRemoveIcon);
    // A null entry stands for a separator. Sorting is offered only when there are at least two
    // rows to sort.
    if (ui->lvDevices->count() > 1) actions << nullptr << actOrderByName << actOrderByType;
    return actions;
}

void DevicesDialog::on_lvDevices_customContextMenuRequested(const QPoint& position)
{
    const QList<QAction*> actions = ContextMenuActions();
    if (actions.isEmpty()) return;
    QMenu menu(this);
    for (QAction* action : actions) {
        if (action)
            menu.addAction(action);
        else
            menu.addSeparator();
    }
    // The requested position is relative to the list's viewport, so it is mapped from there and
    // not from the dialog.
    if (showMenu) showMenu(menu, ui->lvDevices->viewport()->mapToGlobal(position));
}

// Copies the device by writing it to JSON and reading it back, then lets the wizard edit the copy.
// The copy joins the list only when the wizard is accepted.
void DevicesDialog::on_duplicate()
{
    const UserItem* item = OnlySelected();
    if (!item || !item->device() || !Prefs()) return;
    QJsonObject file;
    file.insert(QStringLiteral("DeviceList"), Preferences::DevicesToJson({ item->device() }));
    Preferences::DevicePtrList copies = Prefs()->DevicesFromJson(file.value(QStringLiteral("DeviceList")));
    // Exactly one device must come back. Otherwise whatever was read is deleted here, since the
    // caller owns the devices in the returned list.
    if (copies.size() != 1) {
        qDeleteAll(copies);
        return;
    }
    // The smart pointer frees the copy when the wizard is cancelled; release() below passes it to
    // the working list.
    std::unique_ptr<UserDeviceDef> copy(copies.first());
    copy->DisplayName += tr(" (Duplicate)", "adj: A is a *duplicate* of B");
    // A fresh identifier keeps the copy distinct from its original, whose GUID came along in the
    // JSON.
    copy->GUID = Prefs()->NewUniqueId();
    // The pendant pairing and the authorised applications belong to the
    // original machine; the copy starts with its servers off.
    DeviceProfile::DropRestAccess(*copy);

    NewDeviceWizard wizard(this);
    wizard.SetDevice(*copy);
    if (runWizard(wizard) != QDialog::Accepted) return;
    *copy = wizard.GetDevice();
    AddDevice(copy.release());
}

void DevicesDialog::on_rename()
{
    UserItem* item = OnlySelected();
    if (!item || !item->device()) return;
    UserDeviceDef* device = item->device();
    // The prompt starts with the current name and edits a local string, so cancelling or entering
    // an empty name leaves the device as it was.
    QString name = device->DisplayName;
    if (!askName || !askName(name)) return;
    if (name.isEmpty()) {
        ShowWarning(tr("Rename Device"), tr("Device name cannot be empty."), false, false, this);
        return;
    }
    device->DisplayName = name;
    item->setTitle(device == defaultDevice ? QStringLiteral("*") + name : name);
}

// Sets icon only on success and error only on refusal. Sides of exactly 128 and 1024 pixels are
// accepted, and a square picture is passed on unchanged.
bool DevicesDialog::MakeDeviceIcon(const QImage& image, QImage& icon, QString& error)
{
    if (image.isNull()) {
        error = tr("Failure loading icon file!");
        return false;
    }
    if (image.width() < MinIconSide || image.height() < MinIconSide) {
        error = tr("Icon size must be at least %1x%1 pixels.").arg(MinIconSide);
        return false;
    }
    if (image.width() > MaxIconSide || image.height() > MaxIconSide) {
        error = tr("Icon size must be smaller than %1x%1 pixels.").arg(MaxIconSide);
        return false;
    }
    if (image.width() == image.height()) {
        icon = image;
        return true;
    }
    // The longer side gives the square and the picture is centred in it without scaling. A 300 x
    // 200 picture goes on a 300 x 300 square at x 0, y 50.
    const int side = std::max(image.width(), image.height());
    icon = QImage(side, side, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so the margins have to be cleared before the picture is
    // drawn.
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.drawImage((side - image.width()) / 2, (side - image.height()) / 2, image);
    return true;
}

void DevicesDialog::on_setIcon()
{
    UserItem* item = OnlySelected();
    if (!item || !item->device()) return;
    Preferences* prefs = Prefs();
    QString folder = prefs ? prefs->LastImportPath : QString();
    if (folder.isEmpty()) folder = GetDocumentsDir();
    const QStringList files
        = RunExternalFileDialogSimple(this, tr("Load Icon"), tr("PNG Files (*.png)"), folder, OpenFiles);
    if (files.isEmpty()) return;
    const QString path = files.first();
    QImage icon;
    QString error;
    if (!MakeDeviceIcon(QImage(path), icon, error)) {
        ShowCritical(tr("Load Icon"), error, false, false, this);
        return;
    }
    // The icon is encoded as PNG in memory and stored as Base64 text in the device's settings, so
    // the device does not depend on the chosen file afterwards.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    icon.save(&buffer, "PNG");
    WriteJsonString(
        item->device()->Settings, QLatin1StringView("DeviceIcon"), QString::fromLatin1(png.toBase64()));
    if (prefs) prefs->LastImportPath = QFileInfo(path).absolutePath();
    RebuildList();
}

void DevicesDialog::on_removeIcon()
{
    const UserItem* item = OnlySelected();
    if (!item || !item->device()) return;
    item->device()->Settings.remove(QStringLiteral("DeviceIcon"));
    RebuildList();
}

// Sorts the whole working list, including devices without a row. The sort is stable: ordering by
// name and then by type leaves each type's devices in name order. The default is a pointer and so
// is unaffected.
void DevicesDialog::SortWorkingList(
    const std::function<bool(const UserDeviceDef*, const UserDeviceDef*)>& less)
{
    std::stable_sort(workingList.begin(), workingList.end(), less);
    RebuildList();
}

void DevicesDialog::on_orderByName()
{
    // QString's operator< compares UTF-16 code units, case-sensitively.
    SortWorkingList(
        [](const UserDeviceDef* a, const UserDeviceDef* b) { return a->DisplayName < b->DisplayName; });
}

void DevicesDialog::on_orderByType()
{
    // Compares the protocol name in Name, not the subtitle on screen, so custom G-code devices
    // stay together whatever their flavours.
    SortWorkingList([](const UserDeviceDef* a, const UserDeviceDef* b) { return a->Name < b->Name; });
}

void DevicesDialog::on_lvDevices_rowsMoved()
{
    // Only the listed devices take the rows' new order; a device without a
    // row keeps its place (and stays in the preferences on OK).
    QList<UserDeviceDef*> rowOrder;
    for (int row = 0; row < ui->lvDevices->count(); ++row)
        if (auto* item = dynamic_cast<UserItem*>(ui->lvDevices->item(row)); item && item->device())
            rowOrder.append(item->device());
    // Each slot whose device has a row takes the next device in row order. With the list A, X, B,
    // C, where X has no row, and the rows C, A, B, the result is C, X, A, B.
    qsizetype next = 0;
    for (UserDeviceDef*& slot : workingList)
        if (rowOrder.contains(slot) && next < rowOrder.size()) slot = rowOrder.at(next++);
}

void DevicesDialog::on_pbExport_clicked()
{
    const UserItem* item = FirstSelected();
    if (!item || !item->device()) return;
    // An exportDevice set by the owner takes precedence over the factory's dialog, in the same
    // order as CanExport checks them.
    if (exportDevice)
        exportDevice(this, *item->device());
    else
        DialogFactory::instance().run(QLatin1String(DialogNames::DeviceBundleExport), this, *item->device());
}

bool DevicesDialog::CanExport() const
{
    return exportDevice || DialogFactory::instance().has(QLatin1String(DialogNames::DeviceBundleExport));
}

void DevicesDialog::on_pbImportPrefs_clicked()
{
    if (importPreferences) importPreferences(this);
    // The import works on the preferences, so the list is read again from there.
    LoadDevices();
}

void DevicesDialog::on_pbImport_clicked()
{
    const Preferences* prefs = Prefs();
    const QString filter
        = tr("Device Profile (*.%1 *.%2 *.%3)")
              .arg(QStringLiteral("qndev"), QStringLiteral("qnzip"), QStringLiteral("qnvendor"));
    const QStringList files = RunExternalFileDialogSimple(
        this, tr("Load Device Profile"), filter, prefs ? prefs->LastImportPath : QString(), OpenFiles);
    if (files.isEmpty()) return;
    const QString path = files.first();
    // Commits the edits as OK does, so the import adds to the list the user sees. Closing the
    // dialog with Cancel later does not take these edits back.
    on_DevicesDialog_accepted();
    // The list shows the committed devices again while the import runs and
    // whatever it says, so a refused or failed import leaves it as it was.
    LoadDevices();
    // Bundles go through the bundle dialog, where clashing devices start checked; any other file
    // is read as a single device profile.
    if (path.endsWith(QLatin1String("qnzip")) || path.endsWith(QLatin1String("qnvendor"))) {
        if (importBundle) importBundle(this, path, DeviceBundleActions(), true);
    } else if (Prefs()) {
        Prefs()->LoadDeviceProfile(path);
    }
    LoadDevices();
}

void DevicesDialog::on_DevicesDialog_accepted()
{
    Preferences* prefs = Prefs();
    if (!prefs) return;
    // The whole list is replaced: the default index is that of the new list,
    // and keeps its value when the working list has no default.
    const int defaultIndex = prefs->DefaultDevice;
    prefs->RemoveUnsupportedDevices(
        [](const QString& name) { return FindProtocolDescriptor(name) != nullptr; });
    prefs->ClearDevices();
    prefs->DefaultDevice = defaultIndex;
    // The current device and the protocol's device are dropped before the new list is filled, so
    // neither goes on referring to an entry of the replaced list.
    ForgetCurrentDevice();
    if (theApp.protocol) theApp.protocol->SetDevice(nullptr);
    for (UserDeviceDef*& device : workingList) {
        if (!device) continue;
        // The size before appending is the index this device is about to get: with A, B, C and C
        // as the default, it is 2.
        if (device == defaultDevice) prefs->DefaultDevice = int(prefs->DeviceList.size());
        prefs->DeviceList.append(device);
        // Ownership has passed to the preferences, so the slot is emptied and ClearWorkingList
        // can't delete the device a second time.
        device = nullptr;
    }
    // The preferences own the devices now; an import reloads the copies.
    workingList.clear();
    defaultDevice = nullptr;
    ui->lvDevices->clear();
    // The events go out last, when the preferences hold the complete new list and default.
    sendLaserEvent(LE_UNITS_CHANGED);
    sendLaserEvent(LE_DEVICES_CHANGED);
}

void DevicesDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        if (TheDocs) TheDocs->OpenDoc(QStringLiteral("AddDevice"));
        // F1 ends here even when no documentation object exists, so the base class never sees it.
        return;
    }
    QDialog::keyPressEvent(event);
}

bool RunDevicesDialog(
    QWidget* parent, QString& settingsDevice, std::function<void(QWidget*)> importPreferences)
{
    DevicesDialog dialog(parent);
    dialog.importPreferences = std::move(importPreferences);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The committed device belongs to the preferences, so its name can still be read after exec().
    // settingsDevice keeps its old value when no setup was requested.
    if (dialog.SetupRequested() && dialog.SetupDevice()) settingsDevice = dialog.SetupDevice()->DisplayName;
    return true;
}
