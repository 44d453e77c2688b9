#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class UserDeviceDef;
namespace Ui {
class ChecklistEditDialog;
}

// Edits the free-text checklist a device carries (water, air and the like),
// shown for confirmation before a job starts. The dialog never writes the
// device: its owner stores EditedText when the dialog was accepted and
// IsModified says the text changed.
class ChecklistEditDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ChecklistEditDialog(QWidget* parent = nullptr);
    ~ChecklistEditDialog() override;

    void SetDevice(UserDeviceDef* device);
    // The editor's text differs from the text the dialog was given.
    bool IsModified() const { return edited != given; }
    QString EditedText() const { return edited; }
    // The edited text after OK, the given text after Cancel.
    QString ResultText() const { return result; }

    // What the device settings dialog does with its pbChecklist button: runs
    // the dialog over the device and stores an accepted change. The runner
    // stands in for exec() in tests.
    static bool EditDeviceChecklist(
        UserDeviceDef* device, QWidget* parent, const std::function<int(QDialog&)>& run = {});

private slots:
    void on_teChecklist_textChanged();
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();

private:
    std::unique_ptr<Ui::ChecklistEditDialog> ui;
    UserDeviceDef* device = nullptr;
    QString given;
    QString edited;
    QString result;
};
