#pragma once

#include <Qt>

class QKeyEvent;
class ToolMainWindow;

// The rotation keys of the selection and node tools: the comma and period
// keys turn the selection by 90 degrees (Shift 45), with Ctrl by 15 (Ctrl
// and Shift 1.5); Alt turns nothing. The keys are recognised by the key
// they sit on first (true: consumed) and then by the character they give
// (the rotation still happens, but the key goes on to the view).
bool HandleRotateKeys(const QKeyEvent* event, Qt::KeyboardModifiers modifiers, ToolMainWindow* window);
