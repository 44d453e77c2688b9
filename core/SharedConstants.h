#pragma once

#include <QMap>
#include <QString>

// Constants many parts of the program share. Built before main() and never
// changed afterwards, so any thread may read them without a lock.

// Build-type name to level; versions differing only in build type compare by
// level. Iteration is by name, which the version parser relies on.
extern const QMap<QString, int> BuildTypeLevels;

// Draws check boxes and checkable group boxes as on/off switches, and styles
// tool-bar handles and dock titles, for every widget below its owner.
extern const QString SwitchStyleSheet;

extern const double Pi;
