#pragma once

#include <QPushButton>

// A push button that tells when the pointer enters, leaves, and has rested
// on it for 200 ms, so an assistant can preview what a press would do.
class HoverPushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit HoverPushButton(QWidget* parent = nullptr);

signals:
    void HoverEnter();
    void HoverLeave();
    void HoverTrigger();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void stopHoverTimer();

    int m_hoverTimer = 0;
};
