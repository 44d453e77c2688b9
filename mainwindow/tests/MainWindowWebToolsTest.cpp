// Opening web tools: the third-party notice, the semi-modal tool window, the
// import of a page's downloads, the documentation window, the manage dialog
// and the SVG nest command.
#include "FakeWebToolWindow.h"

#include "mainwindow/MainWindow.h"
#include "mainwindow/WebToolsMenu.h"
#include "mainwindow/tests/WindowTestShapes.h"

#include "app/BuildInfo.h"
#include "app/Preferences.h"
#include "app/Version.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "core/AppContext.h"
#include "net/Core_Docs.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/Shape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "undo/UndoManager.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Two tools that differ in what the tests need: Box is bound to one domain and has a user agent
// suffix, while Open allows every address and still lists a domain, which has to be ignored. Names
// under .invalid are reserved and do not resolve, so no real site can be reached.
const char* const ToolIndex = R"({"Box": {"URL": "https://box.invalid", "AllowedDomains": ["box.invalid"],
                                          "UserAgentSuffix": "Quenmark", "Category": "Makers"},
                                  "Open": {"URL": "https://open.invalid", "AllowedDomains": ["x.invalid"],
                                           "AllowAll": true}})";

class MainWindowWebToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        // The index has to be on disk before SetupWebTools builds the menu from it.
        Write(settings.filePath("webtools.json"), ToolIndex);
        window = std::make_unique<MainWindow>();
        prefs = theApp.preferences;
        // Fixed to false, so that a Shift key really held during the run cannot change the
        // outcome.
        window->shiftHeld = [] { return false; };
        // Installed before SetupWebTools, because tool entries built without a maker stay
        // disabled. Each window made is appended, and a deleted one remains as a null entry, so
        // windows.size() counts how many were ever made.
        window->makeWebTool = [this](const QString& name, const QUrl& url, const QStringList& domains,
                                  const QString& suffix, bool allowAll, QWidget* parent) {
            auto* made = new FakeWebToolWindow(name, url, domains, suffix, allowAll, parent);
            windows << made;
            return made;
        };
        window->SetupWebTools();
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        // The undo manager is a single shared object; steps left in it would refer to the shapes
        // of a project that is gone and would reach the next test.
        UndoManager::Instance().Clear();
        // The dialog a test registers may capture that test's local variables by reference, so it
        // must not outlive the test. The same holds for runModal, which goes back to running the
        // dialog for real.
        DialogFactory::instance().remove(QLatin1String(DialogNames::WebToolsManage));
        DialogFactory::instance().runModal = [](QDialog& dialog) { return dialog.exec(); };
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        // A failed assertion leaves this helper but not the calling test, which goes on to its own
        // checks.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void Open(const char* name)
    {
        // at() throws for a missing name, so the name is counted first and a wrong one becomes a
        // readable failure. The entry is looked up on every call because a rebuild of the menu
        // replaces the entries.
        const WebToolsMenu::Entry* entry = window->webToolsMenu().entries().count(name)
            ? &window->webToolsMenu().entries().at(name)
            : nullptr;
        ASSERT_TRUE(entry) << name;
        entry->action->trigger();
    }
    QAction* MenuAction(const QString& text) const
    {
        // Searches by visible text. Without the menu the list is empty and the result null, so
        // callers check it before use.
        auto* menu = window->findChild<QMenu*>(QStringLiteral("menuWeb_Tools"));
        for (QAction* a : menu ? menu->actions() : QList<QAction*>())
            if (a->text() == text) return a;
        return nullptr;
    }
    int Notices() const
    {
        int count = 0;
        // Counts by title, so other message boxes do not disturb the number. The count covers the
        // whole test and is not reset between steps.
        for (const MessageRequest& r : answers.requests)
            count += r.title == QLatin1String("Third-Party Service Notice");
        return count;
    }
    QString SavedHash(const char* name) const
    {
        // The acceptance of Box, for example, is kept under "WebTool_Box". A missing entry gives
        // an empty string, which is how the tests recognise a tool that was not accepted.
        return prefs->Misc.value(QStringLiteral("WebTool_") + name)
            .toObject()
            .value("DisclosureHash")
            .toString();
    }
    // The main window's direct children that a tool window disables.
    QList<QWidget*> Others() const
    {
        QList<QWidget*> others;
        // The central widget stays usable, tool windows look after themselves, and children that
        // are windows of their own are not part of the main window's surface.
        for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child != window->centralWidget() && !qobject_cast<WebToolWindow*>(child)
                && !child->isWindow())
                others << child;
        return others;
    }
    static int EnabledCount(const QList<QWidget*>& widgets)
    {
        int count = 0;
        for (QWidget* w : widgets)
            count += w->isEnabled();
        return count;
    }

    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    std::unique_ptr<MainWindow> window;
    Preferences* prefs = nullptr;
    QList<QPointer<FakeWebToolWindow>> windows;
};

} // namespace

TEST_F(MainWindowWebToolsTest, TheNoticeIsAskedOncePerTextAndAgainWhenItChanges)
{
    Open("Box");
    ASSERT_EQ(Notices(), 1);
    const MessageRequest& notice = answers.requests.last();
    EXPECT_EQ(notice.icon, AlertIcon::Warning);
    EXPECT_EQ(notice.text, ThirdPartyNoticeText());
    // The doubled ampersand is shown as a single one; alone it would mark a shortcut key.
    EXPECT_EQ(notice.buttons, (QStringList { "Agree && Continue", "Reject" }));
    EXPECT_EQ(notice.roles.value(notice.defaultIndex), MessageButtonRole::Accept);
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows[0]->isVisible());
    EXPECT_EQ(SavedHash("Box"), ThirdPartyNoticeHash());

    // Accepted once: closing and opening again, even a window made anew by
    // a rebuild of the menu, asks nothing.
    windows[0]->reject();
    Open("Box");
    window->SetupWebTools();
    // The QPointer turns null at once, without a turn of the event loop, so the rebuild deletes
    // directly.
    EXPECT_TRUE(windows[0].isNull()) << "a rebuild deletes the tool windows";
    Open("Box");
    EXPECT_EQ(Notices(), 1);
    // Two windows for three openings: the second opening reused the first window, and the one
    // after the rebuild had to make another.
    ASSERT_EQ(windows.size(), 2);
    EXPECT_TRUE(windows[1]->isVisible());

    // Another tool has its own acceptance.
    windows[1]->reject();
    Open("Open");
    EXPECT_EQ(Notices(), 2);
    windows.last()->reject();

    // A hash of another text (the notice changed since) asks again, once.
    QJsonObject state = prefs->Misc.value("WebTool_Box").toObject();
    // The JSON object is a copy, so the changed state has to be put back into Misc to have an
    // effect.
    state.insert("DisclosureHash", "hash of an older notice");
    prefs->Misc.insert("WebTool_Box", state);
    window->SetupWebTools();
    Open("Box");
    EXPECT_EQ(Notices(), 3);
    windows.last()->reject();
    Open("Box");
    EXPECT_EQ(Notices(), 3);
}

TEST_F(MainWindowWebToolsTest, ARejectedNoticeLeavesTheWindowMadeAndHidden)
{
    const int enabled = EnabledCount(Others());
    // The reply is an index into the notice's buttons, so 1 is Reject. It stays in force for later
    // boxes until it is changed.
    answers.reply = 1;
    Open("Box");
    ASSERT_EQ(windows.size(), 1);
    EXPECT_FALSE(windows[0]->isVisible());
    EXPECT_TRUE(SavedHash("Box").isEmpty());
    EXPECT_EQ(window->ToolWindow(), nullptr);
    // The other widgets have to be as they were: a refused tool must not leave the main window
    // disabled behind a window that is not shown.
    EXPECT_EQ(EnabledCount(Others()), enabled);

    // Asked again, the same window then shows.
    answers.reply = 0;
    Open("Box");
    EXPECT_EQ(Notices(), 2);
    // The window made for the rejected try is kept and shown now, so the count stays at one.
    EXPECT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows[0]->isVisible());
}

TEST_F(MainWindowWebToolsTest, ToolsOpenWithTheirDescription)
{
    Open("Box");
    Open("Open");
    // The first tool is still open, so the second is not shown, but it is made with its full
    // description and can be checked.
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0]->name, "Box");
    EXPECT_EQ(windows[0]->url, QUrl("https://box.invalid"));
    EXPECT_EQ(windows[0]->allowedDomains, QStringList { "box.invalid" });
    EXPECT_EQ(windows[0]->userAgentSuffix, "Quenmark");
    EXPECT_FALSE(windows[0]->allowAll);
    EXPECT_EQ(windows[0]->parentWidget(), window.get());
    // Allowed everywhere, the domain list does not matter.
    EXPECT_TRUE(windows[1]->allowAll);
    EXPECT_TRUE(windows[1]->allowedDomains.isEmpty());
}

TEST_F(MainWindowWebToolsTest, WhileAToolShowsOnlyTheDesignViewStaysUsable)
{
    // The list is taken once and reused, so that all the counts below are about the same widgets.
    QList<QWidget*> others = Others();
    ASSERT_FALSE(others.isEmpty());
    ASSERT_TRUE(window->menuBar());
    // A child disabled for its own reasons stays so afterwards.
    QWidget* alreadyOff = others.last();
    alreadyOff->setEnabled(false);
    // Counted after one child was switched off. With five children, one of them off, the count
    // would go from 4 to 0 and back to 4; a plain "enable everything" at the end would give 5 and
    // fail.
    const int enabled = EnabledCount(others);

    Open("Box");
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(window->ToolWindow(), windows[0].data());
    EXPECT_EQ(EnabledCount(others), 0);
    EXPECT_FALSE(window->menuBar()->isEnabled());
    EXPECT_TRUE(window->centralWidget()->isEnabled());
    EXPECT_TRUE(windows[0]->isEnabled());

    // A second tool is made but waits.
    Open("Open");
    ASSERT_EQ(windows.size(), 2);
    EXPECT_FALSE(windows[1]->isVisible());
    // Opening the second tool must not take over the semi-modal state from the first, or closing
    // the first would not end it.
    EXPECT_EQ(window->ToolWindow(), windows[0].data());

    windows[0]->reject();
    EXPECT_EQ(window->ToolWindow(), nullptr);
    EXPECT_EQ(EnabledCount(others), enabled);
    EXPECT_FALSE(alreadyOff->isEnabled());

    // The second one now shows; deleting it (as a menu rebuild does) ends
    // the semi-modal state as closing does.
    Open("Open");
    EXPECT_TRUE(windows[1]->isVisible());
    EXPECT_EQ(EnabledCount(others), 0);
    window->SetupWebTools();
    EXPECT_TRUE(windows[1].isNull());
    EXPECT_EQ(window->ToolWindow(), nullptr);
    // Deleting a visible tool window never passes through reject, yet the widgets have to come
    // back, or the main window would stay locked.
    EXPECT_EQ(EnabledCount(others), enabled);
}

TEST_F(MainWindowWebToolsTest, OnlyADownloadedDesignIsImportedAtTheViewCentre)
{
    QTemporaryDir downloads;
    ASSERT_TRUE(downloads.isValid());
    const QByteArray svg
        = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20mm" height="10mm" viewBox="0 0 20 10">
<rect x="0" y="0" width="20" height="10"/></svg>)";
    Open("Box");
    ASSERT_EQ(windows.size(), 1);
    // The import is tested by calling the window's download hook with a path, just as if a page
    // had saved a file there.
    ASSERT_TRUE(windows[0]->download);

    // The last suffix decides, in upper or lower case: "design.svg.exe" counts as exe and is
    // refused although its content is a drawing, while "design.SVG" is taken.
    const struct
    {
        const char* file;
        QByteArray bytes;
        bool imported;
    } cases[] = {
        { "run.sh", "#!/bin/sh\n", false },
        { "page.html", "<html></html>", false },
        { "no-extension", svg, false }, // an SVG, but not by its name
        { "design.svg.exe", svg, false },
        { "design.SVG", svg, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = downloads.filePath(c.file);
        Write(path, c.bytes);
        const int before = int(PageShapes(window->project()).size());
        windows[0]->download(path);
        const QList<Shape*> shapes = PageShapes(window->project());
        ASSERT_EQ(int(shapes.size()), before + (c.imported ? 1 : 0));
        // Refused files are dropped silently; the one request is the notice from opening the tool.
        EXPECT_EQ(answers.requests.size(), 1) << "nothing but the notice was asked";
        if (!c.imported) continue;
        const Rect2 bounds = shapes.last()->GetBounds();
        const Point2 centre = window->ViewCentre();
        // Compares the middle of the shape and not its corner: for the drawing of 20 x 10 mm that
        // is 10 and 5 from the corner. The small tolerance allows for rounding.
        EXPECT_NEAR(bounds.x + bounds.width / 2, centre.x, 1e-3f);
        EXPECT_NEAR(bounds.y + bounds.height / 2, centre.y, 1e-3f);
        // One undo step takes it out again.
        UndoManager::Instance().Undo();
        EXPECT_EQ(int(PageShapes(window->project()).size()), before);
    }
}

TEST_F(MainWindowWebToolsTest, TheDocumentationOpensInOneWindowWithoutNotice)
{
    // The build names no documentation site by default; this one has one.
    Core_Docs docs(GetAppVersion(), QString(), QStringLiteral("https://docs.quenmark.app"));
    Core_Docs* const previous = TheDocs;
    TheDocs = &docs;
    // Restores the global even when an assertion leaves the test early. The guard is declared
    // after docs and so runs before it is destroyed, and TheDocs is not left pointing at a dead
    // object.
    const auto restore = qScopeGuard([previous] { TheDocs = previous; });
    QAction* documentation = MenuAction(QStringLiteral("Quenmark Documentation"));
    ASSERT_TRUE(documentation);
    const int enabled = EnabledCount(Others());
    documentation->trigger();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0]->name, "AppDocumentation");
    EXPECT_FALSE(windows[0]->allowAll);
    EXPECT_TRUE(windows[0]->allowedDomains.isEmpty());
    EXPECT_TRUE(windows[0]->url.isValid());
    EXPECT_EQ(windows[0]->windowTitle(), "Quenmark Documentation");
    EXPECT_TRUE(windows[0]->isVisible());
    EXPECT_TRUE(windows[0]->download) << "its downloads are imported too";
    EXPECT_EQ(Notices(), 0);
    // Unlike a tool, the documentation window leaves the rest of the main window usable.
    EXPECT_EQ(EnabledCount(Others()), enabled);

    // Reused while it lives, even over a rebuild of the menu; made anew
    // once it is gone.
    window->SetupWebTools();
    // Looked up again because the rebuild may have replaced the menu's action.
    documentation = MenuAction(QStringLiteral("Quenmark Documentation"));
    ASSERT_TRUE(documentation);
    documentation->trigger();
    // Here the window outlives the rebuild, whereas tool windows are deleted by it.
    EXPECT_EQ(windows.size(), 1);
    // Deleted from outside, so the main window has to notice that the window is gone and not use
    // the old pointer at the next trigger.
    delete windows[0].data();
    documentation->trigger();
    EXPECT_EQ(windows.size(), 2);
}

TEST_F(MainWindowWebToolsTest, TheManageDialogReplacesTheUserToolsWhenAccepted)
{
    prefs->UserWebTools = QJsonObject { { "Old", QJsonObject { { "URL", "https://old.invalid" } } } };
    window->SetupWebTools();
    QJsonObject shownUser;
    QJsonObject shownOfficial;
    int made = 0;
    // The edited object holds the user's tools and, under its own key, the names of official tools
    // to hide, so one result can add New, drop Old and hide Open.
    const QJsonObject edited { { "New", QJsonObject { { "URL", "https://new.invalid" } } },
        { "HiddenOfficialTools", QJsonArray { "Open" } } };
    // The creator receives the current user tools, the official ones and a place for the result.
    // It fills in the result at once, even before the dialog is run, so the cancelled round proves
    // that the result is used only after Accepted.
    DialogFactory::instance().addDialog<QJsonObject, QJsonObject, QJsonObject*>(
        QLatin1String(DialogNames::WebToolsManage),
        [&](QWidget* parent, QJsonObject user, QJsonObject official, QJsonObject* result) {
            ++made;
            shownUser = user;
            shownOfficial = official;
            *result = edited;
            return new QDialog(parent);
        });
    int answer = QDialog::Rejected;
    // Replaces the modal run, so no dialog opens. The variable is captured by reference, and
    // changing it later turns the same dialog from cancelled into accepted.
    DialogFactory::instance().runModal = [&answer](QDialog&) { return answer; };

    QAction* manage = window->findChild<QAction*>(QStringLiteral("actManageWebTools"));
    ASSERT_TRUE(manage);
    manage->trigger();
    // The menu has been set up twice by now. A connection added at each set-up would have opened
    // the dialog twice.
    EXPECT_EQ(made, 1) << "one connection over every rebuild";
    EXPECT_EQ(shownUser.keys(), QStringList { "Old" });
    EXPECT_TRUE(shownOfficial.isEmpty()) << "no loader: no official tools kept";
    EXPECT_EQ(prefs->UserWebTools.keys(), QStringList { "Old" }) << "cancelled: unchanged";

    answer = QDialog::Accepted;
    manage->trigger();
    EXPECT_EQ(prefs->UserWebTools, edited);
    EXPECT_TRUE(window->webToolsMenu().entries().count("New"));
    EXPECT_FALSE(window->webToolsMenu().entries().count("Old"));
    EXPECT_FALSE(window->webToolsMenu().entries().count("Open")) << "hidden now";
    // Accepting also has to write the preferences out, not just change them in memory, so the file
    // itself is read.
    QFile saved(settings.filePath("prefs.ini"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("new.invalid"));
}

TEST_F(MainWindowWebToolsTest, SvgNestAsksTheSameNoticeAndRejectedNestsNothing)
{
    Project* project = window->project();
    ASSERT_TRUE(project);
    const QString svg = settings.filePath("two.svg");
    Write(svg, R"(<svg xmlns="http://www.w3.org/2000/svg" width="20mm" height="10mm" viewBox="0 0 20 10">
<rect x="0" y="0" width="8" height="10"/><rect x="12" y="0" width="8" height="10"/></svg>)");
    // The two rectangles stand apart, from 0 to 8 and from 12 to 20, and arrive as two shapes,
    // enough to tell a selection from the whole page.
    ASSERT_TRUE(window->ImportFile(svg, Point2(50, 50), true, false, ALIGN_HCENTER, ALIGN_VCENTER));
    const QList<Shape*> page = PageShapes(project);
    ASSERT_EQ(page.size(), 2);
    QList<QList<Shape*>> nested;
    window->runSvgNest = [&nested](const QList<Shape*>& shapes) { nested << shapes; };
    QAction* svgNest = window->findChild<QAction*>(QStringLiteral("actionSVGNest"));
    ASSERT_TRUE(svgNest);
    // An action that was explicitly disabled ignores trigger(), so it is enabled by hand to test
    // the command apart from the rules that enable it.
    svgNest->setEnabled(true);

    answers.reply = 1;
    svgNest->trigger();
    EXPECT_EQ(Notices(), 1);
    EXPECT_TRUE(nested.isEmpty());
    // A refusal leaves no trace, so the next trigger asks again.
    EXPECT_FALSE(prefs->Misc.contains("SVGNest_LastDisclosure"));

    // Agreed: remembered, and with nothing selected the whole page goes.
    answers.reply = 0;
    window->SetSelection({});
    svgNest->trigger();
    EXPECT_EQ(Notices(), 2);
    EXPECT_EQ(prefs->Misc.value("SVGNest_LastDisclosure").toString(), ThirdPartyNoticeHash());
    ASSERT_EQ(nested.size(), 1);
    // Compares pointers in page order: the page's own shapes are handed over, not copies.
    EXPECT_EQ(nested[0], page);

    // With a selection just the selected shape goes, and the acceptance from before is still good,
    // so the number of notices stays at 2.
    window->SetSelection({ page[1] });
    svgNest->trigger();
    EXPECT_EQ(Notices(), 2);
    ASSERT_EQ(nested.size(), 2);
    EXPECT_EQ(nested[1], QList<Shape*> { page[1] });

    // Accepting a tool's notice is no answer for this command, nor the other way.
    prefs->Misc.insert("SVGNest_LastDisclosure", "hash of an older notice");
    svgNest->trigger();
    EXPECT_EQ(Notices(), 3);
    Open("Box");
    EXPECT_EQ(Notices(), 4);
}

TEST_F(MainWindowWebToolsTest, ScreenshotOfTheNotice)
{
    const QString dir = QString::fromLocal8Bit(qgetenv("QM_SCREENSHOT_DIR"));
    if (dir.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    // Without a responder a real message box opens, which is what the picture needs.
    SetMessageBoxResponder(nullptr);
    bool saved = false;
    // Set up before the tool is opened, because Open blocks inside the box. The timer fires in the
    // box's own event loop, takes the picture and closes the box; without that the test would not
    // go on.
    QTimer::singleShot(300, [&saved] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no box on screen saved stays false and the test fails at its last check.
        if (!box) return;
        saved = box->grab().save(
            QString::fromLocal8Bit(qgetenv("QM_SCREENSHOT_DIR")) + "/third-party-notice.png");
        box->reject();
    });
    Open("Box");
    EXPECT_TRUE(saved);
}

// Until the services behind them are installed the menu's tools, the
// documentation, the manager and SVGNest cannot be picked; they come back
// as soon as their service is there.
TEST_F(MainWindowWebToolsTest, EntriesWithoutTheirServiceStayDisabled)
{
    QAction* manage = window->findChild<QAction*>(QStringLiteral("actManageWebTools"));
    QAction* svgNest = window->findChild<QAction*>(QStringLiteral("actionSVGNest"));
    ASSERT_TRUE(manage && svgNest);
    EXPECT_EQ(manage->text(), QStringLiteral("Manage Web Tools..."));
    EXPECT_FALSE(manage->isEnabled()) << "no manage dialog registered";
    EXPECT_FALSE(svgNest->isEnabled()) << "no nest round trip installed";
    EXPECT_TRUE(MenuAction(QStringLiteral("Quenmark Documentation"))->isEnabled());

    window->makeWebTool = nullptr;
    window->SetupWebTools();
    EXPECT_FALSE(MenuAction(QStringLiteral("Quenmark Documentation"))->isEnabled());
    // An empty list would let the loop below pass without checking a single entry.
    ASSERT_FALSE(window->webToolsMenu().entries().empty());
    for (const auto& [name, entry] : window->webToolsMenu().entries())
        EXPECT_FALSE(entry.action->isEnabled()) << name.toStdString();

    DialogFactory::instance().addDialog<QJsonObject, QJsonObject, QJsonObject*>(
        QLatin1String(DialogNames::WebToolsManage),
        [](QWidget* parent, QJsonObject, QJsonObject, QJsonObject*) { return new QDialog(parent); });
    // Registering the dialog is enough: the action comes back without a call to
    // UpdateDialogActions.
    EXPECT_TRUE(manage->isEnabled());
    window->runSvgNest = [](const QList<Shape*>&) {};
    // Setting the nest function is a plain assignment that the window does not notice, so the
    // actions have to be refreshed by hand.
    window->UpdateDialogActions();
    // Checks the marker and not isEnabled(): nothing is selected and the page is empty, so the
    // action may rightly stay disabled for that reason.
    EXPECT_FALSE(svgNest->property("dialogMissing").toBool()) << "the selection rules decide again";
}

TEST_F(MainWindowWebToolsTest, TheNestRoundTripOnceInstalledEnablesSvgNest)
{
    Project* project = window->project();
    ASSERT_TRUE(project);
    const QString svg = settings.filePath("one.svg");
    Write(svg, R"(<svg xmlns="http://www.w3.org/2000/svg" width="8mm" height="10mm" viewBox="0 0 8 10">
<rect x="0" y="0" width="8" height="10"/></svg>)");
    ASSERT_TRUE(window->ImportFile(svg, Point2(50, 50), true, false, ALIGN_HCENTER, ALIGN_VCENTER));
    QAction* svgNest = window->findChild<QAction*>(QStringLiteral("actionSVGNest"));
    ASSERT_TRUE(svgNest);
    // The selection is made first, so that the missing round trip is the one reason left for the
    // action to be disabled.
    window->SetSelection(PageShapes(project));
    EXPECT_FALSE(svgNest->isEnabled()) << "no round trip yet";
    window->InstallSvgNest();
    EXPECT_TRUE(window->runSvgNest);
    // Installing has to refresh the action itself; the selection does not change again and the
    // test makes no call to update it.
    EXPECT_TRUE(svgNest->isEnabled());
}
