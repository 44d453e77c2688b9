/*
 * Fills the dialog factory with two entries, each added when its name is still free. One builds a
 * dialog and returns it to the factory; the other creates its own dialog and runs it.
 */
#include "net/widgets/BundleDialogs.h"

#include "app/UserDeviceDef.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "net/widgets/BundleExportDialog.h"

void RegisterBundleDialogs()
{
    DialogFactory& dialogs = DialogFactory::instance();
    // An entry registered before the window starts (a stand-in) is kept.
    if (!dialogs.has(QLatin1String(DialogNames::BundleExport)))
        dialogs.addDialog<bool>(QLatin1String(DialogNames::BundleExport),
            [](QWidget* parent, bool vendor) -> QDialog* { return new BundleExportDialog(parent, vendor); });
    if (!dialogs.has(QLatin1String(DialogNames::DeviceBundleExport)))
        dialogs.addRunner<UserDeviceDef>(
            QLatin1String(DialogNames::DeviceBundleExport), [](QWidget* parent, UserDeviceDef device) {
                BundleExportDialog dialog(parent, false);
                // The device parameter outlives the dialog declared after it, so the pointer stays
                // valid for the dialog's whole life.
                dialog.deviceFilter = &device;
                DialogFactory::instance().runModal(dialog);
            });
}
