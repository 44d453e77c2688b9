#pragma once

#include <QMap>
#include <QString>

#include <functional>
#include <memory>

class Preferences;
class QAction;
class QActionGroup;
class QMenu;
class QTranslator;

// The interface language: the Language menu over the "Quenmark_<code>.qm"
// files of the translations folder, and the program's and Qt's translators.
class InterfaceLanguage
{
public:
    explicit InterfaceLanguage(Preferences& prefs);
    ~InterfaceLanguage();

    // One checkable entry per translation file, the system's language
    // checked; built again, the old entries go first. A choice calls chosen.
    // Without translations the menu is hidden.
    void BuildMenu(QMenu& menu, const QString& system, std::function<void(QAction*)> chosen);
    // Installs the translation of code; the preference follows when it
    // loaded (English needs no file). The current language loads nothing.
    void Load(const QString& code);
    void CheckAction(const QString& code);
    QString Current() const { return currentLanguage; }
    void SetTranslationsFolder(const QString& folder) { translationsFolder = folder; }
    const QMap<QString, QAction*>& Actions() const { return languageActions; }

    // The system's language ("de" of "de_DE"); empty for a locale without
    // a country ("C").
    QString SystemLanguageCode() const;
    std::function<QString()> systemLocaleName; // "de_DE"; unset, QLocale's

private:
    Preferences& prefs;
    QString translationsFolder;
    QString currentLanguage;
    std::unique_ptr<QTranslator> appTranslator;
    std::unique_ptr<QTranslator> qtTranslator;
    QMap<QString, QAction*> languageActions;
    QActionGroup* languageGroup = nullptr;
};
