#pragma once

#include <QPlainTextEdit>

// The editor of one G-code block. Its placeholder is the block's default:
// focusing an empty editor fills the default in so it can be edited, and
// leaving it unchanged empties it again, so the default is never stored as
// an override.
class BlockEdit : public QPlainTextEdit
{
public:
    explicit BlockEdit(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
