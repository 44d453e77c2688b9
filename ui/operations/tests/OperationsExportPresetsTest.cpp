/*
 * Checks the preset box of the export panel against a preset file in the test's settings folder:
 * which entries it lists, how the chosen entry and the typed template follow each other, and what
 * saving, renaming and deleting leave in the file. The panel's name prompt is replaced by a queue
 * of answers, so the actions run without a user, and its questions and errors go to the recorded
 * messages. One test uses the preset store without a panel, to cover odd file contents. Files that
 * should be read at the start have to be written before their reader is created or populated.
 */
#include "OperationsExportTestSupport.h"

#include "ui/operations/OperationsExportPresets.h"
#include "ui/operations/widgets/OperationsExport.h"
#include "ui_OperationsExport.h"

#include <QAction>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The export panel over two operations with different tools; the preset
// name prompt answers from a queue (an empty queue cancels).
class ExportPresetsTest : public OperationsExportTest
{
protected:
    void SetUp() override
    {
        OperationsExportTest::SetUp();
        // Different tools put the two operations in separate sequences, so a template with {seq}
        // gives two files.
        addOperationWithTool("A", "T1");
        addOperationWithTool("B", "T2");
    }

    OperationsExport& openPanel()
    {
        panel = std::make_unique<OperationsExport>([this](JobSink& sink) { return runner(sink); });
        // Set after construction, which is early enough because the prompt is needed only when
        // Save or Rename is triggered.
        panel->askText = [this](const QString& title, const QString& label, const QString& text, bool* ok) {
            // The prompt is recorded even if it is then cancelled. Each one answered takes a name
            // off the queue, so a test queues a single name before each trigger.
            prompts.append(title + "|" + label + "|" + text);
            *ok = !names.isEmpty();
            return names.isEmpty() ? QString() : names.takeFirst();
        };
        return *panel;
    }

    QString presetFile() const
    {
        return QDir(settings.path()).filePath("presets/operations_export_presets.kxmt");
    }
    // QFile does not create folders, hence the mkpath. A failed ASSERT here leaves only this
    // helper; the calling test goes on.
    void writePresetFile(const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(presetFile()).absolutePath());
        QFile file(presetFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QJsonObject presetObject() const { return QJsonDocument::fromJson(readAll(presetFile())).object(); }

    // Save, Rename, Delete.
    QString actions() const
    {
        // One digit for each action, in the order above: "100" means that the template can be
        // saved as a new preset, "011" that a user preset is selected, "000" that nothing can be
        // done.
        const Ui::OperationsExport& f = *panel->ui;
        QString out;
        for (QAction* a : { f.actionPreset_Save, f.actionPreset_Rename, f.actionPreset_Delete })
            out += a->isEnabled() ? "1" : "0";
        return out;
    }
    QComboBox* box() const { return panel->ui->cbPreset; }
    QString format() const { return panel->ui->leFormatString->text(); }
    // Gives the first exact match or -1. Built-ins come first in the box, so for a title used
    // twice this finds the built-in; the user's entry is found through its data instead.
    int entryTitled(const QString& text) const { return box()->findText(text); }
    QStringList appliedFiles() const { return panel->fileGroups().keys(); }

    std::unique_ptr<OperationsExport> panel;
    QStringList names;
    QStringList prompts;
};

} // namespace

TEST_F(ExportPresetsTest, TheBoxListsTheBuiltInsAndTheUsersPresets)
{
    // The file has "Mine" before "Another", while the box lists them by name. The extra member
    // must not disturb the reading.
    writePresetFile(R"({"Mine": {"name": "Mine", "format": "mine.{ext}", "note": "kept"},
                        "Another": {"name": "Another", "format": "a.gc"}})");
    openPanel();
    QStringList texts;
    for (int i = 0; i < box()->count(); ++i)
        texts.append(box()->itemText(i));
    EXPECT_EQ(texts,
        QStringList({ "", "-----Built-In Presets-----", "Single File", "Sequences", "Operations", "Tools",
            "Project - Sequence", "Project - Named Operation", "Project - Indexed Tool",
            "Project - Build / Sequence - Tool", "Project / Build / Sequence - Tool",
            "-------User Presets-------", "Another", "Mine" }));
    // An entry's data tells its kind: none for the blank one, false for a header, the position
    // counted from 0 for a built-in ("Sequences" is the second, so 1), and the name for a user
    // preset.
    EXPECT_FALSE(box()->itemData(0).isValid());
    EXPECT_EQ(box()->itemData(1), QVariant(false));
    EXPECT_EQ(box()->itemData(3), QVariant(1));
    EXPECT_EQ(box()->itemData(13), QVariant(QString("Mine")));
    // With no template kept by the device the field starts on the first
    // built-in, so that the panel opens with files to write.
    EXPECT_EQ(format(), "file.{ext}");
    EXPECT_EQ(box()->currentIndex(), entryTitled("Single File"));
    EXPECT_EQ(actions(), "100");
}

TEST_F(ExportPresetsTest, ChoosingAndTypingSelectTheMatchingEntry)
{
    openPanel();
    // Choosing an entry applies its template without the timer, unlike typing below.
    box()->setCurrentIndex(entryTitled("Sequences"));
    EXPECT_EQ(format(), "Step {seq} - Tool {tool} {tool name}.{ext}");
    EXPECT_EQ(appliedFiles(), QStringList({ "Step 1 - Tool 1 T1.gc", "Step 2 - Tool 2 T2.gc" })); // at once
    EXPECT_EQ(actions(), "100");

    // Typing a preset's template selects it without applying it again.
    panel->ui->leFormatString->setText("file.{ext}");
    EXPECT_EQ(box()->currentText(), "Single File");
    EXPECT_EQ(appliedFiles(), QStringList({ "Step 1 - Tool 1 T1.gc", "Step 2 - Tool 2 T2.gc" }));
    EXPECT_EQ(actions(), "100");
    // No preset has this template, so the box falls back to the blank entry while Save stays on.
    panel->ui->leFormatString->setText("file.{ext}x");
    EXPECT_EQ(box()->currentIndex(), 0);
    EXPECT_EQ(actions(), "100");

    // A header or the blank entry leaves the template and switches all off.
    for (const char* header : { "-----Built-In Presets-----", "-------User Presets-------" }) {
        box()->setCurrentIndex(entryTitled(header));
        EXPECT_EQ(format(), "file.{ext}x");
        EXPECT_EQ(actions(), "000") << header;
    }
}

TEST_F(ExportPresetsTest, SavingRenamingAndDeletingKeepTheFile)
{
    openPanel();
    // No preset matches this template, so the prompt proposes the template itself as the name.
    panel->ui->leFormatString->setText("{op name}.gc");
    names = QStringList { "Mine" };
    panel->ui->actionPreset_Save->trigger();
    EXPECT_EQ(prompts.last(), "Save Preset|Preset Name|{op name}.gc");
    EXPECT_EQ(presetObject(),
        QJsonDocument::fromJson(R"({"Mine": {"name": "Mine", "format": "{op name}.gc"}})").object());
    EXPECT_EQ(box()->currentText(), "Mine");
    EXPECT_EQ(actions(), "011");
    {
        // Every panel reads the presets back from the file.
        OperationsExport other([](JobSink&) { return false; });
        const int mine = other.ui->cbPreset->findData(QString("Mine"));
        ASSERT_GT(mine, 0);
        other.ui->cbPreset->setCurrentIndex(mine);
        EXPECT_EQ(other.ui->leFormatString->text(), "{op name}.gc");
    }

    // A taken name, or renaming to the same name, changes nothing.
    const QByteArray before = readAll(presetFile());
    // Save is off while "Mine" is selected, and triggering a disabled action does nothing. Another
    // template switches it on again, so that the taken name is really tried.
    panel->ui->leFormatString->setText("{op name}-2.gc");
    EXPECT_EQ(actions(), "100");
    names = QStringList { "Mine" };
    panel->ui->actionPreset_Save->trigger();
    // Back to the user preset, as Rename is available only there.
    box()->setCurrentIndex(box()->findData(QString("Mine")));
    names = QStringList { "Mine" };
    panel->ui->actionPreset_Rename->trigger();
    ASSERT_EQ(messages.requests.size(), 2);
    for (const MessageRequest& request : messages.requests) {
        EXPECT_EQ(request.title, "Save Operations Export Preset");
        EXPECT_EQ(request.text, "A preset named \"Mine\" already exists");
    }
    // Compared byte for byte, so rewriting the file with the same presets in another layout would
    // show.
    EXPECT_EQ(readAll(presetFile()), before);

    // A built-in's title is free for a user preset; the proposal is the title.
    messages.requests.clear();
    box()->setCurrentIndex(entryTitled("Sequences"));
    names = QStringList { "Sequences" };
    panel->ui->actionPreset_Save->trigger();
    EXPECT_EQ(prompts.last(), "Save Preset|Preset Name|Sequences");
    EXPECT_TRUE(messages.requests.isEmpty());
    // The user preset with a built-in's template is the one a typed template selects.
    panel->ui->leFormatString->setText("x");
    panel->ui->leFormatString->setText("Step {seq} - Tool {tool} {tool name}.{ext}");
    EXPECT_EQ(box()->currentData(), QVariant(QString("Sequences")));

    box()->setCurrentIndex(box()->findData(QString("Mine")));
    names = QStringList { "Renamed" };
    panel->ui->actionPreset_Rename->trigger();
    EXPECT_EQ(prompts.last(), "Rename Preset|Preset Name|Mine");
    EXPECT_EQ(box()->currentText(), "Renamed");
    // Renaming changes the key and the "name" member inside the object; the two have to stay
    // equal.
    EXPECT_EQ(presetObject().value("Renamed").toObject().value("name").toString(), "Renamed");
    EXPECT_FALSE(presetObject().contains("Mine"));

    // Cancelling the prompt does nothing.
    panel->ui->actionPreset_Rename->trigger();
    EXPECT_EQ(box()->currentText(), "Renamed");

    // Deleting asks first (No keeps it), then leaves the blank entry.
    messages.reply = 1;
    panel->ui->actionPreset_Delete->trigger();
    EXPECT_TRUE(presetObject().contains("Renamed"));
    EXPECT_EQ(messages.requests.last().title, "Delete Operations Export Preset");
    EXPECT_EQ(messages.requests.last().text, "Are you sure you want to delete the preset \"Renamed\"?");
    // The default button is No here, so pressing Enter does not delete the preset.
    EXPECT_EQ(messages.requests.last().defaultIndex, 1);
    messages.reply = 0;
    panel->ui->actionPreset_Delete->trigger();
    EXPECT_FALSE(presetObject().contains("Renamed"));
    EXPECT_EQ(box()->currentIndex(), 0);
    // Deleting removes the preset but not the template in the field, which can then be saved
    // again.
    EXPECT_EQ(format(), "{op name}.gc");
    EXPECT_EQ(actions(), "100");
}

TEST_F(ExportPresetsTest, OddFilesReadAsEmptyAndAreSavedAsAnObject)
{
    // An array, broken JSON and a bare number: none of them is an object, so there is nothing to
    // read presets from.
    for (const QByteArray& bytes : { QByteArray("[1, 2]"), QByteArray("{broken"), QByteArray("7") }) {
        writePresetFile(bytes);
        OperationsExportPresets presets(presetFile());
        presets.populate();
        EXPECT_TRUE(presets.userPresets().isEmpty()) << bytes.constData();
        // The blank entry, two headers and nine built-ins make 12. The user header is listed even
        // without user presets.
        EXPECT_EQ(presets.entries().size(), 12);
    }
    writePresetFile("[1, 2]");
    OperationsExportPresets presets(presetFile());
    presets.populate();
    // The array in the file is replaced by an object that holds just the new preset.
    EXPECT_EQ(presets.addUser("One", "one.gc"), OperationsExportPresets::Done);
    EXPECT_EQ(
        presetObject(), QJsonDocument::fromJson(R"({"One": {"name": "One", "format": "one.gc"}})").object());

    // Another reader sees the same presets, other members kept on rename.
    writePresetFile(R"({"One": {"name": "One", "format": "one.gc", "extra": 5}})");
    OperationsExportPresets again(presetFile());
    again.populate();
    EXPECT_EQ(again.rename("One", "Two"), OperationsExportPresets::Done);
    // Rename moves the whole object to the new key, so members the store does not know are not
    // lost.
    EXPECT_EQ(presetObject().value("Two").toObject().value("extra").toInt(), 5);
    EXPECT_EQ(again.formatOf(again.entryOfUser("Two")), "one.gc");
}

TEST_F(ExportPresetsTest, AFailedWriteIsShownAndTheFileIsLeftAsItWas)
{
    openPanel();
    // A folder in the file's place can be neither read nor replaced.
    ASSERT_TRUE(QDir().mkpath(presetFile()));
    panel->ui->leFormatString->setText("{op name}.gc");
    names = QStringList { "Mine" };
    panel->ui->actionPreset_Save->trigger();
    ASSERT_EQ(messages.requests.size(), 1);
    EXPECT_EQ(messages.requests[0].title, "Save Operations Export Preset");
    EXPECT_TRUE(messages.requests[0].text.contains(presetFile())) << messages.requests[0].text.toStdString();
    // A preset that could not be written is not kept in the box either, so the list does not
    // promise more than the file holds.
    EXPECT_EQ(box()->findData(QString("Mine")), -1);
    EXPECT_EQ(format(), "{op name}.gc");
    EXPECT_TRUE(QFileInfo(presetFile()).isDir());
}
