/*
 * Checks FaviconFetcher end to end against loopback servers and local files, then its two parsing
 * helpers on plain text. A fetch reads a page, asks for the icons it links in order of preference,
 * and for a web page falls back to /favicon.ico; the first picture that decodes ends it. The
 * result arrives once through the finished signal, with a null image when nothing worked. The
 * tests read the path taken from the server's list of requests and recognise an icon by its size.
 */
#include "net/FaviconFetcher.h"

#include "LoopbackHttpServer.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Reply = LoopbackHttpServer::Reply;
using Request = LoopbackHttpServer::Request;

// The tests give their icons different sizes, so the size of the reported image tells which one
// was used. The fill is needed because a new QImage holds uninitialised pixels.
QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Answers with the HTML as given; the fragments passed in are often not complete documents, so the
// fetcher has to cope with a bare <head>.
Reply page(const QByteArray& html)
{
    Reply reply;
    reply.headers = { { "Content-Type", "text/html" } };
    reply.body = html;
    return reply;
}

// The body is not empty on purpose of the tests that use it: "none" does not decode as a picture,
// so a fetcher that ignored the status would still get no icon from it.
Reply notFound()
{
    Reply reply;
    reply.status = 404;
    reply.reason = "Not Found";
    reply.body = "none";
    return reply;
}

// Keeps repeats and order, so comparing with a fixed list also fails on a request too many.
QList<QByteArray> targets(const LoopbackHttpServer& server)
{
    QList<QByteArray> list;
    for (const Request& r : server.requests())
        list << r.target;
    return list;
}

// The paths asked, each once, in the order first asked.
QList<QByteArray> distinctTargets(const LoopbackHttpServer& server)
{
    QList<QByteArray> list;
    for (const QByteArray& t : targets(server))
        if (!list.contains(t)) list << t;
    return list;
}

// Runs one fetch to its end: the image it reported and how often it did.
struct Outcome
{
    QImage image;
    int reports = 0;
};

Outcome run(FaviconFetcher& fetcher, const QUrl& url, const QString& suffix = {})
{
    // The spy is connected before fetch starts, so no report can be missed.
    QSignalSpy finished(&fetcher, &FaviconFetcher::finished);
    fetcher.fetch(url, suffix);
    finished.wait(15000);
    // Checks that no second report, from a leftover request, follows.
    QTest::qWait(100);
    Outcome outcome;
    // After a timeout reports stays 0 and the image null. Callers therefore check reports as well,
    // since a fetch that ended without an icon gives a null image too, but with 1 report.
    outcome.reports = int(finished.count());
    if (!finished.isEmpty()) outcome.image = finished.first().first().value<QImage>();
    return outcome;
}

} // namespace

// Only the page itself is answered, so each candidate fails and the whole order becomes visible.
// The 180x180 icon comes before the 16x16 one although it stands later in the page. The stylesheet
// and the link in the body are not asked for.
TEST(FaviconFetcher, TriesLargeIconsThenSmallOnesThenTheSiteIcon)
{
    LoopbackHttpServer server([](const Request& r) {
        if (r.target == "/tools/page.html")
            return page("<html><HEAD><title>t</title>"
                        "<link rel=\"icon\" sizes=\"16x16\" href=\"small.png\">"
                        "<link rel='apple-touch-icon' sizes='180x180' href='/touch.png?a=1&amp;b=2'>"
                        "<link rel=stylesheet href=style.css>"
                        "</head><body><link rel=\"icon\" href=\"/late.png\"></body></html>");
        return notFound();
    });
    FaviconFetcher fetcher;
    const Outcome outcome
        = run(fetcher, QUrl(QString::fromLatin1(server.baseUrl() + "/tools/page.html")), "Tool/1");
    EXPECT_EQ(outcome.reports, 1);
    EXPECT_TRUE(outcome.image.isNull()) << "no candidate decoded";
    // "&amp;" is decoded before the request goes out, and "small.png" is resolved against
    // /tools/page.html to /tools/small.png. /favicon.ico comes last.
    EXPECT_EQ(targets(server),
        (QList<QByteArray> { "/tools/page.html", "/touch.png?a=1&b=2", "/tools/small.png", "/favicon.ico" }));
    const QList<Request> requests = server.requests();
    ASSERT_FALSE(requests.isEmpty());
    // The server keeps header names in lower case. The suffix given to fetch ends up at the end of
    // the agent text.
    const QByteArray agent = requests.first().headers.value("user-agent");
    EXPECT_TRUE(agent.startsWith("Mozilla/5.0 (compatible; ")) << agent.constData();
    EXPECT_TRUE(agent.endsWith(") Tool/1")) << agent.constData();
}

TEST(FaviconFetcher, TheFirstIconThatDecodesEndsTheFetchAtItsOwnSize)
{
    const QByteArray icon = pngOf(48, 40);
    LoopbackHttpServer server([icon](const Request& r) {
        if (r.target == "/")
            return page(
                "<head><link rel=\"shortcut icon\" href=\"/broken.png\">"
                "<link rel=\"icon\" href=\"/good.png\"><link rel=\"icon\" href=\"/unused.png\"></head>");
        Reply reply;
        if (r.target == "/broken.png")
            reply.body = "not a picture";
        else if (r.target == "/good.png")
            reply.body = icon;
        else
            return notFound();
        return reply;
    });
    FaviconFetcher fetcher;
    const Outcome outcome = run(fetcher, QUrl(QString::fromLatin1(server.baseUrl() + "/")));
    EXPECT_EQ(outcome.reports, 1);
    EXPECT_EQ(outcome.image.size(), QSize(48, 40));
    EXPECT_EQ(targets(server), (QList<QByteArray> { "/", "/broken.png", "/good.png" }));
}

// The two servers differ in their port, which makes them two sites. After the redirect the icon is
// looked up at the root of the second one, /favicon.ico and not /deep/favicon.ico.
TEST(FaviconFetcher, APageWithoutLinksTriesOnlyTheRootIconOfTheHostReached)
{
    const QByteArray icon = pngOf(16, 16);
    LoopbackHttpServer target([icon](const Request& r) {
        if (r.target == "/deep/landing") return page("<html><head><title>no icons</title></head></html>");
        if (r.target == "/favicon.ico") {
            Reply reply;
            reply.body = icon;
            return reply;
        }
        return notFound();
    });
    const QByteArray moved = target.baseUrl() + "/deep/landing";
    LoopbackHttpServer first([moved](const Request&) {
        Reply reply;
        reply.status = 302;
        reply.reason = "Found";
        reply.headers = { { "Location", moved } };
        return reply;
    });
    FaviconFetcher fetcher;
    const Outcome outcome = run(fetcher, QUrl(QString::fromLatin1(first.baseUrl() + "/start")));
    EXPECT_EQ(outcome.reports, 1);
    EXPECT_EQ(outcome.image.size(), QSize(16, 16));
    // The network stack may send a request again on a fresh connection when the
    // server closed the one it meant to reuse; what matters is which paths are asked.
    EXPECT_EQ(distinctTargets(first), QList<QByteArray> { "/start" }) << "no icon asked of the first host";
    EXPECT_EQ(distinctTargets(target), (QList<QByteArray> { "/deep/landing", "/favicon.ico" }));
}

// A 404 for the page does not end the fetch: the site icon is still tried. Here it is HTML sent as
// a success, which does not decode, so one report with a null image follows.
TEST(FaviconFetcher, AFailedPageStillTriesTheSiteIconAndNothingGivesANullImage)
{
    LoopbackHttpServer server([](const Request& r) {
        if (r.target == "/favicon.ico") {
            Reply reply;
            reply.body = "<html>not an icon</html>";
            return reply;
        }
        return notFound();
    });
    FaviconFetcher fetcher;
    const Outcome outcome = run(fetcher, QUrl(QString::fromLatin1(server.baseUrl() + "/gone")));
    EXPECT_EQ(outcome.reports, 1);
    EXPECT_TRUE(outcome.image.isNull());
    EXPECT_EQ(targets(server), (QList<QByteArray> { "/gone", "/favicon.ico" }));
}

// A file has no host whose root could be asked, so a local page without links ends with a null
// image. A relative link in a local page is resolved against the page's own folder.
TEST(FaviconFetcher, ALocalPageGetsNoSiteIconFallback)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile icon(dir.filePath("icon.png"));
    ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
    icon.write(pngOf(24, 24));
    // Closing writes buffered bytes out, so the fetcher sees the whole file.
    icon.close();
    QFile html(dir.filePath("tool.html"));
    ASSERT_TRUE(html.open(QIODevice::WriteOnly));
    html.write("<head><link rel=icon href=icon.png></head>");
    html.close();
    QFile bare(dir.filePath("bare.html"));
    ASSERT_TRUE(bare.open(QIODevice::WriteOnly));
    bare.write("<head></head>");
    bare.close();

    FaviconFetcher fetcher;
    EXPECT_EQ(run(fetcher, QUrl::fromLocalFile(html.fileName())).image.size(), QSize(24, 24));
    // The same fetcher is used again once the first fetch is over; the 24x24 icon of the first run
    // must not turn up in this result.
    const Outcome none = run(fetcher, QUrl::fromLocalFile(bare.fileName()));
    EXPECT_EQ(none.reports, 1);
    EXPECT_TRUE(none.image.isNull());
}

// A held answer keeps the first fetch pending, so the second one replaces a request that is under
// way. One report with the 32x32 picture shows that the fast page won.
TEST(FaviconFetcher, ASecondFetchAbandonsTheFirstSilently)
{
    const QByteArray icon = pngOf(32, 32);
    LoopbackHttpServer server([icon](const Request& r) {
        Reply reply;
        if (r.target == "/slow")
            reply.hold = true;
        else if (r.target == "/fast")
            return page("<head><link rel=icon href=/fast.png></head>");
        else if (r.target == "/fast.png")
            reply.body = icon;
        else
            return notFound();
        return reply;
    });
    FaviconFetcher fetcher;
    QSignalSpy finished(&fetcher, &FaviconFetcher::finished);
    fetcher.fetch(QUrl(QString::fromLatin1(server.baseUrl() + "/slow")), {});
    // The request goes out on this thread's events.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() >= 1; }, 10000));
    fetcher.fetch(QUrl(QString::fromLatin1(server.baseUrl() + "/fast")), {});
    ASSERT_TRUE(finished.wait(15000));
    // Checks that the replaced fetch does not report as well.
    QTest::qWait(200);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.first().first().value<QImage>().size(), QSize(32, 32));

    // Abandoned outright: nothing reports at all.
    finished.clear();
    fetcher.fetch(QUrl(QString::fromLatin1(server.baseUrl() + "/slow")), {});
    fetcher.abort();
    // Checks that nothing reports in that time.
    QTest::qWait(300);
    EXPECT_EQ(finished.count(), 0);
}

// Calls the parser alone. Relative addresses are resolved against /app/index.html, so "single.png"
// becomes /app/single.png while "/bare.png" stays at the root. Links without sizes keep their page
// order. "16x16 64x64" counts as 64 and stays ahead of 24, and the 8x8 icon moves from first to
// last.
TEST(FaviconFetcher, IconLinksInOrderOfPreference)
{
    const QUrl base(QStringLiteral("https://example.test/app/index.html"));
    struct Row
    {
        const char* what;
        const char* html;
        QStringList expected;
    };
    const Row rows[] = {
        { "several sizes count with the largest",
            R"(<link rel="icon" sizes="16x16 64x64" href="/a.png"><link rel="icon" sizes="24x24" href="/b.png">)",
            { "https://example.test/a.png", "https://example.test/b.png" } },
        { "quotes of every kind, names in any case",
            R"(<LINK REL=icon HREF=/bare.png><link Rel='Shortcut Icon' Href='single.png'><link rel="icon" href="double.png">)",
            { "https://example.test/bare.png", "https://example.test/app/single.png",
                "https://example.test/app/double.png" } },
        { "unknown and 'any' sizes count as large",
            R"(<link rel="icon" sizes="8x8" href="/tiny.png"><link rel="icon" sizes="any" href="/any.svg"><link rel="icon" sizes="32x32" href="/x32.png">)",
            { "https://example.test/any.svg", "https://example.test/x32.png",
                "https://example.test/tiny.png" } },
        { "entity in the address", R"(<link rel="icon" href="/i?x=1&amp;y=2">)",
            { "https://example.test/i?x=1&y=2" } },
        { "other relations, empty addresses and the body are left out",
            R"(<link rel="stylesheet" href="/s.css"><link rel="icon" href="  "><link rel="iconic" href="/no.png"></head><link rel="icon" href="/body.png">)",
            {} },
        { "absolute addresses stay", R"(<link rel="apple-touch-icon" href="https://cdn.test/t.png">)",
            { "https://cdn.test/t.png" } },
    };
    for (const Row& row : rows) {
        QStringList got;
        for (const QUrl& url : FaviconFetcher::parseIconLinks(row.html, base))
            got << url.toString();
        EXPECT_EQ(got, row.expected) << row.what;
    }
}

// Values may stand in either kind of quotes or bare, with spaces around the equals sign. A missing
// attribute gives empty text, and "data-href" must not be taken for "href" though it ends the same
// way.
TEST(FaviconFetcher, AttributeValuesQuotedOrBare)
{
    struct Row
    {
        const char* tag;
        const char* name;
        const char* expected;
    };
    const Row rows[] = {
        { R"(<link rel="icon" href="a b.png">)", "href", "a b.png" },
        { R"(<link rel='icon' href = 'c.png'>)", "href", "c.png" },
        { R"(<link rel=icon href=d.png>)", "href", "d.png" },
        { R"(<link rel="icon">)", "href", "" },
        { R"(<link data-href="no.png" href="yes.png">)", "href", "yes.png" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(FaviconFetcher::htmlAttribute(QString::fromLatin1(row.tag), QString::fromLatin1(row.name)),
            QString::fromLatin1(row.expected))
            << row.tag;
}
