#pragma once

class Preferences;
class QWidget;
class Version;

// The usage-data question of the start-up, asked when the program's major or
// minor version differs from the one that asked last (or none did). Records
// the version that asked and, when sending is optional, the answer. True when
// nothing was asked or the user answered Yes.
bool AskUsageDataConsent(QWidget* parent, Preferences& prefs, const Version& program, bool mandatory);
