#pragma once

#include <QList>
#include <QWidget>

#include <memory>

class MachineDocksHost;
class QLabel;
class QPushButton;
class QShortcut;
class UserDeviceDef;

namespace Ui {
class MacroWidget;
}

// The macros panel: one button per macro of the current device, each with
// its keyboard shortcut, and "Manage" to edit the list. A macro goes to the
// connected machine only while the protocol is idle.
class MacroWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MacroWidget(MachineDocksHost* host, QWidget* parent = nullptr);
    ~MacroWidget() override;

    // Rebuilds the buttons from the current device; a device shown for the
    // first time has its macro shortcuts checked.
    void refreshMacros();
    void addMacroButton();
    // Sends macro index of the current device.
    void SendMacro(int index);

    const QList<QPushButton*>& Buttons() const { return buttons; }
    const QList<QShortcut*>& Shortcuts() const { return shortcuts; }
    QLabel* Placeholder() const { return placeholder; }

private slots:
    void onManageClicked();
    void onManageFinished(int result);
    void onMacroClicked();

private:
    void CheckLoadedShortcuts(UserDeviceDef& device);

    std::unique_ptr<Ui::MacroWidget> ui;
    MachineDocksHost* host = nullptr;
    QList<QPushButton*> buttons;
    QList<QShortcut*> shortcuts;
    QLabel* placeholder = nullptr;
    UserDeviceDef* shownDevice = nullptr;
};
