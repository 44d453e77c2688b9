#pragma once

#include <QString>

// Replaces "{ctrl}", "{shift}" and "{alt}" in a text shown to the user with
// this platform's names of those keys.
QString ExpandKeyNames(QString text);
