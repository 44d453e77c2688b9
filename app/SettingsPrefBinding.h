#pragma once

#include "app/SettingEntry.h"

class Preferences;

// Bindings of settings rows to the program's preferences record
// (theApp.preferences). Without a record a row reads an invalid value and
// stores nothing. The page tables of the settings window extend this
// namespace.
namespace SettingsTable {

// A record made by the default constructor on first use, never changed: the
// default of every row bound to a data member, so a reset restores the
// program's value and not what the preferences file held.
const Preferences& DefaultPrefs();

SettingBinding Pref(int Preferences::*member);
SettingBinding Pref(bool Preferences::*member);
// Written as the variant's double narrowed to float.
SettingBinding Pref(float Preferences::*member);
SettingBinding Pref(QString Preferences::*member);

// Accessor pairs follow the current device's setting of the same name; they
// have no default function.
SettingBinding Pref(int (Preferences::*getter)(), void (Preferences::*setter)(int));
SettingBinding Pref(float (Preferences::*getter)(), void (Preferences::*setter)(float));
SettingBinding Pref(bool (Preferences::*getter)(), void (Preferences::*setter)(bool));

} // namespace SettingsTable
