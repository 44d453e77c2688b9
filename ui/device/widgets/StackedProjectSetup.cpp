#include "ui/device/widgets/StackedProjectSetup.h"

#include "ui_StackedProjectSetup.h"

#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "cnc/CNCProjectSetup.h"
#include "cnc/ProjectOperationsBinding.h"
#include "controls/NumberText.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/StartupTables.h"
#include "project/Project.h"
#include "ui/device/widgets/ProjectSetupHost.h"
#include "ui/device/widgets/ProjectSetupRules.h"

#include <QDebug>
#include <QMovie>

namespace {

const int stackedProjectSetupMetaType = qRegisterMetaType<StackedProjectSetup>("StackedProjectSetup");

// The project-level setup: the binding's CNC setup holds the current page's
// stock, which may be the page's own.
CNCProjectSetup projectCncSetup()
{
    const ProjectOperationsBinding* binding = ProjectOperationsBinding::Current();
    CNCProjectSetup setup = binding ? binding->cncSetup : CNCProjectSetup();
    if (const Project* project = theApp.project) CopySetupToCnc(project->GetBaseSetup(), setup);
    return setup;
}

int unitsRow(int units)
{
    return units == 0 ? 0 : 1;
}

void setComboRow(QComboBox* combo, int row)
{
    combo->setCurrentIndex(row >= 0 && row < combo->count() ? row : 0);
}

} // namespace

StackedProjectSetup::StackedProjectSetup(QWidget* parent, bool editMode)
    : QDialog(parent)
    , ui(std::make_unique<Ui::StackedProjectSetup>())
    , editMode(editMode)
{
    (void)stackedProjectSetupMetaType;
    ui->setupUi(this);
    ui->stkWizardPages->setCurrentIndex(0);
    ui->pbBack->hide();
    ui->pbOk->hide();
    ui->pbNext->show();
    ui->pbNext->setDefault(true);

    Fields().SetRanges();
    const int units = unitsRow(projectCncSetup().ProjUnits);
    SetUnits(units);
    SetUnitSuffix(units);

    {
        const QSignalBlocker blocker(ui->cbDevice);
        FillDeviceComboBox(ui->cbDevice);
    }
    deviceRowAtOpen = ui->cbDevice->currentIndex();
    on_cbDevice_currentIndexChanged(deviceRowAtOpen);

    StartAnimations();
    ui->lblMaterialDimensionsImage->setPixmap(
        ProjectSetupPictures::Load(pictures.stock, devicePixelRatioF()));
    on_cbZZero_currentIndexChanged(ui->cbZZero->currentIndex());
    on_cbProjectOrigin_currentIndexChanged(ui->cbProjectOrigin->currentIndex());
}

StackedProjectSetup::~StackedProjectSetup() = default;

ProjectSetupFields StackedProjectSetup::Fields() const
{
    return { ui->sbStockWidth, ui->sbStockHeight, ui->sbMaterialThickness, ui->sbSafeZ, ui->sbRetract,
        ui->sbPocketLift };
}

UserDeviceDef* StackedProjectSetup::SelectedDevice() const
{
    const int row = ui->cbDevice->currentIndex();
    if (row < 0 || !theApp.preferences) return nullptr;
    bool ok = false;
    const int index = ui->cbDevice->itemData(row).toInt(&ok);
    const Preferences::DevicePtrList& devices = theApp.preferences->DeviceList;
    return ok && index >= 0 && index < devices.size() ? devices.at(index) : nullptr;
}

void StackedProjectSetup::SetUnits(int unitsIndex)
{
    Fields().SetUnits(unitsIndex);
}

void StackedProjectSetup::SetUnitSuffix(int unitsIndex)
{
    Fields().SetUnitSuffix(unitsIndex);
}

void StackedProjectSetup::StartAnimations()
{
    pictures = ProjectSetupPictures::ForBackground(palette().color(QPalette::Window));
    QLabel* labels[3] = { ui->lblAnimSafeClearance, ui->lblAnimFastRetract, ui->lblAnimPocketLift };
    for (int i = 0; i < 3; ++i) {
        delete animations[i];
        animations[i] = new QMovie(pictures.animation[i], QByteArray(), this);
        // Without a reader for the file the label keeps its text.
        if (!animations[i]->isValid()) continue;
        // Loop whatever loop count the file holds.
        connect(animations[i], &QMovie::finished, animations[i], &QMovie::start);
        labels[i]->setMovie(animations[i]);
        animations[i]->start();
    }
}

void StackedProjectSetup::on_cbDevice_currentIndexChanged(int)
{
    CNCProjectSetup setup = projectCncSetup();
    if (!editMode)
        if (const UserDeviceDef* device = SelectedDevice()) setup.ReadDeviceDefaults(device->Settings);
    ui->sbSafeZ->setValue(setup.SafeZ, UnitMillimetres);
    ui->sbRetract->setValue(setup.RetractZ, UnitMillimetres);
    ui->sbPocketLift->setValue(setup.PocketLift, UnitMillimetres);
    if (firstLoad) {
        // Only the first load, during construction: a later change of
        // machine keeps the stock the user has entered.
        ui->sbMaterialThickness->setValue(setup.MaxDepth, UnitMillimetres);
        ui->sbStockWidth->setValue(setup.StockWidth, UnitMillimetres);
        ui->sbStockHeight->setValue(setup.StockHeight, UnitMillimetres);
        firstLoad = false;
    }
    setComboRow(ui->cbProjectOrigin, setup.ProjectOrigin);
    setComboRow(ui->cbZZero, setup.Z_Zero);
    ui->cbUnits->setCurrentIndex(unitsRow(setup.ProjUnits));
    ui->chkFastRetractEnable->setCheckState(setup.UseRetractZ ? Qt::Checked : Qt::Unchecked);
    // Also when the box kept its state and sent no signal.
    ui->sbRetract->setEnabled(setup.UseRetractZ);
}

void StackedProjectSetup::on_pbNext_clicked()
{
    const int last = ui->stkWizardPages->count() - 1;
    const int page = std::min(ui->stkWizardPages->currentIndex() + 1, last);
    ui->stkWizardPages->setCurrentIndex(page);
    ui->pbBack->show();
    if (page == last) {
        ui->pbNext->hide();
        ui->pbNext->setDefault(false);
        ui->pbOk->show();
        ui->pbOk->setDefault(true);
    }
}

void StackedProjectSetup::on_pbBack_clicked()
{
    const int page = std::max(ui->stkWizardPages->currentIndex() - 1, 0);
    ui->stkWizardPages->setCurrentIndex(page);
    ui->pbNext->show();
    ui->pbOk->hide();
    ui->pbOk->setDefault(false);
    ui->pbNext->setDefault(true);
    if (page == 0) ui->pbBack->hide();
}

void StackedProjectSetup::on_pbOk_clicked()
{
    if (!editMode) {
        ProjectSetupHost* host = ProjectSetupHost::instance();
        // A cancelled save question leaves the wizard open on its last page.
        if (!host || !host->CloseProject()) return;
        host->NewProject();
    }
    CNCProjectSetup setup = projectCncSetup();
    setup.SafeZ = ui->sbSafeZ->value(UnitMillimetres, false);
    setup.MaxDepth = ui->sbMaterialThickness->value(UnitMillimetres, false);
    setup.StockHeight = ui->sbStockHeight->value(UnitMillimetres, false);
    setup.StockWidth = ui->sbStockWidth->value(UnitMillimetres, false);
    setup.RetractZ = ui->sbRetract->value(UnitMillimetres, false);
    setup.PocketLift = ui->sbPocketLift->value(UnitMillimetres, false);
    setup.ProjectOrigin = ui->cbProjectOrigin->currentIndex();
    setup.ProjUnits = ui->cbUnits->currentIndex();
    setup.Z_Zero = ui->cbZZero->currentIndex();
    setup.UseRetractZ = ui->chkFastRetractEnable->checkState() == Qt::Checked;

    UserDeviceDef* device = SelectedDevice();
    if (device) setup.WriteDeviceDefaults(device->Settings);
    Project* project = theApp.project;
    if (ProjectOperationsBinding* binding = ProjectOperationsBinding::Current())
        binding->SetProjectSetup(setup);
    else if (project)
        project->SetBaseSetup(SetupFromCnc(setup));
    // The current page's stock: a page with its own keeps showing it.
    if (project) {
        const PageSetup current = project->GetPageSetup(project->currentPage);
        theApp.workArea.SetStockSize({ current.width, current.height });
    } else {
        theApp.workArea.SetStockSize({ setup.StockWidth, setup.StockHeight });
    }
    if (device && ui->cbDevice->currentIndex() != deviceRowAtOpen) {
        if (ProjectSetupHost* host = ProjectSetupHost::instance()) host->StorePanelVisibility();
        sendLaserEvent(LE_UNITS_CHANGED);
        sendLaserEventArg(LE_PORT_CHANGED, device);
    }
    sendLaserEvent(LE_PROJECT_REPLACED);
    if (DebugLogEnabled) {
        qDebug() << "Project SafeZ" << setup.SafeZ;
        qDebug() << "Project MaxDepth" << setup.MaxDepth;
        qDebug() << "Project StockHeight" << setup.StockHeight;
        qDebug() << "Project StockWidth" << setup.StockWidth;
        qDebug() << "Project RetractZ" << setup.RetractZ;
    }
    accept();
}

void StackedProjectSetup::OpenInstead(const std::function<bool()>& open)
{
    if (open()) accept();
}

void StackedProjectSetup::on_openFileButton_clicked()
{
    ProjectSetupHost* host = ProjectSetupHost::instance();
    if (host && host->OpenProjectFile()) accept();
}

void StackedProjectSetup::on_cbUnits_currentIndexChanged(int index)
{
    SetUnits(index);
    SetUnitSuffix(index);
}

void StackedProjectSetup::on_cbProjectOrigin_currentIndexChanged(int index)
{
    ui->lblProjectOriginImage->setPixmap(
        ProjectSetupPictures::Load(pictures.Origin(index), devicePixelRatioF()));
}

void StackedProjectSetup::on_cbZZero_currentIndexChanged(int index)
{
    ui->lblMaterialThicknessHint->setPixmap(
        ProjectSetupPictures::Load(pictures.ZZero(index), devicePixelRatioF()));
}

void StackedProjectSetup::on_chkFastRetractEnable_stateChanged(int arg1)
{
    ui->sbRetract->setEnabled(arg1 == Qt::Checked);
}

void StackedProjectSetup::on_advanceModeButton_clicked()
{
    done(2);
}

void StackedProjectSetup::reject()
{
    // Before any project was set up, cancelling ends the program: the user
    // must know that before answering.
    const WorkArea::Size stock = theApp.workArea.stockSize;
    const bool closesProgram = !editMode && !(stock.width > 0 && stock.height > 0);
    const QString question = closesProgram
        ? tr("Are you sure you want to cancel project setup? This will close %1").arg(ProductName)
        : tr("Are you sure you want to cancel project setup?");
    if (ShowWarning(tr("Confirm cancel?"), question, true, false, this)) QDialog::reject();
}
