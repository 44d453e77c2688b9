#pragma once

// A machine-control widget that shows the tool settings. The tool model tells
// every registered listener after each change, the sender's own included;
// each compares the sender with its controls and refreshes the others.
class ToolSettingsListener
{
public:
    virtual ~ToolSettingsListener() = default;
    virtual void ToolSettingsChanged(void* sender) = 0;
};
