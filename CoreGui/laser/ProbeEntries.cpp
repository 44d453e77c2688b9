/*
 * Lets the probe wizard start probe moves without knowing the protocol class. The entries go
 * through ProbeProtocol, which either returns the current protocol or fills in the result code to
 * give back.
 */
#include "CoreGui/laser/ProbeEntries.h"

#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "core/AppContext.h"

namespace {

std::function<bool()>& ReadyCheck()
{
    // A local static is built on first use, so a check can be set whatever the order of static
    // initialisation.
    static std::function<bool()> check;
    return check;
}

// The current protocol when it can run probe programs; else the entry's result.
Protocol_GCode_Custom* ProbeProtocol(int& refusal)
{
    // The protocol kind is tested before readiness, so an unsuitable protocol yields 5 even when
    // the machine is not ready either.
    Protocol* p = theApp.protocol;
    if (!p || !p->IsCustomGCode()) {
        refusal = 5;
        return nullptr;
    }
    if (ReadyCheck() && !ReadyCheck()()) {
        refusal = 3;
        return nullptr;
    }
    // IsCustomGCode is virtual and proves no class, so the cast confirms it.
    auto* custom = qobject_cast<Protocol_GCode_Custom*>(p);
    if (!custom) refusal = 5;
    return custom;
}

int Move(const cncProbeDef& probe, char axis, float direction, const AxisPosition& start)
{
    int refusal = 0;
    Protocol_GCode_Custom* p = ProbeProtocol(refusal);
    return p ? p->ProbeMove(probe, axis, direction, start) : refusal;
}

} // namespace

void SetProbeReadyCheck(std::function<bool()> check)
{
    ReadyCheck() = std::move(check);
}

int ProbeEntryXNeg(const cncProbeDef& probe, AxisPosition start)
{
    return Move(probe, 'x', -1, start);
}
int ProbeEntryXPos(const cncProbeDef& probe, AxisPosition start)
{
    return Move(probe, 'x', +1, start);
}
int ProbeEntryYNeg(const cncProbeDef& probe, AxisPosition start)
{
    return Move(probe, 'y', -1, start);
}
int ProbeEntryYPos(const cncProbeDef& probe, AxisPosition start)
{
    return Move(probe, 'y', +1, start);
}
int ProbeEntryZ(const cncProbeDef& probe, AxisPosition start)
{
    // Z has just this entry, which probes in the negative direction.
    return Move(probe, 'z', -1, start);
}

int ProbeEntryTool(const std::function<bool()>& keepGoing)
{
    int refusal = 0;
    Protocol_GCode_Custom* p = ProbeProtocol(refusal);
    return p ? p->TLOMove(keepGoing) : refusal;
}
