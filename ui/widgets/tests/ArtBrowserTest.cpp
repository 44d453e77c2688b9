#include "ui/widgets/docks/ArtBrowser.h"

#include "WidgetsTestSupport.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "project/ArtLibraries.h"
#include "project/ArtLibrary.h"
#include "project/ArtLibraryHost.h"
#include "shapes/Layer.h"
#include "shapes/parametric/RectShape.h"
#include "ui/widgets/GetTargetFilenameDialog.h"
#include "ui/widgets/docks/ArtBrowserHost.h"

#include <QBuffer>
#include <QDataStream>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Graphic
{
    QString name;
    QByteArray thumbnail;
    QByteArray shapeXml;
    double width = 10.0;
    double height = 20.0;
};

// A small PNG in one colour.
QByteArray Png(QRgb colour)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// Writes a library file by hand: header, each graphic's thumbnail and
// compressed shapes, then the directory.
void WriteLibrary(const QString& path, const QList<Graphic>& graphics)
{
    QByteArray data;
    QList<QList<qint32>> offsets;
    for (const Graphic& g : graphics) {
        const QByteArray shapes = qCompress(g.shapeXml);
        offsets.append({ qint32(8 + data.size()), qint32(g.thumbnail.size()),
            qint32(8 + data.size() + g.thumbnail.size()), qint32(shapes.size()) });
        data += g.thumbnail + shapes;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    out << qint32(8 + data.size()) << qint32(graphics.size());
    out.writeRawData(data.constData(), int(data.size()));
    for (qsizetype i = 0; i < graphics.size(); ++i) {
        const QString name = graphics[i].name.left(52);
        for (int u = 0; u < 52; ++u)
            out << quint16(u < name.size() ? name[u].unicode() : 0);
        for (qint32 v : offsets[i])
            out << v;
        out << graphics[i].width << graphics[i].height;
    }
}

Graphic Named(const QString& name, QRgb colour = qRgb(40, 120, 200))
{
    return { name, Png(colour), ("<shapes name=\"" + name + "\"/>").toUtf8() };
}

// The main window's side, written down.
class RecordingHost : public ArtBrowserHost
{
public:
    QList<Shape*> artSelection() const override { return selection; }
    void pasteArtGraphic(const QByteArray& shapeList) override { pasted << shapeList; }
    QStringList artImportFilters() const override { return { QStringLiteral("Vector files (*.svg)") }; }

    QList<Shape*> selection;
    QList<QByteArray> pasted;
};

// The library's clash questions: always the given answer.
class ClashHost : public ArtLibraryHost
{
public:
    Shape* ImportFile(const QString& path) override
    {
        imports << path;
        auto* r = new RectShape;
        r->SetSize(Point2(5, 5));
        return r;
    }
    ClashAnswer AskNameClash(const QString& name) override
    {
        clashes << name;
        return ClashAnswer::Skip;
    }
    bool AskNewName(QString&, int) override { return false; }
    QStringList imports, clashes;
};

class ArtBrowserTest : public WidgetsSandbox
{
protected:
    void SetUp() override
    {
        WidgetsSandbox::SetUp();
        savedLayers = theApp.layers;
        theApp.layers.clear();
        for (int i = 0; i < 32; ++i) {
            layers[i].index = i;
            theApp.layers.append(&layers[i]);
        }
        ArtLibraryHost::SetCurrent(&clash);
        // The name prompt answers with the next scripted name, or cancels.
        DialogFactory& dialogs = DialogFactory::instance();
        dialogs.addDialog<QString, QString, QString, int, bool, bool, QString*>(
            QLatin1String(DialogNames::TargetFilename),
            [this](QWidget* parent, QString title, QString, QString proposed, int maximum, bool, bool,
                QString* entered) {
                prompts << title + QLatin1Char('|') + proposed + QLatin1Char('|') + QString::number(maximum);
                auto* dialog = new QDialog(parent);
                QObject::connect(dialog, &QDialog::accepted, dialog, [this, entered] {
                    if (entered) *entered = names.takeFirst();
                });
                return dialog;
            });
        savedRunModal = dialogs.runModal;
        dialogs.runModal = [this](QDialog& dialog) {
            if (names.isEmpty()) return int(QDialog::Rejected);
            dialog.accept();
            return int(QDialog::Accepted);
        };
    }
    void TearDown() override
    {
        DialogFactory::instance().runModal = savedRunModal;
        DialogFactory::instance().remove(QLatin1String(DialogNames::TargetFilename));
        ArtLibraryHost::SetCurrent(nullptr);
        ArtLibraries::closeAll();
        theApp.layers = savedLayers;
        WidgetsSandbox::TearDown();
    }

    template<class T> T* Child(ArtBrowser& dock, const char* name)
    {
        T* child = dock.findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(child) << name;
        return child;
    }
    QString Library(const QString& file, const QList<Graphic>& graphics)
    {
        const QString path = this->file(file);
        QDir().mkpath(QFileInfo(path).absolutePath());
        WriteLibrary(path, graphics);
        return path;
    }
    // Opens the libraries through the load button, each selected in turn.
    void Load(ArtBrowser& dock, const QStringList& paths)
    {
        chooser.replies << paths;
        Child<QPushButton>(dock, "pbLoadLibrary")->click();
    }
    QStringList Rows(ArtBrowser& dock, bool visibleOnly = false)
    {
        QStringList rows;
        QTreeWidget* tree = Child<QTreeWidget>(dock, "twLibs");
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (!visibleOnly || !tree->topLevelItem(i)->isHidden()) rows << tree->topLevelItem(i)->text(0);
        return rows;
    }
    QStringList Items(ArtBrowser& dock, bool visibleOnly = false)
    {
        QStringList items;
        QListWidget* list = Child<QListWidget>(dock, "lwContent");
        for (int i = 0; i < list->count(); ++i)
            if (!visibleOnly || !list->item(i)->isHidden()) items << list->item(i)->text();
        return items;
    }
    void SelectLibrary(ArtBrowser& dock, int row)
    {
        QTreeWidget* tree = Child<QTreeWidget>(dock, "twLibs");
        tree->clearSelection();
        tree->topLevelItem(row)->setSelected(true);
    }
    void SelectItems(ArtBrowser& dock, const QList<int>& rows)
    {
        // As a click and Ctrl+clicks do: the first becomes current.
        QListWidget* list = Child<QListWidget>(dock, "lwContent");
        list->clearSelection();
        if (!rows.isEmpty()) list->setCurrentRow(rows.first());
        for (int r : rows)
            list->item(r)->setSelected(true);
    }
    // The item-model records a drag from the graphics list carries.
    QMimeData* GraphicDrag(ArtBrowser& dock, const QList<int>& rows)
    {
        QListWidget* list = Child<QListWidget>(dock, "lwContent");
        QModelIndexList indexes;
        for (int r : rows)
            indexes << list->model()->index(r, 0);
        return list->model()->mimeData(indexes);
    }
    QPoint OnLibraryRow(ArtBrowser& dock, int row)
    {
        QTreeWidget* tree = Child<QTreeWidget>(dock, "twLibs");
        const QRect r = tree->visualItemRect(tree->topLevelItem(row));
        return tree->viewport()->mapTo(&dock, r.center());
    }
    QPoint OnList(ArtBrowser& dock)
    {
        QListWidget* list = Child<QListWidget>(dock, "lwContent");
        return list->mapTo(&dock, list->rect().center());
    }
    // Enter, move and drop at the point; whether the move was accepted.
    bool Drop(ArtBrowser& dock, QMimeData* data, const QPoint& at, Qt::DropAction action)
    {
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&dock, &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        move.setDropAction(action);
        QCoreApplication::sendEvent(&dock, &move);
        const bool accepted = move.isAccepted();
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        drop.setDropAction(action);
        QCoreApplication::sendEvent(&dock, &drop);
        lastDropAction = drop.dropAction();
        return accepted;
    }
    void Show(ArtBrowser& dock)
    {
        dock.resize(560, 440);
        dock.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dock));
    }

    Layer layers[32];
    QList<Layer*> savedLayers;
    ClashHost clash;
    RecordingHost host;
    QStringList names;
    QStringList prompts;
    Qt::DropAction lastDropAction = Qt::IgnoreAction;
    std::function<int(QDialog&)> savedRunModal;
};

} // namespace

TEST_F(ArtBrowserTest, TheFormStartsEmptyWithItsCommandsDisabled)
{
    ArtBrowser dock(host);
    EXPECT_EQ(dock.windowTitle(), QStringLiteral("Art Library"));
    EXPECT_TRUE(dock.acceptDrops());
    EXPECT_EQ(Child<QLineEdit>(dock, "leSearch")->placeholderText(), QStringLiteral("Search..."));
    EXPECT_EQ(Child<QSlider>(dock, "hsIconSize")->value(), 4);
    EXPECT_EQ(Child<QLabel>(dock, "lblIconSize")->text(), QStringLiteral("64 x 64"));
    for (const char* name :
        { "pbUnloadLibrary", "pbImportFromFile", "pbImportFromProject", "pbAddToProject", "pbDeleteGraphic" })
        EXPECT_FALSE(Child<QPushButton>(dock, name)->isEnabled()) << name;
    EXPECT_TRUE(Child<QPushButton>(dock, "pbLoadLibrary")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(dock, "pbDeleteLibrary")->isHidden());

    const struct
    {
        int position;
        int edge;
    } sizes[] = { { 0, 16 }, { 3, 48 }, { 8, 256 }, { 4, 64 } };
    for (const auto& s : sizes) {
        Child<QSlider>(dock, "hsIconSize")->setValue(s.position);
        EXPECT_EQ(Child<QLabel>(dock, "lblIconSize")->text(), QStringLiteral("%1 x %1").arg(s.edge));
        EXPECT_EQ(Child<QListWidget>(dock, "lwContent")->iconSize(), QSize(s.edge, s.edge));
    }
}

TEST_F(ArtBrowserTest, OpeningLibrariesGivesOneRowAPathAndKeepsTheListForTheNextStart)
{
    const QString shapesA = Library("a/Shapes.kxart", { Named("Item 10"), Named("Item 2") });
    const QString shapesB = Library("b/Shapes.kxart", { Named("Star") });
    const QString logos = Library("Logos.kxart", { Named("Logo") });
    {
        ArtBrowser dock(host);
        Load(dock, { shapesA });
        Load(dock, { shapesA });
        EXPECT_EQ(Rows(dock), (QStringList { "Shapes" })) << "the same path opened twice";
        EXPECT_EQ(prefs.LastArtLibraryPath, QFileInfo(shapesA).absolutePath());
        EXPECT_EQ(Items(dock), (QStringList { "Item 2", "Item 10" })) << "numbers sort by value";
        EXPECT_TRUE(Child<QListWidget>(dock, "lwContent")->selectedItems().isEmpty())
            << "a Delete right after opening must not find every graphic selected";
        EXPECT_FALSE(Child<QPushButton>(dock, "pbDeleteGraphic")->isEnabled());
        EXPECT_TRUE(Child<QPushButton>(dock, "pbUnloadLibrary")->isEnabled());
        Load(dock, { logos, shapesB });
        EXPECT_EQ(Rows(dock), (QStringList { "Logos", "Shapes", "Shapes" }));
        EXPECT_EQ(dock.currentLibrary()->Path(), shapesB);
        EXPECT_EQ(Child<QTreeWidget>(dock, "twLibs")->topLevelItem(0)->toolTip(0), logos);
        dock.StoreLibraryList();
        EXPECT_EQ(prefs.ArtLibraries.size(), 3);
        EXPECT_TRUE(prefs.ArtLibraries.contains(shapesA) && prefs.ArtLibraries.contains(shapesB));
    }
    // The next start: the preference opens them again, missing files skipped.
    ArtLibraries::closeAll();
    prefs.ArtLibraries << file("gone.kxart");
    ArtBrowser dock(host);
    dock.ReloadLibraries();
    EXPECT_EQ(Rows(dock), (QStringList { "Logos", "Shapes", "Shapes" }));
    EXPECT_EQ(dock.currentLibrary(), nullptr) << "reopened rows are not selected";
    EXPECT_TRUE(Items(dock).isEmpty());

    // Unload closes the selected one and writes nothing.
    SelectLibrary(dock, 0);
    EXPECT_EQ(Items(dock), (QStringList { "Logo" }));
    Child<QPushButton>(dock, "pbUnloadLibrary")->click();
    EXPECT_EQ(Rows(dock), (QStringList { "Shapes", "Shapes" }));
    EXPECT_EQ(ArtLibraries::count(), 2);
    EXPECT_TRUE(Items(dock).isEmpty());
    EXPECT_EQ(dock.currentLibrary(), nullptr);
}

TEST_F(ArtBrowserTest, ANewLibraryIsCreatedSelectedAndAnOpenPathIsLeftAlone)
{
    ArtBrowser dock(host);
    const QString path = file("New.kxart");
    chooser.replies << QStringList { path };
    Child<QPushButton>(dock, "pbNewLibrary")->click();
    ASSERT_EQ(chooser.requests.size(), 1);
    EXPECT_EQ(chooser.requests.first().title, QStringLiteral("Create new Library"));
    EXPECT_EQ(QFileInfo(path).size(), 8);
    EXPECT_EQ(Rows(dock), (QStringList { "New" }));
    ASSERT_NE(dock.currentLibrary(), nullptr);
    EXPECT_EQ(dock.currentLibrary()->Path(), path);
    // Chosen again while open: nothing is replaced.
    chooser.replies << QStringList { path };
    Child<QPushButton>(dock, "pbNewLibrary")->click();
    EXPECT_EQ(Rows(dock), (QStringList { "New" }));
    EXPECT_EQ(ArtLibraries::count(), 1);
}

TEST_F(ArtBrowserTest, SearchShowsMatchingGraphicsAndHidesLibrariesWithoutOne)
{
    const QString stars
        = Library("Stars.kxart", { Named("Star 2"), Named("STARS"), Named("Big star"), Named("Moon") });
    const QString plain = Library("Plain.kxart", { Named("Circle") });
    const QString empty = Library("Empty.kxart", {});
    ArtBrowser dock(host);
    Load(dock, { plain, empty, stars });
    ASSERT_EQ(Rows(dock), (QStringList { "Empty", "Plain", "Stars" }));
    QLineEdit* search = Child<QLineEdit>(dock, "leSearch");
    search->setText(QStringLiteral("star"));
    EXPECT_EQ(Items(dock, true), (QStringList { "Big star", "Star 2", "STARS" }));
    EXPECT_EQ(Rows(dock, true), (QStringList { "Stars" }));
    search->clear();
    EXPECT_EQ(Items(dock, true), (QStringList { "Big star", "Moon", "Star 2", "STARS" }));
    EXPECT_EQ(Rows(dock, true), (QStringList { "Plain", "Stars" })) << "an empty library stays hidden";
    // The current library loses its row and all its graphics from view; the
    // one selected next shows only its matches.
    search->setText(QStringLiteral("CIR"));
    EXPECT_EQ(Rows(dock, true), (QStringList { "Plain" }));
    EXPECT_TRUE(Items(dock, true).isEmpty());
    EXPECT_EQ(Items(dock).size(), 4);
    SelectLibrary(dock, 1);
    EXPECT_EQ(Items(dock, true), (QStringList { "Circle" }));
}

TEST_F(ArtBrowserTest, ItemsShowThumbnailsAndAnEscapedToolTip)
{
    Graphic odd = Named("<b>Bold</b> & co");
    Graphic broken = Named("Broken");
    broken.thumbnail = "not a picture";
    const QString path = Library("Odd.kxart", { odd, broken });
    ArtBrowser dock(host);
    Load(dock, { path });
    QListWidget* list = Child<QListWidget>(dock, "lwContent");
    ASSERT_EQ(list->count(), 2);
    const QString tip = list->item(0)->toolTip();
    EXPECT_TRUE(tip.startsWith(QStringLiteral("<img src=\"data:image/png;base64,"))) << tip.toStdString();
    EXPECT_TRUE(tip.endsWith(QStringLiteral("<br>&lt;b&gt;Bold&lt;/b&gt; &amp; co - 10.00 x 20.00")))
        << tip.toStdString();
    EXPECT_FALSE(list->item(0)->icon().isNull());
    // Bytes that are no picture show the ban mark rather than nothing.
    const QImage ban(QStringLiteral(":/res/icons/ban-128.png"));
    ASSERT_FALSE(ban.isNull());
    EXPECT_FALSE(list->item(1)->icon().isNull());
    SelectItems(dock, { 1 });
    EXPECT_EQ(Child<QLabel>(dock, "lblGraphicInfo")->text(), QStringLiteral("Broken - 10mm x 20mm"));
    EXPECT_TRUE(Child<QPushButton>(dock, "pbAddToProject")->isEnabled());
}

TEST_F(ArtBrowserTest, AddingToTheProjectPastesTheGraphicsShapes)
{
    const QString path = Library("Lib.kxart", { Named("A"), Named("B") });
    ArtBrowser dock(host);
    Load(dock, { path });
    SelectItems(dock, { 1 });
    Child<QPushButton>(dock, "pbAddToProject")->click();
    QListWidget* list = Child<QListWidget>(dock, "lwContent");
    emit list->itemDoubleClicked(list->item(1));
    EXPECT_EQ(host.pasted, (QList<QByteArray> { "<shapes name=\"B\"/>", "<shapes name=\"B\"/>" }));

    // A drag from the list carries the same shapes to the design view.
    std::unique_ptr<QMimeData> drag(GraphicDrag(dock, { 0 }));
    QByteArray shapes;
    EXPECT_TRUE(dock.IsGraphicList(list));
    EXPECT_FALSE(dock.IsGraphicList(&dock));
    ASSERT_TRUE(dock.DraggedShapeData(drag.get(), shapes));
    EXPECT_EQ(shapes, "<shapes name=\"A\"/>");
}

TEST_F(ArtBrowserTest, AddingTheSelectionAsksAboutATakenNameAndReportsFailures)
{
    const QString path = Library("Lib.kxart", { Named("Item 2") });
    ArtBrowser dock(host);
    Load(dock, { path });
    RectShape square;
    square.SetSize(Point2(10, 10));
    square.UpdateBounds(0);
    host.selection = { &square };
    dock.SetSelectionAvailable(true);
    QPushButton* add = Child<QPushButton>(dock, "pbImportFromProject");
    ASSERT_TRUE(add->isEnabled());

    // "item 2" is the name in use: No keeps the old one.
    messages.reply = 1;
    names << QStringLiteral("item 2");
    add->click();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts.first().startsWith(QStringLiteral("Enter a name for your graphic|")))
        << prompts.first().toStdString();
    EXPECT_TRUE(prompts.first().endsWith(QStringLiteral("|56")));
    ASSERT_EQ(messages.asked.size(), 1);
    EXPECT_EQ(messages.asked.first().title, QStringLiteral("Entry already exists"));
    EXPECT_EQ(dock.currentLibrary()->Entries().first().name, QStringLiteral("Item 2"));
    // Yes replaces it, and the file holds the new graphic.
    messages.reply = 0;
    names << QStringLiteral("item 2");
    add->click();
    EXPECT_EQ(Items(dock), (QStringList { "item 2" }));
    EXPECT_TRUE(dock.currentLibrary()->Pending().isEmpty()) << "written at once";
    ArtLibrary reread;
    ASSERT_TRUE(reread.Load(path));
    ASSERT_EQ(reread.Count(), 1);
    EXPECT_EQ(reread.Entries().first().name, QStringLiteral("item 2"));

    // A failed write is reported, naming the file; the graphic waits in memory.
    messages.asked.clear();
    // The new file cannot be made: a folder stands in its way.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Lib.kxart.new")));
    names << QStringLiteral("Second");
    add->click();
    ASSERT_EQ(messages.asked.size(), 1);
    EXPECT_EQ(messages.asked.first().title, QStringLiteral("Art Library Not Saved"));
    EXPECT_TRUE(messages.asked.first().text.contains(QDir::toNativeSeparators(path)));
    EXPECT_EQ(dock.currentLibrary()->Pending().size(), 1);
    EXPECT_EQ(Items(dock), (QStringList { "item 2", "Second" }));

    // Nothing selected in the design: the add fails with its message.
    ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("Lib.kxart.new")));
    host.selection.clear();
    messages.asked.clear();
    names << QStringLiteral("Third");
    add->click();
    ASSERT_EQ(messages.asked.size(), 1);
    EXPECT_EQ(messages.asked.first().title, QStringLiteral("Could not update library"));
    // Cancelling the prompt does nothing.
    messages.asked.clear();
    add->click();
    EXPECT_TRUE(messages.asked.isEmpty());
}

TEST_F(ArtBrowserTest, DeletingRemovesExactlyTheSelectedGraphics)
{
    const QString path = Library("Lib.kxart", { Named("A"), Named("B"), Named("C"), Named("D"), Named("E") });
    ArtBrowser dock(host);
    Load(dock, { path });
    Qt::KeyboardModifiers held = Qt::NoModifier;
    dock.keyboardModifiers = [&held] { return held; };
    QPushButton* remove = Child<QPushButton>(dock, "pbDeleteGraphic");

    // One item: its name in the question; No keeps it.
    SelectItems(dock, { 1 });
    messages.reply = 1;
    remove->click();
    ASSERT_EQ(messages.asked.size(), 1);
    EXPECT_EQ(messages.asked.first().title, QStringLiteral("Delete Graphic?"));
    EXPECT_EQ(
        messages.asked.first().text, QStringLiteral("Are you sure you want to delete 'B' from the library?"));
    EXPECT_EQ(Items(dock).size(), 5);

    // Three items with Ctrl held: nothing asked, exactly those three go.
    messages.asked.clear();
    held = Qt::ControlModifier;
    SelectItems(dock, { 0, 2, 4 });
    remove->click();
    EXPECT_TRUE(messages.asked.isEmpty());
    EXPECT_EQ(Items(dock), (QStringList { "B", "D" }));
    ArtLibrary reread;
    ASSERT_TRUE(reread.Load(path));
    EXPECT_EQ(reread.Count(), 2);
    EXPECT_EQ(reread.Entries()[1].name, QStringLiteral("D"));

    // A library whose file cannot be written keeps its graphics listed.
    ASSERT_TRUE(QFile::remove(path));
    SelectItems(dock, { 0 });
    remove->click();
    EXPECT_EQ(Items(dock), (QStringList { "B", "D" }));
    EXPECT_EQ(dock.currentLibrary()->Count(), 2);
    ASSERT_EQ(messages.asked.size(), 1);
    EXPECT_EQ(messages.asked.first().title, QStringLiteral("Could not update library"));
}

TEST_F(ArtBrowserTest, RenamingMovesTheGraphicToItsPlaceAndACaseChangeDoesNothing)
{
    const QString path = Library("Lib.kxart", { Named("Apple"), Named("Logo"), Named("Zebra") });
    ArtBrowser dock(host);
    Load(dock, { path });
    QListWidget* list = Child<QListWidget>(dock, "lwContent");
    names << QStringLiteral("LOGO");
    dock.RenameGraphic(list->item(1));
    EXPECT_EQ(Items(dock), (QStringList { "Apple", "Logo", "Zebra" }));
    names << QStringLiteral("Aardvark");
    dock.RenameGraphic(list->item(1));
    EXPECT_EQ(Items(dock), (QStringList { "Aardvark", "Apple", "Zebra" }));
    EXPECT_EQ(list->currentRow(), 0);
    ArtLibrary reread;
    ASSERT_TRUE(reread.Load(path));
    EXPECT_EQ(reread.Entries().first().name, QStringLiteral("Aardvark"));
}

TEST_F(ArtBrowserTest, GraphicsDroppedOnAnotherLibraryAreCopiedOrMoved)
{
    const QString first = Library("First.kxart", { Named("A"), Named("B") });
    const QString second = Library("Second.kxart", { Named("C") });
    ArtBrowser dock(host);
    QObject* source = nullptr;
    dock.dragSource = [&source](const QDropEvent*) { return source; };
    Load(dock, { second, first });
    Show(dock);
    QListWidget* list = Child<QListWidget>(dock, "lwContent");
    source = list;
    ASSERT_EQ(dock.currentLibrary()->Path(), first);

    // Onto its own library's row: refused.
    std::unique_ptr<QMimeData> dragA(GraphicDrag(dock, { 0 }));
    EXPECT_FALSE(Drop(dock, dragA.get(), OnLibraryRow(dock, 0), Qt::CopyAction));
    EXPECT_EQ(ArtLibraries::at(1)->Count(), 1);
    // From somewhere else than the list: refused.
    source = &dock;
    EXPECT_FALSE(Drop(dock, dragA.get(), OnLibraryRow(dock, 1), Qt::CopyAction));
    source = list;
    // Onto the other library: copied, the first keeps it.
    EXPECT_TRUE(Drop(dock, dragA.get(), OnLibraryRow(dock, 1), Qt::CopyAction));
    EXPECT_EQ(ArtLibraries::at(1)->Count(), 2);
    EXPECT_EQ(Items(dock), (QStringList { "A", "B" }));
    // A move takes it out of the first, and the list is told copy so that
    // it removes nothing of its own.
    std::unique_ptr<QMimeData> dragB(GraphicDrag(dock, { 1 }));
    EXPECT_TRUE(Drop(dock, dragB.get(), OnLibraryRow(dock, 1), Qt::MoveAction));
    EXPECT_EQ(lastDropAction, Qt::CopyAction);
    EXPECT_EQ(Items(dock), (QStringList { "A" }));
    ArtLibrary reread;
    ASSERT_TRUE(reread.Load(second));
    EXPECT_EQ(reread.Count(), 3);
    ASSERT_TRUE(reread.Load(first));
    EXPECT_EQ(reread.Count(), 1);
    EXPECT_EQ(Child<QTreeWidget>(dock, "twLibs")->topLevelItem(1)->background(0).style(), Qt::NoBrush)
        << "the highlight is gone after the drop";
}

TEST_F(ArtBrowserTest, LibraryFilesDropOnTheTreeAndDesignFilesOnTheList)
{
    const QString upper = Library("Caps.KXART", { Named("A") });
    QFile svg(file("drawing.svg"));
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    svg.close();
    const QString target = Library("Target.kxart", {});
    ArtBrowser dock(host);
    Load(dock, { target });
    Show(dock);
    const auto urls = [](const QStringList& paths) {
        auto* data = new QMimeData;
        QList<QUrl> list;
        for (const QString& p : paths)
            list << QUrl::fromLocalFile(p);
        data->setUrls(list);
        return std::unique_ptr<QMimeData>(data);
    };
    // On the list: the library file is ignored, the design imported.
    auto both = urls({ upper, svg.fileName() });
    EXPECT_TRUE(Drop(dock, both.get(), OnList(dock), Qt::CopyAction));
    EXPECT_EQ(Rows(dock), (QStringList { "Target" }));
    EXPECT_EQ(clash.imports, (QStringList { svg.fileName() }));
    EXPECT_EQ(Items(dock), (QStringList { "drawing" }));
    // On the tree: the library opens (capital extension), the SVG is ignored.
    EXPECT_TRUE(Drop(dock, both.get(), OnLibraryRow(dock, 0), Qt::CopyAction));
    EXPECT_EQ(Rows(dock), (QStringList { "Caps", "Target" }));
    EXPECT_EQ(clash.imports.size(), 1);
    EXPECT_EQ(dock.currentLibrary()->Path(), upper);
    savePicture(&dock, "ArtBrowser.png");
}

// The import runs the event loop after each file: a click on Unload then
// waits for the import, which keeps its library and takes every file.
TEST_F(ArtBrowserTest, AnUnloadClickedDuringAnImportWaitsForIt)
{
    const QString target = Library("Target.kxart", {});
    ArtBrowser dock(host);
    Load(dock, { target });
    Show(dock);
    QStringList designs;
    for (int i = 0; i < 3; ++i) {
        QFile svg(file(QStringLiteral("drawing%1.svg").arg(i)));
        ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
        svg.write("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
        designs << svg.fileName();
    }
    chooser.replies << designs;
    auto* unload = Child<QPushButton>(dock, "pbUnloadLibrary");
    ASSERT_TRUE(unload->isEnabled());
    QTimer::singleShot(0, &dock, [unload] { QTest::mouseClick(unload, Qt::LeftButton); });
    Child<QPushButton>(dock, "pbImportFromFile")->click();
    EXPECT_EQ(clash.imports, designs);
    EXPECT_EQ(Rows(dock), (QStringList { "Target" }));
    EXPECT_EQ(Items(dock).size(), 3);
}
