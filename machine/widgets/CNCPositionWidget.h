#pragma once

#include <QWidget>

#include <memory>

struct AxisPosition;
namespace Ui {
class CNCPositionWidget;
}

// The Go To tab of the machine control panel: a target typed in, read from
// the machine or taken from the device's saved positions, in machine or
// workpiece coordinates (the Workpiece box), and the moves there; also the
// homing buttons and the saved-positions editor. The target lives only in
// the fields: other panels' setting changes leave what the user typed.
class CNCPositionWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CNCPositionWidget(QWidget* parent = nullptr);
    ~CNCPositionWidget() override;

    // Wires the buttons and the chooser; once, by the control panel.
    void Connect();
    // The current device's saved positions again, keeping the chosen one by name.
    void RebuildSavedPositions();
    void UpdateUnitSuffixes();
    // Each field whose axis the position holds shows it (millimetres given).
    void ShowPosition(const AxisPosition& position);
    // 2 (workpiece) with the Workpiece box checked, otherwise 1 (machine).
    int frame() const;
    // The Workpiece box as the tool settings' go-to frame; the fields stay.
    void ShowFrame(int frame);
    void SetHomeIconSize(const QSize& size);
    // The controller reports its alarm lock: the go-to moves are off and say
    // why; homing stays.
    void SetMotionLocked(bool locked);

public slots:
    void _onPbGoToXClicked();
    void _onPbGoToYClicked();
    void _onPbGoToZClicked();
    void _onPbGoToXYClicked();
    void _onPbManagePositionsClicked();
    void _onPbGetAllClicked();
    void _onPbGetXClicked();
    void _onPbGetYClicked();
    void _onPbGetZClicked();
    void _onCbSavedPositionsActivated(int index);
    void _onCbOriginToggled(bool state);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Moves to the fields of the given axes (0 X, 1 Y, 2 Z), limited to the travel.
    void goTo(std::initializer_list<int> axes);
    void getAxis(int axis);

    std::unique_ptr<Ui::CNCPositionWidget> ui;
    bool motionLocked = false;
};
