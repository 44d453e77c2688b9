#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class RestSecretDialog;
}

// Shows one secret, selected and ready to copy, for setting up a client on
// another computer.
class RestSecretDialog : public QDialog
{
    Q_OBJECT
public:
    RestSecretDialog(const QString& name, const QString& secret, QWidget* parent = nullptr);
    ~RestSecretDialog() override;

private:
    std::unique_ptr<Ui::RestSecretDialog> ui;
};
