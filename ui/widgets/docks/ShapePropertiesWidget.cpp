/*
 * Builds a labelled editor for each property of the selected shapes, shows their values, and
 * pushes edits onto the undo history. Selection and shape changes arrive in event(); while the
 * dock is not visible they just set a flag that paintEvent acts on. refreshFromSelection takes a
 * new copy of the selection and rebuildEditors keeps or remakes the rows, while refreshValues
 * updates values in the rows there are. The editors' slots find the changed rows and end in
 * applyProperty. The updating flag stops values set by code from being treated as edits.
 */
#include "ui/widgets/docks/ShapePropertiesWidget.h"

#include "ui_ShapePropertiesWidget.h"

#include "controls/NumberText.h"
#include "controls/QNumEntry.h"
#include "core/AppContext.h"
#include "core/LaserEventType.h"
#include "shapes/ShapeListQueries.h"
#include "undo/UndoChangeShapeProperties.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeLEEvents.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace {

// This text is also the marker of a mixed row: the number slots and refreshValues recognise one by
// comparing the editor's text with it.
const QString Multi = QStringLiteral("multi");
// Longer lengths than this cannot be entered, whatever a shape allows.
constexpr float LengthLimit = 20000.0f;

// Types up to 1 count as metric, higher ones as inches.
bool DesignUnitsMetric()
{
    return theApp.designUnits.type <= 1;
}

// Tells rebuildEditors whether the rows it has can stay; one difference remakes them all.
bool SameDescriptor(const PropertyInfo& a, const PropertyInfo& b)
{
    return a.id == b.id && a.name == b.name && a.description == b.description && a.kind == b.kind
        && a.minimum.i == b.minimum.i && a.maximum.i == b.maximum.i && a.step.i == b.step.i
        && a.flags == b.flags;
}

// Rounding to text lets values be compared as a user reads them: 12.341 and 12.344 are both 12.34.
QString TwoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

QString FourDecimals(double value)
{
    return QString::number(value, 'f', 4);
}

// The property's limits and step are in millimetres. The entry gets one set for each unit, so that
// switching units later needs no new limits.
void ConfigureLength(QNumEntry* entry, const PropertyInfo& info, bool metric)
{
    const float low = qBound(-LengthLimit, info.minimum.f, LengthLimit);
    const float high = qBound(-LengthLimit, info.maximum.f, LengthLimit);
    const float step = info.step.f;
    entry->deferMinimumWidth = true;
    entry->setMinMax(low, high, step, 3, 0);
    // A step of 1 mm or more becomes 1/16 inch; a finer one is converted, so 0.5 mm gives about
    // 0.0197 inch.
    entry->setMinMax(low / 25.4f, high / 25.4f, step >= 1.0f ? 0.0625f : step / 25.4f, 4, 1);
    entry->setUnits(metric ? UnitMillimetres : UnitInches);
    entry->deferMinimumWidth = false;
    entry->updateMinimumWidth(entry->unitMode());
}

} // namespace

// The source is called again at each selection refresh and each staleness check, so it must stay
// callable as long as the widget lives. An empty function counts as nothing selected.
ShapePropertiesWidget::ShapePropertiesWidget(std::function<QList<Shape*>()> source, QWidget* parent)
    : QDockWidget(parent)
    , ui(std::make_unique<Ui::ShapePropertiesWidget>())
    , selectedShapes(std::move(source))
    , metricUnits(DesignUnitsMetric())
{
    ui->setupUi(this);
}

ShapePropertiesWidget::~ShapePropertiesWidget() = default;

bool ShapePropertiesWidget::event(QEvent* e)
{
    const int type = int(e->type());
    if (type == LE_SELECTION_CHANGED) {
        // The visible region is also empty when another tab covers the dock, so a selection change
        // then costs no rebuild until the dock is painted again.
        if (visibleRegion().isEmpty())
            selectionDirty = true;
        else
            refreshFromSelection();
    } else if (type == LE_SHAPES_CHANGED) {
        if (visibleRegion().isEmpty())
            valuesDirty = true;
        else if (selectionDirty || selectionIsStale())
            refreshFromSelection();
        else
            refreshValues();
    }
    return QDockWidget::event(e);
}

void ShapePropertiesWidget::markSelectionDirty()
{
    selectionDirty = true;
    update();
}

void ShapePropertiesWidget::paintEvent(QPaintEvent* e)
{
    // The selection comes first: renewing it also shows the current values, whereas refreshValues
    // reads through the shapes already stored.
    if (selectionDirty)
        refreshFromSelection();
    else if (valuesDirty)
        refreshValues();
    QDockWidget::paintEvent(e);
}

void ShapePropertiesWidget::refreshFromSelection()
{
    selection = selectedShapes ? selectedShapes() : QList<Shape*>();
    if (selection.isEmpty()) {
        sameKind = true;
        multiEdit = false;
    } else if (selection.size() == 1) {
        // A lone group is edited like several shapes of different kinds. For any other single
        // shape sameKind keeps its old value, which does no harm because rebuildEditors looks at
        // multiEdit first.
        multiEdit = selection.first()->GetType() == ShapeType::Group;
        if (multiEdit) sameKind = false;
    } else {
        multiEdit = true;
        sameKind = true;
        for (const Shape* s : std::as_const(selection))
            if (s->GetType() != selection.first()->GetType()) sameKind = false;
    }
    rebuildEditors();
}

void ShapePropertiesWidget::rebuildEditors()
{
    updating = true;
    Shape* first = selection.isEmpty() ? nullptr : selection.first();
    // Shapes of one kind show all their properties; mixed kinds and groups show properties 0 and 1
    // of the first shape. Edits are applied by index, so those two must mean the same for every
    // kind.
    const int count = !first ? 0 : (!multiEdit || sameKind) ? first->GetPropertyCount() : 2;

    bool same = count == descriptors.size();
    for (int i = 0; same && i < count; ++i) {
        PropertyInfo info;
        if (first->GetPropertyInfo(i, info) && !SameDescriptor(info, descriptors[i])) same = false;
    }
    // The rows fit the new selection, so they stay and get new values. A change of design units is
    // left to refreshValues, which is why metricUnits is not touched here.
    if (same) {
        updating = false;
        selectionDirty = false;
        refreshValues();
        return;
    }

    // One entry per property, even where GetPropertyInfo fails and no row is built, so that a
    // position in this list is always the property's index.
    descriptors = QList<PropertyInfo>(count);
    for (const PropertyEditor& row : std::as_const(editors)) {
        // Deleted at once, not with deleteLater, so this must not run while one of these editors
        // is emitting a signal.
        delete row.label;
        delete row.editor;
    }
    editors.clear();
    for (int i = 0; i < count; ++i) {
        PropertyInfo info;
        if (!first->GetPropertyInfo(i, info)) continue;
        descriptors[i] = info;
        buildRow(i, info);
    }
    ui->gridLayout->setColumnStretch(0, 3);
    ui->gridLayout->setColumnStretch(1, 1);
    metricUnits = DesignUnitsMetric();
    selectionDirty = false;
    updating = false;
}

void ShapePropertiesWidget::buildRow(int index, const PropertyInfo& info)
{
    QWidget* parent = ui->dwContents;
    QWidget* editor = nullptr;
    switch (info.kind) {
    case PropertyInfo::OnOff: {
        auto* box = new QCheckBox(parent);
        // clicked comes from the user and not from setCheckState, unlike a state change signal.
        connect(box, &QCheckBox::clicked, this, &ShapePropertiesWidget::boolCheckbox_valueChanged);
        editor = box;
        break;
    }
    case PropertyInfo::Integer: {
        auto* box = new QSpinBox(parent);
        // Without keyboard tracking the value is reported when typing is done: entering 125 makes
        // one edit, not one each for 1, 12 and 125.
        box->setKeyboardTracking(false);
        box->setRange(info.minimum.i, info.maximum.i);
        box->setSingleStep(info.step.i);
        connect(box, &QSpinBox::valueChanged, this, &ShapePropertiesWidget::spinBox_valueChanged);
        editor = box;
        break;
    }
    case PropertyInfo::Number: {
        auto* box = new QDoubleSpinBox(parent);
        box->setKeyboardTracking(false);
        // A narrow range gets a finer display: 0 to 1 shows four decimals, 0 to 100 three.
        box->setDecimals(double(info.maximum.f) - double(info.minimum.f) <= 10.0 ? 4 : 3);
        box->setRange(info.minimum.f, info.maximum.f);
        box->setSingleStep(info.step.f);
        connect(box, &QDoubleSpinBox::valueChanged, this, &ShapePropertiesWidget::doubleSpinBox_valueChanged);
        editor = box;
        break;
    }
    case PropertyInfo::Length: {
        auto* entry = new QNumEntry(parent);
        ConfigureLength(entry, info, DesignUnitsMetric());
        // This also fires when the focus leaves an untouched entry; applyFloatIfChanged filters
        // those out.
        connect(entry, &QAbstractSpinBox::editingFinished, this,
            &ShapePropertiesWidget::numEntry_editingFinished);
        editor = entry;
        break;
    }
    default:
        // A kind without an editor gets no row, though its descriptor stays in the list for the
        // comparison.
        return;
    }
    editor->setMinimumWidth(50);
    auto* label = new QLabel(info.name, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (!info.description.isEmpty()) {
        label->setToolTip(info.description);
        editor->setToolTip(info.description);
    }
    ui->gridLayout->addWidget(label, index, 0);
    ui->gridLayout->addWidget(editor, index, 1);
    PropertyEditor row { int(info.kind), index, label, editor, false };
    editors.append(row);
    const ShapePropertyValue v = firstValue(row);
    // The editor is already connected here, so a spin box may signal; the updating flag set by
    // rebuildEditors keeps that from becoming an edit.
    showValue(row, multiEdit && !allHold(index, v));
}

ShapePropertyValue ShapePropertiesWidget::firstValue(const PropertyEditor& row) const
{
    ShapePropertyValue v;
    v.kind = row.kind;
    // With nothing selected the value carries just its kind.
    if (selection.isEmpty()) return v;
    if (row.kind == PropertyInfo::OnOff || row.kind == PropertyInfo::Integer) {
        int i = 0;
        selection.first()->GetIntProperty(row.index, i);
        v.value.i = i;
    } else {
        float f = 0.0f;
        selection.first()->GetFloatProperty(row.index, f);
        v.value.f = f;
    }
    return v;
}

bool ShapePropertiesWidget::allHold(int index, const ShapePropertyValue& value) const
{
    return ShapesShareProperty(index, value, selection);
}

// Shows the first shape's value, or the mixed state.
void ShapePropertiesWidget::showValue(const PropertyEditor& row, bool mixed)
{
    const ShapePropertyValue v = firstValue(row);
    switch (row.kind) {
    case PropertyInfo::OnOff: {
        auto* box = static_cast<QCheckBox*>(row.editor);
        // The third state is on just while the shapes differ. A click on a partly checked box
        // moves it on to checked.
        box->setTristate(mixed);
        box->setCheckState(mixed ? Qt::PartiallyChecked : (v.value.i != 0 ? Qt::Checked : Qt::Unchecked));
        break;
    }
    case PropertyInfo::Integer: {
        auto* box = static_cast<QSpinBox*>(row.editor);
        // Qt shows the special text when a spin box stands at its minimum, so a mixed row is set
        // to the minimum to read "multi". Clearing the text lets a real minimum show as a number
        // again.
        box->setSpecialValueText(mixed ? Multi : QString());
        box->setValue(mixed ? box->minimum() : v.value.i);
        break;
    }
    case PropertyInfo::Number: {
        auto* box = static_cast<QDoubleSpinBox*>(row.editor);
        box->setSpecialValueText(mixed ? Multi : QString());
        box->setValue(mixed ? box->minimum() : double(v.value.f));
        break;
    }
    case PropertyInfo::Length: {
        auto* entry = static_cast<QNumEntry*>(row.editor);
        // A length entry carries the marker as plain text in its line edit.
        if (mixed)
            entry->lineEdit()->setText(Multi);
        else
            entry->setValue(v.value.f, UnitMillimetres);
        break;
    }
    default:
        break;
    }
}

bool ShapePropertiesWidget::selectionIsStale() const
{
    // Only pointers are compared: a copy the window has dropped may point at
    // shapes that are gone.
    return selectedShapes && selectedShapes() != selection;
}

void ShapePropertiesWidget::refreshValues()
{
    valuesDirty = false;
    if (selection.isEmpty()) return;
    updating = true;
    const bool metric = DesignUnitsMetric();
    if (metric != metricUnits) {
        metricUnits = metric;
        for (const PropertyEditor& row : std::as_const(editors))
            if (row.kind == PropertyInfo::Length) {
                auto* entry = static_cast<QNumEntry*>(row.editor);
                // The marker and the millimetre value are read before the unit changes. The value
                // is then written back, except in a mixed row, where it would replace the marker
                // with a number.
                const bool mixed = entry->lineEdit()->text() == Multi;
                const float mm = entry->value(UnitMillimetres, false);
                entry->setUnits(metric ? UnitMillimetres : UnitInches);
                if (!mixed) entry->setValue(mm, UnitMillimetres);
            }
    }
    for (PropertyEditor& row : editors) {
        const ShapePropertyValue v = firstValue(row);
        // In these rows the first shape's value is shown without asking whether the others share
        // it: a single shape, or a row edited here since it was built.
        const bool own = !multiEdit || row.modified;
        switch (row.kind) {
        case PropertyInfo::OnOff: {
            auto* box = static_cast<QCheckBox*>(row.editor);
            if (own || allHold(row.index, v)) {
                const Qt::CheckState state = v.value.i != 0 ? Qt::Checked : Qt::Unchecked;
                if (box->checkState() != state) showValue(row, false);
            } else {
                showValue(row, true);
            }
            break;
        }
        case PropertyInfo::Integer: {
            auto* box = static_cast<QSpinBox*>(row.editor);
            if (own || allHold(row.index, v)) {
                // The text is tested as well because a mixed box stands at its minimum: with
                // minimum 0 and a shared value of 0 the numbers agree while the box still reads
                // "multi".
                if (box->text() == Multi || box->value() != v.value.i) showValue(row, false);
            } else {
                showValue(row, true);
            }
            break;
        }
        case PropertyInfo::Number:
        case PropertyInfo::Length: {
            double shown = 0.0;
            bool showsMulti = false;
            if (row.kind == PropertyInfo::Number) {
                auto* box = static_cast<QDoubleSpinBox*>(row.editor);
                shown = box->value();
                showsMulti = box->text() == Multi;
            } else {
                auto* entry = static_cast<QNumEntry*>(row.editor);
                shown = entry->value(UnitMillimetres, false);
                showsMulti = entry->lineEdit()->text() == Multi;
            }
            if (own) {
                // An editor that already shows the value to two decimals is left alone.
                if (showsMulti || TwoDecimals(v.value.f) != TwoDecimals(shown)) showValue(row, false);
            } else {
                showValue(row, !allHold(row.index, v));
            }
            break;
        }
        default:
            break;
        }
    }
    updating = false;
}

void ShapePropertiesWidget::spinBox_valueChanged(int)
{
    if (updating) return;
    // The slot serves all integer rows and does not know which one signalled, so it looks for
    // those whose value the shapes do not all hold.
    for (PropertyEditor& row : editors) {
        if (row.kind != PropertyInfo::Integer) continue;
        auto* box = static_cast<QSpinBox*>(row.editor);
        if (box->text() == Multi) continue;
        ShapePropertyValue v;
        v.kind = row.kind;
        v.value.i = box->value();
        if (allHold(row.index, v)) continue;
        // Set before the push, so that a refresh during it already counts the row as edited.
        row.modified = true;
        applyProperty(row.index, v);
    }
}

void ShapePropertiesWidget::boolCheckbox_valueChanged(bool)
{
    if (updating) return;
    for (PropertyEditor& row : editors) {
        if (row.kind != PropertyInfo::OnOff) continue;
        auto* box = static_cast<QCheckBox*>(row.editor);
        // A partly checked box is a mixed row that the user has not decided, so its shapes keep
        // their own values.
        if (box->checkState() == Qt::PartiallyChecked) continue;
        ShapePropertyValue v;
        v.kind = row.kind;
        v.value.i = box->isChecked() ? 1 : 0;
        if (allHold(row.index, v)) continue;
        // Once decided, the box goes back to switching between on and off.
        box->setTristate(false);
        row.modified = true;
        applyProperty(row.index, v);
    }
}

void ShapePropertiesWidget::doubleSpinBox_valueChanged(double)
{
    if (updating) return;
    for (PropertyEditor& row : editors) {
        if (row.kind != PropertyInfo::Number) continue;
        auto* box = static_cast<QDoubleSpinBox*>(row.editor);
        if (box->text() == Multi) continue;
        applyFloatIfChanged(row, float(box->value()));
    }
}

void ShapePropertiesWidget::numEntry_editingFinished()
{
    if (updating) return;
    for (PropertyEditor& row : editors) {
        if (row.kind != PropertyInfo::Length) continue;
        auto* entry = static_cast<QNumEntry*>(row.editor);
        if (entry->lineEdit()->text() == Multi) continue;
        // Read in millimetres whatever unit is displayed, because the shapes' lengths are shown
        // and stored in millimetres.
        applyFloatIfChanged(row, entry->value(UnitMillimetres, true));
    }
}

// A number is applied only when some selected shape holds another value, to
// the four decimals the editors show.
void ShapePropertiesWidget::applyFloatIfChanged(PropertyEditor& row, float value)
{
    bool differs = false;
    for (const Shape* s : std::as_const(selection)) {
        float held = 0.0f;
        s->GetFloatProperty(row.index, held);
        // Held 10 and entered 10.00002 both read 10.0000, so a tiny rounding difference makes no
        // undo step.
        if (FourDecimals(held) != FourDecimals(value)) differs = true;
    }
    if (!differs) return;
    ShapePropertyValue v;
    v.kind = row.kind;
    v.value.f = value;
    row.modified = true;
    applyProperty(row.index, v);
}

void ShapePropertiesWidget::applyProperty(int index, const ShapePropertyValue& value)
{
    UndoManager* history = theApp.undoManager;
    // Without an undo history the edit is dropped; shapes are not changed around it.
    if (!history || selection.isEmpty()) return;
    // The rows go at the next paint: this runs inside an editor's signal.
    if (selectionIsStale()) {
        // The edit is dropped here as well, since its row belongs to shapes that are no longer the
        // selection.
        markSelectionDirty();
        return;
    }
    const UndoChangeShapeProperties::Value v
        = value.kind == PropertyInfo::OnOff || value.kind == PropertyInfo::Integer
        ? UndoChangeShapeProperties::IntValue(value.value.i)
        : UndoChangeShapeProperties::FloatValue(value.value.f);
    if (!multiEdit) {
        history->Push(new UndoChangeShapeProperties(selection.first(), index, v, true));
        return;
    }
    // Grouped, the changes to all shapes are undone together. The early returns stand before this
    // line, so each BeginGroup is met by its EndGroup.
    history->BeginGroup();
    history->SetGroupName(tr("Edit Shape Properties"));
    // Each step covers a group's members too.
    for (Shape* s : std::as_const(selection))
        history->Push(new UndoChangeShapeProperties(s, index, v, false));
    history->Push(new UndoShapeLEEvents());
    history->EndGroup();
}
