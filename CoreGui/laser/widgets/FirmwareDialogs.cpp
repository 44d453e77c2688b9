#include "CoreGui/laser/widgets/FirmwareDialogs.h"

#include "CoreGui/laser/FirmwareDialogHooks.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>

namespace {

QObject* MakeFirmwareBox(QWidget* parent, const QString& windowTitle, const QString& text, int mode,
    std::function<void(int)> finished)
{
    QMessageBox::StandardButtons buttons;
    switch (mode) {
    case 0:
    case 1:
        buttons = QMessageBox::Close;
        break;
    case 2:
        buttons = QMessageBox::Ok;
        break;
    case 3:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    default:
        return nullptr;
    }
    auto* box = new QMessageBox(QMessageBox::NoIcon, windowTitle, text, buttons, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    if (mode == 3) box->setEscapeButton(QMessageBox::Cancel);
    // Firmware messages are often one long line; the box would wrap it narrow.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(600, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(),
            0, 1, grid->columnCount());
    QObject::connect(box, &QMessageBox::finished, box, [box, finished](int) {
        QAbstractButton* clicked = box->clickedButton();
        const QMessageBox::StandardButton which = box->standardButton(clicked);
        finished(which == QMessageBox::Ok      ? FirmwareDialogHooks::Ok
                : which == QMessageBox::Cancel ? FirmwareDialogHooks::Cancel
                                               : FirmwareDialogHooks::ClosedOtherwise);
    });
    box->show();
    return box;
}

} // namespace

void UseFirmwareDialogs(QWidget* parent)
{
    const QPointer<QWidget> owner(parent);
    FirmwareDialogHooks::messageBoxMaker() = [owner](const QString& windowTitle, const QString& text,
                                                 int mode, std::function<void(int)> finished) {
        return MakeFirmwareBox(owner.data(), windowTitle, text, mode, std::move(finished));
    };
    FirmwareDialogHooks::nameAsker()
        = [owner](const QString& title, const QString& prompt, const QString& proposed,
              int maxLength) -> std::optional<QByteArray> {
        QString entered;
        const DialogFactory& dialogs = DialogFactory::instance();
        std::unique_ptr<QDialog> dialog = dialogs.make<QString, QString, QString, int, bool, bool, QString*>(
            QLatin1String(DialogNames::TargetFilename), owner.data(), title, prompt, proposed, maxLength,
            true, false, &entered);
        // Without the dialog the proposed name is taken as it is.
        if (!dialog) return proposed.toLatin1();
        dialog->setMinimumWidth(400);
        if (dialogs.runModal(*dialog) != QDialog::Accepted) return std::nullopt;
        return entered.toLatin1();
    };
}
