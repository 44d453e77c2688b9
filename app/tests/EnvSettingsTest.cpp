/*
 * Checks how five Qt scaling variables travel between a JSON file, the settings object and the
 * process environment. Load reads the file, or writes the defaults when none exists, and corrects
 * values that are not allowed or contradict the high-DPI switch; Apply then exports the result.
 * The fixture clears the real variables before each test and restores them afterwards, because the
 * environment is shared by the whole process.
 */
#include "HomeSandbox.h"

#include "app/EnvSettings.h"
#include "app/SettingsPaths.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const char* const variables[] = { "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY",
    "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI" };

class EnvSettingsTest : public HomeSandbox
{
protected:
    // The base class goes first here and last in TearDown, so the sandbox encloses the environment
    // changes. Testing for "is set" rather than for a value lets a variable that was set but empty
    // come back as empty instead of vanishing.
    void SetUp() override
    {
        HomeSandbox::SetUp();
        for (const char* name : variables) {
            if (qEnvironmentVariableIsSet(name)) savedVariables.insert(name, qgetenv(name));
            qunsetenv(name);
        }
    }
    void TearDown() override
    {
        // Clearing comes before restoring so that variables exported by Apply disappear even if
        // they had no value before the test.
        for (const char* name : variables)
            qunsetenv(name);
        for (auto it = savedVariables.cbegin(); it != savedVariables.cend(); ++it)
            qputenv(it.key().constData(), it.value());
        HomeSandbox::TearDown();
    }

    // Returns void because ASSERT_TRUE needs it, whereas readFile returns a value and has to use
    // EXPECT_TRUE. The file closes on return, so its content is on disk before the next Load.
    static void writeFile(const QByteArray& content)
    {
        QFile file(EnvSettings::FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    static QJsonObject readFile()
    {
        QFile file(EnvSettings::FilePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QMap<QByteArray, QByteArray> savedVariables;
};

using Values = QMap<QString, QString>;

Values valuesOf(const char* highDpi, const char* rounding, const char* autoScreen, const char* factors,
    const char* fontDpi)
{
    return { { "QT_ENABLE_HIGHDPI_SCALING", highDpi }, { "QT_SCALE_FACTOR_ROUNDING_POLICY", rounding },
        { "QT_AUTO_SCREEN_SCALE_FACTOR", autoScreen }, { "QT_SCREEN_SCALE_FACTORS", factors },
        { "QT_FONT_DPI", fontDpi } };
}

} // namespace

TEST_F(EnvSettingsTest, FirstStartWritesAndAppliesTheDefaults)
{
    EXPECT_EQ(EnvSettings::FilePath(), home() + "/.Quenmark/env.json");
    ASSERT_FALSE(QFile::exists(EnvSettings::FilePath()));
    const EnvSettings env = EnvSettings::Load();
    const Values defaults = valuesOf("1", "Passthrough", "1", "0", "0");
    EXPECT_EQ(env.current, defaults);
    // Load alone has created the file, before Apply runs. toString gives an empty string for a
    // JSON number, so the loop also proves that the values are stored as strings.
    const QJsonObject stored = readFile();
    EXPECT_EQ(stored.size(), 5);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        EXPECT_EQ(stored.value(it.key()).toString(), it.value()) << it.key().toStdString();

    env.Apply();
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        EXPECT_EQ(qgetenv(it.key().toLatin1().constData()), it.value().toLatin1()) << it.key().toStdString();
    EXPECT_TRUE(env.HighDpiScalingEnabled());
    EXPECT_FALSE(env.HasScaleRoundingPolicy());
}

TEST_F(EnvSettingsTest, LaterStartsCheckTheFile)
{
    struct Case
    {
        const char* name;
        QByteArray file;
        Values expected;
    };
    // The high-DPI value decides the others: "0" yields 0, 1 and 96 and drops "Round", while "1"
    // turns a font DPI of 120 back into 0. Matching is exact, so "round" and the number 0 both
    // fall back to defaults.
    const Case cases[] = {
        { "high-DPI off forces the dependent values and the rounding",
            R"({"QT_ENABLE_HIGHDPI_SCALING":"0","QT_SCALE_FACTOR_ROUNDING_POLICY":"Round"})",
            valuesOf("0", "Passthrough", "0", "1", "96") },
        { "high-DPI on forces the font DPI back",
            R"({"QT_ENABLE_HIGHDPI_SCALING":"1","QT_FONT_DPI":"120","QT_SCALE_FACTOR_ROUNDING_POLICY":"Round"})",
            valuesOf("1", "Round", "1", "0", "0") },
        { "value outside its list becomes the default", R"({"QT_SCALE_FACTOR_ROUNDING_POLICY":"round"})",
            valuesOf("1", "Passthrough", "1", "0", "0") },
        { "non-string value becomes the default", R"({"QT_ENABLE_HIGHDPI_SCALING":0})",
            valuesOf("1", "Passthrough", "1", "0", "0") },
        { "unknown members are ignored", R"({"QT_QPA_PLATFORM":"xcb","QT_FONT_DPI":"96"})",
            valuesOf("1", "Passthrough", "1", "0", "0") },
        { "broken JSON reads as empty", "{not json", valuesOf("1", "Passthrough", "1", "0", "0") },
    };
    // Needed before the first writeFile, since QFile does not create missing folders and no Load
    // has run yet in this test.
    GetEnvFolder();
    for (const Case& c : cases) {
        writeFile(c.file);
        EXPECT_EQ(EnvSettings::Load().current, c.expected) << c.name;
    }
}

TEST_F(EnvSettingsTest, ChangesTakeEffectThroughTheFile)
{
    EnvSettings env = EnvSettings::Load();
    env.SetHighDpiScaling(false);
    env.SetScaleRounding(true);
    env.Save();
    // Save keeps "Round" even with high-DPI off; the next Load is what turns it into
    // "Passthrough".
    EXPECT_EQ(readFile().value("QT_SCALE_FACTOR_ROUNDING_POLICY").toString(), "Round");
    EXPECT_EQ(readFile().value("QT_FONT_DPI").toString(), "96");

    const EnvSettings again = EnvSettings::Load();
    EXPECT_FALSE(again.HighDpiScalingEnabled());
    EXPECT_FALSE(again.HasScaleRoundingPolicy()) << "rounding is off while high-DPI scaling is off";

    env = EnvSettings::Load();
    env.SetHighDpiScaling(true);
    env.SetScaleRounding(true);
    env.Save();
    const EnvSettings on = EnvSettings::Load();
    EXPECT_TRUE(on.HighDpiScalingEnabled());
    EXPECT_TRUE(on.HasScaleRoundingPolicy());
    EXPECT_EQ(on.current, valuesOf("1", "Round", "1", "0", "0"));
}

TEST_F(EnvSettingsTest, UnreadableFileSetsNothing)
{
    // A folder in place of the file: it exists, so it is not rewritten, and it cannot be read.
    ASSERT_TRUE(QDir().mkpath(EnvSettings::FilePath()));
    const EnvSettings env = EnvSettings::Load();
    // An empty map, not the defaults, so Apply exports nothing and both queries answer false.
    EXPECT_TRUE(env.current.isEmpty());
    env.Apply();
    for (const char* name : variables)
        EXPECT_FALSE(qEnvironmentVariableIsSet(name)) << name;
    EXPECT_FALSE(env.HighDpiScalingEnabled());
    EXPECT_FALSE(env.HasScaleRoundingPolicy());
    EXPECT_FALSE(env.IsValid("QT_FONT_DPI"));
}
