#pragma once

#include "core/AxisPosition.h"

#include <functional>

class cncProbeDef;

// The probe wizard's entry points on the application's current protocol.
// Results: 0 done, 2 cancelled, 3 machine not ready or unavailable, 4 offset
// not sent, 5 the protocol has no custom G-code blocks, 6 no probe result in time.
int ProbeEntryXNeg(const cncProbeDef& probe, AxisPosition start);
int ProbeEntryXPos(const cncProbeDef& probe, AxisPosition start);
int ProbeEntryYNeg(const cncProbeDef& probe, AxisPosition start);
int ProbeEntryYPos(const cncProbeDef& probe, AxisPosition start);
int ProbeEntryZ(const cncProbeDef& probe, AxisPosition start);
int ProbeEntryTool(const std::function<bool()>& keepGoing);

// The machine-control check the entries make first; set by the machine
// controls. Unset counts as ready.
void SetProbeReadyCheck(std::function<bool()> check);
