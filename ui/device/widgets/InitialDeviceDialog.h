#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class InitialDeviceDialog;
}

// Asked at start-up while no device profile exists. Only answers; the
// start-up checks act on the result.
class InitialDeviceDialog : public QDialog
{
    Q_OBJECT

public:
    // Results of exec(); closing the window or Escape is GoBack as well.
    enum Choice
    {
        GoBack = 0,
        CreateDummy = 1,
        Quit = 2
    };

    explicit InitialDeviceDialog(QWidget* parent = nullptr);
    ~InitialDeviceDialog() override;

private slots:
    void on_pbGoBack_clicked();
    void on_pbNoDevice_clicked();
    void on_pbQuit_clicked();

private:
    std::unique_ptr<Ui::InitialDeviceDialog> ui;
};
