/*
 * Registers the bundle dialogs with the dialog factory and carries out the start-up, edit and save
 * commands of vendor edit mode. A single static host pointer links the pieces: registration sets
 * it, the runners read it when they are called, and forgetting clears it. Start-up and saving do
 * nothing until a host is registered.
 */
#include "net/widgets/BundleImportDialogs.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "net/bundles/BundleImportHost.h"
#include "net/bundles/VendorEditMode.h"
#include "net/widgets/BundleExportDialog.h"
#include "net/widgets/BundleImportDialog.h"
#include "net/widgets/VendorEditLockDown.h"

#include <QMainWindow>
#include <QPushButton>
#include <QStringList>

namespace {

BundleImportHost*& Host()
{
    static BundleImportHost* host = nullptr;
    return host;
}

} // namespace

BundleImportHost* RegisteredBundleHost()
{
    return Host();
}

void ForgetBundleHost(BundleImportHost* host)
{
    // Clears only the caller's own registration: when host B has replaced A, a late call for A
    // leaves B in place.
    if (Host() == host) Host() = nullptr;
}

void RegisterBundleImportDialogs(BundleImportHost* host)
{
    // A second call swaps the host even though the entries exist by then, because the runners
    // fetch Host() at each call and do not capture the pointer.
    Host() = host;
    DialogFactory& dialogs = DialogFactory::instance();
    // An entry registered before the window starts (a stand-in) is kept.
    if (!dialogs.has(QLatin1String(DialogNames::BundleImport)))
        dialogs.addRunner<QString>(QLatin1String(DialogNames::BundleImport),
            [](QWidget* parent, QString path) { RunBundleImportDialog(path, parent, false, false, Host()); });
    if (!dialogs.has(QLatin1String(DialogNames::DeviceBundleImport)))
        dialogs.addRunner<QString, QStringList, bool>(QLatin1String(DialogNames::DeviceBundleImport),
            [](QWidget* parent, QString path, QStringList, bool checkConflicting) {
                // The device list's own bundles start checked; a built-in
                // vendor's devices wait for the user's pick.
                RunBundleImportDialog(path, parent, true, !checkConflicting, Host());
            });
    if (!dialogs.has(QLatin1String(DialogNames::VendorBundleEdit)))
        dialogs.addRunner(QLatin1String(DialogNames::VendorBundleEdit), [](QWidget*) {
            if (Host()) EnterVendorEditMode(*Host());
        });
    if (!dialogs.has(QLatin1String(DialogNames::VendorExportDone)))
        dialogs.addRunner(QLatin1String(DialogNames::VendorExportDone), [](QWidget*) {
            if (Host()) OfferExitAfterVendorExport(*Host());
        });
}

void StartVendorEditMode(QWidget* window)
{
    // The lock-down follows only a successful preparation, and only for a window that is a
    // QMainWindow.
    if (!Host() || !PrepareVendorEditInstance(*Host())) return;
    if (auto* main = qobject_cast<QMainWindow*>(window)) LockDownWidgetsForVendorEdit(main);
}

void EditVendorInfoOfBundle(QWidget* window)
{
    BundleExportDialog dialog(window, true);
    dialog.vendorInfoOnly = true;
    // Passes a copy, so a change to the dialog's vendorInfo during the call cannot alter the
    // argument.
    dialog.EditVendorInfo(QJsonObject(dialog.vendorInfo));
    DialogFactory::instance().runModal(dialog);
}

void SaveVendorBundleFromWindow(QWidget* window)
{
    if (!Host()) return;
    // Exports through a dialog that is never shown. The items must be populated before the click,
    // which can only select what is listed. The button is found by its object name, so renaming it
    // in the form would silently skip the selection.
    SaveVendorBundleAndExit(*Host(), [window](const QString& path) {
        BundleExportDialog dialog(window, true);
        dialog.PopulateItems();
        if (auto* all = dialog.findChild<QPushButton*>(QStringLiteral("pbSelectAll"))) all->click();
        dialog.ExportBundle(path);
    });
}
