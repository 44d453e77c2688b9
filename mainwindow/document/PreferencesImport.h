#pragma once

#include <QString>

#include <functional>

// The import of a preferences file into the running window: a bundle
// ("qnzip", "qnvendor") goes to the bundle import; any other file replaces
// the preferences after the current ones are stored (and so backed up), and
// the window applies the new ones. While the project holds shapes the
// chooser only offers to save the current preferences: nothing is imported.
class PreferencesImport
{
public:
    struct Steps
    {
        // Unset, bundles are not opened.
        std::function<void(const QString& path)> importBundle;
        std::function<void()> storeCurrent;
        std::function<void(const QString& path)> replaceWith;
        std::function<void()> applyNew;
        // The file to import, empty when cancelled; projectEmpty says
        // whether one may be imported at all.
        std::function<QString(bool askBeforeOverwrite, bool projectEmpty)> choose;
        std::function<bool()> projectEmpty;
    };

    explicit PreferencesImport(Steps steps);

    void ImportFile(const QString& path) const;
    void Import(bool askBeforeOverwrite) const;

private:
    Steps steps;
};
