/*
 * Builds the docking options and keeps them in step with the preferences in both directions. User
 * edits go through storeField, which writes the preference and sends the save event;
 * syncFromPreferences and setInches write the widgets instead. Because the number fields report
 * text changes whoever causes them, m_guard is set during such writes so that they are not stored
 * as edits. Distances are kept in millimetres whatever unit is displayed.
 */
#include "mainwindow/DockOptionsPanel.h"

#include "app/Preferences.h"
#include "controls/QNumEntry.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {

// Typed differences below this are the field's rounding, not an edit.
constexpr float StoreThresholdMm = 0.001f;

// Both units get their own range, because setInches can switch the field later: 0 to 100 in
// millimetres, 0 to 4 in inches.
QNumEntry* MakeDistanceField(QWidget* parent)
{
    auto* field = new QNumEntry(parent);
    field->setAlignment(Qt::AlignCenter);
    field->setMinMax(0, 100, 1, 1, UnitMillimetres);
    field->setMinMax(0, 4, 0.125f, 3, UnitInches);
    field->setValue(0, UnitMillimetres);
    return field;
}

QLabel* MakeLabel(const QString& text, const QString& tip, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setToolTip(tip);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

} // namespace

DockOptionsPanel::DockOptionsPanel(QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(4, 0, 2, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    outer->addLayout(grid);

    m_moveAsGroup = new QCheckBox(tr("Move as group"), this);
    m_moveAsGroup->setToolTip(tr("Move all objects as a single group"));
    m_moveAsGroup->setChecked(true);
    m_lockInner = new QCheckBox(tr("Lock inner objects"), this);
    m_lockInner->setToolTip(tr("Inner objects move with the object surrounding them"));
    m_lockInner->setChecked(true);
    m_padding = MakeDistanceField(this);
    m_edgeBuffer = MakeDistanceField(this);

    grid->addWidget(m_moveAsGroup, 0, 0);
    grid->addWidget(
        MakeLabel(tr("Padding:"), tr("Space kept between objects when docked or nested"), this), 0, 1);
    grid->addWidget(m_padding, 0, 2, Qt::AlignCenter);
    grid->addWidget(m_lockInner, 1, 0);
    grid->addWidget(
        MakeLabel(tr("Edge Buffer:"), tr("Minimum distance from objects to the sheet/workspace edge"), this),
        1, 1);
    grid->addWidget(m_edgeBuffer, 1, 2, Qt::AlignCenter);

    // clicked comes only from the user, not from setChecked, so syncFromPreferences needs no guard
    // for the check boxes. toggled would also fire during a sync and save again.
    connect(m_moveAsGroup, &QCheckBox::clicked, this, [](bool checked) {
        if (!theApp.preferences) return;
        theApp.preferences->DockMoveAsGroup = checked;
        sendLaserEvent(LE_SAVE_PREFS);
    });
    connect(m_lockInner, &QCheckBox::clicked, this, [](bool checked) {
        if (!theApp.preferences) return;
        theApp.preferences->DockLockInner = checked;
        sendLaserEvent(LE_SAVE_PREFS);
    });
    // Every keystroke that changes the value is stored at once; the end of the edit then brings
    // the shown text back in line with the preference.
    connect(m_padding, &QNumEntry::textChanged, this,
        [this] { storeField(m_padding, &Preferences::DockPadding); });
    connect(m_padding, &QNumEntry::editingFinished, this,
        [this] { fieldFinished(m_padding, &Preferences::DockPadding); });
    connect(m_edgeBuffer, &QNumEntry::textChanged, this,
        [this] { storeField(m_edgeBuffer, &Preferences::DockEdgeBuffer); });
    connect(m_edgeBuffer, &QNumEntry::editingFinished, this,
        [this] { fieldFinished(m_edgeBuffer, &Preferences::DockEdgeBuffer); });
}

void DockOptionsPanel::syncFromPreferences()
{
    const Preferences* prefs = theApp.preferences;
    if (!prefs) return;
    // The former state is kept and put back instead of simply clearing the flag, so a guarded call
    // inside another one does not lift the outer guard too early.
    const bool wasGuarded = std::exchange(m_guard, true);
    m_moveAsGroup->setChecked(prefs->DockMoveAsGroup);
    m_lockInner->setChecked(prefs->DockLockInner);
    m_padding->setValue(prefs->DockPadding, UnitMillimetres);
    m_edgeBuffer->setValue(prefs->DockEdgeBuffer, UnitMillimetres);
    m_guard = wasGuarded;
}

void DockOptionsPanel::setInches(bool inches)
{
    const bool wasGuarded = std::exchange(m_guard, true);
    const int mode = inches ? UnitInches : UnitMillimetres;
    m_padding->setUnits(mode);
    m_edgeBuffer->setUnits(mode);
    m_guard = wasGuarded;
}

// The pointer to a member lets padding and edge buffer share one function. The result tells
// fieldFinished whether the field's text was just taken over.
bool DockOptionsPanel::storeField(QNumEntry* field, float Preferences::*key)
{
    if (m_guard || !theApp.preferences) return false;
    float& stored = theApp.preferences->*key;
    const float typed = field->value(UnitMillimetres, false);
    // NaN needs its own test: comparing it with the threshold is false, so it would otherwise be
    // stored. With 2.0 stored, 2.0004 is ignored and 2.5 is saved.
    if (std::isnan(typed) || std::fabs(typed - stored) < StoreThresholdMm) return false;
    stored = typed;
    sendLaserEvent(LE_SAVE_PREFS);
    return true;
}

// When nothing new was stored, the field is rewritten from the preference. Text that gives no
// number is thus replaced by the last good value once the edit ends.
void DockOptionsPanel::fieldFinished(QNumEntry* field, float Preferences::*key)
{
    if (!theApp.preferences || storeField(field, key)) return;
    const bool wasGuarded = std::exchange(m_guard, true);
    field->setValue(theApp.preferences->*key, UnitMillimetres);
    m_guard = wasGuarded;
}
