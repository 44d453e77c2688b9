#pragma once

#include <QList>
#include <QSize>
#include <QWidget>

#include <memory>

class EasyDistanceWidget;
class QCheckBox;
class QPushButton;
namespace Ui {
class CNCJogWidget;
}

// The Jog tab of the machine control panel: the X/Y pad with Stop in the
// middle, Z up and down, the jog distances, press-and-hold and Home. Its
// buttons go straight to the machine-control object, which decides from the
// Continuous choice and the protocol whether a click, press or release
// moves; the panel keeps the distances in the tool settings and enables its
// buttons by what the protocol offers.
class CNCJogWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CNCJogWidget(QWidget* parent = nullptr);
    ~CNCJogWidget() override;

    // Wires the buttons to the machine-control object; once, by the control panel.
    void Connect();
    // Button sizes follow the icon size: squares of 1.625 times it, Z half
    // as tall again with icons to match. The size already applied is a no-op.
    void setButtonIconSize(const QSize& size);
    // The controller reports homing disabled: Home would only earn an error.
    void SetHomingOff(bool off);
    // The controller reports its alarm lock: the jog buttons are off and say
    // why; Home and Stop stay.
    void SetMotionLocked(bool locked);
    QSize iconSize() const { return m_iconSize; }

    EasyDistanceWidget* xyDistance() const { return m_xyDistance; }
    QCheckBox* continuousBox() const;
    EasyDistanceWidget* zDistance() const { return m_zDistance; }
    QPushButton* button(const char* name) const;

    // Written by the control panel: the device offers press-and-hold jogs.
    bool continuousOffered = false;

public slots:
    void _onXYDistanceChanged(float distance);
    void _onZDistanceChanged(float distance);
    void _updateButtonStates(bool continuous);
    void _onCbContinuousToggled(bool state);
    void _onCbFastToggled(bool state);
    void _onPbStopClicked();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void retranslate();
    QList<QPushButton*> moveButtons() const;

    std::unique_ptr<Ui::CNCJogWidget> ui;
    EasyDistanceWidget* m_xyDistance = nullptr;
    EasyDistanceWidget* m_zDistance = nullptr;
    QList<QPushButton*> m_squareButtons;
    QSize m_iconSize { 32, 32 };
    bool homingOff = false;
    bool motionLocked = false;
};
