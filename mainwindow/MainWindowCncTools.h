#pragma once

// Hands the design view's tab and tangent circle tools the undo steps and
// the message box they reach through hooks.
void InstallCncToolHooks();
