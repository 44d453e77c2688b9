#include "mainwindow/document/PreferencesImport.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Every step records itself; the chooser answers with `chosen`.
struct Recorder
{
    QStringList steps;
    QString chosen = QStringLiteral("/tmp/other.prefs");
    bool projectEmpty = true;

    PreferencesImport Make(bool withBundles = true)
    {
        PreferencesImport::Steps s;
        if (withBundles) s.importBundle = [this](const QString& path) { steps << "bundle " + path; };
        s.storeCurrent = [this] { steps << "store"; };
        s.replaceWith = [this](const QString& path) { steps << "replace " + path; };
        s.applyNew = [this] { steps << "apply"; };
        s.choose = [this](bool ask, bool empty) {
            steps << QStringLiteral("choose ask=%1 empty=%2").arg(ask).arg(empty);
            return chosen;
        };
        s.projectEmpty = [this] { return projectEmpty; };
        return PreferencesImport(std::move(s));
    }
};

TEST(PreferencesImport, AFileIsImportedOnlyAfterTheCurrentPreferencesAreStored)
{
    Recorder r;
    r.Make().ImportFile(QStringLiteral("/tmp/a.prefs"));
    EXPECT_EQ(r.steps, (QStringList { "store", "replace /tmp/a.prefs", "apply" }));
}

TEST(PreferencesImport, BundlesGoToTheBundleImportOrNowhere)
{
    for (const char* name : { "/tmp/set.qnzip", "/tmp/maker.qnvendor" }) {
        Recorder r;
        r.Make().ImportFile(QString::fromLatin1(name));
        EXPECT_EQ(r.steps, QStringList { "bundle " + QString::fromLatin1(name) }) << name;
        Recorder without;
        without.Make(false).ImportFile(QString::fromLatin1(name));
        EXPECT_TRUE(without.steps.isEmpty()) << name << ": nothing stored or replaced";
    }
}

TEST(PreferencesImport, AProjectWithShapesOnlyLetsTheChooserSave)
{
    Recorder r;
    r.projectEmpty = false;
    r.Make().Import(true);
    EXPECT_EQ(r.steps, QStringList { "choose ask=1 empty=0" });

    Recorder empty;
    empty.Make().Import(false);
    EXPECT_EQ(
        empty.steps, (QStringList { "choose ask=0 empty=1", "store", "replace /tmp/other.prefs", "apply" }));
}

} // namespace
