#pragma once

class ArrayShape;
class AssistantHost;
class QDialog;
class QWidget;

// Puts the assistant dialogs and the target file name prompt into the dialog
// factory under their DialogNames; the main window calls it once at start
// and outlives every dialog made.
void RegisterAssistantDialogs(AssistantHost& host);

// Takes them out again, before the host goes.
void UnregisterAssistantDialogs();

// The grid array dialog over an existing virtual array (Edit Array).
QDialog* MakeGridArrayEditor(AssistantHost& host, ArrayShape* edited, QWidget* parent);
