#pragma once

#include "editor/ToolCommandHost.h"
#include "editor/ToolWindowHost.h"

// All the interactive tools reach of the main window: its window half
// (ToolWindowHost) and its command half (ToolCommandHost). The main window
// implements it, handing the commands to the design commands.
class ToolMainWindow : public ToolWindowHost, public ToolCommandHost
{
public:
    ~ToolMainWindow() override = default;
};
