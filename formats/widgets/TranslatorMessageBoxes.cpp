#include "formats/widgets/TranslatorMessageBoxes.h"

#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"

TranslatorMessageBoxes::TranslatorMessageBoxes(QWidget* parent)
    : parent(parent)
{
}

void TranslatorMessageBoxes::ShowCritical(const QString& title, const QString& text)
{
    ::ShowCritical(title, text, false, false, parent ? parent : MainWindowWidget);
}

void TranslatorMessageBoxes::ShowWarning(const QString& title, const QString& text)
{
    ::ShowWarning(title, text, false, false, parent ? parent : MainWindowWidget);
}
