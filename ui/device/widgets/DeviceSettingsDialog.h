#pragma once

#include "CoreGui/laser/GCodeFlavor.h"
#include "controls/KXLineEdit.h"

#include <QDialog>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class GCodeFeatureCheck;
class Protocol;
class UserDeviceDef;
struct SimMotionLimits;
namespace Ui {
class DeviceSettingsDialog;
}

// The options of one device: work area and origin, units, the controller
// link and buffer, custom G-code, the simulation's motion limits and the
// extensions. It edits the device record in place, but writes nothing
// before OK; OK first checks that the switched-on features have their G-code
// blocks and that a network address is valid. Closing without OK switches
// off features that the stored device has on without valid blocks, and
// says so.
//
// The opener sets device and protocol (both needed), optionally the start
// page, and runs exec().
class DeviceSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // The pages setStartPage takes.
    enum Page
    {
        BasicSettingsPage = 0,
        CustomGCodePage = 1
    };

    explicit DeviceSettingsDialog(QWidget* parent = nullptr);
    ~DeviceSettingsDialog() override;

    void setDevice(UserDeviceDef* value) { device = value; }
    void setProtocol(Protocol* value) { protocol = value; }
    // CustomGCodePage opens on the custom G-code tab, scrolled to the first
    // block that a switched-on feature lacks; without custom G-code the
    // dialog opens on its first page.
    void setStartPage(int page) { openCustomTab = page == CustomGCodePage; }

    // Whether OK may go on: true when every switched-on feature has its
    // blocks; with prompt, asks to go back or to switch the features off.
    bool ConfirmFeatureBlocks(bool prompt);
    // Writes every field into the device, its settings and the protocol.
    void StoreSettings();
    void SetDesignUnits(int type);

    // Application events sent while storing; tests record them.
    std::function<void(unsigned type)> sendEvent;
    // Runs the checklist editor; tests answer instead of exec().
    std::function<int(QDialog&)> runChecklist;

    // The checklist text OK will store; set once the checklist was edited.
    std::optional<QString> editedChecklist() const { return checklist; }

public slots:
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void on_rbMmMin_clicked();
    void on_rbInMin_clicked();
    void on_DeviceSettingsDialog_finished(int result);
    void on_DeviceSettingsDialog_accepted();
    void on_pbReadSimParams_clicked();
    void on_pbChecklist_clicked();
    void on_tbIPAddress_lineEditChanged(bool isValid, KXLineEdit::Event event);
    void on_flavorChanged(GCodeFlavor flavor);

private:
    void ShowSimLimits(const SimMotionLimits& limits);
    void LoadDevice();
    void BuildFeatureRequirements();
    void ConfigureSizeBoxes();
    bool WorkAreaEditable() const;
    void ShowBaudRate(int rate);
    void Send(unsigned type);

    UserDeviceDef* device = nullptr;
    Protocol* protocol = nullptr;
    std::unique_ptr<GCodeFeatureCheck> requirements;
    std::unique_ptr<Ui::DeviceSettingsDialog> ui;
    int unitsAtShow = 0;
    bool openCustomTab = false;
    bool linkAtShow = true;
    QMap<QString, QStringList> featureBlocks;
    // Carried through: the dialog shows no control for them.
    bool useG0ForOverscan = false;
    bool forceSValueOutput = false;
    std::optional<QString> checklist;
};
