/*
 * Fills the controls of the nesting options page from a FullNestOptions record and reads them back
 * into a new one. Combo boxes carry their values as item data, so the translated texts play no
 * part in the exchange. Lengths go in and out in millimetres, whichever unit the fields display.
 * The enabled states are worked out in one place, from the Simple flag and four check boxes, and
 * again whenever one of these or the whole record is set.
 */
#include "ui/nesting/FullNestOptionsWidget.h"

#include "ui_FullNestOptionsWidget.h"

#include "controls/NumberText.h"
#include "core/AppContext.h"

#include <QLocale>

#include <cmath>

namespace {

// Gives a field one set of limits per unit. The inch limits are round figures, not exact
// conversions: a spacing may reach 100 mm or 4 in, which is 101.6 mm.
void SetRanges(QNumEntry* field, float maxMm, float stepMm, int decimalsMm, float maxIn, float stepIn,
    int decimalsIn, float minMm = 0, float minIn = 0)
{
    field->setMinMax(minMm, maxMm, stepMm, decimalsMm, UnitMillimetres);
    field->setMinMax(minIn, maxIn, stepIn, decimalsIn, UnitInches);
}

void SelectByData(QComboBox* box, const QVariant& data)
{
    const int index = box->findData(data);
    // findData returns -1 for an unknown value, and passing that on would leave the box blank, so
    // the first item is chosen instead.
    box->setCurrentIndex(index < 0 ? 0 : index);
}

} // namespace

const QList<double>& FullNestOptionsWidget::RotationSteps()
{
    static const QList<double> steps { 0, 1, 2, 5, 10, 15, 22.5, 45, 90, 180 };
    return steps;
}

QString FullNestOptionsWidget::RotationStepLabel(double step)
{
    if (step <= 0) return tr("No rotation");
    // Four significant digits keep 22.5 intact and print 180 without decimals, with the decimal
    // separator of the user's locale.
    return tr("Every %1°").arg(QLocale().toString(step, 'g', 4));
}

int FullNestOptionsWidget::NearestRotationStep(double degrees)
{
    const QList<double>& steps = RotationSteps();
    int best = 0;
    // For 30 the nearest step is 22.5, index 6; 7.5 lies midway between 5 and 10 and gives index
    // 3, because the strict comparison keeps the earlier one. Angles are not wrapped, so 350 gives
    // 180.
    for (int i = 1; i < steps.size(); ++i)
        if (std::abs(steps[i] - degrees) < std::abs(steps[best] - degrees)) best = i;
    return best;
}

FullNestOptionsWidget::FullNestOptionsWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::FullNestOptionsWidget>())
{
    ui->setupUi(this);
    // The items must be added in the order of RotationSteps(), because setOptions uses an index
    // into that list as the combo index.
    for (const double step : RotationSteps())
        ui->cmbRotation->addItem(RotationStepLabel(step), step);
    // QT_TR_NOOP only marks the texts for the translators; the tr() call in the loop below
    // translates them at run time.
    const std::pair<const char*, int> goals[] = {
        { QT_TR_NOOP("Most compact (largest leftover area)"), FullNestOptions::MostCompact },
        { QT_TR_NOOP("Smallest bounding box"), FullNestOptions::SmallestBox },
        { QT_TR_NOOP("Push left"), FullNestOptions::PushLeft },
        { QT_TR_NOOP("Push right"), FullNestOptions::PushRight },
        { QT_TR_NOOP("Push to top"), FullNestOptions::PushTop },
        { QT_TR_NOOP("Push to bottom"), FullNestOptions::PushBottom },
    };
    for (const auto& [text, goal] : goals)
        ui->cmbDensity->addItem(tr(text), goal);
    // Offers layers 0 to 29 as two-digit numbers, such as "07" for 7, with the plain number as
    // item data.
    for (int layer = 0; layer < 30; ++layer)
        ui->cmbKeyLayer->addItem(QStringLiteral("%1").arg(layer, 2, 10, QLatin1Char('0')), layer);

    SetRanges(ui->sbSpacing, 100, 0.5f, 2, 4, 0.02f, 3);
    SetRanges(ui->sbBorder, 100, 0.5f, 2, 4, 0.02f, 3);
    SetRanges(ui->sbSimplify, 10, 0.05f, 2, 0.4f, 0.002f, 3);
    SetRanges(ui->sbKeyMaxHeight, 1000, 1, 1, 40, 0.05f, 2, 1, 0.04f);
    // Design unit types 2 to 5 show inches and all others millimetres. The type is read once here,
    // so an existing page does not follow a later change.
    const int type = theApp.designUnits.type;
    const int units = type >= 2 && type <= 5 ? UnitInches : UnitMillimetres;
    for (QNumEntry* field : { ui->sbSpacing, ui->sbBorder, ui->sbSimplify, ui->sbKeyMaxHeight })
        field->setUnits(units);

    // These four boxes are the ones updateEnabled() reads, so a new dependency on another box
    // needs its own entry here.
    for (QCheckBox* box : { ui->cbPreRotate, ui->cbClustering, ui->cbAllSheets, ui->cbPartKey })
        connect(box, &QCheckBox::toggled, this, &FullNestOptionsWidget::updateEnabled);
    updateEnabled();
}

FullNestOptionsWidget::~FullNestOptionsWidget() = default;

void FullNestOptionsWidget::setOptions(const FullNestOptions& o)
{
    // A step that is not offered snaps to the nearest one, so a record with 30 comes back from
    // options() as 22.5.
    ui->cmbRotation->setCurrentIndex(NearestRotationStep(o.rotationStep));
    ui->cbMirror->setChecked(o.allowMirror);
    ui->cbPartsInParts->setChecked(o.partsInParts);
    ui->cbMergeOutlines->setChecked(o.mergeOutlines);
    ui->cbClustering->setChecked(o.clustering);
    ui->sbClusterThreads->setValue(o.clusterThreads);
    SelectByData(ui->cmbDensity, o.packingGoal);
    ui->cbPreRotate->setChecked(o.preRotate);
    ui->cbTryBoth->setChecked(o.tryBoth);
    (o.multiPage ? ui->rbMultiPage : ui->rbSinglePage)->setChecked(true);
    ui->sbSpacing->setValue(float(o.spacing), UnitMillimetres);
    ui->sbBorder->setValue(float(o.border), UnitMillimetres);
    ui->sbSimplify->setValue(float(o.simplify), UnitMillimetres);
    ui->sbAutoAdvance->setValue(o.autoAdvance);
    ui->cbAllSheets->setChecked(o.allSheets);
    ui->cbPartKey->setChecked(o.partKey);
    SelectByData(ui->cmbKeyLayer, o.keyLayer);
    ui->sbKeyMaxHeight->setValue(float(o.keyMaxHeight), UnitMillimetres);
    updateEnabled();
}

// Disabled and hidden controls are read like the others. tryBoth, for instance, stays true while
// cbPreRotate is off, and Simple mode does not reset the advanced choices, so whoever uses the
// record must consider the governing options as well.
FullNestOptions FullNestOptionsWidget::options() const
{
    FullNestOptions o;
    o.rotationStep = ui->cmbRotation->currentData().toDouble();
    o.allowMirror = ui->cbMirror->isChecked();
    o.partsInParts = ui->cbPartsInParts->isChecked();
    o.mergeOutlines = ui->cbMergeOutlines->isChecked();
    o.clustering = ui->cbClustering->isChecked();
    o.clusterThreads = ui->sbClusterThreads->value();
    o.packingGoal = ui->cmbDensity->currentData().toInt();
    o.preRotate = ui->cbPreRotate->isChecked();
    o.tryBoth = ui->cbTryBoth->isChecked();
    o.multiPage = ui->rbMultiPage->isChecked();
    o.spacing = ui->sbSpacing->value(UnitMillimetres, false);
    o.border = ui->sbBorder->value(UnitMillimetres, false);
    o.simplify = ui->sbSimplify->value(UnitMillimetres, false);
    o.autoAdvance = ui->sbAutoAdvance->value();
    o.allSheets = ui->cbAllSheets->isChecked();
    o.partKey = ui->cbPartKey->isChecked();
    o.keyLayer = ui->cmbKeyLayer->currentData().toInt();
    o.keyMaxHeight = ui->sbKeyMaxHeight->value(UnitMillimetres, false);
    return o;
}

void FullNestOptionsWidget::setSimpleMode(bool simple)
{
    // The flag must be set before updateEnabled() runs, since that reads it.
    m_simple = simple;
    const QList<QWidget*> advanced { ui->cbPreRotate, ui->cbTryBoth, ui->cbPartsInParts, ui->cbMergeOutlines,
        ui->cbClustering, ui->sbClusterThreads, ui->lblClusterThreads, ui->lblDensity, ui->cmbDensity,
        ui->line, ui->grpPages };
    for (QWidget* w : advanced)
        w->setVisible(!simple);
    updateEnabled();
}

void FullNestOptionsWidget::updateEnabled()
{
    const bool full = !m_simple;
    ui->cbPreRotate->setEnabled(full);
    ui->cbTryBoth->setEnabled(full && ui->cbPreRotate->isChecked());
    ui->cbPartsInParts->setEnabled(full);
    // Depends on clustering alone, without the mode, because setSimpleMode hides this field
    // anyway.
    ui->sbClusterThreads->setEnabled(ui->cbClustering->isChecked());
    ui->rbSinglePage->setEnabled(full);
    ui->sbAutoAdvance->setEnabled(full && !ui->cbAllSheets->isChecked());
    ui->cbAllSheets->setEnabled(full);
    ui->cbPartKey->setEnabled(full);
    ui->cmbKeyLayer->setEnabled(full && ui->cbPartKey->isChecked());
    ui->sbKeyMaxHeight->setEnabled(full && ui->cbPartKey->isChecked());
}
