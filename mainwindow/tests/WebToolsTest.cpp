// The web tools over a plain main window: the third-party notice, the
// semi-modal tool window, which downloads reach the import, the
// documentation window and the manage dialog.
#include "FakeWebToolWindow.h"

#include "mainwindow/ActionRegistry.h"
#include "mainwindow/WebToolsMenu.h"
#include "mainwindow/window/WebTools.h"

#include "app/BuildInfo.h"
#include "app/Preferences.h"
#include "app/Version.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "core/AppContext.h"
#include "net/Core_Docs.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

const char* const ToolIndex = R"({"Box": {"URL": "https://box.invalid", "AllowedDomains": ["box.invalid"],
                                          "UserAgentSuffix": "Quenmark", "Category": "Makers"},
                                  "Open": {"URL": "https://open.invalid", "AllowedDomains": ["x.invalid"],
                                           "AllowAll": true}})";

// The window as the web tools see it: it notes the downloads handed to its
// import and gives the nest page what it is told.
class FakeWebToolsHost : public WebToolsHost
{
public:
    void importWebToolDownload(const QString& path) override { imported << path; }
    QList<Shape*> svgNestShapes() const override { return {}; }
    void updateDialogActions() override { ++updates; }

    QStringList imported;
    int updates = 0;
};

class WebToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        savedPreferences = std::exchange(theApp.preferences, &prefs);
        SetMessageBoxResponder(&answers);
        Write(settings.filePath("webtools.json"), ToolIndex);
        // A main window with a design view, a menu bar, a tool bar and a dock.
        window.setCentralWidget(new QWidget);
        menu = window.menuBar()->addMenu(QStringLiteral("Web Tools"));
        menu->setObjectName(QStringLiteral("menuWeb_Tools"));
        manage = new QAction(QStringLiteral("Manage Web Tools..."), &window);
        manage->setObjectName(QStringLiteral("actManageWebTools"));
        window.addToolBar(QStringLiteral("Tools"));
        window.addDockWidget(Qt::RightDockWidgetArea, new QDockWidget(QStringLiteral("Dock"), &window));
        actions.RegisterAll(&window);
        tools = std::make_unique<WebTools>(host, window, prefs, actions);
        tools->makeWebTool = [this](const QString& name, const QUrl& url, const QStringList& domains,
                                 const QString& suffix, bool allowAll, QWidget* parent) {
            auto* made = new FakeWebToolWindow(name, url, domains, suffix, allowAll, parent);
            windows << made;
            return made;
        };
        tools->Rebuild();
        window.show();
    }
    void TearDown() override
    {
        tools.reset();
        DialogFactory::instance().remove(QLatin1String(DialogNames::WebToolsManage));
        DialogFactory::instance().runModal = [](QDialog& dialog) { return dialog.exec(); };
        SetMessageBoxResponder(nullptr);
        theApp.preferences = savedPreferences;
        theApp.settingsDir.clear();
    }
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void Rebuild() { tools->Rebuild(); }
    void Open(const char* name)
    {
        const WebToolsMenu::Entry* entry
            = tools->Menu().entries().count(name) ? &tools->Menu().entries().at(name) : nullptr;
        ASSERT_TRUE(entry) << name;
        entry->action->trigger();
    }
    QAction* MenuAction(const QString& text) const
    {
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        return nullptr;
    }
    int Notices() const
    {
        int count = 0;
        for (const MessageRequest& r : answers.requests)
            count += r.title == QLatin1String("Third-Party Service Notice");
        return count;
    }
    QString SavedHash(const char* name) const
    {
        return prefs.Misc.value(QStringLiteral("WebTool_") + name)
            .toObject()
            .value("DisclosureHash")
            .toString();
    }
    // The main window's direct children that a tool window disables.
    QList<QWidget*> Others() const
    {
        QList<QWidget*> others;
        for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child != window.centralWidget() && !qobject_cast<WebToolWindow*>(child) && !child->isWindow())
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
    Preferences prefs;
    Preferences* savedPreferences = nullptr;
    RecordingMessageBoxResponder answers;
    FakeWebToolsHost host;
    QMainWindow window;
    QMenu* menu = nullptr;
    QAction* manage = nullptr;
    ActionRegistry actions;
    std::unique_ptr<WebTools> tools;
    QList<QPointer<FakeWebToolWindow>> windows;
};

} // namespace

TEST_F(WebToolsTest, TheNoticeIsAskedOncePerTextAndAgainWhenItChanges)
{
    Open("Box");
    ASSERT_EQ(Notices(), 1);
    const MessageRequest& notice = answers.requests.last();
    EXPECT_EQ(notice.icon, AlertIcon::Warning);
    EXPECT_EQ(notice.text, ThirdPartyNoticeText());
    EXPECT_EQ(notice.buttons, (QStringList { "Agree && Continue", "Reject" }));
    EXPECT_EQ(notice.roles.value(notice.defaultIndex), MessageButtonRole::Accept);
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows[0]->isVisible());
    EXPECT_EQ(SavedHash("Box"), ThirdPartyNoticeHash());

    // Accepted once: closing and opening again, even a window made anew by
    // a rebuild of the menu, asks nothing.
    windows[0]->reject();
    Open("Box");
    Rebuild();
    EXPECT_TRUE(windows[0].isNull()) << "a rebuild deletes the tool windows";
    Open("Box");
    EXPECT_EQ(Notices(), 1);
    ASSERT_EQ(windows.size(), 2);
    EXPECT_TRUE(windows[1]->isVisible());

    // Another tool has its own acceptance.
    windows[1]->reject();
    Open("Open");
    EXPECT_EQ(Notices(), 2);
    windows.last()->reject();

    // A hash of another text (the notice changed since) asks again, once.
    QJsonObject state = prefs.Misc.value("WebTool_Box").toObject();
    state.insert("DisclosureHash", "hash of an older notice");
    prefs.Misc.insert("WebTool_Box", state);
    Rebuild();
    Open("Box");
    EXPECT_EQ(Notices(), 3);
    windows.last()->reject();
    Open("Box");
    EXPECT_EQ(Notices(), 3);
}

TEST_F(WebToolsTest, ARejectedNoticeLeavesTheWindowMadeAndHidden)
{
    const int enabled = EnabledCount(Others());
    answers.reply = 1;
    Open("Box");
    ASSERT_EQ(windows.size(), 1);
    EXPECT_FALSE(windows[0]->isVisible());
    EXPECT_TRUE(SavedHash("Box").isEmpty());
    EXPECT_EQ(tools->ToolWindow(), nullptr);
    EXPECT_EQ(EnabledCount(Others()), enabled);

    // Asked again, the same window then shows.
    answers.reply = 0;
    Open("Box");
    EXPECT_EQ(Notices(), 2);
    EXPECT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows[0]->isVisible());
}

TEST_F(WebToolsTest, ToolsOpenWithTheirDescription)
{
    Open("Box");
    Open("Open");
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0]->name, "Box");
    EXPECT_EQ(windows[0]->url, QUrl("https://box.invalid"));
    EXPECT_EQ(windows[0]->allowedDomains, QStringList { "box.invalid" });
    EXPECT_EQ(windows[0]->userAgentSuffix, "Quenmark");
    EXPECT_FALSE(windows[0]->allowAll);
    EXPECT_EQ(windows[0]->parentWidget(), &window);
    // Allowed everywhere, the domain list does not matter.
    EXPECT_TRUE(windows[1]->allowAll);
    EXPECT_TRUE(windows[1]->allowedDomains.isEmpty());
}

TEST_F(WebToolsTest, WhileAToolShowsOnlyTheDesignViewStaysUsable)
{
    QList<QWidget*> others = Others();
    ASSERT_GE(others.size(), 3);
    // A child disabled for its own reasons stays so afterwards.
    QWidget* alreadyOff = others.last();
    alreadyOff->setEnabled(false);
    const int enabled = EnabledCount(others);

    Open("Box");
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(tools->ToolWindow(), windows[0].data());
    EXPECT_EQ(EnabledCount(others), 0);
    EXPECT_FALSE(window.menuBar()->isEnabled());
    EXPECT_TRUE(window.centralWidget()->isEnabled());
    EXPECT_TRUE(windows[0]->isEnabled());

    // A second tool is made but waits.
    Open("Open");
    ASSERT_EQ(windows.size(), 2);
    EXPECT_FALSE(windows[1]->isVisible());
    EXPECT_EQ(tools->ToolWindow(), windows[0].data());

    windows[0]->reject();
    EXPECT_EQ(tools->ToolWindow(), nullptr);
    EXPECT_EQ(EnabledCount(others), enabled);
    EXPECT_FALSE(alreadyOff->isEnabled());

    // The second one now shows; deleting it (as a menu rebuild does) ends
    // the semi-modal state as closing does.
    Open("Open");
    EXPECT_TRUE(windows[1]->isVisible());
    EXPECT_EQ(EnabledCount(others), 0);
    Rebuild();
    EXPECT_TRUE(windows[1].isNull());
    EXPECT_EQ(tools->ToolWindow(), nullptr);
    EXPECT_EQ(EnabledCount(others), enabled);
}

TEST_F(WebToolsTest, OnlyDownloadedDesignsReachTheImport)
{
    Open("Box");
    ASSERT_EQ(windows.size(), 1);
    ASSERT_TRUE(windows[0]->download);
    const struct
    {
        const char* file;
        bool imported;
    } cases[] = {
        { "run.sh", false },
        { "page.html", false },
        { "no-extension", false }, // whatever it holds, not a design by its name
        { "design.svg.exe", false },
        { "design.SVG", true },
        { "photo.png", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = settings.filePath(c.file);
        host.imported.clear();
        windows[0]->download(path);
        EXPECT_EQ(host.imported, c.imported ? QStringList { path } : QStringList());
    }
    EXPECT_EQ(answers.requests.size(), 1) << "nothing but the notice was asked";
}

TEST_F(WebToolsTest, TheDocumentationOpensInOneWindowWithoutNotice)
{
    // The build names no documentation site by default; this one has one.
    Core_Docs docs(GetAppVersion(), QString(), QStringLiteral("https://docs.quenmark.app"));
    Core_Docs* const previous = TheDocs;
    TheDocs = &docs;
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
    EXPECT_EQ(tools->DocumentationWindow(), windows[0].data());
    EXPECT_EQ(Notices(), 0);
    EXPECT_EQ(EnabledCount(Others()), enabled);

    // Reused while it lives, even over a rebuild of the menu; made anew
    // once it is gone.
    Rebuild();
    documentation = MenuAction(QStringLiteral("Quenmark Documentation"));
    ASSERT_TRUE(documentation);
    documentation->trigger();
    EXPECT_EQ(windows.size(), 1);
    delete windows[0].data();
    documentation->trigger();
    EXPECT_EQ(windows.size(), 2);
}

TEST_F(WebToolsTest, TheManageDialogReplacesTheUserToolsWhenAccepted)
{
    prefs.UserWebTools = QJsonObject { { "Old", QJsonObject { { "URL", "https://old.invalid" } } } };
    Rebuild();
    QJsonObject shownUser;
    QJsonObject shownOfficial;
    int made = 0;
    const QJsonObject edited { { "New", QJsonObject { { "URL", "https://new.invalid" } } },
        { "HiddenOfficialTools", QJsonArray { "Open" } } };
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
    DialogFactory::instance().runModal = [&answer](QDialog&) { return answer; };

    manage->trigger();
    EXPECT_EQ(made, 1) << "one connection over every rebuild";
    EXPECT_EQ(shownUser.keys(), QStringList { "Old" });
    EXPECT_TRUE(shownOfficial.isEmpty()) << "no loader: no official tools kept";
    EXPECT_EQ(prefs.UserWebTools.keys(), QStringList { "Old" }) << "cancelled: unchanged";

    answer = QDialog::Accepted;
    manage->trigger();
    EXPECT_EQ(prefs.UserWebTools, edited);
    EXPECT_TRUE(tools->Menu().entries().count("New"));
    EXPECT_FALSE(tools->Menu().entries().count("Old"));
    EXPECT_FALSE(tools->Menu().entries().count("Open")) << "hidden now";
    QFile saved(settings.filePath("prefs.ini"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("new.invalid"));
}

TEST_F(WebToolsTest, ScreenshotOfTheNotice)
{
    const QString dir = QString::fromLocal8Bit(qgetenv("QM_SCREENSHOT_DIR"));
    if (dir.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    SetMessageBoxResponder(nullptr);
    bool saved = false;
    QTimer::singleShot(300, [&saved] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        saved = box->grab().save(
            QString::fromLocal8Bit(qgetenv("QM_SCREENSHOT_DIR")) + "/third-party-notice.png");
        box->reject();
    });
    Open("Box");
    EXPECT_TRUE(saved);
}

// Without a browser window nothing of the menu can open but the manager.
TEST_F(WebToolsTest, WithoutBrowserWindowsTheToolsAndTheDocumentationStayDisabled)
{
    EXPECT_TRUE(MenuAction(QStringLiteral("Quenmark Documentation"))->isEnabled());
    tools->makeWebTool = nullptr;
    Rebuild();
    EXPECT_FALSE(MenuAction(QStringLiteral("Quenmark Documentation"))->isEnabled());
    ASSERT_FALSE(tools->Menu().entries().empty());
    for (const auto& [name, entry] : tools->Menu().entries())
        EXPECT_FALSE(entry.action->isEnabled()) << name.toStdString();
    EXPECT_TRUE(MenuAction(QStringLiteral("Manage Web Tools..."))) << "the manager stays in the menu";
}

TEST_F(WebToolsTest, TheNestRoundTripInstalledAsksForTheCommandsAgain)
{
    EXPECT_FALSE(tools->runSvgNest);
    tools->InstallSvgNest();
    EXPECT_TRUE(tools->runSvgNest);
    EXPECT_EQ(host.updates, 1);
}

// While the window closes the menu stays as it is.
TEST_F(WebToolsTest, NoRebuildWhileTheWindowCloses)
{
    const int before = int(menu->actions().size());
    prefs.UserWebTools = QJsonObject { { "Late", QJsonObject { { "URL", "https://late.invalid" } } } };
    theApp.mainWindowClosing = true;
    Rebuild();
    theApp.mainWindowClosing = false;
    EXPECT_EQ(int(menu->actions().size()), before);
    EXPECT_FALSE(tools->Menu().entries().count("Late"));
}

// A window without the Web Tools menu gets no tools; nothing opens.
TEST_F(WebToolsTest, WithoutTheMenuNothingIsBuiltOrOpened)
{
    ActionRegistry none;
    WebTools bare(host, window, prefs, none);
    bare.makeWebTool = tools->makeWebTool;
    bare.Rebuild();
    bare.Open(QStringLiteral("Box"));
    EXPECT_TRUE(windows.isEmpty());
    EXPECT_EQ(bare.ToolWindow(), nullptr);
}
