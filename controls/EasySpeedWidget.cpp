/*
 * Fits the field to the speed unit by choosing one of four preset lists from the unit type. The
 * base class is built with the per-second metric list, which fixes the number of menu actions;
 * updateUnits then relabels those actions.
 */
#include "controls/EasySpeedWidget.h"

#include "core/AppContext.h"
#include "core/widgets/SpinBoxValues.h"

EasySpeedWidget::EasySpeedWidget(const QString& caption, const QList<float>& perSecondMetricPresets,
    const QList<float>& perMinuteMetricPresets, const QList<float>& perSecondInchPresets,
    const QList<float>& perMinuteInchPresets, int layout, QWidget* parent)
    : EasyFloatWidget(caption, perSecondMetricPresets, layout, parent)
    , m_perSecondMetricPresets(perSecondMetricPresets)
    , m_perMinuteMetricPresets(perMinuteMetricPresets)
    , m_perSecondInchPresets(perSecondInchPresets)
    , m_perMinuteInchPresets(perMinuteInchPresets)
{
}

void EasySpeedWidget::updateUnits()
{
    const UnitInfo& units = theApp.controlUnits;
    SetSpinBoxValuesKeep(m_spinBox, 0.0f, 99999.0f, 1.0f, 1);
    const QList<float>* presets = &m_perSecondMetricPresets;
    switch (units.type) {
    case 1:
    case 5:
        presets = &m_perMinuteMetricPresets;
        break;
    case 2:
        presets = &m_perSecondInchPresets;
        break;
    case 3:
        presets = &m_perMinuteInchPresets;
        break;
    // Types 0 and 4, and any type not listed, keep the per-second metric list chosen before the
    // switch.
    default:
        break;
    }
    usePresets(*presets, units.shortSpeedUnit);
}
