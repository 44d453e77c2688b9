/*
 * Shows the endpoints that a network beacon reports as rows of a list and turns the chosen row
 * into a UserDeviceDef. Live events and endpoints the beacon already knows both pass through
 * ListEndpoint, which keeps the rows and endpointsByKey in step. Entering page 0 or clicking
 * Refresh rebuilds both, while a timer counts down until Refresh may be clicked again. accept()
 * converts the newest report of the selected row and fills device and deviceChosen, which the
 * caller reads after the dialog closes.
 */
#include "ui/device/widgets/MDNSDeviceFinderWizard.h"

#include "ui_MDNSDeviceFinderWizard.h"

#include "CoreGui/laser/ProtocolDescriptor.h"
#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "net/beacon/NetworkBeacon.h"
#include "ui/device/widgets/WizardPictures.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QListWidgetItem>
#include <QTimerEvent>
#include <QUuid>
#include <QtDebug>

namespace {

constexpr int KeyRole = Qt::UserRole;
// Set to 1 on rows that stand for an endpoint; the row search and accept() pass over rows without
// it.
constexpr int EndpointFlagRole = Qt::UserRole + 1;

QString NewDeviceId()
{
    if (const Preferences* prefs = theApp.preferences) return prefs->NewUniqueId();
    // Without preferences a random UUID serves, written as 32 hexadecimal digits without braces or
    // dashes.
    return QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace

MDNSDeviceFinderWizard::MDNSDeviceFinderWizard(QWidget* parent)
    : QWizard(parent)
    , ui(std::make_unique<Ui::MDNSDeviceFinderWizard>())
{
    ui->setupUi(this);
    setPixmap(QWizard::BackgroundPixmap, WizardPictures::Backdrop());
    setOption(QWizard::NoBackButtonOnStartPage, true);
    Beacon::registerMetaTypes();
    beacon = new Beacon::NetworkBeacon({}, this);
    connect(beacon, &Beacon::NetworkBeacon::endpointEvent, this,
        [this](const Beacon::Endpoint& endpoint, Beacon::EndpointEvent event) {
            ListEndpoint(endpoint, event);
        });
    connect(beacon, &Beacon::NetworkBeacon::networkIssue, this,
        [](const QString& profileId, Beacon::NetworkIssue issue, const QString& detail) {
            if (DebugLogEnabled) qDebug().noquote() << "Beacon issue" << profileId << int(issue) << detail;
        });
}

MDNSDeviceFinderWizard::~MDNSDeviceFinderWizard()
{
    StopTimer();
}

void MDNSDeviceFinderWizard::StopTimer()
{
    // A timerId of 0 means that no timer runs, so this can be called repeatedly, as accept() and
    // then the destructor do.
    if (timerId != 0) killTimer(timerId);
    timerId = 0;
}

void MDNSDeviceFinderWizard::ClearList()
{
    ui->lwDevices->clear();
    endpointsByKey.clear();
}

void MDNSDeviceFinderWizard::AddKnownEndpoints()
{
    // Needed after the list is cleared, since the beacon may not report again what it already
    // knows. Stale endpoints are still greyed, because ListEndpoint looks at their stale flag as
    // well as the event.
    for (const Beacon::Endpoint& endpoint : beacon->endpoints())
        ListEndpoint(endpoint, Beacon::Updated);
}

void MDNSDeviceFinderWizard::ResetStatusTexts()
{
    ui->lblStatus->setText(tr("Searching your network for devices..."));
    ui->lblStatus2->setText(tr("The search keeps running, and new devices will appear as they are found. "
                               "Select your device from the list, then click Finish."));
    ui->progScanning->show();
}

void MDNSDeviceFinderWizard::UpdateFinish()
{
    if (QAbstractButton* finish = button(QWizard::FinishButton))
        finish->setEnabled(!ui->lwDevices->selectedItems().isEmpty());
}

void MDNSDeviceFinderWizard::on_MDNSDeviceFinderWizard_currentIdChanged(int id)
{
    if (id != 0) return;
    ClearList();
    AddKnownEndpoints();
    ui->pbRefresh->setEnabled(true);
    refreshCountdown = 0;
    ResetStatusTexts();
    UpdateFinish();
    // Ends the timer of an earlier visit to the page, so that two never run side by side.
    StopTimer();
    timerId = startTimer(PollMs, Qt::CoarseTimer);
}

void MDNSDeviceFinderWizard::on_pbRefresh_clicked()
{
    ClearList();
    AddKnownEndpoints();
    beacon->refresh();
    ResetStatusTexts();
    UpdateFinish();
    ui->pbRefresh->setEnabled(false);
    // Six ticks of 500 ms keep the button disabled for about 3 seconds, or a little less, as the
    // timer is already running when the click comes.
    refreshCountdown = RefreshTicks;
}

void MDNSDeviceFinderWizard::timerEvent(QTimerEvent* event)
{
    // Timers other than this one belong to the base class and must be passed on.
    if (event->timerId() != timerId || timerId == 0) {
        QWizard::timerEvent(event);
        return;
    }
    if (currentId() != 0 || refreshCountdown <= 0) return;
    if (--refreshCountdown == 0) ui->pbRefresh->setEnabled(true);
}

// Builds one "key: value" line for each property whose value has text. A nested map is flattened
// by one level and its own key is not shown: port 80 with a map holding model "M1" gives "Port:
// 80" and "model: M1".
QString MDNSDeviceFinderWizard::ToolTip(const Beacon::Endpoint& endpoint)
{
    QString tip;
    if (endpoint.port != 0) tip = QStringLiteral("Port: ") + QString::number(endpoint.port);
    const auto add = [&tip](const QString& key, const QVariant& value) {
        const QString text = value.toString();
        if (text.isEmpty()) return;
        if (!tip.isEmpty()) tip += QLatin1Char('\n');
        tip += key + QStringLiteral(": ") + text;
    };
    for (auto it = endpoint.properties.cbegin(); it != endpoint.properties.cend(); ++it) {
        if (it.value().typeId() == QMetaType::QVariantMap) {
            const QVariantMap nested = it.value().toMap();
            for (auto n = nested.cbegin(); n != nested.cend(); ++n)
                add(n.key(), n.value());
        } else {
            add(it.key(), it.value());
        }
    }
    return tip;
}

void MDNSDeviceFinderWizard::ListEndpoint(const Beacon::Endpoint& endpoint, int event)
{
    QListWidgetItem* item = nullptr;
    // Keys are compared without regard to case, and the row keeps the spelling it was created
    // with. If "AB" is later reported as "ab", the same row is updated and the endpoint is stored
    // under "AB", where DeviceFromItem looks for it.
    for (int i = 0; i < ui->lwDevices->count() && !item; ++i) {
        QListWidgetItem* candidate = ui->lwDevices->item(i);
        if (candidate->data(EndpointFlagRole).toInt() == 1
            && candidate->data(KeyRole).toString().compare(endpoint.key, Qt::CaseInsensitive) == 0)
            item = candidate;
    }
    if (!item) {
        item = new QListWidgetItem(ui->lwDevices);
        item->setData(KeyRole, endpoint.key);
        item->setData(EndpointFlagRole, 1);
    }
    item->setText(endpoint.properties.value(QStringLiteral("name")).toString()
        + QStringLiteral(" (%1)").arg(endpoint.address.toString()));
    item->setToolTip(ToolTip(endpoint));
    // Under the row's key, so that the row's newest report is the one chosen.
    endpointsByKey.insert(item->data(KeyRole).toString(), endpoint);
    QFont font = item->font();
    if (endpoint.stale || event == Beacon::Removed) {
        font.setItalic(true);
        item->setFont(font);
        item->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
    } else {
        // Undoes the greying when a lost endpoint is reported again; the empty brush restores the
        // list's normal text colour.
        font.setItalic(false);
        item->setFont(font);
        item->setForeground(QBrush());
    }
    UpdateFinish();
}

void MDNSDeviceFinderWizard::on_lwDevices_itemSelectionChanged()
{
    UpdateFinish();
}

void MDNSDeviceFinderWizard::on_lwDevices_itemDoubleClicked(QListWidgetItem* item)
{
    if (!item || !(item->flags() & Qt::ItemIsEnabled)) return;
    // accept() works from the selection, so the row must be selected first.
    item->setSelected(true);
    accept();
}

bool MDNSDeviceFinderWizard::DeviceFromItem(const QListWidgetItem* item, UserDeviceDef& def)
{
    const Beacon::Endpoint endpoint = endpointsByKey.value(item->data(KeyRole).toString());
    // toDeviceDef runs first because it fills in the def.Name that the descriptor lookup needs. If
    // either fails, the user gets a message and the wizard stays open.
    if (beacon->toDeviceDef(endpoint, def) && FindProtocolDescriptor(def.Name)) {
        def.GUID = NewDeviceId();
        return true;
    }
    ShowCritical(QCoreApplication::translate("DevicesDialog", "Unsupported device"),
        QCoreApplication::translate("DevicesDialog", "'%1' could not be matched to a machine profile.")
            .arg(item->text()),
        false, false, this);
    return false;
}

void MDNSDeviceFinderWizard::accept()
{
    // Cleared first, so that the early returns below leave no earlier choice standing.
    deviceChosen = 0;
    const QList<QListWidgetItem*> selected = ui->lwDevices->selectedItems();
    if (!selected.isEmpty()) {
        const QListWidgetItem* item = selected.first();
        if (item->data(EndpointFlagRole).toInt() != 1) return;
        // Built in a local, so device changes only when the conversion succeeds. With nothing
        // selected the dialog is still accepted, but deviceChosen stays 0; callers must therefore
        // check it and not just the dialog's result.
        UserDeviceDef def;
        if (!DeviceFromItem(item, def)) return;
        device = def;
        deviceChosen = 1;
    }
    StopTimer();
    QDialog::accept();
}

void MDNSDeviceFinderWizard::reject()
{
    deviceChosen = 0;
    StopTimer();
    QDialog::reject();
}
