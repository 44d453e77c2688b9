#pragma once

#include "app/SettingEntry.h"

#include <QDialog>

#include <memory>

class SettingsBrowser;
class SettingRow;

namespace Ui {
class AppSettingsDialog;
}

// The "Settings" window: one browser of settings pages and OK / Cancel. Until
// OK every change is only a preview; OK stores the changed rows and may ask
// for a restart, Cancel undoes the previews.
class AppSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AppSettingsDialog(const QList<SettingsSection>& pages, QWidget* parent = nullptr);
    ~AppSettingsDialog() override;

    void accept() override;
    void reject() override;
    void onValueChanged(SettingRow* row);

    SettingsBrowser* browser = nullptr;

private:
    std::unique_ptr<Ui::AppSettingsDialog> ui;
};
