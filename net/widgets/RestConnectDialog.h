#pragma once

#include <QBasicTimer>
#include <QDialog>
#include <QSet>
#include <QString>

#include <memory>

namespace Ui {
class RestConnectDialog;
}

// Asks whether an application may use the REST interface with the
// capabilities it asked for. Declines by itself when the countdown ends;
// No is the default, so a stray Enter declines too.
class RestConnectDialog : public QDialog
{
    Q_OBJECT
public:
    RestConnectDialog(
        const QString& appName, const QSet<QString>& capabilities, int seconds, QWidget* parent = nullptr);
    ~RestConnectDialog() override;

    int secondsLeft() const { return remaining; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void showCountdown();

    std::unique_ptr<Ui::RestConnectDialog> ui;
    QBasicTimer countdown;
    int remaining;
};
