#pragma once

class QObject;

// Every named action among the object's children records a usage event
// ("ui", its object name) in the usage-statistics store when triggered; the
// actions made later and the unnamed ones record nothing.
void RecordActionUse(QObject& window);
