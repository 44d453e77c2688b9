#include "machine/widgets/CNCPositionWidget.h"
#include "ui_CNCPositionWidget.h"

#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/UserDeviceDef.h"
#include "controls/StoredCoordinatesEditor.h"
#include "core/AppContext.h"
#include "machine/Core_MachineControl.h"
#include "machine/widgets/JobControlWidget.h"
#include "machine/widgets/MachineWidgetResources.h"

#include <QEvent>

namespace {

QDoubleSpinBox* axisField(Ui::CNCPositionWidget& ui, int axis)
{
    return axis == 0 ? ui.sbX : axis == 1 ? ui.sbY : ui.sbZ;
}

AxisPosition::Axis& axisOf(AxisPosition& position, int axis)
{
    return axis == 0 ? position.x : axis == 1 ? position.y : position.z;
}

// The target limited to the machine's travel; unchanged where the protocol
// knows no travel.
AxisPosition clampToMachine(const AxisPosition& target, int frame)
{
    if (auto* custom = dynamic_cast<Protocol_GCode_Custom*>(theApp.protocol))
        return custom->ClampToMachine(target, frame);
    return target;
}

} // namespace

CNCPositionWidget::CNCPositionWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CNCPositionWidget>())
{
    InitMachineWidgetResources();
    ui->setupUi(this);
    UpdateUnitSuffixes();
    // A click on a go-to the lock turned off says why, as the frames do.
    for (QPushButton* b : { ui->pbGoToXY, ui->pbGoToX, ui->pbGoToY, ui->pbGoToZ })
        b->installEventFilter(this);
}

bool CNCPositionWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && motionLocked) {
        auto* b = qobject_cast<QPushButton*>(watched);
        if (b && !b->isEnabled()) {
            JobControlWidget::ShowLockRefusal(theApp.protocol, this);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

CNCPositionWidget::~CNCPositionWidget() = default;

void CNCPositionWidget::Connect()
{
    connect(
        ui->cbSavedPositions, &QComboBox::activated, this, &CNCPositionWidget::_onCbSavedPositionsActivated);
    connect(
        ui->pbManagePositions, &QPushButton::clicked, this, &CNCPositionWidget::_onPbManagePositionsClicked);
    connect(ui->pbGoToX, &QPushButton::clicked, this, &CNCPositionWidget::_onPbGoToXClicked);
    connect(ui->pbGoToY, &QPushButton::clicked, this, &CNCPositionWidget::_onPbGoToYClicked);
    connect(ui->pbGoToZ, &QPushButton::clicked, this, &CNCPositionWidget::_onPbGoToZClicked);
    connect(ui->pbGoToXY, &QPushButton::clicked, this, &CNCPositionWidget::_onPbGoToXYClicked);
    connect(ui->pbGetAll, &QPushButton::clicked, this, &CNCPositionWidget::_onPbGetAllClicked);
    connect(ui->pbGetX, &QPushButton::clicked, this, &CNCPositionWidget::_onPbGetXClicked);
    connect(ui->pbGetY, &QPushButton::clicked, this, &CNCPositionWidget::_onPbGetYClicked);
    connect(ui->pbGetZ, &QPushButton::clicked, this, &CNCPositionWidget::_onPbGetZClicked);
    connect(ui->cbOrigin, &QCheckBox::clicked, this, &CNCPositionWidget::_onCbOriginToggled);
    if (Core_MachineControl* control = TheMachineControl) {
        connect(ui->pbHomeAll, &QPushButton::clicked, control, &Core_MachineControl::HomeXY_clicked);
        connect(ui->pbHomeX, &QPushButton::clicked, control, &Core_MachineControl::HomeX_clicked);
        connect(ui->pbHomeY, &QPushButton::clicked, control, &Core_MachineControl::HomeY_clicked);
        connect(ui->pbHomeZ, &QPushButton::clicked, control, &Core_MachineControl::HomeZ_clicked);
    }
}

int CNCPositionWidget::frame() const
{
    return ui->cbOrigin->isChecked() ? OT_WORKPIECE : OT_MACHINE;
}

void CNCPositionWidget::ShowFrame(int frame)
{
    ui->cbOrigin->setChecked(frame == OT_WORKPIECE);
}

void CNCPositionWidget::SetMotionLocked(bool locked)
{
    if (locked == motionLocked) return;
    motionLocked = locked;
    for (QPushButton* b : { ui->pbGoToXY, ui->pbGoToX, ui->pbGoToY, ui->pbGoToZ }) {
        // The form's own tip is kept while locked, and given back after.
        if (locked) {
            b->setProperty("unlockedToolTip", b->toolTip());
            b->setToolTip(tr("Unlock or home the machine first"));
        } else {
            b->setToolTip(b->property("unlockedToolTip").toString());
        }
        b->setEnabled(!locked);
    }
}

void CNCPositionWidget::SetHomeIconSize(const QSize& size)
{
    for (QPushButton* b : { ui->pbHomeAll, ui->pbHomeX, ui->pbHomeY, ui->pbHomeZ })
        b->setIconSize(size);
}

void CNCPositionWidget::UpdateUnitSuffixes()
{
    const QString suffix = QStringLiteral(" %1").arg(theApp.controlUnits.abbreviation);
    for (QDoubleSpinBox* field : { ui->sbX, ui->sbY, ui->sbZ })
        field->setSuffix(suffix);
}

void CNCPositionWidget::ShowPosition(const AxisPosition& position)
{
    const float scale = theApp.controlUnits.distanceScale;
    AxisPosition p = position;
    for (int axis = 0; axis < 3; ++axis) {
        const AxisPosition::Axis& a = axisOf(p, axis);
        if (a.hasValue) axisField(*ui, axis)->setValue(double(a.value * scale));
    }
}

void CNCPositionWidget::goTo(std::initializer_list<int> axes)
{
    const float scale = theApp.controlUnits.distanceScale;
    AxisPosition target;
    for (int axis : axes)
        axisOf(target, axis) = { float(axisField(*ui, axis)->value()) / scale, true };
    const int origin = frame();
    target = clampToMachine(target, origin);
    for (int axis : axes)
        axisField(*ui, axis)->setValue(double(axisOf(target, axis).value * scale));
    if (TheMachineControl) TheMachineControl->GoToPos_clicked(target, OriginType(origin));
}

void CNCPositionWidget::_onPbGoToXClicked()
{
    goTo({ 0 });
}

void CNCPositionWidget::_onPbGoToYClicked()
{
    goTo({ 1 });
}

void CNCPositionWidget::_onPbGoToZClicked()
{
    goTo({ 2 });
}

void CNCPositionWidget::_onPbGoToXYClicked()
{
    goTo({ 0, 1 });
}

void CNCPositionWidget::_onPbManagePositionsClicked()
{
    AxisPosition now;
    const bool queried = TheMachineControl && TheMachineControl->QueryMachinePosition(frame(), now);
    const bool xy = queried && now.x.hasValue && now.y.hasValue;
    StoredCoordinatesEditor editor(this);
    editor.device = theApp.currentDevice;
    editor.newPositionX = xy ? now.x.value : 0.0f;
    editor.newPositionY = xy ? now.y.value : 0.0f;
    editor.newPositionZ = queried && now.z.hasValue ? now.z.value : 0.0f;
    editor.zAxisAvailable = theApp.protocol && theApp.protocol->SupportsZJog();
    editor.workpieceDefault = theApp.toolModel.settings().positionFrame() == OT_WORKPIECE;
    if (editor.exec() == QDialog::Accepted) RebuildSavedPositions();
}

void CNCPositionWidget::_onPbGetAllClicked()
{
    if (TheMachineControl) TheMachineControl->QueryPos_clicked();
    ShowPosition(theApp.toolModel.state().GetPosition(frame()));
}

void CNCPositionWidget::getAxis(int axis)
{
    if (TheMachineControl) TheMachineControl->QueryPos_clicked();
    AxisPosition position = theApp.toolModel.state().GetPosition(frame());
    const AxisPosition::Axis& a = axisOf(position, axis);
    if (a.hasValue) axisField(*ui, axis)->setValue(double(a.value * theApp.controlUnits.distanceScale));
}

void CNCPositionWidget::_onPbGetXClicked()
{
    getAxis(0);
}

void CNCPositionWidget::_onPbGetYClicked()
{
    getAxis(1);
}

void CNCPositionWidget::_onPbGetZClicked()
{
    getAxis(2);
}

void CNCPositionWidget::_onCbSavedPositionsActivated(int index)
{
    const UserDeviceDef* device = theApp.currentDevice;
    if (!device || !theApp.protocol || index < 0 || index >= device->UserCoords.size()) return;
    const UserCoord& entry = device->UserCoords.at(index);
    theApp.toolModel.settings().setPositionFrame(entry.WorkpieceCoord ? OT_WORKPIECE : OT_MACHINE, this);
    ui->cbOrigin->setChecked(entry.WorkpieceCoord);
    const float scale = theApp.controlUnits.distanceScale;
    ui->sbX->setValue(double(entry.XPos * scale));
    ui->sbY->setValue(double(entry.YPos * scale));
    if (entry.IncludeZ) ui->sbZ->setValue(double(entry.ZPos * scale));
}

void CNCPositionWidget::_onCbOriginToggled(bool state)
{
    theApp.toolModel.settings().setPositionFrame(state ? OT_WORKPIECE : OT_MACHINE, this);
}

void CNCPositionWidget::RebuildSavedPositions()
{
    const QString chosen = ui->cbSavedPositions->currentIndex() >= 0
        ? ui->cbSavedPositions->currentData().value<UserCoord>().Name
        : QString();
    const QSignalBlocker blocker(ui->cbSavedPositions);
    ui->cbSavedPositions->clear();
    const UserDeviceDef* device = theApp.currentDevice;
    if (!device) return;
    int select = -1;
    for (const UserCoord& entry : device->UserCoords) {
        QString text = (entry.WorkpieceCoord ? QStringLiteral("W: ") : QStringLiteral("M: ")) + entry.Name;
        if (entry.IncludeZ) text += QStringLiteral(" {Z}");
        if (select < 0 && !chosen.isNull() && entry.Name == chosen) select = ui->cbSavedPositions->count();
        ui->cbSavedPositions->addItem(text, QVariant::fromValue(entry));
    }
    ui->cbSavedPositions->setCurrentIndex(select);
}

void CNCPositionWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        UpdateUnitSuffixes();
    }
    QWidget::changeEvent(event);
}
