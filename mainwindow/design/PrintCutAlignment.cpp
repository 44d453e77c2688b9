#include "mainwindow/design/PrintCutAlignment.h"

#include "CoreGui/laser/Protocol.h"
#include "app/DebugLog.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "controls/LaserStatus.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "editor/ToolMode.h"
#include "machine/PrintCutState.h"
#include "mainwindow/JobHelpers.h"
#include "mainwindow/design/DesignCommands.h"

#include <QAction>
#include <QDebug>
#include <QDialog>

namespace {

bool Logging()
{
    return DebugLogEnabled.load(std::memory_order_relaxed);
}

} // namespace

PrintCutAlignment::PrintCutAlignment(DesignCommandsHost& host)
    : host(host)
{
}

void PrintCutAlignment::SetActions(const Actions& given)
{
    actions = given;
}

void PrintCutAlignment::SetFirstTarget()
{
    const QList<Shape*>& shapes = host.designSelection().shapes;
    if (!Ready() || shapes.isEmpty()) return;
    if (shapes.size() > 1) {
        ShowWarning(tr("Print and Cut"),
            tr("Must only have one shape selected. Please group multiple shapes to use as a target"));
        return;
    }
    GlobalPrintCut.SetFirstTarget(shapes.first(), theApp.protocol);
    actions.firstTarget->setChecked(GlobalPrintCut.first.valid);
    if (!GlobalPrintCut.first.valid)
        ShowCritical(tr("Communication failed"), tr("Unable to query the current position of the machine"));
    UpdateTransform();
}

void PrintCutAlignment::SetSecondTarget()
{
    const QList<Shape*>& shapes = host.designSelection().shapes;
    if (!Ready() || shapes.isEmpty()) return;
    if (shapes.size() > 1) {
        ShowWarning(tr("Print and Cut"),
            tr("Must only have one shape selected. Please group multiple shapes to use as a target"));
        return;
    }
    Shape* shape = shapes.first();
    GlobalPrintCut.SetSecondTarget(shape, theApp.protocol);
    const PrintCutState::Target& first = GlobalPrintCut.first;
    const PrintCutState::Target& second = GlobalPrintCut.second;
    if (!second.valid) {
        QString text;
        if (shape == first.targetShape)
            text = tr("You need to select a different target for the second position");
        else if (first.machinePos.x == second.machinePos.x && first.machinePos.y == second.machinePos.y)
            text = tr("You must move the machine to the location of the second target");
        else
            text = tr("Insufficient seperation between targets");
        ShowCritical(tr("Target Set Failed"), text);
    }
    actions.secondTarget->setChecked(second.valid);
    if (second.valid && first.valid) actions.alignScaled->setChecked(true);
    UpdateTransform();
}

void PrintCutAlignment::UpdateTransform()
{
    transform = Matrix2::Identity;
    if (!Ready()) return;
    LaserStatus* status = host.designJobStatus();
    QAction* scaledAction = actions.alignScaled;
    QAction* unscaledAction = actions.alignUnscaled;
    if (!scaledAction->isChecked() && !unscaledAction->isChecked()) {
        if (Logging()) qDebug() << "Align output unchecked";
        if (status) status->setPrintAndCut(false, false);
        return;
    }
    const PrintCutState::Target& first = GlobalPrintCut.first;
    const PrintCutState::Target& second = GlobalPrintCut.second;
    if (!first.valid || !second.valid) {
        if (Logging()) qDebug() << "Targets not valid";
        scaledAction->setChecked(false);
        unscaledAction->setChecked(false);
        if (status) status->setPrintAndCut(false, false);
        return;
    }
    Point2 offset;
    if (const UserDeviceDef* device = theApp.currentDevice; device && device->EnableProcessOffset)
        offset = Point2(device->ProcessOffsetX, device->ProcessOffsetY);
    const bool scaled = scaledAction->isChecked() && !unscaledAction->isChecked();
    transform = PrintAndCutTransform(
        first.designPos, second.designPos, first.machinePos, second.machinePos, scaled, offset);
    if (!unscaledAction->isChecked()) scaledAction->setChecked(true);
    if (status) status->setPrintAndCut(true, scaled);
    qDebug() << "Print & Cut activated";
}

void PrintCutAlignment::Reset()
{
    if (!Ready()) return;
    actions.firstTarget->setChecked(false);
    actions.secondTarget->setChecked(false);
    UpdateTransform();
    sendLaserEvent(LE_REDRAW);
}

bool PrintCutAlignment::HasSomethingToReset() const
{
    if (GlobalPrintCut.first.valid || GlobalPrintCut.second.valid) return true;
    return Ready()
        && (actions.firstTarget->isChecked() || actions.secondTarget->isChecked()
            || actions.alignScaled->isChecked() || actions.alignUnscaled->isChecked());
}

void PrintCutAlignment::TellNothingToReset()
{
    ShowInfo(tr("Print and Cut"),
        tr("There is nothing to reset: no print-and-cut target is set and the output is not aligned."), false,
        false, host.designDialogParent());
}

void PrintCutAlignment::SetFirstTargetChecked(bool checked)
{
    if (Ready()) actions.firstTarget->setChecked(checked);
}

void PrintCutAlignment::SetSecondTargetChecked(bool checked)
{
    if (Ready()) actions.secondTarget->setChecked(checked);
}

void PrintCutAlignment::AlignUnscaled()
{
    AlignToTargets(false);
}

void PrintCutAlignment::AlignScaled()
{
    AlignToTargets(true);
}

void PrintCutAlignment::AlignToTargets(bool scaled)
{
    if (!Ready()) return;
    const bool first = GlobalPrintCut.first.valid;
    const bool second = GlobalPrintCut.second.valid;
    if (!first || !second) {
        // The trigger checked the action; without both targets nothing is aligned.
        UpdateTransform();
        const QString missing = !first && !second ? tr("No print-and-cut target is set.")
            : !first                              ? tr("The first print-and-cut target is not set.")
                                                  : tr("The second print-and-cut target is not set.");
        ShowInfo(tr("Print and Cut"),
            missing + QStringLiteral("\n\n")
                + tr("The output is aligned to two targets. For each one, select the shape of a printed "
                     "mark, move the machine over that mark on the material and use Set First Target "
                     "Position or Set Second Target Position."),
            false, false, host.designDialogParent());
        return;
    }
    actions.alignScaled->setChecked(scaled);
    actions.alignUnscaled->setChecked(!scaled);
    (scaled ? GlobalPrintCut.alignScaled : GlobalPrintCut.alignUnscaled) = true;
    UpdateTransform();
}

void PrintCutAlignment::OpenWizard()
{
    QDialog* wizard = makePnCWizard ? makePnCWizard(host.designDialogParent()) : nullptr;
    if (!wizard) return;
    host.stopDesignAutoSave();
    savedToolMode = host.designToolMode();
    host.setDesignToolMode(ToolMode_Select);
    host.setDesignViewDialogOpen(true);
    host.openPrintCutWizard(wizard);
}

void PrintCutAlignment::WizardClosed(int result)
{
    host.startDesignAutoSave();
    host.setDesignToolMode(savedToolMode);
    host.setDesignViewDialogOpen(false);
    host.updateDesignModeIndicators();
    if (!Ready()) return;
    // A cancelled wizard leaves no alignment behind; a finished one that
    // aligned the output leaves print and cut as the only special mode.
    if (result != QDialog::Accepted)
        SelectSpecialOutputMode(0);
    else if (actions.alignScaled->isChecked() || actions.alignUnscaled->isChecked())
        SelectSpecialOutputMode(1);
}

void PrintCutAlignment::SelectSpecialOutputMode(int kind)
{
    Protocol* protocol = theApp.protocol;
    if (!protocol) return;
    if (kind == 1) {
        protocol->SetRotaryMode(false);
        if (protocol->SupportsSplitMarking()) protocol->SetSplitMarkingMode(0);
        if (setCylinderCorrection) setCylinderCorrection(false);
    } else if (kind == 0) {
        if (setCylinderCorrection) setCylinderCorrection(false);
        if (protocol->SupportsSplitMarking()) protocol->SetSplitMarkingMode(0);
        if (Ready()) {
            actions.alignScaled->setChecked(false);
            actions.alignUnscaled->setChecked(false);
        }
        // The job status loses its print-and-cut tag with the transform.
        UpdateTransform();
        sendLaserEvent(LE_REDRAW);
    }
    host.updateDesignModeIndicators();
}
