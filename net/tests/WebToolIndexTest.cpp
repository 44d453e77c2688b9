#include "net/WebToolIndex.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QJsonObject Json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

QStringList Names(const QList<WebToolDescription>& tools)
{
    QStringList names;
    for (const WebToolDescription& t : tools)
        names << t.name;
    return names;
}

} // namespace

TEST(WebToolIndex, ToolsNeedANameAndAUrlAndTakeTheirDefaults)
{
    const QJsonObject index = Json(R"({
        "Box Maker": {"URL": "https://box.invalid", "AllowedDomains": ["box.invalid", "cdn.invalid"],
                      "UserAgentSuffix": "QM", "Icon": "aWNvbg==", "AllowAll": true, "Category": "Makers"},
        "Plain": {"URL": "https://plain.invalid"},
        "No URL": {"Category": "Makers"},
        "Empty URL": {"URL": ""},
        "Not an object": "https://x.invalid",
        "": {"URL": "https://nameless.invalid"}
    })");
    QJsonObject official;
    const QList<WebToolDescription> tools = ParseWebTools(index, false, {}, &official);
    ASSERT_EQ(Names(tools), (QStringList { "Box Maker", "Plain" }));
    const WebToolDescription& box = tools[0];
    EXPECT_EQ(box.url, QUrl("https://box.invalid"));
    EXPECT_EQ(box.allowedDomains, (QStringList { "box.invalid", "cdn.invalid" }));
    EXPECT_EQ(box.userAgentSuffix, "QM");
    EXPECT_EQ(box.icon, "aWNvbg==");
    EXPECT_TRUE(box.allowAll);
    EXPECT_EQ(box.category, "Makers");
    EXPECT_FALSE(box.userTool);
    const WebToolDescription& plain = tools[1];
    EXPECT_TRUE(plain.allowedDomains.isEmpty());
    EXPECT_TRUE(plain.userAgentSuffix.isEmpty());
    EXPECT_TRUE(plain.icon.isEmpty());
    EXPECT_FALSE(plain.allowAll);
    EXPECT_TRUE(plain.category.isEmpty());
    EXPECT_EQ(official.keys(), (QStringList { "Box Maker", "Plain" }));
}

TEST(WebToolIndex, HiddenOfficialToolsAreKeptButNotListed)
{
    const QJsonObject index
        = Json(R"({"A": {"URL": "https://a.invalid"}, "B": {"URL": "https://b.invalid"}})");
    const QJsonObject userList
        = Json(R"({"HiddenOfficialTools": ["B"], "B": {"URL": "https://mine.invalid"}})");
    const QStringList hidden = HiddenOfficialTools(userList);
    EXPECT_EQ(hidden, QStringList { "B" });

    QJsonObject official;
    EXPECT_EQ(Names(ParseWebTools(index, false, hidden, &official)), QStringList { "A" });
    EXPECT_EQ(official.keys(), (QStringList { "A", "B" }));

    // The user's own tools are never hidden.
    const QList<WebToolDescription> user = ParseWebTools(userList, true, hidden);
    ASSERT_EQ(Names(user), QStringList { "B" });
    EXPECT_TRUE(user[0].userTool);
    EXPECT_EQ(user[0].url, QUrl("https://mine.invalid"));
}

TEST(WebToolIndex, AMissingOrBrokenFileGivesNoTools)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&dir](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    EXPECT_TRUE(ReadWebToolsFile(dir.filePath("missing.json")).isEmpty());
    EXPECT_TRUE(ReadWebToolsFile(write("empty.json", {})).isEmpty());
    EXPECT_TRUE(ReadWebToolsFile(write("broken.json", R"({"A": {"URL": )")).isEmpty());
    EXPECT_TRUE(ReadWebToolsFile(write("array.json", "[1, 2]")).isEmpty());
    const QJsonObject good = ReadWebToolsFile(write("good.json", R"({"A": {"URL": "https://a.invalid"}})"));
    EXPECT_EQ(good.keys(), QStringList { "A" });
}
