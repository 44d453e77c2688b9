/*
 * Inserts pasted or dropped content as plain text, with tabs turned into spaces according to the
 * column where the text lands.
 */
#include "ui/widgets/fonts/KXTextEdit.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

KXTextEdit::KXTextEdit(QWidget* parent)
    : QTextEdit(parent)
{
}

QString KXTextEdit::expandTabs(const QString& text, int column)
{
    constexpr int stop = 4;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\t') {
            // Fills up to the next stop: at column 3 a tab becomes one space, at column 4 it
            // becomes four.
            const int spaces = stop - column % stop;
            out += QString(spaces, u' ');
            column += spaces;
        } else if (c == u'\n') {
            out += c;
            column = 0;
        } else {
            out += c;
            ++column;
        }
    }
    return out;
}

void KXTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText()) return;
    QTextCursor cursor = textCursor();
    // A selection is replaced: the column is where the insertion begins.
    const int column = cursor.hasSelection()
        ? cursor.selectionStart() - document()->findBlock(cursor.selectionStart()).position()
        : cursor.positionInBlock();
    cursor.insertText(expandTabs(source->text(), column));
    // textCursor() returned a copy, so the moved cursor is handed back to the editor.
    setTextCursor(cursor);
}
