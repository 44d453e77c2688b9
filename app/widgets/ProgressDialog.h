#pragma once

#include <QString>

class QProgressDialog;

// The application's one global progress dialog, for long work on the GUI
// thread that has no dialog of its own (building the preview's coordinate
// buffer, generating a job). It is modal, parented to the main window and
// has no cancel button; it shows only when the work lasts over 100 ms.

// Opens the dialog at 0 of maximum; one still open is closed first.
void ShowProgressDialog(int maximum, const QString& label);
// These do nothing while no dialog is open.
void SetProgressDialogLabel(const QString& label);
void SetProgressDialogValue(int value);
// Moves the dialog to its maximum and schedules it for deletion.
void CloseProgressDialog();
// The open dialog, or null.
QProgressDialog* CurrentProgressDialog();
