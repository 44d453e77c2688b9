#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class RestSecurityDialog;
}
class AppApiManager;
class PendantApiManager;
class PerDeviceAppApiManager;

// Lists what may use the REST interface (the current device's pendant, the
// applications of the fixed-port server and of the device's server), shows a
// secret on request and revokes the selected rows, in the running servers too.
class RestSecurityDialog : public QDialog
{
    Q_OBJECT
public:
    RestSecurityDialog(AppApiManager* appApi, PerDeviceAppApiManager* perDevice, PendantApiManager* pendant,
        QWidget* parent = nullptr);
    ~RestSecurityDialog() override;

    // The rows' kinds, held with the record's index on the first cell.
    enum Kind
    {
        PendantRow = 0,
        AppRow = 1,
        DeviceAppRow = 2,
    };

    void reload();
    // The name and secret of the one selected row, when it has a secret.
    bool selectedSecret(QString& name, QString& secret) const;

private slots:
    void onSelectionChanged();
    void onRevokeSelected();
    void onShowSecret();

private:
    std::unique_ptr<Ui::RestSecurityDialog> ui;
    AppApiManager* appApi;
    PerDeviceAppApiManager* perDevice;
    PendantApiManager* pendant;
};
