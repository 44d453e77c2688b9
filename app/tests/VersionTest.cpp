/*
 * Checks how version texts are parsed and ordered, and how the build's own type, label, title and
 * update address are put together. A parsed version carries its build type as a number, from 0 for
 * Dev to 5 for Release, which ranks versions whose major, minor and patch numbers are equal. The
 * build functions read theApp.releaseMode when they are called, so one binary can be tested both
 * as a Beta and as a release. The revision test also runs git on the source directory.
 */
#include "app/Version.h"
#include "app/BuildInfo.h"
#include "app/ServiceEndpoints.h"
#include "core/AppContext.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct ParseCase
{
    const char* text;
    int major, minor, patch, buildType;
    double build;
    bool valid;
};

// Sets the global release mode for one scope and puts the previous value back at its end, so that
// later tests in the same process do not inherit it.
class ReleaseModeGuard
{
public:
    explicit ReleaseModeGuard(bool on)
        : saved(theApp.releaseMode)
    {
        theApp.releaseMode = on;
    }
    ~ReleaseModeGuard() { theApp.releaseMode = saved; }

private:
    bool saved;
};

} // namespace

TEST(Version, Parse)
{
    // Without a type name the build counts as Release (5), even with a number: "1.2.3-4" is type
    // 5, build 4. A name without a number gets build 0, as "1.2.3-RC" does.
    const ParseCase cases[] = {
        { "1.0.00", 1, 0, 0, 5, 0, true }, { "1.0.00-Beta-5", 1, 0, 0, 3, 5, true },
        { "1.0.00-Beta5", 1, 0, 0, 3, 5, true },
        { "2.10.3Dev", 0, 0, 0, 5, 0, false }, // no boundary between digit and name
        { "1.0.00Beta5", 0, 0, 0, 5, 0, false }, { "1.2.3-4", 1, 2, 3, 5, 4, true },
        { "1.2.3-RC", 1, 2, 3, 4, 0, true }, { "1.2.3-Nightly-17", 1, 2, 3, 1, 17, true },
        { "1.2.3-beta", 0, 0, 0, 5, 0, false }, // case-sensitive
        { "1.2", 0, 0, 0, 5, 0, false }, { "", 0, 0, 0, 5, 0, false }, { "1.2.3 ", 0, 0, 0, 5, 0, false },
        { "99999999999.0.0", 0, 0, 0, 5, 0, false }, // out of range for the field
    };
    for (const ParseCase& c : cases) {
        const Version v = Version::Parse(QString::fromLatin1(c.text));
        SCOPED_TRACE(c.text);
        EXPECT_EQ(v.text, QString::fromLatin1(c.text));
        EXPECT_EQ(v.valid, c.valid);
        // For rejected text the loop compares just the text and the valid flag; the reset fields
        // are checked once below with "x".
        if (!c.valid) continue;
        EXPECT_EQ(v.major, c.major);
        EXPECT_EQ(v.minor, c.minor);
        EXPECT_EQ(v.patch, c.patch);
        EXPECT_EQ(v.buildType, c.buildType);
        EXPECT_EQ(v.build, c.build);
    }
    const Version bad = Version::Parse("x");
    EXPECT_EQ(bad.major + bad.minor + bad.patch, 0);
    EXPECT_EQ(bad.buildType, 5);
    EXPECT_EQ(bad.build, 0);
}

TEST(Version, Order)
{
    // The numbers decide first, then the type, then the build: "1.0.01-Dev" is above "1.0.00" by
    // its patch, and "Beta-6" above "Beta-5" by its build.
    const char* ascending[] = { "1.0.00-Dev", "1.0.00-Alpha", "1.0.00-Beta-5", "1.0.00-Beta-6", "1.0.00-RC",
        "1.0.00", "1.0.01-Dev", "1.1.0", "2.0.0" };
    const int n = int(std::size(ascending));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const Version a = Version::Parse(ascending[i]);
            const Version b = Version::Parse(ascending[j]);
            SCOPED_TRACE(std::string(ascending[i]) + " vs " + ascending[j]);
            // Runs over all pairs in both directions, including each entry with itself, so exactly
            // one of the three operators may hold for a pair.
            EXPECT_EQ(a < b, i < j);
            EXPECT_EQ(a > b, i > j);
            EXPECT_EQ(a == b, i == j);
        }
    }
    // Both texts are rejected and end up with the same reset fields, which makes them equal and
    // neither one smaller.
    const Version x = Version::Parse("junk"), y = Version::Parse("other junk");
    EXPECT_TRUE(x == y);
    EXPECT_FALSE(x < y);
    EXPECT_FALSE(y < x);
    EXPECT_TRUE(Version::Parse("1.0.0") == Version::Parse("1.0.00")) << "text is not compared";
}

TEST(BuildInfo, PreReleaseAndReleaseMode)
{
    {
        ReleaseModeGuard mode(false);
        EXPECT_EQ(CurrentBuildType(), 3);
        EXPECT_EQ(BuildTypeName(), "Beta");
        EXPECT_TRUE(IsBetaBuild());
        EXPECT_TRUE(IsPreReleaseBuild());
        EXPECT_FALSE(IsReleaseBuild());
        EXPECT_EQ(BuildLabel(true), "-Beta-5");
        EXPECT_EQ(BuildLabel(false), "-Beta-5 @ " + BuildHash() + " Qt" + QString::fromLatin1(qVersion()));
        const Version v = GetAppVersion();
        EXPECT_TRUE(v.valid);
        EXPECT_EQ(v.text, "1.0.00-Beta-5");
        EXPECT_EQ(v.buildType, 3);
        EXPECT_EQ(v.build, 5);
        EXPECT_EQ(PreReleaseSuffix(), "_PreRelease");
        EXPECT_EQ(CurrentUpdateIndexUrl(), UpdateIndexUrl(CurrentBuildType()));
        EXPECT_EQ(MakeProgramTitle(), "Quenmark 1.0.00" + BuildLabel(false));
    }
    {
        ReleaseModeGuard mode(true);
        // The same binary now reports type 5, and with it the label, the suffix and the title's
        // addition become empty.
        EXPECT_EQ(CurrentBuildType(), 5);
        EXPECT_TRUE(IsReleaseBuild());
        EXPECT_FALSE(IsPreReleaseBuild());
        EXPECT_FALSE(IsBetaBuild());
        EXPECT_EQ(BuildLabel(true), "");
        EXPECT_EQ(BuildLabel(false), "");
        EXPECT_EQ(GetAppVersion().text, "1.0.00");
        EXPECT_EQ(GetAppVersion().buildType, 5);
        EXPECT_EQ(PreReleaseSuffix(), "");
        EXPECT_EQ(CurrentUpdateIndexUrl(), UpdateIndexUrl(5));
        EXPECT_EQ(MakeProgramTitle(), "Quenmark 1.0.00");
    }
}

TEST(BuildInfo, TypeNamesAndConstants)
{
    const char* names[] = { "Dev", "Nightly", "Alpha", "Beta", "RC", "Release", "Release" };
    for (unsigned t = 0; t < 7; ++t)
        EXPECT_EQ(BuildTypeNameOf(t), QString::fromLatin1(names[t])) << t;
    // Numbers beyond the known types also read as Release, as 6 does in the loop.
    EXPECT_EQ(BuildTypeNameOf(17), "Release");
    EXPECT_EQ(AppVersionNumber(), "1.0.00");
    EXPECT_EQ(AppVersionCopy, "1.0.00");
    EXPECT_EQ(QtVersionText(), "Qt" + QString::fromLatin1(qVersion()));
    EXPECT_EQ(BuildTimestamp(), 1794398610);
}

// The label names a revision that exists: a commit of the checkout the build
// was configured from, or "unknown" outside one.
TEST(BuildInfo, TheRevisionIsACommitOfTheCheckout)
{
    const QString revision = BuildHash();
    ASSERT_FALSE(revision.isEmpty());
    QProcess git;
    git.start(QStringLiteral("git"),
        { QStringLiteral("-C"), QStringLiteral(QM_SOURCE_DIR), QStringLiteral("rev-parse"),
            QStringLiteral("--is-inside-work-tree") });
    // The exit code is read only once git has finished. A git that cannot start or needs more than
    // 10 seconds counts as no checkout.
    const bool checkout = git.waitForFinished(10000) && git.exitCode() == 0;
    if (!checkout) {
        EXPECT_EQ(revision, QStringLiteral("unknown"));
        return;
    }
    // "v1.0-12-g1a2b3c4-dirty" or "1a2b3c4": the commit is the last hash.
    const QRegularExpression form(QStringLiteral("^(?:.*-g)?([0-9a-f]{7,40})(?:-dirty)?$"));
    // The pattern is anchored at both ends, so "unknown" cannot match. From
    // "v1.0-12-g1a2b3c4-dirty" the captured part is "1a2b3c4".
    const QRegularExpressionMatch match = form.match(revision);
    ASSERT_TRUE(match.hasMatch()) << revision.toStdString();
    // The process object can be started again because the first run has finished by here. The
    // ^{commit} suffix makes git fail for a hash that exists but does not lead to a commit.
    git.start(QStringLiteral("git"),
        { QStringLiteral("-C"), QStringLiteral(QM_SOURCE_DIR), QStringLiteral("cat-file"),
            QStringLiteral("-e"), match.captured(1) + QStringLiteral("^{commit}") });
    ASSERT_TRUE(git.waitForFinished(10000));
    EXPECT_EQ(git.exitCode(), 0) << revision.toStdString() << " names no commit of the checkout";
}

TEST(BuildInfo, UpdateIndexAddressNeedsAHost)
{
    // The type number picks the file name: 3 gives Beta.json and 5 gives Release.json.
    EXPECT_EQ(UpdateIndexUrl(QStringLiteral("https://files.example.org"), 3),
        "https://files.example.org/Quenmark/cv_private/Beta.json");
    EXPECT_EQ(UpdateIndexUrl(QStringLiteral("https://files.example.org"), 5),
        "https://files.example.org/Quenmark/cv_private/Release.json");
    // An empty host gives an empty address instead of a path without a server.
    EXPECT_EQ(UpdateIndexUrl(QString(), 5), QString());
    // The build's address follows its setting, empty by default.
    EXPECT_EQ(UpdateIndexUrl(5).isEmpty(), QByteArray(ServiceEndpoints::UpdateServer).isEmpty());
}
