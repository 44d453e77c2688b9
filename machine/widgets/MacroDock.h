#pragma once

#include <QDockWidget>

class MachineDocksHost;
class MacroWidget;

// The "Macros" dock around the macros panel.
class MacroDock : public QDockWidget
{
    Q_OBJECT
public:
    explicit MacroDock(MachineDocksHost* host, QWidget* parent = nullptr);

    void refreshMacros();
    MacroWidget* panel() const { return macros; }
    QSize sizeHint() const override { return QSize(320, 200); }

private:
    MacroWidget* macros = nullptr;
};
