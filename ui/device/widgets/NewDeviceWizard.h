#pragma once

#include "CoreGui/laser/ProtocolOption.h"
#include "app/UserDeviceDef.h"
#include "controls/KXLineEdit.h"
#include "core/UnitInfo.h"

#include <QList>
#include <QMap>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWizard>

#include <memory>

class Protocol;
class QListWidgetItem;
namespace ProtocolSettings {
class ProtocolSettingsUI;
}
namespace Ui {
class NewDeviceWizard;
}

// The step-by-step way to add a machine: either one of the vendor bundles of
// the program's resources (the caller imports it; VendorProfile names it) or a
// custom G-code device built here: connection, address, name and work area,
// flavour with its communication and advanced options, and a summary that
// warns about switched-on features without G-code blocks. Every length is
// stored in millimetres. The caller reads the results after an accepted run.
//
// Page ids are fixed (4 is not used); nextId sets the order, page entry fills
// a page from the device and validateCurrentPage stores pages 3 and 5 back.
class NewDeviceWizard : public QWizard
{
    Q_OBJECT

public:
    enum PageId
    {
        DeviceListPage = 0,
        CommListPage = 1,
        AddressPage = 2,
        NameSizePage = 3,
        FlavorPage = 5,
        SummaryPage = 6
    };

    explicit NewDeviceWizard(QWidget* parent = nullptr);
    ~NewDeviceWizard() override;

    // Runs the wizard over an existing device from page 1 on (edit, duplicate).
    void SetDevice(UserDeviceDef value);

    UserDeviceDef GetDevice() const { return device; }
    // The chosen bundle's file name ("<maker>.qnzip"); empty for a device built here.
    QString VendorProfile() const { return vendorProfile; }
    // Some switched-on feature lacks valid G-code blocks: the caller opens the
    // custom G-code settings of the new device.
    bool NeedsAdditionalSetup() const { return needsSetup; }

    int nextId() const override;
    bool validateCurrentPage() override;

    // The page that follows pageId for a device of the connection type.
    static int PageAfter(int pageId, int connectionType);
    // Where the vendor bundles and their pictures live.
    static QString VendorFolder();

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void on_NewDeviceWizard_currentIdChanged(int id);
    void on_lwDevices_itemSelectionChanged();
    void on_lwDevices_doubleClicked(const QModelIndex& index);
    void on_lw_Comms_itemSelectionChanged();
    void on_lw_Comms_doubleClicked(const QModelIndex& index);
    void on_leDevName_textChanged(const QString& text);
    void on_sbSizeX_valueChanged(double value);
    void on_sbSizeY_valueChanged(double value);
    void on_NewDeviceWizard_accepted();
    void on_lwDevices_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void on_cmbFlavor_currentIndexChanged(int index);
    void on_pbResetFlavorValues_clicked();
    void on_rbMetric_clicked();
    void on_rbImperial_clicked();
    // The same as the two radio buttons; the argument is not used.
    void UpdateUnits(int newUnits);
    void on_tbAddress_lineEditChanged(bool valid, KXLineEdit::Event event);

private:
    void FillDeviceList();
    void FillConnectionList();
    void InitNameSizePage();
    bool IsNameSizeComplete() const;
    void StoreNameSizePage();
    void InitFlavorPage();
    void StoreFlavorPage();
    void BuildAdvancedOptions();
    void ClearAdvancedOptions();
    void InitSummaryPage();
    void CheckFeatureBlocks();
    void SetNextEnabled(bool enabled);
    void FitToContents();
    bool IsCustomDescriptor() const;
    bool IsNetworkType() const;

    bool fromList = true;
    UserDeviceDef device;
    QString connectionLabel;
    QString vendorProfile;
    bool accepting = false;
    std::unique_ptr<Ui::NewDeviceWizard> ui;
    bool updating = false;
    QString nameAtShow;
    const QList<int> networkTypes { 3, 2, 9, 4, 12 };
    UnitInfo units;
    bool unitsUpdating = false;
    std::unique_ptr<Protocol> protocol;
    QMap<QString, ProtocolOption> optionEntries;
    QMap<QString, QWidget*> optionWidgets;
    std::unique_ptr<ProtocolSettings::ProtocolSettingsUI> settingsUi;
    QMap<QString, QStringList> featureBlocks;
    bool needsSetup = false;
    QMap<QString, QString> vendorFiles;
    const QSize iconSize { 32, 32 };
    const QSize warningIconSize { 24, 24 };
    QPixmap warningIcon;
    // The spin boxes' values as last shown: an unchanged box keeps the exact
    // stored length instead of its rounded display.
    double shownSizeX = -1.0;
    double shownSizeY = -1.0;
};
