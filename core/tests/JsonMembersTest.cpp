/*
 * Exercises the helpers that read, write, assign and remove members of a QJsonObject. A reader
 * reports success as a bool and fills its reference parameter, so the tests preload that
 * parameter, call the reader and check both. A refused read normally leaves the caller's value
 * alone; the list reader and the flag of the optional float are the exceptions. Most writers are
 * checked by reading their output back, so a change to the stored form has to be made on both
 * sides.
 */
#include "core/JsonMembers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>
#include <limits>

namespace {

// Uses EXPECT because the ASSERT macros of gtest need a function that returns void. After a parse
// error the test is marked as failed but goes on with an empty object.
QJsonObject Parse(const char* json)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &err);
    EXPECT_EQ(err.error, QJsonParseError::NoError) << json;
    return doc.object();
}

// One member of every JSON type, so each reader can be fed all the wrong ones.
const char* const kAllTypes = R"({"bool": true, "num": 2.9, "str": "text", "null": null,
                                  "arr": [1, 2], "obj": {"a": 1}})";
// The last key is not in kAllTypes, so each reader is also asked for an absent member.
const char* const kKeys[] = { "bool", "num", "str", "null", "arr", "obj", "missing" };

// QList's operator== hands a null pointer to memcmp for empty lists, which the
// sanitizer build rejects; std::vector compares the same content safely.
std::vector<double> AsVector(const QList<double>& l)
{
    return std::vector<double>(l.begin(), l.end());
}

// Puts one reader behind a common signature, so that a single loop can run readers with different
// value types.
struct ScalarReader
{
    const char* name;
    // Writes the text only when the reader accepts, so a refused read leaves the caller's string
    // as it was.
    std::function<bool(const QJsonObject&, QLatin1StringView, QString&)> read; // result as text
    const char* acceptedKey; // the one member of kAllTypes it takes
    const char* expected;
};

const ScalarReader kScalarReaders[] = {
    { "Bool",
        [](const QJsonObject& o, QLatin1StringView k, QString& r) {
            // Starts as the opposite of the stored value, so the text "true" can only come from
            // the read.
            bool v = false;
            const bool ok = ReadJsonBool(o, k, v);
            if (ok) r = v ? "true" : "false";
            return ok;
        },
        "bool", "true" },
    { "Int",
        [](const QJsonObject& o, QLatin1StringView k, QString& r) {
            int v = 77;
            const bool ok = ReadJsonInt(o, k, v);
            if (ok) r = QString::number(v);
            return ok;
        },
        "num", "2" },
    { "Float",
        [](const QJsonObject& o, QLatin1StringView k, QString& r) {
            float v = 77;
            const bool ok = ReadJsonFloat(o, k, v);
            // QString::number prints six significant digits by default, so the widened float,
            // about 2.9000001, still gives "2.9".
            if (ok) r = QString::number(v);
            return ok;
        },
        "num", "2.9" },
    { "Double",
        [](const QJsonObject& o, QLatin1StringView k, QString& r) {
            double v = 77;
            const bool ok = ReadJsonDouble(o, k, v);
            if (ok) r = QString::number(v);
            return ok;
        },
        "num", "2.9" },
    { "String",
        [](const QJsonObject& o, QLatin1StringView k, QString& r) {
            QString v = "keep";
            const bool ok = ReadJsonString(o, k, v);
            if (ok) r = v;
            return ok;
        },
        "str", "text" },
};

TEST(JsonMembersRead, EachScalarReaderTakesOnlyItsOwnType)
{
    const QJsonObject obj = Parse(kAllTypes);
    for (const ScalarReader& reader : kScalarReaders) {
        for (const char* key : kKeys) {
            SCOPED_TRACE(std::string(reader.name) + " of " + key);
            QString result = "untouched";
            // Of the seven keys exactly one fits each reader; Int, Float and Double share the
            // number member, which Int cuts to 2.
            const bool accepted = qstrcmp(key, reader.acceptedKey) == 0;
            EXPECT_EQ(reader.read(obj, QLatin1StringView(key), result), accepted);
            EXPECT_EQ(result, accepted ? QString(reader.expected) : QString("untouched"));
        }
    }
}

TEST(JsonMembersRead, WrongTypeKeepsTheCallersValue)
{
    // Each member is a near miss: 1 for a bool, "5" for an int, an object for a list, an array for
    // a map. None of them may be converted.
    const QJsonObject obj = Parse(R"({"flag": 1, "count": "5", "name": 3, "list": {"a": 1}, "map": [1]})");
    bool flag = true;
    int count = 5;
    QString name = "old";
    QList<double> list { 9.0 };
    QVariantMap map { { "k", 1 } };
    QMap<QString, QString> strings { { "k", "v" } };
    int a = 1, b = 2;
    EXPECT_FALSE(ReadJsonBool(obj, QLatin1StringView("flag"), flag));
    EXPECT_FALSE(ReadJsonInt(obj, QLatin1StringView("count"), count));
    EXPECT_FALSE(ReadJsonString(obj, QLatin1StringView("name"), name));
    EXPECT_FALSE(ReadJsonDoubleList(obj, QLatin1StringView("list"), list));
    EXPECT_FALSE(ReadJsonIntPair(obj, QLatin1StringView("list"), a, b));
    EXPECT_FALSE(ReadJsonVariantMap(obj, QLatin1StringView("map"), map));
    EXPECT_FALSE(ReadJsonStringMap(obj, QLatin1StringView("map"), strings));
    EXPECT_TRUE(flag);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(name, "old");
    EXPECT_EQ(AsVector(list), std::vector<double> { 9.0 });
    EXPECT_EQ(map, (QVariantMap { { "k", 1 } }));
    EXPECT_EQ(strings, (QMap<QString, QString> { { "k", "v" } }));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}

TEST(JsonMembersRead, IntTruncatesTowardsZeroAndSaturates)
{
    struct Case
    {
        double stored;
        int expected;
    };
    // Truncation takes -0.5 to 0, where rounding down would give -1. The limits matter because
    // converting a double outside the int range is undefined behaviour in C++, so 1e20 has to be
    // caught before the cast.
    const Case cases[] = {
        { 2.9, 2 },
        { -2.9, -2 },
        { 0.0, 0 },
        { -0.5, 0 },
        { 2147483647.0, std::numeric_limits<int>::max() },
        { 1e20, std::numeric_limits<int>::max() },
        { -1e20, std::numeric_limits<int>::min() },
    };
    for (const Case& c : cases) {
        QJsonObject obj { { "v", c.stored } };
        int v = 123;
        EXPECT_TRUE(ReadJsonInt(obj, QLatin1StringView("v"), v));
        EXPECT_EQ(v, c.expected) << c.stored;
    }
}

TEST(JsonMembersRead, OptionalFloatAlwaysWritesHasValue)
{
    const QJsonObject obj = Parse(R"({"x": 1.5, "s": "1.5"})");
    float value = 7;
    bool has = false;
    EXPECT_TRUE(ReadJsonOptionalFloat(obj, QLatin1StringView("x"), value, has));
    EXPECT_TRUE(has);
    EXPECT_FLOAT_EQ(value, 1.5f);

    for (const char* key : { "s", "missing" }) {
        value = 7;
        // Preset to true, so the false expected below must have been written, while value has to
        // keep its 7.
        has = true;
        EXPECT_FALSE(ReadJsonOptionalFloat(obj, QLatin1StringView(key), value, has));
        EXPECT_FALSE(has) << key;
        EXPECT_FLOAT_EQ(value, 7) << key;
    }
}

TEST(JsonMembersRead, DoubleListAndIntPair)
{
    struct Case
    {
        const char* array;
        bool listOk;
        QList<double> list; // content after the call, starting from {42}
        bool pairOk;
    };
    // Given an array, the list reader drops the old content and appends up to the first element
    // that is not a number: [1, "x", 3] fails with {1} left, and [null, 2] fails with an empty
    // list. The pair reader wants exactly two numbers and writes both or neither.
    const Case cases[] = {
        { "[1, 2]", true, { 1, 2 }, true }, { "[1.9, -1.9]", true, { 1.9, -1.9 }, true },
        { "[]", true, {}, false }, { "[1, 2, 3]", true, { 1, 2, 3 }, false }, { "[1]", true, { 1 }, false },
        { R"([1, "x", 3])", false, { 1 }, false }, // stops at the bad element
        { R"([1, "2"])", false, { 1 }, false }, { "[null, 2]", false, {}, false },
        { "7", false, { 42 }, false }, // not an array: untouched
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.array);
        const QJsonObject obj = Parse((std::string(R"({"v": )") + c.array + "}").c_str());
        QList<double> list { 42 };
        // A false return does not mean that the list is unchanged. A caller who still needs the
        // old content must read into a copy.
        EXPECT_EQ(ReadJsonDoubleList(obj, QLatin1StringView("v"), list), c.listOk);
        EXPECT_EQ(AsVector(list), AsVector(c.list));
        int a = -5, b = -6;
        EXPECT_EQ(ReadJsonIntPair(obj, QLatin1StringView("v"), a, b), c.pairOk);
        if (!c.pairOk) {
            EXPECT_EQ(a, -5);
            EXPECT_EQ(b, -6);
        }
    }
    // The loop checks the pair's values only after a refusal. This covers an accepted pair, whose
    // numbers are truncated towards zero: 1.9 to 1 and -1.9 to -1.
    int a = 0, b = 0;
    ASSERT_TRUE(
        ReadJsonIntPair(QJsonObject { { "v", QJsonArray { 1.9, -1.9 } } }, QLatin1StringView("v"), a, b));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, -1);
}

TEST(JsonMembersRead, MapsReplaceTheirContent)
{
    const QJsonObject obj = Parse(R"({"m": {"b": 2, "a": "x", "c": true, "d": null}})");
    QVariantMap variants { { "old", 1 } };
    ASSERT_TRUE(ReadJsonVariantMap(obj, QLatin1StringView("m"), variants));
    // QVariantMap is a QMap, so keys() comes back sorted although the JSON lists "b" first. The
    // absence of "old" shows that the map was replaced, not merged.
    EXPECT_EQ(variants.keys(), (QStringList { "a", "b", "c", "d" }));
    EXPECT_EQ(variants["b"].toDouble(), 2.0);
    EXPECT_EQ(variants["a"].toString(), "x");

    QMap<QString, QString> strings { { "old", "1" } };
    ASSERT_TRUE(ReadJsonStringMap(obj, QLatin1StringView("m"), strings));
    // Unlike ReadJsonString, the string map converts other scalars: the number 2 becomes "2" and
    // true becomes "true".
    EXPECT_EQ(strings, (QMap<QString, QString> { { "a", "x" }, { "b", "2" }, { "c", "true" }, { "d", "" } }));
}

TEST(JsonMembersWrite, ValuesRoundTripThroughTheReaders)
{
    // "b" begins as a string, so the bool written next has to replace the type along with the
    // value.
    QJsonObject obj { { "b", "replaced" } };
    WriteJsonBool(obj, QLatin1StringView("b"), true);
    WriteJsonInt(obj, QLatin1StringView("i"), -12);
    WriteJsonFloat(obj, QLatin1StringView("f"), 0.1f);
    WriteJsonDouble(obj, QLatin1StringView("d"), 0.1);
    WriteJsonString(obj, QLatin1StringView("s"), "text");
    WriteJsonIntPair(obj, QLatin1StringView("p"), 3, -4);
    WriteJsonSize(obj, QLatin1StringView("size"), QSize(640, 480));
    WriteJsonStringMap(obj, QLatin1StringView("sm"), { { "k", "v" } });
    WriteJsonVariantMap(obj, QLatin1StringView("vm"), { { "n", 2 }, { "t", "x" } });

    bool b = false;
    int i = 0, p1 = 0, p2 = 0, w = 0, h = 0;
    float f = 0;
    double d = 0;
    QString s;
    QMap<QString, QString> sm;
    EXPECT_TRUE(ReadJsonBool(obj, QLatin1StringView("b"), b) && b);
    EXPECT_TRUE(ReadJsonInt(obj, QLatin1StringView("i"), i));
    EXPECT_EQ(i, -12);
    // The float is stored widened, not re-rounded to its decimal form.
    EXPECT_EQ(obj["f"].toDouble(), static_cast<double>(0.1f));
    EXPECT_TRUE(ReadJsonFloat(obj, QLatin1StringView("f"), f));
    // Exact comparison is right here, because widening a float to double and narrowing it again
    // loses nothing.
    EXPECT_EQ(f, 0.1f);
    EXPECT_TRUE(ReadJsonDouble(obj, QLatin1StringView("d"), d));
    EXPECT_EQ(d, 0.1);
    EXPECT_TRUE(ReadJsonString(obj, QLatin1StringView("s"), s));
    EXPECT_EQ(s, "text");
    EXPECT_TRUE(ReadJsonIntPair(obj, QLatin1StringView("p"), p1, p2));
    EXPECT_EQ(QSize(p1, p2), QSize(3, -4));
    // A size is stored as an array of two numbers, width first, so the pair reader can read it
    // too.
    EXPECT_TRUE(ReadJsonIntPair(obj, QLatin1StringView("size"), w, h));
    EXPECT_EQ(QSize(w, h), QSize(640, 480));
    EXPECT_TRUE(ReadJsonStringMap(obj, QLatin1StringView("sm"), sm));
    EXPECT_EQ(sm, (QMap<QString, QString> { { "k", "v" } }));
    EXPECT_EQ(obj["vm"].toObject(), (QJsonObject { { "n", 2 }, { "t", "x" } }));
}

TEST(JsonMembersWrite, OptionalFloatWithoutValueRemovesTheMember)
{
    QJsonObject obj { { "x", 1 }, { "y", 2 } };
    // With the flag false the 5.0f is ignored, and the member is removed instead of keeping its
    // old 1.
    WriteJsonOptionalFloat(obj, QLatin1StringView("x"), 5.0f, false);
    EXPECT_FALSE(obj.contains("x"));
    WriteJsonOptionalFloat(obj, QLatin1StringView("z"), 2.5f, true);
    EXPECT_EQ(obj["z"].toDouble(), 2.5);
    EXPECT_EQ(obj.size(), 2);
}

TEST(JsonMembersAssign, ReplacesContentInPlace)
{
    QJsonObject target { { "a", 1 }, { "b", 2 } };
    AssignJsonObject(target, QJsonObject { { "c", 3 } });
    EXPECT_EQ(target, (QJsonObject { { "c", 3 } }));
    AssignJsonObject(target, QJsonObject {});
    EXPECT_TRUE(target.isEmpty());
    // Assigning an object to itself must not wipe it.
    QJsonObject self { { "k", 1 } };
    // Source and target are one object here, so clearing the target before copying would leave
    // nothing to copy.
    AssignJsonObject(self, self);
    EXPECT_EQ(self, (QJsonObject { { "k", 1 } }));
}

} // namespace

TEST(JsonMembersRead, SizeNeedsExactlyTwoNumbers)
{
    const QJsonObject obj = QJsonDocument::fromJson(
        R"({"ok":[640.9,480],"one":[640],"text":[640,"480"],"three":[1,2,3],"neg":[-3.7,2]})")
                                .object();
    QSize size(7, 7);
    EXPECT_TRUE(ReadJsonSize(obj, QLatin1StringView("ok"), size));
    EXPECT_EQ(size, QSize(640, 480));
    // Negative numbers are accepted and truncated like others, -3.7 to -3, so a caller who needs a
    // usable size must check it separately.
    EXPECT_TRUE(ReadJsonSize(obj, QLatin1StringView("neg"), size));
    EXPECT_EQ(size, QSize(-3, 2));
    // In "text" the width is a valid number and only the height is wrong; the kept (7, 7) shows
    // that no half-read size gets out.
    for (const char* key : { "one", "text", "three", "missing" }) {
        QSize kept(7, 7);
        EXPECT_FALSE(ReadJsonSize(obj, QLatin1StringView(key), kept)) << key;
        EXPECT_EQ(kept, QSize(7, 7)) << key;
    }
}

TEST(JsonMembersRemove, RemovesOnlyAnExistingMember)
{
    QJsonObject obj { { "a", 1 }, { "b", 2 } };
    RemoveJsonKey(obj, QStringLiteral("missing"));
    // Removing an absent key must not create it, as the non-const operator[] of QJsonObject would
    // by inserting a null member.
    EXPECT_EQ(obj, (QJsonObject { { "a", 1 }, { "b", 2 } }));
    RemoveJsonKey(obj, QStringLiteral("a"));
    EXPECT_EQ(obj, (QJsonObject { { "b", 2 } }));
}
