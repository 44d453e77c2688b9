#pragma once

#include <QString>

// The folder beside the program that holds its own Qt plug-ins (the icon
// engine under "iconengines").
QString ProgramPluginFolder();

// Puts that folder first among the application's library paths, so that its
// plug-ins take the file suffixes they share with Qt's own (the icon engine
// takes "svg"). Call it before the first icon: icons made earlier keep
// Qt's engine.
void AddProgramPluginFolder();
