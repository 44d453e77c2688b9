// The design side's docks over a plain main window and the design commands
// of a fake window: the operations list's set-up, the library and
// properties docks, and what they do before they are built.

#include "DesignCommandsFixture.h"

#include "core/LaserEvent.h"
#include "core/LaserEventType.h"
#include "mainwindow/design/DesignDocks.h"
#include "project/ArtLibraries.h"
#include "ui/operations/widgets/OperationsView.h"
#include "ui/widgets/docks/ArtBrowser.h"
#include "ui/widgets/docks/ShapePropertiesWidget.h"

#include <QDropEvent>
#include <QMainWindow>
#include <QMap>
#include <QMenu>
#include <QMimeData>

namespace {

class DesignDocksTest : public DesignCommandsFixture
{
public:
    void TearDown() override
    {
        docks.reset();
        window.reset();
        ArtLibraries::reloadListener() = nullptr;
        DesignCommandsFixture::TearDown();
    }
    void MakeDocks()
    {
        window = std::make_unique<QMainWindow>();
        docks = std::make_unique<DesignDocks>(*window, *commands, host.selection);
    }
    QStringList ObjectNames(const QMenu& menu) const
    {
        QStringList names;
        for (const QAction* a : menu.actions())
            names << a->objectName();
        return names;
    }

    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<DesignDocks> docks;
};

TEST_F(DesignDocksTest, TheInlayAssistantEntersTheToolsMenuAfterItsEntryOrLast)
{
    struct Case
    {
        const char* after;
        QStringList expected;
    };
    const Case cases[] = {
        { "tabs", { "first", "tabs", "actionVCarve_Inlay_Assistant", "last" } },
        { "last", { "first", "tabs", "last", "actionVCarve_Inlay_Assistant" } },
        { "", { "first", "tabs", "last", "actionVCarve_Inlay_Assistant" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        MakeDocks();
        QMenu tools;
        QAction* after = nullptr;
        for (const char* name : { "first", "tabs", "last" }) {
            QAction* entry = tools.addAction(QLatin1String(name));
            entry->setObjectName(QLatin1String(name));
            if (qstrcmp(name, c.after) == 0) after = entry;
        }
        OperationsView list;
        docks->SetupOperationsList(list, tools, after);
        EXPECT_EQ(list.host(), commands.get());
        EXPECT_EQ(ObjectNames(tools), c.expected);
        // The list owns the entry and runs it.
        auto* assistant = tools.findChild<QAction*>(QStringLiteral("actionVCarve_Inlay_Assistant"));
        EXPECT_EQ(assistant, nullptr) << "not the menu's";
        assistant = list.findChild<QAction*>(QStringLiteral("actionVCarve_Inlay_Assistant"));
        ASSERT_NE(assistant, nullptr);
        EXPECT_FALSE(assistant->icon().isNull());
    }
}

TEST_F(DesignDocksTest, BeforeTheyAreBuiltNothingIsShownForwardedOrDropped)
{
    MakeDocks();
    EXPECT_EQ(docks->Layers(), nullptr);
    EXPECT_EQ(docks->Art(), nullptr);
    EXPECT_EQ(docks->Properties(), nullptr);
    LaserEvent selectionChanged(LE_SELECTION_CHANGED);
    docks->ForwardEvent(&selectionChanged);
    docks->ShowProperties();

    QMimeData rows;
    rows.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray("x"));
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &rows, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(docks->IsArtGraphicDrag(&drop));
    EXPECT_FALSE(docks->DropArtGraphic(&drop, Point2(1, 1)));
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(Steps(), 0);
}

TEST_F(DesignDocksTest, TheLibraryDocksAreRegisteredClosedAndOpenFromTheirToggles)
{
    MakeDocks();
    QMap<QString, QPair<QDockWidget*, bool>> added;
    docks->BuildLibraryDocks([&added](const char* key, QDockWidget* dock, bool shown) {
        added.insert(QLatin1String(key), qMakePair(dock, shown));
    });
    ASSERT_NE(docks->Art(), nullptr);
    ASSERT_NE(docks->Properties(), nullptr);
    EXPECT_EQ(added.value(QStringLiteral("DockState_ArtBrowser")).first, docks->Art());
    EXPECT_EQ(added.value(QStringLiteral("DockState_ShapeProperties")).first, docks->Properties());
    EXPECT_FALSE(added.value(QStringLiteral("DockState_ArtBrowser")).second);
    EXPECT_FALSE(added.value(QStringLiteral("DockState_ShapeProperties")).second);
    EXPECT_TRUE(bool(ArtLibraries::reloadListener()));

    window->show();
    EXPECT_FALSE(docks->Art()->isVisible());
    EXPECT_FALSE(docks->Properties()->isVisible());
    QMenu menu;
    docks->AddToggles(&menu);
    ASSERT_EQ(menu.actions().size(), 2);
    menu.actions()[0]->trigger();
    EXPECT_TRUE(docks->Art()->isVisible());
    docks->ShowProperties();
    EXPECT_TRUE(docks->Properties()->isVisible());
}

} // namespace
