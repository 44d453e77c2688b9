/*
 * Builds one table from three lists of records: the current device's pendants, the applications in
 * the preferences and the device's own applications. Each row carries its kind and its index in
 * the source list, and showing or revoking finds the record again through that pair. Revoking
 * edits the lists first, then has the matching managers refresh, sends one change event and
 * rebuilds the table. The device and the preferences may be null at every step; their rows are
 * then left out and their records untouched.
 */
#include "net/widgets/RestSecurityDialog.h"

#include "app/Preferences.h"
#include "app/RestAppAuth.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/DialogFactory.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "net/rest/AppApiManager.h"
#include "net/rest/PendantApiManager.h"
#include "net/rest/PerDeviceAppApiManager.h"
#include "net/rest/RestCap.h"
#include "net/rest/RestDisplayText.h"
#include "net/widgets/RestSecretDialog.h"
#include "ui_RestSecurityDialog.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTableWidgetItem>

#include <algorithm>

namespace {

constexpr int KindRole = Qt::UserRole;
// The index is the record's position when the table was filled. Removing a record shifts those
// behind it, so the table has to be reloaded after a list changes.
constexpr int IndexRole = Qt::UserRole + 1;

QString CapLabel(const RestCapInfo& info)
{
    return QCoreApplication::translate("RestCap", info.label);
}

// Removes the records at the indexes, highest first; indexes outside the
// list are ignored. True when any went.
bool RemoveRecords(QList<RestAppAuth>& records, QList<int> indexes)
{
    // With records A, B, C, D and indexes 1, 3, 1 the order becomes 3, 1, 1 and then 3, 1, so D
    // and B go and A and C stay. In rising order, removing B first would move D to index 2 and
    // index 3 would miss it.
    std::sort(indexes.begin(), indexes.end(), std::greater<int>());
    // Without this a row listed twice would also remove the record that moved into its place.
    // unique() drops only neighbouring duplicates, so it relies on the sort above.
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    bool removed = false;
    for (int index : indexes) {
        if (index < 0 || index >= records.size()) continue;
        records.removeAt(index);
        removed = true;
    }
    return removed;
}

} // namespace

RestSecurityDialog::RestSecurityDialog(
    AppApiManager* appApi, PerDeviceAppApiManager* perDevice, PendantApiManager* pendant, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::RestSecurityDialog>())
    , appApi(appApi)
    , perDevice(perDevice)
    , pendant(pendant)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    resize(500, 300);
    QHeaderView* header = ui->tableAuths->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    header->setStretchLastSection(true);
    // A secret is only worth revealing to set up a client on another computer.
    ui->pbShowSecret->setVisible(theApp.preferences && theApp.preferences->RestAllowNetwork);
    // Connected before reload(), which sets the buttons' first state itself and doesn't depend on
    // a selection signal.
    connect(
        ui->tableAuths, &QTableWidget::itemSelectionChanged, this, &RestSecurityDialog::onSelectionChanged);
    connect(ui->pbRevoke, &QPushButton::clicked, this, &RestSecurityDialog::onRevokeSelected);
    connect(ui->pbShowSecret, &QPushButton::clicked, this, &RestSecurityDialog::onShowSecret);
    reload();
}

RestSecurityDialog::~RestSecurityDialog() = default;

void RestSecurityDialog::reload()
{
    QTableWidget* table = ui->tableAuths;
    table->clearContents();
    // clearContents() keeps the row count, so the rows are dropped separately and addRow can
    // append from row 0.
    table->setRowCount(0);
    const auto addRow = [table](Kind kind, int index, const QString& name, const QString& when,
                            const QString& type, const QString& tip) {
        const int row = table->rowCount();
        table->insertRow(row);
        // Stored names may predate the check of "/api/connect".
        auto* first = new QTableWidgetItem(RestPrintableName(name));
        // Both roles sit on the first column's item only, so readers must fetch column 0 of a row,
        // whichever cell was clicked.
        first->setData(KindRole, int(kind));
        first->setData(IndexRole, index);
        auto* typeItem = new QTableWidgetItem(type);
        if (!tip.isEmpty()) {
            first->setToolTip(tip);
            typeItem->setToolTip(tip);
        }
        table->setItem(row, 0, first);
        table->setItem(row, 1, new QTableWidgetItem(when));
        table->setItem(row, 2, typeItem);
    };
    // Serves both application lists, which hold the same record type; the kind picks the wording
    // and is stored for the later lookup.
    const auto addRecords = [&addRow](Kind kind, const QList<RestAppAuth>& records) {
        const QString typeName = kind == AppRow ? tr("Local App") : tr("Device App");
        for (int i = 0; i < records.size(); ++i) {
            const RestAppAuth& record = records.at(i);
            QStringList names;
            QStringList tips;
            // Walks the table of known capabilities, not the record's own, so names appear in the
            // table's order and a stored capability the table doesn't know is not shown. A record
            // holding only unknown ones reads as having no capabilities.
            for (const RestCapInfo& info : RestCapTable()) {
                if (!record.capabilities.contains(QString::fromLatin1(info.wireName))) continue;
                names << QString::fromLatin1(info.wireName);
                tips << QStringLiteral("• %1 — %2")
                            .arg(CapLabel(info), QCoreApplication::translate("RestCap", info.description));
            }
            const QString type = names.isEmpty() ? tr("%1 (no capabilities)").arg(typeName)
                                                 : QStringLiteral("%1 (%2)").arg(typeName, names.join(u", "));
            addRow(kind, i, record.appName,
                record.authorizedAt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), type, tips.join(u'\n'));
        }
    };
    // Read afresh here and in the other methods, not kept as a member, so a change of the current
    // device is followed.
    const UserDeviceDef* device = theApp.currentDevice;
    if (device) {
        // One row per paired phone; a pairing from before phones had secrets of their own has no date.
        for (int i = 0; i < device->RestPendantAuths.size(); ++i) {
            const QDateTime& at = device->RestPendantAuths.at(i).authorizedAt;
            addRow(PendantRow, i, tr("Pendant"),
                at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QStringLiteral("—"),
                tr("LAN"), QString());
        }
    }
    if (theApp.preferences) addRecords(AppRow, theApp.preferences->RestAppAuths);
    if (device) addRecords(DeviceAppRow, device->RestAppApiAuths);
    // The new rows start without a selection, and both commands need one.
    ui->pbRevoke->setEnabled(false);
    ui->pbShowSecret->setEnabled(false);
}

// Fills the two outputs only when it returns true. It fails unless exactly one row is selected,
// its record still exists and its secret is not empty. The buttons' state and onShowSecret() both
// depend on this one test.
bool RestSecurityDialog::selectedSecret(QString& name, QString& secret) const
{
    const QModelIndexList rows = ui->tableAuths->selectionModel()->selectedRows();
    if (rows.size() != 1) return false;
    const QTableWidgetItem* first = ui->tableAuths->item(rows.first().row(), 0);
    if (!first) return false;
    const int index = first->data(IndexRole).toInt();
    const UserDeviceDef* device = theApp.currentDevice;
    QString found;
    switch (first->data(KindRole).toInt()) {
    case PendantRow:
        // The bounds are checked against the list as it is now, which may be shorter than when the
        // row was made.
        if (device && index >= 0 && index < device->RestPendantAuths.size())
            found = device->RestPendantAuths.at(index).secret;
        break;
    case AppRow:
        if (theApp.preferences && index >= 0 && index < theApp.preferences->RestAppAuths.size())
            found = theApp.preferences->RestAppAuths.at(index).secret;
        break;
    case DeviceAppRow:
        if (device && index >= 0 && index < device->RestAppApiAuths.size())
            found = device->RestAppApiAuths.at(index).secret;
        break;
    default:
        break;
    }
    if (found.isEmpty()) return false;
    // This is the printable name from the cell, not the stored one; a pendant's row gives its
    // fixed label.
    name = first->text();
    secret = found;
    return true;
}

void RestSecurityDialog::onSelectionChanged()
{
    // Revoking takes any number of rows, while showing a secret needs exactly one that has a
    // secret.
    ui->pbRevoke->setEnabled(!ui->tableAuths->selectedItems().isEmpty());
    QString name;
    QString secret;
    ui->pbShowSecret->setEnabled(selectedSecret(name, secret));
}

void RestSecurityDialog::onShowSecret()
{
    QString name;
    QString secret;
    // Asked again at the click, because the record may have changed since the button was enabled.
    if (!selectedSecret(name, secret)) return;
    RestSecretDialog dialog(name, secret, this);
    DialogFactory::instance().runModal(dialog);
}

void RestSecurityDialog::onRevokeSelected()
{
    const QModelIndexList rows = ui->tableAuths->selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    // Indexes are gathered per list before anything is removed, so each still refers to the
    // positions the table was filled from.
    QList<int> pendantIndexes;
    QList<int> appIndexes;
    QList<int> deviceIndexes;
    for (const QModelIndex& row : rows) {
        const QTableWidgetItem* first = ui->tableAuths->item(row.row(), 0);
        if (!first) continue;
        const int index = first->data(IndexRole).toInt();
        switch (first->data(KindRole).toInt()) {
        case PendantRow:
            pendantIndexes << index;
            break;
        case AppRow:
            appIndexes << index;
            break;
        case DeviceAppRow:
            deviceIndexes << index;
            break;
        default:
            break;
        }
    }
    UserDeviceDef* device = theApp.currentDevice;
    // In the steps below the removal stands left of the ||, so it runs even when an earlier list
    // has already set this to true.
    bool changed = false;
    if (!pendantIndexes.isEmpty() && device) {
        // Those phones' tokens stop working now; the others keep theirs.
        changed = RemoveRecords(device->RestPendantAuths, pendantIndexes) || changed;
        // The refresh comes after the removal, so the manager is called with the shortened list in
        // place. It is skipped when there is no such manager.
        if (pendant) pendant->refreshPendantAuths();
    }
    if (!appIndexes.isEmpty() && theApp.preferences) {
        changed = RemoveRecords(theApp.preferences->RestAppAuths, appIndexes) || changed;
        if (appApi) appApi->refreshAppAuths();
    }
    if (!deviceIndexes.isEmpty() && device) {
        changed = RemoveRecords(device->RestAppApiAuths, deviceIndexes) || changed;
        if (perDevice) perDevice->refreshAppAuths();
    }
    // Sent once for all three lists, and not at all when no record went.
    if (changed) sendLaserEvent(LE_UNITS_CHANGED);
    // Runs even without a change, since the remaining rows need fresh indexes and stale rows
    // should go.
    reload();
}
