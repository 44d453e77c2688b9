#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class CNCToolControlWidget;
}

// A compact panel of the probing, coolant, vacuum and spindle buttons, the
// spindle speed and the control units with a Link option that keeps the
// design units equal to them. It makes no connections of its own: its slots
// act for an owner that connects them.
class CNCToolControlWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MaxSpindleSpeed = 60000;

    explicit CNCToolControlWidget(QWidget* parent = nullptr);
    ~CNCToolControlWidget() override;

    // The Link box from the device and the unit choices again.
    void RebuildUnits();

public slots:
    void _onSbSpindleSpeedValueChanged(int value);
    void _onPbSpindleClicked();
    void _onPbProbingClicked();
    void _onCmbControlUnitsChanged(int index);
    void _onChkLinkUnitsClicked(bool checked);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::CNCToolControlWidget> ui;
    bool m_rebuilding = false;
};
