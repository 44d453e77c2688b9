#include "machine/ProbeSequence.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("CNCProbeWizardExecute", text);
}

} // namespace

QString ProbeSequence::ProbingText(char axis)
{
    switch (axis) {
    case 'x':
        return tr("Probing X...");
    case 'y':
        return tr("Probing Y...");
    default:
        return tr("Probing Z...");
    }
}

QString ProbeSequence::FailureTitle(char axis)
{
    switch (axis) {
    case 'x':
        return tr("Probe X failed");
    case 'y':
        return tr("Probe Y failed");
    default:
        return tr("Probe Z failed");
    }
}

bool ProbeSequence::probe(char axis, int direction, const AxisPosition& start, bool& sent)
{
    sent = send && send(axis, direction, start) == 0;
    if (!sent) {
        if (showCritical) showCritical(FailureTitle(axis), tr("Failed to send probe command."));
        return false;
    }
    return !wait || wait(ProbingText(axis), FailureTitle(axis));
}

bool ProbeSequence::RunSingle(char axis, int direction, const AxisPosition& start)
{
    bool sent = false;
    return probe(axis, direction, start, sent);
}

bool ProbeSequence::RunAll(const AxisPosition& selection, const AxisPosition& start)
{
    const auto settleNow = [this] {
        if (settle) settle();
    };
    const auto alarm = [this] { return alarmPending && alarmPending(); };
    bool sent = true;
    bool ok = true;
    if (selection.z.hasValue) {
        ok = probe('z', -1, start, sent);
        if (ok && surfaceFound) surfaceFound();
    }
    settleNow();
    if (ok && !alarm() && selection.x.hasValue) ok = probe('x', selection.x.value > 0 ? 1 : -1, start, sent);
    settleNow();
    if (ok && !alarm() && selection.y.hasValue) ok = probe('y', selection.y.value > 0 ? 1 : -1, start, sent);
    settleNow();
    if (!ok || alarm()) return false;
    if (returnToStart) returnToStart(start);
    return true;
}
