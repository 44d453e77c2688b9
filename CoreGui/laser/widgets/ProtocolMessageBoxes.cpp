/*
 * Turns a protocol's yes/no questions into modal warning boxes by storing a callback in it.
 */
#include "CoreGui/laser/widgets/ProtocolMessageBoxes.h"

#include "CoreGui/laser/Protocol_GCode_Custom.h"

#include <QMessageBox>
#include <QPointer>

bool AskProtocolYesNo(QWidget* parent, const QString& title, const QString& text)
{
    return QMessageBox::warning(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

void UseMessageBoxes(Protocol_GCode_Custom& protocol, QWidget* parent)
{
    // The callback may outlive the widget; a destroyed parent then reads as null.
    QPointer<QWidget> owner(parent);
    protocol.askYesNo = [owner](const QString& title, const QString& text) {
        return AskProtocolYesNo(owner.data(), title, text);
    };
}
