#pragma once

#include "controls/EasyFloatWidget.h"

// A jog distance: metric presets while the control-panel units measure in
// millimetres, inch presets for the inch types (2 to 5).
class EasyDistanceWidget : public EasyFloatWidget
{
    Q_OBJECT

public:
    // Give lists of equal length: the menu holds one action per metric preset.
    EasyDistanceWidget(const QString& caption, const QList<float>& metricPresets,
        const QList<float>& inchPresets, int layout, QWidget* parent = nullptr);

    void updateUnits() override;

private:
    QList<float> m_metricPresets;
    QList<float> m_inchPresets;
};
