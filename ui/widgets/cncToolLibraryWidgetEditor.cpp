// The property panel of the library dialog: fields by tool kind, units,
// the dimension rules, validation, feeds and speeds, stepover, the data-sheet address
// and the tool picture.
#include "ui/widgets/cncToolLibraryWidget.h"

#include "app/Core_Theme.h"
#include "app/ImageUtils.h"
#include "app/PixelHelpers.h"
#include "app/Preferences.h"
#include "app/UiStyle.h"
#include "cnc/sim/cncToolDraw.h"
#include "core/AppContext.h"
#include "ui/widgets/ToolTreeItem.h"
#include "ui_cncToolLibraryWidget.h"

#include <QDesktopServices>

namespace {

// The application's own style is used while it exists. Without one the shared global style
// answers, so callers get a valid reference either way.
UiStyle& uiStyle()
{
    return theApp.uiStyle ? *theApp.uiStyle : UiStyle::global();
}

// A spin box hands the keyboard focus to the line edit inside it, so comparing the field alone
// would miss it. A null focus, as when the window loses it, counts as not in the field.
bool hasFocusIn(const QWidget* field, const QWidget* focus)
{
    return focus && (focus == field || field->isAncestorOf(focus));
}

// Of the speed types, 0, 2 and 4 are counted per second; other values are taken as per minute by
// the feed texts.
bool perSecond(int speedType)
{
    return speedType == 0 || speedType == 2 || speedType == 4;
}

} // namespace

// Fills the fields from a stored tool. The order matters: units and kind come first because they
// rescale or overwrite fields, the diameter comes before the stepover that is computed from it,
// and the feed texts are refreshed last. The field handlers that test loadingEditor stay idle
// meanwhile, so no dimension rule alters the stored values.
void cncToolLibraryWidget::showToolInEditor(const cncToolDef& tool)
{
    loadingEditor = true;
    ui->cbToolUnits->setCurrentIndex(tool.metricTool ? 1 : 0);
    // A combo box reports an index only when it changes. Two metric tools in a row would give no
    // signal, so the units, and the kind below, are applied by direct calls.
    setToolUnits(tool.metricTool);
    ui->cbToolType->setCurrentIndex(tool.type);
    // This writes defaults for the kind, such as one flute and 90 degrees for a scribe. It has to
    // run before the tool's own values are set, or the defaults would replace them.
    applyKindChange(tool.type);
    const std::pair<QLineEdit*, QString> lines[] = { { ui->leName, tool.name }, { ui->leVendor, tool.vendor },
        { ui->leToolSpecURL, tool.toolSpecURL } };
    for (const auto& [line, text] : lines) {
        line->setText(text);
        line->setToolTip(text);
        // Shows the start of a long text; setText leaves the cursor, and with it the visible part,
        // at the end.
        line->setCursorPosition(0);
    }
    ui->pbURL->setVisible(tool.toolSpecURL.size() > 3);
    ui->sbToolDiameter->setValue(tool.diameter, UnitMillimetres);
    ui->sbFluteLength->setValue(tool.length, UnitMillimetres);
    ui->sbFluteCount->setValue(tool.fluteCount);
    ui->sbToolNumber->setValue(tool.index);
    // Read after setToolUnits, which may have changed it. Stored rates times this scale give the
    // shown rates, and readToolFromEditor divides by the same scale.
    const float scale = toolSpeedUnits.speedScale;
    ui->sbFeedRate->setValue(tool.feedRate * scale);
    ui->sbRampRate->setValue(tool.rampRate * scale);
    ui->sbPlungeRate->setValue(tool.plungeRate * scale);
    ui->sbRampAngle->setValue(tool.rampAngle);
    ui->sbSpindleSpeed->setValue(tool.spindleSpeed);
    ui->sbPassDepth->setValue(tool.passDepth, UnitMillimetres);
    // A stepover of zero stands for one that was not set. It is replaced by 40 percent of the
    // diameter set above.
    if (tool.stepOver != 0.0f) {
        ui->sbStepover->setValue(tool.stepOver, UnitMillimetres);
        onSbStepoverEditingFinished();
    } else {
        {
            // The percent field is kept quiet and its handler called once by hand. That also
            // covers a field that already shows 40 and would send no signal.
            const QSignalBlocker blocker(ui->sbStepoverPercent);
            ui->sbStepoverPercent->setValue(40);
        }
        onSbStepoverPercentValueChanged(40);
    }
    ui->sbIncludedAngle->setValue(tool.includedAngle);
    ui->sbRadius->setValue(tool.radius, UnitMillimetres);
    ui->sbTipDiameter->setValue(tool.tipDiameter, UnitMillimetres);
    ui->sbTipLength->setValue(tool.tipLength, UnitMillimetres);
    ui->teNotes->setPlainText(tool.notes);
    ui->teNotes->setToolTip(tool.notes);
    // The units are the same as at the start, so the rates keep their values. The call is repeated
    // for its last step, which works out the feed texts from the fields now that they are all
    // filled.
    setToolUnits(tool.metricTool);
    loadingEditor = false;
}

// The reverse of showToolInEditor: lengths come back in millimetres whatever unit is shown, and
// rates are divided by the speed scale. Members without a field, such as the guid, are left alone,
// so the caller should pass a copy of the tool being edited.
void cncToolLibraryWidget::readToolFromEditor(cncToolDef& tool)
{
    tool.type = ui->cbToolType->currentIndex();
    tool.metricTool = ui->cbToolUnits->currentIndex() == 1;
    tool.name = ui->leName->text();
    tool.vendor = ui->leVendor->text();
    tool.toolSpecURL = ui->leToolSpecURL->text();
    tool.notes = ui->teNotes->toPlainText();
    tool.index = ui->sbToolNumber->value();
    tool.fluteCount = ui->sbFluteCount->value();
    tool.diameter = ui->sbToolDiameter->value(UnitMillimetres, false);
    tool.length = ui->sbFluteLength->value(UnitMillimetres, false);
    tool.radius = ui->sbRadius->value(UnitMillimetres, false);
    tool.tipDiameter = ui->sbTipDiameter->value(UnitMillimetres, false);
    tool.tipLength = ui->sbTipLength->value(UnitMillimetres, false);
    tool.passDepth = ui->sbPassDepth->value(UnitMillimetres, false);
    tool.stepOver = ui->sbStepover->value(UnitMillimetres, false);
    tool.includedAngle = float(ui->sbIncludedAngle->value());
    tool.rampAngle = float(ui->sbRampAngle->value());
    const float scale = toolSpeedUnits.speedScale;
    tool.feedRate = float(ui->sbFeedRate->value()) / scale;
    tool.plungeRate = float(ui->sbPlungeRate->value()) / scale;
    tool.rampRate = float(ui->sbRampRate->value()) / scale;
    tool.spindleSpeed = float(ui->sbSpindleSpeed->value());
    // The cached profile no longer fits the new dimensions. The hash comes last so that it is
    // taken over the values just read.
    tool.profileStale = true;
    tool.UpdateHash();
}

// Outside an edit the stored tool is returned untouched, so rounding in the fields cannot leak
// into it. During an edit the fields are laid over a copy, and selectedTool itself stays as it
// was.
cncToolDef cncToolLibraryWidget::shownTool()
{
    if (!editedItem) return selectedTool;
    cncToolDef tool = selectedTool;
    readToolFromEditor(tool);
    return tool;
}

// Switches the length fields and the speed unit together and converts the three rates. The shown
// numbers and the old scale must be taken before SetType replaces the scale. A field showing 600
// at an old scale of 60 becomes 10 at a new scale of 1.
void cncToolLibraryWidget::setToolUnits(bool metric)
{
    QDoubleSpinBox* const rates[] = { ui->sbFeedRate, ui->sbRampRate, ui->sbPlungeRate };
    double shown[3];
    for (int i = 0; i < 3; ++i)
        shown[i] = rates[i]->value();
    const float oldScale = toolSpeedUnits.speedScale;

    QNumEntry::setUnitsInTree(ui->gbToolProperties, metric ? UnitMillimetres : UnitInches,
        metric ? tr("mm", "abbreviation for millimeters") : tr("in", "abbreviation for inches"));
    // Metric tools follow the control panel's speed unit while it is one of millimetres.
    const int control = theApp.controlUnits.type;
    const bool millimetreSpeed = control == 0 || control == 1 || control == 4 || control == 5;
    // Inch tools get type 3. For a metric tool a control type of 4 is kept, while a control type
    // of 2 is not one of millimetres and falls back to 1.
    toolSpeedUnits.SetType(metric ? (millimetreSpeed ? control : 1) : 3);
    for (int i = 0; i < 3; ++i) {
        rates[i]->setValue(shown[i] / oldScale * toolSpeedUnits.speedScale);
        rates[i]->setSuffix(toolSpeedUnits.shortSpeedUnit);
    }
    // The chip load text names a length unit and depends on the speed type, so it has to follow
    // the switch.
    onFeedsAndSpeedsChanged();
}

// Swaps the milling rows against the advance per revolution. Spindle speed and plunge rate are in
// neither group and so stay visible for drills as well.
void cncToolLibraryWidget::setFeedsAndSpeedsVisible(bool milling)
{
    const std::pair<QWidget*, QWidget*> millingRows[] = {
        { ui->lblFeedRate, ui->sbFeedRate },
        { ui->lblChipLoad, ui->lblChipLoadVal },
        { ui->lblRampFeed, ui->sbRampRate },
        { ui->lblRampAngle, ui->sbRampAngle },
        { ui->lblStepover, ui->sbStepover },
        { ui->lblStepoverPercent, ui->sbStepoverPercent },
        { ui->lblDepthPerPass, ui->sbPassDepth },
    };
    for (const auto& [label, field] : millingRows) {
        label->setVisible(milling);
        field->setVisible(milling);
    }
    ui->lblSpindleAdvance->setVisible(!milling);
    ui->lblSpindleAdvanceVal->setVisible(!milling);
}

// Brings the panel into the state for one tool kind. It first sets a common starting state, then
// the switch makes the exceptions, so visibility and enabling do not depend on the kind shown
// before. It also writes default values, which is why a loader must fill in the tool's values
// afterwards.
void cncToolLibraryWidget::applyKindChange(int kind)
{
    setFeedsAndSpeedsVisible(true);
    ui->sbFluteLength->setEnabled(true);
    for (QWidget* w : { static_cast<QWidget*>(ui->sbRadius), static_cast<QWidget*>(ui->lblRadius),
             static_cast<QWidget*>(ui->lblValidRadius) })
        w->show();
    // The tip diameter belongs to the tapered end mill alone; that case below shows it again in
    // place of the radius.
    for (QWidget* w : { static_cast<QWidget*>(ui->sbTipDiameter), static_cast<QWidget*>(ui->lblTipDiameter),
             static_cast<QWidget*>(ui->lblValidTipDiameter) }) {
        w->hide();
        w->setEnabled(false);
    }

    const bool angled = kind == ToolKind_VBit || kind == ToolKind_TaperedBallMill
        || kind == ToolKind_TaperedEndMill || kind == ToolKind_Drill || kind == ToolKind_Scribe;
    ui->sbIncludedAngle->setEnabled(angled);
    ui->lblIncludedAngle->setEnabled(angled);
    // A field that does not apply is also set to zero, so no angle from the previous kind ends up
    // in the tool. The tip length below is handled alike.
    if (!angled) ui->sbIncludedAngle->setValue(0);
    const bool tipLength = kind == ToolKind_RoundOver;
    ui->sbTipLength->setEnabled(tipLength);
    ui->lblTipLength->setEnabled(tipLength);
    if (!tipLength) ui->sbTipLength->setValue(0, UnitMillimetres);

    // An empty text leaves the label's wording as it is. The tapered end mill uses this, since its
    // radius row is hidden right after.
    const auto radius = [this](bool enabled, const QString& text) {
        ui->sbRadius->setEnabled(enabled);
        ui->lblRadius->setEnabled(enabled);
        if (!text.isEmpty()) ui->lblRadius->setText(text);
    };
    const QString cornerRadius = tr("Corner Radius");
    const QString tipRadius = tr("Tip Radius");
    int flutes = 2;
    switch (kind) {
    case ToolKind_EndMill:
        ui->sbRadius->setValue(0, UnitMillimetres);
        radius(true, cornerRadius);
        break;
    case ToolKind_BallMill:
        radius(false, tipRadius);
        ui->sbRadius->setValue(0, UnitMillimetres);
        break;
    case ToolKind_VBit:
        radius(false, tipRadius);
        // The flute length cannot be typed for this kind; the rule fluteLengthFromAngle is what
        // writes it when the diameter or angle is edited. The tapered kinds and the scribe lock it
        // too.
        ui->sbFluteLength->setEnabled(false);
        ui->sbIncludedAngle->setValue(30);
        break;
    case ToolKind_TaperedBallMill:
        radius(true, tipRadius);
        ui->sbFluteLength->setEnabled(false);
        ui->sbIncludedAngle->setValue(30);
        break;
    case ToolKind_TaperedEndMill:
        radius(false, QString());
        for (QWidget* w : { static_cast<QWidget*>(ui->sbRadius), static_cast<QWidget*>(ui->lblRadius),
                 static_cast<QWidget*>(ui->lblValidRadius) })
            w->hide();
        for (QWidget* w :
            { static_cast<QWidget*>(ui->sbTipDiameter), static_cast<QWidget*>(ui->lblTipDiameter),
                static_cast<QWidget*>(ui->lblValidTipDiameter) }) {
            w->show();
            w->setEnabled(true);
        }
        ui->sbFluteLength->setEnabled(false);
        ui->sbIncludedAngle->setValue(30);
        break;
    case ToolKind_Drill:
        radius(false, tipRadius);
        ui->sbRadius->setValue(0, UnitMillimetres);
        ui->sbIncludedAngle->setValue(118);
        setFeedsAndSpeedsVisible(false);
        break;
    case ToolKind_RoundOver:
        radius(true, cornerRadius);
        break;
    case ToolKind_Scribe:
        radius(false, tipRadius);
        ui->sbFluteLength->setEnabled(false);
        // The scribe is the one kind that does not start with two flutes. It also has no spindle
        // speed, so that field is set to zero below.
        flutes = 1;
        ui->sbIncludedAngle->setValue(90);
        ui->sbSpindleSpeed->setValue(0);
        ui->sbPassDepth->setValue(0.1f, UnitMillimetres);
        break;
    default:
        break;
    }
    ui->sbFluteCount->setValue(flutes);
    // Repairs the zero a scribe leaves behind: changing from scribe to end mill turns 0 into 1000,
    // while a speed of 18000 is kept. During loading the tool's own speed replaces this value
    // later.
    if (kind != ToolKind_Scribe && ui->sbSpindleSpeed->value() < 0.1) ui->sbSpindleSpeed->setValue(1000);
    // While loading, the fields are half filled and a picture would show a mixture of two tools.
    // The selection handler draws it when loading is done.
    if (!loadingEditor) updateToolImage();
    onFeedsAndSpeedsChanged();
}

// Collects the dimensions in the unit on screen, without conversion. All the length fields are
// switched together by setToolUnits, so the values can be compared with each other.
ToolEditorRules::Dimensions cncToolLibraryWidget::shownDimensions()
{
    ToolEditorRules::Dimensions d;
    d.kind = ui->cbToolType->currentIndex();
    d.D = ui->sbToolDiameter->valueAsEntered(false);
    d.L = ui->sbFluteLength->valueAsEntered(false);
    d.A = ui->sbIncludedAngle->value();
    d.R = ui->sbRadius->valueAsEntered(false);
    d.TD = ui->sbTipDiameter->valueAsEntered(false);
    d.TL = ui->sbTipLength->valueAsEntered(false);
    return d;
}

// Runs one rule on a copy of the shown dimensions and writes back what it changed. Kind and
// diameter are not written back, so a rule can read them but not change their fields. The fields
// are read anew on each call, so in a chain of rules each one sees the results of those before it.
void cncToolLibraryWidget::applyRule(void (*rule)(ToolEditorRules::Dimensions&))
{
    const ToolEditorRules::Dimensions before = shownDimensions();
    ToolEditorRules::Dimensions after = before;
    rule(after);
    // The fields show the same unit, so the rules' values go back as they are.
    const std::pair<QNumEntry*, std::pair<double, double>> lengths[] = {
        { ui->sbFluteLength, { before.L, after.L } },
        { ui->sbRadius, { before.R, after.R } },
        { ui->sbTipDiameter, { before.TD, after.TD } },
        { ui->sbTipLength, { before.TL, after.TL } },
    };
    // An exact comparison is enough here, because a value the rule left alone is the same double
    // in both copies. Untouched fields are not rewritten and keep what the user typed.
    for (const auto& [field, values] : lengths)
        if (values.first != values.second) field->setDisplayValue(float(values.second));
    if (before.A != after.A) {
        // Without the blocker the new angle would run onSbIncludedAngleTextChanged, which applies
        // another rule in the middle of this one.
        const QSignalBlocker blocker(ui->sbIncludedAngle);
        ui->sbIncludedAngle->setValue(after.A);
    }
}

// A new diameter keeps the stepover percentage and recomputes the stepover length from it. The
// flute length is settled before the radius and tip diameter are limited, so the limits work with
// the final length.
void cncToolLibraryWidget::onSbToolDiameterEditingFinished()
{
    if (loadingEditor) return;
    onSbStepoverPercentValueChanged(ui->sbStepoverPercent->value());
    applyRule(ToolEditorRules::fluteLengthFromAngle);
    applyRule(ToolEditorRules::constrainRadius);
    applyRule(ToolEditorRules::constrainTipDiameter);
    updateToolImage();
}

// The two rules that tie length and angle together run first. The three limits after them then see
// the length and angle that will stay.
void cncToolLibraryWidget::onSbFluteLengthEditingFinished()
{
    if (loadingEditor) return;
    applyRule(ToolEditorRules::fluteLengthFromAngle);
    applyRule(ToolEditorRules::angleFromFluteLength);
    applyRule(ToolEditorRules::constrainRadius);
    applyRule(ToolEditorRules::constrainTipDiameter);
    applyRule(ToolEditorRules::constrainTipLength);
    updateToolImage();
}

// The radius is limited twice: once so that the flute length is derived from an allowed radius,
// and again because the derived length may set a new limit.
void cncToolLibraryWidget::onSbRadiusEditingFinished()
{
    if (loadingEditor) return;
    applyRule(ToolEditorRules::constrainRadius);
    applyRule(ToolEditorRules::fluteLengthFromAngle);
    applyRule(ToolEditorRules::constrainRadius);
    applyRule(ToolEditorRules::constrainTipLength);
    updateToolImage();
}

// Follows the same pattern as the radius: limit the tip diameter, derive the flute length from it,
// then limit it again against the new length.
void cncToolLibraryWidget::onSbTipDiameterEditingFinished()
{
    if (loadingEditor) return;
    applyRule(ToolEditorRules::constrainTipDiameter);
    applyRule(ToolEditorRules::fluteLengthFromAngle);
    applyRule(ToolEditorRules::constrainTipDiameter);
    updateToolImage();
}

void cncToolLibraryWidget::onSbTipLengthEditingFinished()
{
    if (loadingEditor) return;
    applyRule(ToolEditorRules::constrainRadius);
    applyRule(ToolEditorRules::constrainTipLength);
    updateToolImage();
}

// Runs with each change of the text, not just at the end of editing. The guard matters because
// showToolInEditor sets the angle after the flute length, and the rule would otherwise overwrite
// the loaded length.
void cncToolLibraryWidget::onSbIncludedAngleTextChanged(const QString&)
{
    if (loadingEditor) return;
    applyRule(ToolEditorRules::fluteLengthFromAngle);
    updateToolImage();
}

void cncToolLibraryWidget::onCbToolTypeCurrentTextChanged(const QString&)
{
    if (!loadingEditor) updateToolImage();
}

void cncToolLibraryWidget::onCbToolTypeHighlighted(int)
{
    if (!loadingEditor) updateToolImage();
}

// Has no loading guard. During loading the defaults written here are replaced by the tool's
// values, which are set after the kind.
void cncToolLibraryWidget::onCbToolTypeCurrentIndexChanged(int index)
{
    applyKindChange(index);
}

void cncToolLibraryWidget::onCbToolUnitsCurrentIndexChanged(int index)
{
    setToolUnits(index == 1);
}

// Finds the dimension line to highlight in the picture for the field that has the focus; 0 means
// none. The radius field stands for a different dimension depending on the kind, so its branches
// test both.
void cncToolLibraryWidget::onDimensionFocusChanged(QWidget*, QWidget* now)
{
    int code = 0;
    if (ui->tvTools->currentItem()) {
        const int kind = ui->cbToolType->currentIndex();
        if (hasFocusIn(ui->sbToolDiameter, now)) {
            code = cncToolDraw::DimDiameter;
        } else if (hasFocusIn(ui->sbFluteLength, now)) {
            code = cncToolDraw::DimLength;
        } else if (hasFocusIn(ui->sbRadius, now) && kind == ToolKind_EndMill) {
            code = cncToolDraw::DimCornerRadius;
        } else if (hasFocusIn(ui->sbRadius, now) && kind == ToolKind_RoundOver) {
            code = cncToolDraw::DimRoundOverRadius;
        } else if (hasFocusIn(ui->sbRadius, now) && kind == ToolKind_TaperedBallMill) {
            code = cncToolDraw::DimTipRadius;
        } else if (hasFocusIn(ui->sbRadius, now) && kind == ToolKind_TaperedEndMill) {
            code = cncToolDraw::DimDiameter;
        } else if (hasFocusIn(ui->sbTipDiameter, now) && kind == ToolKind_TaperedEndMill) {
            code = cncToolDraw::DimTipDiameter;
        } else if (hasFocusIn(ui->sbIncludedAngle, now)) {
            code = cncToolDraw::DimIncludedAngle;
        } else if (hasFocusIn(ui->sbTipLength, now)) {
            code = cncToolDraw::DimTipLength;
        }
    }
    // Redrawing is limited to real changes. Moving from the diameter field to a button redraws
    // once to drop the highlight; moving on to another button does nothing.
    const bool changed = code != focusedDimension;
    focusedDimension = code;
    if (changed && !loadingEditor) updateToolImage();
}

// Recomputes the two derived texts from the fields. Speed types 2 and 3 are the inch ones. An
// empty text leaves its label unchanged, and setFeedsAndSpeedsVisible decides which label can be
// seen.
void cncToolLibraryWidget::onFeedsAndSpeedsChanged()
{
    const int type = toolSpeedUnits.type;
    const QString lengthUnit = type == 2 || type == 3 ? tr("in", "abbreviation for inches")
                                                      : tr("mm", "abbreviation for millimeters");
    const ToolEditorRules::FeedTexts texts = ToolEditorRules::feedTexts(ui->cbToolType->currentIndex(),
        ui->sbSpindleSpeed->value(), ui->sbFeedRate->value(), ui->sbPlungeRate->value(),
        ui->sbFluteCount->value(), perSecond(type), lengthUnit);
    if (!texts.chipLoad.isEmpty()) ui->lblChipLoadVal->setText(texts.chipLoad);
    if (!texts.feedPerRevolution.isEmpty()) ui->lblSpindleAdvanceVal->setText(texts.feedPerRevolution);
}

// Takes the stepover length as entered and derives the percentage; the length is rewritten if the
// rules adjusted it.
void cncToolLibraryWidget::onSbStepoverEditingFinished()
{
    const double entered = ui->sbStepover->value(UnitMillimetres, false);
    const ToolEditorRules::Stepover s
        = ToolEditorRules::stepoverFromEntered(entered, ui->sbToolDiameter->value(UnitMillimetres, false));
    if (s.stepover != entered) ui->sbStepover->setValue(float(s.stepover), UnitMillimetres);
    // Keeps the percent handler from computing the length back from a rounded number. On a 3 mm
    // tool a stepover of 1 mm is 33.3 percent, and a field rounded to 33 would turn it into 0.99
    // mm.
    const QSignalBlocker blocker(ui->sbStepoverPercent);
    ui->sbStepoverPercent->setValue(s.percent);
}

void cncToolLibraryWidget::onSbStepoverPercentValueChanged(double percent)
{
    const double diameter = ui->sbToolDiameter->value(UnitMillimetres, false);
    ui->sbStepover->setValue(float(ToolEditorRules::stepoverFromPercent(percent, diameter)), UnitMillimetres);
}

// Reads the address from the field, so one that is still being edited can be tried before it is
// stored. An address that gives no valid URL does nothing.
void cncToolLibraryWidget::on_OpenToolSpecURL()
{
    const QUrl url = ToolEditorRules::specUrl(ui->leToolSpecURL->text());
    if (url.isValid()) QDesktopServices::openUrl(url);
}

// Prepares both icons at the screen's pixel density: at a ratio of 2, a 16 by 16 icon needs 32 by
// 32 pixels. The ratio set on the pixmap makes the label show it at the smaller size again.
void cncToolLibraryWidget::createValidityIcons()
{
    const double ratio = devicePixelRatioF();
    const QSize size = toDeviceSize(QSize(16, 16), ratio);
    alertIcon = QPixmap(QStringLiteral(":/res/icons/icoAlertCritical64.png"))
                    .scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    alertIcon.setDevicePixelRatio(ratio);
    // The red disc would drown in a dark window; its lightness is turned around there.
    if (theApp.theme && theApp.theme->colorScheme() == Core_Theme::Dark)
        alertIcon = InvertPixmapLightness(alertIcon);
    // The transparent icon has the same size as the alert, so the layout does not shift when a
    // field becomes valid or invalid.
    blankIcon = QPixmap(size);
    blankIcon.fill(QColor(255, 255, 255, 0));
    blankIcon.setDevicePixelRatio(ratio);
    // This order is a contract with validateTool, which passes its results as diameter, flute
    // length, radius, tip length and tip diameter.
    validityLabels = { ui->lblValidDiameter, ui->lblValidFluteLength, ui->lblValidRadius,
        ui->lblValidTipLength, ui->lblValidTipDiameter };
}

void cncToolLibraryWidget::setFieldValidity(const QList<bool>& valid)
{
    // Does nothing until createValidityIcons has run, so an early validation does not reach into
    // an empty label list.
    if (alertIcon.isNull() || blankIcon.isNull() || validityLabels.size() != 5 || valid.size() != 5) return;
    for (int i = 0; i < 5; ++i)
        validityLabels.at(i)->setPixmap(valid.at(i) ? blankIcon : alertIcon);
}

// Checks the shown tool, including edits not yet stored, and updates the alert icons on the way.
// With no tool selected, or before the first show, the icons are cleared but the answer is still
// false, which keeps the picture empty.
bool cncToolLibraryWidget::validateTool()
{
    if (selectedToolGuid.isEmpty() || firstShowPending) {
        setFieldValidity({ true, true, true, true, true });
        return false;
    }
    const cncToolDef tool = shownTool();
    const ToolEditorRules::Validity v = ToolEditorRules::validate(tool, ui->sbFluteLength->decimals());
    setFieldValidity({ v.diameter, v.fluteLength, v.radius, v.tipLength, v.tipDiameter });
    return v.allValid();
}

// Draws the shown tool at the label's size. Validation comes first, so dimensions that do not fit
// together give an empty picture instead of a drawing.
void cncToolLibraryWidget::updateToolImage()
{
    if (!validateTool()) {
        ui->lToolImage->setPixmap(QPixmap());
        return;
    }
    const cncToolDef tool = shownTool();
    const Preferences* prefs = theApp.preferences;
    const double r = prefs && prefs->DPIDrawScaleEnabled ? devicePixelRatioF() : 1.0;
    // Leaves 6 units free and converts to device pixels: a label 306 wide at a ratio of 2 gives an
    // image 600 wide. A label of 6 or less leaves nothing to draw on and is caught below.
    const QSize size(int((ui->lToolImage->width() - 6) * r), int((ui->lToolImage->height() - 6) * r));
    if (size.width() <= 0 || size.height() <= 0) {
        ui->lToolImage->setPixmap(QPixmap());
        return;
    }
    cncToolDraw draw;
    // The font is scaled like the image, since the drawing is made in device pixels. Arrows are
    // three quarters as wide as high, so a font of 24 gives 18 by 24.
    const int font = int(uiStyle().baseFontSize() * r);
    if (font > 0) {
        draw.setFontPixelSize(font);
        draw.setArrowSize(QSize(font * 3 / 4, font));
    }
    // The drawing gets a pointer to the local copy, which must therefore live until render has
    // returned.
    draw.setTool(&tool);
    draw.setHighlight(focusedDimension);
    QImage image = draw.render(size);
    // Tells Qt that the image holds r pixels per unit. Without it a picture rendered at a ratio of
    // 2 would appear twice as large as the label.
    image.setDevicePixelRatio(r);
    ui->lToolImage->setPixmap(QPixmap::fromImage(image));
}
