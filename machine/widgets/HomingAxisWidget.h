#pragma once

#include <QPixmap>
#include <QWidget>

#include <memory>

class QJsonObject;
namespace Ui {
class HomingAxisWidget;
}

// The corner of the work area where X=0 and Y=0 (the zero point, not
// necessarily where the machine homes), the directions in which X and Y grow
// from it, and whether the protocol's automatic zero-point detection may run.
// The owning dialog sets the values and calls UpdateDisplay, and on
// acceptance reads them back, the two detection flags included: a cancelled
// dialog changes nothing.
class HomingAxisWidget : public QWidget
{
    Q_OBJECT

public:
    explicit HomingAxisWidget(QWidget* parent = nullptr);
    ~HomingAxisWidget() override;

    // 0 bottom-left, 1 bottom-right, 2 top-left, 3 top-right.
    int xyCorner = 3;
    // 0 top, 1 bottom.
    int zEnd = 0;
    int xDirection = 1;
    int yDirection = 1;
    int zDirection = 1;
    // "DeviceOriginDetected": the detection has set the corner.
    bool originDetected = false;
    // "DisableOriginDetection": the user does not want it to run.
    bool originDetectionDisabled = false;

    // The two flags from and to a device's settings (false when absent).
    void ReadDetectionFlags(const QJsonObject& settings);
    void WriteDetectionFlags(QJsonObject& settings) const;

    void UpdateDisplay();
    // Whether a manual change may go ahead; over a detected origin it asks.
    bool ConfirmOriginChange();
    // The device settings the check box writes through at once (not owned;
    // null: the box only sets the two flags above for the owner to read back).
    void SetDeviceSettings(QJsonObject* settings) { deviceSettings = settings; }
    // The handler of the check box's state.
    void on_cbIgnoreAutodetect_checked(int state);

public slots:
    void on_pbXYBottomLeft_clicked();
    void on_pbXYBottomRight_clicked();
    void on_pbXYTopLeft_clicked();
    void on_pbXYTopRight_clicked();
    void on_pbZTop_clicked();
    void on_pbZBottom_clicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void chooseCorner(int corner);
    void chooseZEnd(int end);

    std::unique_ptr<Ui::HomingAxisWidget> ui;
    QPixmap m_corner[4];
    QPixmap m_cornerChosen[4];
    QPixmap m_zTop, m_zBottom, m_zTopChosen, m_zBottomChosen;
    QPixmap m_xLeftTop, m_xRightTop, m_xLeftBottom, m_xRightBottom;
    QPixmap m_yUpLeft, m_yDownLeft, m_yUpRight, m_yDownRight;
    QPixmap m_zUp, m_zDown;
    QPixmap m_empty;
    QJsonObject* deviceSettings = nullptr;
};
