/*
 * Feeds a tab generator from a form of settings and keeps the shapes' own tabs aside while the
 * preview sits on them. SetShapes flattens the selection, saves each shape's manual tabs and mode,
 * then switches it to manual mode. From then on a control's slot updates its member and calls
 * Regenerate, which hands the members to the generator. Accepting records the generated tabs for
 * undo, cancelling puts the saved state back, and the settled flag keeps the second from following
 * the first. Spacing is held in millimetres and converted only at the spin box.
 */
#include "ui/assistants/TabWizardDialog.h"

#include "ui_TabWizardDialog.h"

#include "app/UserDeviceDef.h"
#include "cnc/undo/UndoChangeTabs.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/GroupShape.h"
#include "shapes/Shape.h"
#include "undo/UndoManager.h"

#include <QJsonObject>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

const QString SkipInnerKey = QStringLiteral("Tabs_SkipInner");
const QString UseSpacingKey = QStringLiteral("Tabs_UseSpacing");
const QString LimitMaxKey = QStringLiteral("Tabs_LimitMax");
const QString CountKey = QStringLiteral("Tabs_Count");
const QString MaxCountKey = QStringLiteral("Tabs_MaxCount");
const QString SpacingKey = QStringLiteral("Tabs_Spacing");

// Display units per millimetre. A zero or negative scale counts as 1, so the divisions by it stay
// defined.
float DistanceScale()
{
    return theApp.controlUnits.distanceScale > 0.0f ? theApp.controlUnits.distanceScale : 1.0f;
}

bool HasOutlinePath(Shape* shape)
{
    return shape && shape->GetType() != ShapeType::Group && shape->GetType() != ShapeType::Bitmap
        && shape->GetPath() != nullptr;
}

// Walks groups to any depth and appends the shapes with an outline in the order met. A shape
// chosen both by itself and through its group goes in once; a second entry would push a second
// undo step for it.
void CollectOutlined(Shape* shape, QList<Shape*>& out)
{
    if (!shape) return;
    if (shape->GetType() == ShapeType::Group) {
        for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
            CollectOutlined(static_cast<Shape*>(n), out);
        return;
    }
    if (HasOutlinePath(shape) && !out.contains(shape)) out.append(shape);
}

} // namespace

TabWizardDialog::TabWizardDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TabWizardDialog>())
{
    ui->setupUi(this);
    LoadSettings();
    {
        // The stored millimetres go in as they are; the unit setup below
        // turns them into display units.
        const QSignalBlocker spacing(ui->sbTabSpacing);
        // Spin boxes emit valueChanged even when set from code, and the spacing slot would divide
        // the raw millimetres by the scale. The radio buttons and check boxes need no blocker:
        // their slots hang on clicked, which setChecked does not emit.
        const QSignalBlocker count(ui->sbTabCount);
        const QSignalBlocker maximum(ui->sbTabCountMax);
        ui->cbSkipInner->setChecked(skipInner);
        ui->rbTabUseSpacing->setChecked(useSpacing);
        ui->rbTabUseCount->setChecked(!useSpacing);
        ui->sbTabCount->setValue(tabCount);
        ui->sbTabCountMax->setValue(maxTabCount);
        // Opened wide so that the stored value is not clamped before the unit setup.
        ui->sbTabSpacing->setRange(-1e9, 1e9);
        ui->sbTabSpacing->setValue(tabSpacing);
    }
    ui->cbTabsLimitMax->setChecked(limitMax);
    UpdateControls();
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Apply Tabs"));
    theApp.controlUnits.SetDistanceSpinBox(ui->sbTabSpacing, 10.0f, 2000.0f, 1.0f, 2);
    // Must follow the unit setup, because it divides the shown spacing by the display scale. It
    // also takes back any count that a spin box clamped to its range.
    ReadControls();
    Regenerate();
}

TabWizardDialog::~TabWizardDialog()
{
    generator.Clear();
}

// Without a device the defaults stay. A key that is absent or of the wrong type also leaves its
// member alone.
void TabWizardDialog::LoadSettings()
{
    if (!theApp.currentDevice) return;
    const QJsonObject& settings = theApp.currentDevice->Settings;
    const auto flag = [&](const QString& key, bool& member) {
        if (settings.value(key).isBool()) member = settings.value(key).toBool();
    };
    const auto integer = [&](const QString& key, int& member) {
        const QJsonValue value = settings.value(key);
        // toInt gives 0 for a number with a fraction, so 2.5 is compared with 0 and refused, while
        // 3.0 is taken as 3.
        if (value.isDouble() && value.toDouble() == double(value.toInt())) member = value.toInt();
    };
    flag(SkipInnerKey, skipInner);
    flag(UseSpacingKey, useSpacing);
    flag(LimitMaxKey, limitMax);
    integer(CountKey, tabCount);
    integer(MaxCountKey, maxTabCount);
    if (settings.value(SpacingKey).isDouble()) tabSpacing = float(settings.value(SpacingKey).toDouble());
}

void TabWizardDialog::SaveSettings() const
{
    if (!theApp.currentDevice) return;
    QJsonObject& settings = theApp.currentDevice->Settings;
    settings.insert(SkipInnerKey, skipInner);
    settings.insert(UseSpacingKey, useSpacing);
    settings.insert(LimitMaxKey, limitMax);
    settings.insert(CountKey, tabCount);
    settings.insert(MaxCountKey, maxTabCount);
    settings.insert(SpacingKey, double(tabSpacing));
}

void TabWizardDialog::UpdateControls()
{
    const bool spacing = ui->rbTabUseSpacing->isChecked();
    ui->sbTabSpacing->setEnabled(spacing);
    ui->sbTabCount->setEnabled(true);
    ui->rbTabUseSpacing->setEnabled(true);
    ui->rbTabUseCount->setEnabled(true);
    ui->cbSkipInner->setEnabled(true);
    ui->cbTabsLimitMax->setEnabled(spacing);
    ui->sbTabCountMax->setEnabled(spacing && ui->cbTabsLimitMax->isChecked());
    ui->lblMinTabs->setText(spacing ? tr("Min Tabs") : tr("Tab Count"));
}

// Copies the form into the members, except for limitMax, which goes the other way: a click on its
// box is lost here unless the box's own slot has stored it first.
void TabWizardDialog::ReadControls()
{
    skipInner = ui->cbSkipInner->isChecked();
    useSpacing = ui->rbTabUseSpacing->isChecked();
    tabCount = ui->sbTabCount->value();
    maxTabCount = ui->sbTabCountMax->value();
    // With a scale of 0.1, a shown 5 becomes 50 millimetres.
    tabSpacing = float(ui->sbTabSpacing->value()) / DistanceScale();
    ui->cbTabsLimitMax->setChecked(limitMax);
    for (Shape* shape : std::as_const(shapes))
        shape->MarkModified();
    UpdateControls();
    sendLaserEvent(LE_REDRAW);
}

void TabWizardDialog::Regenerate()
{
    generator.Configure(shapes, useSpacing, tabSpacing, tabCount, maxTabCount, limitMax, skipInner);
    generator.Generate();
    sendLaserEvent(LE_REDRAW);
}

void TabWizardDialog::SetShapes(const QList<Shape*>& list)
{
    shapes.clear();
    for (Shape* shape : list)
        CollectOutlined(shape, shapes);
    // The state is saved before the mode switch and once per shape, since on a second call
    // ManualTabs may already hold generated tabs.
    for (Shape* shape : std::as_const(shapes)) {
        // The preview lands in the manual list: keep what the user placed there.
        if (!saved.contains(shape))
            saved.insert(shape, { shape->ManualTabs, shape->HasFlag(Shape::ManualTabMode) });
        shape->SetTabMode(true, false);
    }
    Regenerate();
}

// Restores the list only; the callers set the mode. A shape with nothing saved is left as it is.
void TabWizardDialog::RestoreManualTabs(Shape* shape)
{
    const auto found = saved.constFind(shape);
    if (found == saved.constEnd()) return;
    shape->ManualTabs = found->manual;
}

void TabWizardDialog::on_rbTabUseSpacing_clicked()
{
    useSpacing = ui->rbTabUseSpacing->isChecked();
    ReadControls();
    Regenerate();
}

void TabWizardDialog::on_rbTabUseCount_clicked()
{
    useSpacing = !ui->rbTabUseCount->isChecked();
    ReadControls();
    Regenerate();
}

void TabWizardDialog::on_sbTabSpacing_valueChanged(double value)
{
    tabSpacing = float(value) / DistanceScale();
    Regenerate();
}

void TabWizardDialog::on_sbTabCount_valueChanged(int value)
{
    tabCount = value;
    Regenerate();
}

void TabWizardDialog::on_sbTabCountMax_valueChanged(int value)
{
    maxTabCount = value;
    Regenerate();
}

void TabWizardDialog::on_cbTabsLimitMax_clicked()
{
    limitMax = ui->cbTabsLimitMax->isChecked();
    ui->sbTabCountMax->setValue(maxTabCount);
    UpdateControls();
    Regenerate();
}

void TabWizardDialog::on_cbSkipInner_clicked()
{
    skipInner = ui->cbSkipInner->isChecked();
    Regenerate();
}

void TabWizardDialog::on_buttonBox_accepted()
{
    SaveSettings();
    UndoManager& history = UndoManager::Instance();
    history.BeginGroup();
    history.SetGroupName(tr("Tab Wizard"));
    for (Shape* shape : std::as_const(shapes)) {
        // The generated tabs have to be read before the next two lines replace the mode and the
        // list.
        const QList<Point2> tabs = shape->GetTabs(false);
        shape->SetTabMode(false, false);
        RestoreManualTabs(shape);
        history.Push(new UndoChangeTabs(shape, tabs));
    }
    history.EndGroup();
    saved.clear();
    settled = true;
}

void TabWizardDialog::on_buttonBox_rejected()
{
    GiveBackTabs();
}

void TabWizardDialog::done(int result)
{
    // Escape and the window's close button cancel without the button box.
    if (result == QDialog::Rejected) GiveBackTabs();
    QDialog::done(result);
}

void TabWizardDialog::GiveBackTabs()
{
    // Cancelling can get here twice, from the button box slot and from done(); the second call
    // returns at once.
    if (settled) return;
    settled = true;
    for (Shape* shape : std::as_const(shapes)) {
        RestoreManualTabs(shape);
        const auto found = saved.constFind(shape);
        // A shape without a saved entry goes to automatic mode.
        shape->SetTabMode(found != saved.constEnd() && found->manualMode, false);
    }
    saved.clear();
    sendLaserEvent(LE_REDRAW);
}
