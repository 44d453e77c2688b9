#pragma once

#include <QTextEdit>

// A text editor for plain text: pasted text arrives without formatting and
// with its tabs expanded to spaces (stops every 4 columns), since a text
// shape has no tab stops.
class KXTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit KXTextEdit(QWidget* parent = nullptr);

    // Tabs of text inserted at that column of its line, as spaces.
    static QString expandTabs(const QString& text, int column);

protected:
    void insertFromMimeData(const QMimeData* source) override;
};
