#pragma once

class ToolView;
class UITool;

// The tool of a tool mode (ToolMode), made with the view as its owner
// view; the caller owns it. Null for the modes without a tool and for the
// modes whose tools are not part of this build yet.
UITool* CreateToolForMode(int mode, ToolView* view);

// Tools of libraries above the editor (the job checks, which need the
// operations) are made through makers those libraries register for their
// modes; null removes a mode's maker. GUI thread only.
using ToolMaker = UITool* (*)(ToolView* view);
void RegisterToolMaker(int mode, ToolMaker maker);
