#include "net/ResponseBuilder.h"

#include <gtest/gtest.h>

using namespace WebAPI;

namespace {

ExtractEntry entry(const char* name, const char* path, QVariant def = QVariant())
{
    ExtractEntry e;
    e.name = name;
    e.path = path;
    e.defaultValue = def;
    return e;
}

} // namespace

TEST(ResponseBuilder, KindsDecideWhatIsParsed)
{
    ApiResponse none = buildResponse("e", ResponseKind::None, {}, "not json", 201);
    EXPECT_TRUE(none.values.isEmpty());
    EXPECT_EQ(none.raw, "not json");
    EXPECT_EQ(none.httpStatus, 201);

    ApiResponse text = buildResponse("e", ResponseKind::Text, {}, "h\xc3\xa9", 200);
    EXPECT_EQ(text.values.keys(), QStringList({ "_httpStatus", "_text" }));
    EXPECT_EQ(text.values.value("_text").toString(), QString::fromUtf8("h\xc3\xa9"));

    EXPECT_EQ(buildResponse("e", ResponseKind::JsonArray, {}, "{\"a\":1}", 200)
                  .values.value("_array")
                  .toList()
                  .size(),
        0);
    EXPECT_EQ(buildResponse("e", ResponseKind::JsonArray, { entry("x", "a") }, "[{},{},{}]", 200)
                  .values.value("_array")
                  .toList()
                  .size(),
        3);

    ApiResponse bad = buildResponse("e", ResponseKind::Json, { entry("x", "a", 1) }, "oops", 500);
    EXPECT_EQ(bad.error, "Failed to parse JSON response");
    EXPECT_TRUE(bad.values.isEmpty());
    EXPECT_EQ(bad.httpStatus, 500);

    // An empty body is no error: only the status and the defaults.
    ApiResponse empty
        = buildResponse("e", ResponseKind::Json, { entry("x", "a", 0), entry("y", "b") }, "", 204);
    EXPECT_TRUE(empty.error.isEmpty());
    EXPECT_EQ(empty.values.value("x"), QVariant(0));
    EXPECT_FALSE(empty.values.contains("y"));
    EXPECT_EQ(empty.values.value("_httpStatus"), QVariant(204));
}

TEST(ResponseBuilder, PathsFollowMembersAndIndexes)
{
    const QJsonObject doc
        = QJsonDocument::fromJson(R"({"a": {"b": [ {"c": 5}, 2, 3 ]}, "n": null, "": {"": 1}})").object();
    struct Case
    {
        const char* path;
        QVariant expected;
    } cases[] = {
        { "a.b.0.c", QVariant(5.0) },
        { "a.b.1", QVariant(2.0) },
        { "a.b.-1", QVariant() },
        { "a.b.99", QVariant() },
        { "a.b.x", QVariant() },
        { "a.b.1.c", QVariant() },
        { "missing", QVariant() },
        { ".", QVariant(1.0) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(extractPath(doc, c.path), c.expected) << c.path;
    const QVariant null = extractPath(doc, "n");
    EXPECT_TRUE(null.isValid());
    EXPECT_TRUE(null.isNull());
}

TEST(ResponseBuilder, ValueMapTranslatesFoundAndDefaultValues)
{
    ExtractEntry e = entry("state", "s", 1);
    e.hasValueMap = true;
    e.valueMap.insert("1", "ready");
    e.valueMap.insert("2", "idle");
    const auto run = [&](const char* body) {
        return buildResponse("e", ResponseKind::Json, { e }, body, 200).values.value("state");
    };
    EXPECT_EQ(run(R"({"s": 2})"), QVariant("idle"));
    EXPECT_EQ(run(R"({"s": 7})"), QVariant(7.0));
    EXPECT_EQ(run(R"({})"), QVariant("ready")); // the default goes through the map too
    e.hasFallback = true;
    e.fallbackText = "other";
    EXPECT_EQ(run(R"({"s": 7})"), QVariant("other"));
    // A found null counts as found; the default is not used.
    ExtractEntry n = entry("v", "s", 3);
    EXPECT_TRUE(
        buildResponse("e", ResponseKind::Json, { n }, R"({"s": null})", 200).values.value("v").isNull());
}
