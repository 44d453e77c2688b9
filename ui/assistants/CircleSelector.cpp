#include "ui/assistants/CircleSelector.h"

#include "ui_CircleSelector.h"

#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/undo/PageStepRules.h"
#include "shapes/SelectionFacts.h"
#include "shapes/Shape.h"
#include "shapes/ShapeIterator.h"
#include "ui/assistants/AssistantHost.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QShowEvent>

#include <cmath>

namespace {

const QLatin1String MinKey("CircleSelect_Min");
const QLatin1String MaxKey("CircleSelect_Max");
const QLatin1String ExactKey("CircleSelect_Exact");

} // namespace

CircleSelector::CircleSelector(AssistantHost& host, QWidget* parent)
    : QDialog(parent)
    , host(host)
    , ui(std::make_unique<Ui::CircleSelector>())
{
    ui->setupUi(this);
    const int units = theApp.designUnits.type > 1 ? UnitInches : UnitMillimetres;
    for (QNumEntry* entry : { ui->numMin, ui->numMax }) {
        entry->deferMinimumWidth = true;
        entry->setMinMax(0.05f, 2000.0f, 1.0f, 4, UnitMillimetres);
        entry->setMinMax(0.0025f, 400.0f, 0.125f, 4, UnitInches);
        entry->setUnits(units, QString());
        entry->deferMinimumWidth = false;
        entry->updateMinimumWidth(units);
    }

    if (const UserDeviceDef* device = theApp.currentDevice) {
        const QJsonObject& settings = device->Settings;
        if (settings.value(MinKey).isDouble()) minDiameter = float(settings.value(MinKey).toDouble());
        if (settings.value(MaxKey).isDouble()) maxDiameter = float(settings.value(MaxKey).toDouble());
        if (settings.value(ExactKey).isBool()) exactSize = settings.value(ExactKey).toBool();
    }
    ui->numMin->setValue(minDiameter, UnitMillimetres);
    ui->numMax->setValue(maxDiameter, UnitMillimetres);
    (exactSize ? ui->rbExact : ui->rbRange)->setChecked(true);
    updateLabels();
}

CircleSelector::~CircleSelector() = default;

void CircleSelector::readControls()
{
    // The fields show rounded values: one not edited keeps the exact size.
    const auto read = [](QNumEntry* entry, float kept) {
        return entry->lineEdit()->text() == entry->displayText() ? kept
                                                                 : entry->value(UnitMillimetres, false);
    };
    minDiameter = read(ui->numMin, minDiameter);
    maxDiameter = read(ui->numMax, maxDiameter);
    exactSize = ui->rbExact->isChecked();
}

void CircleSelector::updateLabels()
{
    ui->lblMin->setText(exactSize ? tr("Diameter") : tr("Min Diameter"));
    ui->lblMax->setEnabled(!exactSize);
    ui->numMax->setEnabled(!exactSize);
}

void CircleSelector::selectMatches()
{
    Project* project = PageStepRules::CurrentProject();
    ProjectPage* page = project ? project->CurrentPage() : nullptr;
    if (!page || !page->shapes.head) return;
    matches.clear();
    groupedMatches.clear();
    for (ShapeIterator it(static_cast<Shape*>(page->shapes.head)); it.Current(); it.Next(true)) {
        Shape* s = it.Current();
        const ShapeType type = s->GetType();
        if (s->IsHidden() || s->IsLocked() || type == ShapeType::VirtualArray || type == ShapeType::Group)
            continue;
        if (!IsCircleShape(*s)) continue;
        const float d = s->GetBounds().width;
        const bool match = exactSize ? std::fabs(minDiameter - d) < matchTolerance
                                     : d >= minDiameter - matchTolerance && d <= maxDiameter + matchTolerance;
        if (!match) continue;
        matches.append(s);
        if (s->Parent) groupedMatches.append(s);
    }
    host.SetSelection(matches);
    sendLaserEvent(LE_REDRAW);
}

void CircleSelector::ControlsChanged()
{
    readControls();
    updateLabels();
    selectMatches();
}

void CircleSelector::on_numMin_editingFinished()
{
    ControlsChanged();
}
void CircleSelector::on_numMax_editingFinished()
{
    ControlsChanged();
}
void CircleSelector::on_rbExact_clicked()
{
    ControlsChanged();
}
void CircleSelector::on_rbRange_clicked()
{
    ControlsChanged();
}

void CircleSelector::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    selectMatches();
}

void CircleSelector::on_CircleSelector_accepted()
{
    readControls();
    if (UserDeviceDef* device = theApp.currentDevice) {
        QJsonObject& settings = device->Settings;
        settings.insert(MinKey, double(minDiameter));
        settings.insert(MaxKey, double(maxDiameter));
        settings.insert(ExactKey, exactSize);
    }
}
