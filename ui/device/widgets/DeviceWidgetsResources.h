#pragma once

// Registers the pictures and animations of the device and project setup
// dialogs (and those of the common widgets they use); safe to call more
// than once.
void InitDeviceWidgetsResources();
