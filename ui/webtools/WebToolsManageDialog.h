#pragma once

#include <QDialog>
#include <QJsonObject>

#include <memory>

class WebToolsManageWidget;

namespace Ui {
class WebToolsManageDialog;
}

// "Manage Web Tools": the manager widget above OK and Cancel; OK waits until
// every entry is valid and no icon is being fetched.
class WebToolsManageDialog : public QDialog
{
    Q_OBJECT
public:
    WebToolsManageDialog(
        const QJsonObject& userTools, const QJsonObject& officialTools, QWidget* parent = nullptr);
    ~WebToolsManageDialog() override;

    // The new "UserWebTools" object (see WebToolsManageWidget::toJson).
    QJsonObject toJson() const;
    WebToolsManageWidget* manager() const { return widget; }

private:
    std::unique_ptr<Ui::WebToolsManageDialog> ui;
    WebToolsManageWidget* widget = nullptr;
};
