#pragma once

#include <QString>

// The current theme's style sheet of that name from the published style
// object (the process-wide one when none is published); empty while no theme
// is loaded.
QString StyleSheetNamed(const QString& name);
