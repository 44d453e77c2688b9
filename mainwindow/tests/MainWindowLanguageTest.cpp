// The interface language, font size, icon sizes and palette icons, and the
// window's answers to locale and language changes.

#include "mainwindow/MainWindow.h"

#include "app/Core_Theme.h"
#include "app/Preferences.h"
#include "app/UiStyle.h"
#include "app/widgets/HotkeyManager.h"
#include "app/widgets/LayerIcons.h"
#include "controls/QXYControl.h"
#include "core/AppContext.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

class MainWindowLanguageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        ASSERT_TRUE(languages.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        for (const QString& name : QDir(QStringLiteral(QM_TEST_LANGUAGES_DIR)).entryList({ "*.qm" }))
            QFile::copy(QStringLiteral(QM_TEST_LANGUAGES_DIR "/") + name, languages.filePath(name));
    }
    void TearDown() override
    {
        if (window) window->LoadLanguage(QStringLiteral("en"));
        window.reset();
        UiStyle::global().setIconSizeStep(2);
        UiStyle::global().setBaseFontSize(7);
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }
    void Open()
    {
        window = std::make_unique<MainWindow>();
        window->systemLocaleName = [this] { return locale; };
        window->SetTranslationsFolder(languages.path());
        window->BuildLanguageMenu();
    }
    QMenu* Menu(const char* name) const { return window->findChild<QMenu*>(QLatin1String(name)); }
    QString FileMenuTitle() const { return Menu("menu_File")->title(); }
    Preferences& prefs() const { return *theApp.preferences; }

    QTemporaryDir settings;
    QTemporaryDir languages;
    RecordingMessageBoxResponder answers;
    std::unique_ptr<MainWindow> window;
    QString locale = QStringLiteral("en_GB");
};

TEST_F(MainWindowLanguageTest, TheMenuListsTheTranslationFilesByName)
{
    locale = QStringLiteral("de_AT");
    Open();
    const QMap<QString, QAction*>& actions = window->LanguageActions();
    ASSERT_EQ(actions.keys(), QStringList({ "de", "eo", "pt-br" }));
    EXPECT_EQ(actions.value("de")->text(), QString::fromUtf8("Deutsch (German)"));
    EXPECT_EQ(
        actions.value("pt-br")->text(), QString::fromUtf8("Português Brasileiro (Brazilian Portuguese)"));
    // Not in the program's own table: QLocale names it.
    EXPECT_EQ(actions.value("eo")->text(), QLocale::languageToString(QLocale::Esperanto));
    EXPECT_TRUE(actions.value("de")->isChecked());
    EXPECT_EQ(Menu("menuLanguage")->actions().size(), 3);
}

TEST_F(MainWindowLanguageTest, WithoutTranslationsTheMenuIsAbsent)
{
    Open();
    EXPECT_TRUE(Menu("menuLanguage")->menuAction()->isVisible());

    const QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    window->SetTranslationsFolder(empty.path());
    window->BuildLanguageMenu();
    EXPECT_TRUE(Menu("menuLanguage")->actions().isEmpty());
    EXPECT_FALSE(Menu("menuLanguage")->menuAction()->isVisible());

    window->SetTranslationsFolder(languages.path());
    window->BuildLanguageMenu();
    EXPECT_TRUE(Menu("menuLanguage")->menuAction()->isVisible());
}

TEST_F(MainWindowLanguageTest, SwitchingTranslatesTheMenusAndKeepsTheUsersShortcuts)
{
    QFile hotkeys(settings.filePath("hotkeys.json"));
    ASSERT_TRUE(hotkeys.open(QIODevice::WriteOnly));
    hotkeys.write(R"({"actionRectangle": "Ctrl+Shift+Q"})");
    hotkeys.close();
    Open();
    EXPECT_EQ(FileMenuTitle(), "&File");
    window->LanguageActions().value("de")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->CurrentLanguage(), "de");
    EXPECT_EQ(prefs().Language, "de");
    // Alt+D is a command's hotkey, so the German File menu gives up its mnemonic.
    EXPECT_EQ(FileMenuTitle(), "Datei");
    EXPECT_EQ(Menu("menu_File")->property("OldTitle").toString(), "&Datei");
    EXPECT_EQ(window->RecentProjectsMenu()->title(), "&Letzte Projekte");
    EXPECT_EQ(window->RecentTemplatesMenu()->title(), "Letzte &Vorlagen");
    EXPECT_EQ(window->findChild<QCheckBox*>("showMoveBox")->text(), "Bewegen  ");
    EXPECT_EQ(window->PositionFields()->findChild<QLabel*>("lblX")->text(), "X-Pos");
    QAction* rectangle = TheHotkeyTable->FindActionByName(QStringLiteral("actionRectangle"));
    ASSERT_NE(rectangle, nullptr);
    EXPECT_EQ(rectangle->shortcut(), QKeySequence("Ctrl+Shift+Q"));
    EXPECT_EQ(TheHotkeyTable->FindAction(QKeySequence("Ctrl+Shift+Q")), rectangle);
}

TEST_F(MainWindowLanguageTest, TheCurrentLanguageReloadsNothingAndAMissingFileFallsBackToEnglish)
{
    Open();
    window->LoadLanguage(QStringLiteral("de"));
    QCoreApplication::processEvents();
    // Without its mnemonic: Alt+D is a command's hotkey.
    ASSERT_EQ(FileMenuTitle(), "Datei");
    // Gone from disk: loading the current code again must not notice.
    QFile::remove(languages.filePath("Quenmark_de.qm"));
    window->LoadLanguage(QStringLiteral("de"));
    QCoreApplication::processEvents();
    EXPECT_EQ(FileMenuTitle(), "Datei");

    window->LoadLanguage(QStringLiteral("fr"));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->CurrentLanguage(), "fr");
    EXPECT_EQ(FileMenuTitle(), "&File");
    EXPECT_EQ(prefs().Language, "de");
    window->LoadLanguage(QStringLiteral("en"));
    EXPECT_EQ(prefs().Language, "en");
}

TEST_F(MainWindowLanguageTest, LocaleChangesLoadTheLocalesLanguage)
{
    Open();
    const struct
    {
        const char* locale;
        const char* code;
    } rows[] = { { "pt_BR", "pt" }, { "de_DE", "de" }, { "C", "" } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.locale);
        window->LoadLanguage(QStringLiteral("en"));
        locale = QLatin1String(row.locale);
        QEvent change(QEvent::LocaleChange);
        QApplication::sendEvent(window.get(), &change);
        EXPECT_EQ(window->CurrentLanguage(), QLatin1String(row.code));
    }
}

TEST_F(MainWindowLanguageTest, FontSizesFollowThePreferenceOrTheMeasuredBase)
{
    Open();
    prefs().envHighDpiScaling = false;
    window->ApplyFontScale(12);
    EXPECT_TRUE(window->styleSheet().contains("QWidget { font-size: 12px; }"));
    EXPECT_TRUE(window->styleSheet().contains("QStatusBar { font-size: 12px; }"));
    EXPECT_TRUE(window->styleSheet().contains("QMenu { font-size: 13px; }"));
    EXPECT_FLOAT_EQ(UiStyle::global().baseFontSize(), 12);

    const float base = window->BaseFontPixelSize();
    ASSERT_GT(base, 0);
    window->ApplyFontScale(7);
    EXPECT_FLOAT_EQ(UiStyle::global().baseFontSize(), qMax(6.0f, base));

    // Measured once: a bigger application font later changes nothing.
    const QFont saved = QApplication::font();
    QFont bigger = saved;
    bigger.setPixelSize(int(base) + 9);
    QApplication::setFont(bigger);
    prefs().envHighDpiScaling = true;
    window->ApplyFontScale(10);
    EXPECT_FLOAT_EQ(window->BaseFontPixelSize(), base);
    EXPECT_TRUE(window->styleSheet().contains(QStringLiteral("QWidget { font-size: %1px; }").arg(base + 4)));
    window->ApplyFontScale(-10);
    EXPECT_TRUE(window->styleSheet().contains(QStringLiteral("QWidget { font-size: %1px; }").arg(base - 4)));
    QApplication::setFont(saved);
    prefs().envHighDpiScaling = false;
}

TEST_F(MainWindowLanguageTest, PaletteIconsAreLabelledWhenTheUserWantsLabels)
{
    Open();
    prefs().ShowPaletteLabels = true;
    window->RefreshCutPaletteIcons();
    ASSERT_EQ(theApp.layerIconsA.size(), Core_Theme::LayerCount);
    ASSERT_EQ(theApp.layerIconsB.size(), Core_Theme::LayerCount);
    QList<QColor> colours;
    const Core_Theme fallback;
    const Core_Theme& theme = theApp.theme ? *theApp.theme : fallback;
    for (int i = 0; i < Core_Theme::LayerCount; ++i)
        colours << theme.layerColor(i);
    const QList<PaletteIcon> expected = MakePaletteIcons(colours, 30, true, 128, window->devicePixelRatioF());
    for (int i : { 3, 30, 31 }) {
        SCOPED_TRACE(i);
        EXPECT_EQ(theApp.layerIconsA.at(i).pixmap(QSize(64, 64)).toImage(),
            expected.at(i).normal.pixmap(QSize(64, 64)).toImage());
    }
    const QImage labelled = theApp.layerIconsA.at(30).pixmap(QSize(64, 64)).toImage();
    prefs().ShowPaletteLabels = false;
    window->RefreshCutPaletteIcons();
    EXPECT_NE(theApp.layerIconsA.at(30).pixmap(QSize(64, 64)).toImage(), labelled);
    EXPECT_EQ(theApp.layerIconsB.at(30).availableSizes().value(0).width() * 2,
        theApp.layerIconsB.at(30).availableSizes().value(0).height() * 3);
}

TEST_F(MainWindowLanguageTest, IconSizesFollowTheStep)
{
    Open();
    window->ApplyToolButtonSize(4, false);
    const QSize expected = UiStyle::global().iconSizeForStep(4, false);
    for (const char* name : { "tbMain", "tbTools", "tbCutPalette" })
        EXPECT_EQ(window->findChild<QToolBar*>(QLatin1String(name))->iconSize(), expected) << name;
    window->ApplyToolButtonSize(1, true);
    EXPECT_EQ(window->findChild<QToolBar*>("tbMain")->iconSize(), expected);
    EXPECT_EQ(UiStyle::global().toolbarIconSize(), UiStyle::global().iconSizeForStep(1, false));
}

} // namespace
