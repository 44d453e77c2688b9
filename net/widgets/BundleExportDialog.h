#pragma once

#include "net/widgets/BundleDialog.h"

#include <QDialog>
#include <QImage>
#include <QJsonObject>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class UserDeviceDef;
class ZipAction;
class ZipActionModel;

namespace Ui {
class BundleDialog;
}

// Writes a chosen part of the user's setup (preferences, hotkeys, presets,
// devices with their libraries, tool and art libraries) into a settings
// bundle, or in vendor mode a vendor bundle that carries the vendor
// information, which the dialog shows above the items and edits in place.
// The items are rebuilt each time the dialog is shown.
class BundleExportDialog : public QDialog, public BundleDialog
{
    Q_OBJECT
public:
    BundleExportDialog(QWidget* parent, bool vendor);
    ~BundleExportDialog() override;

    void PopulateItems();
    // The chosen target, empty when cancelled.
    QString ChooseBundlePath();
    // False, after a critical box naming the path, when the bundle could not
    // be written; no partial file is left then.
    bool ExportBundle(const QString& path);
    void UpdateLinkedItems(ZipAction* item);

    void LoadVendorInfo();
    void ShowVendorInfo(const QJsonObject& info);
    void EditVendorInfo(const QJsonObject& info);
    // False when "vendor.json" could not be written; the editor stays open.
    bool SaveVendorInfo();
    void ClearVendorPane();
    void FitVendorPane();

    void done(int result) override;

    ZipActionModel* Model() const { return model; }

    const bool vendor;
    // Set by the caller before the dialog is shown: only the vendor
    // information is edited, and saving it closes the dialog.
    bool vendorInfoOnly = false;
    QJsonObject vendorInfo;
    QImage bannerImage;
    QImage deviceIconImage;
    // The one device to offer (the device list's export); not owned.
    const UserDeviceDef* deviceFilter = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ChooseBannerImage();
    void ChooseDeviceIcon();
    void SetEditing(bool editing);

    Ui::BundleDialog* ui;
    ZipActionModel* model;
    // The editor's fields while it is open.
    QLineEdit* editName = nullptr;
    QPlainTextEdit* editAbout = nullptr;
    QLineEdit* editUrl = nullptr;
    QLineEdit* editSupportUrl = nullptr;
    QLineEdit* editSupportEmail = nullptr;
    QLineEdit* editCommunityUrl = nullptr;
    QLineEdit* editMenu = nullptr;
    QLabel* bannerPreview = nullptr;
    QLabel* bannerInfo = nullptr;
    QLabel* iconPreview = nullptr;
    QLabel* iconInfo = nullptr;
};

// The path of one PNG file the user picks in the documents folder; empty
// when cancelled.
QString ChoosePngFile(QWidget* parent);
// The file as a square device icon (SquareIconImage), shown in the label;
// a too small or unreadable one leaves "Image Too Small" in the label and
// gives the previous image back.
QImage LoadSquareImage(
    const QString& path, int minSize, int maxSize, const QImage& previous, QLabel* preview);
