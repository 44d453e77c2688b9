#include "core/AppContext.h"

// The higher priority runs this constructor before the default-priority
// initialisers of every other file, which may publish their objects here.
AppContext theApp __attribute__((init_priority(200)));

AppContext::AppContext() = default;
AppContext::~AppContext() = default;

Layer* AppContext::GetCutSetting(int index) const
{
    if (index >= 32) index = 0;
    if (index < 0 || index >= layers.size()) return nullptr;
    return layers.at(index);
}

Layer* AppContext::GetCurrentCutSetting() const
{
    return GetCutSetting(currentLayerIndex);
}
