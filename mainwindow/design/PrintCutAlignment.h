#pragma once

#include "core/Matrix2.h"

#include <QCoreApplication>

#include <functional>

class DesignCommandsHost;
class QAction;
class QDialog;
class QWidget;

// Print and cut: the two targets, each a selected shape of the design with
// the machine position jogged to over its printed copy, and the transform
// that lays the job output onto them (identity while the output is not
// aligned). The targets themselves are the process-wide GlobalPrintCut's.
class PrintCutAlignment
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    // The window's print-and-cut actions, all checkable but the wizard's.
    struct Actions
    {
        QAction* firstTarget = nullptr;
        QAction* secondTarget = nullptr;
        QAction* alignScaled = nullptr;
        QAction* alignUnscaled = nullptr;
    };

    explicit PrintCutAlignment(DesignCommandsHost& host);

    // The actions the alignment checks; until they are set nothing is done.
    void SetActions(const Actions& actions);

    // The target from the one selected shape and the machine's position.
    void SetFirstTarget();
    void SetSecondTarget();
    void UpdateTransform();
    // Both targets dropped, the output no longer aligned.
    void Reset();
    // A target is set, or the output or a target action is still checked.
    bool HasSomethingToReset() const;
    // The reset command's answer when there is nothing to reset.
    void TellNothingToReset();
    void SetFirstTargetChecked(bool checked);
    void SetSecondTargetChecked(bool checked);
    // Without two valid targets: says which is missing and aligns nothing.
    void AlignUnscaled();
    void AlignScaled();
    const Matrix2& Transform() const { return transform; }

    // Print and cut (1) becomes the only special output mode: rotary, split
    // marking and cylinder correction go off. 0 ends print and cut with
    // cylinder correction and split marking. Nothing without a protocol.
    void SelectSpecialOutputMode(int kind);

    // The wizard as the window's modeless tool under the select tool; its
    // end gives back the tool mode and keeps or drops the alignment.
    void OpenWizard();
    void WizardClosed(int result);

    // The print-and-cut wizard; called only while set.
    std::function<QDialog*(QWidget* parent)> makePnCWizard;
    // The print-and-cut correction of the device's cylinder mode; called
    // with false when the wizard ends, while set (the rotary set-up installs it).
    std::function<void(bool on)> setCylinderCorrection;

private:
    // Both targets set: the output follows them, scaled or not.
    void AlignToTargets(bool scaled);
    bool Ready() const { return actions.firstTarget != nullptr; }

    DesignCommandsHost& host;
    Actions actions;
    Matrix2 transform;
    // The tool mode the wizard gives back.
    int savedToolMode = 1;
};
