/*
 * Keeps a set of copies on the page in step with the form. The first showing takes the selection
 * as sources; after that, a change in a field leads to one routine that drops the last copies,
 * reads the form, generates new ones and adds them to the project as previews. End, step and copy
 * count depend on each other, so their slots adjust one another under a flag that stops them from
 * answering their own changes.
 */
#include "ui/assistants/RadialArrayDialog.h"

#include "ui_RadialArrayDialog.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "project/Project.h"
#include "shapes/Shape.h"
#include "ui/assistants/AssistantHost.h"
#include "undo/ShapesOutsideHistory.h"

#include <QShowEvent>

RadialArrayDialog::RadialArrayDialog(AssistantHost& host, QWidget* parent)
    : QDialog(parent)
    , host(host)
    , ui(std::make_unique<Ui::RadialArrayDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    array.project = theApp.project;
    updating = false;
    updateResult();
}

RadialArrayDialog::~RadialArrayDialog()
{
    // With the form gone, an updateResult that still arrives during destruction returns at once
    // instead of reading fields.
    ui.reset();
    on_buttonBox_rejected();
}

QList<Shape*> RadialArrayDialog::OriginalSelection() const
{
    QList<Shape*> kept = array.sources;
    if (const Project* project = theApp.project)
        kept.removeIf([project](const Shape* s) { return !project->HasShape(s); });
    return kept;
}

// Shown units per millimetre: lengths are multiplied by it on the way to the form and divided by
// it on the way back. At a scale of 0.1, a centre at 50 mm shows as 5.
float RadialArrayDialog::scale() const
{
    return theApp.designUnits.distanceScale;
}

void RadialArrayDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    prepare();
}

void RadialArrayDialog::prepare()
{
    // The selection becomes the sources once: a dialog shown again (after
    // being hidden) would otherwise copy every shape twice.
    if (!shownOnce) {
        shownOnce = true;
        array.sources += host.SelectedShapes();
    }
    if (array.sources.isEmpty()) return;

    Rect2 bounds = array.sources.first()->GetBounds();
    for (int i = 1; i < array.sources.size(); ++i)
        bounds.Unite(array.sources[i]->GetBounds());
    const float k = scale();
    // Without the flag, filling a field would run its slot and rebuild the copies from a
    // half-filled form.
    updating = true;
    if (const Preferences* prefs = theApp.preferences) {
        ui->sbStart->setValue(prefs->RadialArral_Start);
        ui->sbCopies->setValue(prefs->RadialArray_NumCopies);
        ui->cbRotateObjects->setChecked(prefs->RadialArray_RotateCopies);
        ui->cbUseLastSelected->setChecked(prefs->RadialArray_UseLastAsCenter);
        ui->cbSelectResults->setChecked(prefs->RadialArray_SelectResults);
        ui->cbGroupResults->setChecked(prefs->RadialArray_GroupResults);
    }
    theApp.designUnits.SetDistanceSpinBox(ui->sbCenterX, -5000.0f, 15000.0f, 1.0f, 2);
    theApp.designUnits.SetDistanceSpinBox(ui->sbCenterY, -5000.0f, 15000.0f, 1.0f, 2);
    ui->sbCenterX->setValue((bounds.x + bounds.width * 0.5f) * k);
    ui->sbCenterY->setValue((bounds.y + bounds.height * 0.5f) * k);
    // The flag is down before the end is set, so that its slot works out the step from the start
    // and count filled in above. An unchanged end sends no signal, and then the last call here
    // builds the copies.
    updating = false;
    // An end that differs from the form's recomputes the step through its slot.
    if (const Preferences* prefs = theApp.preferences) ui->sbEnd->setValue(prefs->RadialArral_End);
    updateResult();
}

void RadialArrayDialog::updateResult()
{
    if (updating || !ui) return;
    // The old copies go first, so that a change replaces the preview rather than adding to it,
    // even when no source is left to copy.
    on_buttonBox_rejected();
    // A source that has left the page since (deleted, or its creation
    // undone) is copied no more.
    if (const Project* project = theApp.project)
        array.sources.removeIf([project](const Shape* s) { return !project->HasShape(s); });
    if (array.sources.isEmpty()) return;
    const float k = scale();
    array.startAngle = float(ui->sbStart->value());
    array.endAngle = float(ui->sbEnd->value());
    array.copies = ui->sbCopies->value();
    array.centre = Point2(float(ui->sbCenterX->value()) / k, float(ui->sbCenterY->value()) / k);
    array.rotateCopies = ui->cbRotateObjects->isChecked();
    array.lastAsCentre = ui->cbUseLastSelected->isChecked();
    array.autoIncrement = ui->cbIncVariableText->isChecked();
    array.incrementStep = ui->sbIncrementBy->value();
    array.project = theApp.project;
    array.Generate();
    // Copies are marked before they enter the project, so that none is there even briefly as an
    // ordinary shape.
    MarkPreviewShapes(array.created, true);
    if (theApp.project)
        for (Shape* copy : std::as_const(array.created))
            theApp.project->AddShape(copy, true);
    sendLaserEvent(LE_REDRAW);
}

void RadialArrayDialog::on_buttonBox_rejected()
{
    array.DiscardCopies();
}

// QDialog's accept and reject both end here, and closing the window counts as a rejection. On
// acceptance only the preview mark goes, as the shapes are already in the project.
void RadialArrayDialog::done(int result)
{
    // However the dialog ends, its copies are settled before anyone hears
    // of it: kept for the main window to record, or gone.
    if (result == QDialog::Accepted)
        MarkPreviewShapes(array.created, false);
    else
        array.DiscardCopies();
    QDialog::done(result);
}

// The step is not stored, since it follows from start, end and count; nor is the centre, which the
// next opening takes from the bounds of the sources.
void RadialArrayDialog::accept()
{
    if (Preferences* prefs = theApp.preferences) {
        prefs->RadialArral_Start = float(ui->sbStart->value());
        prefs->RadialArral_End = float(ui->sbEnd->value());
        prefs->RadialArray_NumCopies = ui->sbCopies->value();
        prefs->RadialArray_RotateCopies = ui->cbRotateObjects->isChecked();
        prefs->RadialArray_UseLastAsCenter = ui->cbUseLastSelected->isChecked();
        prefs->RadialArray_SelectResults = ui->cbSelectResults->isChecked();
        prefs->RadialArray_GroupResults = ui->cbGroupResults->isChecked();
    }
    postLaserEvent(LE_UNITS_CHANGED);
    QDialog::accept();
}

void RadialArrayDialog::on_sbStart_valueChanged(double)
{
    updateResult();
}

void RadialArrayDialog::on_sbEnd_valueChanged(double arg1)
{
    if (updating) return;
    // Held while the step is written, so that the step's slot does not write a rounded end back.
    // From 0 to 360 with 12 copies gives a step of 30.
    updating = true;
    // In single precision, as the copies are placed.
    ui->sbStep->setValue(double((float(arg1) - float(ui->sbStart->value())) / float(ui->sbCopies->value())));
    updating = false;
    updateResult();
}

void RadialArrayDialog::on_sbStep_valueChanged(double)
{
    if (updating) return;
    updating = true;
    ui->sbEnd->setValue(
        double(float(ui->sbStep->value()) * float(ui->sbCopies->value()) + float(ui->sbStart->value())));
    updating = false;
    updateResult();
}

// A new count keeps start and end and changes the step: 0 to 360 goes from 30 at 12 copies to 45
// at 8.
void RadialArrayDialog::on_sbCopies_valueChanged(int)
{
    if (updating) return;
    updating = true;
    ui->sbStep->setValue(
        double((float(ui->sbEnd->value()) - float(ui->sbStart->value())) / float(ui->sbCopies->value())));
    updating = false;
    updateResult();
}

// The centre and option slots leave the angles alone and only rebuild the copies.
void RadialArrayDialog::on_sbCenterX_valueChanged(double)
{
    updateResult();
}
void RadialArrayDialog::on_sbCenterY_valueChanged(double)
{
    updateResult();
}
void RadialArrayDialog::on_cbUseLastSelected_clicked(bool)
{
    updateResult();
}
void RadialArrayDialog::on_cbRotateObjects_clicked(bool)
{
    updateResult();
}
void RadialArrayDialog::on_cbIncVariableText_stateChanged(int)
{
    updateResult();
}
void RadialArrayDialog::on_sbIncrementBy_valueChanged(int)
{
    updateResult();
}
