#pragma once

class QWidget;
class UserDeviceDef;

// Before a job is started or sent: when the device's "Checklist" setting is
// on and its checklist text is not empty, shows the text in a question
// ("Confirm Start" or "Confirm Send"). False when the user answered No, true
// otherwise (also without a device or checklist).
bool ConfirmJobChecklist(const UserDeviceDef* device, bool sending, QWidget* parent = nullptr);
