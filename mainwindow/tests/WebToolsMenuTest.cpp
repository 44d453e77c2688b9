/*
 * Builds the web tools menu from small JSON texts and compares it, written out as lines, with the
 * expected layout. The fixture feeds an official index and the user's own settings into one
 * Rebuild call, which fills the menu and hands back the official tools. The tests then look tools
 * up by name, trigger their actions and check their icons. A separate test covers the third-party
 * notice, and the last one saves a picture of the menu when a folder is given.
 */
#include "mainwindow/WebToolsMenu.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Text that does not parse gives an empty object, as in Qt a null document has no members. A
// typing mistake in a test's JSON therefore shows up as missing tools, not as an error here.
QJsonObject Json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The menu as lines: "-" a separator, "[x]" a disabled entry, "Title>" a
// submenu followed by its entries indented.
QStringList Layout(const QMenu* menu, const QString& indent = QString())
{
    // Each level of submenu adds two spaces, so a tool inside "Makers>" appears as "  Box" and
    // cannot be mistaken for one at the top level.
    QStringList lines;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            lines << indent + "-";
        else if (a->menu())
            lines << indent + a->text() + ">" << Layout(a->menu(), indent + "  ");
        else
            lines << indent + (a->isEnabled() ? a->text() : "[" + a->text() + "]");
    }
    return lines;
}

class WebToolsMenuTest : public ::testing::Test
{
protected:
    // Calling this twice in a test rebuilds the same menu with the same two actions, as a running
    // window would.
    void Build(const char* index, const char* user)
    {
        tools.Rebuild(&menu, &documentation, &manage, Json(index), Json(user), &official);
    }
    QMenu menu;
    // This action and the next belong to the fixture, so clearing the menu must take them out
    // without deleting them.
    QAction documentation { QStringLiteral("Quenmark Documentation") };
    QAction manage { QStringLiteral("Manage Web Tools...") };
    // Filled by Rebuild with the official tools, for the tests to read back.
    QJsonObject official;
    WebToolsMenu tools;
};

} // namespace

// With no tools, neither the "[User Tools]" header nor its separators may appear; one separator is
// left between the two fixed entries.
TEST_F(WebToolsMenuTest, WithoutToolsOnlyDocumentationAndManageRemain)
{
    Build("{}", "{}");
    EXPECT_EQ(Layout(&menu), (QStringList { "Quenmark Documentation", "-", "Manage Web Tools..." }));
    // A rebuild keeps the window's two actions alive and in place.
    Build("{}", "{}");
    EXPECT_EQ(Layout(&menu), (QStringList { "Quenmark Documentation", "-", "Manage Web Tools..." }));
}

// Tools come in the order of their names, and a submenu stands where its first tool would:
// "Makers" opens at Box, ahead of Fonts, and Gear joins it there. The user's Mine has the same
// category but gets a submenu of its own below the header. The HiddenOfficialTools entry is a list
// of names and does not become a tool.
TEST_F(WebToolsMenuTest, CategoriesShareASubmenuWithinTheirGroupOnly)
{
    Build(R"({"Box": {"URL": "https://box.invalid", "Category": "Makers"},
              "Gear": {"URL": "https://gear.invalid", "Category": "Makers"},
              "Hidden": {"URL": "https://hidden.invalid"},
              "Fonts": {"URL": "https://fonts.invalid"}})",
        R"({"HiddenOfficialTools": ["Hidden"],
              "Box": {"URL": "https://my-box.invalid"},
              "Hidden": {"URL": "https://my-hidden.invalid"},
              "Mine": {"URL": "https://mine.invalid", "Category": "Makers"}})");
    EXPECT_EQ(Layout(&menu),
        (QStringList { "Quenmark Documentation", "-", "Makers>", "  Box", "  Gear", "Fonts", "-",
            "[User Tools]", "Hidden", "Makers>", "  Mine", "-", "Manage Web Tools..." }));
    // The visible official tool keeps its name; the user's is not shown.
    ASSERT_TRUE(tools.find("Box"));
    EXPECT_FALSE(tools.find("Box")->tool.userTool);
    EXPECT_EQ(tools.find("Box")->tool.url, QUrl("https://box.invalid"));
    ASSERT_TRUE(tools.find("Hidden"));
    // Hiding the official tool frees its name, so the user's entry of that name is shown and found
    // instead.
    EXPECT_TRUE(tools.find("Hidden")->tool.userTool);
    // The returned official tools still include the hidden one, and the user's entries are not
    // mixed in.
    EXPECT_EQ(official.keys(), (QStringList { "Box", "Fonts", "Gear", "Hidden" }));
}

// The separator between the official and the user's group is left out when the first group is
// empty; otherwise two would follow each other.
TEST_F(WebToolsMenuTest, OnlyUserToolsGetTheHeaderWithoutAnOfficialSeparator)
{
    Build("{}", R"({"Mine": {"URL": "https://mine.invalid"}})");
    EXPECT_EQ(Layout(&menu),
        (QStringList { "Quenmark Documentation", "-", "[User Tools]", "Mine", "-", "Manage Web Tools..." }));
}

TEST_F(WebToolsMenuTest, ATriggeredToolOpensByNameAndIconsNeedPng)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    // Encodes the picture in memory, so the index can carry a real PNG as base64 without a file.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QByteArray index = "{\"A\": {\"URL\": \"https://a.invalid\", \"Icon\": \"" + png.toBase64()
        + "\"}, \"B\": {\"URL\": \"https://b.invalid\", \"Icon\": \"bm90IGEgcGljdHVyZQ==\"}}";
    Build(index.constData(), "{}");
    QStringList opened;
    // Set after the menu was built, yet the actions must reach it: the callback is looked up when
    // a tool is triggered.
    tools.openTool = [&opened](const QString& name) { opened << name; };
    ASSERT_TRUE(tools.find("A") && tools.find("B"));
    EXPECT_FALSE(tools.find("A")->action->icon().isNull());
    // Icon data that gives no picture leaves the entry without an icon, but the tool is still
    // listed and opens below.
    EXPECT_TRUE(tools.find("B")->action->icon().isNull());
    // Triggered against the menu's order, so the expected list shows that each action passes its
    // own name.
    tools.find("B")->action->trigger();
    tools.find("A")->action->trigger();
    EXPECT_EQ(opened, (QStringList { "B", "A" }));
    EXPECT_TRUE(WebToolIconFromBase64(QString()).isNull());
}

// The hash is base64 text for 16 bytes and comes out the same on a second call.
TEST(ThirdPartyNotice, TheHashFollowsTheText)
{
    const QString hash = ThirdPartyNoticeHash();
    EXPECT_EQ(QByteArray::fromBase64(hash.toLatin1()).size(), 16);
    EXPECT_EQ(hash, ThirdPartyNoticeHash());
    EXPECT_TRUE(ThirdPartyNoticeText().contains(QStringLiteral("<br/><br/>")));
}

TEST_F(WebToolsMenuTest, ScreenshotOfTheMenu)
{
    const QString dir = QString::fromLocal8Bit(qgetenv("QM_SCREENSHOT_DIR"));
    // Skipped unless the variable names a folder, so an ordinary run writes no picture.
    if (dir.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    Build(R"({"Box": {"URL": "https://box.invalid", "Category": "Makers"},
              "Gear": {"URL": "https://gear.invalid", "Category": "Makers"},
              "Fonts": {"URL": "https://fonts.invalid"}})",
        R"({"Mine": {"URL": "https://mine.invalid", "Category": "Makers"}, "Notes": {"URL": "https://n.invalid"}})");
    // popup() returns at once, whereas exec() would block the test; the wait that follows makes
    // sure the menu is on screen before it is grabbed.
    menu.popup(QPoint(20, 20));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_TRUE(menu.grab().save(dir + "/web-tools-menu.png"));
    menu.hide();
}
