#include "controls/EasyDistanceWidget.h"

#include "core/AppContext.h"
#include "core/widgets/SpinBoxValues.h"

#include <QDoubleSpinBox>

EasyDistanceWidget::EasyDistanceWidget(const QString& caption, const QList<float>& metricPresets,
    const QList<float>& inchPresets, int layout, QWidget* parent)
    : EasyFloatWidget(caption, metricPresets, layout, parent)
    , m_metricPresets(metricPresets)
    , m_inchPresets(inchPresets)
{
}

void EasyDistanceWidget::updateUnits()
{
    const UnitInfo& units = theApp.controlUnits;
    const bool inches = units.type >= 2 && units.type <= 5;
    // As many decimals as a jog line writes (0.001 mm, 0.0001 in): a step
    // carried over from the other unit shows as it moves, 0.05 in as 1.270 mm.
    if (inches)
        SetSpinBoxValuesKeep(m_spinBox, 0.001f, 1000.0f, 0.25f, 4);
    else
        SetSpinBoxValuesKeep(m_spinBox, 0.1f, 10000.0f, 1.0f, 3);
    usePresets(inches ? m_inchPresets : m_metricPresets, units.abbreviation);
}
