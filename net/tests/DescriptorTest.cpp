/*
 * Feeds JSON device descriptions to the loader and checks either the fields it filled in or the
 * one error text it left behind. A full description with deliberately odd values shows which of
 * them are normalised, replaced by defaults or ignored. The refusals are built up section by
 * section, so that each description gets past the earlier checks and stops at the fault it is
 * meant to show. Loading from disk is tested last, since only there can a path or a parse offset
 * appear in the error.
 */
#include "net/ApiDescriptor.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace WebAPI;

namespace {

// Reports malformed test JSON on its own, so that a typo in the text is not mistaken for a refusal
// by the loader.
QJsonDocument parse(const char* json)
{
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray(json), &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << json;
    return d;
}

// Keys that start with an underscore are ignored: _comment under queues does not become a queue,
// and _merge_with leaves the merge mode unset. Several values have the wrong type or an unknown
// name on purpose, and the load must still succeed.
const char* const kGood = R"({
  "_comment": "test device",
  "connection": {"base_url": "{scheme}://{host}:{port}", "transport": "HTTP",
                 "default_headers": {"X-A": "1"}, "stall_timeout_ms": 700},
  "queues": {"_comment": "x", "cmd": {"max_concurrency": 1, "waits_for": ["stop"]}, "stop": {"max_concurrency": 4}},
  "policies": {"poll": {"queue": "cmd", "merge_with": "InFlight", "max_transfer_size": 1.9,
                        "min_interval_ms": 500},
               "urgent": {"queue": "stop", "request_timeout_ms": 5000, "_merge_with": "queued",
                          "max_transfer_size": "big", "stall_timeout_ms": 0}},
  "endpoints": {"state": {"policy": "poll", "method": "get", "url": "/state",
                          "response": {"type": "JSON", "extract": [
                            {"name": "code", "path": "a.b", "lacuna": 0},
                            {"name": "word", "path": "a.b", "value_map": {"2": "idle", "default": "busy"}}]}},
                "halt": {"policy": "urgent", "method": "POST", "url": "/halt", "stall_timeout_ms": -1,
                         "query_params": {"n": 5, "m": "x"}, "response": {"type": "whatever"}}}
})";

} // namespace

TEST(ApiDescriptor, LoadsSectionsWithDefaultsAndCaseRules)
{
    ApiDescriptor d;
    // ASSERT, because every later check reads fields that only a successful load fills in.
    ASSERT_TRUE(d.loadJson(parse(kGood))) << d.errorText.toStdString();
    EXPECT_TRUE(d.errorText.isEmpty());
    // The transport is lowered from "HTTP", just as the method "get" is raised to "GET" and
    // "InFlight" is matched regardless of case further down.
    EXPECT_EQ(d.connection.transport, "http");
    EXPECT_EQ(d.connection.stallTimeoutMs, 700);
    EXPECT_EQ(d.connection.defaultHeaders.value("X-A"), "1");
    // The waited-for queue is served first whatever the names.
    EXPECT_EQ(d.queueOrder, QStringList({ "stop", "cmd" }));
    EXPECT_EQ(d.queues.value("stop").maxConcurrency, 4);

    const PolicyConfig poll = d.policies.value("poll");
    EXPECT_EQ(poll.mergeWith, MergeMode::Inflight);
    // The fraction is cut off, not rounded: 1.9 gives 1.
    EXPECT_EQ(poll.maxTransferSize, 1);
    EXPECT_EQ(poll.maxConcurrency, 1);
    // -1 marks a timeout the policy does not set. The connection's 700 is not copied in, and the
    // explicit 0 of the other policy stays distinct from unset.
    EXPECT_EQ(poll.stallTimeoutMs, -1);
    const PolicyConfig urgent = d.policies.value("urgent");
    EXPECT_EQ(urgent.mergeWith, MergeMode::None);
    // "big" is not a number, so the default of 1048576 applies instead of an error.
    EXPECT_EQ(urgent.maxTransferSize, 1048576);
    EXPECT_EQ(urgent.requestTimeoutMs, 5000);
    EXPECT_EQ(urgent.stallTimeoutMs, 0);

    const EndpointConfig state = d.endpoints.value("state");
    EXPECT_EQ(state.method, "GET");
    EXPECT_EQ(state.response.kind, ResponseKind::Json);
    // ASSERT guards the indexing below, which would run past the end of a shorter list.
    ASSERT_EQ(state.response.extract.size(), 2);
    // The 0 given under "lacuna" becomes the extract's default value, held as a double as JSON
    // numbers are.
    EXPECT_EQ(state.response.extract[0].defaultValue, QVariant(0.0));
    // The "default" key in value_map sets the fallback, used next to ordinary entries such as "2".
    EXPECT_TRUE(state.response.extract[1].hasFallback);
    EXPECT_EQ(state.response.extract[1].valueMap.value("2"), QVariant("idle"));
    const EndpointConfig halt = d.endpoints.value("halt");
    // An unknown response type is not an error; it reads as None.
    EXPECT_EQ(halt.response.kind, ResponseKind::None);
    // A number where a string is expected reads as the empty text.
    EXPECT_EQ(halt.queryParams.value("n"), QString());
    EXPECT_EQ(halt.queryParams.value("m"), "x");
    EXPECT_EQ(halt.stallTimeoutMs, -1);
    EXPECT_EQ(d.policyOfEndpoint("halt")->name, "urgent");
    // An unknown endpoint gives a null pointer, so callers need to test the result before using
    // it.
    EXPECT_EQ(d.policyOfEndpoint("nope"), nullptr);
}

// The order of the checks is part of what is tested: connection, queues, policies, then endpoints,
// and base_url before transport. In the cycle row a and b wait for each other; c is listed too
// because it waits for a and can never be placed, while d waits for nothing and is left out. An
// empty "message" is enough for a refusal under http, so the key's presence counts and not its
// content.
TEST(ApiDescriptor, FirstFaultEndsTheLoadWithItsPlace)
{
    // Valid sections without outer braces, to be joined with commas. A row puts its faulty section
    // after the good ones it needs.
    const QByteArray conn = R"("connection": {"base_url": "http://x", "transport": "http"})";
    const QByteArray ws = R"("connection": {"base_url": "ws://x", "transport": "websocket"})";
    const QByteArray q = R"("queues": {"q": {}})";
    const QByteArray p = R"("policies": {"p": {"queue": "q"}})";
    struct Case
    {
        // A QByteArray, because most rows are joined from the fragments above at run time.
        // QJsonObject keeps its keys sorted, so in the row that writes endpoint b before a, the
        // fault in a is the one reported.
        QByteArray body;
        const char* error;
    } cases[] = {
        { "[]", "Config root must be a JSON object" },
        { "{}", "[connection] missing required section" },
        { R"({"connection": {"transport": "http"}})", "[connection.base_url] missing or empty" },
        { R"({"connection": {"base_url": "x"}})",
            "[connection.transport] must be 'http' or 'websocket', got ''" },
        { "{" + conn + "}", "[queues] missing required section" },
        { "{" + conn + R"(, "queues": {"_comment": "only"}})",
            "[queues] at least one queue must be defined" },
        { "{" + conn + R"(, "queues": {"a": {"waits_for": ["a"]}}})",
            "[queues.a.waits_for] queue cannot wait for itself" },
        { "{" + conn + R"(, "queues": {"a": {"waits_for": [3]}}})",
            "[queues.a.waits_for] references undefined queue ''" },
        { "{" + conn + R"(, "queues": {"a": {"waits_for": ["b"]}, "b": {"waits_for": ["a"]},
                            "c": {"waits_for": ["a"]}, "d": {}}})",
            "[queues] cyclic waits_for dependency among: a, b, c" },
        { "{" + conn + "," + q + R"(, "policies": {"p": {}}})",
            "[policies.p.queue] missing required 'queue' field" },
        { "{" + conn + "," + q + R"(, "policies": {"p": {"queue": "z"}}})",
            "[policies.p.queue] references undefined queue 'z'" },
        { "{" + conn + "," + q + "," + p + "}", "[endpoints] missing required section" },
        { "{" + conn + "," + q + R"(, "policies": {"p": {"queue": "q"}, "o": {"queue": "q"}},
            "endpoints": {"b": {"policy": "x", "url": "/"}, "a": {"policy": "y", "url": "/"}}})",
            "[endpoints.a.policy] references undefined policy 'y'. Defined policies: o, p" },
        { "{" + conn + "," + q + "," + p
                + R"(, "endpoints": {"e": {"policy": "p", "method": "TRACE", "url": "/"}}})",
            "[endpoints.e.method] unsupported HTTP method 'TRACE'" },
        { "{" + conn + "," + q + "," + p
                + R"(, "endpoints": {"e": {"policy": "p", "url": "/", "message": ""}}})",
            "[endpoints.e] 'message' field is for WebSocket transport, but connection transport is 'http'" },
        { "{" + ws + "," + q + "," + p
                + R"(, "endpoints": {"e": {"policy": "p", "message": "m", "url": "/"}}})",
            "[endpoints.e] 'method'/'url' fields are for HTTP transport, but connection transport is "
            "'websocket'" },
        { "{" + ws + "," + q + "," + p
                + R"(, "endpoints": {"e": {"policy": "p", "message": "m", "correlation": "Odd"}}})",
            "[endpoints.e.correlation] must be 'field', 'sequential', or 'none', got 'Odd'" },
        { "{" + conn + "," + q + "," + p + R"(, "endpoints": {"e": {"policy": "p", "url": "/",
            "response": {"extract": [{"name": "n"}]}}}})",
            "extract entry requires both 'name' and 'path'" },
        { "{" + conn + "," + q + "," + p + R"(, "endpoints": {"_comment": "none"}})",
            "[endpoints] at least one endpoint must be defined" },
    };
    for (const Case& c : cases) {
        // A new descriptor for each row keeps queues, policies or an error from one load out of
        // the next.
        ApiDescriptor d;
        EXPECT_FALSE(d.loadJson(QJsonDocument::fromJson(c.body))) << c.body.constData();
        EXPECT_EQ(d.errorText.toStdString(), c.error) << c.body.constData();
    }
}

TEST(ApiDescriptor, FileErrorsNameThePathOrTheOffset)
{
    ApiDescriptor d;
    EXPECT_FALSE(d.loadFile("/nonexistent/device.json"));
    EXPECT_EQ(d.errorText, "Cannot open config file: /nonexistent/device.json");

    QTemporaryDir dir;
    const QString path = dir.filePath("bad.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"connection\": }");
    // Closing flushes the buffered text to disk before the loader opens the file.
    f.close();
    EXPECT_FALSE(d.loadFile(path));
    // The closing brace, found where a value is due, is the 16th character. Only the start is
    // compared, since the rest is the JSON parser's own wording. The descriptor is reused, so this
    // also shows that the new error replaces the earlier one.
    EXPECT_TRUE(d.errorText.startsWith("JSON parse error at offset 16: ")) << d.errorText.toStdString();
}
