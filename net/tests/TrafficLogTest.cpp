/*
 * Checks the text that traffic logging produces and what it hides. Payloads are cut into prefixed
 * pieces or reduced to a byte count, request heads lose their credentials, and secret members of
 * JSON and form bodies turn into ***. The tests pass literal input straight to the functions, so
 * no connection is opened.
 */
#include "net/HttpBackend.h"
#include "net/ITransportBackend.h"

#include <gtest/gtest.h>

using namespace WebAPI;

TEST(TrafficLog, PiecesPrefixesAndRedaction)
{
    const QStringList three = trafficLogLines("O", QByteArray(2500, 'a'), true, "abcdefgh", false);
    // 2500 bytes give pieces of 1024, 1024 and 452, and each piece repeats the prefix. The id is
    // cut to its first six characters.
    ASSERT_EQ(three.size(), 3);
    EXPECT_TRUE(three[0].startsWith("O:#abcdef a"));
    EXPECT_EQ(three[2].size(), QString("O:#abcdef ").size() + 452);
    EXPECT_TRUE(trafficLogLines("I", QByteArray(), true, "x", false).isEmpty());
    EXPECT_EQ(trafficLogLines("I", "\x01\xff", false, "ab", false), QStringList({ "I:#ab 01ff" }));
    // Redaction keeps the size alone. An empty redacted payload still gets its line, while an
    // empty plain one gives none.
    EXPECT_EQ(trafficLogLines("O", "secret", true, "", true), QStringList({ "O: [redacted 6 bytes]" }));
    EXPECT_EQ(trafficLogLines("O", QByteArray(), true, "", true), QStringList({ "O: [redacted 0 bytes]" }));
}

TEST(TrafficLog, RequestHeadMasksCredentials)
{
    RequestContext ctx;
    ctx.method = "POST";
    ctx.url = "http://10.0.0.2:8080/rr_connect?password=hunter2&time=1";
    ctx.headers.insert("Authorization", "Bearer abc");
    ctx.headers.insert("X-Session-Key", "k1");
    ctx.headers.insert("Accept", "*/*");
    ctx.body = "{}";
    const QByteArray head = HttpBackend::requestHead(ctx);
    EXPECT_TRUE(head.startsWith("POST /rr_connect?password=***&time=1 HTTP/1.1\r\nHost: 10.0.0.2:8080\r\n"))
        << head.constData();
    EXPECT_FALSE(head.contains("hunter2"));
    EXPECT_FALSE(head.contains("Bearer abc"));
    EXPECT_FALSE(head.contains("k1"));
    EXPECT_TRUE(head.contains("Accept: */*\r\n"));
    EXPECT_TRUE(head.contains("Content-Type: application/json\r\nContent-Length: 2\r\n\r\n"));

    // The body is still set here, so the method decides whether the content headers appear.
    ctx.method = "DELETE";
    EXPECT_FALSE(HttpBackend::requestHead(ctx).contains("Content-Type"));
}

TEST(TrafficLog, SecretMembersOfBodiesAreMasked)
{
    // Masking writes the JSON anew, compact and with sorted keys. An object or null under a secret
    // name is left alone.
    const struct
    {
        const char* in;
        const char* json;
    } jsonCases[] = {
        { R"({"sessionKey": "abc", "n": 1})", R"({"n":1,"sessionKey":"***"})" },
        { R"([{"token": 5}, {"list": [{"Password": "x"}]}])",
            R"([{"token":"***"},{"list":[{"Password":"***"}]}])" },
        { R"({"auth": {"user": "me"}})", R"({"auth": {"user": "me"}})" },
        { R"({"key": null})", R"({"key": null})" },
        // Nothing secret, or not JSON: the bytes as they were.
        { R"({"a": 1,  "b": 2})", R"({"a": 1,  "b": 2})" },
        { "token=1", "token=1" },
        { R"({"token": "unterminated)", R"({"token": "unterminated)" },
    };
    for (const auto& c : jsonCases)
        EXPECT_EQ(maskedJson(c.in).toStdString(), c.json) << c.in;

    // The name is compared decoded, %5F being an underscore, but is written back as it came.
    const struct
    {
        const char* in;
        const char* form;
    } formCases[] = {
        { "user=me&password=hunter2", "user=me&password=***" },
        { "session%5Fid=1&x=2", "session%5Fid=***&x=2" },
        { "a=1&&b&=c", "a=1&&b&=c" },
    };
    for (const auto& c : formCases)
        EXPECT_EQ(maskedForm(c.in).toStdString(), c.form) << c.in;
}
