#include "app/DesktopRecentDocuments.h"
#include "app/Preferences.h"

#include "HomeSandbox.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

QStringList numbered(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << QStringLiteral("/p/%1.qnpj").arg(i);
    return list;
}

// The hrefs of the bookmarks in order, and whether the document parses.
QStringList hrefs(const QByteArray& xbel, bool* wellFormed = nullptr)
{
    QStringList out;
    QXmlStreamReader r(xbel);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"bookmark")
            out << r.attributes().value(QLatin1String("href")).toString();
    }
    if (wellFormed) *wellFormed = !r.hasError();
    return out;
}

} // namespace

TEST(RecentFilesTest, NewestFirstMergingCaseAndSeparatorsKeepingTheLimit)
{
    struct Case
    {
        const char* name;
        QStringList before;
        QString added;
        int keep;
        QStringList after;
    };
    const Case cases[] = {
        { "into an empty list", {}, QStringLiteral("/a/b.qnpj"), 24, { QStringLiteral("/a/b.qnpj") } },
        { "back slashes and capitals merge with the listed form",
            { QStringLiteral("/x.qnpj"), QStringLiteral("c:/work/box.qnpj") },
            QStringLiteral("C:\\Work\\Box.qnpj"), 24,
            { QStringLiteral("C:/Work/Box.qnpj"), QStringLiteral("/x.qnpj") } },
        { "a listed entry with back slashes merges too", { QStringLiteral("C:\\a\\b.qnpj") },
            QStringLiteral("c:/A/b.qnpj"), 24, { QStringLiteral("c:/A/b.qnpj") } },
        { "an entry already first stays once", { QStringLiteral("/a.qnpj"), QStringLiteral("/b.qnpj") },
            QStringLiteral("/a.qnpj"), 24, { QStringLiteral("/a.qnpj"), QStringLiteral("/b.qnpj") } },
    };
    for (const Case& c : cases) {
        QStringList list = c.before;
        PutRecentEntry(list, c.added, c.keep);
        EXPECT_EQ(list, c.after) << c.name;
    }

    // The 25th distinct file pushes the oldest out; 30 listed keep 24.
    QStringList full = numbered(24);
    PutRecentEntry(full, QStringLiteral("/new.qnpj"), Preferences::MaxRecentFiles);
    ASSERT_EQ(full.size(), 24);
    EXPECT_EQ(full.first(), QStringLiteral("/new.qnpj"));
    EXPECT_EQ(full.last(), QStringLiteral("/p/22.qnpj"));
    QStringList thirty = numbered(30);
    PutRecentEntry(thirty, QStringLiteral("/p/0.qnpj"), Preferences::MaxRecentFiles);
    EXPECT_EQ(thirty.size(), 24);
}

TEST(RecentFilesTest, DeletedFilesDropOut)
{
    QTemporaryDir dir;
    const QString kept = dir.filePath(QStringLiteral("kept.qnpj"));
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QStringList list { dir.filePath(QStringLiteral("gone.qnpj")), kept,
        dir.filePath(QStringLiteral("gone2.qnt")) };
    EXPECT_TRUE(DropMissingRecentEntries(list));
    EXPECT_EQ(list, QStringList { kept });
    EXPECT_FALSE(DropMissingRecentEntries(list));
}

TEST(RecentFilesTest, DesktopListKeepsOtherProgramsEntriesAndReplacesOurs)
{
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    QByteArray fresh;
    ASSERT_TRUE(AddRecentDocumentEntry({}, QStringLiteral("/work/my box.qnpj"),
        QStringLiteral("application/x-quenmark-project"), when, fresh));
    bool ok = false;
    EXPECT_EQ(hrefs(fresh, &ok), QStringList { QStringLiteral("file:///work/my%20box.qnpj") });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(fresh.contains("application/x-quenmark-project"));
    EXPECT_TRUE(fresh.contains("2027-01-15T08:00:00.000Z"));

    const QByteArray other = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks" xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
  <bookmark href="file:///home/u/notes.txt" added="2020-01-01T00:00:00Z" modified="2020-01-01T00:00:00Z" visited="2020-01-01T00:00:00Z">
    <info><metadata owner="http://freedesktop.org"><mime:mime-type type="text/plain"/>
      <bookmark:applications><bookmark:application name="Editor" exec="'editor %u'" modified="2020-01-01T00:00:00Z" count="3"/></bookmark:applications>
    </metadata></info>
  </bookmark>
  <bookmark href="file:///work/my%20box.qnpj" added="2020-01-01T00:00:00Z" modified="2020-01-01T00:00:00Z" visited="2020-01-01T00:00:00Z"/>
</xbel>
)";
    QByteArray merged;
    ASSERT_TRUE(AddRecentDocumentEntry(other, QStringLiteral("/work/my box.qnpj"),
        QStringLiteral("application/x-quenmark-project"), when, merged));
    EXPECT_EQ(hrefs(merged, &ok),
        (QStringList {
            QStringLiteral("file:///home/u/notes.txt"), QStringLiteral("file:///work/my%20box.qnpj") }));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(merged.contains("editor %u"));
    EXPECT_FALSE(merged.contains(
        "2020-01-01T00:00:00Z\" modified=\"2020-01-01T00:00:00Z\" visited=\"2020-01-01T00:00:00Z\"/>"));

    // A list that cannot be read is left alone rather than replaced.
    QByteArray out;
    EXPECT_FALSE(AddRecentDocumentEntry(
        "<xbel><bookmark", QStringLiteral("/a.qnpj"), QStringLiteral("x/y"), when, out));
    EXPECT_FALSE(
        AddRecentDocumentEntry("<html/>", QStringLiteral("/a.qnpj"), QStringLiteral("x/y"), when, out));
}

class RecentFilesDesktopTest : public HomeSandbox
{
};

TEST_F(RecentFilesDesktopTest, AProjectGoesToTheDesktopListATemplateDoesNot)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(home() + QStringLiteral("/data")));
    EXPECT_EQ(DesktopRecentDocumentsPath(), home() + QStringLiteral("/data/recently-used.xbel"));
    Preferences prefs;
    prefs.AddRecentTemplate(QStringLiteral("/work/plate.qnt"));
    EXPECT_FALSE(QFile::exists(DesktopRecentDocumentsPath()));
    prefs.AddRecentFile(QStringLiteral("/work/box.qnpj"));
    prefs.AddRecentFile(QStringLiteral("/work/lid.qnpj"));
    QFile list(DesktopRecentDocumentsPath());
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(hrefs(list.readAll()),
        (QStringList { QStringLiteral("file:///work/box.qnpj"), QStringLiteral("file:///work/lid.qnpj") }));
    EXPECT_EQ(prefs.RecentFiles,
        (QStringList { QStringLiteral("/work/lid.qnpj"), QStringLiteral("/work/box.qnpj") }));
    EXPECT_EQ(prefs.RecentTemplates, QStringList { QStringLiteral("/work/plate.qnt") });
    qunsetenv("XDG_DATA_HOME");
}
