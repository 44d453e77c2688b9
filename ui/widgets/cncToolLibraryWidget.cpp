#include "ui/widgets/cncToolLibraryWidget.h"

#include "app/NormalizePath.h"
#include "app/PixelHelpers.h"
#include "app/Preferences.h"
#include "app/SettingsPaths.h"
#include "app/UiStyle.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/FitWidgetOnScreen.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "ui/widgets/ToolTreeItem.h"
#include "ui/widgets/UiWidgetsResources.h"
#include "ui_cncToolLibraryWidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>

namespace {

// Queued focus changes name the old and new widget.
const int widgetPointerMetaType = qRegisterMetaType<QWidget*>("QWidget*");

cncToolLibrary& library()
{
    return *theApp.toolLibrary;
}

UiStyle& uiStyle()
{
    return theApp.uiStyle ? *theApp.uiStyle : UiStyle::global();
}

} // namespace

cncToolLibraryWidget::cncToolLibraryWidget(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::cncToolLibraryWidget>())
{
    (void)widgetPointerMetaType;
    InitUiWidgetsResources();
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    libraryAtOpen.CopyFrom(library());
    deviceAtOpen = theApp.currentDevice;
    if (deviceAtOpen) deviceLibraryPathAtOpen = deviceAtOpen->LastDevLibraryPath;

    if (VendorEditFileExists()) {
        ui->pbRemoveLibrary->setText(tr("Remove Library"));
        ui->pbRemoveLibrary->setToolTip(
            tr("Remove the selected library from the vendor bundle. Devices linked to it "
               "are saved without a library. The file is not deleted."));
    }

    setToolUnits(true);
    struct Range
    {
        QNumEntry* field;
        float metricMax;
        float inchMax;
    };
    const Range ranges[] = {
        { ui->sbToolDiameter, 100, 4 },
        { ui->sbFluteLength, 200, 8 },
        { ui->sbRadius, 50, 2 },
        { ui->sbTipDiameter, 100, 4 },
        { ui->sbTipLength, 100, 4 },
        { ui->sbStepover, 100, 4 },
        { ui->sbPassDepth, 100, 4 },
    };
    for (const Range& r : ranges) {
        r.field->setMinMax(0, r.metricMax, 1, 3, UnitMillimetres);
        r.field->setMinMax(0, r.inchMax, 0.0625f, 5, UnitInches);
    }
    ui->pbApplyChanges->hide();
    ui->pbCancelChanges->hide();
    ui->cbToolType->clear();
    for (int kind = 0; kind < ToolKindCount; ++kind)
        ui->cbToolType->addItem(cncToolDef::KindDisplayName(kind));

    QTreeWidget* tree = ui->tvTools;
    connect(tree, &QTreeWidget::currentItemChanged, this, &cncToolLibraryWidget::onTvToolsCurrentItemChanged);
    connect(tree, &QTreeWidget::itemChanged, this, &cncToolLibraryWidget::onTvToolsItemChanged);
    connect(
        tree, &QTreeWidget::itemSelectionChanged, this, &cncToolLibraryWidget::onTvToolsItemSelectionChanged);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, &cncToolLibraryWidget::onTvToolsItemDoubleClicked);
    connect(tree, &QTreeWidget::itemExpanded, this, &cncToolLibraryWidget::onTvToolsItemExpanded);
    connect(tree, &QTreeWidget::itemCollapsed, this, &cncToolLibraryWidget::onTvToolsItemCollapsed);
    connect(ui->pbApplyChanges, &QPushButton::clicked, this, &cncToolLibraryWidget::onPbApplyChangesClicked);
    connect(
        ui->pbCancelChanges, &QPushButton::clicked, this, &cncToolLibraryWidget::onPbCancelChangesClicked);
    connect(ui->pbNewLibrary, &QPushButton::clicked, this, &cncToolLibraryWidget::onPbNewLibraryClicked);
    connect(ui->pbLoadLibrary, &QPushButton::clicked, this, &cncToolLibraryWidget::onPbLoadLibraryClicked);
    connect(
        ui->pbRemoveLibrary, &QPushButton::clicked, this, &cncToolLibraryWidget::onPbRemoveLibraryClicked);
    connect(ui->pbToolAdd, &QToolButton::clicked, this, &cncToolLibraryWidget::onPbToolAddClicked);
    connect(ui->pbCategoryAdd, &QToolButton::clicked, this, &cncToolLibraryWidget::onPbCategoryAddClicked);
    connect(ui->pbEdit, &QToolButton::clicked, this, &cncToolLibraryWidget::onPbEditClicked);
    connect(ui->pbToolDelete, &QToolButton::clicked, this, &cncToolLibraryWidget::onPbToolDeleteClicked);
    connect(ui->pbToolCopy, &QToolButton::clicked, this, &cncToolLibraryWidget::onPbToolCopyClicked);
    connect(ui->sbToolDiameter, &QNumEntry::editingFinished, this,
        &cncToolLibraryWidget::onSbToolDiameterEditingFinished);
    connect(ui->sbFluteLength, &QNumEntry::editingFinished, this,
        &cncToolLibraryWidget::onSbFluteLengthEditingFinished);
    connect(
        ui->sbRadius, &QNumEntry::editingFinished, this, &cncToolLibraryWidget::onSbRadiusEditingFinished);
    connect(ui->sbTipDiameter, &QNumEntry::editingFinished, this,
        &cncToolLibraryWidget::onSbTipDiameterEditingFinished);
    connect(ui->sbTipLength, &QNumEntry::editingFinished, this,
        &cncToolLibraryWidget::onSbTipLengthEditingFinished);
    connect(ui->sbStepover, &QNumEntry::editingFinished, this,
        &cncToolLibraryWidget::onSbStepoverEditingFinished);
    connect(ui->sbIncludedAngle, &QDoubleSpinBox::textChanged, this,
        &cncToolLibraryWidget::onSbIncludedAngleTextChanged);
    connect(ui->cbToolType, &QComboBox::currentTextChanged, this,
        &cncToolLibraryWidget::onCbToolTypeCurrentTextChanged);
    connect(ui->cbToolType, &QComboBox::highlighted, this, &cncToolLibraryWidget::onCbToolTypeHighlighted);
    connect(ui->cbToolType, &QComboBox::currentIndexChanged, this,
        &cncToolLibraryWidget::onCbToolTypeCurrentIndexChanged);
    connect(ui->cbToolUnits, &QComboBox::currentIndexChanged, this,
        &cncToolLibraryWidget::onCbToolUnitsCurrentIndexChanged);
    connect(this, &QDialog::finished, this, &cncToolLibraryWidget::onCncToolLibraryWidgetFinished);
    connect(ui->sbStepoverPercent, &QDoubleSpinBox::valueChanged, this,
        &cncToolLibraryWidget::onSbStepoverPercentValueChanged);
    for (QDoubleSpinBox* spin : { ui->sbSpindleSpeed, ui->sbFeedRate, ui->sbPlungeRate })
        connect(spin, &QDoubleSpinBox::valueChanged, this, &cncToolLibraryWidget::onFeedsAndSpeedsChanged);
    connect(ui->sbFluteCount, &QSpinBox::valueChanged, this, &cncToolLibraryWidget::onFeedsAndSpeedsChanged);
    connect(qApp, &QApplication::focusChanged, this, &cncToolLibraryWidget::onDimensionFocusChanged);
    connect(ui->tvTools, &ToolTreeWidget::itemMoved, this, &cncToolLibraryWidget::on_toolItemMoved);
    connect(ui->pbURL, &QPushButton::clicked, this, &cncToolLibraryWidget::on_OpenToolSpecURL);

    createValidityIcons();
    populateLibraryChoice();
    setEditState(false);
}

cncToolLibraryWidget::~cncToolLibraryWidget()
{
    // The dialog hides as it goes, which moves the focus; this part of it is gone by then.
    disconnect(qApp, nullptr, this, nullptr);
}

void cncToolLibraryWidget::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!firstShowPending) return;
    cncToolLibrary& lib = library();
    // The file may have gone since it was chosen: the dialog then opens on an empty library.
    if (!lib.path.isEmpty() && !QFileInfo::exists(lib.path)) lib.Clear();
    setEditState(false);
    setWindowTitle(manageMode ? tr("Manage Tool Library") : tr("Select Tool from Library"));
    const int line = QFontMetrics(ui->tvTools->font()).height();
    ui->tvTools->setIconSize(QSize(line, line));
    applyToolButtonSize();
    buildToolTree();
    restoreDialogLayout();
    if (initialItem) {
        ui->tvTools->scrollToItem(initialItem);
        ui->tvTools->setFocus();
        ui->tvTools->setCurrentItem(initialItem);
    }
    ui->lblChipLoadVal->setMinimumHeight(ui->sbFeedRate->height());
    ui->lblSpindleAdvanceVal->setMinimumHeight(ui->sbFeedRate->height());
    FitWidgetOnScreen(this, true);
    firstShowPending = false;
    updateToolImage();
}

void cncToolLibraryWidget::applyToolButtonSize()
{
    const int step = theApp.preferences ? theApp.preferences->ToolButtonSize : 2;
    const QSize icon = uiStyle().iconSizeForStep(step, false);
    for (QToolButton* button :
        { ui->pbToolAdd, ui->pbCategoryAdd, ui->pbEdit, ui->pbToolCopy, ui->pbToolDelete }) {
        button->setIconSize(icon);
        button->setMinimumSize(icon + QSize(8, 8));
    }
}

void cncToolLibraryWidget::restoreDialogLayout()
{
    const Preferences* prefs = theApp.preferences;
    const double ratio = devicePixelRatioF();
    const float sizeX = prefs ? prefs->ToolLibSizeX : -1.0f;
    const float sizeY = prefs ? prefs->ToolLibSizeY : -1.0f;
    dialogSize.setWidth(sizeX > 0 ? sizeX / ratio : baseSize().width());
    dialogSize.setHeight(sizeY > 0 ? sizeY / ratio : sizeHint().height());

    const auto width
        = [ratio](int stored, int fallback) { return stored >= 1 ? int(stored / ratio) : fallback; };
    const QList<int> columns {
        width(prefs ? prefs->ToolLibListWidth : -1, ui->gbTools->baseSize().width()),
        width(prefs ? prefs->ToolLibPropsWidth : -1, ui->gbToolProperties->baseSize().width()),
        width(prefs ? prefs->ToolLibRenderWidth : -1, ui->lToolImage->baseSize().width()),
    };

    {
        const QSignalBlocker blocker(this);
        QRect g = geometry();
        g.setSize(dialogSize.toSize());
        // Tall enough to show the whole property panel, as far as the screen allows.
        if (const QScreen* s = screen()) {
            const int fitting = height() + s->availableGeometry().height() - frameGeometry().height();
            const int wanted = std::min(ui->vloScrollToolProperties->sizeHint().height(), fitting);
            if (g.height() < wanted) g.setHeight(wanted);
        }
        setGeometry(g);
    }
    ui->scrlToolProperties->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    splitterSizes = columns;
    const QSignalBlocker blocker(ui->splitToolColumns);
    ui->splitToolColumns->setSizes(columns);
}

void cncToolLibraryWidget::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    dialogSize = size();
    splitterSizes = ui->splitToolColumns->sizes();
    if (!loadingEditor) updateToolImage();
}

void cncToolLibraryWidget::on_splitToolColumns_splitterMoved(int, int)
{
    dialogSize = size();
    splitterSizes = ui->splitToolColumns->sizes();
    if (!loadingEditor) updateToolImage();
}

void cncToolLibraryWidget::closeEvent(QCloseEvent* event)
{
    closedByWindow = true;
    QDialog::closeEvent(event);
}

void cncToolLibraryWidget::onCncToolLibraryWidgetFinished(int)
{
    if (result() == QDialog::Accepted || closedByWindow) {
        keepChanges();
        if (Preferences* prefs = theApp.preferences) {
            const double ratio = devicePixelRatioF();
            prefs->ToolLibSizeX = float(dialogSize.width() * ratio);
            prefs->ToolLibSizeY = float(dialogSize.height() * ratio);
            if (splitterSizes.size() == 3) {
                prefs->ToolLibListWidth = int(splitterSizes.at(0) * ratio);
                prefs->ToolLibPropsWidth = int(splitterSizes.at(1) * ratio);
                prefs->ToolLibRenderWidth = int(splitterSizes.at(2) * ratio);
            }
            const cncToolLibrary& lib = library();
            if (!lib.path.isEmpty() && NormalizePath(lib.path) != prefs->LastLibraryPath) {
                prefs->LastLibraryPath = NormalizePath(lib.path);
                sendLaserEvent(LE_UNITS_CHANGED);
            }
        }
    } else {
        rollBack();
    }
    removedLibraryPaths.clear();
}

void cncToolLibraryWidget::keepModifiedLibrary()
{
    const cncToolLibrary& lib = library();
    if (!lib.modified || lib.path.isEmpty()) return;
    pendingLibraries[NormalizePath(lib.path)].CopyFrom(lib);
}

bool cncToolLibraryWidget::switchToLibrary(const QString& path)
{
    cncToolLibrary& lib = library();
    const auto kept = path.isEmpty() ? pendingLibraries.end() : pendingLibraries.find(NormalizePath(path));
    if (kept == pendingLibraries.end()) return lib.Load(path);
    lib.CopyFrom(kept->second);
    pendingLibraries.erase(kept);
    return true;
}

void cncToolLibraryWidget::keepChanges()
{
    cncToolLibrary& lib = library();
    const QString current = lib.path.isEmpty() ? QString() : NormalizePath(lib.path);
    bool changed = !editedProjectTools.isEmpty();
    QStringList failures;
    for (auto& [path, kept] : pendingLibraries) {
        if (path == current) continue; // the application library holds the newer state
        changed = true;
        QString error;
        if (!kept.Save(&error)) failures << QStringLiteral("%1: %2").arg(path, error);
    }
    if (lib.modified) {
        changed = true;
        QString error;
        if (!lib.Save(&error)) failures << QStringLiteral("%1: %2").arg(lib.path, error);
    }
    if (changed) lib.PushProjectToolsToOperations();
    pendingLibraries.clear();
    editedProjectTools.clear();
    if (!failures.isEmpty())
        ShowWarning(tr("Save Tool Library"),
            tr("These tool libraries could not be saved:\n%1").arg(failures.join(QLatin1Char('\n'))), false,
            false, this);
}

void cncToolLibraryWidget::rollBack()
{
    cncToolLibrary& lib = library();
    // Nothing reached a file in this dialog but new, empty libraries, so the
    // library it was opened with is the state to return to.
    lib.CopyFrom(libraryAtOpen);
    lib.CollectProjectTools();
    pendingLibraries.clear();
    editedProjectTools.clear();
    if (Preferences* prefs = theApp.preferences) {
        for (const QString& path : std::as_const(removedLibraryPaths))
            AddRecentPath(prefs->ToolLibraries, path);
        if (deviceAtOpen && prefs->DeviceList.contains(deviceAtOpen))
            deviceAtOpen->LastDevLibraryPath = deviceLibraryPathAtOpen;
    }
}

void cncToolLibraryWidget::setEditState(bool editing)
{
    qDebug() << "Set Edit State: " << editing;
    ui->gbFeedsAndSpeeds->setEnabled(editing);
    const QString sheet
        = editing ? QString() : uiStyle().styleSheet(QStringLiteral("ToolLibPropertyDisabled"));
    if (!editing) {
        if (auto* kinds = qobject_cast<QStandardItemModel*>(ui->cbToolType->model()))
            for (int row = 0; row < kinds->rowCount(); ++row)
                kinds->item(row)->setEnabled(true);
    }
    ui->tvTools->setDragEnabled(!editing && currentItemType == ToolTreeItem::Tool && !selectedIsProjectTool);

    for (QComboBox* combo : { ui->cbToolType, ui->cbToolUnits }) {
        combo->setEnabled(editing);
        combo->setFrame(editing);
        combo->setStyleSheet(sheet);
    }
    for (QLineEdit* line : { ui->leName, ui->leVendor, ui->leToolSpecURL }) {
        line->setReadOnly(!editing);
        line->setFrame(editing);
        line->setStyleSheet(sheet);
    }
    ui->teNotes->setReadOnly(!editing);
    ui->teNotes->setFrameShape(editing ? QFrame::NoFrame : QFrame::StyledPanel);
    ui->teNotes->setStyleSheet(sheet);
    const QList<QAbstractSpinBox*> spins { ui->sbToolNumber, ui->sbToolDiameter, ui->sbFluteLength,
        ui->sbFluteCount, ui->sbRadius, ui->sbTipDiameter, ui->sbIncludedAngle, ui->sbTipLength,
        ui->sbPassDepth, ui->sbStepover, ui->sbStepoverPercent };
    for (QAbstractSpinBox* spin : spins) {
        spin->setReadOnly(!editing);
        spin->setButtonSymbols(editing ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
        spin->setFrame(editing);
        spin->setStyleSheet(sheet);
    }
    ui->pbURL->setVisible(!editing && ui->leToolSpecURL->text().size() > 3);
    updateOkButton();
}

void cncToolLibraryWidget::updateOkButton()
{
    bool enabled = false;
    if (!editedItem) {
        enabled = manageMode
            || (ToolTreeItem::kindOf(ui->tvTools->currentItem()) == ToolTreeItem::Tool
                && !selectedToolGuid.isEmpty() && !isExcluded(selectedTool.type));
    }
    if (QPushButton* ok = ui->btnBox->button(QDialogButtonBox::Ok)) ok->setEnabled(enabled);
}
