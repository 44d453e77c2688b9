/*
 * Shows the nesting options, reports each edit as it is made and, once accepted, starts the chosen
 * nester. Values flow in a loop: loadPreferences fills the controls on show, a user's edit goes
 * out through nestingPrefChanged, and runNesting reads the preferences instead of the controls.
 * The receiver must therefore have stored an edit before the run starts. Lengths are kept in
 * millimetres and converted only at the entry fields.
 */
#include "ui/nesting/NestingDialog.h"

#include "ui_NestingDialog.h"

#include "app/Preferences.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "nesting/NestData.h"
#include "nesting/Packwise.h"
#include "nesting/QuickNest.h"
#include "shapes/Shape.h"
#include "ui/nesting/PackwiseDialog.h"

#include <QShowEvent>

NestingDialog::NestingDialog(AppContext* context, QWidget* parent)
    : QDialog(parent)
    , context(context)
    , ui(std::make_unique<Ui::NestingDialog>())
{
    ui->setupUi(this);
    // Each entry gets a range for both units up front, so setDisplayUnits only has to switch
    // between them; 4 in is 101.6 mm, close to the 100 mm limit.
    for (QNumEntry* entry : { ui->numPadding, ui->numEdgeBuffer }) {
        entry->setMinMax(0.0f, 100.0f, 1.0f, 1, UnitMillimetres);
        entry->setMinMax(0.0f, 4.0f, 0.125f, 3, UnitInches);
        entry->setAlignment(Qt::AlignCenter);
    }
    setDisplayUnits();

    connect(ui->numPadding, &QAbstractSpinBox::editingFinished, this,
        [this] { emit nestingPrefChanged(Padding, QVariant(enteredMillimetres(ui->numPadding))); });
    connect(ui->numEdgeBuffer, &QAbstractSpinBox::editingFinished, this,
        [this] { emit nestingPrefChanged(EdgeBuffer, QVariant(enteredMillimetres(ui->numEdgeBuffer))); });
    // The check boxes and radio buttons use clicked, which setChecked does not emit, so loading
    // the preferences sends no change back for them.
    connect(ui->cbLockInner, &QCheckBox::clicked, this,
        [this] { emit nestingPrefChanged(LockInner, QVariant(ui->cbLockInner->isChecked())); });
    connect(ui->cbLockRotation, &QCheckBox::clicked, this,
        [this] { emit nestingPrefChanged(LockRotation, QVariant(ui->cbLockRotation->isChecked())); });
    connect(ui->cbMultipage, &QCheckBox::clicked, this,
        [this] { emit nestingPrefChanged(MultiPage, QVariant(ui->cbMultipage->isChecked())); });
    connect(ui->rbQuickNest, &QRadioButton::clicked, this, [this] {
        if (ui->rbQuickNest->isChecked()) emit nestingPrefChanged(Mode, QVariant(0));
    });
    connect(ui->rbPackwise, &QRadioButton::clicked, this, [this] {
        if (ui->rbPackwise->isChecked()) emit nestingPrefChanged(Mode, QVariant(1));
    });
}

NestingDialog::~NestingDialog() = default;

bool NestingDialog::showsInches() const
{
    return context && context->designUnits.type > 1;
}

void NestingDialog::setDisplayUnits()
{
    const int units = showsInches() ? UnitInches : UnitMillimetres;
    ui->numPadding->setUnits(units);
    ui->numEdgeBuffer->setUnits(units);
}

// The preferences hold millimetres, so an entry of 0.5 in goes out as 12.7.
float NestingDialog::enteredMillimetres(QNumEntry* entry) const
{
    const float value = entry->valueAsEntered(false);
    return showsInches() ? value * 25.4f : value;
}

// Reloads on each show, so changes made to the preferences since the last one appear.
void NestingDialog::showEvent(QShowEvent* event)
{
    loadPreferences();
    ui->rbPackwise->setEnabled(true);
    ui->rbPackwise->setText(tr("Pack Wise"));
    QDialog::showEvent(event);
}

void NestingDialog::loadPreferences()
{
    const Preferences* prefs = context ? context->preferences : nullptr;
    if (!prefs) return;
    setDisplayUnits();
    // The inverse of enteredMillimetres: a stored 25.4 shows as 1 in inch mode.
    const float divisor = showsInches() ? 25.4f : 1.0f;
    ui->numPadding->setDisplayValue(prefs->DockPadding / divisor);
    ui->numEdgeBuffer->setDisplayValue(prefs->DockEdgeBuffer / divisor);
    ui->cbLockInner->setChecked(prefs->DockLockInner);
    ui->cbLockRotation->setChecked(prefs->DockQuickNestLockRotation);
    ui->cbMultipage->setChecked(prefs->NestMultisheet);
    (prefs->NestLastMode == 1 ? ui->rbPackwise : ui->rbQuickNest)->setChecked(true);
}

bool NestingDialog::validateSelection(const QList<Shape*>& selection)
{
    const QString title = QObject::tr("Nesting");
    if (selection.isEmpty()) {
        ShowCritical(title, QObject::tr("Select shapes and a target rectangle to nest into."));
        return false;
    }
    // A degenerate shape only brings a warning, and just one however many there are; the checks
    // then go on.
    for (Shape* s : selection) {
        if (s->CountPrimitives() == 0) {
            ShowWarning(title, QObject::tr("At least one selected shape is degenerate."));
            break;
        }
    }
    if (!FindNestTarget(selection, title)) return false;
    // With a target found, a selection of one has no part left to nest into it.
    if (selection.size() < 2) {
        ShowCritical(title, QObject::tr("Select one or more shapes to nest into the target rectangle."));
        return false;
    }
    return true;
}

void NestingDialog::runNesting(const QList<Shape*>& selection)
{
    if (DialogFactory::instance().runModal(*this) != QDialog::Accepted) return;
    const Preferences* prefs = context ? context->preferences : nullptr;
    if (!prefs || !context->undoManager) return;
    // The mode comes from the preferences, not the radio buttons, so it is read only after the
    // modal loop, when the receiver has stored any change.
    if (prefs->NestLastMode == 1) {
        // Only the Pack Wise branch needs the project; Quick Nest runs without one.
        if (!context->project) return;
        PackwiseDialog packwise(this);
        PackwiseSelection(selection, *prefs, *context->project, *context->undoManager, packwise);
        return;
    }
    QuickNestSelection(selection, *prefs, *context->undoManager);
}
