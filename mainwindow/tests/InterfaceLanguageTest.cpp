// The Language menu over a folder of translation files, and the loading of a
// language, without a window.

#include "mainwindow/window/InterfaceLanguage.h"

#include "app/Preferences.h"
#include "app/PreferencesStorage.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

class InterfaceLanguageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(languages.isValid());
        for (const QString& name : QDir(QStringLiteral(QM_TEST_LANGUAGES_DIR)).entryList({ "*.qm" }))
            QFile::copy(QStringLiteral(QM_TEST_LANGUAGES_DIR "/") + name, languages.filePath(name));
        language.SetTranslationsFolder(languages.path());
    }
    void TearDown() override { language.Load(QStringLiteral("en")); }
    void Build(const QString& system = QStringLiteral("en"))
    {
        language.BuildMenu(menu, system, [this](QAction* action) { chosen << action; });
    }

    QTemporaryDir languages;
    Preferences prefs;
    InterfaceLanguage language { prefs };
    QMenu menu;
    QList<QAction*> chosen;
};

TEST_F(InterfaceLanguageTest, TheSystemLanguageIsTheLocaleWithoutItsCountry)
{
    const struct
    {
        const char* locale;
        const char* code;
    } rows[] = { { "de_DE", "de" }, { "pt_BR", "pt" }, { "zh_Hant_TW", "zh_Hant" }, { "C", "" }, { "", "" } };
    for (const auto& row : rows) {
        language.systemLocaleName = [&row] { return QString::fromLatin1(row.locale); };
        EXPECT_EQ(language.SystemLanguageCode(), QString::fromLatin1(row.code)) << row.locale;
    }
}

TEST_F(InterfaceLanguageTest, TheMenuListsTheTranslationFilesByName)
{
    Build(QStringLiteral("de"));
    const QMap<QString, QAction*>& actions = language.Actions();
    ASSERT_EQ(actions.keys(), QStringList({ "de", "eo", "pt-br" }));
    EXPECT_EQ(actions.value("de")->text(), QString::fromUtf8("Deutsch (German)"));
    EXPECT_EQ(
        actions.value("pt-br")->text(), QString::fromUtf8("Português Brasileiro (Brazilian Portuguese)"));
    // Not in the program's own table: QLocale names it.
    EXPECT_EQ(actions.value("eo")->text(), QLocale::languageToString(QLocale::Esperanto));
    EXPECT_TRUE(actions.value("de")->isChecked());
    EXPECT_EQ(menu.actions().size(), 3);
}

TEST_F(InterfaceLanguageTest, WithoutTranslationsTheMenuIsAbsent)
{
    Build();
    EXPECT_TRUE(menu.menuAction()->isVisible());

    const QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    language.SetTranslationsFolder(empty.path());
    Build();
    EXPECT_TRUE(menu.actions().isEmpty());
    EXPECT_TRUE(language.Actions().isEmpty());
    EXPECT_FALSE(menu.menuAction()->isVisible());

    language.SetTranslationsFolder(languages.path());
    Build();
    EXPECT_TRUE(menu.menuAction()->isVisible());
    // Built again: one entry per file, not two.
    EXPECT_EQ(menu.actions().size(), 3);
}

TEST_F(InterfaceLanguageTest, AChoiceReachesTheCallbackAndOnlyOneStaysChecked)
{
    Build();
    QAction* german = language.Actions().value("de");
    QAction* esperanto = language.Actions().value("eo");
    ASSERT_NE(german, nullptr);
    ASSERT_NE(esperanto, nullptr);
    german->trigger();
    esperanto->trigger();
    EXPECT_EQ(chosen, (QList<QAction*> { german, esperanto }));
    EXPECT_FALSE(german->isChecked());
    EXPECT_TRUE(esperanto->isChecked());
    language.CheckAction(QStringLiteral("de"));
    EXPECT_TRUE(german->isChecked());
    EXPECT_FALSE(esperanto->isChecked());
    // An unknown code changes nothing.
    language.CheckAction(QStringLiteral("xx"));
    EXPECT_TRUE(german->isChecked());
}

TEST_F(InterfaceLanguageTest, OnlyALoadedLanguageBecomesThePreference)
{
    prefs.Language = QStringLiteral("en");
    language.Load(QStringLiteral("de"));
    EXPECT_EQ(language.Current(), "de");
    EXPECT_EQ(prefs.Language, "de");
    EXPECT_EQ(QCoreApplication::translate("MainWindow", "&File"), "&Datei");

    // A code without its file: current, but the preference keeps the last good one.
    language.Load(QStringLiteral("fr"));
    EXPECT_EQ(language.Current(), "fr");
    EXPECT_EQ(prefs.Language, "de");
    EXPECT_EQ(QCoreApplication::translate("MainWindow", "&File"), "&File");

    // English needs no file.
    language.Load(QStringLiteral("en"));
    EXPECT_EQ(prefs.Language, "en");
}

TEST_F(InterfaceLanguageTest, ATranslationThatCannotBeLoadedLeavesItsTranslatorRemoved)
{
    const QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    QTranslator translator;
    ASSERT_TRUE(LoadTranslator(translator, QStringLiteral(QM_TEST_LANGUAGES_DIR "/Quenmark_de.qm")));
    EXPECT_EQ(QCoreApplication::translate("MainWindow", "&File"), "&Datei");
    EXPECT_FALSE(LoadTranslator(translator, settings.filePath("missing.qm")));
    EXPECT_EQ(QCoreApplication::translate("MainWindow", "&File"), "&File");
    QFile broken(settings.filePath("broken.qm"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a translation");
    broken.close();
    ASSERT_TRUE(LoadTranslator(translator, QStringLiteral(QM_TEST_LANGUAGES_DIR "/Quenmark_de.qm")));
    EXPECT_FALSE(LoadTranslator(translator, broken.fileName()));
    EXPECT_EQ(QCoreApplication::translate("MainWindow", "&File"), "&File");
}

} // namespace
