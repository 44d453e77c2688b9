/*
 * Presents one cncProbeDef as a form and reads the edited form back as a new one. The constructor
 * fills labels and tooltips from a table, sets units and ranges, then runs SetProbe on the default
 * probe. SetProbe keeps a copy of the probe, fills the fields and shows the rows for its type;
 * GetProbe starts from that copy and uses the same row rules to decide which distances to store.
 * Edits live only in the fields, so a caller must fetch them with GetProbe before the next
 * SetProbe overwrites them.
 */
#include "machine/widgets/CNCProbeSettingsWidget.h"
#include "ui_CNCProbeSettingsWidget.h"

#include "controls/StyleSheetNamed.h"
#include "core/AppContext.h"
#include "machine/ProbeLibraryRules.h"

namespace {

// An absent value gives the fallback, while a stored zero stays zero: the flag is tested, not the
// number.
float orValue(const OptionalFloat& value, float fallback)
{
    return value.present ? value.value : fallback;
}

// An axis without a value shows as 0 in its box, so absent and zero look the same on screen.
float axisOr(const AxisPosition::Axis& axis)
{
    return axis.hasValue ? axis.value : 0.0f;
}

} // namespace

CNCProbeSettingsWidget::CNCProbeSettingsWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CNCProbeSettingsWidget>())
{
    ui->setupUi(this);
    ui->lblName->setStyleSheet(StyleSheetNamed(QStringLiteral("LabelSettingsItemName")));
    ui->lblDescription->setStyleSheet(StyleSheetNamed(QStringLiteral("SettingLabelHeadGroup")));
    ui->lblDescription->setText(tr(
        "XYZ Probe Blocks are used to set the X, Y, or Z coordinate offset: the workpiece origin. They are a "
        "portable touch-off plate that can be positioned by hand. In some cases they are designed only for Z "
        "offset.\n\nZ Probe Blocks work the same way but only set the Z coordinate offset, ideal for "
        "entry-level "
        "machines.\n\nTool Length Probes are fixed-mounted to the machine bed, typically in a corner of the "
        "work "
        "area. They are used only to measure tool length offsets during automated tool changes. They are not "
        "used to set the workpiece origin (work coordinate zero)."));
    ui->lblDescription->setMinimumWidth(ui->lblName->sizeHint().width());

    // Pairs a label with its field so one loop can set both. The strings are only marked for
    // extraction here; tr() looks them up later, which works because the marked context equals the
    // class name.
    struct Row
    {
        QLabel* label;
        QWidget* field;
        const char* text;
        const char* comment;
        const char* tip;
    };
    const Row rows[] = {
        { ui->lblPositionX, ui->sbPositionX, QT_TRANSLATE_NOOP("CNCProbeSettingsWidget", "Position X"),
            nullptr,
            QT_TRANSLATE_NOOP(
                "CNCProbeSettingsWidget", "Machine (G53) coordinates of the probe on the X axis.") },
        { ui->lblPositionY, ui->sbPositionY, QT_TRANSLATE_NOOP("CNCProbeSettingsWidget", "Position Y"),
            nullptr,
            QT_TRANSLATE_NOOP(
                "CNCProbeSettingsWidget", "Machine (G53) coordinates of the probe on the Y axis.") },
        { ui->lblPositionZ, ui->sbPositionZ, QT_TRANSLATE_NOOP("CNCProbeSettingsWidget", "Position Z"),
            nullptr,
            QT_TRANSLATE_NOOP(
                "CNCProbeSettingsWidget", "Machine (G53) coordinates of the probe on the Z axis.") },
        { ui->lblOffsetX, ui->sbOffsetX, QT_TRANSLATE_NOOP("CNCProbeSettingsWidget", "Offset X"),
            "How far off from the detection point the value should be (noun)",
            QT_TRANSLATE_NOOP("CNCProbeSettingsWidget",
                "Offset distance from the probe touch face to the point being measured on the X axis.") },
        { ui->lblOffsetY, ui->sbOffsetY, QT_TRANSLATE_NOOP("CNCProbeSettingsWidget", "Offset Y"),
            "How far off from the detection point the value should be (noun)",
            QT_TRANSLATE_NOOP("CNCProbeSettingsWidget",
                "Offset distance from the probe touch face to the point being measured on the Y axis.") },
        { ui->lblOffsetZ, ui->sbOffsetZ, QT_TRANSLATE_NOOP("CNCProbeSettingsWidget", "Offset Z"),
            "How far off from the detection point the value should be (noun)",
            QT_TRANSLATE_NOOP("CNCProbeSettingsWidget",
                "Offset distance from the probe touch face to the point being measured on the Z axis.") },
        { ui->lblSearchX, ui->neSearchX, QT_TRANSLATE_NOOP("CNCProbeSettingsWidget", "Search X"),
            "Distance to search for on the X axis",
            QT_TRANSLATE_NOOP("CNCProbeSettingsWidget", "Probing search distance on the X axis.") },
        { ui->lblSearchY, ui->neSearchY, QT_TRANSLATE_NOOP("CNCProbeSettingsWidget", "Search Y"),
            "Distance to search for on the Y axis",
            QT_TRANSLATE_NOOP("CNCProbeSettingsWidget", "Probing search distance on the Y axis.") },
        { ui->lblSearchZ, ui->neSearchZ, QT_TRANSLATE_NOOP("CNCProbeSettingsWidget", "Search Z"),
            "Distance to search for on the Z axis",
            QT_TRANSLATE_NOOP("CNCProbeSettingsWidget", "Probing search distance on the Z axis.") },
        { ui->lblThresholdXY, ui->sbThresholdXY, QT_TRANSLATE_NOOP("CNCProbeSettingsWidget", "Threshold X/Y"),
            "Detection error for X and Y axes",
            QT_TRANSLATE_NOOP("CNCProbeSettingsWidget", "Detection error for the X/Y axes.") },
        { ui->lblThresholdZ, ui->sbThresholdZ, QT_TRANSLATE_NOOP("CNCProbeSettingsWidget", "Threshold Z"),
            "Detection error for Z axis",
            QT_TRANSLATE_NOOP("CNCProbeSettingsWidget", "Detection error for the Z axis.") },
        { ui->lblProbeDepth, ui->neProbeDepth, QT_TRANSLATE_NOOP("CNCProbeSettingsWidget", "Probe Depth"),
            "Depth to move the toolhead by to be able to detect the edges on X and Y moves",
            QT_TRANSLATE_NOOP(
                "CNCProbeSettingsWidget", "Distance below the probe surface to probe on the X/Y axes.") },
        { ui->lblGoToSpeed, ui->sbGoToSpeed, QT_TRANSLATE_NOOP("CNCProbeSettingsWidget", "Go To Speed"),
            "Speed to for the toolhead to approach the probing location.",
            QT_TRANSLATE_NOOP("CNCProbeSettingsWidget",
                "Speed at which the toolhead moves to the initial probing location.") },
        { ui->lblFastProbeFeed, ui->sbFastProbeFeed,
            QT_TRANSLATE_NOOP("CNCProbeSettingsWidget", "Fast Probe Feed"),
            "Fast speed for a probing/searching move",
            QT_TRANSLATE_NOOP("CNCProbeSettingsWidget", "Fast speed for a probing move.") },
        { ui->lblPreciseProbeFeed, ui->sbPreciseProbeFeed,
            QT_TRANSLATE_NOOP("CNCProbeSettingsWidget", "Precise Probe Feed"),
            "Slower speed for fine-grained probing/searching move",
            QT_TRANSLATE_NOOP("CNCProbeSettingsWidget", "Precision/slow speed for a probing move.") },
        { ui->lblPreciseProbeDistance, ui->nePreciseProbeDistance,
            QT_TRANSLATE_NOOP("CNCProbeSettingsWidget", "Precise Probe Distance"),
            "The second search distance to probe for before giving an error after the back off.",
            QT_TRANSLATE_NOOP("CNCProbeSettingsWidget",
                "The second search distance to probe for before giving an error after the back off.") },
        { ui->lblBackoffDistance, ui->neBackoffDistance,
            QT_TRANSLATE_NOOP("CNCProbeSettingsWidget", "Backoff Distance"),
            "How far to back off after the first contact with the probe.",
            QT_TRANSLATE_NOOP(
                "CNCProbeSettingsWidget", "How far to back off after the first contact with the probe.") },
        { ui->lblZLiftOffset, ui->sbZLiftOffset, QT_TRANSLATE_NOOP("CNCProbeSettingsWidget", "Z Lift Offset"),
            "How far away from Z=0 to move the axis to",
            QT_TRANSLATE_NOOP("CNCProbeSettingsWidget",
                "Distance from Z=0 to move the Z axis at start of tool length probing") },
    };
    for (const Row& row : rows) {
        row.label->setText(tr(row.text, row.comment));
        row.field->setToolTip(tr(row.tip));
    }
    // A QDoubleSpinBox clamps in setValue and by default stops at 99.99 with two decimals. Loading
    // a position of 150 before the ranges are set would leave 99.99 in the box.
    configureFields();
    SetProbe(m_probe);
}

CNCProbeSettingsWidget::~CNCProbeSettingsWidget() = default;

// Runs once, from the constructor, so suffixes and ranges follow the control units in force at
// that time.
void CNCProbeSettingsWidget::configureFields()
{
    const UnitInfo& units = theApp.controlUnits;
    const QString suffix = QStringLiteral(" %1").arg(units.abbreviation);
    // Shared setup for the plain spin boxes that hold a distance. Their numbers are in display
    // units, which is why SetProbe multiplies by distanceScale and GetProbe divides by it.
    const auto distance = [&](QDoubleSpinBox* box, float minimum, float maximum, float step, int precision) {
        box->setValue(0);
        units.SetDistanceSpinBox(box, minimum, maximum, step, precision);
        box->setSuffix(suffix);
    };
    for (QDoubleSpinBox* box : { ui->sbPositionX, ui->sbPositionY, ui->sbPositionZ })
        distance(box, -3000, 3000, 5, 4);
    for (QDoubleSpinBox* box :
        { ui->sbOffsetX, ui->sbOffsetY, ui->sbOffsetZ, ui->sbThresholdXY, ui->sbThresholdZ })
        distance(box, 0, 1000, 5, 4);
    distance(ui->sbZLiftOffset, 0, 100, 1, 2);

    const QString speedSuffix = QStringLiteral(" %1").arg(units.speedUnit);
    // Limits are passed in per minute and divided by 60, because speeds are held per second. The
    // go-to maximum of 2000 mm/min becomes 2000 / 60 = 33.33 mm/s.
    const auto speed = [&](QDoubleSpinBox* box, float minimum, float maximum, float step) {
        box->setValue(0);
        units.SetSpeedSpinBox(box, minimum / 60.0f, maximum / 60.0f, step / 60.0f, 3);
        box->setSuffix(speedSuffix);
    };
    speed(ui->sbGoToSpeed, 1, 2000, 100);
    speed(ui->sbFastProbeFeed, 0.01f, 1000, 10);
    speed(ui->sbPreciseProbeFeed, 0.001f, 1000, 1);

    // A unit type of 2 or more selects inches; 1 or less selects millimetres.
    const int mode = units.type > 1 ? UnitInches : UnitMillimetres;
    // Each entry gets a range for both units before setUnits picks one. The inch limits are round
    // figures rather than exact conversions: 4 inches is 101.6 mm against the metric limit of 100.
    for (QNumEntry* entry : { ui->neSearchX, ui->neSearchY, ui->neSearchZ, ui->neProbeDepth }) {
        entry->setMinMax(0.5f, 100.0f, 1.0f, 2, UnitMillimetres);
        entry->setMinMax(0.004f, 4.0f, 0.0625f, 5, UnitInches);
        entry->setUnits(mode, suffix);
    }
    for (QNumEntry* entry : { ui->nePreciseProbeDistance, ui->neBackoffDistance }) {
        entry->setMinMax(0.1f, 1000.0f, 1.0f, 1, UnitMillimetres);
        entry->setMinMax(0.004f, 40.0f, 0.01f, 2, UnitInches);
        entry->setUnits(mode, suffix);
    }
}

// Replaces the shown probe and drops edits not yet fetched with GetProbe. The constructor passes
// m_probe itself, which makes the first assignment a self-assignment.
void CNCProbeSettingsWidget::SetProbe(const cncProbeDef& probe)
{
    m_probe = probe;
    // The spin boxes need values scaled to display units. The QNumEntry fields are given
    // millimetres together with the unit instead, so they must not be scaled here.
    const float distance = theApp.controlUnits.distanceScale;
    const float speed = theApp.controlUnits.speedScale;
    ui->lblName->setText(probe.Type() == PT_NONE ? tr("Select Probe Type to Edit") : probe.Name());
    // Only a tool probe loads a fixed position; other types, PT_NONE included, load the X/Y
    // offsets, searches and depth. The fields of the branch not taken keep what an earlier probe
    // left there. That does not reach the result while their rows are hidden, since GetProbe
    // leaves hidden rows out.
    if (probe.Type() == PT_TOOL) {
        const AxisPosition fixed = probe.FixedPosition();
        ui->sbPositionX->setValue(axisOr(fixed.x) * distance);
        ui->sbPositionY->setValue(axisOr(fixed.y) * distance);
        ui->sbPositionZ->setValue(axisOr(fixed.z) * distance);
    } else {
        const AxisPosition offset = probe.ProbeOffset();
        ui->sbOffsetX->setValue(axisOr(offset.x) * distance);
        ui->sbOffsetY->setValue(axisOr(offset.y) * distance);
        ui->neSearchX->setValue(orValue(probe.XSearch(), 0), UnitMillimetres);
        ui->neSearchY->setValue(orValue(probe.YSearch(), 0), UnitMillimetres);
        ui->neProbeDepth->setValue(orValue(probe.ProbeDepth(), 0), UnitMillimetres);
    }
    ui->sbOffsetZ->setValue(axisOr(probe.ProbeOffset().z) * distance);
    ui->neSearchZ->setValue(orValue(probe.ZSearch(), 0), UnitMillimetres);
    // The order go-to, fast, precise is also the index that GetProbe passes to speedToStore, so
    // these arrays and the calls there must stay in step.
    QDoubleSpinBox* boxes[3] = { ui->sbGoToSpeed, ui->sbFastProbeFeed, ui->sbPreciseProbeFeed };
    const float stored[3] = { probe.GoToSpeed(), probe.RapidProbeSpeed(), probe.PreciseProbeSpeed() };
    for (int i = 0; i < 3; ++i) {
        boxes[i]->setValue(double(stored[i] * speed));
        // Keeps the exact stored speed beside what the box made of it. The box rounds and clamps:
        // with three decimals, 0.03333 reads back as 0.033. That is why value() is read after
        // setValue instead of reusing the product.
        m_loadedSpeed[i] = stored[i];
        m_shownSpeed[i] = boxes[i]->value();
    }
    // Unset distances show 3.5 and 1.5 mm, the same defaults as in CNCProbeWizardExecute.cpp;
    // change both places together. Once shown in a visible row, GetProbe returns them as set
    // values.
    ui->nePreciseProbeDistance->setValue(orValue(probe.PreciseProbeDistance(), 3.5f), UnitMillimetres);
    ui->neBackoffDistance->setValue(orValue(probe.BackoffDistance(), 1.5f), UnitMillimetres);
    ui->sbZLiftOffset->setValue(orValue(probe.TLOZLiftOffset(), 0) * distance);

    // GetProbe asks the same function for the same type, so the distance rows visible here are the
    // ones whose values it stores.
    const ProbeSettingsRows rows = ProbeSettingsRowsFor(probe.Type());
    ui->lblDescription->setVisible(rows.description);
    const auto show = [](QWidget* label, QWidget* field, bool visible) {
        label->setVisible(visible);
        field->setVisible(visible);
    };
    show(ui->lblPositionX, ui->sbPositionX, rows.positionXY);
    show(ui->lblPositionY, ui->sbPositionY, rows.positionXY);
    show(ui->lblPositionZ, ui->sbPositionZ, rows.positionZ);
    show(ui->lblOffsetX, ui->sbOffsetX, rows.offsetXY);
    show(ui->lblOffsetY, ui->sbOffsetY, rows.offsetXY);
    show(ui->lblSearchX, ui->neSearchX, rows.offsetXY);
    show(ui->lblSearchY, ui->neSearchY, rows.offsetXY);
    show(ui->lblProbeDepth, ui->neProbeDepth, rows.offsetXY);
    show(ui->lblOffsetZ, ui->sbOffsetZ, rows.offsetZ);
    show(ui->lblSearchZ, ui->neSearchZ, rows.searchZ);
    show(ui->lblFastProbeFeed, ui->sbFastProbeFeed, rows.searchZ);
    show(ui->lblPreciseProbeFeed, ui->sbPreciseProbeFeed, rows.searchZ);
    show(ui->lblPreciseProbeDistance, ui->nePreciseProbeDistance, rows.searchZ);
    show(ui->lblBackoffDistance, ui->neBackoffDistance, rows.searchZ);
    show(ui->lblGoToSpeed, ui->sbGoToSpeed, rows.goToSpeed);
    show(ui->lblThresholdXY, ui->sbThresholdXY, rows.thresholds);
    show(ui->lblThresholdZ, ui->sbThresholdZ, rows.thresholds);
    show(ui->lblZLiftOffset, ui->sbZLiftOffset, rows.zLift);
    // Position limits follow the current distanceScale: at 1/25.4 per millimetre, 3000 mm becomes
    // 118.11 inches.
    for (QDoubleSpinBox* box : { ui->sbPositionX, ui->sbPositionY, ui->sbPositionZ }) {
        box->setMinimum(-3000.0 * distance);
        box->setMaximum(3000.0 * distance);
    }
}

// Gives the speed to store for one box. It hands over the loaded speed, the number first shown and
// the number shown now, so an untouched box can give back its stored value instead of a rounded
// one.
float CNCProbeSettingsWidget::speedToStore(const QDoubleSpinBox* box, int index) const
{
    return SpeedToStore(m_loadedSpeed[index], float(m_shownSpeed[index]), float(box->value()),
        theApp.controlUnits.speedScale);
}

// Builds the result on a copy of m_probe, so the type and whatever has no field here carry over.
// The widget itself is not changed.
cncProbeDef CNCProbeSettingsWidget::GetProbe() const
{
    const ProbeSettingsRows rows = ProbeSettingsRowsFor(m_probe.Type());
    const float distance = theApp.controlUnits.distanceScale;
    // Undoes the scaling of SetProbe: 10 mm shown as 0.3937 inches is divided by 0.03937 and comes
    // back as 10.
    const auto mm = [distance](const QDoubleSpinBox* box) { return float(box->value()) / distance; };
    // A hidden field yields an absent value even though the widget may still hold a number from an
    // earlier probe.
    const auto entry = [](QNumEntry* field, bool shown) {
        return shown ? OptionalFloat(field->value(UnitMillimetres, false)) : OptionalFloat();
    };
    const auto box = [&](const QDoubleSpinBox* field, bool shown) {
        return shown ? AxisPosition::Axis { mm(field), true } : AxisPosition::Axis {};
    };
    cncProbeDef probe = m_probe;
    probe.SetName(ui->lblName->text());
    AxisPosition fixed;
    fixed.x = box(ui->sbPositionX, rows.positionXY);
    fixed.y = box(ui->sbPositionY, rows.positionXY);
    fixed.z = box(ui->sbPositionZ, rows.positionZ);
    probe.SetFixedPosition(fixed);
    AxisPosition offset;
    offset.x = box(ui->sbOffsetX, rows.offsetXY);
    offset.y = box(ui->sbOffsetY, rows.offsetXY);
    offset.z = box(ui->sbOffsetZ, rows.offsetZ);
    probe.SetProbeOffset(offset);
    probe.SetXSearch(entry(ui->neSearchX, rows.offsetXY));
    probe.SetYSearch(entry(ui->neSearchY, rows.offsetXY));
    probe.SetProbeDepth(entry(ui->neProbeDepth, rows.offsetXY));
    probe.SetZSearch(entry(ui->neSearchZ, rows.searchZ));
    probe.SetXYThreshold(rows.thresholds ? OptionalFloat(mm(ui->sbThresholdXY)) : OptionalFloat());
    probe.SetZThreshold(rows.thresholds ? OptionalFloat(mm(ui->sbThresholdZ)) : OptionalFloat());
    probe.SetPreciseProbeDistance(entry(ui->nePreciseProbeDistance, rows.searchZ));
    probe.SetBackoffDistance(entry(ui->neBackoffDistance, rows.searchZ));
    probe.SetTLOZLiftOffset(rows.zLift ? OptionalFloat(mm(ui->sbZLiftOffset)) : OptionalFloat());
    // Speeds are written without a row check, as they are handled as plain numbers with no absent
    // state. A hidden speed box cannot be edited by the user, so its loaded value carries through.
    probe.SetGoToSpeed(speedToStore(ui->sbGoToSpeed, 0));
    probe.SetRapidProbeSpeed(speedToStore(ui->sbFastProbeFeed, 1));
    probe.SetPreciseProbeSpeed(speedToStore(ui->sbPreciseProbeFeed, 2));
    // This form has no field for the tip diameter, so it is stored as absent.
    // CNCProbeWizardExecute::loadFields then falls back to the tool diameter of a cut in the job.
    probe.SetTipDiameter(OptionalFloat());
    return probe;
}
