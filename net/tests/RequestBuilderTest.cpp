/*
 * Builds HTTP and WebSocket requests from endpoint templates and parameter maps and checks the
 * resulting URL, body, headers and message. Placeholders are filled in first, and each value is
 * encoded for the place it lands in: path, query, form, JSON, header or plain text. Most checks
 * parse the result again with Qt and compare the decoded values, so they test what a receiver
 * would read. Faults come back through an error string that is empty on success. The id and the
 * binary flag are outputs of the template step and are passed by reference.
 */
#include "net/RequestBuilder.h"

#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace WebAPI;

// A placeholder name may hold letters, digits and underscores but not start with a digit, so {1a},
// {a-b} and {} stay as text. In {{x}} only the inner pair is replaced, which gives {y}. A name
// without a value also stays, while {_binary} leaves no text behind.
TEST(RequestBuilder, TemplatePlaceholderSyntax)
{
    const QVariantMap params { { "a_1", "X" }, { "n", 3 }, { "t", true }, { "x", "y" } };
    struct Case
    {
        const char* text;
        const char* expected;
    } cases[] = {
        { "{a_1}", "X" },
        { "{1a}{a-b}{}", "{1a}{a-b}{}" },
        { "{{x}}", "{y}" },
        { "{", "{" },
        { "n={n} t={t}", "n=3 t=true" },
        { "{host}", "{host}" },
        { "a{_binary}b", "ab" },
    };
    for (const Case& c : cases) {
        QString id;
        bool binary = false;
        EXPECT_EQ(resolveTemplate(c.text, params, id, binary).toStdString(), c.expected) << c.text;
    }
    QString id;
    bool binary = false;
    // Both places must get the same id, or the reply could not be matched to what was sent. Its 36
    // characters are a UUID with hyphens and without braces.
    const QString twice = resolveTemplate("{_requestId}/{_requestId}", {}, id, binary);
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(twice, id + "/" + id);
    // The id still holds the value from the call above; the check for an empty one shows that each
    // call resets it.
    resolveTemplate("{_binary}", {}, id, binary);
    EXPECT_TRUE(binary);
    EXPECT_TRUE(id.isEmpty());
    // The last argument is asked for names that the parameters lack, so {host} becomes HOST
    // instead of staying as it is.
    EXPECT_EQ(
        resolveTemplate("{host}", {}, id, binary, [](const QString& n) { return n.toUpper(); }), "HOST");
}

TEST(RequestBuilder, QueryAndBodyFollowTheMethod)
{
    EndpointConfig get;
    get.name = "g";
    get.method = "GET";
    get.url = "/state/{_requestId}";
    QString id;
    // A GET without query settings of its own sends the parameters as its query. QVariantMap sorts
    // by key, so a comes before b although b is listed first.
    RequestContext ctx = buildHttpRequest(get, { { "b", 2 }, { "a", "x" } }, {}, id, "http://h:1", {});
    EXPECT_EQ(ctx.requestId, id);
    EXPECT_EQ(ctx.url, "http://h:1/state/" + id + "?a=x&b=2");
    EXPECT_TRUE(ctx.body.isEmpty());

    // Once the endpoint names its query entries, only these are sent, and b no longer appears.
    get.queryParams.insert("only", "{a}");
    // The id is passed by reference, so it is emptied before each further build to keep the
    // previous request's id out.
    id.clear();
    ctx = buildHttpRequest(get, { { "b", 2 }, { "a", "x" } }, {}, id, "http://h:1", {});
    EXPECT_EQ(QUrl(ctx.url).query(), "only=x");

    EndpointConfig post;
    post.name = "p";
    post.method = "POST";
    post.url = "/p";
    id.clear();
    // A POST without a body template sends the parameters as compact JSON, again sorted by key,
    // and leaves the URL alone.
    ctx = buildHttpRequest(post, { { "b", 2 }, { "a", "x" } }, {}, id, "http://h", {});
    EXPECT_EQ(ctx.body, R"({"a":"x","b":2})");
    EXPECT_EQ(ctx.url, "http://h/p");
    id.clear();
    // With no parameters either, the body is empty rather than "{}".
    EXPECT_TRUE(buildHttpRequest(post, {}, {}, id, "http://h", {}).body.isEmpty());

    // Four pieces between the & signs, but the empty one after a=1 gives no item, so three remain.
    // The name b without an equals sign is kept with an empty value.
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
    // The placeholder marks the request as binary and vanishes from the URL. The body template is
    // then not used, even though no payload is passed.
    up.url = "/u{_binary}";
    up.body = "ignored";
    up.headers.insert("x-key", "{k}");
    up.headers.insert("Accept", "a/b");
    QString id;
    RequestContext ctx = buildHttpRequest(
        up, { { "k", "v" } }, {}, id, "http://h", { { "Accept", "*/*" }, { "X-Key", "d" } });
    EXPECT_TRUE(ctx.hasBinary);
    EXPECT_TRUE(ctx.body.isEmpty());
    EXPECT_EQ(ctx.url, "http://h/u");
    // The endpoint's header wins over the default passed in by the caller.
    EXPECT_EQ(ctx.headers.value("Accept"), "a/b");
    // Header names that differ only in letter case are separate entries.
    EXPECT_EQ(ctx.headers.value("X-Key"), "d");
    EXPECT_EQ(ctx.headers.value("x-key"), "v");

    up.url = "/u";
    id.clear();
    // Here the payload alone makes the request binary, without the placeholder, and replaces the
    // body template.
    ctx = buildHttpRequest(up, {}, QByteArray("\x01\x02", 2), id, "http://h", {});
    EXPECT_TRUE(ctx.hasBinary);
    EXPECT_EQ(ctx.body, QByteArray("\x01\x02", 2));
    // A request id in a header is its own, not the request's.
    up.headers.insert("X-Id", "{_requestId}");
    id.clear();
    ctx = buildHttpRequest(up, {}, {}, id, "http://h", {});
    EXPECT_NE(ctx.headers.value("X-Id"), ctx.requestId);
}

TEST(RequestBuilder, ValuesCannotChangeTheShapeOfTheRequest)
{
    EndpointConfig e;
    e.name = "e";
    e.method = "POST";
    e.url = "/files/{name}?mode={mode}";
    // The name stands inside quotes and is escaped as a string. The count and on placeholders
    // stand outside, so their values must themselves be a JSON number or true or false.
    e.body = R"({"name": "{name}", "count": {count}, "on": {on}})";
    e.headers.insert("X-Tag", "t-{tag}");
    // The values hold characters that would end a path segment, start a query or fragment, add a
    // parameter, close a JSON string or break a line.
    const QVariantMap hostile { { "name", "a/../b?c#d\"e\\f\r\n" }, { "mode", "x&admin=1" }, { "count", 2.5 },
        { "on", true }, { "tag", "plain" } };
    QString id;
    QString error;
    RequestContext ctx = buildHttpRequest(e, hostile, {}, id, "http://h:1", {}, {}, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QUrl url(ctx.url, QUrl::TolerantMode);
    EXPECT_EQ(url.path(QUrl::FullyDecoded), "/files/a/../b?c#d\"e\\f\r\n");
    // With scheme, host and query removed, only the two slashes of /files/ may be left; those in
    // the name have to arrive encoded.
    EXPECT_EQ(url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveQuery).count('/'), 2);
    EXPECT_EQ(QUrlQuery(url).queryItems(QUrl::FullyDecoded),
        (QList<QPair<QString, QString>> { { "mode", "x&admin=1" } }));
    EXPECT_FALSE(url.hasFragment());
    const QJsonObject body = QJsonDocument::fromJson(ctx.body).object();
    EXPECT_EQ(body.value("name").toString(), hostile.value("name").toString());
    EXPECT_EQ(body.value("count").toDouble(), 2.5);
    EXPECT_EQ(body.value("on").toBool(), true);
    // Three members, as in the template: the quote in the name has not opened a way to add
    // another.
    EXPECT_EQ(body.size(), 3);

    // Plain values send the same bytes as before.
    id.clear();
    ctx = buildHttpRequest(e,
        { { "name", "job1.nc" }, { "mode", "r" }, { "count", 3 }, { "on", false }, { "tag", "x" } }, {}, id,
        "http://h:1", {}, {}, &error);
    EXPECT_EQ(ctx.url, "http://h:1/files/job1.nc?mode=r");
    EXPECT_EQ(ctx.body, R"({"name": "job1.nc", "count": 3, "on": false})");
    EXPECT_EQ(ctx.headers.value("X-Tag"), "t-x");

    // Faults that fail the request.
    const struct
    {
        const char* param;
        QVariant value;
        const char* message;
    } refused[] = {
        { "tag", "a\r\nX-Admin: 1", "line break" },
        { "tag", "a\nb", "line break" },
        { "count", "1, \"admin\": true", "is not a JSON number" },
        { "on", "", "is not a JSON number" },
        { "count", "01", "is not a JSON number" },
    };
    for (const auto& c : refused) {
        // Valid values for every placeholder. Each row then overwrites one of them, so the
        // expected message can only come from that value.
        QVariantMap params { { "name", "n" }, { "mode", "m" }, { "count", 1 }, { "on", true },
            { "tag", "t" } };
        params.insert(c.param, c.value);
        id.clear();
        // Cleared so that a message from the row before cannot satisfy the check.
        error.clear();
        buildHttpRequest(e, params, {}, id, "http://h:1", {}, {}, &error);
        EXPECT_NE(error.indexOf(c.message), -1) << c.param << " -> " << error.toStdString();
    }
}

TEST(RequestBuilder, QueryAndFormValuesArriveExactly)
{
    // Contains separators, a plus, a space, the literal text %2B and a percent sign that starts no
    // valid escape. The percent signs must be encoded too, or %2B would arrive as a plus.
    const QString tricky = "a&b=c#d+e f%2B%g";
    EndpointConfig q;
    q.name = "q";
    q.method = "GET";
    q.url = "/q";
    q.queryParams.insert("v", "{v}");
    QString id;
    RequestContext ctx = buildHttpRequest(q, { { "v", tricky } }, {}, id, "http://h", {});
    // A server reads "+" as a space, so it has to arrive encoded.
    const QByteArray encoded = QUrl(ctx.url, QUrl::TolerantMode).toEncoded();
    EXPECT_FALSE(encoded.contains('+')) << encoded.constData();
    EXPECT_EQ(QUrlQuery(QUrl(ctx.url, QUrl::TolerantMode)).queryItemValue("v", QUrl::FullyDecoded), tricky);

    EndpointConfig f;
    f.name = "f";
    f.method = "POST";
    f.url = "/f";
    f.contentType = "application/x-www-form-urlencoded";
    // The separators of the template keep their meaning while those inside the values are encoded.
    // So me&admin=1 stays one value, and flag arrives as a name with an empty value.
    f.body = "user={u}&pass={p}&flag";
    id.clear();
    ctx = buildHttpRequest(f, { { "u", "me&admin=1" }, { "p", tricky } }, {}, id, "http://h", {});
    const QUrlQuery form(QString::fromUtf8(ctx.body));
    EXPECT_EQ(form.queryItems(QUrl::FullyDecoded),
        (QList<QPair<QString, QString>> { { "user", "me&admin=1" }, { "pass", tricky }, { "flag", "" } }))
        << ctx.body.constData();
}

// Host and port may only fill their own places. A slash, question mark, hash or @ would move the
// end of the host or port and is refused, as are a port that is not a number and an empty host.
TEST(RequestBuilder, BaseUrlKeepsItsShape)
{
    const struct
    {
        const char* host;
        const char* port;
        bool ok;
    } cases[] = {
        { "10.0.0.2", "80", true },
        { "printer.local", "8080", true },
        { "::1", "80", false }, // the template has no brackets
        { "evil.example/x?", "80", false },
        { "user@evil.example", "80", false },
        { "h", "80/x", false },
        { "h", "80#", false },
        { "h", "eighty", false },
        { "", "80", false },
    };
    for (const auto& c : cases) {
        QString error;
        const QString url
            = resolveBaseUrl("http://{host}:{port}", { { "host", c.host }, { "port", c.port } }, {}, error);
        EXPECT_EQ(error.isEmpty(), c.ok) << c.host << " " << c.port << " " << error.toStdString();
    }
    QString error;
    // The same IPv6 address passes here because the template supplies the brackets, and the port
    // may be a number instead of text.
    EXPECT_EQ(resolveBaseUrl("ws://[{host}]:{port}", { { "host", "::1" }, { "port", 81 } }, {}, error),
        "ws://[::1]:81");
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // The values are fine here; the scheme is what gets refused.
    resolveBaseUrl("ftp://{host}", { { "host", "h" } }, {}, error);
    EXPECT_FALSE(error.isEmpty());
    // Nothing to resolve: the transport reports an empty URL itself.
    EXPECT_TRUE(resolveBaseUrl("", {}, {}, error).isEmpty());
    EXPECT_TRUE(error.isEmpty());
}

TEST(RequestBuilder, WebSocketMessages)
{
    EndpointConfig e;
    e.name = "m";
    // The template is JSON, so the quotes in cmd are escaped and parsing gives back the exact
    // value.
    e.message = R"({"id": "{_requestId}", "cmd": "{cmd}"})";
    QString error;
    RequestContext ctx = buildWebSocketRequest(e, { { "cmd", "G0 \"X1\"" } }, {}, {}, &error);
    EXPECT_TRUE(error.isEmpty());
    const QJsonObject o = QJsonDocument::fromJson(ctx.message.toUtf8()).object();
    EXPECT_EQ(o.value("id").toString(), ctx.requestId);
    EXPECT_EQ(o.value("cmd").toString(), "G0 \"X1\"");

    // A message that is not JSON is the device's own text.
    e.message = "M117 {text}{_binary}";
    ctx = buildWebSocketRequest(e, { { "text", "a\"b" } }, {}, {}, &error);
    // In a plain text message the quote goes out unescaped, and the binary placeholder leaves
    // nothing behind.
    EXPECT_EQ(ctx.message, "M117 a\"b");
    EXPECT_TRUE(ctx.hasBinary);
    // The template does not ask for an id, yet the request still gets one.
    EXPECT_EQ(ctx.requestId.size(), 36);
}
