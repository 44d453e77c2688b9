// The PCB import window: its rows, notes and buttons, and what it keeps in
// the preferences.
#include "ui/imports/GerberImportWizard.h"
#include "app/Preferences.h"
#include "app/widgets/FileDialogs.h"
#include "core/AppContext.h"
#include "formats/pcb/GerberLayers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Fixture that lets the import window run against private state. The window reads preferences and
// workspace from the global `theApp` and saves through a static hook, so SetUp points the first at
// a member, sets a 300 x 200 workspace and swaps the hook for a counter; TearDown puts things
// back. Tests write small files into a temporary folder, open the window on them or on a job file
// that lists them, and drive its controls by object name. Each test gets a new fixture, so the
// folder is empty and `saves` is 0 at the start.
class PcbWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        theApp.preferences = &preferences;
        savedArea = theApp.workArea;
        theApp.workArea.viewSize = WorkArea::Size { 300, 200 };
        savedSave = GerberImportWizard::savePreferences;
        // Counts the saves instead of performing them, so a test can tell "saved once" from "not
        // saved". The function holds `this`, which is why TearDown has to replace it before the
        // fixture goes.
        GerberImportWizard::savePreferences = [this] { ++saves; };
    }
    void TearDown() override
    {
        // The preferences are a member of the fixture, so the global pointer must be cleared
        // before they are destroyed.
        theApp.preferences = nullptr;
        theApp.workArea = savedArea;
        GerberImportWizard::savePreferences = savedSave;
    }
    // The default content is a Gerber comment followed by the end-of-file command. It says nothing
    // about the layer, so whatever the window reports for such a file comes from its name or from
    // the job file. Folders in the name are created, and an existing file is overwritten.
    QString Write(const QString& name, const QByteArray& content = "G04 x*\nM02*\n")
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    // Writes a job file that lists `files`, whose paths are relative to the job's folder. With a
    // width of 0 the size block is left out altogether, which stands for a job that does not state
    // the board size.
    QString Job(const QString& name, const QJsonArray& files, double width = 0, double height = 0)
    {
        QJsonObject root { { "FilesAttributes", files } };
        if (width > 0)
            root.insert(
                "GeneralSpecs", QJsonObject { { "Size", QJsonObject { { "X", width }, { "Y", height } } } });
        return Write(name, QJsonDocument(root).toJson());
    }
    // Returns null without a failure when nothing matches, unlike a checked lookup; a wrong name
    // shows up only where the result is used.
    template<class T> static T* child(QWidget& w, const char* name)
    {
        return w.findChild<T*>(QString::fromLatin1(name));
    }
    // Found by its standard role, because its text is "Import" and not the usual one.
    static QPushButton* importButton(QWidget& w)
    {
        return child<QDialogButtonBox>(w, "buttonBox")->button(QDialogButtonBox::Ok);
    }

    QTemporaryDir dir;
    Preferences preferences;
    WorkArea savedArea;
    std::function<void()> savedSave;
    int saves = 0;
};

} // namespace

TEST_F(PcbWindowTest, MissingListedFilesAreDisabledRows)
{
    // Neither listed file is written, so both rows must come from the job file alone.
    const QString job = Job("board.gbrjob",
        QJsonArray { QJsonObject { { "Path", "top.gtl" } }, QJsonObject { { "Path", "bottom.gbl" } } });
    GerberImportWizard window({ job });
    EXPECT_EQ(window.windowTitle(), "Import PCB Files");
    auto* tree = child<QTreeWidget>(window, "twFiles");
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        QTreeWidgetItem* row = tree->topLevelItem(i);
        EXPECT_EQ(row->text(2), "File not found");
        EXPECT_TRUE(row->isDisabled());
        // Column 2 holds the layer chooser of a usable row. A missing file shows the message there
        // and gets no chooser.
        EXPECT_FALSE(tree->itemWidget(row, 2));
    }
    auto* notes = child<QLabel>(window, "lblNotes");
    EXPECT_EQ(notes->text(), "2 file(s) listed by the job file could not be found and will be skipped.");
    EXPECT_FALSE(notes->isHidden());
    EXPECT_EQ(importButton(window)->text(), "Import");
    // Missing rows do not count as something to import, so a list made up of them alone keeps the
    // button off.
    EXPECT_FALSE(importButton(window)->isEnabled());
    EXPECT_TRUE(window.filesToImport().isEmpty());
}

TEST_F(PcbWindowTest, InvertNeedsABoardOutline)
{
    GerberImportWizard window({ Write("a.gtl"), Write("a.gbl") });
    auto* invert = child<QCheckBox>(window, "cbInvert");
    EXPECT_FALSE(invert->isEnabled());
    EXPECT_EQ(invert->toolTip(), "Needs a board outline (Profile / Edge Cuts) file in the set");
    // The box is disabled but keeps its tick, so the user's choice is in force as soon as an
    // outline arrives.
    EXPECT_TRUE(invert->isChecked());
    EXPECT_TRUE(child<QCheckBox>(window, "cbFill")->isHidden());
    EXPECT_TRUE(child<QLabel>(window, "lblNotes")->isHidden());
    EXPECT_TRUE(importButton(window)->isEnabled());
    // The outline is recognised by its name, and adding it to an open window must refresh the
    // state of the box.
    window.addFiles({ Write("a-Edge_Cuts.gbr") });
    EXPECT_TRUE(invert->isEnabled());
    EXPECT_TRUE(invert->toolTip().startsWith("Adds a copy of the board outline"));
}

TEST_F(PcbWindowTest, NegativePolarityIsMarked)
{
    // The files must exist before the window opens, or their rows would be missing-file rows
    // instead.
    Write("top.gtl");
    Write("mask.gts");
    // The job gives the polarity but no function, so "Copper, Top" and "Solder Mask, Top" are
    // derived from the file names.
    const QString job = Job("board.gbrjob",
        QJsonArray { QJsonObject { { "Path", "top.gtl" }, { "FilePolarity", "Negative" } },
            QJsonObject { { "Path", "mask.gts" }, { "FilePolarity", "Positive" } } });
    GerberImportWizard window({ job });
    auto* tree = child<QTreeWidget>(window, "twFiles");
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* top = tree->topLevelItem(0);
    EXPECT_EQ(top->text(0), "top.gtl");
    // U+26A0 is the warning sign. It is appended to the layer text after two spaces and explained
    // by the tool tip of the same column.
    EXPECT_EQ(top->text(1), QStringLiteral("Copper, Top  ") + QChar(0x26A0));
    EXPECT_TRUE(top->toolTip(1).startsWith("This file declares negative polarity"));
    EXPECT_TRUE(top->toolTip(2).isEmpty());
    EXPECT_EQ(top->toolTip(0), QDir::cleanPath(dir.filePath("top.gtl")));
    EXPECT_EQ(tree->topLevelItem(1)->text(1), "Solder Mask, Top");
    EXPECT_TRUE(tree->topLevelItem(1)->toolTip(1).isEmpty());
}

TEST_F(PcbWindowTest, WarnsAboutABoardLargerThanTheWorkspace)
{
    // One side too long is enough for the warning: 120 exceeds 100 in width in the first case, and
    // in height in the second. 90 x 90 fits. The last two lack one of the sizes to compare, the
    // board's and then the workspace's, and so give no warning.
    const struct
    {
        double w, h;
        float areaW, areaH;
        const char* note;
    } cases[] = {
        { 120, 80, 100, 100,
            "The board is 120.0 x 80.0 mm, larger than the current workspace (100.0 x 100.0 mm)." },
        { 90, 120, 100, 100,
            "The board is 90.0 x 120.0 mm, larger than the current workspace (100.0 x 100.0 mm)." },
        { 90, 90, 100, 100, "" },
        { 0, 0, 100, 100, "" },
        { 120, 80, 0, 0, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        theApp.workArea.viewSize = WorkArea::Size { c.areaW, c.areaH };
        // Each round overwrites the same job file, so the window has to be built anew inside the
        // loop to read the new size.
        const QString job = Job("size.gbrjob", QJsonArray { QJsonObject { { "Path", "t.gtl" } } }, c.w, c.h);
        Write("t.gtl");
        GerberImportWizard window({ job });
        auto* notes = child<QLabel>(window, "lblNotes");
        EXPECT_EQ(notes->text(), QString::fromLatin1(c.note));
        EXPECT_EQ(notes->isHidden(), !*c.note);
    }
}

TEST_F(PcbWindowTest, LayersAreChosenPerRowAndRemembered)
{
    // The key is the layer's function and side, the value the layer index written as a string.
    preferences.GerberLayerMap = QJsonObject { { "Legend.Top", "3" } };
    GerberImportWizard window({ Write("a.gtl"), Write("a.gto"), Write("a.drl") });
    auto* tree = child<QTreeWidget>(window, "twFiles");
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    auto* copper = qobject_cast<QComboBox*>(tree->itemWidget(tree->topLevelItem(0), 2));
    auto* legend = qobject_cast<QComboBox*>(tree->itemWidget(tree->topLevelItem(1), 2));
    ASSERT_TRUE(copper && legend);
    EXPECT_EQ(copper->count(), 30);
    // Layers without a name show their index.
    EXPECT_EQ(copper->itemText(0), "00");
    EXPECT_EQ(copper->itemText(29), "29");
    EXPECT_FALSE(copper->itemIcon(5).isNull());
    // The remembered 3 takes precedence over the colour layer that the legend would get by
    // default.
    EXPECT_EQ(legend->currentIndex(), 3);
    const int copperDefault = copper->currentIndex();
    copper->setCurrentIndex(17);
    legend->setCurrentIndex(18);
    // A choice goes into the file set at once, not only when the window is accepted.
    EXPECT_EQ(window.fileSet().entries[0].layer, 17);

    // Reset goes back to the colour layers and leaves the memory alone.
    child<QPushButton>(window, "pbReset")->click();
    EXPECT_EQ(copper->currentIndex(), copperDefault);
    EXPECT_EQ(legend->currentIndex(), PcbFileSet::defaultLayer(window.fileSet().entries[1]));
    EXPECT_EQ(preferences.GerberLayerMap, (QJsonObject { { "Legend.Top", "3" } }));
    EXPECT_EQ(saves, 0);

    // A value that differs from the earlier 17 and from the remembered 3, so the 9 found below can
    // only come from this last choice.
    copper->setCurrentIndex(9);
    child<QCheckBox>(window, "cbInvert")->setChecked(false);
    importButton(window)->click();
    EXPECT_EQ(window.result(), int(QDialog::Accepted));
    // Accepting saves once, however many rows and boxes were changed.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(preferences.GerberLayerMap.value("Copper.Top").toString(), "9");
    EXPECT_FALSE(preferences.GerberInvertCopper);
    const QList<GerberFileEntry> files = window.filesToImport();
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files[0].layer, 9);

    // The next board opens with those layers.
    GerberImportWizard next({ Write("b/board.gtl") });
    // The new file has another name and folder. What it shares with the earlier one is its
    // function, top copper, and that is what the memory is keyed by.
    EXPECT_EQ(next.fileSet().entries[0].layer, 9);
    EXPECT_FALSE(child<QCheckBox>(next, "cbInvert")->isChecked());
}

TEST_F(PcbWindowTest, CancelChangesNoPreference)
{
    // A snapshot of all preferences, so that the comparison at the end also covers settings this
    // test does not touch.
    const QJsonObject before = preferences.ToJson();
    GerberImportWizard window({ Write("a.gtl"), Write("a.gko") });
    auto* tree = child<QTreeWidget>(window, "twFiles");
    // Both kinds of remembered choice are changed, a layer and the invert box, so that cancelling
    // has something to discard.
    qobject_cast<QComboBox*>(tree->itemWidget(tree->topLevelItem(0), 2))->setCurrentIndex(11);
    child<QCheckBox>(window, "cbInvert")->setChecked(false);
    child<QDialogButtonBox>(window, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(window.result(), int(QDialog::Rejected));
    EXPECT_EQ(saves, 0);
    // The version block is stamped on every write; everything else must match.
    QJsonObject after = preferences.ToJson();
    QJsonObject expected = before;
    after.remove("Version");
    expected.remove("Version");
    EXPECT_EQ(after, expected);
}

TEST_F(PcbWindowTest, RemovesTheSelectedRows)
{
    GerberImportWizard window({ Write("a.gtl"), Write("a.gto"), Write("a.gts"), Write("a.gko") });
    auto* tree = child<QTreeWidget>(window, "twFiles");
    auto* remove = child<QPushButton>(window, "pbRemove");
    EXPECT_FALSE(remove->isEnabled());
    // Rows 1 and 3 are not neighbours. Removing one shifts the other, so the check that exactly
    // a.gtl and a.gts remain, in that order, catches a wrong index.
    tree->topLevelItem(1)->setSelected(true);
    tree->topLevelItem(3)->setSelected(true);
    EXPECT_TRUE(remove->isEnabled());
    remove->click();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "a.gtl");
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "a.gts");
    EXPECT_FALSE(child<QCheckBox>(window, "cbInvert")->isEnabled()) << "the outline went";
    // A removed file is not barred: adding it again brings the row back.
    window.addFiles({ dir.filePath("a.gko") });
    EXPECT_EQ(tree->topLevelItemCount(), 3);
    tree->selectAll();
    remove->click();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    // Without rows there is nothing to reset or import, so both buttons go off.
    EXPECT_FALSE(child<QPushButton>(window, "pbReset")->isEnabled());
    EXPECT_FALSE(importButton(window)->isEnabled());
}

TEST_F(PcbWindowTest, Screenshot)
{
    // Smaller than the 120 x 80 mm board of the job, so the picture includes the workspace note.
    theApp.workArea.viewSize = WorkArea::Size { 100, 100 };
    Write("board-F_Cu.gbr");
    Write("board-B_Cu.gbr");
    Write("board-F_Silkscreen.gbr");
    Write("board-Edge_Cuts.gbr");
    Write("board.drl");
    // Covers the window's special rows in one picture: B_Cu is marked negative, and F_Mask is
    // listed but not written, so it shows as not found.
    const QString job = Job("board.gbrjob",
        QJsonArray { QJsonObject { { "Path", "board-F_Cu.gbr" }, { "FileFunction", "Copper,L1,Top" } },
            QJsonObject { { "Path", "board-B_Cu.gbr" }, { "FileFunction", "Copper,L2,Bot" },
                { "FilePolarity", "Negative" } },
            QJsonObject { { "Path", "board-F_Silkscreen.gbr" }, { "FileFunction", "Legend,Top" } },
            QJsonObject { { "Path", "board-Edge_Cuts.gbr" }, { "FileFunction", "Profile,NP" } },
            QJsonObject { { "Path", "board-F_Mask.gbr" }, { "FileFunction", "Soldermask,Top" } } },
        120, 80);
    GerberImportWizard window({ job });
    window.show();
    const QImage picture = window.grab().toImage();
    EXPECT_FALSE(picture.isNull());
    // The picture is written only when this variable names a folder; otherwise the test just
    // checks that the window can be drawn.
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(picture.save(QDir(folder).filePath("GerberImportWizard.png")));
    }
}

namespace {

// Answers the file chooser with prepared paths and keeps the request.
class AddFilesChooser : public FileDialogResponder
{
public:
    // An empty reply stands for a cancelled chooser. The request is kept in either case, so tests
    // can count how often the chooser was opened.
    QStringList answer(const FileDialogRequest& request) override
    {
        requests << request;
        return reply;
    }
    QList<FileDialogRequest> requests;
    QStringList reply;
};

} // namespace

TEST_F(PcbWindowTest, AddFilesAsksForPcbFilesAndRemembersTheFolder)
{
    preferences.LastImportPath = dir.path();
    GerberImportWizard window({ Write("a.gtl") });
    AddFilesChooser chooser;
    // The responder is a global pointer to a local object, so it must be cleared again before
    // `chooser` goes out of scope.
    SetFileDialogResponder(&chooser);
    // The files are written before the click, since the window takes up the chosen paths during
    // it.
    chooser.reply = QStringList { Write("more/b.gbl"), Write("more/c.gko") };
    child<QPushButton>(window, "pbAddFiles")->click();
    // A cancelled chooser changes nothing.
    chooser.reply.clear();
    child<QPushButton>(window, "pbAddFiles")->click();
    SetFileDialogResponder(nullptr);
    ASSERT_EQ(chooser.requests.size(), 2);
    EXPECT_EQ(chooser.requests[0].title, "Add PCB files");
    EXPECT_EQ(chooser.requests[0].mode, OpenFiles);
    EXPECT_EQ(chooser.requests[0].folder, dir.path());
    EXPECT_EQ(chooser.requests[0].filters.value(0),
        QStringLiteral("PCB files (%1)").arg(GerberImportWizard::fileFilterPatterns()));
    // One file from the start and two from the first chooser; the cancelled second one adds none.
    EXPECT_EQ(child<QTreeWidget>(window, "twFiles")->topLevelItemCount(), 3);
    // The folder of the chosen files replaces the old one, and the cancelled chooser leaves it in
    // place.
    EXPECT_EQ(QDir::cleanPath(preferences.LastImportPath), QDir::cleanPath(dir.filePath("more")));
    // c.gko brought the board outline that inverting needs.
    EXPECT_TRUE(child<QCheckBox>(window, "cbInvert")->isEnabled());
}
