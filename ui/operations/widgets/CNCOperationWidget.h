#pragma once

#include "cnc/cncToolDef.h"
#include "ui/operations/widgets/CNCWidgetHelper.h"
#include "ui/operations/widgets/OperationToolPicker.h"

#include <QSize>

#include <optional>

class CutSetting;
class Cut_Cnc;
class Cut_Pocket;
class FieldWarning;
class OperationHeader;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QGridLayout;
class QLabel;
class QNumEntry;
class QPushButton;
class SmartDoubleSpinBox;
class VacuumAndCoolantWidget;

// The form in which one CNC operation is set up. It holds the fields of every
// kind and shows, for the kind it is set up for, the rows whose kind mask has
// that kind's bit; the kinds with fields of their own derive from it and
// override the virtual steps below. Call setupForKind, then
// loadFromOperation; storeToOperation writes the form into any operation of
// the same kind. Lengths are shown in the control-panel units, speeds times
// their speed scale.
class CNCOperationWidget : public CNCWidgetHelper
{
    Q_OBJECT

public:
    explicit CNCOperationWidget(QWidget* parent = nullptr);
    ~CNCOperationWidget() override;

    virtual void storeToOperation(CutSetting* operation);
    virtual void loadFromOperation(CutSetting* operation);
    virtual void setupForKind(int kind);
    virtual void buildLayout();

    // A QSize divided by a device pixel ratio, each side rounded half away
    // from zero.
    static QSize toLogicalSize(const QSize& size, double ratio);
    // Selects the item whose data is value, else the first.
    static void setComboByData(QComboBox* combo, int value);
    static int comboData(const QComboBox* combo);

    // The tool choice; the tool library dialog unless replaced.
    ToolPicker toolPicker = PickToolFromLibrary;

    // The operation's tool while it is edited.
    cncToolDef tool;
    int excludedToolKinds = 0;
    int kind = 20; // none until set up
    bool hasTool = true;

    OperationHeader* header = nullptr;
    QGroupBox* gbToolSetup = nullptr;
    QPushButton* pbSelectTool = nullptr;
    QLabel* lblToolPicture = nullptr;
    QLabel* lblToolName = nullptr;
    QLabel* lblToolNumber = nullptr;
    QLabel* lblToolDiameter = nullptr;
    QLabel* lblToolLength = nullptr;
    QLabel* lblFluteCount = nullptr;
    QNumEntry* neClearToolDiameter = nullptr;

    QGroupBox* gbClearingPattern = nullptr;
    QComboBox* cbClearingPattern = nullptr;
    QComboBox* cbOutlinePass = nullptr;
    QComboBox* cbCutOrder = nullptr;
    QComboBox* cbCutDirection = nullptr;
    QComboBox* cbStyle = nullptr;
    QComboBox* cbSide = nullptr;
    FieldWarning* fwSide = nullptr;
    SmartDoubleSpinBox* sbRasterAngle = nullptr;
    QNumEntry* neAllowance = nullptr;
    QNumEntry* neStockToLeave = nullptr;
    QComboBox* cbToolPath = nullptr;
    FieldWarning* fwToolPath = nullptr;
    QNumEntry* neTrochoidDiameter = nullptr;
    QNumEntry* neTrochoidStepSize = nullptr;

    QGroupBox* gbPreview = nullptr;
    QLabel* lblPatternPicture = nullptr;
    QLabel* lblCutPicture = nullptr;

    QGroupBox* gbDepths = nullptr;
    QNumEntry* neStartDepth = nullptr;
    FieldWarning* fwStartDepth = nullptr;
    QNumEntry* neFinalDepth = nullptr;
    FieldWarning* fwFinalDepth = nullptr;
    QNumEntry* nePassDepth = nullptr;
    FieldWarning* fwPassDepth = nullptr;
    QComboBox* cbEntryType = nullptr;
    SmartDoubleSpinBox* sbRampAngle = nullptr;
    QCheckBox* cbUseClearedPocket = nullptr;
    QNumEntry* neStepoverDistance = nullptr;
    SmartDoubleSpinBox* sbStepoverPercent = nullptr;
    FieldWarning* fwStepover = nullptr;
    SmartDoubleSpinBox* sbClearancePercent = nullptr;

    QGroupBox* gbFeeds = nullptr;
    SmartDoubleSpinBox* sbFeedRate = nullptr;
    QCheckBox* cbUseInitialFeedScale = nullptr;
    SmartDoubleSpinBox* sbInitialFeedScale = nullptr;
    SmartDoubleSpinBox* sbRampFeed = nullptr;
    SmartDoubleSpinBox* sbSpindleSpeed = nullptr;
    FieldWarning* fwSpindleSpeed = nullptr;
    SmartDoubleSpinBox* sbPlunge = nullptr;
    QLabel* lblChipLoad = nullptr;

    QGroupBox* gbVacuumCoolant = nullptr;
    VacuumAndCoolantWidget* vacuumCoolant = nullptr;

    QGroupBox* gbTabs = nullptr;
    QComboBox* cbTabType = nullptr;
    QNumEntry* neTabSize = nullptr;
    QNumEntry* neTabHeight = nullptr;

signals:
    void toolSelected();

public slots:
    void onTabsToggled();
    void onCbTabTypeChanged(int index);
    void onPbSelectToolClicked();
    void onCbUseInitialFeedScaleClicked();
    void onCutOptionChanged(int index);
    void onClearingPatternChanged(int index);
    void onRasterAngleChanged();
    void onCutValueEdited();
    void onStepoverDistanceChanged();
    void onStepoverPercentChanged(double percent);
    virtual void onFeedsAndSpeedsChanged();
    void onToolPathToggled();
    void onTrochoidalDiameterChanged();
    void onTrochoidalStepSizeChanged();
    void onRadiusClearancePercentChanged();

protected:
    virtual void storeKindValues(CutSetting* operation) { }
    virtual void loadKindValues(CutSetting* operation) { }
    virtual void storeCommonValues(CutSetting* operation);
    virtual void loadCommonValues(CutSetting* operation);
    virtual void applyToolDefaults();
    virtual void updateKindControls() { }
    virtual void afterValueEdited() { }
    virtual void updateControls();
    virtual void updatePreviewPictures();
    virtual void validate();
    virtual void afterToolSelected() { }
    virtual void validateSide();
    virtual void validateStartDepth();
    virtual void validateFinalDepth();
    virtual void validatePassDepth();
    virtual void validateStepover();
    virtual void validateSpindleSpeed();

    void storePocketValues(Cut_Pocket* pocket);
    void loadPocketValues(Cut_Pocket* pocket);
    void showLinkedDepths(CutSetting* operation);
    void loadVCarveClearValues(CutSetting* operation);
    void updateToolDisplay();
    void updateTrochoidalLimits();
    // Entry of a length: display mode and suffix of the control units, the
    // metric and inch ranges.
    void setupLengthEntry(
        QNumEntry* entry, float metricMin, float metricMax, float inchMin, float inchMax, int decimals);

    bool trochoidalPath() const;
    float lengthOf(QNumEntry* entry) const;
    void setLength(QNumEntry* entry, float millimetres);
    float cuttingWidth() const;
    float largestStepover() const;
    float speedScale() const;

    // Depths that a linked operation dictates: shown and disabled.
    bool startDepthDictated = false;
    bool finalDepthDictated = false;
    // The depths of a chain's primary that the operation cuts (a Rest
    // Pocket's, a roughing pass's), shown and stored as shown, so that the
    // operation and the project keep the depth it cuts.
    std::optional<float> linkedStartDepth;
    std::optional<float> linkedFinalDepth;

private:
    void buildForm();
    void connectSignals();
    void setPicture(QLabel* label, const QString& key);
    void fillCombos();
    void setupRanges();
    void setEntryTypeItems();

    QGridLayout* toolGrid = nullptr;
    QGridLayout* patternGrid = nullptr;
    QGridLayout* previewGrid = nullptr;
    QGridLayout* depthsGrid = nullptr;
    QGridLayout* feedsGrid = nullptr;
    QGridLayout* tabsGrid = nullptr;
    QGridLayout* formGrid = nullptr;
};
