/*
 * Checks when ShouldOfferCrashReports says yes, using a table of file names and settings. Each
 * case gets a fresh temporary folder, so reports from one case cannot sway the next.
 */
#include "app/CrashReport.h"
#include "app/Preferences.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Makes an empty file; in these cases the names alone decide.
void Touch(const QTemporaryDir& dir, const char* name)
{
    QFile file(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

TEST(CrashReportOfferTest, OfferedOnlyForUnsentReportsWhileTheQuestionIsOn)
{
    struct Case
    {
        const char* name;
        QList<const char*> files;
        int ask; // -1: no preferences
        bool offered;
    };
    // The third case shows that a report with a ".sent.txt" partner no longer counts, and the last
    // that missing preferences are taken as consent to ask.
    const Case cases[] = {
        { "an unsent report", { "Quenmark_Crash_20240101-000000.txt" }, 1, true },
        { "question off", { "Quenmark_Crash_20240101-000000.txt" }, 0, false },
        { "only sent reports",
            { "Quenmark_Crash_20240101-000000.txt", "Quenmark_Crash_20240101-000000.sent.txt" }, 1, false },
        { "no reports", { "notes.txt" }, 1, false },
        { "no preferences", { "Quenmark_Crash_20240101-000000.txt" }, -1, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        for (const char* file : c.files)
            Touch(dir, file);
        Preferences preferences;
        // For -1 this gives false, but it has no effect, as a null pointer is passed below in
        // place of the object.
        preferences.AskToSendCrashReports = c.ask == 1;
        EXPECT_EQ(ShouldOfferCrashReports(c.ask < 0 ? nullptr : &preferences, dir.path()), c.offered);
    }
}
