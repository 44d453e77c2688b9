/*
 * Registers requests with a ReplyCorrelator and checks which request id it returns for a given
 * JSON reply. A reply is first looked up by its key field; if that finds nothing, it goes to the
 * oldest waiting sequential request, and an empty id means it belongs to no request. Matching does
 * not use a request up: it stays matchable until complete or clear is called. Each test configures
 * the correlator before it registers anything, because the endpoint settings decide how a request
 * is filed.
 */
#include "net/ReplyCorrelator.h"
#include "net/RequestContext.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace WebAPI;

namespace {

RequestContext request(const QString& id, const QString& endpoint, const QString& message)
{
    RequestContext ctx;
    ctx.requestId = id;
    ctx.endpointName = endpoint;
    ctx.message = message;
    return ctx;
}

// Text that does not parse gives an empty object, so a typing error in a test would look like a
// reply without a key.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

// Endpoints "f" (default Field), "s" (Sequential) and "n" (None).
ReplyCorrelator correlator(const QString& strategy = QStringLiteral("field"))
{
    ConnectionSettings c;
    c.correlationStrategy = strategy;
    QHash<QString, EndpointConfig> endpoints;
    EndpointConfig s;
    s.name = "s";
    s.correlation = "sequential";
    EndpointConfig n;
    n.name = "n";
    n.correlation = "none";
    // Correlation is left unset here, so this endpoint follows the strategy of the connection.
    EndpointConfig f;
    f.name = "f";
    endpoints.insert("s", s);
    endpoints.insert("n", n);
    endpoints.insert("f", f);
    ReplyCorrelator r;
    r.configure(c, endpoints);
    return r;
}

} // namespace

// Strings are used as they are and whole numbers in the 32-bit int range become their decimal
// text. Fractions and numbers outside that range all become "0", for example 2147483648, which is
// one above the largest int. Other types give an empty key.
TEST(ReplyCorrelator, KeysOfJsonValues)
{
    const struct
    {
        QJsonValue value;
        const char* key;
    } cases[] = {
        { QJsonValue("abc"), "abc" },
        { QJsonValue(42), "42" },
        { QJsonValue(42.0), "42" },
        { QJsonValue(-7), "-7" },
        { QJsonValue(1.5), "0" },
        { QJsonValue(2147483648.0), "0" },
        { QJsonValue(-2147483649.0), "0" },
        { QJsonValue(2147483647.0), "2147483647" },
        { QJsonValue(true), "" },
        { QJsonValue(QJsonValue::Null), "" },
        { QJsonValue(QJsonValue::Undefined), "" },
        { QJsonValue(QJsonObject()), "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplyCorrelator::keyOf(c.value).toStdString(), c.key) << c.key;
}

// The comparison is case-sensitive, and a text that is not recognised falls back to Field.
TEST(ReplyCorrelator, StrategyTextsAreReadExactly)
{
    EXPECT_EQ(correlationStrategyFromText("sequential"), CorrelationStrategy::Sequential);
    EXPECT_EQ(correlationStrategyFromText("none"), CorrelationStrategy::None);
    EXPECT_EQ(correlationStrategyFromText("Sequential"), CorrelationStrategy::Field);
    EXPECT_EQ(correlationStrategyFromText(""), CorrelationStrategy::Field);
}

TEST(ReplyCorrelator, FieldKeysMatchTheirAnswers)
{
    ReplyCorrelator r = correlator();
    r.registerRequest(request("A", "f", R"({"requestId": "abc", "cmd": 1})"));
    // Registered as 42.0 and answered as 42: both give the key "42", so the spelling of the number
    // does not matter.
    r.registerRequest(request("N", "f", R"({"requestId": 42.0})"));
    EXPECT_EQ(r.matchReply(object(R"({"requestId": "zzz"})")), "");
    EXPECT_EQ(r.matchReply(object(R"({"other": 1})")), "");
    // The same key is looked up again after complete, which shows that complete, not the match,
    // removes it.
    EXPECT_EQ(r.matchReply(object(R"({"requestId": "abc", "ok": true})")), "A");
    EXPECT_EQ(r.matchReply(object(R"({"requestId": 42})")), "N");
    r.complete("A");
    EXPECT_EQ(r.matchReply(object(R"({"requestId": "abc"})")), "");
}

TEST(ReplyCorrelator, CancellingAnEarlierRequestKeepsTheLaterOwnerOfItsKey)
{
    ReplyCorrelator r = correlator();
    r.registerRequest(request("first", "f", R"({"requestId": "k"})"));
    // The second registration takes over the key "k", while "first" goes on waiting without one.
    r.registerRequest(request("second", "f", R"({"requestId": "k"})"));
    EXPECT_EQ(r.matchReply(object(R"({"requestId": "k"})")), "second");
    // Completing "first" must remove the key only if "first" still owns it; otherwise the reply to
    // "second" would be lost.
    r.complete("first");
    EXPECT_FALSE(r.isWaiting("first"));
    EXPECT_EQ(r.matchReply(object(R"({"requestId": "k"})")), "second");
    r.complete("second");
    EXPECT_EQ(r.matchReply(object(R"({"requestId": "k"})")), "");
}

TEST(ReplyCorrelator, SequentialAnswersInOrderUnlessAFieldKeyMatches)
{
    ReplyCorrelator r = correlator();
    // A sequential request needs no readable key, so a message that is not JSON is queued like the
    // others.
    r.registerRequest(request("A", "s", "not json"));
    r.registerRequest(request("B", "s", R"({"requestId": "b"})"));
    r.registerRequest(request("F", "f", R"({"requestId": "fk"})"));
    r.registerRequest(request("C", "s", "{}"));
    // A is at the head of the queue, but the key match is tried first and leaves the queue as it
    // was.
    EXPECT_EQ(r.matchReply(object(R"({"requestId": "fk"})")), "F");
    r.complete("F");
    for (const char* expected : { "A", "B", "C" }) {
        // An empty reply has no key and goes to the head. Without the complete call below, each
        // round would return "A" again.
        const QString id = r.matchReply(QJsonObject());
        EXPECT_EQ(id, expected);
        r.complete(id);
    }
    EXPECT_EQ(r.matchReply(QJsonObject()), "");
}

TEST(ReplyCorrelator, NoneIsNeverMatchedAndClearMakesEverythingAPush)
{
    ReplyCorrelator r = correlator();
    r.registerRequest(request("N", "n", R"({"requestId": "x"})"));
    // The request counts as waiting although no reply can be matched to it, so it has to be ended
    // in another way.
    EXPECT_TRUE(r.isWaiting("N"));
    EXPECT_EQ(r.matchReply(object(R"({"requestId": "x"})")), "");
    r.registerRequest(request("S", "s", "{}"));
    r.registerRequest(request("F", "f", R"({"requestId": "y"})"));
    r.clear();
    EXPECT_FALSE(r.isWaiting("N"));
    EXPECT_EQ(r.matchReply(object(R"({"requestId": "y"})")), "");
    EXPECT_EQ(r.matchReply(QJsonObject()), "");
}

TEST(ReplyCorrelator, EndpointOverrideAppliesAtRegisterAndComplete)
{
    // Default Sequential; "f" has no override and so queues, "x" overrides to field.
    ConnectionSettings c;
    c.correlationStrategy = "sequential";
    QHash<QString, EndpointConfig> endpoints;
    EndpointConfig x;
    x.name = "x";
    x.correlation = "field";
    endpoints.insert("x", x);
    ReplyCorrelator r;
    r.configure(c, endpoints);
    r.registerRequest(request("Q", "f", R"({"requestId": "q"})"));
    r.registerRequest(request("X", "x", R"({"requestId": "k"})"));
    EXPECT_EQ(r.matchReply(object(R"({"requestId": "k"})")), "X");
    r.complete("X");
    // Completing the field request must not pop the queue's head.
    EXPECT_EQ(r.matchReply(object(R"({"requestId": "k"})")), "Q");
    r.complete("Q");
    EXPECT_EQ(r.matchReply(QJsonObject()), "");
}
