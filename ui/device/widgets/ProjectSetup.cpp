#include "ui/device/widgets/ProjectSetup.h"

#include "ui_ProjectSetup.h"

#include "app/Core_Theme.h"
#include "app/Preferences.h"
#include "app/ThemeColorRole.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "cnc/CNCProjectSetup.h"
#include "cnc/ProjectOperationsBinding.h"
#include "cnc/undo/UndoChangeCncBaseSetup.h"
#include "controls/NumberText.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/StartupTables.h"
#include "project/Project.h"
#include "project/undo/UndoChangeCncPageOverride.h"
#include "ui/device/widgets/ProjectSetupHost.h"
#include "undo/UndoManager.h"

#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>

namespace {

const int projectSetupMetaType = qRegisterMetaType<ProjectSetup>("ProjectSetup");

// The open project's CNC setup, the defaults without one.
CNCProjectSetup currentCncSetup()
{
    const ProjectOperationsBinding* binding = ProjectOperationsBinding::Current();
    return binding ? binding->cncSetup : CNCProjectSetup();
}

// Units codes are 0 for inches and anything else for millimetres; the
// combo has the two rows.
int unitsRow(int units)
{
    return units == 0 ? 0 : 1;
}

void setComboRow(QComboBox* combo, int row)
{
    combo->setCurrentIndex(row >= 0 && row < combo->count() ? row : 0);
}

QString pageText(const Project& project, int page, bool overridden)
{
    QString text = project.PageName(page);
    if (overridden) text += ProjectSetup::tr("  (Override)", "Marks a page that overrides the project setup");
    return text;
}

// The file name as the recent lists show it: without its folder and without
// the extension of its kind.
QString recentName(const QString& path, const QString& extension)
{
    QString name = QFileInfo(path).fileName();
    if (name.endsWith(extension)) name.chop(extension.size());
    return name;
}

} // namespace

ProjectSetup::ProjectSetup(QWidget* parent, bool editMode)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ProjectSetup>())
    , editMode(editMode)
{
    (void)projectSetupMetaType;
    pictures = ProjectSetupPictures::ForBackground(palette().color(QPalette::Window));
    ui->setupUi(this);

    if (editMode) {
        ui->grpRecents->hide();
        ui->openFileButton->hide();
        ui->buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        ui->grpRecents->setFixedWidth(0);
        ui->gridLayout->setColumnStretch(0, 0);
    } else {
        // Escape and the window's close button cancel a new project.
        ui->buttonBox->setStandardButtons(QDialogButtonBox::Ok);
        QPushButton* ok = ui->buttonBox->button(QDialogButtonBox::Ok);
        ok->setText(tr("Create New Project"));
        ok->setMinimumWidth(ok->sizeHint().width() + 40);
    }

    Fields().SetRanges();
    {
        const QSignalBlocker blocker(ui->cbDevice);
        FillDeviceComboBox(ui->cbDevice);
    }
    setupControls();

    ui->tabRecents->setCurrentIndex(0);
    SetUnits(unitsRow(currentCncSetup().ProjUnits));
    SetUnitSuffix(ui->cbUnits->currentIndex());

    const qreal ratio = devicePixelRatioF();
    ui->lblMaterialDimensionsImage->setPixmap(ProjectSetupPictures::Load(pictures.stock, ratio));
    on_cbZZero_currentIndexChanged(ui->cbZZero->currentIndex());
    on_cbProjectOrigin_currentIndexChanged(ui->cbProjectOrigin->currentIndex());

    if (editMode) {
        LoadFromProject();
        pagesInUse = true;
        ui->grpPages->show();
        FillPageList();
        RefillAndSelect(0);
    } else {
        ui->grpPages->hide();
    }
    adjustSize();
}

ProjectSetup::~ProjectSetup() = default;

ProjectSetupFields ProjectSetup::Fields() const
{
    return { ui->sbStockWidth, ui->sbStockHeight, ui->sbMaterialThickness, ui->sbSafeZ, ui->sbRetract,
        ui->sbPocketLift };
}

UserDeviceDef* ProjectSetup::SelectedDevice() const
{
    const int row = ui->cbDevice->currentIndex();
    if (row < 0 || !theApp.preferences) return nullptr;
    bool ok = false;
    const int index = ui->cbDevice->itemData(row).toInt(&ok);
    const Preferences::DevicePtrList& devices = theApp.preferences->DeviceList;
    return ok && index >= 0 && index < devices.size() ? devices.at(index) : nullptr;
}

void ProjectSetup::setupControls()
{
    CNCProjectSetup setup = currentCncSetup();
    if (!editMode)
        if (const UserDeviceDef* device = SelectedDevice()) setup.ReadDeviceDefaults(device->Settings);
    setComboRow(ui->cbProjectOrigin, setup.ProjectOrigin);
    setComboRow(ui->cbZZero, setup.Z_Zero);
    ui->sbSafeZ->setValue(setup.SafeZ, UnitMillimetres);
    ui->sbRetract->setValue(setup.RetractZ, UnitMillimetres);
    ui->cbFastRetract->setChecked(setup.UseRetractZ);
    ui->sbRetract->setEnabled(setup.UseRetractZ);
    ui->sbPocketLift->setValue(setup.PocketLift, UnitMillimetres);
    if (firstShow) {
        // Only while the dialog is built: a later change of machine keeps the
        // stock the user has entered.
        ui->sbMaterialThickness->setValue(setup.MaxDepth, UnitMillimetres);
        ui->sbStockWidth->setValue(setup.StockWidth, UnitMillimetres);
        ui->sbStockHeight->setValue(setup.StockHeight, UnitMillimetres);
    }
}

void ProjectSetup::on_cbDevice_currentIndexChanged(int)
{
    setupControls();
}

void ProjectSetup::SetUnits(int unitsIndex)
{
    if (ui->cbUnits->currentIndex() != unitsIndex) {
        const QSignalBlocker blocker(ui->cbUnits);
        ui->cbUnits->setCurrentIndex(unitsIndex);
    }
    Fields().SetUnits(unitsIndex);
}

void ProjectSetup::SetUnitSuffix(int unitsIndex)
{
    Fields().SetUnitSuffix(unitsIndex);
}

void ProjectSetup::on_cbUnits_currentIndexChanged(int index)
{
    SetUnits(index);
    SetUnitSuffix(index);
}

void ProjectSetup::on_cbFastRetract_stateChanged(int arg1)
{
    ui->sbRetract->setEnabled(arg1 != 0);
}

void ProjectSetup::on_cbProjectOrigin_currentIndexChanged(int index)
{
    ui->lblProjectOriginImage->setPixmap(
        ProjectSetupPictures::Load(pictures.Origin(index), devicePixelRatioF()));
}

void ProjectSetup::on_cbZZero_currentIndexChanged(int index)
{
    ui->lblMaterialThicknessHint->setPixmap(
        ProjectSetupPictures::Load(pictures.ZZero(index), devicePixelRatioF()));
}

void ProjectSetup::on_simpleModeButton_clicked()
{
    done(2);
}

// ---- Pages and project defaults.

void ProjectSetup::ShowPageSetup()
{
    ui->grpRecents->hide();
    ui->simpleModeButton->hide();
    ui->openFileButton->hide();
    previousRow = -1;
    const Project* project = theApp.project;
    RefillAndSelect(project ? project->currentPage + 1 : 0);
    ui->grpRecents->setFixedWidth(0);
    ui->gridLayout->setColumnStretch(0, 0);
    adjustSize();
}

void ProjectSetup::LoadFromProject()
{
    const Project* project = theApp.project;
    if (!project) return;
    projectDefaults = project->GetBaseSetup();
    pageEntries = QList<PageSetupEntry>(project->PageCount());
    for (int p = 0; p < pageEntries.size(); ++p) {
        PageSetupEntry& entry = pageEntries[p];
        entry.Override = project->PageHasOwnSetup(p);
        if (entry.Override) entry.Setup = project->GetPageSetup(p);
    }
}

void ProjectSetup::FillPageList()
{
    const Project* project = theApp.project;
    if (!project) return;
    const QSignalBlocker blocker(ui->lwPages);
    ui->lwPages->clear();
    auto* defaults = new QListWidgetItem(tr("Project Defaults"), ui->lwPages);
    defaults->setData(Qt::UserRole, -1);
    for (int p = 0; p < project->PageCount(); ++p) {
        const bool overridden
            = p < pageEntries.size() ? pageEntries.at(p).Override : project->PageHasOwnSetup(p);
        auto* item = new QListWidgetItem(pageText(*project, p, overridden), ui->lwPages);
        item->setData(Qt::UserRole, p);
    }
}

void ProjectSetup::RefillAndSelect(int row)
{
    FillPageList();
    // The list was refilled quietly: a row that is current already must
    // still show its values.
    if (ui->lwPages->currentRow() == row)
        on_lwPages_currentRowChanged(row);
    else
        ui->lwPages->setCurrentRow(row);
}

int ProjectSetup::CurrentPageIndex() const
{
    if (!pagesInUse) return -1;
    const QListWidgetItem* item = ui->lwPages->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

PageSetup ProjectSetup::EffectiveSetup(int page) const
{
    return ::EffectiveSetup(projectDefaults, pageEntries, page);
}

PageSetup ProjectSetup::ReadForm() const
{
    PageSetup s;
    s.width = ui->sbStockWidth->value(UnitMillimetres, false);
    s.height = ui->sbStockHeight->value(UnitMillimetres, false);
    s.thickness = ui->sbMaterialThickness->value(UnitMillimetres, false);
    s.origin = ui->cbProjectOrigin->currentIndex();
    s.zZero = ui->cbZZero->currentIndex();
    const UserDeviceDef* device = SelectedDevice();
    s.device = device ? device->DisplayName : QString();
    s.units = ui->cbUnits->currentIndex();
    s.safeZ = ui->sbSafeZ->value(UnitMillimetres, false);
    s.retractZ = ui->sbRetract->value(UnitMillimetres, false);
    s.pocketLift = ui->sbPocketLift->value(UnitMillimetres, false);
    s.useRetract = ui->cbFastRetract->isChecked();
    return s;
}

void ProjectSetup::ShowValues(int page)
{
    if (!theApp.project) return;
    const PageSetup values = page < 0 ? projectDefaults : EffectiveSetup(page);
    // May switch the fields' units, before they take the values.
    ui->cbUnits->setCurrentIndex(unitsRow(values.units));
    ui->sbStockWidth->setValue(values.width, UnitMillimetres);
    ui->sbStockHeight->setValue(values.height, UnitMillimetres);
    ui->sbMaterialThickness->setValue(values.thickness, UnitMillimetres);
    setComboRow(ui->cbProjectOrigin, values.origin);
    setComboRow(ui->cbZZero, values.zZero);
    // A page overrides only its stock; the machine, units and clearances are
    // the project's.
    ui->groupBox_4->setEnabled(page < 0);
    ui->sbSafeZ->setValue(values.safeZ, UnitMillimetres);
    ui->sbRetract->setValue(values.retractZ, UnitMillimetres);
    ui->cbFastRetract->setChecked(values.useRetract);
    ui->sbRetract->setEnabled(values.useRetract);
    ui->sbPocketLift->setValue(values.pocketLift, UnitMillimetres);
    if (!values.device.isEmpty()) {
        const QSignalBlocker blocker(ui->cbDevice);
        ui->cbDevice->setCurrentDevice(DeviceNamed(values.device));
    }
    shownValues = ReadForm();
}

bool ProjectSetup::DiffersFromField(QNumEntry* field, float value, bool inches)
{
    return DisplayValueDiffers(field->value(UnitMillimetres, false), value, field->decimals(), inches);
}

bool ProjectSetup::PageNeedsOverride(const PageSetup& values, const PageSetup& inherited) const
{
    const bool inches = values.units == 0;
    const auto differs = [inches](const QNumEntry* field, float value, float length) {
        return DisplayValueDiffers(value, length, field->decimals(), inches);
    };
    return differs(ui->sbStockWidth, values.width, inherited.width)
        || differs(ui->sbStockHeight, values.height, inherited.height)
        || differs(ui->sbMaterialThickness, values.thickness, inherited.thickness)
        || values.origin != inherited.origin || values.zZero != inherited.zZero
        || values.device != inherited.device || values.units != inherited.units
        || differs(ui->sbSafeZ, values.safeZ, inherited.safeZ)
        || differs(ui->sbRetract, values.retractZ, inherited.retractZ)
        || differs(ui->sbPocketLift, values.pocketLift, inherited.pocketLift)
        || values.useRetract != inherited.useRetract;
}

void ProjectSetup::StoreValues(int page)
{
    if (!theApp.project) return;
    const PageSetup values = ReadForm();
    if (SameSetupValues(values, shownValues)) return;
    if (page < 0) {
        projectDefaults = values;
        return;
    }
    if (page >= pageEntries.size()) return;
    // What the page would show without an override of its own.
    const PageSetup inherited = EffectiveSetup(page - 1);
    PageSetupEntry& entry = pageEntries[page];
    entry.Override = PageNeedsOverride(values, inherited);
    entry.Setup = entry.Override ? values : PageSetup();
}

void ProjectSetup::on_lwPages_currentRowChanged(int currentRow)
{
    if (previousRow >= 0 && previousRow != currentRow) {
        if (QListWidgetItem* left = ui->lwPages->item(previousRow)) {
            const int page = left->data(Qt::UserRole).toInt();
            StoreValues(page);
            if (page >= 0 && page < pageEntries.size() && theApp.project)
                left->setText(pageText(*theApp.project, page, pageEntries.at(page).Override));
        }
    }
    ShowValues(CurrentPageIndex());
    previousRow = currentRow;
}

QMenu* ProjectSetup::MakePageMenu(int row)
{
    if (!theApp.project) return nullptr;
    const QListWidgetItem* item = ui->lwPages->item(row);
    if (!item) return nullptr;
    const int page = item->data(Qt::UserRole).toInt();
    if (page < 0 || page >= pageEntries.size()) return nullptr;
    const bool overridden = pageEntries.at(page).Override;
    const bool differs = StockDiffersFromDefaults(EffectiveSetup(page), projectDefaults);
    if (!overridden && !differs) return nullptr;
    auto* menu = new QMenu(this);
    QAction* reset = menu->addAction(tr("Reset to Project Defaults"));
    reset->setEnabled(differs);
    connect(reset, &QAction::triggered, this, [this, page] { ResetPageToDefaults(page); });
    QAction* clear = menu->addAction(tr("Clear Overrides"));
    clear->setEnabled(overridden);
    connect(clear, &QAction::triggered, this, [this, page] { ClearPageOverride(page); });
    return menu;
}

void ProjectSetup::on_lwPages_customContextMenuRequested(const QPoint& pos)
{
    const QListWidgetItem* item = ui->lwPages->itemAt(pos);
    if (!item) return;
    const std::unique_ptr<QMenu> menu(MakePageMenu(ui->lwPages->row(item)));
    if (menu) menu->exec(ui->lwPages->viewport()->mapToGlobal(pos));
}

void ProjectSetup::ResetPageToDefaults(int page)
{
    if (page < 0 || page >= pageEntries.size()) return;
    // The page holds the defaults itself, so it stops following an earlier
    // override and later pages follow it.
    pageEntries[page] = { true, projectDefaults };
    previousRow = -1;
    RefillAndSelect(page + 1);
}

void ProjectSetup::ClearPageOverride(int page)
{
    if (page < 0 || page >= pageEntries.size()) return;
    pageEntries[page] = PageSetupEntry();
    previousRow = -1;
    RefillAndSelect(page + 1);
}

void ProjectSetup::on_pbResetAllPages_clicked()
{
    if (!theApp.project) return;
    for (PageSetupEntry& entry : pageEntries)
        entry = PageSetupEntry();
    previousRow = -1;
    const int row = ui->lwPages->currentRow();
    RefillAndSelect(row >= 0 ? row : 0);
}

// ---- Applying.

void ProjectSetup::ApplyToProject()
{
    Project* project = theApp.project;
    if (!project) return;
    ProjectOperationsBinding* binding = ProjectOperationsBinding::Current();
    CNCProjectSetup setup = binding ? binding->cncSetup : CNCProjectSetup();
    CopySetupToCnc(projectDefaults, setup);
    UserDeviceDef* device = DeviceNamed(projectDefaults.device);
    // The next new project on this machine starts from these values.
    if (device) setup.WriteDeviceDefaults(device->Settings);
    // Pages with setups of their own take the device from the base setup.
    project->baseSetup.device = projectDefaults.device;
    if (binding)
        binding->SetProjectSetup(setup);
    else
        project->SetBaseSetup(projectDefaults);
    project->deviceName = projectDefaults.device;

    const int pages = std::min(project->PageCount(), int(pageEntries.size()));
    for (int p = 0; p < pages; ++p) {
        const PageSetupEntry& entry = pageEntries.at(p);
        if (!entry.Override) {
            project->ResetPageSetup(p);
            continue;
        }
        PageSetup own = entry.Setup;
        own.device = projectDefaults.device;
        own.units = projectDefaults.units;
        own.safeZ = projectDefaults.safeZ;
        own.retractZ = projectDefaults.retractZ;
        own.pocketLift = projectDefaults.pocketLift;
        own.useRetract = projectDefaults.useRetract;
        project->SetPageSetupAt(p, own);
    }
    const PageSetup current = project->GetPageSetup(project->currentPage);
    theApp.workArea.SetStockSize({ current.width, current.height });
    sendLaserEvent(LE_PROJECT_REPLACED);
    if (device && device != theApp.currentDevice) {
        if (ProjectSetupHost* host = ProjectSetupHost::instance()) host->StorePanelVisibility();
        sendLaserEvent(LE_UNITS_CHANGED);
        sendLaserEventArg(LE_PORT_CHANGED, device);
    }
}

namespace {

// What one OK in edit mode may change, taken before and after applying.
struct SetupSnapshot
{
    PageSetup base;
    CNCProjectSetup cnc;
    QString deviceName;
    UserDeviceDef* device = nullptr;
    CNCProjectSetup deviceDefaults;
    QList<bool> ownSetup;
    QList<PageSetup> pageSetups;

    static SetupSnapshot Take(const Project& project)
    {
        SetupSnapshot s;
        s.base = project.GetBaseSetup();
        s.cnc = currentCncSetup();
        s.deviceName = project.deviceName;
        s.device = DeviceNamed(s.deviceName);
        if (s.device) s.deviceDefaults.ReadDeviceDefaults(s.device->Settings);
        for (int p = 0; p < project.PageCount(); ++p) {
            const bool own = project.PageHasOwnSetup(p);
            s.ownSetup.append(own);
            s.pageSetups.append(own ? project.GetPageSetup(p) : PageSetup());
        }
        // The record of the step holds the project-wide stock, whatever page
        // is current.
        CopySetupToCnc(s.base, s.cnc);
        return s;
    }
};

} // namespace

void ProjectSetup::ApplyWithUndo()
{
    Project* project = theApp.project;
    if (!project) return;
    const SetupSnapshot before = SetupSnapshot::Take(*project);
    ApplyToProject();
    const SetupSnapshot after = SetupSnapshot::Take(*project);

    UndoManager* history = theApp.undoManager;
    if (!history) return;
    history->BeginGroup();
    if (!SameSetupValues(before.base, after.base) || before.deviceName != after.deviceName)
        history->Push(new UndoChangeCncBaseSetup(before.cnc, before.deviceName, after.cnc, after.deviceName,
            before.device, before.deviceDefaults, after.device, after.deviceDefaults));
    const int pages = std::min(before.ownSetup.size(), after.ownSetup.size());
    for (int p = 0; p < pages; ++p) {
        const bool wasOwn = before.ownSetup.at(p);
        const bool isOwn = after.ownSetup.at(p);
        if (wasOwn == isOwn && (!wasOwn || SameSetupValues(before.pageSetups.at(p), after.pageSetups.at(p))))
            continue;
        history->Push(
            new UndoChangeCncPageOverride(p, wasOwn, before.pageSetups.at(p), isOwn, after.pageSetups.at(p)));
    }
    history->SetGroupName(tr("Project Setup"));
    history->EndGroup();
}

void ProjectSetup::on_buttonBox_accepted()
{
    if (openedFile) return;
    if (editMode) {
        StoreValues(CurrentPageIndex());
        ApplyWithUndo();
        return;
    }
    ProjectSetupHost* host = ProjectSetupHost::instance();
    if (!host || !host->CloseProject()) return;
    // Read before the new project replaces the one the form was filled from.
    const PageSetup values = ReadForm();
    host->NewProject();
    LoadFromProject();
    // The new project takes what the form shows, also where that equals
    // the placeholders the form started from.
    projectDefaults = values;
    ApplyToProject();
}

// ---- Opening a file instead.

void ProjectSetup::on_openFileButton_clicked()
{
    ProjectSetupHost* host = ProjectSetupHost::instance();
    if (!host || !host->OpenProjectFile()) return;
    openedFile = true;
    accept();
}

void ProjectSetup::OpenInstead(const std::function<bool()>& open)
{
    if (!open()) return;
    openedFile = true;
    accept();
}

void ProjectSetup::OpenRecent(QListWidgetItem* item)
{
    if (!item) return;
    const QString path = item->toolTip();
    if (!QFileInfo::exists(path)) {
        if (theApp.theme) item->setForeground(theApp.theme->color(SuccessLine));
        return;
    }
    ProjectSetupHost* host = ProjectSetupHost::instance();
    // A file that did not open (another window has it) leaves the set-up.
    if (!host || !host->LoadProject(path)) return;
    openedFile = true;
    accept();
}

void ProjectSetup::on_lwRecents_itemDoubleClicked(QListWidgetItem* item)
{
    OpenRecent(item);
}

void ProjectSetup::on_lwTemplates_itemDoubleClicked(QListWidgetItem* item)
{
    OpenRecent(item);
}

void ProjectSetup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!firstShow) return;
    firstShow = false;
    const Preferences* prefs = theApp.preferences;
    if (!prefs) return;
    const auto fill = [](QListWidget* list, const QStringList& paths, const QString& extension) {
        for (const QString& path : paths) {
            auto* item = new QListWidgetItem(recentName(path, extension), list);
            item->setToolTip(path);
        }
    };
    fill(ui->lwRecents, prefs->RecentFiles, QStringLiteral(".qnpj"));
    fill(ui->lwTemplates, prefs->RecentTemplates, QStringLiteral(".qnt"));
}

void ProjectSetup::reject()
{
    const WorkArea::Size stock = theApp.workArea.stockSize;
    if (editMode || (stock.width > 0 && stock.height > 0)) {
        QDialog::reject();
        return;
    }
    // Before any project was set up, cancelling ends the program.
    if (ShowWarning(tr("Confirm cancel?"),
            tr("Are you sure you want to cancel project setup? This will close %1").arg(ProductName), true,
            false, this))
        QDialog::reject();
}
