#include "machine/widgets/ConsoleLineEdit.h"

#include <QKeyEvent>

ConsoleLineEdit::ConsoleLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

void ConsoleLineEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Empty lines and repeats are kept too: the history is what was sent.
        if (history.size() >= MaxHistory) history.removeLast();
        history.prepend(text());
        historyPos = -1;
        QLineEdit::keyPressEvent(event);
        return;
    case Qt::Key_Up:
        if (historyPos < history.size() - 1) {
            ++historyPos;
            ShowHistoryLine();
        }
        event->accept();
        return;
    case Qt::Key_Down:
        if (historyPos >= 0) {
            --historyPos;
            ShowHistoryLine();
        }
        event->accept();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void ConsoleLineEdit::ShowHistoryLine()
{
    setText(historyPos < 0 ? QString() : history.at(historyPos));
    setCursorPosition(text().size());
}
