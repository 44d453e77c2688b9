#include "CoreGui/laser/GCodeEmitState.h"

#include <cmath>

GCodeEmitState::GCodeEmitState()
    : texts { QString() }
{
}

void GCodeEmitState::Reset()
{
    for (GCodeWordState& w : words) {
        w.value = w.pending = w.last = 0;
        w.hasValue = w.hasPending = w.hasLast = false;
    }
    motionWritten = false;
    verbose = true;
}

void GCodeEmitState::SetValue(int word, float value, bool asPending)
{
    GCodeWordState& w = words[word];
    if (asPending) {
        w.pending = value;
        w.hasPending = true;
    } else {
        w.value = value;
        w.hasValue = true;
    }
}

void GCodeEmitState::SetLast(int word, float value)
{
    words[word].last = value;
    words[word].hasLast = true;
}

float GCodeEmitState::GetValue(int word) const
{
    return words[word].hasValue ? words[word].value : 0.0f;
}

bool GCodeEmitState::IsSame(int word, float value) const
{
    return words[word].hasValue && std::fabs(words[word].value - value) <= 0.0025f;
}

bool GCodeEmitState::IsRelativeOrUnknown() const
{
    return !words[DistanceMode].hasValue || words[DistanceMode].value == 0;
}
