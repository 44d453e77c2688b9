#include "mainwindow/window/InterfaceLanguage.h"

#include "app/Preferences.h"
#include "app/PreferencesStorage.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QMenu>
#include <QTranslator>

namespace {

struct LanguageName
{
    const char* name;
    const char* code;
};

// The languages the program names itself; other files go by QLocale's name.
const LanguageName BuiltInLanguages[] = {
    { "English", "en" },
    { "العربية (Arabic)", "ar" },
    { "Čeština (Czech)", "cs" },
    { "Dansk (Danish)", "da" },
    { "Deutsch (German)", "de" },
    { "Ελληνικά (Greek)", "el" },
    { "Español (Spanish)", "es-es" },
    { "Español (Latin American)", "es-la" },
    { "Suomi (Finnish)", "fi" },
    { "Français (French)", "fr" },
    { "עברית (Hebrew)", "he" },
    { "Magyar (Hungarian)", "hu" },
    { "Italiano (Italian)", "it" },
    { "日本語 (Japanese)", "ja" },
    { "한국어 (Korean)", "ko" },
    { "Nederlands (Dutch)", "nl" },
    { "Norsk (Norwegian)", "no" },
    { "Język Polski (Polish)", "pl" },
    { "Português (Portuguese)", "pt" },
    { "Português Brasileiro (Brazilian Portuguese)", "pt-br" },
    { "Русский (Russian)", "ru" },
    { "Slovenski Jezik (Slovenian)", "sl" },
    { "Svenska (Swedish)", "sv" },
    { "Türkçe (Turkish)", "tr" },
    { "Українська (Ukrainian)", "uk" },
    { "汉语 (Simplified Chinese)", "zh-cn" },
    { "漢語 (Traditional Chinese)", "zh-tw" },
};

QString LanguageTitle(const QString& code)
{
    for (const LanguageName& entry : BuiltInLanguages)
        if (code == QLatin1String(entry.code)) return QString::fromUtf8(entry.name);
    return QLocale::languageToString(QLocale(code).language());
}

} // namespace

InterfaceLanguage::InterfaceLanguage(Preferences& prefs)
    : prefs(prefs)
{
}

InterfaceLanguage::~InterfaceLanguage() = default;

void InterfaceLanguage::BuildMenu(QMenu& menu, const QString& system, std::function<void(QAction*)> chosen)
{
    // Built again when the folder changes: the old entries go first.
    for (QAction* action : std::as_const(languageActions))
        delete action;
    languageActions.clear();
    delete languageGroup;
    languageGroup = new QActionGroup(&menu);
    languageGroup->setExclusive(true);
    QObject::connect(languageGroup, &QActionGroup::triggered, languageGroup, std::move(chosen));

    if (translationsFolder.isEmpty())
        translationsFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/languages");
    const QStringList files
        = QDir(translationsFolder)
              .entryList({ QStringLiteral("Quenmark_*.qm") }, QDir::NoFilter, QDir::NoSort);
    for (const QString& file : files) {
        QString code = file.left(file.lastIndexOf(QLatin1Char('.')));
        code = code.mid(code.indexOf(QLatin1Char('_')) + 1);
        auto* action = new QAction(LanguageTitle(code), &menu);
        action->setCheckable(true);
        action->setData(code);
        menu.addAction(action);
        languageGroup->addAction(action);
        if (QAction* earlier = languageActions.value(code)) delete earlier;
        languageActions.insert(code, action);
        if (code == system) action->setChecked(true);
    }
    // Without translations beside the program the menu would open on nothing.
    menu.menuAction()->setVisible(!languageActions.isEmpty());
}

void InterfaceLanguage::Load(const QString& code)
{
    if (code == currentLanguage) return;
    currentLanguage = code;
    if (!appTranslator) appTranslator = std::make_unique<QTranslator>();
    if (!qtTranslator) qtTranslator = std::make_unique<QTranslator>();
    if (translationsFolder.isEmpty())
        translationsFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/languages");
    const bool loaded
        = LoadTranslator(*appTranslator, QStringLiteral("%2/Quenmark_%1.qm").arg(code, translationsFolder));
    LoadTranslator(*qtTranslator, QStringLiteral("qt_%1.qm").arg(code));
    // English needs no file.
    if (loaded || code == QLatin1String("en")) prefs.Language = code;
}

void InterfaceLanguage::CheckAction(const QString& code)
{
    if (QAction* action = languageActions.value(code)) action->setChecked(true);
}

QString InterfaceLanguage::SystemLanguageCode() const
{
    const QString name = systemLocaleName ? systemLocaleName() : QLocale::system().name();
    const int cut = name.lastIndexOf(QLatin1Char('_'));
    return cut < 0 ? QString() : name.left(cut);
}
