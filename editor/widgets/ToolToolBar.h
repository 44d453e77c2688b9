#pragma once

// Registers the widget side of the tools' own toolbars (ToolBarMaker); the
// design view does so when it is made.
void RegisterToolToolBars();
