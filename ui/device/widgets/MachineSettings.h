#pragma once

#include "CoreGui/laser/FirmwareSettings.h"
#include "CoreGui/laser/Protocol.h"
#include "ui/device/widgets/PropertyTree.h"

#include <QDialog>
#include <QHash>
#include <QMap>
#include <QPointer>

#include <functional>
#include <memory>

class BackupHandler;
class CalibrateAxis;
class QTreeWidgetItem;
namespace Ui {
class MachineSettings;
}

// The controller's own (firmware) settings as an editable tree. The
// protocol supplies the table of settings and reads and writes the values;
// the dialog knows no firmware. Edits are marked and only they are written.
// Settings can be saved to and loaded from ".qnset" files; every write to
// the controller first backs up the controller's values for the current
// device.
//
// The opener constructs the dialog, hands it the protocol and runs it; the
// first read starts once the dialog's event loop runs. Everything runs on
// the GUI thread; the protocol's exchanges block it until they return.
class MachineSettings : public QDialog
{
    Q_OBJECT

public:
    explicit MachineSettings(QWidget* parent = nullptr);
    ~MachineSettings() override;

    // Guarded: a protocol destroyed while the dialog is open leaves it empty.
    void setProtocol(Protocol* value) { protocol = value; }

    // The vendor group's safety warning is asked until the user accepts it
    // once in the program's run.
    static bool vendorWarningPending;

    PropertyTree* tree() const;
    const FirmwareSettingValues& currentValues() const { return current; }
    const FirmwareSettingValues& controllerValues() const { return controller; }
    const QMap<int, bool>& changedSettings() const { return changed; }
    PropertyTree::Property* property(int id) const { return propertyById.value(id); }

    // Writes one file of the current values (or the controller's, for
    // backups); remember keeps its folder for the file choosers.
    void saveToFile(const QString& path, bool remember, bool fromController);
    // Reads the controller afresh and turns the file's differing values
    // into edits; never writes the controller.
    void loadFromFile(const QString& path);
    // The controller values into the current device's backup folder, the
    // oldest backups beyond the limit deleted first. Nothing without a
    // device, without a GUID fit to name a folder, or without controller
    // values.
    void writeAutoBackup();
    // True when the last write to the controller succeeded.
    bool writeSucceeded() const { return lastWriteOk; }

    // Picks a backup to load; the default runs the backup browser. Tests
    // answer instead.
    std::function<QString(const BackupHandler& handler)> chooseBackup;
    // Runs the calibration dialog; the default runs it modally. Tests answer
    // instead.
    std::function<int(CalibrateAxis& dialog)> runCalibration;

public slots:
    void on_pbRead_clicked();
    void on_pbWrite_clicked();
    void onVariantValueChanged(PropertyTree::Property* property, const QVariant& value);
    void onItemExpanded(QTreeWidgetItem* item);
    void on_pbSave_clicked();
    void on_pbLoad_clicked();
    void on_pbLoadBackup_clicked();
    void on_pbCalibrate_clicked();

public:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setBusy(bool busy);
    void setStatus(const QString& text);
    void BuildTree();
    void ClearAll();
    QString FileFilter() const;

    std::unique_ptr<Ui::MachineSettings> ui;
    QPointer<Protocol> protocol;
    FirmwareSettingsTable table;
    FirmwareSettingValues current;
    FirmwareSettingValues controller;
    QMap<int, bool> changed;
    QHash<const PropertyTree::Property*, int> idByProperty;
    QMap<int, PropertyTree::Property*> propertyById;
    QMap<int, int> indexById;
    bool firstShow = true;
    bool lastWriteOk = false;
    QList<bool> busyStates;
};
