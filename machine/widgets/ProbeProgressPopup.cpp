/*
 * Shows a text with a Cancel button and turns a click or Escape into one stop request to the
 * protocol. Cancelling leaves the popup open with a changed text and sets a flag for the code that
 * is waiting.
 */
#include "machine/widgets/ProbeProgressPopup.h"
#include "ui_ProbeProgressPopup.h"

#include "CoreGui/laser/Protocol.h"
#include "core/AppContext.h"

#include <QKeyEvent>

ProbeProgressPopup::ProbeProgressPopup(const QString& text, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ProbeProgressPopup>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowModality(Qt::ApplicationModal);
    ui->lblText->setText(text);
    ui->pbCancel->setText(tr("Cancel"));
    connect(ui->pbCancel, &QPushButton::clicked, this, &ProbeProgressPopup::_onCancel);
}

ProbeProgressPopup::~ProbeProgressPopup() = default;

QSize ProbeProgressPopup::sizeHint() const
{
    return QSize(280, 100);
}

QString ProbeProgressPopup::text() const
{
    return ui->lblText->text();
}

void ProbeProgressPopup::_onCancel()
{
    // The flag is set before Stop is called, so a repeated click or Escape returns here and sends
    // no second stop.
    if (cancelled) return;
    cancelled = true;
    ui->pbCancel->setEnabled(false);
    ui->lblText->setText(tr("Stopping..."));
    // Paints at once instead of waiting for the event loop, so the new text is drawn before Stop
    // is called.
    ui->lblText->repaint();
    if (Protocol* protocol = theApp.protocol) protocol->Stop(0);
}

// Escape would reject the dialog and leave the machine running; it cancels
// the job instead, and the wait closes the popup.
void ProbeProgressPopup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        _onCancel();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
