#include "PreferencesTestSupport.h"

#include "app/Core_Theme.h"
#include "app/Preferences.h"
#include "core/AppContext.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace {

class ThemeList : public PreferencesTest
{
protected:
    void SetUp() override
    {
        PreferencesTest::SetUp();
        savedSettingsDir = theApp.settingsDir;
        theApp.settingsDir = dir.path();
        themes = path(QStringLiteral("themes"));
        QDir().mkpath(themes);
    }
    void TearDown() override
    {
        theApp.settingsDir = savedSettingsDir;
        theApp.theme = nullptr;
        PreferencesTest::TearDown();
    }

    // A user theme: the built-in light file under another name.
    void addTheme(const QString& file, const QString& name)
    {
        QFile light(QLatin1String(Core_Theme::LightResource));
        ASSERT_TRUE(light.open(QIODevice::ReadOnly));
        QJsonObject o = QJsonDocument::fromJson(light.readAll()).object();
        o.insert(QStringLiteral("Name"), name);
        QFile out(themes + QLatin1Char('/') + file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(o).toJson());
    }

    QString themeIni() const { return themes + QStringLiteral("/theme.ini"); }

    QString themes;
    QString savedSettingsDir;
};

} // namespace

TEST_F(ThemeList, OffersSystemBuiltInsAndFirstUserFileOfEachName)
{
    addTheme(QStringLiteral("ocean.json"), QStringLiteral("Ocean"));
    addTheme(QStringLiteral("clash.json"), QStringLiteral("Classic Dark"));
    QFile broken(themes + QStringLiteral("/broken.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{}");
    broken.close();

    Preferences p;
    const QStringList names = p.RefreshThemeList();
    ASSERT_GE(names.size(), 4);
    EXPECT_EQ(names.first(), p.systemThemeName);
    EXPECT_EQ(names.count(QStringLiteral("Classic Dark")), 1);
    EXPECT_EQ(names.count(QStringLiteral("Classic Light")), 1);
    EXPECT_TRUE(names.contains(QStringLiteral("Ocean")));
    EXPECT_EQ(names.size(), 4);
    EXPECT_EQ(p.themePaths.value(QStringLiteral("Classic Dark")), QLatin1String(Core_Theme::DarkResource));
    EXPECT_EQ(p.themePaths.value(QStringLiteral("Ocean")), themes + QStringLiteral("/ocean.json"));
    EXPECT_EQ(p.themePaths.value(p.systemThemeName), QStringLiteral("SYSTEM"));
}

TEST_F(ThemeList, ChoiceIsRecordedAndSurvivesARestart)
{
    addTheme(QStringLiteral("ocean.json"), QStringLiteral("Ocean"));
    Preferences p;
    p.SetTheme(QStringLiteral("Ocean"));
    EXPECT_TRUE(p.themeChanged);
    EXPECT_EQ(p.GetThemeName(), QStringLiteral("Ocean"));
    QFile ini(themeIni());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), (themes + QStringLiteral("/ocean.json")).toUtf8());
    ini.close();

    ASSERT_TRUE(p.Save(path(QStringLiteral("prefs.ini"))));
    Preferences restarted;
    ASSERT_EQ(restarted.Load(path(QStringLiteral("prefs.ini"))), Preferences::Loaded);
    EXPECT_EQ(restarted.ThemeName, QStringLiteral("Ocean"));
    EXPECT_EQ(restarted.ThemePath, themes + QStringLiteral("/ocean.json"));

    // The next start reads the file named by "theme.ini"; once applied, that is the shown name.
    Core_Theme current(QString::fromUtf8([&] {
        QFile f(themeIni());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }()));
    current.apply();
    theApp.theme = &current;
    EXPECT_EQ(restarted.GetThemeName(), QStringLiteral("Ocean"));

    restarted.SetTheme(restarted.systemThemeName);
    EXPECT_FALSE(QFileInfo::exists(themeIni()));
    EXPECT_EQ(restarted.ThemePath, QStringLiteral("SYSTEM"));
}

TEST_F(ThemeList, UnknownNameChangesNothingAndSystemNameIsTranslated)
{
    Preferences p;
    p.SetTheme(QStringLiteral("Nope"));
    EXPECT_EQ(p.ThemePath, QStringLiteral("SYSTEM"));
    EXPECT_FALSE(QFileInfo::exists(themeIni()));

    Preferences fresh;
    Core_Theme current;
    current.apply();
    current.setName(QStringLiteral("System"));
    theApp.theme = &current;
    EXPECT_EQ(fresh.GetThemeName(), fresh.systemThemeName);
    EXPECT_EQ(current.name(), fresh.systemThemeName);
}
