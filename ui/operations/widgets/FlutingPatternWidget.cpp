/*
 * Keeps the entry and exit ramps of a flute in step with their combos and number fields. User
 * edits arrive in the three slots, which store the fields into entry and exit, correct the fields
 * where needed and then emit a signal. refreshPicture closes the loop: it draws the flute from the
 * stored ramps and derives a new referenceLength from the run, which changes the field limits and
 * the lengths that percentages stand for. setupItems must run before the combos hold any shape or
 * unit, since the constructor leaves them empty.
 */
#include "ui/operations/widgets/FlutingPatternWidget.h"

#include "cnc/cncToolDef.h"
#include "controls/QNumEntry.h"
#include "core/AppContext.h"
#include "ui/operations/widgets/FluteShapeCombo.h"
#include "ui/operations/widgets/OperationPageHelpers.h"
#include "ui/preview/cncFluteDraw.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

using namespace OperationPage;

namespace {

// Exact float comparison, so even the smallest change of a ramp counts as different and leads to a
// new picture in refreshPicture.
bool sameRamp(const RampSettings& a, const RampSettings& b)
{
    return a.shape == b.shape && a.lengthType == b.lengthType && a.percent == b.percent
        && a.length == b.length;
}

bool inchUnits()
{
    return theApp.controlUnits.type > 1;
}

} // namespace

FlutingPatternWidget::FlutingPatternWidget(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = named(new QGroupBox(tr("Fluting Pattern"), this), "gbFlutingPattern");
    outer->addWidget(group);
    grid = new QGridLayout(group);

    cbEntryShape = named(new QComboBox(group), "cbEntryShape");
    cbEntryUnit = named(new QComboBox(group), "cbEntryUnit");
    neEntryValue = named(new QNumEntry(group), "neEntryValue");
    cbExitShape = named(new QComboBox(group), "cbExitShape");
    cbExitUnit = named(new QComboBox(group), "cbExitUnit");
    neExitValue = named(new QNumEntry(group), "neExitValue");
    lblEntry = named(new QLabel(tr("Entry"), group), "lblEntry");
    lblFlat = named(new QLabel(tr("Flat"), group), "lblFlat");
    lblExit = named(new QLabel(tr("Exit"), group), "lblExit");
    lblLine = named(new QLabel(tr("Line"), group), "lblLine");
    lblFlatPercent = named(new QLabel(group), "lblFlatPercent");
    lblPicture = named(new QLabel(group), "lblPicture");

    const auto valueAndUnit = [group](QNumEntry* value, QComboBox* unit) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(value, 1);
        row->addWidget(unit);
        value->setToolTip(tr("Length of the ramp as percent or distance"));
        unit->setToolTip(
            tr("How the ramp distance is expressed - as a percent of total length, or in real units"));
        unit->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
        (void)group;
        return row;
    };
    grid->addWidget(lblEntry, 0, 0);
    grid->addWidget(lblFlat, 0, 1, Qt::AlignCenter);
    grid->addWidget(lblExit, 0, 2);
    grid->addWidget(cbEntryShape, 1, 0);
    grid->addWidget(lblLine, 1, 1, Qt::AlignCenter);
    grid->addWidget(cbExitShape, 1, 2);
    grid->addLayout(valueAndUnit(neEntryValue, cbEntryUnit), 2, 0);
    grid->addWidget(lblFlatPercent, 2, 1, Qt::AlignCenter);
    grid->addLayout(valueAndUnit(neExitValue, cbExitUnit), 2, 2);
    lblPicture->setMinimumSize(380, 100);
    // The pixmap is sized from the layout by targetSize; with its size hint ignored, a new pixmap
    // cannot push the layout larger in turn. The minimum size still holds.
    lblPicture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    lblPicture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    grid->addWidget(lblPicture, 3, 0, 1, 3);
    for (int column = 0; column < 3; ++column)
        grid->setColumnStretch(column, 1);
    // Only the picture row stretches, so extra height goes to the picture and the field rows stay
    // compact.
    for (int row = 0; row < 4; ++row)
        grid->setRowStretch(row, row == 3 ? 1 : 0);

    for (QComboBox* combo : { cbEntryShape, cbExitShape })
        connect(combo, &QComboBox::currentIndexChanged, this, &FlutingPatternWidget::onShapeChanged);
    // Both unit combos share one slot, as do both value fields; the slots tell entry from exit by
    // sender().
    for (QComboBox* combo : { cbEntryUnit, cbExitUnit })
        connect(combo, &QComboBox::currentIndexChanged, this, &FlutingPatternWidget::onRampTypeChanged);
    for (QNumEntry* field : { neEntryValue, neExitValue })
        connect(field, &QNumEntry::editingFinished, this, &FlutingPatternWidget::onRampValueChanged);
}

// Refills all four combos with their signals blocked, so optionChanged is not emitted. Shapes and
// units return to their defaults, and updateLabels at the end stores those into the ramps. The
// length unit text is chosen here, so it follows a change of the display units only when this runs
// again.
void FlutingPatternWidget::setupItems()
{
    FillFluteShapeCombo(cbEntryShape, true);
    FillFluteShapeCombo(cbExitShape, false);
    for (QComboBox* combo : { cbEntryUnit, cbExitUnit }) {
        const QSignalBlocker blocker(combo);
        combo->clear();
        combo->addItem(QStringLiteral("%"), 0);
        combo->addItem(inchUnits() ? QStringLiteral("in") : QStringLiteral("mm"), 1);
    }
    updateLabels();
}

// Sets a field's limits, unit and value from a ramp. A distance is stored in millimetres whatever
// unit is displayed, and its upper limit is referenceLength: 1000 mm, or about 39.37 in. It has to
// run again whenever referenceLength or the ramp's length type changes.
void FlutingPatternWidget::configureRampValue(QNumEntry* field, const RampSettings& ramp)
{
    if (ramp.lengthType != 0) {
        field->setMinMax(0.0f, referenceLength, 0.1f, 2, UnitMillimetres);
        field->setMinMax(0.0f, referenceLength / 25.4f, 0.01f, 3, UnitInches);
        field->setUnits(inchUnits() ? UnitInches : UnitMillimetres);
        field->setValue(ramp.length, UnitMillimetres);
    } else {
        field->setMinMax(0.0f, 100.0f, 1.0f, 1, UnitMillimetres);
        field->setUnits(UnitNone);
        field->setValue(ramp.percent, UnitNone);
    }
}

// Stores the fields into the ramps and gives each ramp a length in millimetres. Two percentages
// are both taken of the whole referenceLength, but a percentage beside a distance is taken of what
// the distance leaves: with 1000 mm, an exit of 200 mm and an entry of 50%, the entry is 0.5 * 800
// = 400 mm.
void FlutingPatternWidget::readRamps()
{
    entry.shape = cbEntryShape->currentData().toInt();
    exit.shape = cbExitShape->currentData().toInt();
    entry.lengthType = cbEntryUnit->currentData().toInt();
    exit.lengthType = cbExitUnit->currentData().toInt();
    // Distances are read first because the percentage steps below subtract the other ramp's
    // distance. The pairs hold pointers, so the writes reach entry and exit themselves.
    for (auto [ramp, field] : { std::pair { &entry, neEntryValue }, std::pair { &exit, neExitValue } }) {
        if (ramp->lengthType != 0) {
            ramp->length = field->value(UnitMillimetres, false);
            ramp->percent = 0.0f;
        }
    }
    if (entry.lengthType == 0) {
        entry.percent = neEntryValue->valueAsEntered(false);
        entry.length = entry.percent / 100.0f
            * (exit.lengthType != 0 ? referenceLength - exit.length : referenceLength);
    }
    if (exit.lengthType == 0) {
        exit.percent = neExitValue->valueAsEntered(false);
        exit.length = exit.percent / 100.0f
            * (entry.lengthType != 0 ? referenceLength - entry.length : referenceLength);
    }
}

// Enables the unit and value fields of a ramp that has a shape, shows the flat share and then
// stores the fields. The share is worked out before that reading, from the ramps as they were
// already stored.
void FlutingPatternWidget::updateLabels()
{
    const bool entryOn = cbEntryShape->currentData().toInt() != 0;
    const bool exitOn = cbExitShape->currentData().toInt() != 0;
    cbEntryUnit->setEnabled(entryOn);
    neEntryValue->setEnabled(entryOn);
    cbExitUnit->setEnabled(exitOn);
    neExitValue->setEnabled(exitOn);
    // A distance ramp counts as 0 here: 30% and 20% leave 50% flat, while 30% beside a distance
    // shows 70%.
    const auto share = [](const RampSettings& ramp) {
        return ramp.shape != 0 && ramp.lengthType == 0 ? ramp.percent : 0.0f;
    };
    const long flat = std::lround(100.0f - share(entry) - share(exit));
    lblFlatPercent->setText(QString::number(flat) + QLatin1Char('%'));
    readRamps();
}

void FlutingPatternWidget::onShapeChanged()
{
    updateLabels();
    emit optionChanged();
}

// Handles both unit combos; a sender other than cbEntryUnit is treated as the exit. The new type
// is stored before the field is configured, because configureRampValue picks limits and value by
// it. A ramp going from percent to distance starts from the length its percentage stood for.
void FlutingPatternWidget::onRampTypeChanged()
{
    const bool isEntry = sender() == cbEntryUnit;
    RampSettings& ramp = isEntry ? entry : exit;
    QComboBox* unit = isEntry ? cbEntryUnit : cbExitUnit;
    ramp.lengthType = unit->currentData().toInt();
    configureRampValue(isEntry ? neEntryValue : neExitValue, ramp);
    updateLabels();
    emit optionChanged();
}

// Keeps the two ramps within referenceLength by shortening the one that was not edited. With 1000
// mm, an entry edited to 700 mm and an exit of 400 mm, 30% remains and the exit becomes 300 mm.
void FlutingPatternWidget::onRampValueChanged()
{
    readRamps();
    // The 0.01 mm slack lets rounding pass, and the check for a positive length protects the
    // divisions below.
    if (entry.length + exit.length > referenceLength + 0.01f && referenceLength > 0.0f) {
        const bool fromEntry = sender() != neExitValue;
        const RampSettings& kept = fromEntry ? entry : exit;
        RampSettings& other = fromEntry ? exit : entry;
        QNumEntry* otherField = fromEntry ? neExitValue : neEntryValue;
        const float remaining = (referenceLength - kept.length) / referenceLength * 100.0f;
        if (other.lengthType != 0) {
            // A distance ramp keeps at least 0.1 mm, written here as a percentage of the reference
            // length; a percentage ramp may drop to 0.
            other.length = std::max(remaining, 0.1f / referenceLength * 100.0f) / 100.0f * referenceLength;
            otherField->setValue(other.length, UnitMillimetres);
        } else {
            other.percent = std::max(remaining, 0.0f);
            otherField->setValue(other.percent, UnitNone);
        }
    }
    // Configured after the correction so that both fields show the final values; updateLabels then
    // reads them back, which also renews the length of a corrected percentage.
    configureRampValue(neEntryValue, entry);
    configureRampValue(neExitValue, exit);
    updateLabels();
    emit valueEdited();
}

// The width spans the whole grid, as the picture covers three columns, while the height is that of
// the picture's row alone. A very tall cell is cut to a 3:4 shape: 380 by 600 becomes 380 by 506.
QSize FlutingPatternWidget::targetSize() const
{
    const int width = std::max(grid->contentsRect().width(), lblPicture->minimumWidth());
    int height = grid->cellRect(3, 1).height();
    // Before the first layout the cell has no size yet.
    if (height <= 0) height = lblPicture->minimumHeight();
    if (double(width) / double(height) < 0.75) height = int(width / 0.75);
    return QSize(width, height);
}

void FlutingPatternWidget::refreshPicture(const cncToolDef& tool, float depth)
{
    const QSize size = targetSize();
    if (lastPicture.valid && sameRamp(lastPicture.entry, entry) && sameRamp(lastPicture.exit, exit)
        && lastPicture.depth == depth && lastPicture.size == size && lastPicture.toolHash == tool.hash)
        return;
    // Holds the ramps as drawn. If the new reference length below changes a percentage ramp's
    // length, the next call finds a difference and draws again.
    lastPicture = PictureInputs { entry, exit, depth, size, tool.hash, true };

    cncFluteDraw draw(tool, depth, referenceLength, entry, exit, size, devicePixelRatioF(), 10.0f, 4.0f);
    const QImage picture = draw.render();
    lblPicture->setPixmap(QPixmap::fromImage(picture));
    // Without a picture there is no run to measure percentages against.
    if (!picture.isNull() && draw.runLength() > 0.0f) referenceLength = 0.8f * draw.runLength();

    // The limits depend on referenceLength, so the fields are set up again before readRamps turns
    // percentages into lengths of the new run.
    configureRampValue(neEntryValue, entry);
    configureRampValue(neExitValue, exit);
    readRamps();
    updateLabels();
}
