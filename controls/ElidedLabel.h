#pragma once

#include <QLabel>

// A label that shortens plain single-line text that does not fit with "..."
// and shows the full text as a tool tip while it is cut.
class ElidedLabel : public QLabel
{
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    Qt::TextElideMode elideMode() const { return m_elideMode; }
    void setElideMode(Qt::TextElideMode mode);
    bool isEliding() const;
    // True when the text is wider than the room it has.
    bool isTextCut() const;

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textRect() const;

    Qt::TextElideMode m_elideMode = Qt::ElideRight;
};
