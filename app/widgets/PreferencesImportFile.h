#pragma once

#include <QString>

class QWidget;

// Asks for a preferences file or a bundle to import. Refused with a message
// while the project holds anything; empty when refused or cancelled, or when
// askBeforeOverwrite is set and the user keeps the current preferences of a
// "qnprefs" file.
QString ChoosePreferencesImportFile(bool askBeforeOverwrite, bool projectEmpty, QWidget* parent);

// Bundles ("qnzip", "qnvendor") go to the bundle import; any other path is a
// preferences file. The extension is compared as written.
bool IsPreferencesBundlePath(const QString& path);
