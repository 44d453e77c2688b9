#pragma once

#include <QMetaType>
#include <QWidget>

#include <memory>

namespace Ui {
class OverlayAdjustWidget;
}

// Corrections of the camera overlay: size in percent, shift in millimetres.
struct OverlayAdjust
{
    double widthPercent = 0.0;
    double heightPercent = 0.0;
    double xShift = 0.0;
    double yShift = 0.0;
};
Q_DECLARE_METATYPE(OverlayAdjust)

// Four numbers that correct the camera overlay for alignment inaccuracies.
// Every change of any box is reported with all four values; whoever shows
// the panel keeps and applies them.
class OverlayAdjustWidget : public QWidget
{
    Q_OBJECT

public:
    explicit OverlayAdjustWidget(QWidget* parent = nullptr);
    ~OverlayAdjustWidget() override;

signals:
    void adjustChanged(OverlayAdjust adjust);

private:
    void onValueChanged();

    std::unique_ptr<Ui::OverlayAdjustWidget> ui;
};
