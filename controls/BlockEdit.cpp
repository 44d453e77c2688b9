/*
 * Swaps the placeholder text into an empty editor on focus and out again on leaving, in both cases
 * before the base class handles the event.
 */
#include "controls/BlockEdit.h"

BlockEdit::BlockEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
}

void BlockEdit::focusInEvent(QFocusEvent* event)
{
    if (toPlainText().isEmpty() && !placeholderText().isEmpty()) setPlainText(placeholderText());
    QPlainTextEdit::focusInEvent(event);
}

void BlockEdit::focusOutEvent(QFocusEvent* event)
{
    if (!placeholderText().isEmpty() && toPlainText() == placeholderText()) clear();
    QPlainTextEdit::focusOutEvent(event);
}
