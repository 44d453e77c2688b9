/*
 * Builds the whole form once, in the constructor: the widgets of every kind, grouped into grids in
 * which a row carries a bit mask of the operation kinds that use it, and the signal connections.
 * setupForKind then adapts that one form to a kind by showing the matching rows, setting units and
 * ranges, refilling the combo boxes and refreshing controls, pictures and checks. It can run again
 * for another kind, and the code after it reads the member kind, so kind is set early. Because the
 * connections already exist by then, combos are refilled with their signals blocked. The preview
 * pictures follow from the data values of the selected combo items, not from their positions.
 */
#include "ui/operations/widgets/CNCOperationWidget.h"

#include "CoreGui/laser/Protocol.h"
#include "cnc/OperationType.h"
#include "cnc/cncToolLibrary.h"
#include "controls/FieldWarning.h"
#include "controls/QNumEntry.h"
#include "controls/SmartDoubleSpinBox.h"
#include "core/AppContext.h"
#include "core/widgets/SpinBoxValues.h"
#include "ui/operations/OperationEditorRules.h"
#include "ui/operations/widgets/OperationHeader.h"
#include "ui/operations/widgets/OperationPictures.h"
#include "ui/operations/widgets/VacuumAndCoolantWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTransform>
#include <QVBoxLayout>

#include <climits>
#include <cmath>
#include <initializer_list>

using OperationEditorRules::KindBit;

namespace {

// Sets one bit per listed kind. A kind listed twice changes nothing, and an empty list gives 0, a
// mask that matches no kind.
quint64 kindsOf(std::initializer_list<int> kinds)
{
    quint64 mask = 0;
    for (int k : kinds)
        mask |= KindBit(k);
    return mask;
}

// The complement is cut down to allKinds, so bits outside that set stay clear. A kind that
// allKinds contains gets the row unless it is listed here, so look through these lists when a kind
// is introduced.
quint64 allBut(std::initializer_list<int> kinds)
{
    return CNCWidgetHelper::allKinds & ~kindsOf(kinds);
}

// Shared by the tool path row and both trochoid rows, so that the three appear and disappear
// together.
const quint64 trochoidalKinds = kindsOf(
    { OpType_Profile, OpType_Pocket, OpType_RestPocket, OpType_FemalePocket, OpType_Surfacing, OpType_Face });

// Passing the group to the constructor installs the grid as the group's layout. A widget holds one
// layout, so call this once per group.
QGridLayout* groupGrid(QGroupBox* group)
{
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(2);
    return grid;
}

// Returns its argument with the concrete type kept, so a widget can be created, named and assigned
// in one expression. The object names match the member names and can be used with findChild or in
// style sheets.
template<typename T> T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

CNCOperationWidget::CNCOperationWidget(QWidget* parent)
    : CNCWidgetHelper(parent)
{
    InitOperationsWidgetsResources();
    // buildForm comes first because connectSignals uses the pointers it fills in. The groups are
    // not yet placed on the form: buildLayout is virtual, and a call from this constructor would
    // not reach a derived class's override, so setupForKind makes it.
    buildForm();
    connectSignals();
}

CNCOperationWidget::~CNCOperationWidget() = default;

// Works in three stages: create the widgets, reset the editing state, then put the widgets into
// the grids of their groups. Each widget has a group or the form as its parent, and Qt deletes it
// with that parent. The order of creation is also the initial tab order, which setupForKind
// adjusts in places.
void CNCOperationWidget::buildForm()
{
    header = named(new OperationHeader(this), "header");

    gbToolSetup = named(new QGroupBox(tr("Tool Setup"), this), "gbToolSetup");
    pbSelectTool = named(new QPushButton(tr("Select Tool"), gbToolSetup), "pbSelectTool");
    lblToolPicture = named(new QLabel(gbToolSetup), "lblToolPicture");
    lblToolName = named(new QLabel(gbToolSetup), "lblToolName");
    lblToolName->setMinimumWidth(128);
    // With the Ignored policy the width of the text no longer counts as a size hint, so a long
    // tool name cannot widen the form. The minimum of 128 set above keeps the label from
    // collapsing, and the vertical policy stays as it was.
    lblToolName->setSizePolicy(QSizePolicy::Ignored, lblToolName->sizePolicy().verticalPolicy());
    lblToolNumber = named(new QLabel(gbToolSetup), "lblToolNumber");
    lblToolDiameter = named(new QLabel(gbToolSetup), "lblToolDiameter");
    lblToolLength = named(new QLabel(gbToolSetup), "lblToolLength");
    lblFluteCount = named(new QLabel(gbToolSetup), "lblFluteCount");
    neClearToolDiameter = named(new QNumEntry(gbToolSetup), "neClearToolDiameter");

    gbClearingPattern = named(new QGroupBox(tr("Clearing Pattern"), this), "gbClearingPattern");
    cbClearingPattern = named(new QComboBox(gbClearingPattern), "cbClearingPattern");
    cbOutlinePass = named(new QComboBox(gbClearingPattern), "cbOutlinePass");
    cbCutOrder = named(new QComboBox(gbClearingPattern), "cbCutOrder");
    cbCutDirection = named(new QComboBox(gbClearingPattern), "cbCutDirection");
    cbStyle = named(new QComboBox(gbClearingPattern), "cbStyle");
    cbSide = named(new QComboBox(gbClearingPattern), "cbSide");
    fwSide = named(new FieldWarning(gbClearingPattern), "fwSide");
    sbRasterAngle = named(new SmartDoubleSpinBox(gbClearingPattern), "sbRasterAngle");
    neAllowance = named(new QNumEntry(gbClearingPattern), "neAllowance");
    neStockToLeave = named(new QNumEntry(gbClearingPattern), "neStockToLeave");
    cbToolPath = named(new QComboBox(gbClearingPattern), "cbToolPath");
    fwToolPath = named(new FieldWarning(gbClearingPattern), "fwToolPath");
    neTrochoidDiameter = named(new QNumEntry(gbClearingPattern), "neTrochoidDiameter");
    neTrochoidStepSize = named(new QNumEntry(gbClearingPattern), "neTrochoidStepSize");

    gbPreview = named(new QGroupBox(tr("Operation Preview"), this), "gbPreview");
    lblPatternPicture = named(new QLabel(gbPreview), "lblPatternPicture");
    lblCutPicture = named(new QLabel(gbPreview), "lblCutPicture");

    gbDepths = named(new QGroupBox(tr("Depths and Entry"), this), "gbDepths");
    neStartDepth = named(new QNumEntry(gbDepths), "neStartDepth");
    fwStartDepth = named(new FieldWarning(gbDepths), "fwStartDepth");
    neFinalDepth = named(new QNumEntry(gbDepths), "neFinalDepth");
    fwFinalDepth = named(new FieldWarning(gbDepths), "fwFinalDepth");
    nePassDepth = named(new QNumEntry(gbDepths), "nePassDepth");
    fwPassDepth = named(new FieldWarning(gbDepths), "fwPassDepth");
    cbEntryType = named(new QComboBox(gbDepths), "cbEntryType");
    sbRampAngle = named(new SmartDoubleSpinBox(gbDepths), "sbRampAngle");
    cbUseClearedPocket = named(new QCheckBox(gbDepths), "cbUseClearedPocket");
    neStepoverDistance = named(new QNumEntry(gbDepths), "neStepoverDistance");
    sbStepoverPercent = named(new SmartDoubleSpinBox(gbDepths), "sbStepoverPercent");
    fwStepover = named(new FieldWarning(gbDepths), "fwStepover");
    sbClearancePercent = named(new SmartDoubleSpinBox(gbDepths), "sbClearancePercent");

    gbFeeds = named(new QGroupBox(tr("Feeds and Speeds"), this), "gbFeeds");
    sbFeedRate = named(new SmartDoubleSpinBox(gbFeeds), "sbFeedRate");
    cbUseInitialFeedScale
        = named(new QCheckBox(tr("Use 'Initial FeedRate' Scale'"), gbFeeds), "cbUseInitialFeedScale");
    sbInitialFeedScale = named(new SmartDoubleSpinBox(gbFeeds), "sbInitialFeedScale");
    sbRampFeed = named(new SmartDoubleSpinBox(gbFeeds), "sbRampFeed");
    sbSpindleSpeed = named(new SmartDoubleSpinBox(gbFeeds), "sbSpindleSpeed");
    fwSpindleSpeed = named(new FieldWarning(gbFeeds), "fwSpindleSpeed");
    sbPlunge = named(new SmartDoubleSpinBox(gbFeeds), "sbPlunge");
    lblChipLoad = named(new QLabel(gbFeeds), "lblChipLoad");

    gbVacuumCoolant = named(new QGroupBox(tr("Vacuum and Coolant"), this), "gbVacuumCoolant");
    vacuumCoolant = named(new VacuumAndCoolantWidget(gbVacuumCoolant), "vacuumCoolant");

    gbTabs = named(new QGroupBox(tr("Tabs / Bridges"), this), "gbTabs");
    cbTabType = named(new QComboBox(gbTabs), "cbTabType");
    neTabSize = named(new QNumEntry(gbTabs), "neTabSize");
    neTabHeight = named(new QNumEntry(gbTabs), "neTabHeight");

    // Neutral state until setupForKind supplies a kind and the tool kinds it excludes.
    tool = cncToolDef();
    excludedToolKinds = 0;
    kind = OpType_None;
    hasTool = true;

    // Rows go below the last one of their grid.
    const auto add = [this](QGridLayout* grid, const QString& text, QWidget* field, quint64 kinds,
                         const QString& tooltip = QString(), QWidget* extra = nullptr) {
        addRow(appendRowIndex(grid), text, field, grid, kinds, tooltip, extra);
    };

    toolGrid = groupGrid(gbToolSetup);
    add(toolGrid, tr("Tool Name"), lblToolName, allKinds);
    add(toolGrid, tr("Tool Number"), lblToolNumber, allKinds);
    add(toolGrid, tr("Tool Diameter"), lblToolDiameter, allKinds);
    add(toolGrid, tr("Tool Length"), lblToolLength, allKinds);
    add(toolGrid, tr("# of Flutes"), lblFluteCount, allKinds);
    add(toolGrid, tr("Clearing Tool Diameter"), neClearToolDiameter, kindsOf({ OpType_RestPocket }));
    // The button and the picture sit in column 2, beside the rows, and are not rows themselves, so
    // the kind masks do not affect them.
    toolGrid->addWidget(pbSelectTool, 0, 2);
    // The span is worked out from the rows present now, so this has to follow the last add to this
    // grid. With rows 0 to 5 in place the span is 5 and the picture covers rows 1 to 5; a row
    // added later would fall outside it.
    toolGrid->addWidget(lblToolPicture, 1, 2, toolGrid->rowCount() - 1, 1);
    toolGrid->setColumnStretch(1, 1);

    patternGrid = groupGrid(gbClearingPattern);
    add(patternGrid, tr("Clearing Pattern"), cbClearingPattern,
        kindsOf({ OpType_Pocket, OpType_RestPocket, OpType_FemalePocket, OpType_Surfacing, OpType_Relief,
            OpType_Roughing, OpType_VCarveClear }));
    add(patternGrid, tr("Outline Pass"), cbOutlinePass,
        kindsOf({ OpType_Pocket, OpType_RestPocket, OpType_FemalePocket, OpType_Surfacing }));
    add(patternGrid, tr("Cut Order"), cbCutOrder,
        kindsOf({ OpType_Pocket, OpType_RestPocket, OpType_FemalePocket, OpType_Surfacing, OpType_Face,
            OpType_Roughing, OpType_VCarve, OpType_VCarveClear, OpType_VCarveInlayPlug,
            OpType_VCarveInlayPocket }),
        tr("Area by Area: cut each area to full depth before moving to the next.\nDepth by Depth: cut every "
           "area at one depth before going deeper."));
    add(patternGrid, tr("Cut Direction"), cbCutDirection,
        allBut({ OpType_Drill, OpType_Chamfer, OpType_Flute, OpType_Face, OpType_Texturing }));
    add(patternGrid, tr("Style"), cbStyle, kindsOf({ OpType_DogBoneSlot }));
    // The warning is passed as the extra widget of the row, so setupForKind shows and hides it
    // along with the field.
    add(patternGrid, tr("Side"), cbSide, kindsOf({ OpType_Profile, OpType_Chamfer }), QString(), fwSide);
    add(patternGrid, tr("Raster Angle"), sbRasterAngle,
        kindsOf({ OpType_Pocket, OpType_RestPocket, OpType_FemalePocket, OpType_Surfacing, OpType_Face,
            OpType_Relief, OpType_Roughing, OpType_Texturing }));
    add(patternGrid, tr("Allowance"), neAllowance, kindsOf({ OpType_FemalePocket, OpType_MaleInlay }));
    add(patternGrid, tr("Stock to Leave"), neStockToLeave,
        kindsOf({ OpType_Profile, OpType_Pocket, OpType_RestPocket, OpType_Bore, OpType_Roughing,
            OpType_Texturing }),
        tr("Amount of material to leave behind, allowing for a final cleanup pass"));
    add(patternGrid, tr("Tool Path"), cbToolPath, trochoidalKinds, QString(), fwToolPath);
    add(patternGrid, tr("Trochoidal Diameter"), neTrochoidDiameter, trochoidalKinds,
        tr("Diameter of trochoidal arc"));
    add(patternGrid, tr("Trochoidal Step Size"), neTrochoidStepSize, trochoidalKinds,
        tr("Linear advancement per trochoidal cycle"));

    previewGrid = new QGridLayout(gbPreview);
    // Bore is the one kind without a pattern picture; it still has the cut picture below.
    addPictureColumn(tr("Pattern Preview"), lblPatternPicture, previewGrid, allBut({ OpType_Bore }));
    addPictureColumn(tr("Cut Preview"), lblCutPicture, previewGrid,
        kindsOf({ OpType_Profile, OpType_Pocket, OpType_RestPocket, OpType_DogBoneSlot, OpType_FemalePocket,
            OpType_MaleInlay, OpType_Surfacing, OpType_Face, OpType_Bore, OpType_Relief, OpType_Roughing,
            OpType_VCarveClear }));

    depthsGrid = groupGrid(gbDepths);
    add(depthsGrid, tr("Start Depth"), neStartDepth, allKinds, QString(), fwStartDepth);
    add(depthsGrid, tr("Final Depth"), neFinalDepth,
        allBut({ OpType_Chamfer, OpType_Texturing, OpType_VCarve, OpType_VCarveInlayPlug,
            OpType_VCarveInlayPocket }),
        QString(), fwFinalDepth);
    add(depthsGrid, tr("Depth Per Pass"), nePassDepth,
        allBut({ OpType_Drill, OpType_Relief, OpType_Texturing }), QString(), fwPassDepth);
    add(depthsGrid, tr("Entry Type"), cbEntryType,
        allBut({ OpType_Drill, OpType_DogBoneSlot, OpType_Flute, OpType_Bore, OpType_Relief,
            OpType_Texturing }));
    add(depthsGrid, tr("Ramp Angle"), sbRampAngle,
        allBut({ OpType_Drill, OpType_DogBoneSlot, OpType_Flute, OpType_Bore, OpType_Texturing }));
    add(depthsGrid, tr("Use Cleared Pocket"), cbUseClearedPocket, kindsOf({ OpType_RestPocket }),
        tr("Move between areas within the original pocket at Pocket Lift above the stock\nEnter each rest "
           "area "
           "from the side, by dropping into the space the pocket cleared"));
    // Distance and percentage are two fields for the same quantity and share one row, one mask and
    // one warning.
    addPairRow(tr("Stepover"), neStepoverDistance, sbStepoverPercent, depthsGrid,
        allBut({ OpType_Profile, OpType_Drill, OpType_Chamfer, OpType_MaleInlay, OpType_Flute, OpType_Bore }),
        QString(), fwStepover);
    add(depthsGrid, tr("Clearance (%)"), sbClearancePercent, kindsOf({ OpType_Face }),
        tr("Percentage of tool radius to clear material before a direction change"));

    feedsGrid = groupGrid(gbFeeds);
    add(feedsGrid, tr("Feed Rate"), sbFeedRate, allBut({ OpType_Drill }));
    // This check box is placed directly in the grid and has no mask of its own. setupForKind
    // derives its visibility from the Initial Feed Scale row, so the two must keep belonging to
    // the same kinds.
    feedsGrid->addWidget(cbUseInitialFeedScale, appendRowIndex(feedsGrid), 0, 1, 2);
    add(feedsGrid, tr("Initial Feed Scale (%)"), sbInitialFeedScale,
        kindsOf(
            { OpType_Pocket, OpType_RestPocket, OpType_FemalePocket, OpType_Roughing, OpType_VCarveClear }),
        tr("Scale to apply to feedrate when doing the first loop without stepover"));
    add(feedsGrid, tr("Ramp Feed"), sbRampFeed, allBut({ OpType_Drill, OpType_Flute, OpType_Face }));
    add(feedsGrid, tr("Spindle Speed"), sbSpindleSpeed, allKinds, QString(), fwSpindleSpeed);
    add(feedsGrid, tr("Plunge"), sbPlunge, allKinds);
    add(feedsGrid, tr("Chip Load"), lblChipLoad, allBut({ OpType_Drill }));

    // This group has no masked rows, and setupForKind does not hide it for a kind; it only enables
    // or disables the two boxes inside.
    auto* vacuumBox = new QVBoxLayout(gbVacuumCoolant);
    vacuumBox->addWidget(vacuumCoolant);

    tabsGrid = groupGrid(gbTabs);
    // setupForKind shows the Tabs group for the same two kinds by a test of its own. Change both
    // places together, or the group appears without rows or its rows stay hidden inside it.
    const quint64 tabKinds = kindsOf({ OpType_Profile, OpType_MaleInlay });
    add(tabsGrid, tr("Tab Type"), cbTabType, tabKinds);
    add(tabsGrid, tr("Tab Size"), neTabSize, tabKinds, tr("The length of the tab along the cut path"));
    add(tabsGrid, tr("Tab Height"), neTabHeight, tabKinds, tr("How deep to cut the tab if not full depth"));
    // The check mark in the title switches tabs on and off, and Qt disables the fields of the
    // group while it is unchecked.
    gbTabs->setCheckable(true);
}

// Runs once, from the constructor, since a second run would make each slot fire twice. The index
// and value signals of combos and spin boxes are also emitted when code changes them, so code that
// fills the form must either block them or accept that the slots run.
void CNCOperationWidget::connectSignals()
{
    connect(gbTabs, &QGroupBox::toggled, this, &CNCOperationWidget::onTabsToggled);
    connect(cbTabType, &QComboBox::currentIndexChanged, this, &CNCOperationWidget::onCbTabTypeChanged);
    connect(pbSelectTool, &QPushButton::clicked, this, &CNCOperationWidget::onPbSelectToolClicked);
    // clicked is emitted for the user's clicks but not for setChecked, so loading a value into the
    // box does not run the slot.
    connect(cbUseInitialFeedScale, &QCheckBox::clicked, this,
        &CNCOperationWidget::onCbUseInitialFeedScaleClicked);
    // These five choices share a slot, which is told only the new index and not which combo
    // changed.
    for (QComboBox* combo : { cbCutDirection, cbOutlinePass, cbSide, cbStyle, cbEntryType })
        connect(combo, &QComboBox::currentIndexChanged, this, &CNCOperationWidget::onCutOptionChanged);
    connect(cbClearingPattern, &QComboBox::currentIndexChanged, this,
        &CNCOperationWidget::onClearingPatternChanged);
    connect(sbRasterAngle, &QDoubleSpinBox::valueChanged, this, &CNCOperationWidget::onRasterAngleChanged);
    for (QNumEntry* entry : { neStartDepth, neFinalDepth, nePassDepth })
        connect(entry, &QNumEntry::editingFinished, this, &CNCOperationWidget::onCutValueEdited);
    connect(neStepoverDistance, &QNumEntry::editingFinished, this,
        &CNCOperationWidget::onStepoverDistanceChanged);
    // valueChanged also arrives when code sets the percentage, for example to match a newly
    // entered distance.
    connect(sbStepoverPercent, &QDoubleSpinBox::valueChanged, this,
        &CNCOperationWidget::onStepoverPercentChanged);
    for (QDoubleSpinBox* box : { static_cast<QDoubleSpinBox*>(sbFeedRate),
             static_cast<QDoubleSpinBox*>(sbSpindleSpeed), static_cast<QDoubleSpinBox*>(sbPlunge) })
        connect(box, &QDoubleSpinBox::valueChanged, this, &CNCOperationWidget::onFeedsAndSpeedsChanged);
    connect(cbToolPath, &QComboBox::currentIndexChanged, this, &CNCOperationWidget::onToolPathToggled);
    connect(neTrochoidDiameter, &QNumEntry::editingFinished, this,
        &CNCOperationWidget::onTrochoidalDiameterChanged);
    connect(neTrochoidStepSize, &QNumEntry::editingFinished, this,
        &CNCOperationWidget::onTrochoidalStepSizeChanged);
    connect(sbClearancePercent, &QDoubleSpinBox::valueChanged, this,
        &CNCOperationWidget::onRadiusClearancePercentChanged);
}

// Places the groups in three columns below the header. It is virtual so that a derived form can
// arrange them differently, and setupForKind calls it on every set-up, so an override must cope
// with repeated calls too.
void CNCOperationWidget::buildLayout()
{
    // A second set-up keeps the layout the first one made.
    if (formGrid) return;
    formGrid = new QGridLayout(this);
    formGrid->addWidget(header, 0, 0, 1, 3);
    formGrid->addWidget(gbToolSetup, 1, 0);
    formGrid->addWidget(gbClearingPattern, 1, 1);
    formGrid->addWidget(gbFeeds, 1, 2);
    // Depths and Preview span rows 2 and 3, next to Vacuum in row 2 and Tabs in row 3. When Tabs
    // is hidden for a kind, they still have the full height.
    formGrid->addWidget(gbDepths, 2, 0, 2, 1);
    formGrid->addWidget(gbPreview, 2, 1, 2, 1);
    formGrid->addWidget(gbVacuumCoolant, 2, 2);
    formGrid->addWidget(gbTabs, 3, 2);
    formGrid->setRowStretch(0, 0);
    // Stretch factors of 2, 1 and 1 give row 1 as much weight as rows 2 and 3 together, while the
    // header row does not stretch.
    formGrid->setRowStretch(1, 2);
    formGrid->setRowStretch(2, 1);
    formGrid->setRowStretch(3, 1);
    formGrid->setColumnStretch(0, 1);
}

// Sets the display unit and both ranges whatever the current unit is, so the entry has valid
// limits in either mode. A unit type above 1 means inches, otherwise millimetres; setupForKind
// applies the same test.
void CNCOperationWidget::setupLengthEntry(
    QNumEntry* entry, float metricMin, float metricMax, float inchMin, float inchMax, int decimals)
{
    const UnitInfo& units = theApp.controlUnits;
    // Holds back the minimum width while units and ranges change, so that it is worked out once
    // from the final settings and not from a half-changed mixture.
    entry->deferMinimumWidth = true;
    entry->setUnits(
        units.type > 1 ? UnitInches : UnitMillimetres, QStringLiteral(" %1").arg(units.abbreviation));
    entry->setMinMax(metricMin, metricMax, 1.0f, decimals, UnitMillimetres);
    // The inch range gets three more decimals than the metric one: 2 becomes 5, where 2 decimals
    // could not show a step of 0.0625.
    entry->setMinMax(inchMin, inchMax, 0.0625f, decimals + 3, UnitInches);
    entry->deferMinimumWidth = false;
    // Has to come after the flag is cleared and both ranges are set, since it makes up for the
    // updates held back above.
    entry->updateMinimumWidth(entry->unitMode());
}

// Prepares the form for a kind; the operation's values are loaded afterwards. The order matters:
// kind is stored before the rows, combos and pictures that depend on it, and the refresh at the
// end needs finished ranges and combo items.
void CNCOperationWidget::setupForKind(int newKind)
{
    const UnitInfo& units = theApp.controlUnits;
    Protocol* protocol = theApp.protocol;
    // The box is usable only if there is a protocol and it has both an off and an on command. A
    // protocol with just one of the two leaves it disabled, as does a null protocol, which the
    // first test catches before the pointer is used.
    vacuumCoolant->cbVacuum->setEnabled(
        protocol && !protocol->VacuumOffCommand().isEmpty() && !protocol->VacuumOnCommand().isEmpty());
    vacuumCoolant->cbCoolant->setEnabled(
        protocol && !protocol->CoolantOffCommand().isEmpty() && !protocol->CoolantOnCommand().isEmpty());

    // From here on the helpers read the member, so nothing that depends on the kind may move above
    // this line.
    kind = newKind;
    buildLayout();

    for (const auto& entry : rows) {
        const RowInfo& info = entry.second;
        // A row is shown when its mask contains the bit of this kind. For OpType_Drill, for
        // instance, the Feed Rate row is hidden because its mask is allBut Drill, while Plunge,
        // with allKinds, stays.
        const bool shown = (info.kinds & KindBit(kind)) != 0;
        info.widget->setVisible(shown);
        // Label and extra widget are optional and may be null.
        if (info.label) info.label->setVisible(shown);
        if (info.extra) info.extra->setVisible(shown);
    }
    gbTabs->setVisible(kind == OpType_Profile || kind == OpType_MaleInlay);
    cbUseInitialFeedScale->setVisible(rowShownFor(sbInitialFeedScale, kind));

    // setupRanges sets the unit again for the entries that go through setupLengthEntry, but not
    // for the clearing tool diameter, the allowance and the two trochoid entries. Those depend on
    // this list, so a new length entry belongs here as well.
    const QList<QWidget*> lengths { neClearToolDiameter, neStartDepth, neFinalDepth, nePassDepth,
        neStepoverDistance, neAllowance, neStockToLeave, neTrochoidDiameter, neTrochoidStepSize, neTabSize,
        neTabHeight };
    const int mode = units.type > 1 ? UnitInches : UnitMillimetres;
    QNumEntry::setUnitsOfChildren(lengths, mode, QStringLiteral(" %1").arg(units.abbreviation));

    excludedToolKinds = ExcludedToolKindsForOperation(kind);
    // Ranges and combo items are settled before the percentages, the refresh and the later loading
    // of values, which rely on them.
    setupRanges();
    fillCombos();

    // Without a stock thickness the percentage settings of the entries stay as they were.
    if (const std::optional<float> thickness = OperationEditorRules::StockThickness()) {
        for (QNumEntry* entry : { neStartDepth, neFinalDepth, nePassDepth, neTabHeight }) {
            // The length that one percent stands for. With a stock of 20 mm it is 0.2 mm, so 50
            // percent is 10 mm.
            entry->percentUnitMm = *thickness / 100.0;
            // The same share in inches: 20 mm gives 0.2 / 25.4, about 0.00787 inch per percent.
            entry->percentUnitOther = *thickness / 100.0 / 25.4;
        }
        // The operation stores a typed percentage of the start and final
        // depth, so that the depth follows the stock when it changes.
        neStartDepth->rewritePercentAsValue = false;
        neFinalDepth->rewritePercentAsValue = false;
        // Pass depth and tab height get the opposite setting: a typed percentage is turned into a
        // length and does not follow the stock afterwards.
        nePassDepth->rewritePercentAsValue = true;
        neTabHeight->rewritePercentAsValue = true;
    }

    // Each call puts its second widget directly behind its first, so the calls have to run in
    // chain order. The ramp angle is thereby followed by the stepover fields, although the Use
    // Cleared Pocket box was created between them.
    setTabOrder(nePassDepth, cbEntryType);
    setTabOrder(cbEntryType, sbRampAngle);
    setTabOrder(sbRampAngle, neStepoverDistance);
    setTabOrder(neStepoverDistance, sbStepoverPercent);
    setTabOrder(sbFeedRate, cbUseInitialFeedScale);
    setTabOrder(cbUseInitialFeedScale, sbInitialFeedScale);
    setTabOrder(sbInitialFeedScale, sbRampFeed);

    // These three are virtual and run last, so overrides in derived forms find the rows, ranges
    // and combos of the new kind in place.
    updateControls();
    updatePreviewPictures();
    validate();
}

// Sets the limits, steps and decimals that do not depend on the kind. The trochoid entries are not
// handled here.
void CNCOperationWidget::setupRanges()
{
    const UnitInfo& units = theApp.controlUnits;
    neClearToolDiameter->setMinMax(0.01f, 100.0f, 1.0f, 3, UnitMillimetres);
    neClearToolDiameter->setMinMax(0.001f, 4.0f, 0.0625f, 5, UnitInches);
    // Follows the same steps as setupLengthEntry but written out, because the allowance uses finer
    // steps: 0.25 mm and 0.03125 inch, the latter needing all five decimals.
    neAllowance->deferMinimumWidth = true;
    neAllowance->setMinMax(0.0f, 12.0f, 0.25f, 2, UnitMillimetres);
    neAllowance->setMinMax(0.0f, 0.5f, 0.03125f, 5, UnitInches);
    neAllowance->deferMinimumWidth = false;
    neAllowance->updateMinimumWidth(neAllowance->unitMode());
    // The only length here whose range goes below zero.
    setupLengthEntry(neStockToLeave, -100.0f, 100.0f, -4.0f, 4.0f, 2);
    setupLengthEntry(neStartDepth, 0.0f, 300.0f, 0.0f, 12.0f, 2);
    setupLengthEntry(neFinalDepth, 0.0f, 300.0f, 0.0f, 12.0f, 2);
    setupLengthEntry(nePassDepth, 0.0f, 100.0f, 0.0f, 4.0f, 2);
    setupLengthEntry(neTabHeight, 0.0f, 100.0f, 0.0f, 4.0f, 2);
    setupLengthEntry(neStepoverDistance, 0.0f, 100.0f, 0.0f, 4.0f, 2);
    setupLengthEntry(neTabSize, 0.0f, 100.0f, 0.0f, 4.0f, 2);

    SetSpinBoxValuesKeep(sbRasterAngle, -180.0f, 180.0f, 1.0f, 2);
    SetSpinBoxValuesKeep(sbRampAngle, 1.0f, 89.0f, 1.0f, 1);
    SetSpinBoxValuesKeep(sbStepoverPercent, 0.1f, 100.0f, 5.0f, 2);
    sbStepoverPercent->setSuffix(QStringLiteral(" %"));
    SetSpinBoxValuesKeep(sbClearancePercent, 1.0f, 200.0f, 1.0f, 1);
    const QString speedSuffix = QStringLiteral(" %1").arg(units.shortSpeedUnit);
    // Speed ranges are set through the control units, unlike the angles and percentages above,
    // because speeds are displayed scaled to those units.
    units.SetSpeedSpinBox(sbFeedRate, 0.1f, 1000.0f, 5.0f, 1);
    units.SetSpeedSpinBox(sbRampFeed, 0.1f, 1000.0f, 5.0f, 1);
    units.SetSpeedSpinBox(sbPlunge, 0.1f, 1000.0f, 5.0f, 2);
    for (QDoubleSpinBox* box : { static_cast<QDoubleSpinBox*>(sbFeedRate),
             static_cast<QDoubleSpinBox*>(sbRampFeed), static_cast<QDoubleSpinBox*>(sbPlunge) }) {
        // Feed rate and plunge are already connected to onFeedsAndSpeedsChanged; blocking the
        // signals keeps a mere change of suffix from starting it in the middle of the set-up.
        const QSignalBlocker blocker(box);
        box->setSuffix(speedSuffix);
    }
    SetSpinBoxValuesKeep(sbSpindleSpeed, 0.0f, 36000.0f, 200.0f, 0);
    {
        // The surrounding braces end the block right after the suffix is set, so later changes of
        // the spindle speed are signalled again.
        const QSignalBlocker blocker(sbSpindleSpeed);
        sbSpindleSpeed->setSuffix(QStringLiteral(" RPM"));
    }
    SetSpinBoxValuesKeep(sbInitialFeedScale, 1.0f, 100.0f, 5.0f, 0);
}

// Refills every combo on each set-up, since some lists depend on the kind. The previous selection
// is lost and the first item becomes current; loading an operation selects the real one. The
// number beside each text is the value the code works with, so texts may be reordered but numbers
// may not be changed.
void CNCOperationWidget::fillCombos()
{
    const auto fill = [](QComboBox* combo, std::initializer_list<std::pair<const char*, int>> items) {
        // Clearing and adding items changes the current index. Unblocked, that would run the
        // connected slots while other combos are still empty or hold the items of the previous
        // kind.
        const QSignalBlocker blocker(combo);
        combo->clear();
        // The texts reach tr as variables, which the translation tools cannot collect, so each
        // literal in the lists below has to be marked with QT_TR_NOOP.
        for (const auto& [text, data] : items)
            combo->addItem(tr(text), data);
    };
    fill(cbClearingPattern, { { QT_TR_NOOP("Offset"), 0 }, { QT_TR_NOOP("Raster"), 1 } });
    // A female pocket has no "No Outline" choice, so its first item carries 1 and not 0. Index and
    // data differ here, which is why selections are read and set by data.
    if (kind == OpType_FemalePocket)
        fill(cbOutlinePass, { { QT_TR_NOOP("Before"), 1 }, { QT_TR_NOOP("After"), 2 } });
    else
        fill(cbOutlinePass,
            { { QT_TR_NOOP("No Outline"), 0 }, { QT_TR_NOOP("Before"), 1 }, { QT_TR_NOOP("After"), 2 } });
    fill(cbCutDirection, { { QT_TR_NOOP("Climb"), 0 }, { QT_TR_NOOP("Conventional"), 1 } });
    fill(cbCutOrder, { { QT_TR_NOOP("Area by Area"), 0 }, { QT_TR_NOOP("Depth by Depth"), 1 } });
    fill(cbToolPath,
        { { QT_TR_NOOP("Direct"), 0 }, { QT_TR_NOOP("Trochoidal"), 1 },
            { QT_TR_NOOP("Trochoidal (Half Circle)"), 2 } });
    fill(cbStyle, { { QT_TR_NOOP("Inline"), 0 }, { QT_TR_NOOP("Side"), 1 }, { QT_TR_NOOP("Minimal"), 2 } });
    // A chamfer must lie on one of two sides. Other kinds start with "Not Set", whose -1 keeps a
    // missing choice distinct from "Along Line", which is 0.
    if (kind == OpType_Chamfer)
        fill(cbSide, { { QT_TR_NOOP("Inside"), 1 }, { QT_TR_NOOP("Outside"), 2 } });
    else
        fill(cbSide,
            { { QT_TR_NOOP("Not Set"), -1 }, { QT_TR_NOOP("Along Line"), 0 },
                { QT_TR_NOOP("Inside / Left"), 1 }, { QT_TR_NOOP("Outside / Right"), 2 } });
    setEntryTypeItems();
    fill(cbTabType,
        { { QT_TR_NOOP("Full Retract"), 0 }, { QT_TR_NOOP("Partial Retract"), 1 },
            { QT_TR_NOOP("Ramp"), 2 } });
}

// Rebuilds the entry types for the current kind, with signals blocked for the same reason as in
// fillCombos.
void CNCOperationWidget::setEntryTypeItems()
{
    const QSignalBlocker blocker(cbEntryType);
    cbEntryType->clear();
    cbEntryType->addItem(tr("Plunge"), 0);
    cbEntryType->addItem(tr("ZigZagRamp"), 1);
    const quint64 withoutSpiral
        = kindsOf({ OpType_Pocket, OpType_RestPocket, OpType_Surfacing, OpType_Face, OpType_Roughing,
            OpType_VCarve, OpType_VCarveClear, OpType_VCarveInlayPlug, OpType_VCarveInlayPocket });
    // Spiral is offered to kinds outside the mask: a Pocket gets the items 0 and 1, a Profile gets
    // 0, 1 and 2.
    if ((withoutSpiral & KindBit(kind)) == 0) cbEntryType->addItem(tr("Spiral"), 2);
    // "Helical" belongs to trochoidal paths only, and the tool path starts "Direct".
}

// Works in double, so 301 pixels at a ratio of 2 give 150.5 and then 151, where integer division
// would give 150. The ratio has to be nonzero.
QSize CNCOperationWidget::toLogicalSize(const QSize& size, double ratio)
{
    const auto side = [ratio](int v) {
        const double r = std::round(double(v) / ratio);
        // Converting a double outside the range of int is undefined in C++, so results beyond the
        // limits, as a tiny ratio can produce, are clamped before the cast.
        return r >= double(INT_MAX) ? INT_MAX : r <= double(INT_MIN) ? INT_MIN : int(r);
    };
    return QSize(side(size.width()), side(size.height()));
}

// A value the combo does not offer falls back to the first item. For a female pocket, an outline
// value of 0 is not found and selects "Before", whose data is 1. A changed selection emits
// currentIndexChanged unless the caller blocks it.
void CNCOperationWidget::setComboByData(QComboBox* combo, int value)
{
    const int index = combo->findData(value);
    combo->setCurrentIndex(index < 0 ? 0 : index);
}

// Without a current item the data is an invalid QVariant, which converts to 0, so an empty combo
// reads the same as an item with data 0.
int CNCOperationWidget::comboData(const QComboBox* combo)
{
    return combo->currentData().toInt();
}

// Passes on the pixel ratio of the screen at the time of the call, so that the picture is loaded
// to suit it.
void CNCOperationWidget::setPicture(QLabel* label, const QString& key)
{
    label->setPixmap(loadOperationPicture(key, devicePixelRatioF()));
}

// Chooses both pictures from the kind and the current combo selections, so the combos must be
// filled before it is called. Kinds that share a picture family are handled by
// onRasterAngleChanged.
void CNCOperationWidget::updatePreviewPictures()
{
    switch (kind) {
    case OpType_Drill:
    case OpType_Chamfer:
    case OpType_Flute:
    case OpType_Texturing:
        // For these kinds both labels keep whatever they show.
        return;
    case OpType_Image:
    case OpType_None:
        // A null pixmap empties the label, so no picture from an earlier kind remains.
        lblPatternPicture->setPixmap(QPixmap());
        lblCutPicture->setPixmap(QPixmap());
        return;
    default:
        break;
    }
    // Numbers outside the known kinds get no picture. The upper bound is the last kind handled
    // here; a kind numbered above it would need the bound raised.
    if (kind < 0 || kind > OpType_VCarveInlayPocket) return;
    // Data 0 is climb, and an empty combo counts as 0 too. This is set even for kinds whose cut
    // picture is hidden.
    setPicture(lblCutPicture,
        comboData(cbCutDirection) == 0 ? QStringLiteral("CutDirection_Climb")
                                       : QStringLiteral("CutDirection_Conventional"));

    const int pattern = comboData(cbClearingPattern);
    const bool outline = comboData(cbOutlinePass) != 0;
    switch (kind) {
    case OpType_Profile: {
        const int side = comboData(cbSide);
        // The values 0, 1 and 2 have pictures of their own; what remains, such as the -1 of "Not
        // Set", gets the last one.
        setPicture(lblPatternPicture,
            side == 0       ? QStringLiteral("Profile_AlongLine")
                : side == 1 ? QStringLiteral("Profile_Inside")
                : side == 2 ? QStringLiteral("Profile_Outside")
                            : QStringLiteral("Profile_SideNotSet"));
        // The side warning depends on the same combo as the picture, so it is brought up to date
        // together with it.
        validateSide();
        break;
    }
    case OpType_Pocket:
    case OpType_Relief:
    case OpType_Roughing:
    case OpType_VCarve:
    case OpType_VCarveClear:
    case OpType_VCarveInlayPlug:
    case OpType_VCarveInlayPocket:
        // These kinds use the pocket pictures, which the slot of the raster angle already selects
        // and turns, so the choice is made in one place.
        onRasterAngleChanged();
        break;
    case OpType_RestPocket:
        // The outline pass matters only with the raster pattern; offset has a single picture
        // whatever the outline choice.
        setPicture(lblPatternPicture,
            pattern == 0  ? QStringLiteral("RestPocket_Offset")
                : outline ? QStringLiteral("RestPocket_RasterOutline")
                          : QStringLiteral("RestPocket_RasterNoOutline"));
        break;
    case OpType_DogBoneSlot: {
        const int style = comboData(cbStyle);
        setPicture(lblPatternPicture,
            style == 0       ? QStringLiteral("DogboneSlot_Inline")
                : style == 1 ? QStringLiteral("DogboneSlot_Side")
                             : QStringLiteral("DogboneSlot_Minimal"));
        break;
    }
    case OpType_FemalePocket:
        // No picture without an outline is needed here, since fillCombos does not offer that
        // choice for this kind.
        setPicture(lblPatternPicture,
            pattern == 1 ? QStringLiteral("InlayFemale_RasterOutline")
                         : QStringLiteral("InlayFemale_Offset"));
        break;
    case OpType_MaleInlay:
        setPicture(lblPatternPicture, QStringLiteral("InlayMale"));
        break;
    case OpType_Surfacing:
        setPicture(lblPatternPicture,
            pattern == 0  ? QStringLiteral("Surface_Offset")
                : outline ? QStringLiteral("Surface_Raster")
                          : QStringLiteral("Surface_RasterNoOutline"));
        break;
    case OpType_Face:
        // Facing has neither a pattern nor an outline row, so its picture is fixed.
        setPicture(lblPatternPicture, QStringLiteral("Surface_Raster"));
        break;
    default:
        break;
    }
}

// Serves both as the slot of the raster angle and as a step of updatePreviewPictures. It shows the
// plain offset picture, or the raster picture turned by the angle on a canvas of unchanged size.
void CNCOperationWidget::onRasterAngleChanged()
{
    const double ratio = devicePixelRatioF();
    // The offset pattern has no direction, so the angle is ignored.
    if (comboData(cbClearingPattern) != 1) {
        setPicture(lblPatternPicture, QStringLiteral("Pocket_Offset"));
        return;
    }
    const QString key = comboData(cbOutlinePass) != 0 ? QStringLiteral("Pocket_RasterOutline")
                                                      : QStringLiteral("Pocket_RasterNoOutline");
    QPixmap picture = loadOperationPicture(key, ratio);
    const double angle = sbRasterAngle->value();
    // At 0 degrees the picture is shown as loaded, without the slight blur of resampling. A
    // picture that failed to load skips the painting and leaves the label empty.
    if (angle != 0.0 && !picture.isNull()) {
        // The canvas has the size of the unturned picture, so the label does not change size as
        // the angle changes.
        QPixmap turned(picture.size());
        turned.setDevicePixelRatio(ratio);
        // Turning uncovers the corners of the canvas. They are filled with the colour of the top
        // left pixel, taken before the turn, so they blend into the background of the picture.
        turned.fill(picture.toImage().pixelColor(0, 0));
        // Qt turns clockwise on screen for positive angles, so the negated angle turns the raster
        // counterclockwise. The result is enlarged to hold the turned corners: 400 by 400 pixels
        // at 45 degrees become about 566 by 566.
        QPixmap rotated = picture.transformed(QTransform().rotate(-angle), Qt::SmoothTransformation);
        // Both pixmaps need the same ratio, or the turned picture would be drawn at a different
        // scale from the canvas.
        rotated.setDevicePixelRatio(ratio);
        // A painter on a pixmap with a pixel ratio works in logical units, so the centring has to
        // use logical sizes as well.
        const QSize outer = toLogicalSize(turned.size(), ratio);
        const QSize inner = toLogicalSize(rotated.size(), ratio);
        QPainter painter(&turned);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Centres the larger picture by a negative offset. At a ratio of 2, a canvas of 400 pixels
        // is 200 units and a turned picture of 566 pixels is 283, so the offset is -41.5 and equal
        // strips are clipped on both sides.
        painter.drawPixmap(
            QPointF((outer.width() - inner.width()) / 2.0, (outer.height() - inner.height()) / 2.0), rotated);
        // Painting has to be finished before the canvas is copied, since a pixmap should not be
        // shared while a painter is still active on it.
        painter.end();
        picture = turned;
    }
    lblPatternPicture->setPixmap(picture);
}
