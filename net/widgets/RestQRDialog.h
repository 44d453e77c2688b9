#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include <memory>

namespace Ui {
class RestQRDialog;
}

// Shows the address a pendant pairs with as a QR code, with the address
// itself below it for typing in by hand.
class RestQRDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RestQRDialog(const QString& url, QWidget* parent = nullptr);
    ~RestQRDialog() override;

    // The code of the text, moduleSize pixels a module, with a white margin
    // of two modules; null when the text is too long for a code.
    static QImage QrImage(const QString& text, int moduleSize);

private:
    std::unique_ptr<Ui::RestQRDialog> ui;
};
