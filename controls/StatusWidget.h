#pragma once

#include <QWidget>

class QLabel;

// A small status line: an icon by kind and a bold text, centred.
class StatusWidget : public QWidget
{
    Q_OBJECT

public:
    enum Type
    {
        Information = 0,
        Question = 1,
        Warning = 2,
        Critical = 3,
        Success = 4
    };

    explicit StatusWidget(QWidget* parent = nullptr);

    // A type outside 0..4 leaves the icon as it was.
    void setStatus(const QString& text, int type);

    QLabel* iconLabel() const { return m_iconLabel; }
    QLabel* textLabel() const { return m_textLabel; }

private:
    QLabel* m_iconLabel = nullptr;
    QLabel* m_textLabel = nullptr;
};
