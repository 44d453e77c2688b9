/*
 * Recalculates the step value of each controller axis from a requested and an actual distance and
 * sends the changed values together. The constructor fills one map of present and one of corrected
 * values; SelectAxis loads an axis into the fields, and Recalculate, run at each field edit,
 * stores its result under the selected axis. RefreshDisplay then lists the differences between the
 * two maps, and the Write button sends them. The selected axis and its current value must be set
 * before the distance fields change, because the field slots store under them.
 */
#include "ui/device/widgets/CalibrateAxis.h"

#include "ui_CalibrateAxis.h"

#include "CoreGui/laser/Protocol.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "ui/device/AxisCalibration.h"

#include <QSignalBlocker>

QString CalibrateAxis::lastAxis = QStringLiteral("X");
QMap<QString, double> CalibrateAxis::requestedDistances;

CalibrateAxis::CalibrateAxis(const QMap<int, QVariant>& settingValues, const QMap<QString, quint16>& axes,
    const QMap<QString, QString>& labels, Protocol* device, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::CalibrateAxis>())
    , protocol(device)
    , values(settingValues)
    , axisMap(axes)
    , axisLabels(labels)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (!protocol || axisMap.isEmpty()) {
        // Rejected now, and again once a modal run starts.
        reject();
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    {
        // The first item added to an empty combo box becomes current, which would run SelectAxis
        // before the value maps are filled.
        const QSignalBlocker quiet(ui->cbAxis);
        for (auto it = axisMap.cbegin(); it != axisMap.cend(); ++it)
            ui->cbAxis->addItem(it.key());
    }
    // The remembered axis may come from a machine with other axes. firstKey() is valid because an
    // empty map has returned above.
    const QString initial = axisMap.contains(lastAxis) ? lastAxis : axisMap.firstKey();
    for (auto it = axisMap.cbegin(); it != axisMap.cend(); ++it) {
        // Both maps start equal, so nothing is queued yet. A measured distance of 0 marks an axis
        // nobody has visited.
        const double value = SettingAsDouble(values, it.value());
        currents.insert(it.key(), value);
        updated.insert(it.key(), value);
        measured.insert(it.key(), 0.0);
    }
    SelectAxis(initial);
}

CalibrateAxis::~CalibrateAxis() = default;

void CalibrateAxis::SelectAxis(const QString& axis)
{
    selected = axis;
    if (ui->cbAxis->currentText() != axis) {
        const int index = ui->cbAxis->findText(axis, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0) {
            // The combo box is only brought into line here; its signal would call SelectAxis a
            // second time.
            const QSignalBlocker quiet(ui->cbAxis);
            ui->cbAxis->setCurrentIndex(index);
        }
    }
    currentValue = SettingAsDouble(values, axisMap.value(axis));
    RefreshDisplay();

    const int units = theApp.preferences ? theApp.preferences->GetUnits() : 0;
    const double requested = requestedDistances.contains(axis) ? requestedDistances.value(axis)
                                                               : DefaultCalibrationDistance(axis, units);
    const double earlier = measured.value(axis);
    // An axis without a measurement starts with two equal distances, for example 100 and 100.
    const double actual = earlier != 0.0 ? earlier : requested;
    // Either setValue can run Recalculate, the first one while the other field still holds the
    // previous axis's distance. The local copies keep the right numbers, and the later calls
    // overwrite that interim result.
    ui->dsReqDist->setValue(requested);
    ui->dsActDist->setValue(actual);

    const QString label = axisLabels.value(axis);
    ui->lblCurStepsHeader->setText(label.isEmpty() ? tr("Current") : tr("Current ") + label);
    ui->lblNewStepsHeader->setText(label.isEmpty() ? tr("New") : tr("New ") + label);
    // Needed when neither field changed its value and so no signal came.
    Recalculate();
}

void CalibrateAxis::Recalculate()
{
    const double requested = ui->dsReqDist->value();
    const double actual = ui->dsActDist->value();
    measured.insert(selected, actual);
    const bool perStep = protocol && protocol->CalibrationIsDistancePerStep();
    updated.insert(selected, CalibratedStepValue(currentValue, requested, actual, perStep));
    // This runs on selection too, so a default distance that was only shown is remembered for the
    // axis as well.
    requestedDistances.insert(selected, requested);
    RefreshDisplay();
}

void CalibrateAxis::RefreshDisplay()
{
    ui->lblCurSteps->setText(FormatStepValue(currentValue));
    ui->lblNewSteps->setText(FormatStepValue(updated.value(selected, currentValue)));
    ui->listChanges->clear();
    const QStringList lines = QueuedCalibrationChanges(currents, updated);
    ui->listChanges->addItems(lines);
    // Set from the real changes, before the placeholder line goes into the list.
    ui->pbWrite->setEnabled(!lines.isEmpty());
    if (lines.isEmpty()) ui->listChanges->addItem(tr("No Current Calibration Changes"));
}

void CalibrateAxis::on_cbAxis_currentIndexChanged(int index)
{
    SelectAxis(ui->cbAxis->itemText(index));
}

void CalibrateAxis::on_dsReqDist_valueChanged(double)
{
    Recalculate();
}

void CalibrateAxis::on_dsActDist_valueChanged(double)
{
    Recalculate();
}

void CalibrateAxis::on_pbWrite_clicked()
{
    lastAxis = selected;
    // Takes the maps of all axes, so corrections made before switching to another axis are written
    // too.
    const QMap<int, QVariant> writes = CalibrationWrites(axisMap, currents, updated);
    // What the controller took shows when the editor reads it back.
    if (!writes.isEmpty() && protocol) protocol->WriteFirmwareSettings(writes);
    accept();
}

void CalibrateAxis::on_pbCancel_clicked()
{
    // Cancel drops the corrected values but still remembers the axis; the requested distances were
    // stored while editing.
    lastAxis = selected;
    reject();
}
