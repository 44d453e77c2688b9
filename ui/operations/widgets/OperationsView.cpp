/*
 * Shows the project's operations as a list and lets the user create, edit, order and delete them
 * and set their depths. Changes mostly go one way: a button or field pushes an undo command or
 * calls a helper, and the list follows when an event reaches handleLaserEvent. Rows leave out some
 * operations on a reload, so a row number is not a registry index and must be converted before it
 * goes into a command. One handler, on_tvOperations_itemSelectionChanged, refreshes the buttons,
 * depth fields and link marks, and is called by hand wherever the tree's signals were blocked. The
 * host supplies the selected shapes, job runs and tool modes, and may be absent.
 */
#include "ui/operations/widgets/OperationsView.h"

#include "ui_OperationsView.h"

#include "CoreGui/laser/Protocol.h"
#include "app/Core_Theme.h"
#include "app/DebugLog.h"
#include "app/ImageUtils.h"
#include "app/PixelHelpers.h"
#include "app/widgets/CutCheckBox.h"
#include "app/widgets/MessageBoxes.h"
#include "cnc/CutSetting.h"
#include "cnc/Cut_Cnc.h"
#include "cnc/Cut_Drill.h"
#include "cnc/Cut_VCarve.h"
#include "cnc/OperationType.h"
#include "cnc/undo/UndoAddCutOperation.h"
#include "cnc/undo/UndoAddLinkedCutOperation.h"
#include "cnc/undo/UndoChangeOperationFinalDepth.h"
#include "cnc/undo/UndoChangeOperationMaxDepth.h"
#include "cnc/undo/UndoChangeOperationOrder.h"
#include "cnc/undo/UndoChangeOperationStartDepth.h"
#include "controls/NumberText.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "project/Project.h"
#include "ui/operations/CreateOperation.h"
#include "ui/operations/InlayAssistantBuild.h"
#include "ui/operations/OperationEditing.h"
#include "ui/operations/OperationEditorRules.h"
#include "ui/operations/OperationsViewHost.h"
#include "ui/operations/widgets/CNCOperationDialog.h"
#include "ui/operations/widgets/VCarveInlayWizard.h"
#include "ui/widgets/cncToolLibraryWidget.h"
#include "undo/UndoManager.h"

#include <QCursor>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>

#include <iterator>
#include <memory>

namespace {

// Index into the icons of each operation type 0..18.
constexpr int typeIconIndex[] = { 2, 0, 1, 4, 5, 3, 6, 7, 11, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18 };
// Index 19 is the last entry of iconFiles. Index 20 exists only in typeIcons, where
// LoadOperationIcons appends the critical icon after the 20 files, so adding a file means moving
// both numbers.
constexpr int WarningIcon = 19;
constexpr int CriticalIcon = 20;

// The icon files in icon-index order.
const char* const iconFiles[] = {
    ":/res/icons/icoOperation-Pocket-128.png",
    ":/res/icons/icoOperation-RestPocket-128.png",
    ":/res/icons/icoOperation-Profile-128.png",
    ":/res/icons/icoOperation-Chamfer-128.png",
    ":/res/icons/icoOperation-Drill-128.png",
    ":/res/icons/icoOperation-DogBoneSlot-128.png",
    ":/res/icons/icoOperation-InlayFemale-128.png",
    ":/res/icons/icoOperation-InlayMale-128.png",
    ":/res/icons/icoOperation-Surface-128.png",
    ":/res/icons/icoOperation-Face-128.png",
    ":/res/icons/icoOperation-Bore-128.png",
    ":/res/icons/icoOperation-Flute-128.png",
    ":/res/icons/iconOperation3DReliefFinish.png",
    ":/res/icons/icoOperation3DReliefRough.png",
    ":/res/icons/iconOperationTexturing.png",
    ":/res/icons/icoOperation-VCarving.png",
    ":/res/icons/icoOperation3DReliefRough.png",
    ":/res/icons/icoOperation-VCarving.png",
    ":/res/icons/icoOperation-VCarving.png",
    ":/res/icons/icoAlertWarning64.png",
};
const char* const criticalIconFile = ":/res/icons/icoAlertCritical64.png";

// Tool modes of the design view the panel switches to.
constexpr int SelectToolMode = 1;
constexpr int TroubleshootToolMode = 28;
constexpr int ToolpathViewerMode = 37;
// Job runs the panel asks for.
constexpr int JobModeSave = 3;
constexpr int JobModePreview = 4;

// A negative share marks a depth that is not given in percent. The small margin above 100 lets a
// full share through even if float rounding pushed it slightly over.
bool IsPercentage(float value)
{
    return value >= 0.0f && value <= 100.001f;
}

CutRegistry* Registry()
{
    return theApp.cutRegistry;
}

QString OnOff(bool on)
{
    return on ? QCoreApplication::translate("OperationsView", "On")
              : QCoreApplication::translate("OperationsView", "Off");
}

} // namespace

// Sets up the form, then the empty list, the units and the icons. All of it has to work without a
// host, since setHost can only be called later.
OperationsView::OperationsView(QWidget* parent)
    : QDockWidget(parent)
    , ui(std::make_unique<Ui::OperationsView>())
{
    // Every dialog of this panel is run through this member, so a caller can replace it and answer
    // without showing a window.
    runDialog = [](QDialog& dialog) { return dialog.exec(); };
    ui->setupUi(this);
    // The tree asks this object through allowMove whether a dragged row may be dropped at a place.
    ui->tvOperations->moveCallback = this;
    // Each field gets two ranges, one per unit: up to 300 in steps of 1 with 2 decimals, and up to
    // 12 in steps of 0.0625 with 5 decimals, enough to show a sixteenth such as 0.0625 exactly.
    for (QNumEntry* entry : { ui->sbStartDepth, ui->sbFinalDepth }) {
        entry->setMinMax(0.0f, 300.0f, 1.0f, 2, 0);
        entry->setMinMax(0.0f, 12.0f, 0.0625f, 5, 1);
        // A depth typed with "%" stays a share of the stock.
        entry->rewritePercentAsValue = false;
    }
    updating = false;
    ResetList();
    UpdateDepthUnits();
    LoadOperationIcons();
    // A selection the user changes in the tree repaints the design view's
    // highlight of the selected operation.
    connect(ui->tvOperations, &QTreeWidget::itemSelectionChanged, this, [] { postLaserEvent(LE_REDRAW); });
    sizedButtons
        = { ui->pbPreview, ui->pbAddShapes, ui->pbAssignShapes, ui->pbRemoveShapes, ui->pbSelectShapes,
              ui->pbAddTabs, ui->pbEditTools, ui->pbIncOrder, ui->pbDecOrder, ui->pbDelete, ui->pbDuplicate };
    SetupClipboard();
}

OperationsView::~OperationsView() = default;

// The host supplies the shape selection and tells which jobs and tools are available, so the
// buttons are worked out again as soon as it changes.
void OperationsView::setHost(OperationsViewHost* host)
{
    m_host = host;
    on_tvOperations_itemSelectionChanged();
}

// Returns true for events it has dealt with and false for all others. For the three events about a
// single operation, arg must be a CutSetting pointer; the other events leave it unread.
bool OperationsView::handleLaserEvent(unsigned type, void* arg)
{
    switch (type) {
    case LE_PROJECT_REPLACED:
    case LE_OPERATIONS_RELOAD:
        Reload();
        return true;
    case LE_SELECTION_CHANGED:
        on_tvOperations_itemSelectionChanged();
        return true;
    case LE_OPERATION_CHANGED:
        OperationChanged(static_cast<CutSetting*>(arg));
        return true;
    case LE_OPERATION_ADDED:
        OperationAdded(static_cast<CutSetting*>(arg));
        return true;
    case LE_OPERATION_REMOVED:
        OperationRemoved(static_cast<CutSetting*>(arg));
        return true;
    default:
        return false;
    }
}

// Fills typeIcons so that its positions agree with typeIconIndex, WarningIcon and CriticalIcon.
// The order of appending therefore matters, and the critical icon must come last.
void OperationsView::LoadOperationIcons()
{
    typeIcons.clear();
    for (const char* file : iconFiles)
        typeIcons.append(QIcon(QLatin1String(file)));
    const qreal ratio = devicePixelRatioF();
    QPixmap critical
        = QPixmap(QLatin1String(criticalIconFile))
              .scaled(toDeviceSize(QSize(16, 16), ratio), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The picture was scaled in device pixels. Giving it the screen's ratio makes it count as 16
    // by 16 logical pixels again; otherwise it would be drawn too large on a high-density screen.
    critical.setDevicePixelRatio(ratio);
    if (theApp.theme && theApp.theme->colorScheme() == Core_Theme::Dark)
        critical = InvertPixmapLightness(critical);
    typeIcons.append(QIcon(critical));
}

// For callers without a view, such as the export panel: it builds the icon from its file and needs
// no loaded list. Type 0 maps to index 2, the profile icon, and type 1 to index 0, the pocket
// icon. A type outside 0 to 18 gives a null icon.
QIcon OperationsView::TypeIcon(int type)
{
    if (type < 0 || type >= int(std::size(typeIconIndex))) return QIcon();
    return QIcon(QLatin1String(iconFiles[typeIconIndex[type]]));
}

// The same mapping as TypeIcon, but taken from the icons already loaded by this view.
QIcon OperationsView::IconForType(int type) const
{
    if (type < 0 || type >= int(std::size(typeIconIndex))) return QIcon();
    return typeIcons.value(typeIconIndex[type]);
}

void OperationsView::ResetList()
{
    QTreeWidget* tree = ui->tvOperations;
    tree->setStyleSheet(QStringLiteral(
        "QCheckBox{ min-height: 1.5em; }\nQCheckBox::indicator { width: 22px; height: 20px; }\n"));
    tree->clear();
    tree->setHeaderLabels({ QCoreApplication::translate("QObject", "Operation"),
        QCoreApplication::translate("QObject", "Mode", "cut type"),
        QCoreApplication::translate("QObject", "Tool", "tool description"),
        QCoreApplication::translate("QObject", "Output", "enable layer output?"),
        QCoreApplication::translate("QObject", "Vacuum", "enable vacuum?"),
        QCoreApplication::translate("QObject", "Coolant", "enable coolant?") });
    const int widths[] = { 180, 80, 140, 60, 60, 60 };
    for (int column = 0; column < 6; ++column)
        tree->setColumnWidth(column, widths[column]);
    UpdateColumns();
    on_tvOperations_itemSelectionChanged();
}

// A column is shown only if the protocol has both an on and an off command for it, since a device
// that lacks one of them cannot switch the function. Without a protocol both columns stay visible.
void OperationsView::UpdateColumns()
{
    QTreeWidget* tree = ui->tvOperations;
    Protocol* protocol = theApp.protocol;
    if (!protocol) {
        tree->setColumnHidden(4, false);
        tree->setColumnHidden(5, false);
        return;
    }
    tree->setColumnHidden(4, protocol->VacuumOffCommand().isEmpty() || protocol->VacuumOnCommand().isEmpty());
    tree->setColumnHidden(
        5, protocol->CoolantOffCommand().isEmpty() || protocol->CoolantOnCommand().isEmpty());
}

// Returns -1 for an operation the registry does not hold, and also if there is no registry. The
// cast only serves the search in a list of non-const pointers; nothing is changed.
int OperationsView::RegistryIndex(const CutSetting* operation) const
{
    CutRegistry* registry = Registry();
    return registry ? int(registry->Cuts().indexOf(const_cast<CutSetting*>(operation))) : -1;
}

// Example: the registry holds A, B, C and D, and B has no row. For D, index 3, the rows of A and C
// lie before it, so the result is 2 and not 3.
int OperationsView::RowForRegistryIndex(int index) const
{
    // Rows that are left out (inlay kinds of a reload) hold no place, so the
    // row of a registry position is the number of listed operations before it.
    int row = 0;
    QTreeWidget* tree = ui->tvOperations;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        auto* item = static_cast<CutSettingTreeItem*>(tree->topLevelItem(i));
        if (RegistryIndex(item->operation) < index) ++row;
    }
    return row;
}

QList<CutSetting*> OperationsView::RowOperations() const
{
    QList<CutSetting*> rows;
    QTreeWidget* tree = ui->tvOperations;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        rows.append(static_cast<CutSettingTreeItem*>(tree->topLevelItem(i))->operation);
    return rows;
}

// Compares pointers only and never looks into the operation it is given. Returns null for a null
// operation or one that has no row.
CutSettingTreeItem* OperationsView::ItemFor(const CutSetting* operation) const
{
    if (!operation) return nullptr;
    QTreeWidget* tree = ui->tvOperations;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        auto* item = static_cast<CutSettingTreeItem*>(tree->topLevelItem(i));
        if (item->operation == operation) return item;
    }
    return nullptr;
}

// Adds one row at the place that fits the registry's order. The operation must be in the registry
// already, or nothing is added. The output column gets a real check box, while vacuum and coolant
// are plain text.
void OperationsView::AddItem(CutSetting* operation, bool select)
{
    if (!operation) {
        qDebug() << "aborting attempt to add null cut setting";
        return;
    }
    const int index = RegistryIndex(operation);
    if (index < 0) return;
    auto* item = new CutSettingTreeItem(operation);
    item->setText(0, operation->name);
    item->setText(1, CutSetting::TypeDisplayName(operation->GetType()));
    const QString tool = operation->ToolDef.DisplayName();
    item->setText(2, tool);
    item->setToolTip(2, tool);
    item->setData(0, Qt::UserRole, QVariant::fromValue(qint64(reinterpret_cast<quintptr>(operation))));
    UpdateItemIcon(item);

    QTreeWidget* tree = ui->tvOperations;
    // The item must be in the tree before setItemWidget is called for it further down, and before
    // it can become the current item.
    tree->insertTopLevelItem(RowForRegistryIndex(index), item);

    auto* container = new QWidget;
    auto* layout = new QHBoxLayout(container);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->setContentsMargins(6, 0, 6, 0);
    auto* box = new CutCheckBox(item, CutCheckBox::OutputColumn, container);
    box->setFocusPolicy(Qt::NoFocus);
    box->setText(QString());
    box->setToolTip(tr("Enable/Disable sending this layer to the cnc"));
    // The flag is up while the code sets the box, to tell this change from a click by the user.
    box->updating = true;
    box->setChecked(operation->doOutput);
    box->updating = false;
    layout->addWidget(box);
    tree->setItemWidget(item, CutCheckBox::OutputColumn, container);

    item->setText(4, OnOff(operation->vacuum));
    item->setText(5, OnOff(operation->coolant));
    if (select) tree->setCurrentItem(item);
}

// Errors go before warnings, and warnings before the type's own icon. The tooltip lists the
// messages one per line and is emptied when there are none, so old messages do not linger.
void OperationsView::UpdateItemIcon(QTreeWidgetItem* item)
{
    auto* row = static_cast<CutSettingTreeItem*>(item);
    if (!row || !row->operation) return;
    const CutSetting* op = row->operation;
    QIcon icon = IconForType(op->GetType());
    QString tooltip;
    if (!op->messages.errors.isEmpty()) {
        icon = typeIcons.value(CriticalIcon);
        tooltip = op->messages.errors.join(QLatin1Char('\n'));
    } else if (!op->messages.warnings.isEmpty()) {
        icon = typeIcons.value(WarningIcon);
        tooltip = op->messages.warnings.join(QLatin1Char('\n'));
    }
    // With a null icon, as for an unknown type without messages, the row keeps the icon and
    // tooltip it had.
    if (!icon.isNull()) {
        item->setIcon(0, icon);
        item->setToolTip(0, tooltip);
    }
}

void OperationsView::RefreshIcons()
{
    QTreeWidget* tree = ui->tvOperations;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        UpdateItemIcon(tree->topLevelItem(i));
}

// Rebuilds all rows from the registry and tries to keep the selection. The remembered operation is
// only compared by address afterwards, so it simply matches no row if it is gone, for example
// after the project was replaced.
void OperationsView::Reload()
{
    qDebug() << "OP Reload Operations";
    CutSetting* selected = FirstSelectedOperation();
    QTreeWidget* tree = ui->tvOperations;
    {
        // Clearing and refilling would send a selection change while the list is only partly
        // built, so the tree is silent until all rows are there.
        const QSignalBlocker blocker(tree);
        tree->clear();
        if (CutRegistry* registry = Registry())
            for (CutSetting* op : registry->Cuts()) {
                const int type = op->GetType();
                if (type == OpType_FemalePocket || type == OpType_MaleInlay) continue;
                AddItem(op, op == selected);
            }
    }
    if (CutSettingTreeItem* item = ItemFor(selected)) item->setSelected(true);
    UpdateColumns();
    // Called directly because the signals sent during the rebuild were blocked.
    on_tvOperations_itemSelectionChanged();
}

// The new row becomes the selected one, so its depths can be edited right away.
void OperationsView::OperationAdded(CutSetting* operation)
{
    AddItem(operation, true);
    on_tvOperations_itemSelectionChanged();
}

// Finds the row by address alone, so the removed operation itself is not read here. An operation
// without a row, such as one left out by a reload, is ignored.
void OperationsView::OperationRemoved(CutSetting* operation)
{
    CutSettingTreeItem* item = ItemFor(operation);
    if (!item) return;
    QTreeWidget* tree = ui->tvOperations;
    {
        // The selection changes while the row goes; the handler runs once
        // it is gone, never on a row half destroyed.
        const QSignalBlocker blocker(tree);
        // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
        delete tree->takeTopLevelItem(tree->indexOfTopLevelItem(item));
    }
    on_tvOperations_itemSelectionChanged();
}

// Updates name, tool and output box of the row in place. The row keeps its position, as a change
// of order is not handled here.
void OperationsView::OperationChanged(CutSetting* operation)
{
    CutSettingTreeItem* item = ItemFor(operation);
    if (!item) return;
    item->setText(0, operation->name);
    const QString tool = operation->ToolDef.DisplayName();
    item->setText(2, tool);
    item->setToolTip(2, tool);
    if (QWidget* container = ui->tvOperations->itemWidget(item, CutCheckBox::OutputColumn))
        if (auto* box = container->findChild<CutCheckBox*>()) {
            box->updating = true;
            box->setChecked(operation->doOutput);
            box->updating = false;
        }
    // The depth fields and buttons show the first selected operation, so only a change to that one
    // requires a refresh.
    if (operation == FirstSelectedOperation()) on_tvOperations_itemSelectionChanged();
}

// Unit types above 1 are shown in inches, the others in millimetres. Only the display changes; the
// operations keep their depths in millimetres.
void OperationsView::UpdateDepthUnits()
{
    const UnitInfo& units = theApp.controlUnits;
    const int mode = units.type > 1 ? UnitInches : UnitMillimetres;
    for (QNumEntry* entry : { ui->sbStartDepth, ui->sbFinalDepth })
        entry->setUnits(mode, QStringLiteral(" %1").arg(units.abbreviation));
}

void OperationsView::SetButtonIconSize(const QSize& size)
{
    // Setting icon sizes and minimum heights causes a new layout, so a call with the current size
    // is dropped.
    if (size == buttonIconSize) return;
    for (QAbstractButton* button : std::as_const(sizedButtons)) {
        button->setMinimumHeight(size.height() + 8);
        button->setIconSize(size);
    }
    buttonIconSize = size;
}

// setChecked does not emit clicked, so the slot that switches the tool mode does not run; the
// caller only makes the button reflect a mode that is already set. The same holds for the
// troubleshoot button below.
void OperationsView::SetViewPathsChecked(bool checked)
{
    ui->pbViewPaths->setChecked(checked);
}

void OperationsView::SetTroubleshootChecked(bool checked)
{
    ui->pbTroubleshoot->setChecked(checked);
}

CutSetting* OperationsView::FirstSelectedOperation() const
{
    const QList<QTreeWidgetItem*> items = ui->tvOperations->selectedItems();
    if (items.isEmpty()) return nullptr;
    return static_cast<CutSettingTreeItem*>(items.first())->operation;
}

// With onlyWhenFocused the operation is returned only if the list or one of the shape buttons has
// the keyboard focus. While the operation editor is open the focus lies in that dialog, so the
// test is skipped.
CutSetting* OperationsView::SelectedOperation(bool onlyWhenFocused) const
{
    if (!onlyWhenFocused || editorOpen) return FirstSelectedOperation();
    for (const QWidget* widget : { static_cast<QWidget*>(ui->tvOperations),
             static_cast<QWidget*>(ui->pbAssignShapes), static_cast<QWidget*>(ui->pbSelectShapes),
             static_cast<QWidget*>(ui->pbAddShapes), static_cast<QWidget*>(ui->pbRemoveShapes) })
        if (widget->hasFocus()) return FirstSelectedOperation();
    return nullptr;
}

QList<Shape*> OperationsView::SelectedShapes() const
{
    return m_host ? m_host->selectedShapes() : QList<Shape*>();
}

// ---- Selection, buttons and depth fields.

void OperationsView::on_tvOperations_itemSelectionChanged()
{
    CutSetting* op = FirstSelectedOperation();
    const int n = int(ui->tvOperations->selectedItems().size());
    const QList<Shape*> selection = SelectedShapes();
    const int shapeCount = int(selection.size());
    const int rows = ui->tvOperations->topLevelItemCount();

    QList<Shape*> shapes;
    int row = -1;
    if (op) {
        if (CutRegistry* registry = Registry()) shapes = registry->ShapesOf(op);
        row = int(RowOperations().indexOf(op));
        // The marks use the first selected operation, even if several rows are selected.
        MarkLinkedItems(op->LinkedOperations());
    }
    bool duplicable = false;
    bool tabsPossible = false;
    if (op && n == 1) {
        // A member of a chain cannot be duplicated on its own; only an operation outside any chain
        // or the chain's primary can.
        duplicable = !op->LinkPrimary() || op->isLinkPrimary;
        // Tabs are offered only if every selected shape belongs to this operation. With no shape
        // selected this stays true, but UpdateHostButtons also asks for a shape count above zero.
        bool allBelong = true;
        for (Shape* shape : selection)
            if (!shapes.contains(shape)) {
                allBelong = false;
                break;
            }
        tabsPossible = allBelong && op->SupportsTabs();
    }
    const bool one = op && n == 1;
    ui->pbSelectShapes->setEnabled(one && !shapes.isEmpty());
    ui->pbAssignShapes->setEnabled(one);
    ui->pbAddShapes->setEnabled(one && shapeCount > 0);
    ui->pbRemoveShapes->setEnabled(one && shapeCount > 0);
    ui->pbDelete->setEnabled(op && n >= 1);
    // Moving needs a neighbour on that side: with 3 rows, row 0 can only go down and row 2 only
    // up. Whether the order rules allow the move is checked on the click.
    ui->pbDecOrder->setEnabled(one && row > 0);
    ui->pbIncOrder->setEnabled(one && row >= 0 && row + 1 < rows);
    ui->pbDuplicate->setEnabled(one && duplicable);
    UpdateHostButtons(one, tabsPossible, shapeCount);

    // Filling the depth fields must not count as an edit. EditDepth returns at once while this
    // flag is set, so no undo step is made for merely showing a value.
    updating = true;
    if (!one) {
        for (QNumEntry* entry : { ui->sbStartDepth, ui->sbFinalDepth }) {
            entry->setEnabled(false);
            entry->setDisplayValue(0.0f);
        }
        ui->lblToolInfo->setText(QString());
        ui->lblToolInfo->setToolTip(QString());
        ui->lblStartLink->setText(QString());
        ui->lblFinalLink->setText(QString());
    } else {
        LoadSelectedOperation(op);
    }
    UpdateLinkActions(op);
    updating = false;
}

// Without a host all four buttons are off, because each of them only passes a request on to it.
void OperationsView::UpdateHostButtons(bool oneSelected, bool tabsPossible, int shapeCount)
{
    const OperationsViewHost* host = m_host;
    ui->pbAddTabs->setEnabled(
        host && host->tabWizardAvailable() && shapeCount > 0 && oneSelected && tabsPossible);
    ui->pbPreview->setEnabled(host && host->jobRequestAvailable(JobModePreview));
    ui->pbViewPaths->setEnabled(host && host->toolModeAvailable(ToolpathViewerMode));
    ui->pbTroubleshoot->setEnabled(host && host->toolModeAvailable(TroubleshootToolMode));
}

// Shows one operation's depths, links and tool. The order matters: the operation's own start depth
// is shown first, a linked owner's depth then replaces it, and the fields are enabled last, after
// every rule has had its say.
void OperationsView::LoadSelectedOperation(CutSetting* op)
{
    // Null for an operation that is not of this class; it has no depths to show, so both fields
    // start out locked.
    auto* cnc = dynamic_cast<Cut_Cnc*>(op);
    QNumEntry* start = ui->sbStartDepth;
    QNumEntry* final = ui->sbFinalDepth;
    if (const std::optional<float> thickness = OperationEditorRules::StockThickness()) {
        for (QNumEntry* entry : { start, final }) {
            // Tells the fields how much one percent is worth. For 18 mm stock it is 0.18 mm, or
            // about 0.0071 inches. It must be set before a percentage is shown below; without a
            // known thickness the former factors stay.
            entry->percentUnitMm = *thickness / 100.0;
            entry->percentUnitOther = *thickness / 100.0 / 25.4;
        }
    }
    // A depth is stored both as a share and in millimetres, and a valid share wins. With a share
    // of 50 the field shows 50 percent; with -1 it shows the millimetres.
    const auto show = [](QNumEntry* entry, float percent, float millimetres) {
        if (IsPercentage(percent))
            entry->setValue(percent, UnitPercent);
        else
            entry->setValue(millimetres, UnitMillimetres);
    };
    const int type = op->GetType();
    bool startEditable = cnc != nullptr;
    bool finalEditable = cnc != nullptr;
    if (cnc) show(start, cnc->startDepth_pcnt, cnc->startDepth);
    if (type == OpType_Drill && static_cast<Cut_Drill*>(op)->drillEntryType == 2) {
        startEditable = false;
        finalEditable = false;
    } else if (type == OpType_Chamfer) {
        finalEditable = false;
    }

    const auto linkText = [this](const CutSetting* owner) {
        const int position = RegistryIndex(owner);
        // The number counts from 1, so the owner at registry index 2 appears as #3. An owner that
        // is not in the registry appears as #0.
        return tr("From #%0 : %1", "linked from another seting, with index")
            .arg(position < 0 ? 0 : position + 1)
            .arg(owner->name);
    };
    // The owner of a linked value can be the operation itself. Only a different owner locks the
    // field and is named beside it, because the value then has to be changed there.
    const CutSetting* startOwner = op->LinkOwnerOf(QStringLiteral("startDepth"));
    ui->lblStartLink->clear();
    if (startOwner && startOwner != op) {
        if (const auto* ownerCnc = dynamic_cast<const Cut_Cnc*>(startOwner))
            start->setValue(ownerCnc->startDepth, UnitMillimetres);
        startEditable = false;
        ui->lblStartLink->setText(linkText(startOwner));
    }
    const CutSetting* finalOwner = op->LinkOwnerOf(QStringLiteral("finalDepth"));
    const bool finalLinked = finalOwner && finalOwner != op;
    ui->lblFinalLink->clear();
    if (finalLinked) {
        if (const auto* ownerCnc = dynamic_cast<const Cut_Cnc*>(finalOwner))
            final->setValue(ownerCnc->finalDepth, UnitMillimetres);
        finalEditable = false;
        ui->lblFinalLink->setText(linkText(finalOwner));
    }
    // A carving uses this field for its depth limit, so the value comes from maxDepth and can be
    // edited only while the limit is in use. EditDepth makes the same distinction when it stores
    // the value.
    if (type == OpType_VCarve) {
        const auto* vcarve = static_cast<const Cut_VCarve*>(op);
        final->setValue(vcarve->maxDepth, UnitMillimetres);
        finalEditable = vcarve->useMaxDepth;
    } else if (cnc && !finalLinked) {
        // A field that cannot be edited still shows the operation's own depth,
        // never the one of the operation shown before.
        show(final, cnc->finalDepth_pcnt, cnc->finalDepth);
    }
    start->setEnabled(startEditable);
    final->setEnabled(finalEditable);

    const cncToolDef& tool = op->ToolDef;
    QString info;
    if (!tool.name.isEmpty()) info = tool.name + QStringLiteral(": ");
    info += tool.DiameterText(false) + QLatin1Char(' ') + cncToolDef::KindDisplayName(tool.type);
    ui->lblToolInfo->setText(info);
    ui->lblToolInfo->setToolTip(info);
}

// Switches on those linked kinds that the operation's link rules permit. All three are switched
// off first, so an early return leaves nothing enabled from the former selection.
void OperationsView::UpdateLinkActions(CutSetting* op)
{
    ui->actionRest_Pocket->setEnabled(false);
    ui->actionRoughing->setEnabled(false);
    ui->actionVCarveClear->setEnabled(false);
    // Only a chain's primary, or an operation outside any chain, starts a
    // linked operation: a member's own rules would grow the chain from the
    // wrong end.
    if (!op || (op->LinkPrimary() && !op->isLinkPrimary)) return;
    const bool hasMembers = !op->LinkedOperations().isEmpty();
    for (const LinkRule& rule : op->GetLinkRules()) {
        // Once a chain has members, a rule that allows only one offers nothing more.
        // NewLinkedOperation applies the same test before it creates anything.
        if (hasMembers && !rule.allowMultiple) continue;
        if (rule.otherType == OpType_RestPocket) ui->actionRest_Pocket->setEnabled(true);
        if (rule.otherType == OpType_Roughing) ui->actionRoughing->setEnabled(true);
        if (rule.otherType == OpType_VCarveClear) ui->actionVCarveClear->setEnabled(true);
    }
}

// Tints the rows of the given operations and adds "(Link)" to their names. Every row is visited,
// so rows marked for an earlier selection return to their plain name and background.
void OperationsView::MarkLinkedItems(const QList<CutSetting*>& operations)
{
    const QPalette palette = ui->tvOperations->palette();
    const QColor base = palette.color(QPalette::Base);
    const QColor highlight = palette.color(QPalette::Highlight);
    // The tint is five parts background and one part highlight, so text stays readable in light
    // and dark themes. A base of 255 and a highlight of 0 give 1275 / 6, that is 212.
    const QBrush tint(QColor((5 * base.red() + highlight.red()) / 6,
        (5 * base.green() + highlight.green()) / 6, (5 * base.blue() + highlight.blue()) / 6, 255));
    QTreeWidget* tree = ui->tvOperations;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        auto* item = static_cast<CutSettingTreeItem*>(tree->topLevelItem(i));
        const bool linked = operations.contains(item->operation);
        // The text is built from the operation's name and not from the cell, so the suffix cannot
        // pile up over repeated calls.
        const QString text = item->operation->name + (linked ? QStringLiteral(" (Link)") : QString());
        if (item->text(0) != text) item->setText(0, text);
        for (int column = 0; column < 3; ++column)
            item->setBackground(column, linked ? tint : QBrush());
    }
}

void OperationsView::on_sbStartDepth_editingFinished()
{
    EditDepth(true);
}

void OperationsView::on_sbFinalDepth_editingFinished()
{
    EditDepth(false);
}

// Turns a finished edit into an undo step. editingFinished also comes when the field merely loses
// the focus, so an unchanged value returns early and leaves the history alone.
void OperationsView::EditDepth(bool start)
{
    if (updating) return;
    auto* op = dynamic_cast<Cut_Cnc*>(FirstSelectedOperation());
    if (!op) return;
    QNumEntry* entry = start ? ui->sbStartDepth : ui->sbFinalDepth;
    const float millimetres = entry->value(UnitMillimetres, false);
    float percent = entry->value(UnitPercent, false);
    // A share of 120 is cut to 100. A negative one is passed on as it is, since it means that the
    // depth was not given in percent.
    if (percent >= 0.0f) percent = qBound(0.0f, percent, 100.0f);
    UndoManager& history = UndoManager::Instance();
    if (start) {
        if (millimetres == op->startDepth && percent == op->startDepth_pcnt) return;
        history.Push(new UndoChangeOperationStartDepth(op, millimetres, percent));
    } else if (op->GetType() == OpType_VCarve) {
        // The field shows the carving's depth limit, so an edit changes it.
        auto* vcarve = static_cast<Cut_VCarve*>(op);
        if (millimetres == vcarve->maxDepth) return;
        history.Push(new UndoChangeOperationMaxDepth(vcarve, millimetres));
    } else {
        if (millimetres == op->finalDepth && percent == op->finalDepth_pcnt) return;
        history.Push(new UndoChangeOperationFinalDepth(op, millimetres, percent));
    }
}

// ---- Creating, editing, duplicating and deleting.

QMenu* OperationsView::BuildNewOperationMenu()
{
    auto* menu = new QMenu(this);
    menu->setToolTipsVisible(true);
    const struct
    {
        const char* title;
        const char* comment;
        QList<QAction*> actions;
    } sections[] = {
        { QT_TRANSLATE_NOOP("OperationsView", "Main"), "main operation types",
            { ui->actionPocket, ui->actionRest_Pocket, ui->actionProfile, ui->actionVCarving,
                ui->actionVCarveInlayPlug, ui->actionVCarveInlayPocket, ui->actionVCarveClear,
                ui->actionVCarveInlay_Assistant } },
        { QT_TRANSLATE_NOOP("OperationsView", "Holes"), "hole operation types",
            { ui->actionDrill, ui->actionBore } },
        { QT_TRANSLATE_NOOP("OperationsView", "Specialty"), "specialty operation types",
            { ui->actionDogbone_Slot, ui->actionChamfer, ui->actionFlute } },
        { QT_TRANSLATE_NOOP("OperationsView", "3D"), "3D operation types",
            { ui->actionTexturing, ui->actionRoughing, ui->actionRelief } },
        { QT_TRANSLATE_NOOP("OperationsView", "Surfacing"), "surfacing operation types",
            { ui->actionSurfacing, ui->actionFace } },
    };
    for (const auto& section : sections) {
        menu->addSection(tr(section.title, section.comment));
        menu->addActions(section.actions);
    }
    return menu;
}

void OperationsView::on_pbNewOperation_clicked()
{
    std::unique_ptr<QMenu> menu(BuildNewOperationMenu());
    // exec returns null if the menu was closed without a choice.
    QAction* chosen = menu->exec(QCursor::pos());
    if (!chosen) return;
    if (chosen == ui->actionVCarveInlay_Assistant) {
        RunInlayAssistant();
        return;
    }
    // Maps each action to its operation type, the same numbers that typeIconIndex is indexed by.
    // An action added to the menu needs a pair here, or choosing it does nothing.
    const QList<QPair<QAction*, int>> types = { { ui->actionPocket, 1 }, { ui->actionRest_Pocket, 2 },
        { ui->actionProfile, 0 }, { ui->actionChamfer, 5 }, { ui->actionDogbone_Slot, 4 },
        { ui->actionDrill, 3 }, { ui->actionSurfacing, 9 }, { ui->actionFace, 10 }, { ui->actionBore, 11 },
        { ui->actionFlute, 8 }, { ui->actionRelief, 12 }, { ui->actionRoughing, 13 },
        { ui->actionTexturing, 14 }, { ui->actionVCarving, 15 }, { ui->actionVCarveClear, 16 },
        { ui->actionVCarveInlayPlug, 17 }, { ui->actionVCarveInlayPocket, 18 } };
    for (const auto& [action, type] : types)
        if (action == chosen) {
            NewOperation(type);
            return;
        }
}

int OperationsView::RunDialog(QDialog& dialog)
{
    return runDialog ? runDialog(dialog) : dialog.exec();
}

// Creates an operation and opens its editor; only an accepted dialog reaches the undo history. The
// three kinds that build on another operation take the first selected one as their base, and
// nothing happens without a selection.
void OperationsView::NewOperation(int type)
{
    if (type == OpType_RestPocket || type == OpType_Roughing || type == OpType_VCarveClear) {
        if (CutSetting* from = FirstSelectedOperation()) NewLinkedOperation(type, from);
        return;
    }
    // The unique_ptr deletes the new operation if the dialog is cancelled. On acceptance release
    // passes it to the undo command, so it must not be used here after that.
    std::unique_ptr<CutSetting> op(CreateOperation(type));
    if (!op) return;
    const QList<Shape*> shapes = SelectedShapes();
    CNCOperationDialog dialog(this);
    dialog.setOperation(op.get());
    if (RunDialog(dialog) != QDialog::Accepted) return;
    dialog.storeToOperation(op.get());
    UndoManager::Instance().Push(new UndoAddCutOperation(op.release(), shapes, -1));
}

// Creates an operation linked to the primary of the chain that from belongs to. The link exists
// only while the dialog is open, so that the editor sees the new operation as part of the chain.
// It is then undone, and the undo command gets the primary and the newlyPrimary flag to carry out
// the change.
void OperationsView::NewLinkedOperation(int type, CutSetting* from)
{
    if (!from) return;
    QList<Shape*> shapes = SelectedShapes();
    CutSetting* primary = from->LinkPrimary();
    // An operation outside any chain acts as its own primary and may start a new chain.
    if (!primary) primary = from;
    LinkRule rule;
    bool found = false;
    // The loop does not stop at the first match, so if several rules name this type, the last one
    // counts.
    for (const LinkRule& candidate : primary->GetLinkRules())
        if (candidate.otherType == type) {
            rule = candidate;
            found = true;
        }
    if (!found) return;
    const bool newlyPrimary = !primary->frontLink && !primary->backLink;
    // A chain takes a further member only where the rule allows several;
    // a rule for one member is used up by the member the chain already has.
    if (!newlyPrimary && !rule.allowMultiple) return;
    // The flag is changed for the time of the dialog only. Each way out from here must put it
    // back, including the one where no operation could be created.
    const bool wasPrimary = primary->isLinkPrimary;
    if (newlyPrimary) primary->isLinkPrimary = true;

    std::unique_ptr<CutSetting> op(CreateOperation(type));
    if (!op) {
        if (newlyPrimary) primary->isLinkPrimary = wasPrimary;
        return;
    }
    primary->LinkTo(op.get());
    CNCOperationDialog dialog(this);
    dialog.setOperation(op.get());
    const bool accepted = RunDialog(dialog) == QDialog::Accepted;
    // Must come before the cancel test: on cancel the new operation is deleted on return, and the
    // primary must not stay linked to it.
    op->Unlink();
    if (newlyPrimary) primary->isLinkPrimary = wasPrimary;
    if (!accepted) return;
    dialog.storeToOperation(op.get());
    // Where the rule shares shapes, the new operation takes those of the primary, and the shapes
    // selected in the design are not used.
    if (rule.shareShapes && Registry()) shapes = Registry()->ShapesOf(primary);
    UndoManager::Instance().Push(new UndoAddLinkedCutOperation(op.release(), primary, newlyPrimary, shapes));
}

// The editor's values go into a clone, which then replaces the operation through the undo history.
// The original is not written to, so cancelling has nothing to restore.
void OperationsView::on_tvOperations_itemDoubleClicked(QTreeWidgetItem* item, int)
{
    auto* row = static_cast<CutSettingTreeItem*>(item);
    if (!row || !row->operation) return;
    CutSetting* op = row->operation;
    CNCOperationDialog dialog(this);
    dialog.setOperation(op);
    // The application's flag keeps the REST interface from changing
    // operations under the editor.
    editorOpen = true;
    // Both flags have to be lowered again before any return. If they stayed up, SelectedOperation
    // would go on ignoring the focus.
    CutEditorOpen = true;
    const int result = RunDialog(dialog);
    editorOpen = false;
    CutEditorOpen = false;
    if (result != QDialog::Accepted) return;
    CutSetting* edited = op->Clone();
    dialog.storeToOperation(edited);
    CutSetting::ReplaceWithUndo(op, edited);
}

// Copies the first selected operation together with its shapes and places the copy behind the
// current row. The name is altered by DuplicateName with a translated suffix.
void OperationsView::on_pbDuplicate_clicked()
{
    CutSetting* op = FirstSelectedOperation();
    if (!op) return;
    const QModelIndex current = ui->tvOperations->currentIndex();
    const int row = current.isValid() ? current.row() : int(RowOperations().indexOf(op));
    CutSetting* copy = op->Clone();
    copy->name = OperationEditing::DuplicateName(
        copy->name, tr("(Copy)", "suffix to indicate a duplicate of something"));
    const QList<Shape*> shapes = Registry() ? Registry()->ShapesOf(op) : QList<Shape*>();
    // The row after the current one, as a position of the registry.
    const QList<CutSetting*> rows = RowOperations();
    int position = -1;
    // The position is counted in the registry, where operations without a row take up places too.
    // If the row is operation number 3 there, the copy goes to 4, whatever its row number is.
    if (row >= 0 && row < rows.size()) position = RegistryIndex(rows[row]) + 1;
    UndoManager::Instance().Push(new UndoAddCutOperation(copy, shapes, position));
}

void OperationsView::on_pbDelete_clicked()
{
    // The operations are collected before the first one is deleted, because their rows vanish as
    // deletions are reported and the list of selected items would no longer hold.
    QList<CutSetting*> selected;
    for (QTreeWidgetItem* item : ui->tvOperations->selectedItems())
        selected.append(static_cast<CutSettingTreeItem*>(item)->operation);
    OperationEditing::DeleteOperations(OperationEditing::DeleteList(selected));
}

// ---- Order and shapes.

void OperationsView::MoveRow(int from, int to)
{
    const QList<CutSetting*> rows = RowOperations();
    if (from < 0 || to < 0 || from >= rows.size() || to >= rows.size() || from == to) return;
    const int registryFrom = RegistryIndex(rows[from]);
    const int registryTo = RegistryIndex(rows[to]);
    if (registryFrom < 0 || registryTo < 0) return;
    UndoManager::Instance().Push(new UndoChangeOperationOrder(registryFrom, registryTo));
}

void OperationsView::on_pbDecOrder_clicked()
{
    CutSetting* op = FirstSelectedOperation();
    const QList<CutSetting*> rows = RowOperations();
    const int row = int(rows.indexOf(op));
    // The row is tested first, so rows[row - 1] is never read for the first row. The move is
    // allowed only if this operation may come before the one above it.
    if (!op || row <= 0 || !OperationEditing::CanOrderBefore(op, rows[row - 1])) return;
    MoveRow(row, row - 1);
}

void OperationsView::on_pbIncOrder_clicked()
{
    CutSetting* op = FirstSelectedOperation();
    const QList<CutSetting*> rows = RowOperations();
    const int row = int(rows.indexOf(op));
    // Moving down means that the next operation comes before this one, hence the swapped arguments
    // compared with moving up.
    if (!op || row < 0 || row + 1 >= rows.size() || !OperationEditing::CanOrderBefore(rows[row + 1], op))
        return;
    MoveRow(row, row + 1);
}

// Called by the tree during a drag. It accepts only a move of the first selected operation, and
// value() returns null for a row out of range, which then does not match.
bool OperationsView::allowMove(int fromRow, int toRow)
{
    if (toRow < 0 || toRow == fromRow) return false;
    qDebug() << "dragMove" << fromRow << "to" << toRow;
    CutSetting* moved = FirstSelectedOperation();
    if (!moved) return false;
    const QList<CutSetting*> rows = RowOperations();
    if (rows.value(fromRow) != moved) return false;
    return OperationEditing::CanMoveRow(rows, fromRow, toRow);
}

// Example with A, B, C, D: dragging D from row 3 to row 1 shows A, D, B, C. Row 2 now holds B,
// which had row 1, so D is moved to B's registry place. MoveRow cannot be used here, as it reads
// the rows in their old order.
void OperationsView::on_tvOperations_itemMoved(int from, int to)
{
    // The tree has moved the row already; the operation that held the target
    // row now sits next to it, on the side the row came from.
    const QList<CutSetting*> rows = RowOperations();
    if (from == to || to < 0 || to >= rows.size()) return;
    const int displaced = to < from ? to + 1 : to - 1;
    if (displaced < 0 || displaced >= rows.size()) return;
    const int registryFrom = RegistryIndex(rows[to]);
    const int registryTo = RegistryIndex(rows[displaced]);
    if (registryFrom < 0 || registryTo < 0) return;
    UndoManager::Instance().Push(new UndoChangeOperationOrder(registryFrom, registryTo));
}

// Besides the operation's present shapes and the selection, this passes the shapes of the current
// page, which adding and removing do without. Without a project the page set is empty.
void OperationsView::on_pbAssignShapes_clicked()
{
    CutSetting* op = FirstSelectedOperation();
    if (!op || ui->tvOperations->selectedItems().size() != 1) return;
    QSet<Shape*> page;
    if (theApp.project) theApp.project->CollectCurrentPageShapes(page);
    const QList<Shape*> current = Registry() ? Registry()->ShapesOf(op) : QList<Shape*>();
    OperationEditing::ChangeShapesOf(op, OperationEditing::AssignedShapes(current, page, SelectedShapes()));
}

void OperationsView::on_pbAddShapes_clicked()
{
    CutSetting* op = FirstSelectedOperation();
    if (!op || ui->tvOperations->selectedItems().size() != 1) return;
    const QList<Shape*> current = Registry() ? Registry()->ShapesOf(op) : QList<Shape*>();
    OperationEditing::ChangeShapesOf(op, OperationEditing::AddedShapes(current, SelectedShapes()));
}

void OperationsView::on_pbRemoveShapes_clicked()
{
    CutSetting* op = FirstSelectedOperation();
    if (!op || ui->tvOperations->selectedItems().size() != 1) return;
    const QList<Shape*> current = Registry() ? Registry()->ShapesOf(op) : QList<Shape*>();
    OperationEditing::ChangeShapesOf(op, OperationEditing::RemovedShapes(current, SelectedShapes()));
}

void OperationsView::on_pbSelectShapes_clicked()
{
    CutSetting* op = FirstSelectedOperation();
    if (!op || !Registry()) return;
    QSet<Shape*> page;
    if (theApp.project) theApp.project->CollectCurrentPageShapes(page);
    const OperationEditing::ShapeSelectionPlan plan
        = OperationEditing::PlanShapeSelection(Registry()->ShapesOf(op), page);
    OperationEditing::SelectPlannedShapes(plan, tr("Select shapes in operation"));
}

void OperationsView::on_pbPreview_clicked()
{
    // Availability is asked again here, since it may have changed after the button was last
    // enabled.
    if (m_host && m_host->jobRequestAvailable(JobModePreview)) m_host->requestJobRun(JobModePreview);
}

void OperationsView::on_pbEditTools_clicked()
{
    cncToolLibraryWidget library(this);
    library.manageMode = true;
    RunDialog(library);
}

void OperationsView::on_pbAddTabs_clicked()
{
    if (m_host && m_host->tabWizardAvailable()) m_host->openTabWizard();
}

// Switching the button off returns to the select tool. The same happens if the viewer is not
// available at the moment of the click.
void OperationsView::on_pbViewPaths_clicked(bool checked)
{
    if (!m_host) return;
    if (checked && m_host->toolModeAvailable(ToolpathViewerMode))
        m_host->switchToolMode(ToolpathViewerMode, true);
    else
        m_host->switchToolMode(SelectToolMode, false);
}

void OperationsView::on_pbTroubleshoot_clicked(bool checked)
{
    if (!m_host) return;
    if (checked && m_host->toolModeAvailable(TroubleshootToolMode))
        m_host->switchToolMode(TroubleshootToolMode, true);
    else
        m_host->switchToolMode(SelectToolMode, false);
}

// Runs a save job for the given operations only, by switching the output of all others off for its
// duration. An operation in the list is included even if the user has switched its output off.
void OperationsView::SaveGCodeForOperations(const QList<CutSetting*>& operations)
{
    if (!m_host || !m_host->jobRequestAvailable(JobModeSave) || !Registry()) return;
    // The job takes the operations whose output is on; the flags are put
    // back afterwards, without undo steps or events.
    QList<QPair<CutSetting*, bool>> saved;
    for (CutSetting* op : Registry()->Cuts()) {
        // Every operation's flag is stored before it is changed, so each one gets back its own
        // value and not a common one.
        saved.append({ op, op->doOutput });
        op->doOutput = operations.contains(op);
    }
    // The flags are restored as soon as this call returns, so the job has to read them before
    // then.
    m_host->requestJobRun(JobModeSave);
    for (const auto& [op, output] : std::as_const(saved))
        op->doOutput = output;
}

// ---- The inlay assistant.

void OperationsView::RunInlayAssistant()
{
    const QList<Shape*> selection = SelectedShapes();
    if (selection.isEmpty()) {
        ShowWarning(tr("No Shapes Selected"), tr("You must select a set of shapes to V-carve first."), false,
            false, this);
        return;
    }
    VCarveInlayWizard wizard(this);
    if (RunDialog(wizard) != QDialog::Accepted) return;
    InlayAssistantBuild::Build(wizard.choices(), selection, tr("V-Carve Inlay Assistant"));
}
