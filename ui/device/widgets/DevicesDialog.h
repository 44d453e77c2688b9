#pragma once

#include <QDialog>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class NewDeviceWizard;
class QAction;
class QListWidgetItem;
class QMenu;
class UserDeviceDef;
class UserItem;
namespace Ui {
class DevicesDialog;
}

// The user's list of machines: create one with the new-device wizard, edit,
// duplicate, rename, remove and reorder devices, give one its own icon, pick
// the default, export one and import profiles, bundles or whole preferences.
// Everything works on the dialog's own copies of the devices; OK (and an
// import, which commits first) writes them back into the preferences in one
// step and tells the main window. Devices whose connection type or protocol
// is not registered get no row but stay in their place.
class DevicesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DevicesDialog(QWidget* parent = nullptr);
    ~DevicesDialog() override;

    // After an accepted run: the wizard asked to finish this device's custom
    // G-code settings (owned by the preferences by then).
    bool SetupRequested() const { return setupRequested; }
    UserDeviceDef* SetupDevice() const { return setupDevice; }

    void LoadDevices();
    void RebuildList();

    // The working copies in list order, and the default among them (or null).
    const QList<UserDeviceDef*>& WorkingList() const { return workingList; }
    UserDeviceDef* DefaultDevice() const { return defaultDevice; }

    // A usable device has a registered connection type and protocol.
    static bool IsUsable(const UserDeviceDef& device);
    // The second line of a row: flavour or protocol name and its category.
    static QString Subtitle(const UserDeviceDef& device);
    // A picture fit for a device icon: at least 128 and at most 1024 pixels
    // on each side, centred on a transparent square. False with the message
    // when it is refused.
    static bool MakeDeviceIcon(const QImage& image, QImage& icon, QString& error);
    // What the row menu offers with the current selection (empty: no menu).
    QList<QAction*> ContextMenuActions() const;

    // Seams to what other parts of the program show; tests answer them.
    // Runs a wizard modally.
    std::function<int(NewDeviceWizard& wizard)> runWizard;
    // Runs one of the finder wizards modally (serial discovery, network
    // finder, USB finder).
    std::function<int(QDialog& finder)> runFinder;
    // Asks for a device name; false when cancelled.
    std::function<bool(QString& name)> askName;
    // Shows the row menu at a global position.
    std::function<void(QMenu& menu, const QPoint& globalPosition)> showMenu;
    // The bundle import restricted to the item actions; devices that clash
    // with existing ones start checked when checkConflicting is set.
    std::function<void(
        QWidget* parent, const QString& path, const QStringList& actions, bool checkConflicting)>
        importBundle;
    // The bundle export with the one device to export; unset, the one the
    // dialog factory holds (Export is disabled without either).
    std::function<void(QWidget* parent, const UserDeviceDef& device)> exportDevice;
    // The main window's import of a preferences file or bundle.
    std::function<void(QWidget* parent)> importPreferences;

    // The item actions a device bundle import is restricted to.
    static QStringList DeviceBundleActions();

public slots:
    void on_DevicesDialog_accepted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void on_lvDevices_itemSelectionChanged();
    void on_pbAddNew_clicked();
    void on_pbAuto_clicked();
    void on_pbFindNetwork_clicked();
    void on_pbFindUsb_clicked();
    void on_pbEdit_clicked();
    void on_pbMakeDefault_clicked();
    void on_pbRemove_clicked();
    void on_lvDevices_doubleClicked(const QModelIndex& index);
    void on_pbImport_clicked();
    void on_pbExport_clicked();
    void on_pbImportPrefs_clicked();
    void on_lvDevices_customContextMenuRequested(const QPoint& position);
    void on_duplicate();
    void on_rename();
    void on_setIcon();
    void on_removeIcon();
    void on_orderByName();
    void on_orderByType();

private:
    // Connected to the list model's rowsMoved (the list itself has no such signal).
    void on_lvDevices_rowsMoved();
    void UpdateItem(UserDeviceDef* device, bool isDefault, UserItem* item = nullptr);
    void AddDevice(UserDeviceDef* device);
    void RequestCustomGCodeSetup(UserDeviceDef* device);
    void AfterWizard(NewDeviceWizard& wizard, UserDeviceDef* device);
    // The new-device wizard over a found device; adds it when accepted.
    void ContinueWithFound(const UserDeviceDef& found);
    // The selected rows, in their order, to where a drop at the point of the
    // list's viewport puts them; the devices follow.
    void MoveSelectedRows(const QPoint& at);
    UserItem* FirstSelected() const;
    bool CanExport() const;
    UserItem* OnlySelected() const;
    void ClearWorkingList();
    void SortWorkingList(const std::function<bool(const UserDeviceDef*, const UserDeviceDef*)>& less);

    std::unique_ptr<Ui::DevicesDialog> ui;
    QList<UserDeviceDef*> workingList;
    UserDeviceDef* defaultDevice = nullptr;
    UserDeviceDef* setupDevice = nullptr;
    bool setupRequested = false;
    QAction* actDuplicate = nullptr;
    QAction* actSetIcon = nullptr;
    QAction* actRename = nullptr;
    QAction* actRemoveIcon = nullptr;
    QAction* actOrderByName = nullptr;
    QAction* actOrderByType = nullptr;
};

// Opens the device list modally over parent; true when it was accepted. When
// the user asked to finish a device's custom G-code settings, settingsDevice
// gets its display name. importPreferences is the window's import command.
bool RunDevicesDialog(
    QWidget* parent, QString& settingsDevice, std::function<void(QWidget*)> importPreferences);
