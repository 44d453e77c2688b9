// The operations library dock, offscreen with stand-ins for the file chooser,
// the message boxes and the main window (its selection, operations list and
// operation editor). Run with QM_SCREENSHOT_DIR set (under a real X server)
// to save a picture of the dock.
#include "WidgetsTestSupport.h"

#include "cnc/Cut_Drill.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "cnc/oplibrary/OperationsLibraryEntry.h"
#include "cnc/oplibrary/OperationsLibraryFile.h"
#include "cnc/oplibrary/OperationsLibraryModel.h"
#include "core/CutRegistry.h"
#include "core/LaserEventType.h"
#include "shapes/PathShape.h"
#include "ui/widgets/OperationsLibrary.h"
#include "ui/widgets/OperationsLibraryHost.h"
#include "undo/UndoManager.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>

namespace {

// The main window as the dock sees it.
class HostStandIn : public OperationsLibraryHost
{
public:
    QList<Shape*> selectedShapes() const override { return shapes; }
    CutSetting* firstSelectedOperation() const override { return listed; }
    bool editOperation(CutSetting* operation, QWidget*) override
    {
        // The name is noted before the answer is chosen, so edited also counts edits that are then
        // refused.
        edited << operation->name;
        if (!acceptEdit) return false;
        operation->name = QStringLiteral("edited");
        return true;
    }
    QList<Shape*> shapes;
    // Null stands for no selection in the operations list, in which case the dock's menu has no
    // Update. The host does not own the operation.
    CutSetting* listed = nullptr;
    bool acceptEdit = true;
    QStringList edited;
};

// Gives the JSON object of an operation as a library file holds it. It takes ownership and deletes
// op, so callers pass a fresh object and must not use the pointer afterwards.
QJsonObject stored(CutSetting* op, const char* name)
{
    op->name = QString::fromLatin1(name);
    op->ToolDef.name = QStringLiteral("6mm End Mill");
    const QJsonObject json = op->ToJson(false);
    delete op;
    return json;
}

// A folder sits in the same array as operations and is told apart by its type; its content is a
// nested operations array, which may be empty.
QJsonObject folder(const char* name, const QJsonArray& children)
{
    return QJsonObject { { "type", "Folder" }, { "name", name }, { "operations", children } };
}

// Replaces any file at path. The file is closed when f goes out of scope, so a dock may read it as
// soon as this returns.
void writeLibrary(const QString& path, const QJsonArray& operations)
{
    const QJsonObject version { { "OpLibrary", "1.0" }, { "Quenmark", "1.0.00" } };
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(QJsonObject { { "operations", operations }, { "version", version } }).toJson());
}

// Answers the next text prompt once the event loop shows it.
void answerPrompt(const QString& text, bool accept)
{
    // Must be queued before the action that opens the prompt, as that action waits for the answer.
    // Text and accept are copied because the function has returned when the timer fires.
    QTimer::singleShot(0, [text, accept] {
        auto* prompt = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(prompt);
        // The text is set even when the prompt is then rejected, so a cancelled prompt that still
        // used its text would be noticed.
        prompt->setTextValue(text);
        if (accept)
            prompt->accept();
        else
            prompt->reject();
    });
}

// Gives each test fresh library files and a dock with its own registry and host. A.qnops holds
// Clear, Edge, Wood (with Holes inside) and Empty, in that order, and tests address these entries
// by position. B.qnops holds Deep and C.qnops is a readable library without entries. No library is
// open until useDevice is called.
class OperationsLibraryDockTest : public WidgetsSandbox
{
protected:
    void SetUp() override
    {
        WidgetsSandbox::SetUp();
        theApp.cutRegistry = &registry;
        writeLibrary(file("A.qnops"),
            { stored(new Cut_Pocket, "Clear"), stored(new Cut_Profile, "Edge"),
                folder("Wood", { stored(new Cut_Drill, "Holes") }), folder("Empty", {}) });
        writeLibrary(file("B.qnops"), { stored(new Cut_Pocket, "Deep") });
        writeLibrary(file("C.qnops"), {});
        dock = std::make_unique<OperationsLibrary>();
        dock->setHost(&host);
        dock->resize(700, 400);
    }
    void TearDown() override
    {
        // The dock goes first, while the host and registry it works with still exist. The undo
        // steps go before the registry is emptied, since they concern operations registered there.
        dock.reset();
        UndoManager::Instance().Clear();
        theApp.cutRegistry = nullptr;
        registry.Clear();
        // This is a static member and would otherwise carry over into the next test.
        OperationsLibraryFile::warningMessage = nullptr;
        WidgetsSandbox::TearDown();
    }
    // Builds a new device from file names in the sandbox and hands it to the dock, which opens the
    // libraries. A second call in one test therefore acts as a device switch.
    void useDevice(const QStringList& names)
    {
        auto* next = new UserDeviceDef;
        prefs.DeviceList.append(next);
        for (const QString& n : names)
            next->OperationsLibraries << file(n);
        theApp.currentDevice = next;
        dock->setDevice(next);
    }
    // The view shows the proxy, so indexes used for selection come from proxyModel(), not from
    // libraryModel().
    QTreeView* tree() const { return dock->tree(); }
    QSortFilterProxyModel* proxy() const { return dock->proxyModel(); }
    // The row of the given name under parent (proxy indexes).
    QModelIndex row(const QString& name, const QModelIndex& parent = QModelIndex()) const
    {
        for (int r = 0; r < proxy()->rowCount(parent); ++r) {
            // Only direct children of parent are compared, by the text of column 0, and the first
            // match wins. Holes is found only with Wood as parent, not from the library's row.
            const QModelIndex i = proxy()->index(r, 0, parent);
            if (i.data().toString() == name) return i;
        }
        // The failure is recorded here because an invalid index is a legal parent in Qt: it means
        // the top level, and a later lookup would quietly search there.
        ADD_FAILURE() << "no row " << name.toStdString();
        return {};
    }
    // Replaces the selection, then adds the rows one at a time as Ctrl+click would. The last row
    // ends up as the current one, which matters when rows have different parents.
    void selectRows(const QModelIndexList& rows)
    {
        QItemSelectionModel* s = tree()->selectionModel();
        s->clearSelection();
        for (const QModelIndex& r : rows) {
            s->setCurrentIndex(r, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // Asks the dock for its actions on each call, so a change in the host shows without selecting
    // again. Separators are written as "-" to make their position part of the comparison.
    QStringList menuTexts()
    {
        QStringList texts;
        for (QAction* a : dock->contextActions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }
    QAction* action(const char* name) const { return dock->findChild<QAction*>(QString::fromLatin1(name)); }
    // The open list keeps ownership; the pointer is good only while that library stays open.
    OperationsLibraryFile* library(int n) const { return openOperationsLibraries.at(n).get(); }

    CutRegistry registry;
    HostStandIn host;
    std::unique_ptr<OperationsLibrary> dock;
};

TEST_F(OperationsLibraryDockTest, FormAndColumns)
{
    EXPECT_EQ(dock->objectName(), "OperationsLibrary");
    EXPECT_EQ(dock->windowTitle(), "Operations Library");
    EXPECT_EQ(dock->findChild<QPushButton*>("pbOpenLibrary")->text(), "Open Library...");
    EXPECT_EQ(tree()->columnWidth(0), 300);
    EXPECT_EQ(tree()->columnWidth(8), 60);
    EXPECT_EQ(tree()->selectionMode(), QAbstractItemView::ExtendedSelection);
    // With Qt's default role an action may be moved into the macOS application menu because of its
    // text; NoRole rules that out.
    EXPECT_EQ(action("actionUpdateOperation")->menuRole(), QAction::NoRole);
}

TEST_F(OperationsLibraryDockTest, DeviceSwitchKeepsOpensAndCloses)
{
    useDevice({ "A.qnops", "C.qnops" });
    ASSERT_EQ(openOperationsLibraries.size(), 2);
    OperationsLibraryFile* a = library(0);
    a->root->json.insert("marker", true); // what a fresh read would not have

    // Of A and C only A is also wanted by the new device, so C is closed, A is kept and B is
    // opened.
    useDevice({ "B.qnops", "A.qnops" });
    ASSERT_EQ(openOperationsLibraries.size(), 2);
    // Libraries that stay open keep their place and new ones are appended. The open order is thus
    // A, B although the device lists B, A.
    EXPECT_EQ(library(0), a) << "A stays open and is not read again";
    EXPECT_TRUE(a->root->json.contains("marker"));
    EXPECT_EQ(library(1)->name, "B");
    EXPECT_EQ(dock->libraryModel()->rowCount(), 2);
    EXPECT_EQ(theApp.currentDevice->OperationsLibraries, (QStringList { file("B.qnops"), file("A.qnops") }))
        << "the device's list is not rewritten";
    // Switching devices alters no device settings, so nothing is announced, unlike opening or
    // removing a library.
    EXPECT_TRUE(window.events.isEmpty());

    // What the REST interface lists follows the dock.
    EXPECT_EQ(theApp.operationsLibraries, (QList<OperationsLibraryFile*> { library(0), library(1) }));

    // Without a device every library is closed, and the list kept in theApp must be emptied with
    // them so that it holds no pointers to closed ones.
    dock->setDevice(nullptr);
    EXPECT_TRUE(openOperationsLibraries.isEmpty());
    EXPECT_TRUE(theApp.operationsLibraries.isEmpty());
    EXPECT_EQ(dock->libraryModel()->rowCount(), 0);
}

TEST_F(OperationsLibraryDockTest, AMissingFileIsAGreyRowThatCanBeRemoved)
{
    useDevice({ "A.qnops", "Gone.qnops" });
    const QModelIndex gone = row("Gone");
    EXPECT_EQ(proxy()->rowCount(gone), 0);
    EXPECT_EQ(gone.siblingAtColumn(1).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::gray));
    selectRows({ gone });
    EXPECT_EQ(menuTexts(), QStringList({ "Remove" })) << "no folders in a missing library";
    // A alone would also offer New Folder; the menu for a mixed selection keeps only what suits
    // both rows.
    selectRows({ gone, row("A") });
    EXPECT_EQ(menuTexts(), QStringList({ "Remove" }));

    selectRows({ gone });
    dock->runContextAction(action("actionRemoveLibrary"), dock->selectedEntries());
    EXPECT_EQ(theApp.currentDevice->OperationsLibraries, QStringList({ file("A.qnops") }));
    // Removing a library changes the device's list, and that is announced once.
    EXPECT_EQ(window.events, QList<int>({ LE_UNITS_CHANGED }));
    EXPECT_EQ(openOperationsLibraries.size(), 1);
    EXPECT_EQ(theApp.operationsLibraries, QList<OperationsLibraryFile*> { library(0) });
    EXPECT_TRUE(QFileInfo::exists(file("A.qnops")));
}

TEST_F(OperationsLibraryDockTest, MenusFollowTheSelection)
{
    useDevice({ "A.qnops" });
    const QModelIndex a = row("A");
    const QModelIndex wood = row("Wood", a);
    selectRows({ a });
    EXPECT_EQ(menuTexts(), QStringList({ "New Folder", "Remove" }));
    // Wood is a folder and the other two are operations, so the menu offers actions for both
    // kinds. Update is absent because the host has no operation selected yet.
    selectRows({ wood, row("Clear", a), row("Edge", a) });
    EXPECT_EQ(menuTexts(), QStringList({ "Apply", "Rename", "New Folder", "-", "Delete" }));
    Cut_Pocket listed;
    host.listed = &listed;
    // The rows were not selected again: the operation now selected in the host is enough to bring
    // in Update.
    EXPECT_EQ(menuTexts(), QStringList({ "Apply", "Update", "Rename", "New Folder", "-", "Delete" }));

    // A selection never spans entries of different parents.
    selectRows({ wood });
    // Select without clearing adds Holes to the selected Wood. Their parents differ, as Wood lies
    // in the library and Holes in Wood, so the dock keeps just the newly current Holes.
    tree()->selectionModel()->setCurrentIndex(
        row("Holes", wood), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QModelIndexList selected = dock->selectedEntries();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.at(0).data().toString(), "Holes");
}

TEST_F(OperationsLibraryDockTest, ApplyAddsOneUndoStepPerOperation)
{
    useDevice({ "A.qnops" });
    const QModelIndex a = row("A");
    selectRows({ row("Clear", a), row("Edge", a) });
    auto* apply = dock->findChild<QPushButton*>("pbApply");

    // The host has no shapes yet. Two operations are selected, but the button asks once for the
    // whole click and registers nothing.
    apply->click();
    ASSERT_EQ(messages.asked.size(), 1);
    EXPECT_EQ(messages.asked.at(0).title, "Apply Operation");
    EXPECT_EQ(messages.asked.at(0).text, "Select one or more shapes and an operation");
    EXPECT_TRUE(registry.Cuts().isEmpty());

    PathShape s1, s2, s3;
    host.shapes = { &s1, &s2, &s3 };
    // The undo manager is shared by the whole process, so steps are counted from its present value
    // rather than from zero.
    const int before = UndoManager::Instance().undoList.count;
    apply->click();
    ASSERT_EQ(registry.Cuts().size(), 2);
    for (CutSetting* op : registry.Cuts())
        EXPECT_EQ(registry.ShapesOf(op).size(), 3);
    EXPECT_EQ(registry.Cuts().at(0)->name, "Clear");
    // Two operations on three shapes make two steps, not six and not one.
    EXPECT_EQ(UndoManager::Instance().undoList.count, before + 2);
    EXPECT_EQ(messages.asked.size(), 1);
    UndoManager::Instance().Undo();
    EXPECT_EQ(registry.Cuts().size(), 1) << "one step per operation";
    UndoManager::Instance().Redo();
    EXPECT_EQ(registry.Cuts().size(), 2);

    // A folder makes no operation.
    selectRows({ row("Wood", a) });
    // Three shapes are still selected, so it is the folder alone that leads to the message,
    // raising the count from 1 to 2.
    apply->click();
    EXPECT_EQ(messages.asked.size(), 2);

    // From the menu, without shapes: one message per operation.
    host.shapes.clear();
    selectRows({ row("Clear", a), row("Edge", a) });
    // The menu path reports for each operation, so two rows raise the count from 2 to 4, whereas
    // the button gave a single message for the same selection.
    dock->runContextAction(action("actionApplyOperation"), dock->selectedEntries());
    EXPECT_EQ(messages.asked.size(), 4);
    EXPECT_EQ(registry.Cuts().size(), 2);
}

TEST_F(OperationsLibraryDockTest, EditUpdateFoldersAndDelete)
{
    useDevice({ "A.qnops" });
    const QModelIndex a = row("A");
    // Reads A.qnops from disk into a separate object, so the checks that use it prove a change was
    // saved and not merely shown. Positions 0 to 3 start out as Clear, Edge, Wood and Empty.
    const auto reread = [this] {
        OperationsLibraryFile f;
        EXPECT_TRUE(f.load(file("A.qnops")));
        return f.toJson().object().value("operations").toArray();
    };

    // Double click: the operation editor on a copy; accepted, the entry is stored.
    emit tree()->doubleClicked(row("Clear", a));
    EXPECT_EQ(host.edited, QStringList({ "Clear" }));
    EXPECT_EQ(reread().at(0).toObject().value("name").toString(), "edited");
    host.acceptEdit = false;
    emit tree()->doubleClicked(row("Edge", a));
    // The refused edit leaves the stored entry as it was.
    EXPECT_EQ(reread().at(1).toObject().value("name").toString(), "Edge");
    emit tree()->doubleClicked(row("Wood", a)); // a folder opens nothing
    // Three double clicks, but only Clear and Edge reached the editor; the refused edit of Edge is
    // counted too.
    EXPECT_EQ(host.edited.size(), 2);

    // Update from the operations list's selection.
    Cut_Drill listed;
    listed.name = "From project";
    host.listed = &listed;
    selectRows({ row("Edge", a) });
    dock->runContextAction(action("actionUpdateOperation"), dock->selectedEntries());
    // Update replaces the whole entry, not just its settings: Edge was a Profile and is now a
    // Drill under the listed operation's name, at the same position.
    EXPECT_EQ(reread().at(1).toObject().value("type").toString(), "Drill");
    // QIcon has no equality operator. Copies of one icon share a cache key, so equal keys show
    // that the row now uses the model's Drill icon.
    EXPECT_EQ(row("From project", a).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
        dock->libraryModel()->icons.value("operation:Drill").cacheKey());

    // New Folder: cancelled or empty changes nothing; a name makes one.
    selectRows({ a });
    answerPrompt("Ignored", false);
    dock->runContextAction(action("actionNewFolder"), dock->selectedEntries());
    answerPrompt("", true);
    dock->runContextAction(action("actionNewFolder"), dock->selectedEntries());
    // Neither the cancelled "Ignored" nor the accepted empty name added to the four entries.
    EXPECT_EQ(reread().size(), 4);
    answerPrompt("Jigs", true);
    dock->runContextAction(action("actionNewFolder"), dock->selectedEntries());
    ASSERT_EQ(reread().size(), 5);
    // A new folder is appended, so after four entries it is found at position 4.
    EXPECT_EQ(reread().at(4).toObject().value("name").toString(), "Jigs");
    EXPECT_TRUE(tree()->isExpanded(a));

    // Rename, then delete a folder with its content, without a question.
    selectRows({ row("Wood", a) });
    answerPrompt("Hardwood", true);
    dock->runContextAction(action("actionRenameFolder"), dock->selectedEntries());
    EXPECT_EQ(reread().at(2).toObject().value("name").toString(), "Hardwood");
    // The row is looked up again under its new name, since row() matches the displayed text.
    selectRows({ row("Hardwood", a) });
    // Messages from earlier steps are dropped so that the check below speaks for the delete alone.
    messages.asked.clear();
    dock->runContextAction(action("actionDeleteOperation"), dock->selectedEntries());
    EXPECT_TRUE(messages.asked.isEmpty());
    EXPECT_EQ(reread().size(), 4);
    // The view has to agree with the file: five entries less the folder gives four in both.
    EXPECT_EQ(proxy()->rowCount(a), 4);
}

TEST_F(OperationsLibraryDockTest, AFailedSaveIsReportedAndNothingUnreadableIsWritten)
{
    OperationsLibraryFile::warningMessage = nullptr;
    QFile junk(file("Junk.qnops"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    // Closing flushes the text to disk before the dock tries to read it.
    junk.close();
    useDevice({ "A.qnops", "Junk.qnops" });
    selectRows({ row("Junk") });
    EXPECT_EQ(menuTexts(), QStringList({ "Remove" })) << "no folder in a file that did not read";
    Cut_Pocket op;
    // Position 1 is Junk. Saving there would replace content that could not be read, so the call
    // is refused and the bytes must stay as written.
    EXPECT_FALSE(dock->addOperation(&op, 1));
    QFile j(file("Junk.qnops"));
    ASSERT_TRUE(j.open(QIODevice::ReadOnly));
    EXPECT_EQ(j.readAll(), "not a library");

    // The library is already in memory, so its rows remain usable, but the save that follows the
    // delete now fails. One message reports it, and modified stays set because the change has not
    // reached the disk.
    QFile::remove(file("A.qnops"));
    const QModelIndex a = row("A");
    selectRows({ row("Clear", a) });
    dock->runContextAction(action("actionDeleteOperation"), dock->selectedEntries());
    ASSERT_EQ(messages.asked.size(), 1);
    EXPECT_EQ(messages.asked.at(0).title, "Operations Library");
    EXPECT_TRUE(library(0)->modified);
}

TEST_F(OperationsLibraryDockTest, OpenCreateAndSaveToLibrary)
{
    useDevice({});
    chooser.replies << QStringList { file("B.qnops") };
    dock->findChild<QPushButton*>("pbOpenLibrary")->click();
    ASSERT_EQ(chooser.requests.size(), 1);
    EXPECT_EQ(chooser.requests.at(0).title, "Open Library");
    EXPECT_EQ(chooser.requests.at(0).filters, QStringList({ "Quenmark Operations Library (*.qnops)" }));
    ASSERT_EQ(openOperationsLibraries.size(), 1);
    EXPECT_EQ(theApp.currentDevice->OperationsLibraries, QStringList({ file("B.qnops") }));
    EXPECT_EQ(window.events, QList<int>({ LE_UNITS_CHANGED }));

    // The same path again, or a file that is no library: nothing.
    chooser.replies << QStringList { file("B.qnops") };
    dock->findChild<QPushButton*>("pbOpenLibrary")->click();
    QFile bad(file("Bad.qnops"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Valid JSON, but an array where a library has an object at the top, so parsing alone is not
    // enough to accept a file.
    bad.write("[]");
    bad.close();
    chooser.replies << QStringList { file("Bad.qnops") };
    dock->findChild<QPushButton*>("pbOpenLibrary")->click();
    EXPECT_EQ(openOperationsLibraries.size(), 1);

    // The name is given without an extension and the dock adds it: New is created as New.qnops.
    chooser.replies << QStringList { file("New") };
    dock->findChild<QPushButton*>("pbCreateLibrary")->click();
    EXPECT_EQ(chooser.requests.last().title, "Save Library");
    EXPECT_EQ(chooser.requests.last().mode, SaveFile);
    ASSERT_EQ(openOperationsLibraries.size(), 2);
    EXPECT_TRUE(QFileInfo::exists(file("New.qnops")));
    EXPECT_EQ(theApp.currentDevice->OperationsLibraries, QStringList({ file("B.qnops"), file("New.qnops") }));

    Cut_Profile op;
    op.name = "Saved";
    // The number is a position among the open libraries: B is 0 and the newly created one is 1.
    EXPECT_TRUE(dock->addOperation(&op, 1));
    OperationsLibraryFile f;
    ASSERT_TRUE(f.load(file("New.qnops")));
    ASSERT_EQ(f.root->children.size(), 1);
    EXPECT_EQ(f.root->children.at(0)->json.value("name").toString(), "Saved");
    // The icon is worked out from the type while loading; the checks further down show that it is
    // not part of the stored JSON.
    EXPECT_EQ(f.root->children.at(0)->properties.value("icon").toString(), "operation:Profile");

    // The entry in memory carries the operation's values for the columns; the
    // file only the operation's own object.
    const QModelIndex root = dock->libraryModel()->indexOfLibrary(openOperationsLibraries.at(1).get());
    const OperationsLibraryEntry* added = openOperationsLibraries.at(1)->root->children.last();
    EXPECT_EQ(dock->libraryModel()->rowCount(root), 1);
    EXPECT_EQ(added->properties.value("name").toString(), "Saved");
    EXPECT_EQ(added->properties.value("type").toString(), "Profile");
    EXPECT_FALSE(added->checkable);
    EXPECT_FALSE(f.root->children.at(0)->json.contains("shapes"));
    EXPECT_FALSE(f.root->children.at(0)->json.contains("icon"));
    // A position with no library, or no operation, saves nothing.
    EXPECT_FALSE(dock->addOperation(&op, 2));
    // Position 0 exists, so here the null operation alone is the cause. The call before it fails
    // because two open libraries end at position 1.
    EXPECT_FALSE(dock->addOperation(nullptr, 0));
    EXPECT_EQ(dock->libraryModel()->rowCount(root), 1);
}

TEST_F(OperationsLibraryDockTest, Screenshot)
{
    // Gone.qnops does not exist and is listed so that the picture includes the grey row.
    useDevice({ "A.qnops", "B.qnops", "Gone.qnops" });
    tree()->expandAll();
    dock->updateIconSize(); // as the main window does for the interface scale
    dock->show();
    // Waits until the window is really on screen, so the picture is not taken before it can paint.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dock.get()));
    selectRows({ row("Clear", row("A")) });
    savePicture(dock.get(), "OperationsLibraryDock.png");
}

} // namespace
