#pragma once

#include <QDockWidget>

class CNCControlWidget;

// The "Move" dock of the main window: the machine control panel, in any dock
// area, closable, movable and floatable.
class CNCControlDock : public QDockWidget
{
    Q_OBJECT

public:
    explicit CNCControlDock(QWidget* parent = nullptr);

    CNCControlWidget* controlWidget() const { return m_controlWidget; }
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    CNCControlWidget* m_controlWidget = nullptr;
};
