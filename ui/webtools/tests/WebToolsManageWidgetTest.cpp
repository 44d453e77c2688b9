/*
 * Drives the web tool manager through its real controls and checks the rows, messages and JSON
 * records that come out. Most tests build a Manager from two JSON objects keyed by tool name, the
 * user's tools and the official ones, then type, click and select, and read the outcome back
 * through toJson(). The icon tests point a tool at a loopback HTTP server and spin the event loop
 * with qWait or qWaitFor, because a fetch makes no progress while the test code itself is running.
 * Ok serves as the signal that all names and addresses are valid and no fetch is pending.
 */
#include "ui/webtools/WebToolsManageWidget.h"
#include "ui/webtools/WebToolsManageDialog.h"
#include "ui/webtools/WebToolsRegistration.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"

#include "LoopbackHttpServer.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Reply = LoopbackHttpServer::Reply;
using Request = LoopbackHttpServer::Request;

// The address is inserted last, so it wins over a "URL" key in the extra fields.
QJsonObject tool(const QString& url, const QJsonObject& more = {})
{
    QJsonObject record = more;
    record.insert("URL", url);
    return record;
}

// The icon tests depend on the size alone: 64 x 48 exceeds the 32 x 32 limit for stored icons, 16
// x 16 fits within it.
QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so it is filled before it is encoded.
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The manager in its dialog, its controls found by their names.
struct Manager
{
    Manager(const QJsonObject& user, const QJsonObject& official)
        : dialog(user, official)
    {
        list = find<QListWidget>("lvwTools");
        name = find<QLineEdit>("txtName");
        url = find<QLineEdit>("txtUrl");
        category = find<QLineEdit>("txtCategory");
        domains = find<QPlainTextEdit>("txtAllowedDomains");
        error = find<QLabel>("lblError");
        iconStatus = find<QLabel>("lblIconStatus");
        preview = find<QLabel>("icoPreview");
        properties = find<QGroupBox>("grpProperties");
        add = find<QPushButton>("pbAdd");
        remove = find<QPushButton>("pbRemove");
        restore = find<QPushButton>("pbRestore");
        // The Ok button is reached through its standard role in the button box, not through an
        // object name.
        ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    }
    // A control that is missing or of another type fails the test under its object name and gives
    // null. EXPECT is used because the ASSERT macros can't return from a function that has a
    // result.
    template<typename W> W* find(const char* objectName)
    {
        W* widget = dialog.findChild<W*>(QString::fromLatin1(objectName));
        EXPECT_TRUE(widget) << objectName;
        return widget;
    }
    // Typed as a user would, so the edit signals fire.
    static void type(QLineEdit* field, const QString& text)
    {
        // With everything selected, the first key replaces the old text. The keys arrive one at a
        // time, so the manager also sees each unfinished text: typing "open" passes through "o",
        // "op" and "ope".
        field->selectAll();
        // Empty text has no key to send; Backspace deletes the selection instead.
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
    }
    // Header rows are included, so positions here match the row numbers of the list.
    QStringList rows() const
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    void select(const QString& text)
    {
        // The whole row text must match, category included: "Mine (Shop)", not "Mine". The ASSERT
        // leaves only this function; after a failure the test goes on with the row that was
        // current before.
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        list->setCurrentItem(found.first());
    }
    // Goes through the complete saved result, so the key is the trimmed name. An unknown name
    // gives an empty object.
    QJsonObject record(const QString& key) const { return dialog.toJson().value(key).toObject(); }

    // Owns the widgets that the pointers below refer to, so those are valid only as long as this
    // Manager lives.
    WebToolsManageDialog dialog;
    QListWidget* list = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* url = nullptr;
    QLineEdit* category = nullptr;
    QPlainTextEdit* domains = nullptr;
    QLabel* error = nullptr;
    QLabel* iconStatus = nullptr;
    QLabel* preview = nullptr;
    QGroupBox* properties = nullptr;
    QPushButton* add = nullptr;
    QPushButton* remove = nullptr;
    QPushButton* restore = nullptr;
    QPushButton* ok = nullptr;
};

} // namespace

// Three managers in turn: user tools only, no tools at all, and both kinds mixed with a hidden
// name and an entry that is no tool.
TEST(WebToolsManageWidget, ListsOfficialToolsThenTheUsersAndSelectsTheFirstTool)
{
    {
        Manager m(
            QJsonObject { { "Cutter", tool("https://cut.test") }, { "Area", tool("https://area.test") } },
            {});
        // Tools are listed by name, whatever order they were written in. Without official tools
        // their header is left out, so row 0 is the user header and the first tool is row 1.
        EXPECT_EQ(m.rows(), (QStringList { "User Tools", "Area", "Cutter" }));
        EXPECT_EQ(m.list->currentRow(), 1);
        EXPECT_EQ(m.name->text(), "Area");
        EXPECT_TRUE(m.properties->isEnabled());
        EXPECT_TRUE(m.remove->isEnabled());
        EXPECT_FALSE(m.restore->isEnabled());
    }
    {
        Manager m({}, {});
        EXPECT_EQ(m.rows(), QStringList { "User Tools" });
        // The only row is a header, which can't be current, so there is nothing to edit or remove.
        // An empty list is still a valid result, hence the enabled Ok.
        EXPECT_EQ(m.list->currentItem(), nullptr);
        EXPECT_FALSE(m.properties->isEnabled());
        EXPECT_FALSE(m.remove->isEnabled());
        EXPECT_TRUE(m.ok->isEnabled());
    }
    {
        // The user object holds more than tools: "HiddenOfficialTools" is a reserved key with an
        // array of official names, and "Stray" has a string where a record belongs. Neither gets a
        // row.
        const QJsonObject user { { "Mine", tool("https://mine.test", { { "Category", "Shop" } }) },
            { "HiddenOfficialTools", QJsonArray { "Hidden" } }, { "Stray", "not a tool" } };
        const QJsonObject official { { "Hidden", tool("https://hidden.test") },
            { "Open", tool("https://open.test") }, { "Beta", tool("https://beta.test") } };
        Manager m(user, official);
        EXPECT_EQ(m.rows(), (QStringList { "Official Tools", "Beta", "Open", "User Tools", "Mine (Shop)" }));
        // Without flags a header can be neither selected nor enabled, which keeps it from ever
        // being taken for a tool.
        EXPECT_EQ(m.list->item(0)->flags(), Qt::NoItemFlags);
        EXPECT_EQ(m.name->text(), "Beta") << "the first tool, an official one";
        EXPECT_FALSE(m.properties->isEnabled()) << "official tools are not edited";
        EXPECT_TRUE(m.remove->isEnabled());
        EXPECT_TRUE(m.restore->isEnabled());
        EXPECT_FALSE(m.list->item(1)->toolTip().isEmpty());
        // Only the user's tools and the hidden names are saved; the visible official tools "Beta"
        // and "Open" are not copied into the result.
        EXPECT_EQ(m.dialog.toJson(),
            (QJsonObject {
                { "Mine", user.value("Mine") }, { "HiddenOfficialTools", QJsonArray { "Hidden" } } }))
            << "unchanged, less what is not a tool";
    }
}

// A name is taken regardless of case and of who owns it, and hidden official tools count too.
// Numbering starts at 2: with "new tool" present, the first click gives "New Tool 2".
TEST(WebToolsManageWidget, AddNamesNewToolsAfterEveryTakenName)
{
    struct Row
    {
        const char* what;
        QJsonObject user;
        QJsonObject official;
        QStringList added;
    };
    const Row rows[] = {
        { "nothing taken", {}, {}, { "New Tool", "New Tool 2", "New Tool 3" } },
        { "a user tool in lower case", { { "new tool", tool("https://a.test") } }, {},
            { "New Tool 2", "New Tool 3" } },
        { "an official tool", {}, { { "New Tool", tool("https://o.test") } }, { "New Tool 2" } },
        { "a hidden official tool", { { "HiddenOfficialTools", QJsonArray { "NEW TOOL" } } },
            { { "NEW TOOL", tool("https://o.test") } }, { "New Tool 2" } },
    };
    for (const Row& row : rows) {
        Manager m(row.user, row.official);
        QStringList added;
        // The clicks go to the same manager, so each added tool takes its name before the next
        // click: the third click on an empty list gives "New Tool 3".
        for (qsizetype i = 0; i < row.added.size(); ++i) {
            m.add->click();
            added << m.name->text();
            // The whole name is selected so that the user can type over it at once.
            EXPECT_EQ(m.name->selectedText(), m.name->text()) << row.what;
        }
        EXPECT_EQ(added, row.added) << row.what;
        EXPECT_TRUE(m.error->text().contains("needs a valid web address")) << "a new tool has no address yet";
        EXPECT_FALSE(m.ok->isEnabled()) << row.what;
    }
}

// Both user tools are renamed in turn and the single message is compared. Ok must be enabled
// exactly when that message is empty.
TEST(WebToolsManageWidget, ValidationNamesTheFirstFault)
{
    const QJsonObject official { { "Open", tool("https://open.test") },
        { "Gone", tool("https://gone.test") } };
    // "Gone" has no row here, yet its name must stay refused.
    const QJsonObject user { { "HiddenOfficialTools", QJsonArray { "Gone" } },
        { "First", tool("https://first.test") }, { "Second", tool("https://second.test") } };
    struct Row
    {
        const char* first;
        const char* second;
        QString error;
    };
    const QString exists = QStringLiteral("A web tool named \"%1\" already exists.");
    // Names are compared trimmed and without case: " A" and "a " become "A" and "a", which clash,
    // and the message quotes the trimmed "a". "hiddenofficialtools" is refused because the hidden
    // list is stored under that key beside the tools.
    const Row rows[] = {
        { "First", "Second", "" },
        { "open", "Second", exists.arg("open") },
        { "GONE", "Second", exists.arg("GONE") },
        { "hiddenofficialtools", "Second", exists.arg("hiddenofficialtools") },
        { " A", "a ", exists.arg("a") },
        { "  ", "Second", "Every web tool needs a name." },
        { "First", "first", exists.arg("first") },
    };
    for (const Row& row : rows) {
        Manager m(user, official);
        m.select("First");
        Manager::type(m.name, row.first);
        // The message covers all tools, not just the selected one: "GONE" typed into the first
        // tool must still be reported while the second is selected.
        m.select("Second");
        Manager::type(m.name, row.second);
        EXPECT_EQ(m.error->text(), row.error) << row.first << " / " << row.second;
        EXPECT_EQ(m.ok->isEnabled(), row.error.isEmpty()) << row.first;
    }

    // All names are fine here, so the address is the first fault. The ftp address parses as a URL
    // but its scheme is not accepted.
    Manager m(user, official);
    m.select("Second");
    Manager::type(m.url, "ftp://files.test/x");
    EXPECT_EQ(m.error->text(), "\"Second\" needs a valid web address or file path.");
}

// Normalising and judging are separate steps: normalizeUrl() completes what was typed, and
// isUsableUrl() decides whether the result can be a tool's address.
TEST(WebToolsManageWidget, AddressesAreStoredNormalised)
{
    struct Row
    {
        const char* typed;
        const char* stored;
        bool usable;
    };
    const Row rows[] = {
        { "example.com/tools", "https://example.com/tools", true },
        { "  example.com  ", "https://example.com", true },
        { "C:\\Tools\\tool.html", "file:///C:/Tools/tool.html", true },
        { "d:/pages/x.html", "file:///d:/pages/x.html", true },
        { "\\\\server\\share\\t.html", "file://server/share/t.html", true },
        { "/home/user/tool.html", "file:///home/user/tool.html", true },
        { "http://plain.test/a?b=c", "http://plain.test/a?b=c", true },
        { "ftp://files.test", "ftp://files.test", false },
        { "https://", "https://", false },
        { "", "", false },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(WebToolsManageWidget::normalizeUrl(row.typed), QString::fromLatin1(row.stored))
            << row.typed;
        EXPECT_EQ(WebToolsManageWidget::isUsableUrl(QUrl(row.stored)), row.usable) << row.stored;
    }

    // The same through the form: the record takes the stored form as typed,
    // and the field shows it once left.
    Manager m(QJsonObject { { "Mine", tool("https://mine.test") } }, {});
    // The colon stands before a port here and must not be read as the end of a scheme.
    Manager::type(m.url, "127.0.0.1:1/tools");
    EXPECT_EQ(m.record("Mine").value("URL").toString(), "https://127.0.0.1:1/tools");
    QTest::keyClick(m.url, Qt::Key_Return);
    EXPECT_EQ(m.url->text(), "https://127.0.0.1:1/tools");
}

// Surrounding blanks are dropped in the record, while the row in the list shows the name as it is
// being typed.
TEST(WebToolsManageWidget, FieldsAreStoredTrimmedAndBlankDomainsDropped)
{
    // The icon text can't be decoded, so nothing is shown for it, but it must survive edits to the
    // other fields.
    const QJsonObject kept { { "URL", "https://mine.test" }, { "Icon", "not a picture" } };
    Manager m(QJsonObject { { "Mine", kept } }, {});
    EXPECT_TRUE(m.preview->pixmap().isNull()) << "an icon that does not decode shows none";
    EXPECT_EQ(m.iconStatus->text(), "No icon found");

    Manager::type(m.name, "  Renamed ");
    Manager::type(m.category, " Shop ");
    // Split at the line breaks this gives five pieces: "a.test", an empty one, one of blanks, "
    // b.test  " and another empty one. Two remain after trimming.
    m.domains->setPlainText("a.test\n\n   \n  b.test  \n");
    auto* allowAll = m.find<QCheckBox>("cbAllowAll");
    // Allowing everything only disables the domain list; the domains in it are still saved, as the
    // record below shows.
    allowAll->setChecked(true);
    EXPECT_FALSE(m.domains->isEnabled());
    Manager::type(m.find<QLineEdit>("txtUserAgent"), " Agent/2 ");

    const QJsonObject result = m.dialog.toJson();
    // Renaming moves the record to the new key; no "Mine" is left behind.
    ASSERT_EQ(result.keys(), QStringList { "Renamed" });
    const QJsonObject record = result.value("Renamed").toObject();
    EXPECT_EQ(record.value("AllowedDomains").toArray(), (QJsonArray { "a.test", "b.test" }));
    EXPECT_EQ(record.value("Category").toString(), "Shop");
    EXPECT_TRUE(record.value("AllowAll").toBool());
    EXPECT_EQ(record.value("UserAgentSuffix").toString(), "Agent/2");
    EXPECT_EQ(record.value("Icon").toString(), "not a picture") << "kept while the address stays";
    // The row joins the untrimmed name "  Renamed " and " (Shop)", which accounts for the two
    // blanks before the bracket.
    EXPECT_EQ(m.list->currentItem()->text(), "  Renamed  (Shop)");

    // The icon belongs to the old address, so it goes with the edit itself, before any fetch has
    // brought a new one.
    Manager::type(m.url, "127.0.0.1:1/other");
    EXPECT_FALSE(m.record("Renamed").contains("Icon")) << "a new address drops the old icon";
}

// Follows one fetch from typing to the stored icon: the 700 ms delay, the page, the icon it links
// to, and only then an enabled Ok.
TEST(WebToolsManageWidget, OkWaitsForTheIconFetchAfterTheLastKeystroke)
{
    const QByteArray big = pngOf(64, 48);
    // The page names its icon in a link and answers after 300 ms, which adds a known time to the
    // wait. Any other target gets a 404, so the icon can only come from that link.
    LoopbackHttpServer server([big](const Request& r) {
        Reply reply;
        if (r.target == "/tool") {
            reply.body = "<head><link rel=icon href=/big.png></head>";
            reply.delayMs = 300;
        } else if (r.target == "/big.png") {
            reply.body = big;
        } else {
            reply.status = 404;
        }
        return reply;
    });
    Manager m(QJsonObject { { "Mine", tool("https://mine.test") } }, {});
    // Attached once the dialog is built, so signals from its construction are not counted.
    QSignalSpy validity(m.dialog.manager(), &WebToolsManageWidget::validityChanged);
    QElapsedTimer sinceTyping;
    Manager::type(m.url, QString::fromLatin1(server.baseUrl() + "/tool"));
    // The clock starts when the whole address has been typed, because the delay runs from the last
    // keystroke.
    sinceTyping.start();
    // The address is valid by now; it is the outstanding icon that keeps Ok disabled.
    EXPECT_FALSE(m.ok->isEnabled());
    EXPECT_EQ(m.iconStatus->text(), "Fetching icon...");
    // Checks that nothing is fetched within the 700 ms delay; a wait a busy
    // machine stretched past it proves nothing and is not checked.
    QTest::qWait(500);
    if (sinceTyping.elapsed() < 600) {
        EXPECT_FALSE(m.ok->isEnabled()) << "still within the delay";
        EXPECT_TRUE(server.requests().isEmpty()) << "no fetch before the delay";
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.ok->isEnabled(); }, 10000));
    // A coarse timer may fire up to 5 % early.
    EXPECT_GE(sinceTyping.elapsed(), 700 + 300) << "the delay, then the page's own time";
    // The unfinished texts on the way cause no signals of their own: validity is lost once during
    // typing and returns once, when the icon is there.
    EXPECT_EQ(validity.count(), 2) << "invalid once, valid once";

    const QJsonObject record = m.record("Mine");
    QImage stored;
    // The record holds the icon as Base64 text of a PNG; naming the format makes any other
    // encoding fail.
    ASSERT_TRUE(
        stored.loadFromData(QByteArray::fromBase64(record.value("Icon").toString().toLatin1()), "PNG"));
    // 64 x 48 has to be halved for its width to fit 32, which gives 32 x 24.
    EXPECT_EQ(stored.size(), QSize(32, 24)) << "scaled into 32 x 32, aspect kept";
    EXPECT_EQ(m.iconStatus->text(), "Fetched from the site");
    EXPECT_FALSE(m.preview->pixmap().isNull());
    EXPECT_FALSE(m.list->currentItem()->icon().isNull());
}

// The fetch belongs to the row it was started for. Selecting another tool meanwhile must neither
// redirect the icon nor free Ok early.
TEST(WebToolsManageWidget, LeavingTheAddressFetchesAtOnceIntoTheEditedRow)
{
    const QByteArray small = pngOf(16, 16);
    LoopbackHttpServer server([small](const Request& r) {
        Reply reply;
        // The page links no icon, so the fetch falls back to /favicon.ico. Its 400 ms leave time
        // to select "B" while the fetch is still running.
        if (r.target == "/favicon.ico") {
            reply.body = small;
            reply.delayMs = 400;
        } else {
            reply.body = "<head></head>";
        }
        return reply;
    });
    Manager m(QJsonObject { { "A", tool("https://a.test") }, { "B", tool("https://b.test") } }, {});
    m.select("A");
    Manager::type(m.url, QString::fromLatin1(server.baseUrl() + "/"));
    // Return ends the editing of the field, which starts the fetch without the delay.
    QTest::keyClick(m.url, Qt::Key_Return);
    // The fetch goes out on this thread's events.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 10000))
        << "no wait for the delay";
    EXPECT_FALSE(m.ok->isEnabled()) << "fetching";
    m.select("B");
    EXPECT_EQ(m.iconStatus->text(), "No icon found") << "B has no fetch of its own";
    // "B" is selected when the icon arrives; it must still end up in the record of "A".
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.ok->isEnabled(); }, 10000));
    QImage stored;
    EXPECT_TRUE(stored.loadFromData(
        QByteArray::fromBase64(m.record("A").value("Icon").toString().toLatin1()), "PNG"));
    EXPECT_EQ(stored.size(), QSize(16, 16)) << "a small icon keeps its size";
    EXPECT_FALSE(m.record("B").contains("Icon"));
}

// Two ways for a wait to end without an icon: the address is one that is never fetched, or the row
// goes away.
TEST(WebToolsManageWidget, AnAddressThatCannotBeFetchedEndsTheWaitAndRemovingAbandonsAFetch)
{
    LoopbackHttpServer server([](const Request&) {
        Reply reply;
        // The reply is held back, so the fetch stays pending and only removing the row can enable
        // Ok again.
        reply.hold = true;
        return reply;
    });
    Manager m(QJsonObject { { "A", tool("https://a.test") } }, {});
    Manager::type(m.url, "ftp://nowhere.test");
    QTest::keyClick(m.url, Qt::Key_Return);
    // Nothing is requested for an ftp address, so the status is final at once, without a turn of
    // the event loop.
    EXPECT_EQ(m.iconStatus->text(), "No icon found");
    EXPECT_EQ(m.error->text(), "\"A\" needs a valid web address or file path.");

    Manager::type(m.url, QString::fromLatin1(server.baseUrl() + "/"));
    QTest::keyClick(m.url, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 10000));
    EXPECT_FALSE(m.ok->isEnabled());
    m.remove->click();
    EXPECT_TRUE(m.ok->isEnabled()) << "the fetch went with its row";
    EXPECT_TRUE(m.dialog.toJson().isEmpty());
}

// Removing means two things: a user tool is deleted, while an official one only has its name added
// to the hidden list and can come back.
TEST(WebToolsManageWidget, RemovingAnOfficialToolHidesItUntilRestored)
{
    const QJsonObject official { { "Open", tool("https://open.test") },
        { "Shut", tool("https://shut.test") } };
    Manager m(QJsonObject { { "Mine", tool("https://mine.test") } }, official);
    m.select("Open");
    m.remove->click();
    EXPECT_EQ(m.rows(), (QStringList { "Official Tools", "Shut", "User Tools", "Mine" }));
    EXPECT_TRUE(m.restore->isEnabled());
    EXPECT_EQ(m.dialog.toJson().value("HiddenOfficialTools").toArray(), QJsonArray { "Open" });
    m.select("Shut");
    m.remove->click();
    EXPECT_EQ(m.rows(), (QStringList { "User Tools", "Mine" })) << "no header over nothing";

    // The new tool takes the name of the hidden "Open" in lower case. If that were allowed,
    // restoring would bring two tools of one name.
    m.add->click();
    Manager::type(m.name, "open");
    EXPECT_EQ(m.error->text(), "A web tool named \"open\" already exists.") << "hidden names stay reserved";
    // Deletes the user tool just added, which is the current row; otherwise it would show up among
    // the rows after the restore.
    m.remove->click();

    // Brings back all hidden tools in one go. The key then disappears from the result instead of
    // staying with an empty array.
    m.restore->click();
    EXPECT_EQ(m.rows(), (QStringList { "Official Tools", "Open", "Shut", "User Tools", "Mine" }));
    EXPECT_FALSE(m.dialog.toJson().contains("HiddenOfficialTools"));
    EXPECT_FALSE(m.restore->isEnabled());
}

// Goes through the dialog factory as a caller would, once with Cancel and once with Ok, and looks
// only at the object handed in for the result.
TEST(WebToolsManageWidget, TheRegisteredDialogWritesTheResultOnlyOnOk)
{
    RegisterWebToolsDialogs();
    const QJsonObject user { { "Mine", tool("https://mine.test") } };
    const QJsonObject official { { "Open", tool("https://open.test") } };
    for (const bool accept : { false, true }) {
        // The marker shows whether the object was written: Cancel must leave it there, and Ok
        // replaces the whole object, so it disappears.
        QJsonObject result { { "Untouched", true } };
        std::unique_ptr<QDialog> dialog
            = DialogFactory::instance().make<QJsonObject, QJsonObject, QJsonObject*>(
                QLatin1String(DialogNames::WebToolsManage), nullptr, user, official, &result);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), "Manage Web Tools");
        auto* list = dialog->findChild<QListWidget*>("lvwTools");
        // Row 0 is the header of the official tools, so row 1 is "Open" and removing it hides it.
        list->setCurrentRow(1);
        dialog->findChild<QPushButton*>("pbRemove")->click();
        if (accept)
            dialog->accept();
        else
            dialog->reject();
        if (accept)
            EXPECT_EQ(result,
                (QJsonObject {
                    { "Mine", user.value("Mine") }, { "HiddenOfficialTools", QJsonArray { "Open" } } }));
        else
            EXPECT_EQ(result, (QJsonObject { { "Untouched", true } })) << "Cancel discards everything";
    }
    // The factory is shared by the whole process, so the registration is taken back for the tests
    // that follow.
    UnregisterWebToolsDialogs();
}
