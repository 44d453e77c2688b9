#include "mainwindow/document/PreferencesBackupLoad.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Every step records itself; the chooser answers with `chosen`.
struct Recorder
{
    QStringList steps;
    bool projectEmpty = true;
    QString chosen = QStringLiteral("/tmp/backups/prefs-1.qnbak");

    PreferencesBackupLoad Make(bool withImport = true)
    {
        PreferencesBackupLoad load;
        load.projectEmpty = [this] { return projectEmpty; };
        load.warn = [this](const QString& title, const QString& text) { steps << title << text; };
        load.choose = [this] {
            steps << "choose";
            return chosen;
        };
        if (withImport) load.import = [this](const QString& path) { steps << "import " + path; };
        return load;
    }
};

TEST(PreferencesBackupLoad, ABackupNeedsAnEmptyProjectAndIsNotOfferedOtherwise)
{
    Recorder recorder;
    recorder.projectEmpty = false;
    recorder.Make().Run();
    EXPECT_EQ(recorder.steps,
        QStringList({ "Load Preferences Backup",
            "You may not import preferences with an active project. Please select "
            "File > New from the menu and try again." }));
}

TEST(PreferencesBackupLoad, TheChosenBackupIsImportedAndACancelImportsNothing)
{
    struct Case
    {
        const char* name;
        QString chosen;
        bool withImport;
        QStringList steps;
    };
    const Case cases[] = {
        { "chosen", "/tmp/backups/prefs-1.qnbak", true, { "choose", "import /tmp/backups/prefs-1.qnbak" } },
        { "cancelled", QString(), true, { "choose" } },
        { "no import step", "/tmp/backups/prefs-1.qnbak", false, { "choose" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        recorder.chosen = c.chosen;
        recorder.Make(c.withImport).Run();
        EXPECT_EQ(recorder.steps, c.steps);
    }
}

} // namespace
