/*
 * Draws the address as a QR code when the dialog is built and shows it above the plain text, which
 * a button copies. QrImage() needs no dialog and reports failure as a null image, which the
 * constructor turns into a message.
 */
#include "net/widgets/RestQRDialog.h"

#include "ui_RestQRDialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

#include <qrcodegen.hpp>

#include <stdexcept>

namespace {

// Two modules of white around the code: enough for phone cameras, and the
// dialog stays small.
constexpr int QuietZone = 2;
constexpr int ShownModuleSize = 8;

} // namespace

RestQRDialog::RestQRDialog(const QString& url, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::RestQRDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    const QImage code = QrImage(url, ShownModuleSize);
    if (code.isNull())
        ui->labelQrCode->setText(tr("The address is too long for a QR code."));
    else
        ui->labelQrCode->setPixmap(QPixmap::fromImage(code));
    ui->labelUrl->setText(url);
    connect(
        ui->pbCopyUrl, &QPushButton::clicked, this, [url] { QGuiApplication::clipboard()->setText(url); });
}

RestQRDialog::~RestQRDialog() = default;

QImage RestQRDialog::QrImage(const QString& text, int moduleSize)
{
    if (moduleSize < 1) return {};
    const QByteArray utf8 = text.toUtf8();
    // The encoder throws a length_error when the text exceeds the largest code; the catch below
    // turns it into the null image.
    try {
        const qrcodegen::QrCode code
            = qrcodegen::QrCode::encodeText(utf8.constData(), qrcodegen::QrCode::Ecc::MEDIUM);
        // The margin counts on both sides: a code of 21 modules gives 21 + 4 = 25, so at 8 pixels
        // a module the image is 200 pixels wide.
        const int modules = code.getSize() + 2 * QuietZone;
        QImage image(modules * moduleSize, modules * moduleSize, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        for (int y = 0; y < code.getSize(); ++y)
            for (int x = 0; x < code.getSize(); ++x)
                if (code.getModule(x, y))
                    painter.fillRect((x + QuietZone) * moduleSize, (y + QuietZone) * moduleSize, moduleSize,
                        moduleSize, Qt::black);
        return image;
    } catch (const std::length_error&) {
        return {};
    }
}
