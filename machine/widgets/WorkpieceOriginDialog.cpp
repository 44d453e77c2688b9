/*
 * Lets the user type a work offset for three axes and hands it back in millimetres. The
 * constructor sets each field's range, units and value, then records what the field really holds.
 * values() compares against that record to tell edited fields from untouched ones.
 */
#include "machine/widgets/WorkpieceOriginDialog.h"
#include "ui_WorkpieceOriginDialog.h"

#include "app/UserDeviceDef.h"
#include "controls/QNumEntry.h"
#include "core/AppContext.h"

namespace {

// Depth assumed for a device that gives none.
constexpr float kDefaultDepth = 800.0f;

} // namespace

WorkpieceOriginDialog::WorkpieceOriginDialog(
    const std::array<float, 3>& origin, const UserDeviceDef* device, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::WorkpieceOriginDialog>())
    , m_origin(origin)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    connect(ui->pbOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->pbCancel, &QPushButton::clicked, this, &QDialog::reject);

    const UnitInfo& units = theApp.controlUnits;
    // shownValue tests the unit type in the same way; the two must agree or values would be
    // converted wrongly.
    const int mode = units.type > 1 ? UnitInches : UnitMillimetres;
    float extent[3] = { 0.0f, 0.0f, 0.0f };
    bool positive[3] = { true, true, true };
    if (device) {
        extent[0] = device->Width;
        extent[1] = device->Height;
        extent[2] = device->Depth != 0.0f ? device->Depth : kDefaultDepth;
        positive[0] = device->XRangePositive();
        positive[1] = device->YRangePositive();
        positive[2] = device->ZRangePositive();
    }
    for (int axis = 0; axis < 3; ++axis) {
        QNumEntry* field = entry(axis);
        // The range lies on one side of zero: a width of 400 gives 0 to 400 on a positive axis and
        // -400 to 0 otherwise.
        const float lo = positive[axis] ? 0.0f : -extent[axis];
        const float hi = positive[axis] ? extent[axis] : 0.0f;
        field->setMinMax(lo, hi, 1.0f, 2, UnitMillimetres);
        field->setMinMax(lo / 25.4f, hi / 25.4f, 0.125f, 3, UnitInches);
        field->setUnits(mode, QStringLiteral(" ") + units.abbreviation);
        field->setValue(origin[size_t(axis)], UnitMillimetres);
        // Read back from the field instead of taken from origin, since the field may have limited
        // the value. If an origin of 500 is held as 400, 400 is recorded here, and values() still
        // returns 500 when nothing is edited.
        m_initial[size_t(axis)] = shownValue(axis);
    }
}

WorkpieceOriginDialog::~WorkpieceOriginDialog() = default;

QNumEntry* WorkpieceOriginDialog::entry(int axis) const
{
    // An index other than 0 or 1 gives the Z field.
    return axis == 0 ? ui->neX : axis == 1 ? ui->neY : ui->neZ;
}

float WorkpieceOriginDialog::shownValue(int axis) const
{
    // The field's own value, not its rounded text; an edit is taken into it
    // when editing finishes, which leaving the field for a button does.
    const QNumEntry* field = entry(axis);
    const float value = field->currentValue();
    // The field holds inches in this mode, so 2 becomes 50.8.
    return theApp.controlUnits.type > 1 ? value * 25.4f : value;
}

std::array<float, 3> WorkpieceOriginDialog::values() const
{
    std::array<float, 3> out = m_origin;
    for (int axis = 0; axis < 3; ++axis) {
        const float shown = shownValue(axis);
        // Exact comparison works because both numbers come from shownValue: an unchanged field
        // value converts to the same float.
        if (shown != m_initial[size_t(axis)]) out[size_t(axis)] = shown;
    }
    return out;
}
