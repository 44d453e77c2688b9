#pragma once

#include "net/bundles/BundleImport.h"
#include "net/widgets/BundleDialog.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class BundleImportHost;
class QModelIndex;
class QProgressDialog;
class ZipAction;

namespace Ui {
class BundleImportDialog;
}

// Shows what importing a bundle would change, item by item, with the
// vendor's information above, and imports the checked items.
class BundleImportDialog : public QDialog, public BundleDialog
{
    Q_OBJECT
public:
    BundleImportDialog(const QString& path, QWidget* parent, bool devicesOnly, bool leaveDevicesUnchecked,
        BundleImportHost* host);
    ~BundleImportDialog() override;

    // Callable on a dialog never shown.
    void ImportSelected();

    BundleImport& Import() { return *import; }
    ZipActionModel& Model() { return import->Model(); }

private:
    bool ParseBundleManifest();
    void HideProgress();
    void BuildVendorPanel();
    void ToggleRow(const QModelIndex& index);
    void SetAll(bool checked);
    void PropagateLink(ZipAction* item);

    std::unique_ptr<Ui::BundleImportDialog> ui;
    std::unique_ptr<BundleImport> import;
    // The progress of the open or the import while it runs.
    QPointer<QProgressDialog> progress;
};

// Builds the dialog, runs it modally and destroys it.
void RunBundleImportDialog(const QString& path, QWidget* parent, bool devicesOnly, bool leaveDevicesUnchecked,
    BundleImportHost* host);
