// The controller settings editor over a protocol whose table and values the
// tests write: reading, the tree, edits, writing, the vendor warning,
// closing, files and backups.
#include "ui/device/widgets/MachineSettings.h"
#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/Protocol.h"
#include "app/BackupHandler.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/FileDialogs.h"
#include "core/AppContext.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/device/MachineSettingsFile.h"
#include "ui/device/widgets/CalibrateAxis.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A controller whose setting table and values the test holds.
class TableProtocol : public Protocol_Dummy
{
public:
    // Settings files carry this name, and a file is applied to the controller only when the two
    // are equal.
    QString GetName() override { return QStringLiteral("Custom GCode"); }
    bool HasFirmwareSettings() override { return true; }
    void ShowFirmwareSettings(FirmwareSettingsTable& out) override { out = table; }
    // The read is counted even when it fails. On failure the output is left untouched.
    bool ReadFirmwareSettings(FirmwareSettingValues& out) override
    {
        ++reads;
        if (!readOk) return false;
        out = values;
        return true;
    }
    // Records the write before deciding its outcome, so a refused write can be inspected too. An
    // accepted one is merged into values, so the next read returns it and settings that were not
    // sent keep their value.
    bool WriteFirmwareSettings(const FirmwareSettingValues& in) override
    {
        writes.append(in);
        if (!writeOk) return false;
        for (auto it = in.cbegin(); it != in.cend(); ++it)
            values.insert(it.key(), it.value());
        return true;
    }

    // Keeps the values it was asked about, so a test can check that the dialog passes on what the
    // controller reported. The map is empty until a test fills it, which means that no axis can be
    // calibrated.
    QMap<QString, quint16> GetCalibrationAxisMap(const FirmwareSettingValues& in) override
    {
        askedAxes << in;
        return axes;
    }
    // The result says that the mode is known; the mode itself comes from rotary.
    bool GetRotaryMode(bool& mode) override
    {
        mode = rotary;
        return true;
    }

    FirmwareSettingsTable table;
    FirmwareSettingValues values;
    QMap<QString, quint16> axes;
    QList<FirmwareSettingValues> askedAxes;
    bool rotary = false;
    bool readOk = true;
    bool writeOk = true;
    int reads = 0;
    QList<FirmwareSettingValues> writes;
};

// Notes the order of disconnecting and connecting, which is how the tests see a reconnect. The
// overload that takes a number changes the state but is not noted.
class FakeConnection : public Connection
{
public:
    int GetType() override { return 0; }
    bool IsConnected() override { return connected; }
    bool Connect(int) override { return connected = true; }
    void Connect() override
    {
        calls << "connect";
        connected = true;
    }
    void Disconnect() override
    {
        calls << "disconnect";
        connected = false;
    }
    int Send(const char*, int length) override { return length; }
    bool Receive(QByteArray&) override { return false; }
    bool ReadLine(QByteArray&) override { return false; }
    bool connected = false;
    QStringList calls;
};

class PathResponder : public FileDialogResponder
{
public:
    // An empty path gives an empty answer, as when the user cancels the dialog.
    QStringList answer(const FileDialogRequest& request) override
    {
        requests << request;
        return path.isEmpty() ? QStringList() : QStringList { path };
    }
    QString path;
    QList<FileDialogRequest> requests;
};

FirmwareSettingInfo Entry(int id, FirmwareSettingType type, const char* name, double min = 0, double max = 0)
{
    FirmwareSettingInfo e;
    e.id = id;
    e.type = type;
    e.name = QString::fromLatin1(name);
    e.minimum = min;
    e.maximum = max;
    return e;
}

class MachineSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMessageBoxResponder(&messages);
        SetFileDialogResponder(&files);
        ASSERT_TRUE(dir.isValid());
        oldSettingsDir = theApp.settingsDir;
        theApp.settingsDir = dir.path();
        theApp.preferences = &prefs;
        // Letters and digits only, so it can serve as the name of the backup folder.
        device.GUID = QStringLiteral("AbC123xyZ9");
        theApp.currentDevice = &device;
        theApp.connection = &connection;
        // The flag is static and outlives a dialog, so without a reset one test's accepted warning
        // would silence the next test's.
        MachineSettings::vendorWarningPending = true;
        FillProtocol();
    }
    // Fills table and values with deliberate mismatches. A test that has emptied either one calls
    // it again to get back to the starting point.
    void FillProtocol()
    {
        protocol.readOk = true;
        FirmwareSettingInfo choice = Entry(13, FST_Choice, "Report in inches");
        choice.options = { { 0, QStringLiteral("Off") }, { 1, QStringLiteral("On") } };
        FirmwareSettingInfo steps = Entry(100, FST_Decimal, "X steps/mm", 1, 1000);
        steps.decimals = 3;
        // Id 0xa0001 is 10 in the upper sixteen bits and 1 in the lower ones: a single bit of
        // setting 10. Group -2 is the vendor group, and group -1 is placed inside it. A group may
        // share its number with a setting, as 1 does here.
        protocol.table = {
            Entry(0, FST_Group, "General config"),
            Entry(10, FST_Integer, "Status report mask", 0, 3),
            Entry(0xa0000, FST_Bool, "Report position"),
            Entry(0xa0001, FST_Bool, "Report buffer"),
            choice,
            Entry(1, FST_Text, "Units"),
            Entry(7, FST_Bool, "Missing from the reply"),
            Entry(1, FST_Group, "Empty group"),
            Entry(-2, FST_Group, "Outputs setup"),
            Entry(-1, FST_Group, "Axes"),
            steps,
        };
        // Setting 10 reports 9 although its maximum is 3, and 13 reports 5, which is none of its
        // options. Setting 7 has no value, and 555 has no entry in the table.
        protocol.values = { { 10, 9 }, { 0xa0000, true }, { 0xa0001, false }, { 13, 5 },
            { 1, QStringLiteral("mm") }, { 100, 80.0 }, { 555, 1 } };
    }
    void TearDown() override
    {
        // The dialog goes first, while the protocol and the objects behind theApp still exist.
        dialog.reset();
        SetMessageBoxResponder(nullptr);
        SetFileDialogResponder(nullptr);
        theApp.settingsDir = oldSettingsDir;
        theApp.preferences = nullptr;
        theApp.currentDevice = nullptr;
        theApp.connection = nullptr;
        MachineSettings::vendorWarningPending = true;
    }
    // Opens the dialog as the main window does, up to the first read.
    void Open(bool withProtocol = true)
    {
        // The new dialog is built before the assignment destroys the previous one, so for a moment
        // both exist.
        dialog = std::make_unique<MachineSettings>();
        if (withProtocol) dialog->setProtocol(&protocol);
        // The first read is carried out from the event loop, so without this call the tree would
        // still be empty when the test looks at it.
        QApplication::processEvents();
    }
    // Gives null for an id that is not shown in the tree.
    PropertyTree::Property* Prop(int id) const { return dialog->property(id); }
    QString Status() const { return dialog->findChild<QLabel*>("lblStatus")->text(); }
    QPushButton* Button(const char* name) const { return dialog->findChild<QPushButton*>(name); }
    // The names sort by time, so the first is the oldest. A folder that does not exist gives an
    // empty list.
    QStringList Backups() const
    {
        return QDir(dir.filePath("backup/machine_settings/AbC123xyZ9"))
            .entryList({ "*.qnset" }, QDir::Files, QDir::Name);
    }

    RecordingMessageBoxResponder messages;
    PathResponder files;
    QTemporaryDir dir;
    QString oldSettingsDir;
    Preferences prefs;
    UserDeviceDef device;
    FakeConnection connection;
    TableProtocol protocol;
    std::unique_ptr<MachineSettings> dialog;
};

} // namespace

TEST_F(MachineSettingsTest, TheFirstReadBuildsTheTreeOfReportedSettings)
{
    Open();
    EXPECT_EQ(protocol.reads, 1);
    EXPECT_EQ(Status(), "Controller settings read successfully");
    for (const char* name : { "pbSave", "pbLoad", "pbLoadBackup" })
        EXPECT_TRUE(Button(name)->isEnabled()) << name;
    PropertyTree* tree = dialog->tree();
    // The table has four groups, but "Axes" sits inside the vendor group, which leaves three at
    // the top.
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "General config");
    // The five are 10, its two bits, 13 and the text setting 1.
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 5); // "Missing from the reply" and 555 are not shown
    EXPECT_EQ(tree->topLevelItem(1)->childCount(), 0); // a group without values stays
    QTreeWidgetItem* vendor = tree->topLevelItem(2);
    EXPECT_FALSE(vendor->isExpanded());
    ASSERT_EQ(vendor->childCount(), 1);
    EXPECT_EQ(vendor->child(0)->text(0), "Axes");
    EXPECT_EQ(vendor->child(0)->child(0), Prop(100));
    EXPECT_EQ(tree->attribute(Prop(100), "decimals").toInt(), 3);
    EXPECT_EQ(Prop(7), nullptr);
    EXPECT_EQ(tree->kind(Prop(1)), PropertyTree::Text);
    EXPECT_TRUE(tree->attribute(Prop(1), "readOnly").toBool());

    // Shown clamped or at the first choice, but the values stay the reported ones.
    EXPECT_EQ(tree->value(Prop(10)).toInt(), 3);
    EXPECT_EQ(tree->value(Prop(13)).toInt(), 0);
    EXPECT_EQ(dialog->currentValues().value(10).toInt(), 9);
    EXPECT_EQ(dialog->currentValues().value(13).toInt(), 5);
    // Setting 10 is shown as 3 and 13 as 0, yet neither counts as changed. If they did, a write
    // would alter settings the user never touched.
    EXPECT_TRUE(dialog->changedSettings().isEmpty());
    EXPECT_EQ(dialog->controllerValues(), protocol.values);
}

TEST_F(MachineSettingsTest, AReadWithoutSettingsLeavesTheFileButtonsOff)
{
    // Each case breaks the first read in one way. A reply without a table and one without values
    // give the same message, while a failed read has its own.
    const struct
    {
        const char* name;
        bool readOk;
        bool emptyTable;
        bool emptyValues;
        const char* status;
    } cases[] = {
        { "failed", false, false, false, "Communication with controller failed" },
        { "no table", true, true, false, "No controller settings returned" },
        { "no values", true, false, true, "No controller settings returned" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The protocol has to be changed before Open, because the read takes place inside it.
        protocol.readOk = c.readOk;
        if (c.emptyTable) protocol.table.clear();
        if (c.emptyValues) protocol.values.clear();
        Open();
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(dialog->tree()->topLevelItemCount(), 0);
        for (const char* name : { "pbSave", "pbLoad", "pbLoadBackup" })
            EXPECT_FALSE(Button(name)->isEnabled()) << name;
        // Reading and writing stay available, so the user can try again once the controller
        // answers.
        EXPECT_TRUE(Button("pbRead")->isEnabled());
        EXPECT_TRUE(Button("pbWrite")->isEnabled());
        // Puts back whatever this case took away, so the next one starts from a full protocol.
        FillProtocol();
    }
    // Without a protocol nothing is asked and nothing said.
    Open(false);
    EXPECT_EQ(Status(), "");
    EXPECT_FALSE(Button("pbLoad")->isEnabled());
}

TEST_F(MachineSettingsTest, EditsMarkTheirSettingAndWriteOnlyThemWithTheirWholeSetting)
{
    Open();
    PropertyTree* tree = dialog->tree();
    // Setting a value in the tree goes the same way as an edit by the user and marks the setting
    // as changed.
    tree->setValue(Prop(0xa0001), true);
    EXPECT_EQ(Status(), "Controller settings changed");
    tree->setValue(Prop(13), 1);
    EXPECT_EQ(dialog->currentValues().value(13).toInt(), 1);
    tree->setValue(Prop(1), QStringLiteral("inch")); // text settings are not edits
    // The ids come in ascending order, not in the order of the edits, so 13 stands before 0xa0001.
    EXPECT_EQ(dialog->changedSettings().keys(), (QList<int> { 13, 0xa0001 }));

    // Starts out connected, so the reconnect after the write shows up as a disconnect followed by
    // a connect.
    connection.connected = true;
    Button("pbWrite")->click();
    ASSERT_EQ(protocol.writes.size(), 1);
    // The edited bit belongs to setting 10, so that setting goes along. It is sent with the
    // reported 9 and not with the 3 the tree shows.
    EXPECT_EQ(protocol.writes[0], (FirmwareSettingValues { { 13, 1 }, { 0xa0001, true }, { 10, 9 } }));
    EXPECT_EQ(Status(), "Controller settings written successfully, reconnecting");
    EXPECT_TRUE(dialog->changedSettings().isEmpty());
    // After a successful write the new values count as the controller's own, so the next
    // comparison starts from them.
    EXPECT_EQ(dialog->controllerValues(), dialog->currentValues());
    EXPECT_EQ(connection.calls, (QStringList { "disconnect", "connect" }));

    // A plain setting goes alone; a refused write keeps the edit for a retry.
    tree->setValue(Prop(100), 250.5);
    protocol.writeOk = false;
    connection.calls.clear();
    Button("pbWrite")->click();
    // Setting 100 is no bit of another one, so nothing goes along with it.
    EXPECT_EQ(protocol.writes.last(), (FirmwareSettingValues { { 100, 250.5 } }));
    EXPECT_EQ(Status(), "Controller settings failed to write");
    EXPECT_EQ(dialog->changedSettings().keys(), QList<int> { 100 });
    EXPECT_TRUE(connection.calls.isEmpty());
    // The buttons must be usable again after a failed write, or the kept edit could not be
    // retried.
    for (const char* name : { "pbRead", "pbWrite", "pbSave" })
        EXPECT_TRUE(Button(name)->isEnabled()) << name;
}

TEST_F(MachineSettingsTest, WritingWithoutAProtocolWarns)
{
    Open(false);
    Button("pbWrite")->click();
    EXPECT_EQ(Status(), "Communication with controller failed");
    ASSERT_EQ(messages.requests.size(), 1);
    EXPECT_EQ(messages.requests[0].title, "Controller settings failed to write");
    EXPECT_EQ(messages.requests[0].text, "Communication with controller failed");
    // A single button: the message informs and offers no choice.
    EXPECT_EQ(messages.requests[0].buttons.size(), 1);
}

TEST_F(MachineSettingsTest, TheVendorWarningAsksUntilAcceptedOnce)
{
    Open();
    QTreeWidgetItem* vendor = dialog->tree()->topLevelItem(2);
    // The reply is the index of the button. 1 is also the default, so a hasty Enter declines.
    messages.reply = 1; // No
    vendor->setExpanded(true);
    ASSERT_EQ(messages.requests.size(), 1);
    EXPECT_EQ(messages.requests[0].title, "Safety warning");
    EXPECT_EQ(messages.requests[0].defaultIndex, 1);
    // Declining closes the group again and leaves the warning pending, so the next attempt asks
    // once more.
    EXPECT_FALSE(vendor->isExpanded());
    vendor->setExpanded(true);
    EXPECT_EQ(messages.requests.size(), 2);
    messages.reply = 0; // Yes
    vendor->setExpanded(true);
    EXPECT_TRUE(vendor->isExpanded());
    // Accepting clears the static flag, and with it the question for the dialogs that follow.
    EXPECT_FALSE(MachineSettings::vendorWarningPending);
    // Other groups never ask; a later dialog opens the vendor group at once.
    dialog->tree()->topLevelItem(0)->setExpanded(false);
    dialog->tree()->topLevelItem(0)->setExpanded(true);
    Open();
    EXPECT_TRUE(dialog->tree()->topLevelItem(2)->isExpanded());
    // Two refusals and one acceptance make three. Neither the other group nor the second dialog
    // added a question.
    EXPECT_EQ(messages.requests.size(), 3);
}

TEST_F(MachineSettingsTest, OkWithEditsAsksOnceAndAFailedWriteKeepsTheDialogOpen)
{
    Open();
    dialog->show();
    dialog->tree()->setValue(Prop(10), 2);
    protocol.writeOk = false;
    messages.reply = 0; // Yes, write
    // Yes leads to a write, and accept goes on to close the dialog only if that succeeds.
    // Otherwise the edits would be lost with it.
    dialog->accept();
    EXPECT_EQ(messages.requests.size(), 1);
    EXPECT_EQ(messages.requests[0].title, "Settings have changed");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Status(), "Controller settings failed to write");

    protocol.writeOk = true;
    dialog->accept();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(protocol.values.value(10).toInt(), 2);
    // Closing stores the size of the dialog in the preferences, from where a later dialog restores
    // it.
    EXPECT_GT(prefs.MachineSettingsSizeX, 0.0f);

    // No: closes without writing. Cancel never asks.
    Open();
    dialog->show();
    dialog->tree()->setValue(Prop(10), 1);
    messages.requests.clear();
    dialog->reject();
    EXPECT_TRUE(messages.requests.isEmpty());
    EXPECT_FALSE(dialog->isVisible());
    Open();
    dialog->show();
    dialog->tree()->setValue(Prop(10), 1);
    messages.reply = 1;
    // Earlier steps of this test have written already, so the count is compared with this starting
    // value and not with zero.
    const int writes = int(protocol.writes.size());
    dialog->accept();
    EXPECT_EQ(messages.requests.size(), 1);
    EXPECT_EQ(int(protocol.writes.size()), writes);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(MachineSettingsTest, BackupsKeepFiftyAndNeedControllerValuesAndAPlainGuid)
{
    const QString folder = dir.filePath("backup/machine_settings/AbC123xyZ9");
    // The folder is filled before the dialog opens. The names run from 20000110 to 20000159 and
    // sort before a backup made today.
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < 50; ++i) {
        QFile f(QDir(folder).filePath(QStringLiteral("200001%1_000000.qnset").arg(i + 10)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Open();
    dialog->tree()->setValue(Prop(10), 2);
    // Writing makes a backup first. Pruning takes the fifty files down to 49 and the new one
    // brings them back to fifty, so just 20000110 is gone.
    Button("pbWrite")->click();
    const QStringList names = Backups();
    ASSERT_EQ(names.size(), 50);
    EXPECT_EQ(names.first(), "20000111_000000.qnset");
    // The backup holds the controller's values, not the edit being written.
    QJsonObject root;
    ASSERT_TRUE(MachineSettingsFile::Read(QDir(folder).filePath(names.last()), root));
    EXPECT_EQ(root.value("Name").toString(), "Custom GCode");
    const QJsonArray settings = root.value("Settings").toArray();
    ASSERT_FALSE(settings.isEmpty());
    // Setting 10 is the first entry in the table that is not a group. Its 9 is what the controller
    // reported, while the edit was 2.
    EXPECT_EQ(settings[0].toObject().value("ID").toString(), "0xa");
    EXPECT_EQ(settings[0].toObject().value("Value").toInt(), 9);
}

TEST_F(MachineSettingsTest, NoBackupWithoutValuesOrWithAnUnsafeGuid)
{
    // Without a successful read there are no values, so there is nothing to back up and nothing to
    // write.
    protocol.readOk = false;
    Open();
    Button("pbWrite")->click();
    EXPECT_TRUE(Backups().isEmpty());
    EXPECT_TRUE(protocol.writes.isEmpty());

    protocol.readOk = true;
    // The second GUID would lead from backup/machine_settings two levels up, to a folder named
    // escape directly in the settings folder. That is why this place is checked at the end.
    for (const char* guid : { "", "../../escape", "a/b" }) {
        device.GUID = QString::fromLatin1(guid);
        Open();
        dialog->tree()->setValue(Prop(10), 2);
        Button("pbWrite")->click();
        EXPECT_FALSE(protocol.writes.isEmpty()) << guid; // the write goes on all the same
    }
    EXPECT_FALSE(QDir(dir.filePath("escape")).exists());
    EXPECT_TRUE(
        QDir(dir.filePath("backup/machine_settings")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(MachineSettingsTest, SaveAndLoadTurnOnlyDifferencesIntoEdits)
{
    Open();
    files.path = dir.filePath("saved.qnset");
    // The edit is made before saving, so the file holds 1 while the controller still holds 9.
    dialog->tree()->setValue(Prop(10), 1);
    Button("pbSave")->click();
    ASSERT_EQ(files.requests.size(), 1);
    EXPECT_EQ(files.requests[0].title, "Save Machine Settings");
    EXPECT_EQ(files.requests[0].filters, QStringList { "Machine Settings (*.qnset)" });
    EXPECT_EQ(files.requests[0].defaultSuffix, "qnset");
    // The folder of the chosen file is remembered and offered again when loading.
    EXPECT_EQ(prefs.LastMachineSettingsPath, dir.path());

    // Loading re-reads the controller, dropping the edit, then applies the file's difference.
    Button("pbLoad")->click();
    EXPECT_EQ(files.requests[1].title, "Load Machine Settings");
    EXPECT_EQ(files.requests[1].folder, dir.path());
    // One read came from opening the dialog and one from loading. The edit found afterwards comes
    // from the file, because the read has dropped the one made by hand.
    EXPECT_EQ(protocol.reads, 2);
    EXPECT_EQ(dialog->changedSettings().keys(), QList<int> { 10 });
    EXPECT_EQ(dialog->currentValues().value(10).toInt(), 1);
    EXPECT_EQ(Status(), "Controller settings changed");

    // A file equal to the controller marks nothing; OK then asks nothing.
    dialog->saveToFile(dir.filePath("same.qnset"), false, true);
    dialog->loadFromFile(dir.filePath("same.qnset"));
    EXPECT_TRUE(dialog->changedSettings().isEmpty());
    messages.requests.clear();
    dialog->accept();
    EXPECT_TRUE(messages.requests.isEmpty());
}

TEST_F(MachineSettingsTest, AFileOfAnotherOrNoNameChangesNothing)
{
    Open();
    dialog->tree()->setValue(Prop(10), 2);
    // The file's 0 differs from the edited 2 as well as from the reported 9, so it would be
    // noticed if it were applied.
    const QJsonArray settings { QJsonObject { { "ID", "0xa" }, { "Value", 0 }, { "Desc", "mask" } } };
    const QJsonObject other { { "Name", "Other" }, { "Settings", settings } };
    const QJsonObject unnamed { { "Settings", settings } };
    for (const QJsonObject& root : { other, unnamed }) {
        const QString path = dir.filePath("other.qnset");
        ASSERT_TRUE(MachineSettingsFile::Save(path, root));
        dialog->loadFromFile(path);
        // The name is checked before the controller is read again. A refused file therefore costs
        // no read, and the pending edit survives.
        EXPECT_EQ(protocol.reads, 1);
        EXPECT_EQ(dialog->currentValues().value(10).toInt(), 2);
        EXPECT_EQ(dialog->changedSettings().keys(), QList<int> { 10 });
    }
}

TEST_F(MachineSettingsTest, LoadFromBackupAppliesTheChosenBackup)
{
    Open();
    const QString path = dir.filePath("chosen.qnset");
    // A copy of the reported values with one difference, 40 instead of 80 for setting 100. Setting
    // 13 holds 5, which is no option, so it is saved as null and brings no edit when loaded.
    FirmwareSettingValues older = protocol.values;
    older.insert(100, 40.0);
    ASSERT_TRUE(
        MachineSettingsFile::Save(path, MachineSettingsFile::Build(protocol.table, older, "Custom GCode")));
    QString folder;
    // Takes the place of the dialog that lists the backups. It notes the folder it was offered and
    // returns the file to load.
    dialog->chooseBackup = [&](const BackupHandler& handler) {
        folder = handler.folder().absolutePath();
        return path;
    };
    Button("pbLoadBackup")->click();
    EXPECT_TRUE(folder.endsWith("machine_settings/AbC123xyZ9"));
    EXPECT_EQ(dialog->changedSettings().keys(), QList<int> { 100 });
    EXPECT_DOUBLE_EQ(dialog->currentValues().value(100).toDouble(), 40.0);

    // Without a usable GUID there is no backup to offer.
    device.GUID = QStringLiteral("../x");
    bool asked = false;
    // An empty path would mean that nothing was chosen, so the flag is needed to tell whether the
    // question was put at all.
    dialog->chooseBackup = [&](const BackupHandler&) {
        asked = true;
        return QString();
    };
    Button("pbLoadBackup")->click();
    EXPECT_FALSE(asked);
}

// One look at the editor over the test table (saved when QM_SCREENSHOT_DIR is set).
TEST_F(MachineSettingsTest, Screenshot)
{
    // With no warning pending the vendor group opens straight away, so the picture shows its
    // settings too.
    MachineSettings::vendorWarningPending = false;
    Open();
    dialog->tree()->setValue(Prop(13), 1);
    dialog->show();
    // Lets the dialog lay itself out and paint before the picture is taken.
    QApplication::processEvents();
    const QImage picture = dialog->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    // Without the variable the test just checks that a picture can be taken and writes no file.
    if (!folder.isEmpty()) {
        EXPECT_TRUE(picture.save(QDir(folder).filePath("MachineSettings.png")));
    }
}

TEST_F(MachineSettingsTest, TheFirstShowRestoresAStoredGeometryOnAScreen)
{
    prefs.MachineSettingsPosX = 40;
    prefs.MachineSettingsPosY = 30;
    prefs.MachineSettingsSizeX = 520;
    prefs.MachineSettingsSizeY = 640;
    // The geometry is restored when a dialog is first shown, so each case below opens a new one.
    Open();
    dialog->show();
    EXPECT_EQ(dialog->size(), QSize(520, 640));
    EXPECT_EQ(dialog->pos(), QPoint(40, 30));

    // Off every screen nothing is restored; neither without a stored size.
    prefs.MachineSettingsPosX = -100000;
    Open();
    dialog->show();
    EXPECT_NE(dialog->size(), QSize(520, 640));
    prefs.MachineSettingsPosX = 40;
    // A size of -1 stands for none stored. The position is valid again here, so the size alone is
    // what prevents the restore.
    prefs.MachineSettingsSizeX = -1;
    Open();
    dialog->show();
    EXPECT_NE(dialog->size(), QSize(520, 640));
}

// Calibrate opens the calibration dialog only over settings read and an axis
// map the protocol supplies; an accepted calibration backs up and reads again.
TEST_F(MachineSettingsTest, CalibrateNeedsAnAxisMapAndReadsBackAfterAWrite)
{
    int shown = 0;
    int answer = QDialog::Accepted;
    // The hook stands in for showing the calibration dialog. It holds answer by reference, so
    // changing that variable later changes the outcome without setting the hook again.
    const auto hook = [&](CalibrateAxis& calibration) {
        ++shown;
        EXPECT_EQ(calibration.selectedAxis(), "X");
        return answer;
    };

    Open(false);
    dialog->runCalibration = hook;
    Button("pbCalibrate")->click();
    EXPECT_EQ(shown, 0) << "no protocol, nothing read";

    Open();
    // The hook belongs to one dialog, and Open has just made a new one.
    dialog->runCalibration = hook;
    Button("pbCalibrate")->click();
    EXPECT_EQ(shown, 0) << "the base answer: no axes";
    // One question so far: the dialog without a protocol had no values and did not ask. The values
    // passed on are the reported ones, not those clamped for display.
    ASSERT_EQ(protocol.askedAxes.size(), 1);
    EXPECT_EQ(protocol.askedAxes[0], protocol.values);

    // Maps axis X to setting 100, its steps per millimetre. With an axis available, the rotary
    // warning is the next thing in the way.
    protocol.axes = { { "X", 100 } };
    protocol.rotary = true;
    messages.reply = 1;
    Button("pbCalibrate")->click();
    EXPECT_EQ(shown, 0) << "declined the rotary warning";
    ASSERT_FALSE(messages.requests.isEmpty());
    EXPECT_EQ(messages.requests.last().title, "Rotary Mode Enabled");

    messages.reply = 0;
    answer = QDialog::Rejected;
    // Taken before the click, so any read caused by the calibration shows up as a difference.
    const int reads = protocol.reads;
    Button("pbCalibrate")->click();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(protocol.reads, reads) << "cancelled: nothing read again";
    // A cancelled calibration has changed nothing, so there is nothing to back up either.
    EXPECT_TRUE(Backups().isEmpty());

    protocol.rotary = false;
    answer = QDialog::Accepted;
    Button("pbCalibrate")->click();
    EXPECT_EQ(shown, 2);
    // An accepted calibration brings exactly one new read, which fetches the values the controller
    // now has, and one backup.
    EXPECT_EQ(protocol.reads, reads + 1);
    EXPECT_EQ(Backups().size(), 1);
}
