/*
 * Edits fluting operations, where the tool's shape ties the width of the groove to its depth.
 * Final width and final depth are two views of one value: editing either recalculates the other
 * with its signals blocked, so they cannot set each other off in turn. The entry and exit ramps
 * live in the pattern widget, which also draws the picture. Resizing or activating the window
 * redraws that picture through one delayed timer.
 */
#include "ui/operations/widgets/CNCOpWidget_Flute.h"

#include "cnc/Cut_Flute.h"
#include "controls/QNumEntry.h"
#include "core/AppContext.h"
#include "ui/operations/widgets/FlutingPatternWidget.h"
#include "ui/operations/widgets/OperationHeader.h"
#include "ui/operations/widgets/OperationPageHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>

using namespace OperationPage;

CNCOpWidget_Flute::CNCOpWidget_Flute(QWidget* parent)
    : CNCOperationWidget(parent)
{
    sbFinalWidth = named(new QDoubleSpinBox(gbDepths), "sbFinalWidth");
    insertRowAfter(neFinalDepth, tr("Final Width"), sbFinalWidth, gridOf(gbDepths), only(OpType_Flute));
    pattern = named(new FlutingPatternWidget(this), "flutingPattern");

    // Set-up may run again; the connections are made once, here.
    connect(pattern, &FlutingPatternWidget::optionChanged, this, [this] {
        updateControls();
        updatePreviewPictures();
        updateKindControls();
    });
    connect(pattern, &FlutingPatternWidget::valueEdited, this, &CNCOperationWidget::onCutValueEdited);
    connect(sbFinalWidth, &QDoubleSpinBox::valueChanged, this, &CNCOpWidget_Flute::onMaxFinalWidthChanged);
    connect(neFinalDepth, &QNumEntry::editingFinished, this, &CNCOpWidget_Flute::onFinalDepthChangedForWidth);

    // The class name is compared as text, so this page needs no header of the dialog. With any
    // other parent, activation does not trigger a redraw.
    if (parent && qstrcmp(parent->metaObject()->className(), "CNCOperationDialog") == 0)
        parent->installEventFilter(this);
}

CNCOpWidget_Flute::~CNCOpWidget_Flute()
{
    if (pendingTimer != -1) killTimer(pendingTimer);
}

// Unit types above 1 are shown in inches, so 25.4 mm gives 1.0 there and stays 25.4 otherwise;
// fromDisplay is the inverse.
double CNCOpWidget_Flute::toDisplay(float millimetres) const
{
    return theApp.controlUnits.type > 1 ? millimetres / 25.4 : millimetres;
}

float CNCOpWidget_Flute::fromDisplay(double shown) const
{
    return float(theApp.controlUnits.type > 1 ? shown * 25.4 : shown);
}

void CNCOpWidget_Flute::setupForKind(int newKind)
{
    pattern->setupItems();
    {
        const QSignalBlocker blocker(sbFinalWidth);
        // A provisional range; setFinalWidthRange narrows it to the tool when an operation is
        // loaded or tool defaults are applied.
        sbFinalWidth->setRange(0.0, 100.0);
        sbFinalWidth->setDecimals(2);
        sbFinalWidth->setSingleStep(0.02);
        sbFinalWidth->setSuffix(QStringLiteral(" %1").arg(theApp.controlUnits.abbreviation));
    }
    CNCOperationWidget::setupForKind(newKind);
}

void CNCOpWidget_Flute::buildLayout()
{
    // A widget can have just one layout, so a second call must do nothing.
    if (laidOut) return;
    laidOut = true;
    auto* grid = new QGridLayout(this);
    grid->setVerticalSpacing(2);
    grid->addWidget(header, 0, 0, 1, 3);
    grid->addWidget(gbToolSetup, 1, 0);
    grid->addWidget(gbDepths, 2, 0);
    // Spans rows 1 and 2 of the middle column, which gives the picture the height of two groups.
    grid->addWidget(pattern, 1, 1, 2, 1);
    grid->addWidget(gbFeeds, 1, 2);
    grid->addWidget(gbVacuumCoolant, 2, 2);
    grid->setRowStretch(0, 0);
    grid->setRowStretch(1, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // These inherited groups get no place in the grid and would otherwise lie loose on top of the
    // page.
    gbTabs->hide();
    gbClearingPattern->hide();
    gbPreview->hide();
}

void CNCOpWidget_Flute::setFinalWidthRange()
{
    // The narrowest groove is twice the tool's radius at the height of its tip, and never below 0;
    // the widest is the full diameter.
    const float narrowest = std::max(2.0f * tool.RadiusAtHeight(tool.tipLength), 0.0f);
    // A narrower range can force the value to change, and that must not rewrite the final depth
    // through onMaxFinalWidthChanged.
    const QSignalBlocker blocker(sbFinalWidth);
    sbFinalWidth->setRange(toDisplay(narrowest), toDisplay(tool.diameter));
}

void CNCOpWidget_Flute::loadKindValues(CutSetting* operation)
{
    auto* flute = dynamic_cast<Cut_Flute*>(operation);
    if (!flute) return;
    // Must come before the value, because the box would clamp it to the range of the tool used
    // earlier.
    setFinalWidthRange();
    {
        const QSignalBlocker blocker(sbFinalWidth);
        sbFinalWidth->setValue(toDisplay(2.0f * tool.RadiusAtHeight(flute->finalDepth)));
    }
    // The ramps are copied before the boxes are set, as configureRampValue works from the
    // pattern's copies.
    pattern->entry = flute->entry;
    pattern->exit = flute->exit;
    {
        const QSignalBlocker b1(pattern->cbEntryShape), b2(pattern->cbEntryUnit), b3(pattern->cbExitShape),
            b4(pattern->cbExitUnit);
        setComboByData(pattern->cbEntryShape, flute->entry.shape);
        // Any length type but 0 selects the second unit, so a stored 2 would show as item 1.
        setComboByData(pattern->cbEntryUnit, flute->entry.lengthType != 0 ? 1 : 0);
        pattern->configureRampValue(pattern->neEntryValue, pattern->entry);
        setComboByData(pattern->cbExitShape, flute->exit.shape);
        setComboByData(pattern->cbExitUnit, flute->exit.lengthType != 0 ? 1 : 0);
        pattern->configureRampValue(pattern->neExitValue, pattern->exit);
    }
    pattern->updateLabels();
    // Waits for the event loop, so the picture is drawn after loading has finished; with this page
    // as context the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, &CNCOpWidget_Flute::refresh);
}

void CNCOpWidget_Flute::storeKindValues(CutSetting* operation)
{
    auto* flute = dynamic_cast<Cut_Flute*>(operation);
    if (!flute) return;
    // The final width is not written, as it follows from the final depth and the tool.
    flute->entry = pattern->entry;
    flute->exit = pattern->exit;
}

void CNCOpWidget_Flute::applyToolDefaults()
{
    // The base version runs first, then the width limits are worked out from the current tool.
    CNCOperationWidget::applyToolDefaults();
    setFinalWidthRange();
}

void CNCOpWidget_Flute::validate()
{
    validateStartDepth();
    validateFinalDepth();
    validatePassDepth();
    validateSpindleSpeed();
}

void CNCOpWidget_Flute::onFinalDepthChangedForWidth()
{
    const float width = std::max(2.0f * tool.RadiusAtHeight(lengthOf(neFinalDepth)), 0.0f);
    const QSignalBlocker blocker(sbFinalWidth);
    sbFinalWidth->setValue(toDisplay(width));
}

void CNCOpWidget_Flute::onMaxFinalWidthChanged(double width)
{
    // The tool works with radii, so a width of 6 mm asks for the depth at a radius of 3. A
    // negative result means no usable depth, and the depth field and the picture stay as they
    // were.
    const float depth = tool.DepthForRadius(fromDisplay(width) / 2.0f);
    if (depth < 0.0f) return;
    {
        const QSignalBlocker blocker(neFinalDepth);
        setLength(neFinalDepth, depth);
    }
    // The blocked entry reports nothing, so the check has to be run by hand.
    validateFinalDepth();
    pattern->refreshPicture(tool, depth);
}

void CNCOpWidget_Flute::refresh()
{
    onFinalDepthChangedForWidth();
    pattern->refreshPicture(tool, lengthOf(neFinalDepth));
}

void CNCOpWidget_Flute::scheduleRefresh(int milliseconds)
{
    // Requests that arrive while a timer is pending are merged into it and keep its delay: an
    // activation during the 100 ms after a resize does not shorten the wait to 25.
    if (pendingTimer == -1) pendingTimer = startTimer(milliseconds, Qt::CoarseTimer);
}

bool CNCOpWidget_Flute::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::ActivationChange && window()
        && window() == QApplication::activeWindow())
        scheduleRefresh(25);
    // Returns false, so the dialog still receives the event itself.
    return QObject::eventFilter(watched, event);
}

void CNCOpWidget_Flute::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    scheduleRefresh(100);
}

void CNCOpWidget_Flute::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != pendingTimer) {
        CNCOperationWidget::timerEvent(event);
        return;
    }
    // startTimer repeats until it is killed, and resetting the id to -1 is what lets
    // scheduleRefresh start the next one.
    killTimer(pendingTimer);
    pendingTimer = -1;
    refresh();
}
