#include "net/RequestBuilder.h"

#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace WebAPI;

TEST(RequestBuilder, TemplatePlaceholderSyntax)
{
    const QVariantMap params{{"a_1", "X"}, {"n", 3}, {"t", true}, {"x", "y"}};
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"{a_1}", "X"}, {"{1a}{a-b}{}", "{1a}{a-b}{}"}, {"{{x}}", "{y}"}, {"{", "{"},
        {"n={n} t={t}", "n=3 t=true"}, {"{host}", "{host}"}, {"a{_binary}b", "ab"},
    };
    for (const Case& c : cases) {
        QString id;
        bool binary = false;
        EXPECT_EQ(resolveTemplate(c.text, params, id, binary).toStdString(), c.expected) << c.text;
    }
    QString id;
    bool binary = false;
    const QString twice = resolveTemplate("{_requestId}/{_requestId}", {}, id, binary);
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(twice, id + "/" + id);
    resolveTemplate("{_binary}", {}, id, binary);
    EXPECT_TRUE(binary);
    EXPECT_TRUE(id.isEmpty());
    EXPECT_EQ(resolveTemplate("{host}", {}, id, binary, [](const QString& n) { return n.toUpper(); }), "HOST");
}

TEST(RequestBuilder, QueryAndBodyFollowTheMethod)
{
    EndpointConfig get;
    get.name = "g";
    get.method = "GET";
    get.url = "/state/{_requestId}";
    QString id;
    RequestContext ctx = buildHttpRequest(get, {{"b", 2}, {"a", "x"}}, {}, id, "http://h:1", {});
    EXPECT_EQ(ctx.requestId, id);
    EXPECT_EQ(ctx.url, "http://h:1/state/" + id + "?a=x&b=2");
    EXPECT_TRUE(ctx.body.isEmpty());

    get.queryParams.insert("only", "{a}");
    id.clear();
    ctx = buildHttpRequest(get, {{"b", 2}, {"a", "x"}}, {}, id, "http://h:1", {});
    EXPECT_EQ(QUrl(ctx.url).query(), "only=x");

    EndpointConfig post;
    post.name = "p";
    post.method = "POST";
    post.url = "/p";
    id.clear();
    ctx = buildHttpRequest(post, {{"b", 2}, {"a", "x"}}, {}, id, "http://h", {});
    EXPECT_EQ(ctx.body, R"({"a":"x","b":2})");
    EXPECT_EQ(ctx.url, "http://h/p");
    id.clear();
    EXPECT_TRUE(buildHttpRequest(post, {}, {}, id, "http://h", {}).body.isEmpty());

    post.body = "a=1&&b&=c";
    post.contentType = "application/x-www-form-urlencoded";
    id.clear();
    ctx = buildHttpRequest(post, {}, {}, id, "http://h", {});
    const QUrlQuery form(QString::fromUtf8(ctx.body));
    ASSERT_EQ(form.queryItems().size(), 3) << ctx.body.constData();
    EXPECT_EQ(form.queryItems(QUrl::FullyDecoded)[0], qMakePair(QString("a"), QString("1")));
    EXPECT_EQ(form.queryItems(QUrl::FullyDecoded)[1], qMakePair(QString("b"), QString()));
    EXPECT_EQ(form.queryItems(QUrl::FullyDecoded)[2].second, QString());
}

TEST(RequestBuilder, BinaryPayloadAndHeaders)
{
    EndpointConfig up;
    up.name = "u";
    up.method = "POST";
    up.url = "/u{_binary}";
    up.body = "ignored";
    up.headers.insert("x-key", "{k}");
    up.headers.insert("Accept", "a/b");
    QString id;
    RequestContext ctx = buildHttpRequest(up, {{"k", "v"}}, {}, id, "http://h", {{"Accept", "*/*"}, {"X-Key", "d"}});
    EXPECT_TRUE(ctx.hasBinary);
    EXPECT_TRUE(ctx.body.isEmpty());
    EXPECT_EQ(ctx.url, "http://h/u");
    EXPECT_EQ(ctx.headers.value("Accept"), "a/b");
    // Header names that differ only in letter case are separate entries.
    EXPECT_EQ(ctx.headers.value("X-Key"), "d");
    EXPECT_EQ(ctx.headers.value("x-key"), "v");

    up.url = "/u";
    id.clear();
    ctx = buildHttpRequest(up, {}, QByteArray("\x01\x02", 2), id, "http://h", {});
    EXPECT_TRUE(ctx.hasBinary);
    EXPECT_EQ(ctx.body, QByteArray("\x01\x02", 2));
    // A request id in a header is its own, not the request's.
    up.headers.insert("X-Id", "{_requestId}");
    id.clear();
    ctx = buildHttpRequest(up, {}, {}, id, "http://h", {});
    EXPECT_NE(ctx.headers.value("X-Id"), ctx.requestId);
}
