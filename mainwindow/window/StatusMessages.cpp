// The status bar's tool messages and the indicator of the output modes.

#include "mainwindow/window/StatusMessages.h"

#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/Protocol.h"
#include "app/UiStyle.h"
#include "core/AppContext.h"
#include "mainwindow/WindowChromeRules.h"

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QStatusBar>

void StatusMessages::ShowHighlit(const QString& text, bool highlight)
{
    status.setText(text);
    // highlight picks the info style, otherwise the success style is used; both differ from the
    // normal style that ClearHighlit puts back.
    status.setStyleSheet(UiStyle::global().styleSheet(
        highlight ? QStringLiteral("LabelStatusInfo") : QStringLiteral("LabelStatusSuccess")));
    // repaint draws at once instead of waiting for the event loop, so the message shows even if
    // the caller goes on working.
    bar.repaint();
    highlitShown = true;
}

void StatusMessages::ClearHighlit()
{
    // Without this test a text that other code wrote into the same label would be erased.
    if (!highlitShown) return;
    status.clear();
    status.setStyleSheet(UiStyle::global().styleSheet(QStringLiteral("LabelStatusNormal")));
    bar.repaint();
    highlitShown = false;
}

void StatusMessages::UpdateModeIndicators()
{
    bool rotary = false;
    bool split = false;
    bool cylinder = false;
    bool aligned = false;
    // Without a protocol all four flags stay false, so even a checked alignment action does not
    // count as aligned.
    if (Protocol* protocol = theApp.protocol) {
        // A networked laser of this kind answers only while connected.
        const bool mayAskRotary = protocol->GetName() != QLatin1String("Ruida")
            || !IsNetworkConnection(theApp.connection) || protocol->IsConnected();
        if (mayAskRotary && protocol->SupportsRotaryMode()) {
            bool mode = false;
            // A mode counts only if the query succeeds and reports it on; a failed read leaves the
            // indicator off.
            rotary = protocol->GetRotaryMode(mode) && mode;
        }
        if (protocol->SupportsSplitMarking()) {
            quint8 mode = 0;
            split = protocol->GetSplitMarkingMode(mode) && mode != 0;
        }
        if (protocol->SupportsCCMode()) {
            quint8 mode = 0;
            cylinder = protocol->GetCCMode(mode) && mode != 0;
        }
        aligned = printAndCut.alignScaled->isChecked() || printAndCut.alignUnscaled->isChecked();
    }
    // Aligned gives print_and_cut-on.png; otherwise the null string replaces %1 and
    // print_and_cut.png remains.
    printAndCut.printAndCut->setIcon(QIcon(
        QStringLiteral(":/res/icons/print_and_cut%1.png").arg(aligned ? QStringLiteral("-on") : QString())));
    QStringList names;
    if (rotary) names << tr("Rotary");
    if (split) names << tr("Split Marking");
    if (cylinder) names << tr("Cylinder Correction");
    if (aligned) names << tr("Print and Cut");
    modes.setText(ModeIndicatorText(names));
    // No names means the normal style; a single active mode is enough for the success style.
    modes.setStyleSheet(UiStyle::global().styleSheet(
        names.isEmpty() ? QStringLiteral("LabelStatusNormal") : QStringLiteral("LabelStatusSuccess")));
    bar.repaint();
}
