/*
 * Drives the browser window of a web tool and its page against a small HTTP server on the loopback
 * address, so that loads, clicks, downloads and cookies are real but need no outside site. A test
 * usually builds a tool, shows it, waits for the load, then clicks or types and reads the page
 * title, which tells the served page. Preferences, message box answers and addresses meant for the
 * system browser end up in objects of the fixture, where the test can set or read them. Plain
 * decisions about hosts, pop-ups and download names are checked from tables of rows instead.
 */
#include "ui/webtools/WebTool.h"
#include "ui/webtools/BrowserPage.h"

#include "app/BuildInfo.h"
#include "app/Preferences.h"
#include "core/AppContext.h"

#include "ExternalUrlCatcher.h"
#include "LoopbackHttpServer.h"
#include "RecordingMessageBoxResponder.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Reply = LoopbackHttpServer::Reply;
using Request = LoopbackHttpServer::Request;

// The title is how the tests tell which page has loaded. The zero margin lets the body start at
// the very corner, so that a click near it lands on the corner link.
Reply html(const QByteArray& title, const QByteArray& body = {})
{
    Reply reply;
    reply.headers = { { "Content-Type", "text/html" } };
    reply.body
        = "<html><head><title>" + title + "</title></head><body style='margin:0'>" + body + "</body></html>";
    return reply;
}

// A block link over the top left corner of the page, where the test clicks.
QByteArray corner(const QByteArray& href, const QByteArray& target = {})
{
    // Both values go between single quotes unescaped, so neither may contain one. The block covers
    // 400 by 300 pixels, which leaves the click at 40, 40 well inside.
    return "<a id='go' href='" + href + "'" + (target.isEmpty() ? QByteArray() : " target='" + target + "'")
        + " style='display:block;width:400px;height:300px;background:#c00'>go</a>";
}

// Counts the times a widget is shown.
class ShowCounter : public QObject
{
public:
    // The watched widget must exist already, since the filter is installed on it at once. Shows
    // before this point are not counted.
    explicit ShowCounter(QWidget* watched) { watched->installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show) ++shows;
        // False passes the event on, so the widget still behaves as it would without the counter.
        return false;
    }
};

// Google Test makes a new fixture object for each test, so preferences, recorded answers, caught
// addresses and the server start afresh. The server is declared last and therefore destroyed
// first, while the members its handler could reach through the fixture still exist.
class WebToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both must be in place before a tool is made: a tool takes its stored state from these
        // preferences, and a question it asks is answered by the responder instead of a person.
        theApp.preferences = &preferences;
        SetMessageBoxResponder(&answers);
    }
    void TearDown() override
    {
        // The fixture's members are about to be destroyed, so the globals must stop pointing at
        // them. Tools held in a test's local variables are already gone by now.
        SetMessageBoxResponder(nullptr);
        theApp.preferences = nullptr;
    }

    QByteArray url(const QByteArray& path) const { return server.baseUrl() + path; }
    // Another name for the same server: a host outside the tool's domain.
    QByteArray otherHost(const QByteArray& path) const
    {
        return "http://localhost:" + QByteArray::number(server.port()) + path;
    }
    // A tool over the loopback server; each test's profile is its own.
    std::unique_ptr<WebTool> makeTool(const QString& name, const QByteArray& home = "/",
        bool allowAll = false, const QStringList& domains = {})
    {
        return std::make_unique<WebTool>(
            name, QUrl(QString::fromLatin1(url(home))), domains, QString(), allowAll);
    }
    static bool showAndLoad(WebTool& tool)
    {
        // The spy has to exist before the show, because the first show starts the load. The result
        // says that a load ended within 20 seconds, not that it succeeded, so callers check the
        // title where it matters.
        QSignalSpy loaded(tool.page(), &QWebEnginePage::loadFinished);
        tool.show();
        return loaded.wait(20000);
    }
    // Clicks the corner link until the click shows: a page that has loaded
    // may not have reached the screen yet, and a click before that is lost.
    static bool clickCorner(WebTool& tool, const std::function<bool()>& done)
    {
        auto* view = tool.findChild<QWebEngineView*>("webView");
        for (int attempt = 0; attempt < 20; ++attempt) {
            // The web engine takes its input through an inner widget, which the view names as its
            // focus proxy; a click sent to the view itself would not reach the page. It is looked
            // up again for each attempt, in case it has appeared or changed since.
            QWidget* surface = view->focusProxy() ? view->focusProxy() : view;
            QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(40, 40));
            // Each click gets up to 10 seconds to take effect before the next is sent, so a slow
            // result is not answered with a second click too soon. The wait ends as soon as the
            // condition holds.
            if (QTest::qWaitFor(done, 10000)) return true;
        }
        return false;
    }

    Preferences preferences;
    RecordingMessageBoxResponder answers;
    ExternalUrlCatcher external;
    LoopbackHttpServer server { [this](const Request& r) { return serve(r); } };

    // Addresses without an entry here, such as /outside, /other and /login, fall through to a page
    // titled "other", so the links under test lead to something that loads.
    Reply serve(const Request& r)
    {
        const QByteArray path = r.target;
        if (path == "/") return html("home");
        if (path == "/last") return html("last");
        if (path == "/cookie") {
            Reply reply = html("cookie");
            // Max-Age makes this a cookie that outlasts the session, and the root path has it sent
            // with /last too, where the test looks for it.
            reply.headers << qMakePair(QByteArray("Set-Cookie"), QByteArray("kept=1; Max-Age=3600; Path=/"));
            return reply;
        }
        if (path == "/leave") return html("leave", corner(otherHost("/outside")));
        if (path == "/popup") return html("popup", corner(url("/other"), "_blank"));
        // The query carries a client_id, which marks a sign-in, and its redirect_uri leads back to
        // the tool's own host, so this pop-up is to open inside the program.
        if (path == "/signin")
            return html("signin", corner(url("/login?client_id=abc&redirect_uri=") + url("/back"), "_blank"));
        // The script asks as the page loads and writes the answer into the title, which turns from
        // "ask" into "granted" or "denied".
        if (path == "/ask")
            return html(
                "ask", "<script>Notification.requestPermission().then(r => document.title = r)</script>");
        // The prefix also covers /file2. The attachment header makes the engine download the reply
        // instead of showing it.
        if (path.startsWith("/file")) {
            Reply reply;
            reply.headers = { { "Content-Type", "application/octet-stream" },
                { "Content-Disposition", "attachment; filename=\"part.svg\"" } };
            reply.body = "<svg xmlns='http://www.w3.org/2000/svg'/>";
            return reply;
        }
        return html("other");
    }
};

} // namespace

TEST_F(WebToolTest, KeepsItsStateUnderTheNameWithoutSpaces)
{
    auto tool = makeTool("My Tool");
    EXPECT_EQ(tool->windowTitle(), "My Tool");
    // The state key drops the spaces but the profile's storage name keeps them: "My Tool" gives
    // "WebTool_MyTool" and a storage name ending in "_My Tool". In the storage name each slash and
    // backslash becomes an underscore, so a name cannot climb out of its folder.
    EXPECT_EQ(tool->stateKey(), "WebTool_MyTool");
    EXPECT_EQ(tool->profile()->storageName(), BuildTypeName() + "_My Tool");
    EXPECT_EQ(WebTool::profileStorageName("../../x/y\\z"), BuildTypeName() + "_.._.._x_y_z")
        << "a name from the index never reaches another folder";
    // A profile off the record keeps nothing on disk, and the cookies would be lost with the
    // window.
    EXPECT_FALSE(tool->profile()->isOffTheRecord());
    EXPECT_EQ(tool->profile()->persistentCookiesPolicy(), QWebEngineProfile::AllowPersistentCookies);
    EXPECT_EQ(tool->size(), QSize(1200, 820));

    tool->setDisclosureHash("abc");
    tool->setGeometry(30, 40, 640, 480);
    tool->SaveState();
    const QJsonObject state = preferences.Misc.value("WebTool_MyTool").toObject();
    EXPECT_EQ(state.value("DisclosureHash").toString(), "abc");
    EXPECT_EQ(state.value("WinW").toInt(), 640);
    EXPECT_EQ(state.value("WinH").toInt(), 480);
    EXPECT_EQ(state.value("WinX").toInt(), 30);
    EXPECT_FALSE(state.value("AlwaysStartFromHome").toBool());
    // The first window goes before the second is made, so what the second one knows must have come
    // through the preferences.
    tool.reset();

    auto again = makeTool("My Tool");
    EXPECT_EQ(again->disclosureHash(), "abc");
    EXPECT_EQ(again->geometry(), QRect(30, 40, 640, 480));
    again.reset();

    // One unusable side rejects the stored size as a whole: with 0 by 700 the height is not taken
    // either, and the window stays at 1200 by 820.
    preferences.Misc.insert(
        "WebTool_MyTool", QJsonObject { { "WinX", 5 }, { "WinY", 5 }, { "WinW", 0 }, { "WinH", 700 } });
    auto unsized = makeTool("My Tool");
    EXPECT_EQ(unsized->size(), QSize(1200, 820)) << "a stored width 0 leaves the default";
}

TEST_F(WebToolTest, TheFirstShowOpensHomeOrTheLastAddress)
{
    struct Row
    {
        const char* name;
        bool fromHome;
        bool withLast;
        const char* expected;
    };
    // The last address wins only when one is stored and the tool is not set to start from home. A
    // has both and opens home, B opens the stored page, and C has nothing stored and falls back to
    // home.
    const Row rows[] = {
        { "Start A", true, true, "home" },
        { "Start B", false, true, "last" },
        { "Start C", false, false, "home" },
    };
    for (const Row& row : rows) {
        QJsonObject state { { "AlwaysStartFromHome", row.fromHome } };
        if (row.withLast) state.insert("LastURL", QString::fromLatin1(url("/last")));
        // The key is built as the tool builds it: "Start A" becomes "WebTool_StartA". It must be
        // stored before the tool is made.
        preferences.Misc.insert(QString::fromLatin1(row.name).remove(' ').prepend("WebTool_"), state);
        auto tool = makeTool(row.name);
        ASSERT_TRUE(showAndLoad(*tool)) << row.name;
        EXPECT_EQ(tool->page()->title(), row.expected) << row.name;
        EXPECT_EQ(tool->findChild<QCheckBox*>("chkAlwaysStartFromHome")->isChecked(), row.fromHome)
            << row.name;
        EXPECT_EQ(tool->findChild<QLineEdit*>("urlDisplay")->text(), tool->page()->url().toString());

        // Shown again, it keeps its page.
        tool->close();
        // Closing merely hides the window; the object and its page live on and can be shown again.
        EXPECT_FALSE(tool->isVisible());
        tool->show();
        // Checks that showing it again loads nothing in that time.
        QTest::qWait(200);
        EXPECT_EQ(tool->page()->title(), row.expected) << row.name;
    }
}

TEST_F(WebToolTest, HostsAreAllowedByDomainAndSubdomain)
{
    const QStringList domains { "example.com", "Tools.Test" };
    struct Row
    {
        const char* host;
        bool allowed;
    };
    // A host matches when it equals an entry or ends with a dot and the entry. The dot keeps
    // "badexample.com" out, and "example.com.evil.test" fails because the entry is not at its end.
    // Case matters, as the two "tools.test" rows show, and an empty host matches nothing.
    const Row rows[] = {
        { "example.com", true },
        { "www.example.com", true },
        { "a.b.example.com", true },
        { "badexample.com", false },
        { "example.com.evil.test", false },
        { "tools.test", false },
        { "Tools.Test", true },
        { "", false },
    };
    for (const Row& row : rows)
        EXPECT_EQ(BrowserPage::isHostAllowed(QString::fromLatin1(row.host), domains), row.allowed)
            << row.host;
}

TEST_F(WebToolTest, NavigationOutsideTheDomainsIsRefusedAndALinkGoesToTheSystemBrowser)
{
    auto tool = makeTool("Leave", "/leave");
    ASSERT_TRUE(showAndLoad(*tool));
    EXPECT_EQ(tool->page()->domains(), QStringList { "127.0.0.1" }) << "the home's host joins the list";
    ASSERT_TRUE(clickCorner(*tool, [&] { return !external.opened.isEmpty(); }));
    // The link is handed over exactly once, and the tool stays on its page.
    EXPECT_EQ(external.opened, QList<QUrl> { QUrl(QString::fromLatin1(otherHost("/outside"))) });
    EXPECT_EQ(tool->page()->title(), "leave");

    // A typed address outside goes nowhere and the field shows the page again.
    auto* field = tool->findChild<QLineEdit*>("urlDisplay");
    field->setText(QString::fromLatin1(otherHost("/typed")));
    QTest::keyClick(field, Qt::Key_Return);
    // The field is put back while the key press is handled, so it can be checked without a wait.
    EXPECT_EQ(field->text(), tool->page()->url().toString());
    // Checks that nothing loads in that time.
    QTest::qWait(300);
    EXPECT_EQ(tool->page()->title(), "leave");

    // Inside the domain it loads.
    QSignalSpy loaded(tool->page(), &QWebEnginePage::loadFinished);
    field->setText(QString::fromLatin1(url("/last")));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_EQ(tool->page()->title(), "last");
}

TEST_F(WebToolTest, AllowAllOpensEverySite)
{
    auto tool = makeTool("Open All", "/leave", true, { "unrelated.test" });
    ASSERT_TRUE(showAndLoad(*tool));
    EXPECT_EQ(tool->page()->title(), "leave") << "the home page loads despite the list";
    // The server seeing the request is what shows the page let it go.
    const auto reached = [this] {
        // The same server answers both host names, so the path alone does not prove which one was
        // used; the Host header shows that the request went to localhost, outside the tool's
        // domains.
        for (const Request& r : server.requests())
            if (r.target == "/outside" && r.headers.value("host").startsWith("localhost")) return true;
        return false;
    };
    ASSERT_TRUE(clickCorner(*tool, reached));
    EXPECT_TRUE(external.opened.isEmpty());
}

TEST_F(WebToolTest, PopUpsGoToTheSystemBrowserOrASignInWindow)
{
    // A profile made without a name stays in memory and writes nothing. It must outlive the pages
    // made on it, so it is declared before the loop.
    QWebEngineProfile profile;
    struct Row
    {
        const char* url;
        bool allowAll;
        bool user;
        BrowserPage::NewWindowAction action;
    };
    using A = BrowserPage::NewWindowAction;
    // Where the user flag is false the pop-up is ignored, even at a sign-in address. Otherwise a
    // client_id or response_type in the query, or "oauth" in the path, in either case of letters,
    // means a sign-in. What is left goes to the system browser, or loads in the tool when all
    // sites are allowed.
    const Row rows[] = {
        { "https://tool.test/page", false, true, A::OpenExternally },
        { "https://tool.test/page", true, true, A::Navigate },
        { "https://tool.test/page", false, false, A::Ignore },
        { "https://id.test/x?CLIENT_ID=1", false, true, A::Authenticate },
        { "https://id.test/x?response_type=code", true, true, A::Authenticate },
        { "https://id.test/OAuth2/start", false, true, A::Authenticate },
        { "https://id.test/authorize", false, false, A::Ignore },
        { "https://id.test/a?client_id=1&redirect_uri=https%3A%2F%2Fapp.tool.test%2Fback", false, true,
            A::Authenticate },
        { "https://id.test/a?client_id=1&redirect_uri=https%3A%2F%2Fevil.test%2Fback", false, true,
            A::OpenExternally },
        { "https://id.test/a?client_id=1&redirect_uri=https%3A%2F%2Fevil.test%2Fback", true, true,
            A::Authenticate },
        { "https://id.test/a?client_id=1&redirect_uri=%2Frelative", false, true, A::Authenticate },
    };
    // A redirect_uri is weighed too: one to app.tool.test is a subdomain of the tool and passes,
    // while one to evil.test sends the pop-up to the system browser unless all sites are allowed.
    // A relative one names no host and does not stand in the way.
    for (const Row& row : rows) {
        const BrowserPage page(&profile, { "tool.test" }, row.allowAll);
        EXPECT_EQ(page.newWindowAction(QUrl(QString::fromLatin1(row.url)), row.user), row.action)
            << row.url << " allowAll " << row.allowAll;
    }

    // Clicked in a page: the ordinary pop-up leaves, the sign-in opens over
    // the tool on the tool's profile.
    auto tool = makeTool("Pop Ups", "/popup");
    ASSERT_TRUE(showAndLoad(*tool));
    ASSERT_TRUE(clickCorner(*tool, [&] { return !external.opened.isEmpty(); }));
    EXPECT_EQ(external.opened, QList<QUrl> { QUrl(QString::fromLatin1(url("/other"))) });

    auto signIn = makeTool("Sign In", "/signin");
    ASSERT_TRUE(showAndLoad(*signIn));
    QDialog* window = nullptr;
    // The sign-in window is found as a dialog directly under the tool. The condition also stores
    // it, so the pointer is set once the wait succeeds.
    ASSERT_TRUE(clickCorner(*signIn, [&] {
        window = signIn->findChild<QDialog*>(QString(), Qt::FindDirectChildrenOnly);
        return window != nullptr;
    }));
    EXPECT_EQ(window->windowTitle(), "Authentication");
    EXPECT_EQ(window->size(), QSize(600, 700));
    auto* view = window->findChild<QWebEngineView*>();
    ASSERT_TRUE(view);
    // Cookies belong to the profile, so sharing it is what lets a sign-in made in this window
    // count in the tool.
    EXPECT_EQ(view->page()->profile(), signIn->profile());
    // The window can exist before its address is set, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->page()->url().path() == "/login"; }, 10000));
    // The one address is still that of the ordinary pop-up above, since both tools share the
    // catcher.
    EXPECT_EQ(external.opened.size(), 1) << "the sign-in stayed inside";
}

TEST_F(WebToolTest, APermissionIsAskedWithNoTheDefault)
{
    for (const bool allow : { true, false }) {
        answers.requests.clear();
        // Reply 0 picks the button that allows and 1 the one that refuses. It is set before the
        // page loads, because the page asks at once.
        answers.reply = allow ? 0 : 1;
        auto tool = makeTool(allow ? "Ask Yes" : "Ask No", "/ask");
        ASSERT_TRUE(showAndLoad(*tool));
        const QString expected = allow ? "granted" : "denied";
        // The load may end before the question is answered, so the title is polled; on failure the
        // message shows what it was.
        ASSERT_TRUE(QTest::qWaitFor([&] { return tool->page()->title() == expected; }, 10000))
            << tool->page()->title().toStdString();
        ASSERT_EQ(answers.requests.size(), 1);
        const MessageRequest& asked = answers.requests.first();
        EXPECT_EQ(asked.title, "Permission Request");
        EXPECT_EQ(asked.text, "127.0.0.1 wants to use your notifications.\n\nAllow?");
        ASSERT_EQ(asked.roles.size(), 2);
        // The default is looked up through its index, so the check is on the button's role and not
        // on its position.
        EXPECT_EQ(asked.roles.value(asked.defaultIndex), MessageButtonRole::No);
    }
    EXPECT_STREQ(BrowserPage::featureName(QWebEnginePage::Geolocation), "location");
    EXPECT_STREQ(BrowserPage::featureName(QWebEnginePage::MediaAudioVideoCapture), "camera and microphone");
    // A feature without a wording of its own is called "a feature", so the question still reads as
    // a sentence.
    EXPECT_STREQ(BrowserPage::featureName(QWebEnginePage::MouseLock), "a feature");
}

TEST_F(WebToolTest, AFinishedDownloadGoesToTheHandlerOnceThenTheWindowCloses)
{
    auto tool = makeTool("Downloads");
    ASSERT_TRUE(showAndLoad(*tool));
    // Counting from before the download starts catches even a brief appearance, which a look at
    // the bar afterwards would miss.
    ShowCounter bar(tool->findChild<QProgressBar*>("downloadProgress"));
    QSignalSpy hidden(tool.get(), &WebTool::hidden);
    QStringList handled;
    bool existedInHandler = false;
    QByteArray content;
    // The file is read inside the handler because it is deleted once the handler returns;
    // afterwards only the copied content can be checked.
    tool->setDownloadHandler([&](const QString& path) {
        handled << path;
        QFile file(path);
        existedInHandler = file.open(QIODevice::ReadOnly);
        content = file.readAll();
    });
    // The name a site suggests may try to leave the folder.
    tool->page()->download(QUrl(QString::fromLatin1(url("/file"))), "../../escape.svg");
    // The handler runs before the window hides, so waiting for the file alone could end too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !handled.isEmpty() && hidden.count() >= 1; }, 20000));
    // Checks that the bar, due a second into a download, never shows and
    // that nothing is handled twice.
    QTest::qWait(1300);
    ASSERT_EQ(handled.size(), 1);
    const QFileInfo saved(handled.first());
    EXPECT_EQ(saved.fileName(), "escape.svg");
    EXPECT_NE(saved.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath())
        << "a folder of the window's";
    // Other accounts can neither list nor enter the folder, and the group cannot list it.
    EXPECT_EQ(QFileInfo(saved.absolutePath()).permissions()
            & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
        0);
    EXPECT_TRUE(existedInHandler);
    EXPECT_TRUE(content.startsWith("<svg"));
    EXPECT_FALSE(saved.exists()) << "deleted after the handler";
    EXPECT_FALSE(tool->isVisible());
    EXPECT_EQ(hidden.count(), 1);
    EXPECT_EQ(bar.shows, 0) << "a download under a second never shows the bar";

    // Without a handler the file goes all the same.
    auto bare = makeTool("Bare Downloads");
    ASSERT_TRUE(showAndLoad(*bare));
    // The spy starts after the window is shown, so the signal it waits for is the one that follows
    // the download.
    QSignalSpy bareHidden(bare.get(), &WebTool::hidden);
    bare->page()->download(QUrl(QString::fromLatin1(url("/file2"))));
    ASSERT_TRUE(bareHidden.wait(20000));
    EXPECT_FALSE(bare->isVisible());
}

TEST_F(WebToolTest, SuggestedDownloadNamesStayInTheFolder)
{
    struct Row
    {
        const char* suggested;
        const char* safe;
    };
    // The part after the last slash or backslash is kept, then each ".." is taken out, so
    // "x..y.svg" becomes "xy.svg". When nothing remains, as with "..", "dir/" or an empty name,
    // the file is called "download".
    const Row rows[] = {
        { "part.svg", "part.svg" },
        { "../../etc/passwd", "passwd" },
        { "..\\..\\win.ini", "win.ini" },
        { "a/b/c.dxf", "c.dxf" },
        { "..", "download" },
        { "", "download" },
        { "dir/", "download" },
        { "x..y.svg", "xy.svg" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(
            WebTool::safeDownloadName(QString::fromLatin1(row.suggested)), QString::fromLatin1(row.safe))
            << row.suggested;
}

TEST_F(WebToolTest, ClearingTheSessionForgetsTheStateAndEndsTheWindow)
{
    auto owned = makeTool("Clear Me");
    ASSERT_TRUE(showAndLoad(*owned));
    owned->close();
    ASSERT_TRUE(preferences.Misc.contains("WebTool_ClearMe")) << "closing saves the state";
    owned->show();
    // The window deletes itself at the end of this test, so the unique_ptr must give it up or it
    // would be deleted twice. The QPointer turns null when that happens.
    QPointer<WebTool> tool(owned.release());
    QSignalSpy hidden(tool.data(), &WebTool::hidden);
    QSignalSpy finished(tool.data(), &QDialog::finished);
    tool->activateWindow();
    // The shortcut works only in the active window, so the key must wait for the activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(tool.data()));
    QTest::keyClick(
        tool->findChild<QLineEdit*>("urlDisplay"), Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(hidden.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    // Closing normally saves the state, as checked above; here the entry must stay gone and not be
    // written back as the window closes.
    EXPECT_FALSE(preferences.Misc.contains("WebTool_ClearMe"));
    // The signals come during the key press, but the deletion follows later from the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool.isNull(); }, 10000)) << "the window is gone for good";
}

TEST_F(WebToolTest, ClearingTheSessionForgetsTheCookies)
{
    // Only the latest request is looked at: /cookie hands the cookie out, and the next page's
    // request shows whether the profile sends it back.
    const auto cookieSent = [this] {
        const QList<Request> all = server.requests();
        return !all.isEmpty() && all.last().headers.value("cookie").contains("kept=1");
    };
    auto first = makeTool("Cookie Jar", "/cookie");
    ASSERT_TRUE(showAndLoad(*first));
    QSignalSpy loaded(first->page(), &QWebEnginePage::loadFinished);
    first->page()->load(QUrl(QString::fromLatin1(url("/last"))));
    ASSERT_TRUE(loaded.wait(20000));
    ASSERT_TRUE(cookieSent()) << "the profile keeps the cookie";

    QPointer<WebTool> tool(first.release());
    // The cookie store deletes in the web engine's own threads and says so
    // once the cookie is gone.
    QSignalSpy removed(tool->profile()->cookieStore(), &QWebEngineCookieStore::cookieRemoved);
    tool->clearSessionAndClose();
    // Both conditions matter to the next step: the second tool uses the same profile storage, so
    // the first window must be gone and the removal reported before it opens.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool.isNull() && removed.count() >= 1; }, 20000))
        << removed.count() << " cookies removed";

    // This tool starts at /last, which sets no cookie, so one in its request could only be left
    // over from the first window.
    auto second = makeTool("Cookie Jar", "/last");
    ASSERT_TRUE(showAndLoad(*second));
    EXPECT_FALSE(cookieSent()) << "a new window of the tool starts without it";
}
