/*
 * Turns slider positions into refit settings and limits how often changes are announced. A change
 * is first remembered and shown in the labels, then either announced at once or left pending for
 * the timer, whose timeout announces the latest state.
 */
#include "ui/assistants/RefitShapesWidget.h"

#include "ui_RefitShapesWidget.h"

#include "core/AppContext.h"
#include "editor/shapetools/RefitShapesPanel.h"

#include <QLocale>

namespace {

struct RememberedRefit
{
    int tolerance = 85;
    int preSmooth = 20;
    int cornerAngle = 60;
    bool preSmoothMode = false;
};

// Shared by all instances in the process; a new widget starts from what the last change left here.
RememberedRefit remembered;

// Takes millimetres whatever the display unit: 25.4 gives 1.0000 in or 25.400 mm, with the decimal
// sign of the locale.
QString LengthText(float millimetres)
{
    const QLocale locale;
    if (theApp.designUnits.type > 1)
        return RefitShapesWidget::tr("%1 in").arg(locale.toString(millimetres / 25.4, 'f', 4));
    return RefitShapesWidget::tr("%1 mm").arg(locale.toString(millimetres, 'f', 3));
}

} // namespace

RefitShapesWidget::RefitShapesWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::RefitShapesWidget>())
{
    ui->setupUi(this);
    // The controls are restored before they are connected below. Otherwise the first setValue
    // would run onControlChanged and overwrite the remembered values not yet restored.
    ui->sldTolerance->setValue(remembered.tolerance);
    ui->sldPreSmooth->setValue(remembered.preSmooth);
    ui->sldCornerAngle->setValue(remembered.cornerAngle);
    ui->rbPreSmooth->setChecked(remembered.preSmoothMode);
    ui->rbCornerAngle->setChecked(!remembered.preSmoothMode);
    throttle.setSingleShot(true);
    throttle.setInterval(ThrottleMs);
    for (QSlider* slider : { ui->sldTolerance, ui->sldPreSmooth, ui->sldCornerAngle })
        connect(slider, &QSlider::valueChanged, this, &RefitShapesWidget::onControlChanged);
    connect(ui->rbPreSmooth, &QRadioButton::toggled, this, &RefitShapesWidget::onControlChanged);
    connect(&throttle, &QTimer::timeout, this, &RefitShapesWidget::TrailingEmission);
    UpdateLabels();
}

RefitShapesWidget::~RefitShapesWidget() = default;

void RefitShapesWidget::ResetRemembered()
{
    remembered = RememberedRefit {};
}

// Exactly one of the two choices is passed as on, decided by the pre-smoothing button alone.
RefitSettings RefitShapesWidget::options() const
{
    const bool preSmooth = ui->rbPreSmooth->isChecked();
    return RefitOptionsFromSliders(ui->sldTolerance->value(), preSmooth, ui->sldPreSmooth->value(),
        !preSmooth, ui->sldCornerAngle->value());
}

void RefitShapesWidget::setResults(
    int sourcePoints, int sourceLines, int sourceCurves, int resultPoints, int resultLines, int resultCurves)
{
    ui->lblResults->setText(RefitCountsText(
        { sourcePoints, sourceLines, sourceCurves }, { resultPoints, resultLines, resultCurves }));
}

void RefitShapesWidget::onControlChanged()
{
    remembered.tolerance = ui->sldTolerance->value();
    remembered.preSmooth = ui->sldPreSmooth->value();
    remembered.cornerAngle = ui->sldCornerAngle->value();
    remembered.preSmoothMode = ui->rbPreSmooth->isChecked();
    UpdateLabels();
    // With changes at 0, 20 and 40 ms, the first is announced at once and the other two become one
    // announcement at 50 ms. If nothing follows, the timeout at 100 ms finds nothing pending and
    // the timer rests.
    if (throttle.isActive()) {
        pending = true;
        return;
    }
    emit optionsChanged();
    throttle.start();
}

void RefitShapesWidget::TrailingEmission()
{
    if (!pending) return;
    pending = false;
    emit optionsChanged();
    // Restarted so that a change just after this announcement also waits its turn.
    throttle.start();
}

void RefitShapesWidget::UpdateLabels()
{
    const bool preSmooth = ui->rbPreSmooth->isChecked();
    ui->sldPreSmooth->setEnabled(preSmooth);
    ui->lblPreSmoothValue->setEnabled(preSmooth);
    ui->sldCornerAngle->setEnabled(!preSmooth);
    ui->lblCornerAngleValue->setEnabled(!preSmooth);
    // Both choices are passed as on, unlike in options(), because this result only feeds the
    // labels, including that of the disabled slider.
    const RefitSettings values = RefitOptionsFromSliders(
        ui->sldTolerance->value(), true, ui->sldPreSmooth->value(), true, ui->sldCornerAngle->value());
    ui->lblToleranceValue->setText(LengthText(values.tolerance));
    ui->lblPreSmoothValue->setText(LengthText(values.smoothing));
    ui->lblCornerAngleValue->setText(QStringLiteral("%1\u00b0").arg(ui->sldCornerAngle->value()));
}
