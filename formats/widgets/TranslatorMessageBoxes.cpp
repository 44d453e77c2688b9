#include "formats/widgets/TranslatorMessageBoxes.h"

#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"

#include <utility>

TranslatorMessageBoxes::TranslatorMessageBoxes(QWidget* parent)
    : parent(parent)
{
}

TranslatorMessageBoxes::~TranslatorMessageBoxes()
{
    Release();
}

void TranslatorMessageBoxes::ShowCritical(const QString& title, const QString& text)
{
    const Message message { title, text, false };
    if (holding)
        held.append(message);
    else
        Show(message);
}

void TranslatorMessageBoxes::ShowWarning(const QString& title, const QString& text)
{
    const Message message { title, text, true };
    if (holding)
        held.append(message);
    else
        Show(message);
}

void TranslatorMessageBoxes::Hold()
{
    holding = true;
}

void TranslatorMessageBoxes::Release()
{
    holding = false;
    const QList<Message> waiting = std::exchange(held, {});
    for (const Message& message : waiting)
        Show(message);
}

void TranslatorMessageBoxes::Show(const Message& message) const
{
    QWidget* owner = parent ? parent : MainWindowWidget;
    if (message.warning)
        ::ShowWarning(message.title, message.text, false, false, owner);
    else
        ::ShowCritical(message.title, message.text, false, false, owner);
}
