/*
 * Builds a PagesPanel over a real Project and checks what it shows and which commands it sends.
 * Commands go to a RecordingHost, which writes each one down as text, so a test compares the whole
 * sequence in host.calls. The fixture links host and project in SetUp, and a test shapes the pages
 * before it builds the panel, or calls refreshPages afterwards. Row dragging is tested on
 * PageListWidget alone, by feeding drag events to a subclass and collecting the moves it requests.
 */
#include "ui/widgets/docks/PagesPanel.h"

#include "WidgetsTestSupport.h"
#include "project/PageSetup.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "ui/widgets/docks/PageListWidget.h"
#include "ui/widgets/docks/PagesPanelHost.h"

#include <QBuffer>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The main window's page commands, written down instead of done.
class RecordingHost : public PagesPanelHost
{
public:
    Project* pagesProject() const override { return project; }
    // The one command that is also carried out. The panel asks for no change when the row is
    // already the project's current page, so the project has to follow for the next row change to
    // be judged rightly.
    void changeToPage(int index) override
    {
        calls << QStringLiteral("change %1").arg(index);
        project->SetCurrentPage(index);
    }
    void appendPage() override { calls << QStringLiteral("append"); }
    void insertPageAfterCurrent() override { calls << QStringLiteral("insert"); }
    void duplicatePage(int index) override { calls << QStringLiteral("duplicate %1").arg(index); }
    void removePage(int index) override { calls << QStringLiteral("remove %1").arg(index); }
    void movePage(int from, int to) override { calls << QStringLiteral("move %1 %2").arg(from).arg(to); }
    void renamePage(int index) override { calls << QStringLiteral("rename %1").arg(index); }
    void editPageSetup() override { calls << QStringLiteral("setup"); }

    // Not owned. Null stands for having no project open, and changeToPage needs it set.
    Project* project = nullptr;
    QStringList calls;
};

class PagesPanelTest : public WidgetsSandbox
{
protected:
    void SetUp() override
    {
        WidgetsSandbox::SetUp();
        // Set before a test builds its panel, because the constructor already fills the list from
        // the host's project.
        host.project = &project;
    }
    // Leaves exactly count pages whatever the project held before; only one of the two loops runs.
    // Pages go from the end, so the remaining ones keep their indexes.
    void MakePages(int count)
    {
        while (project.PageCount() < count)
            project.AppendPage();
        while (project.PageCount() > count)
            project.RemovePage(project.PageCount() - 1);
    }
    // Found by object name and type, so renaming the widget in the form makes this null, and the
    // tests use the result unchecked.
    PageListWidget* List(PagesPanel& panel)
    {
        return panel.findChild<PageListWidget*>(QStringLiteral("listPages"));
    }
    QToolButton* Button(PagesPanel& panel, const char* name)
    {
        return panel.findChild<QToolButton*>(QString::fromLatin1(name));
    }
    // The context menu's entries and whether each is enabled, chosen with
    // the entry named choose (nothing when empty).
    QMap<QString, bool> ContextMenu(PagesPanel& panel, const QPoint& point, const QString& choose = QString())
    {
        QMap<QString, bool> entries;
        // Queued before the slot is invoked, because the slot stays in the menu's own event loop
        // until the menu closes, and the timer fires inside that loop. The lambda may capture
        // entries by reference for the same reason: it has run before this function returns.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                // A separator would add an entry of its own and spoil the comparison of the whole
                // map.
                if (action->isSeparator()) continue;
                entries.insert(action->text(), action->isEnabled());
                if (action->text() == choose) chosen = action;
            }
            if (chosen) {
                menu->setActiveAction(chosen);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                // Ends the menu's loop without a choice; otherwise the slot would never return.
                menu->close();
            }
        });
        // Called by name, so the slot need not be accessible here. A renamed slot does not break
        // the build; the map just comes back empty.
        QMetaObject::invokeMethod(&panel, "on_listPages_customContextMenuRequested", Q_ARG(QPoint, point));
        return entries;
    }

    Project project;
    RecordingHost host;
};

} // namespace

TEST_F(PagesPanelTest, FormListsThePagesAndFollowsTheCurrentPage)
{
    MakePages(3);
    project.SetCurrentPage(1);
    PagesPanel panel(host);
    EXPECT_EQ(panel.objectName(), QStringLiteral("PagesPanel"));
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Pages"));
    // U+2212 is the true minus sign, not the keyboard's hyphen.
    EXPECT_EQ(Button(panel, "btnDeletePage")->text(), QString(QChar(0x2212)));
    PageListWidget* list = List(panel);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(list->item(1)->text(), project.PageName(1))
        << "a page without its own set-up shows only its name";
    EXPECT_TRUE(host.calls.isEmpty()) << "building the list changes no page";
    // Clicking the current page's row pushes nothing; another row changes page.
    list->setCurrentRow(0);
    // The host went to page 0 on the first change, so page 1 is no longer current and is asked for
    // again.
    list->setCurrentRow(1);
    EXPECT_EQ(host.calls, (QStringList { "change 0", "change 1" }));
    host.calls.clear();
    project.SetCurrentPage(1);
    panel.refreshPages();
    // Emitted by hand, since setting the row that is already current would emit nothing. The panel
    // itself has to see that page 1 is current.
    emit list->currentRowChanged(1);
    EXPECT_TRUE(host.calls.isEmpty());
    panel.resize(260, 400);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    savePicture(&panel, "PagesPanel.png");
}

namespace {

// The list with its drag handlers in reach: a synthetic drag has no source
// widget, which the list's own drag-enter handling turns away.
class DropProbe : public PageListWidget
{
public:
    using PageListWidget::dragEnterEvent;
    using PageListWidget::dropEvent;

    // Drops the dragged current row at point.
    QList<QPair<int, int>> Drop(int sourceRow, const QPoint& point)
    {
        QList<QPair<int, int>> requested;
        const QMetaObject::Connection c
            = connect(this, &PageListWidget::pageMoveRequested, this, [&requested](int from, int to) {
                  requested.append({ from, to });
              });
        // Each expected move starts from this row, so it is set before the events go in.
        setCurrentRow(sourceRow);
        QMimeData data;
        // The format Qt's item models give to dragged rows.
        data.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray());
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
        dragEnterEvent(&enter);
        QDropEvent drop(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
        dropEvent(&drop);
        // After a drop that ends as a move, Qt's source view deletes the dragged row. Ignoring the
        // action keeps the row, while accepting the event still marks the drop as handled.
        EXPECT_EQ(drop.dropAction(), Qt::IgnoreAction) << "the list moves nothing itself";
        EXPECT_TRUE(drop.isAccepted());
        // The lambda writes to a local list and the probe is used for several drops, so a
        // connection left behind would write to a list that is gone.
        disconnect(c);
        return requested;
    }
};

} // namespace

TEST_F(PagesPanelTest, DroppingARowRequestsTheMoveTheListItselfDoesNot)
{
    DropProbe list;
    for (int i = 0; i < 5; ++i)
        list.addItem(QStringLiteral("Page %1").arg(i + 1));
    list.resize(200, 400);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Three pixels off the centre is enough to tell whether the drop falls after the row or before
    // it.
    const auto lowerHalf
        = [&list](int row) { return list.visualItemRect(list.item(row)).center() + QPoint(0, 3); };
    const auto upperHalf
        = [&list](int row) { return list.visualItemRect(list.item(row)).center() - QPoint(0, 3); };
    const QPoint empty = list.visualItemRect(list.item(4)).bottomLeft() + QPoint(4, 40);
    using Moves = QList<QPair<int, int>>;
    // A drop names a gap between rows, and a gap below the source moves up by one once the source
    // is taken out. Row 0 on the lower half of row 2 means gap 3, so target 2; row 3 in the empty
    // area means gap 5, so target 4; row 4 above row 0 stays 0. Either gap beside the source
    // itself leads back to its own place and requests nothing.
    const struct
    {
        int source;
        QPoint point;
        Moves expected;
    } rows[] = {
        { 0, lowerHalf(2), { { 0, 2 } } },
        { 3, empty, { { 3, 4 } } },
        { 3, upperHalf(3), {} },
        { 2, lowerHalf(2), {} },
        { 4, upperHalf(0), { { 4, 0 } } },
        { 1, upperHalf(3), { { 1, 2 } } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source);
        EXPECT_EQ(list.Drop(row.source, row.point), row.expected);
        EXPECT_EQ(list.count(), 5);
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list.item(i)->text(), QStringLiteral("Page %1").arg(i + 1))
            << "the rows stay where they were";
}

TEST_F(PagesPanelTest, AMoveRequestWithinThePagesReachesTheHost)
{
    MakePages(3);
    PagesPanel panel(host);
    PageListWidget* list = List(panel);
    // Emitted directly to reach the panel's own checks: the same place, a target past the last of
    // three pages, and a source of -1 are all dropped.
    for (const auto& move : { QPair<int, int> { 0, 2 }, { 1, 1 }, { 2, 3 }, { -1, 0 } })
        emit list->pageMoveRequested(move.first, move.second);
    EXPECT_EQ(host.calls, QStringList { "move 0 2" });
}

TEST_F(PagesPanelTest, OnePageCannotBeDeletedAndTheEmptyAreaOnlyInserts)
{
    MakePages(1);
    PagesPanel panel(host);
    panel.resize(260, 400);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    PageListWidget* list = List(panel);
    EXPECT_FALSE(Button(panel, "btnDeletePage")->isEnabled());
    // Invoking the slot bypasses the disabled button, so the slot's own refusal is tested: it must
    // not even ask.
    QMetaObject::invokeMethod(&panel, "on_btnDeletePage_clicked");
    EXPECT_TRUE(messages.asked.isEmpty());
    const QPoint onRow = list->visualItemRect(list->item(0)).center();
    const QMap<QString, bool> rowMenu = ContextMenu(panel, onRow);
    // The default is the opposite of what is expected, so a missing entry fails too.
    EXPECT_FALSE(rowMenu.value(QStringLiteral("Delete Page"), true));
    EXPECT_TRUE(rowMenu.value(QStringLiteral("Rename Page...")));

    MakePages(3);
    project.SetCurrentPage(1);
    panel.refreshPages();
    EXPECT_TRUE(Button(panel, "btnDeletePage")->isEnabled());
    const QPoint below = list->visualItemRect(list->item(2)).bottomLeft() + QPoint(4, 40);
    const QMap<QString, bool> emptyMenu = ContextMenu(panel, below, QStringLiteral("Insert Page"));
    // The whole map is compared, so an extra entry fails as well; the order in the menu is not
    // checked.
    const QMap<QString, bool> expected { { "Insert Page", true }, { "Duplicate Page", false },
        { "Rename Page...", false }, { "Page Settings...", false }, { "Delete Page", false } };
    EXPECT_EQ(emptyMenu, expected);
    EXPECT_EQ(host.calls, QStringList { "insert" }) << "inserted after the current page by the host";
}

TEST_F(PagesPanelTest, DeletingAsksFirstAndTheButtonsReachTheHost)
{
    MakePages(3);
    project.SetCurrentPage(2);
    PagesPanel panel(host);
    // The answer is given while click() runs, so it has to be set beforehand.
    messages.reply = 1; // No
    Button(panel, "btnDeletePage")->click();
    ASSERT_EQ(messages.asked.size(), 1);
    EXPECT_EQ(messages.asked.first().title, QStringLiteral("Delete Page"));
    EXPECT_TRUE(host.calls.isEmpty());
    messages.reply = 0; // Yes
    Button(panel, "btnDeletePage")->click();
    Button(panel, "btnAddPage")->click();
    Button(panel, "btnDuplicatePage")->click();
    Button(panel, "btnPageSetup")->click();
    emit List(panel)->itemDoubleClicked(List(panel)->item(1));
    // Removing is only recorded, so page 2 is still current when it is duplicated. Renaming takes
    // the double-clicked row instead.
    EXPECT_EQ(host.calls, (QStringList { "remove 2", "append", "duplicate 2", "setup", "rename 1" }));
}

TEST_F(PagesPanelTest, TheFirstPageShowsItsWorkpieceInTheSetupsUnit)
{
    MakePages(2);
    PageSetup setup;
    setup.width = 300.0f;
    setup.height = 200.0f;
    setup.thickness = 18.0f;
    setup.origin = 3;
    setup.zZero = 1;
    // The set-up holds millimetres whatever its unit. In inches 300 / 25.4 gives 11.811 and 18 /
    // 25.4 gives 0.709, with three decimals instead of two.
    const struct
    {
        qint32 units;
        QString workpiece;
    } rows[] = {
        { 1, "Workpiece: (X)=300.00 mm, (Y)=200.00 mm, (Z)=18.00 mm" },
        { 0, "Workpiece: (X)=11.811 in, (Y)=7.874 in, (Z)=0.709 in" },
    };
    PagesPanel panel(host);
    for (const auto& row : rows) {
        setup.units = row.units;
        project.SetBaseSetup(setup);
        const QStringList lines = panel.pageItemText(0).split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0], project.PageName(0));
        EXPECT_EQ(lines[1], QStringLiteral("     ") + row.workpiece);
        EXPECT_EQ(lines[2], QStringLiteral("     Origin: Rear Left, Z-Zero: Bottom"));
    }
    EXPECT_EQ(panel.pageItemText(1), project.PageName(1)) << "the second page has no set-up of its own";
    project.SetPageSetupAt(1, setup);
    PageSetup base = project.GetBaseSetup();
    // Set on the base set-up only, yet expected in the second page's text: the device is taken
    // from the base even when a page has its own set-up.
    base.device = QStringLiteral("Shop Router");
    project.SetBaseSetup(base);
    EXPECT_TRUE(panel.pageItemText(1).endsWith(QStringLiteral("Z-Zero: Bottom, Device: Shop Router")))
        << panel.pageItemText(1).toStdString();
}

TEST_F(PagesPanelTest, APageThumbnailShowsOnlyWhenItIsAPicture)
{
    MakePages(2);
    host.project = nullptr;
    PagesPanel panel(host);
    EXPECT_EQ(List(panel)->count(), 0) << "without a project the list is empty";
    Button(panel, "btnAddPage")->click();
    Button(panel, "btnDeletePage")->click();
    EXPECT_TRUE(host.calls.isEmpty());

    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    project.Page(0)->thumbnailPng = png;
    project.Page(1)->thumbnailPng = QByteArrayLiteral("not a picture");
    host.project = &project;
    panel.refreshPages();
    EXPECT_FALSE(List(panel)->item(0)->icon().isNull());
    EXPECT_TRUE(List(panel)->item(1)->icon().isNull());
    // A later thumbnail replaces the row's icon; a broken one keeps the old.
    project.Page(1)->thumbnailPng = png;
    panel.updateThumbnail(1);
    EXPECT_FALSE(List(panel)->item(1)->icon().isNull());
    project.Page(0)->thumbnailPng = QByteArrayLiteral("broken");
    // Unlike refreshPages, which leaves a row with unreadable data without an icon, this keeps the
    // picture already shown.
    panel.updateThumbnail(0);
    EXPECT_FALSE(List(panel)->item(0)->icon().isNull());
    panel.updateThumbnail(7); // no such row
}
