#pragma once

#include "controls/EasyFloatWidget.h"

// A jog speed with one preset list per speed unit of the control panel:
// millimetres per second (types 0 and 4), per minute (1 and 5), inches per
// second (2) and per minute (3).
class EasySpeedWidget : public EasyFloatWidget
{
    Q_OBJECT

public:
    // Give lists of equal length: the menu holds one action per entry of the
    // first list.
    EasySpeedWidget(const QString& caption, const QList<float>& perSecondMetricPresets,
        const QList<float>& perMinuteMetricPresets, const QList<float>& perSecondInchPresets,
        const QList<float>& perMinuteInchPresets, int layout, QWidget* parent = nullptr);

    void updateUnits() override;

private:
    QList<float> m_perSecondMetricPresets;
    QList<float> m_perMinuteMetricPresets;
    QList<float> m_perSecondInchPresets;
    QList<float> m_perMinuteInchPresets;
};
