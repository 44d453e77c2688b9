/*
 * Checks the three steps of an update check, each on its own: reading the version index, judging
 * the offered version against the running program, and deriving the address of the change log. All
 * three are table-driven calls on literal input without any network access. VersionData links the
 * first two steps, since parsing fills it and the judgement reads it.
 */
#include "net/UpdateCheck.h"

#include "app/Version.h"

#include <gtest/gtest.h>

TEST(UpdateIndex, ReadsThePlatformEntryAndNamesWhatIsWrong)
{
    // A row with a date that is missing or given as text stays valid and reads as 0. A fraction is
    // cut off, so 1792691636.9 becomes 1792691636. A missing, empty or non-text version or file
    // makes the entry incomplete.
    const struct
    {
        const char* index;
        bool valid;
        const char* error; // start of the text
        const char* version;
        quint32 date;
    } cases[] = {
        { R"({"win64": {"ver": "1.2.3", "file": "https://h/a.exe", "date": 1792691636.9}})", true, "",
            "1.2.3", 1792691636 },
        { R"({"win64": {"ver": "1.2.3", "file": "https://h/a.exe"}})", true, "", "1.2.3", 0 },
        // Above 32 bits only the low ones count: 2^32 + 5.
        { R"({"win64": {"ver": "1.2.3", "file": "https://h/a.exe", "date": 4294967301}})", true, "", "1.2.3",
            5 },
        { R"({"win64": {"ver": "1.2.3", "file": "https://h/a.exe", "date": "1792691636"}})", true, "",
            "1.2.3", 0 },
        { R"({"win64": {"ver": "1.2.3", "file": )", false, "Error parsing version data:\n\n", "", 0 },
        { R"({"linux": {"ver": "1.2.3", "file": "https://h/a.exe"}})", false,
            "No download is listed for this platform.", "", 0 },
        { R"({"win64": "1.2.3"})", false, "No download is listed for this platform.", "", 0 },
        { R"([1, 2])", false, "No download is listed for this platform.", "", 0 },
        { R"({"win64": {"ver": "1.2.3"}})", false, "Version data is incomplete.", "", 0 },
        { R"({"win64": {"ver": 1.2, "file": "https://h/a.exe"}})", false, "Version data is incomplete.", "",
            0 },
        { R"({"win64": {"ver": "", "file": "https://h/a.exe"}})", false, "Version data is incomplete.", "",
            0 },
        { R"({"win64": {"ver": "1.2.3", "file": ""}})", false, "Version data is incomplete.", "", 0 },
    };
    for (const auto& c : cases) {
        const VersionData data = ParseVersionData(QByteArray(c.index));
        EXPECT_EQ(data.valid, c.valid) << c.index;
        // Error text and validity exclude each other: a valid result has no text and an invalid
        // one has some.
        EXPECT_EQ(data.error.isEmpty(), c.valid) << c.index;
        // Compared by its start, because the parser's own message follows the fixed words when the
        // JSON is broken.
        if (!c.valid) {
            EXPECT_TRUE(data.error.startsWith(QString::fromUtf8(c.error)))
                << c.index << " " << data.error.toStdString();
        }
        if (c.valid) {
            EXPECT_EQ(data.versionText, QString::fromUtf8(c.version)) << c.index;
            EXPECT_EQ(data.downloadAddress, QStringLiteral("https://h/a.exe")) << c.index;
            EXPECT_EQ(data.releaseTime, c.date) << c.index;
        }
    }
}

TEST(UpdateIndex, OffersOnlyWhatIsNewerThanTheProgramAndNotSkipped)
{
    const Version own = Version::Parse(QStringLiteral("1.0.00"));
    // The release time of the running program. For an equal version, an index date one second
    // later already means a critical patch, while the same date or 0 means up to date.
    const quint32 released = 1792691636;
    // The version is compared before the date: 0.9.9 dated 1900000000 is later than the program's
    // release time and still not offered.
    const struct
    {
        const char* offered;
        quint32 date;
        const char* skip;
        UpdateVerdict verdict;
    } cases[] = {
        { "1.0.1", 0, "", UpdateVerdict::NewerVersion },
        { "1.1.0-Beta-2", 0, "", UpdateVerdict::NewerVersion },
        { "1.0.1", 0, "1.0.1", UpdateVerdict::UpToDate },
        // The skipped text must match exactly.
        { "1.0.1", 0, "1.0.01", UpdateVerdict::NewerVersion },
        { "0.9.9", 1900000000, "", UpdateVerdict::UpToDate },
        { "1.0.00", released, "", UpdateVerdict::UpToDate },
        { "1.0.00", released + 1, "", UpdateVerdict::CriticalPatch },
        { "1.0.00", 0, "", UpdateVerdict::UpToDate },
        // A release candidate ranks below the release of the same numbers.
        { "1.0.00-RC-2", 1900000000, "", UpdateVerdict::UpToDate },
    };
    for (const auto& c : cases) {
        // Filled by hand instead of parsed, so a failure here points at the judgement and not at
        // the index reader.
        VersionData data;
        data.valid = true;
        data.versionText = QString::fromUtf8(c.offered);
        data.downloadAddress = QStringLiteral("https://h/a.exe");
        data.releaseTime = c.date;
        EXPECT_EQ(JudgeUpdate(data, own, released, QString::fromUtf8(c.skip)), c.verdict)
            << c.offered << " skip " << c.skip << " date " << c.date;
    }
}

TEST(UpdateIndex, TheChangeLogLiesBesideTheDownloadOnTheFileHost)
{
    const struct
    {
        const char* download;
        const char* changelog;
    } cases[] = {
        { "https://files.example/Quenmark/1.2/setup.exe", "https://files.example/Quenmark/1.2/CHANGELOG" },
        { "https://example/Quenmark/setup.exe?x=1", "https://files.example/Quenmark/CHANGELOG" },
        { "https://EXAMPLE/a/setup.exe", "https://files.example/a/CHANGELOG" },
        { "https://www.example/a/setup.exe", "https://www.example/a/CHANGELOG" },
        { "http://other.host/setup.exe", "http://other.host/CHANGELOG" },
        { "ftp://example/a/setup.exe", "" },
        { "setup.exe", "" },
        { "httpsetup", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChangelogAddress(QString::fromUtf8(c.download), QStringLiteral("example"),
                      QStringLiteral("files.example")),
            QString::fromUtf8(c.changelog))
            << c.download;
}
