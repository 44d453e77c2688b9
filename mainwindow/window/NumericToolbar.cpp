#include "mainwindow/window/NumericToolbar.h"

#include "controls/QNumEdit.h"
#include "controls/QNumEntry.h"
#include "controls/QXYControl.h"
#include "core/Alignment.h"
#include "ui/widgets/OriginWidget.h"

#include <QAction>
#include <QLabel>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

void NumericToolbar::Build(
    QToolBar& bar, QAction* before, QXYControlChange* xyEdits, QNumEditChange* numberEdits)
{
    positionFields = new QXYControl(&bar, xyEdits);
    positionFields->setObjectName(QStringLiteral("positionFields"));
    positionFields->setLabels(tr("XPos"), tr("YPos"));
    positionFields->setMinMax(-9000.0f, 9000.0f, 1.0f, 3, 0);
    positionFields->setMinMax(-354.0f, 354.0f, 0.0625f, 4, 1);
    positionFields->setUnits(UnitMillimetres);
    positionFields->setValue(0.0f, 0.0f, UnitMillimetres);
    bar.insertWidget(before, positionFields);

    sizeFields = new QXYControl(&bar, xyEdits);
    sizeFields->setObjectName(QStringLiteral("sizeFields"));
    sizeFields->setLabels(tr("Width"), tr("Height"));
    sizeFields->setMinMax(0.0f, 20000.0f, 1.0f, 3, 0);
    sizeFields->setMinMax(0.0f, 780.0f, 0.0625f, 4, 1);
    sizeFields->setUnits(UnitMillimetres);
    bar.addWidget(sizeFields);

    scaleFields = new QXYControl(&bar, xyEdits);
    scaleFields->setObjectName(QStringLiteral("scaleFields"));
    scaleFields->setLabels(QStringLiteral(" "), QStringLiteral(" "));
    scaleFields->setMinMax(0.0f, 9000.0f, 1.0f, 3, 0);
    scaleFields->setMinMax(0.0f, 9000.0f, 1.0f, 3, 1);
    scaleFields->setUnits(UnitNone);
    // After the unit mode, which writes a length unit into the captions.
    scaleFields->setPostfix(QStringLiteral("%"));
    scaleFields->setValue(100.0f, 100.0f, UnitNone);
    bar.addWidget(scaleFields);

    originWidget = new OriginWidget(&bar);
    originWidget->setObjectName(QStringLiteral("originWidget"));
    originWidget->setAlignment(ALIGN_HCENTER, ALIGN_VCENTER);
    originWidget->hideTitle();
    bar.addWidget(originWidget);

    rotateField = new QNumEdit(&bar, numberEdits);
    rotateField->setObjectName(QStringLiteral("rotateField"));
    rotateField->setLabel(tr("Rotate"));
    rotateField->setDecimals(2);
    rotateField->setRange(-360.0f, 360.0f);
    bar.addWidget(rotateField);
    bar.addSeparator();

    auto* units = new QWidget(&bar);
    units->setObjectName(QStringLiteral("UnitsContainer"));
    auto* layout = new QVBoxLayout(units);
    layout->setSpacing(2);
    unitsMmButton = new QRadioButton(QStringLiteral("mm"), units);
    unitsMmButton->setChecked(true);
    unitsInButton = new QRadioButton(QStringLiteral("in"), units);
    layout->addWidget(unitsMmButton);
    layout->addWidget(unitsInButton);
    bar.addWidget(units);

    // Nothing to edit until something is selected.
    EnableFields(false);
}

void NumericToolbar::BuildToolOptionField(QToolBar& bar)
{
    toolOptionLabel = new QLabel(tr("Radius:"), &bar);
    toolOptionLabel->setObjectName(QStringLiteral("toolOptionLabel"));
    toolOptionLabel->setAlignment(Qt::AlignCenter);
    toolOptionField = new QNumEntry(&bar);
    toolOptionField->setObjectName(QStringLiteral("toolOptionField"));
    toolOptionField->setAlignment(Qt::AlignCenter);
    toolOptionField->setMinMax(-990.0f, 990.0f, 1.0f, 1, 0);
    toolOptionField->setMinMax(-39.0f, 39.0f, 0.125f, 3, 1);
    toolOptionField->setValue(5.0f, UnitMillimetres);
    toolOptionLabelAction = bar.addWidget(toolOptionLabel);
    toolOptionFieldAction = bar.addWidget(toolOptionField);
    // Only the corner tools show it, while they are the current tool.
    ShowToolOptionField(false);
}

void NumericToolbar::Retranslate()
{
    positionFields->setLabels(tr("XPos"), tr("YPos"));
    sizeFields->setLabels(tr("Width"), tr("Height"));
    scaleFields->setLabels(QStringLiteral(" "), QStringLiteral(" "));
    scaleFields->setPostfix(QStringLiteral("%"));
    rotateField->setLabel(tr("Rotate"));
}

void NumericToolbar::EnableFields(bool enabled) const
{
    for (QWidget* field : { static_cast<QWidget*>(positionFields), static_cast<QWidget*>(sizeFields),
             static_cast<QWidget*>(scaleFields), static_cast<QWidget*>(rotateField) })
        field->setEnabled(enabled);
}

void NumericToolbar::ShowToolOptionField(bool shown) const
{
    // The tool bar shows a widget while its entry is visible.
    toolOptionLabelAction->setVisible(shown);
    toolOptionFieldAction->setVisible(shown);
}

float NumericToolbar::ToolOptionValue() const
{
    if (!toolOptionField) return 0.0f;
    // The field shows inches in inch mode; the corner tools work in millimetres.
    const float value = toolOptionField->currentValue();
    return toolOptionField->unitMode() == UnitInches ? value * 25.4f : value;
}
