#pragma once

// Registers the pictures of the dialogs and panels (and those of the common
// widgets they use); safe to call more than once.
void InitUiWidgetsResources();
