#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class ProbeProgressPopup;
}

// The frameless, application-modal note shown while a probing job runs. Its
// Cancel (or Escape) stops the protocol once; the waits poll cancelled.
class ProbeProgressPopup : public QDialog
{
    Q_OBJECT

public:
    explicit ProbeProgressPopup(const QString& text, QWidget* parent = nullptr);
    ~ProbeProgressPopup() override;

    QSize sizeHint() const override;
    QString text() const;

    bool cancelled = false;

public slots:
    void _onCancel();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::ProbeProgressPopup> ui;
};
