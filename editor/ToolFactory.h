#pragma once

class ToolView;
class UITool;

// The tool of a tool mode (ToolMode), made with the view as its owner
// view; the caller owns it. Null for the modes without a tool and for the
// modes whose tools are not part of this build yet.
UITool* CreateToolForMode(int mode, ToolView* view);
