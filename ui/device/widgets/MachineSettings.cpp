/*
 * Shows a controller's firmware settings as an editable tree and moves values between tree,
 * controller and files. A read fills the table and the current values, copies those as the
 * controller's own, and builds the tree with its id maps. Edits come back through the tree's
 * valueChanged signal, which updates the current values and marks the id; a write sends the marked
 * ids and then takes the current values as the controller's. Loading a file or backup reads the
 * controller first and replays the differences through that same signal. The id maps hold raw
 * pointers into the tree, so tree and maps are emptied together.
 */
#include "ui/device/widgets/MachineSettings.h"

#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/Protocol.h"
#include "app/MachineBackupHandler.h"
#include "app/Preferences.h"
#include "app/SettingsPaths.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/BackupBrowser.h"
#include "app/widgets/FileDialogs.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "ui/device/MachineSettingsFile.h"
#include "ui/device/widgets/CalibrateAxis.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include "ui_MachineSettings.h"

bool MachineSettings::vendorWarningPending = true;

namespace {

// The vendor group and its sub-groups in the setting table.
constexpr int VendorGroupId = -2;

// A function rather than a constant, so that the text is looked up at each use in the language
// then installed.
QString CommunicationFailed()
{
    return MachineSettings::tr("Communication with controller failed");
}

QString WriteFailed()
{
    return MachineSettings::tr("Controller settings failed to write");
}

} // namespace

MachineSettings::MachineSettings(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::MachineSettings>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // This connection is the one route by which values set in the tree, by hand or by
    // loadFromFile, reach the current values.
    connect(ui->widget, &PropertyTree::valueChanged, this, &MachineSettings::onVariantValueChanged);
    connect(ui->widget, &QTreeWidget::itemExpanded, this, &MachineSettings::onItemExpanded);
    ui->pbLoad->setEnabled(true);
    ui->pbSave->setEnabled(false);
    // An empty path stands for a cancelled browser; on_pbLoadBackup_clicked then loads nothing.
    chooseBackup = [](const BackupHandler& handler) {
        BackupBrowser browser(handler, nullptr);
        return browser.exec() == QDialog::Accepted ? browser.selectedPath : QString();
    };
    runCalibration = [](CalibrateAxis& dialog) { return dialog.exec(); };
    // The opener hands over the protocol after construction; the first read
    // waits for the dialog's own event loop.
    QTimer::singleShot(0, this, &MachineSettings::on_pbRead_clicked);
}

MachineSettings::~MachineSettings() = default;

PropertyTree* MachineSettings::tree() const
{
    return ui->widget;
}

void MachineSettings::setStatus(const QString& text)
{
    ui->lblStatus->setText(text);
}

// Disables the buttons during a controller exchange and afterwards restores the state each had,
// instead of enabling them all. Calls must come in pairs: a second setBusy(true) would record the
// disabled states and lose the real ones. During a read, for instance, Save and Load are already
// off, come back off, and are enabled by the read itself if it succeeds.
void MachineSettings::setBusy(bool busy)
{
    // busyStates is matched to this array by position, so both passes must walk it in the same
    // order.
    QWidget* const controls[] = { ui->pbRead, ui->pbWrite, ui->pbSave, ui->pbLoad, ui->pbLoadBackup,
        ui->buttonBox, ui->pbCalibrate };
    if (busy) {
        busyStates.clear();
        for (QWidget* w : controls) {
            busyStates.append(w->isEnabled());
            w->setEnabled(false);
        }
        return;
    }
    // Before the first setBusy(true) the list is empty and nothing is touched.
    for (qsizetype i = 0; i < busyStates.size() && i < qsizetype(std::size(controls)); ++i)
        controls[i]->setEnabled(busyStates.at(i));
}

// Also drops edits that were not written. The maps are emptied before the tree, so a valueChanged
// raised while the tree clears finds no id and is ignored.
void MachineSettings::ClearAll()
{
    table.clear();
    current.clear();
    controller.clear();
    changed.clear();
    idByProperty.clear();
    propertyById.clear();
    indexById.clear();
    ui->widget->clearProperties();
}

// Replaces table, values and tree with what the controller reports, discarding unwritten edits.
// Without a protocol the old tree stays, but saving and loading are switched off.
void MachineSettings::on_pbRead_clicked()
{
    ui->pbSave->setEnabled(false);
    ui->pbLoad->setEnabled(false);
    ui->pbLoadBackup->setEnabled(false);
    if (!protocol) return;
    ClearAll();
    protocol->ShowFirmwareSettings(table);
    setBusy(true);
    const bool ok = protocol->ReadFirmwareSettings(current);
    setBusy(false);
    // A failed exchange may leave some values behind. They are dropped because the other methods
    // take an empty map to mean that nothing was read; the controller copy is still empty from
    // ClearAll, so no backup is made from it either.
    if (!ok) {
        current.clear();
        setStatus(CommunicationFailed());
        return;
    }
    if (table.isEmpty() || current.isEmpty()) {
        setStatus(tr("No controller settings returned"));
        return;
    }
    // This snapshot stays as reported while edits go into current, so backups can hold the values
    // from before the edits.
    controller = current;
    ui->pbSave->setEnabled(true);
    ui->pbLoad->setEnabled(true);
    ui->pbLoadBackup->setEnabled(true);
    BuildTree();
    setStatus(tr("Controller settings read successfully"));
}

// Walks the table in order; a group row becomes the parent of the settings after it until the next
// group row. With rows A (group), 1, 2, B (group), 3, settings 1 and 2 land under A and 3 under B.
void MachineSettings::BuildTree()
{
    PropertyTree* t = ui->widget;
    PropertyTree::Property* group = nullptr;
    PropertyTree::Property* vendor = nullptr;
    for (int index = 0; index < table.size(); ++index) {
        const FirmwareSettingInfo& entry = table.at(index);
        if (entry.type == FST_Group) {
            // Ids from zero up, the vendor group itself and whatever comes before it go to the top
            // level. Other negative ids nest in the vendor group: -3 after -2 becomes its
            // sub-group, while -3 before -2 stays at the top.
            if (entry.id >= 0 || entry.id == VendorGroupId || !vendor) {
                group = t->addProperty(PropertyTree::Group, entry.name);
                if (entry.id == VendorGroupId) {
                    propertyById.insert(VendorGroupId, group);
                    vendor = group;
                }
                // The vendor group starts closed while the warning is pending, so that opening it
                // raises itemExpanded and asks the question.
                group->setExpanded(!(entry.id == VendorGroupId && vendorWarningPending));
            } else {
                group = t->addProperty(PropertyTree::Group, entry.name, vendor);
                group->setExpanded(true);
            }
            continue;
        }
        // A setting the table describes but the controller did not report gets no row.
        const auto found = current.constFind(entry.id);
        if (found == current.constEnd()) continue;
        PropertyTree::Property* p = nullptr;
        // The value goes in before the range and before the maps know the
        // property, so that a clamped display changes no current value.
        switch (entry.type) {
        case FST_Bool:
            p = t->addProperty(PropertyTree::Bool, entry.name, group);
            t->setValue(p, found->toBool());
            break;
        case FST_Integer:
            p = t->addProperty(PropertyTree::Int, entry.name, group);
            t->setValue(p, found->toInt());
            t->setAttribute(p, QStringLiteral("minimum"), int(entry.minimum));
            t->setAttribute(p, QStringLiteral("maximum"), int(entry.maximum));
            t->setAttribute(p, QStringLiteral("singleStep"), int(entry.singleStep));
            break;
        case FST_Decimal:
            p = t->addProperty(PropertyTree::Double, entry.name, group);
            t->setValue(p, found->toDouble());
            t->setAttribute(p, QStringLiteral("minimum"), entry.minimum);
            t->setAttribute(p, QStringLiteral("maximum"), entry.maximum);
            t->setAttribute(p, QStringLiteral("decimals"), entry.decimals);
            t->setAttribute(p, QStringLiteral("singleStep"), entry.singleStep);
            break;
        // Options pair a controller value with a text, and the tree works with the position in
        // that list. With option values 0, 2 and 5, a reported 2 gives position 1. A value found
        // in no option shows the first entry, while current keeps what the controller reported.
        case FST_Choice: {
            p = t->addProperty(PropertyTree::Enum, entry.name, group);
            QStringList names;
            int choice = 0;
            for (int i = 0; i < entry.options.size(); ++i) {
                names.append(entry.options.at(i).second);
                if (entry.options.at(i).first == found->toInt()) choice = i;
            }
            // The names go in before the value here, because the value is an index into them.
            t->setAttribute(p, QStringLiteral("enumNames"), names);
            t->setValue(p, choice);
            break;
        }
        case FST_Text:
            p = t->addProperty(PropertyTree::Text, entry.name, group);
            t->setAttribute(p, QStringLiteral("readOnly"), true);
            t->setValue(p, found->toString());
            break;
        // Continues the loop over the table, so an unknown type gets neither a row nor map
        // entries.
        default:
            continue;
        }
        idByProperty.insert(p, entry.id);
        propertyById.insert(entry.id, p);
        indexById.insert(entry.id, index);
    }
}

void MachineSettings::onItemExpanded(QTreeWidgetItem* item)
{
    // The item is tested for null first, since the lookup also yields null when the table has no
    // vendor group.
    if (!vendorWarningPending || !item || item != propertyById.value(VendorGroupId)) return;
    const bool accepted = ShowWarning(tr("Safety warning"),
        tr("Editing vendor settings is potentially dangerous to you and your machine.\n"
           "Settings stored here can affect both operation and safety of the laser.\n"
           "Changes may result in damage to the machine, and/or its safety rating."
           "By choosing to continue, you acknowledge that you understand this.\n\n"
           "Do you wish to continue?"),
        true, false, this);
    // Accepting clears a static flag, so later dialogs in this run do not ask either. Refusing
    // closes the group again, and the next attempt to open it asks anew.
    if (accepted)
        vendorWarningPending = false;
    else
        item->setExpanded(false);
}

// Turns a change in the tree into a marked edit. Putting a setting back to its old value keeps the
// mark, so it is still written.
void MachineSettings::onVariantValueChanged(PropertyTree::Property* property, const QVariant& value)
{
    const auto it = idByProperty.constFind(property);
    // BuildTree registers a property only after filling it, so the values it sets itself end here
    // and mark nothing.
    if (it == idByProperty.constEnd()) return;
    const int id = it.value();
    if (!current.contains(id)) return;
    const int type = value.typeId();
    // Texts are shown read-only and are dropped here as well, so they never become edits.
    if (type != QMetaType::Bool && type != QMetaType::Int && type != QMetaType::Double) return;
    QVariant stored = value;
    const FirmwareSettingInfo& entry = table.at(indexById.value(id));
    if (entry.type == FST_Choice) {
        // The tree holds the choice's position; the controller its value.
        const int index = value.toInt();
        // With option values 0, 2 and 5, position 1 stores 2. A position outside the list, such as
        // -1 for no selection, changes nothing.
        if (index < 0 || index >= entry.options.size()) return;
        stored = entry.options.at(index).first;
    }
    current.insert(id, stored);
    changed.insert(id, true);
    setStatus(tr("Controller settings changed"));
}

void MachineSettings::on_pbWrite_clicked()
{
    // Cleared first, so that each early return counts as a failed write for done().
    lastWriteOk = false;
    if (!protocol) {
        setStatus(CommunicationFailed());
        ShowWarning(WriteFailed(), CommunicationFailed(), false, false, this);
        return;
    }
    // Comes before the write and saves the controller snapshot, so the values about to be replaced
    // can be loaded again.
    writeAutoBackup();
    if (table.isEmpty() || current.isEmpty()) return;
    FirmwareSettingValues values;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        if (!it.value()) continue;
        values.insert(it.key(), current.value(it.key()));
        // A bit travels with its whole setting, into which the protocol folds it.
        if (it.key() > 0xffff) {
            // The id of a bit carries its setting's id above the low 16 bits: 0x20003 / 0x10000
            // gives 2, so setting 2 is sent along.
            const int whole = it.key() / 0x10000;
            if (current.contains(whole)) values.insert(whole, current.value(whole));
        }
    }
    setBusy(true);
    const bool ok = protocol && protocol->WriteFirmwareSettings(values);
    setBusy(false);
    // The marks and edited values stay after a failure, so the write can be tried again.
    if (!ok) {
        setStatus(WriteFailed());
        return;
    }
    lastWriteOk = true;
    setStatus(tr("Controller settings written successfully, reconnecting"));
    changed.clear();
    // From here the next backup holds the values just written.
    controller = current;
    // The controller restarts its link with the new settings.
    if (Connection* connection = theApp.connection; connection && connection->IsConnected()) {
        connection->Disconnect();
        connection->Connect();
    }
}

// Accepting and rejecting both end here, but only accepting offers to write the edits; cancelling
// drops them without a question. Answering no to the offer still closes the dialog.
void MachineSettings::done(int result)
{
    if (result == QDialog::Accepted && !changed.isEmpty()) {
        const bool write = ShowWarning(tr("Settings have changed"),
            tr("One or more of the loaded settings are different than those in your controller.\n"
               "Would you like to write the new settings?"),
            true, false, this);
        if (write) {
            on_pbWrite_clicked();
            // Closing now would lose the edits the controller refused.
            if (!lastWriteOk) return;
        }
    }
    qInfo().noquote() << "storing machine settings window";
    if (Preferences* prefs = theApp.preferences) {
        // Place and size are stored multiplied by the pixel ratio and divided by it in showEvent:
        // at 1.5, a width of 800 is stored as 1200 and comes back as 800 on the same screen.
        const qreal ratio = devicePixelRatioF();
        prefs->MachineSettingsPosX = float(int(pos().x() * ratio));
        prefs->MachineSettingsPosY = float(int(pos().y() * ratio));
        prefs->MachineSettingsSizeX = float(width() * ratio);
        prefs->MachineSettingsSizeY = float(height() * ratio);
    }
    QDialog::done(result);
}

// Restores the stored place on the first show only, so a dialog hidden and shown again stays where
// the user put it.
void MachineSettings::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!firstShow) return;
    firstShow = false;
    const Preferences* prefs = theApp.preferences;
    // Holding Shift while opening keeps the default place; a stored width of zero or less counts
    // as nothing stored.
    if (!prefs || (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier)
        || prefs->MachineSettingsSizeX <= 0)
        return;
    qInfo().noquote() << "restoring machine settings window";
    const qreal ratio = devicePixelRatioF();
    const QPoint at(
        int(int(prefs->MachineSettingsPosX) / ratio), int(int(prefs->MachineSettingsPosY) / ratio));
    // A corner that lies on no screen, for example after a monitor was unplugged, leaves both
    // place and size at their defaults.
    if (!QGuiApplication::screenAt(at)) return;
    move(at);
    resize(int(prefs->MachineSettingsSizeX / ratio), int(prefs->MachineSettingsSizeY / ratio));
}

QString MachineSettings::FileFilter() const
{
    return tr("Machine Settings (*.%1)").arg(QLatin1String(MachineSettingsFile::Extension));
}

void MachineSettings::on_pbSave_clicked()
{
    if (!protocol) return;
    const QString folder = theApp.preferences ? theApp.preferences->LastMachineSettingsPath : QString();
    const QStringList paths = RunExternalFileDialogSimple(this, tr("Save Machine Settings"), FileFilter(),
        folder, SaveFile, QString(), QLatin1String(MachineSettingsFile::Extension));
    // Saves the current values, so edits not yet written to the controller go into the file too.
    if (!paths.isEmpty() && !paths.first().isEmpty()) saveToFile(paths.first(), true, false);
}

void MachineSettings::on_pbLoad_clicked()
{
    if (!protocol) return;
    const QString folder = theApp.preferences ? theApp.preferences->LastMachineSettingsPath : QString();
    const QStringList paths
        = RunExternalFileDialogSimple(this, tr("Load Machine Settings"), FileFilter(), folder, OpenFile);
    if (!paths.isEmpty() && !paths.first().isEmpty()) loadFromFile(paths.first());
}

void MachineSettings::on_pbLoadBackup_clicked()
{
    const UserDeviceDef* device = theApp.currentDevice;
    // The GUID becomes part of a folder path, so it has to pass the check before a handler is made
    // from it.
    if (!device || !MachineSettingsFile::IsSafeGuid(device->GUID)) return;
    const MachineBackupHandler handler(device->GUID);
    const QString path = chooseBackup ? chooseBackup(handler) : QString();
    if (!path.isEmpty()) loadFromFile(path);
}

void MachineSettings::saveToFile(const QString& path, bool remember, bool fromController)
{
    const QString name = protocol ? protocol->GetName() : QString();
    const QJsonObject root = MachineSettingsFile::Build(table, fromController ? controller : current, name);
    // The folder is remembered only once the file has been written.
    if (!MachineSettingsFile::Save(path, root)) return;
    if (remember && theApp.preferences)
        theApp.preferences->LastMachineSettingsPath = QFileInfo(path).absolutePath();
}

void MachineSettings::loadFromFile(const QString& path)
{
    QJsonObject root;
    QString error;
    if (!MachineSettingsFile::Read(path, root, &error)) {
        if (!error.isEmpty()) qInfo().noquote() << "Machine settings parse error:" << error;
        return;
    }
    if (theApp.preferences) theApp.preferences->LastMachineSettingsPath = QFileInfo(path).absolutePath();
    if (!protocol || !MachineSettingsFile::NameMatches(root, protocol->GetName())) return;
    // Edits are worked out against what the controller holds now, so it is read again and pending
    // edits are lost.
    on_pbRead_clicked();
    if (current.isEmpty() || propertyById.isEmpty()) return;
    QStringList log;
    // The callback limits the edits to settings with a row in the tree, since the loop below looks
    // up a property for each.
    const QList<MachineSettingsFile::Edit> edits = MachineSettingsFile::Edits(
        root, table, current, [this](int id) { return propertyById.contains(id); }, &log);
    for (const QString& line : std::as_const(log))
        qInfo().noquote() << line;
    // Each change runs through the tree's signal, which marks the setting.
    for (const MachineSettingsFile::Edit& edit : edits)
        ui->widget->setValue(propertyById.value(edit.id), edit.value);
}

void MachineSettings::writeAutoBackup()
{
    const UserDeviceDef* device = theApp.currentDevice;
    // Without controller values a backup would be empty, yet count toward
    // the limit and push out a real one.
    if (!device || !MachineSettingsFile::IsSafeGuid(device->GUID) || controller.isEmpty()) return;
    const QString folder = GetMachineSettingsBackupSubdir(device->GUID);
    if (folder.isEmpty()) return;
    MachineSettingsFile::PruneBackups(folder);
    // The fields run from year down to second with fixed widths, so sorting the names as text also
    // sorts them by time.
    const QString path = QStringLiteral("%1/%2.").arg(
                             folder, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")))
        + QLatin1String(MachineSettingsFile::Extension);
    // Not remembered, so the file choosers do not jump to the backup folder.
    saveToFile(path, false, true);
}

void MachineSettings::on_pbCalibrate_clicked()
{
    if (!protocol || table.isEmpty() || current.isEmpty()) return;
    bool rotary = false;
    if (protocol->GetRotaryMode(rotary) && rotary
        && !ShowWarning(tr("Rotary Mode Enabled"),
            tr("You currently have Rotary Mode enabled. Calibrating your Y axis with this enabled is "
               "likely to cause issues and could be the reason you are trying to calibrate in the first "
               "place. Do you wish to continue?"),
            true, false, this))
        return;
    const QMap<QString, quint16> axes = protocol->GetCalibrationAxisMap(current);
    if (axes.isEmpty()) {
        qWarning() << "Error fetching axis map";
        return;
    }
    QMap<QString, QString> labels;
    // Axes are matched to table rows by setting id to borrow their names; an axis whose id is not
    // in the table gets no label.
    for (const FirmwareSettingInfo& entry : std::as_const(table))
        for (auto it = axes.cbegin(); it != axes.cend(); ++it)
            if (int(it.value()) == entry.id) labels.insert(it.key(), entry.name);
    CalibrateAxis dialog(current, axes, labels, protocol, this);
    if (runCalibration(dialog) != QDialog::Accepted) return;
    // The order matters: the snapshot still holds the values from before the calibration, and the
    // read after it replaces them.
    writeAutoBackup();
    on_pbRead_clicked();
}
