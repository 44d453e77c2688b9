/*
 * Drives the profile dialog through its own buttons, menus and edit fields, then checks what
 * reached the profiles file, the profile folders and a recorded switch call. The fixture builds on
 * HomeSandbox, resets the recorded switch before each test and installs a responder that answers
 * message boxes. A test puts its profiles file in place before it constructs the dialog, then
 * triggers actions and reads the file back from disk. The dialog has two modes, chosen by its
 * constructor argument: true is the startup mode that only picks a profile, false also allows
 * adding, editing and deleting.
 */
#include "app/widgets/ProfileManager.h"

#include "app/Profiles.h"
#include "app/SettingsPaths.h"
#include "app/tests/HomeSandbox.h"
#include "app/widgets/MessageBoxes.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

namespace {

// Kept outside the fixture because recordSwitch is a plain function with no object to store its
// result in.
QString switchedTo;
int switches = 0;

// Takes the place of the real profile switch. Returning true reports success, which is what lets
// restarted() become true in the tests below. The second argument is not recorded.
bool recordSwitch(const QString& key, bool)
{
    switchedTo = key;
    ++switches;
    return true;
}

// Gives 0 to each request without looking at it, so a question raised by an action such as Delete
// cannot stop the run.
class AnswerYes : public MessageBoxResponder
{
public:
    int answer(const MessageRequest&) override { return 0; }
};

class ProfileManagerTest : public HomeSandbox
{
protected:
    void SetUp() override
    {
        HomeSandbox::SetUp();
        // An empty key stands for the default profile's folder. QFile creates no missing folders,
        // so this one has to exist before a file is written into it.
        QDir().mkpath(GetProfileDir(QString()));
        // Must differ from an empty string: switching to the default profile passes an empty key,
        // and a test for that would otherwise pass without any call.
        switchedTo = QStringLiteral("unset");
        switches = 0;
        SetMessageBoxResponder(&yes);
    }
    void TearDown() override
    {
        // The responder is a member of the fixture, which is destroyed after TearDown, so the
        // global pointer to it is taken back first.
        SetMessageBoxResponder(nullptr);
        HomeSandbox::TearDown();
    }

    // Replaces the whole file. It is closed when the function returns, so the bytes are on disk
    // before a dialog reads them. A failed ASSERT leaves only this helper; the calling test is
    // marked as failed but runs on.
    void writeProfiles(const QByteArray& bytes)
    {
        QFile file(GetProfilesFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Reads from disk on each call, so checks see what was saved and not what the dialog holds in
    // memory. A file that cannot be opened or parsed gives an empty object.
    QJsonObject stored()
    {
        QFile file(GetProfilesFilePath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    // Finds an entry by its exact text; null means the menu lacks it, which is itself a checked
    // result. The button must have a menu, and in startup mode it has none.
    static QAction* menuAction(QToolButton* button, const QString& text)
    {
        for (QAction* action : button->menu()->actions())
            if (action->text() == text) return action;
        return nullptr;
    }

    AnswerYes yes;
};

// One ordinary key and one that is a relative path. Keys name folders, so the second would lead
// out of the profiles folder.
const QByteArray TwoProfiles = R"({"Ab12Cd34": {"name": "Router", "icon": "profile_1"},
                                   "../..": {"name": "Crafted", "icon": "profile_2"}})";

} // namespace

// Without a file not even the default profile gets a button. Closing the dialog is enough to
// create the file, holding the flag alone.
TEST_F(ProfileManagerTest, WithoutAFileOnlyAddAndClosingWritesTheFlag)
{
    ProfileManager dialog(false);
    EXPECT_TRUE(dialog.buttonKeys().isEmpty());
    EXPECT_FALSE(dialog.addButton()->isHidden());
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("chkShowAtStart")->isChecked());
    dialog.close();
    const QJsonObject file = stored();
    EXPECT_EQ(file.keys(), QStringList { ShowAtStartKey });
    // The fallback is true, so this passes only when a real false was stored, not when the member
    // is missing.
    EXPECT_FALSE(file.value(ShowAtStartKey).toBool(true));
}

// The unusable entry is left out of the buttons, yet pressing OK must write it back with the rest
// of the file.
TEST_F(ProfileManagerTest, CraftedKeysGetNoButtonButStayInTheFile)
{
    writeProfiles(TwoProfiles);
    ProfileManager dialog(false);
    EXPECT_EQ(dialog.buttonKeys(), (QStringList { DefaultProfileKey, "Ab12Cd34" }));
    dialog.findChild<QCheckBox*>("chkShowAtStart")->setChecked(true);
    dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    const QJsonObject file = stored();
    EXPECT_TRUE(file.contains("../.."));
    EXPECT_TRUE(file.value(ShowAtStartKey).toBool());
}

TEST_F(ProfileManagerTest, StartupModeOnlyPicks)
{
    writeProfiles(TwoProfiles);
    {
        ProfileManager dialog(true);
        dialog.setSwitcher(recordSwitch);
        EXPECT_TRUE(dialog.addButton()->isHidden());
        EXPECT_EQ(dialog.buttonForKey("Ab12Cd34")->menu(), nullptr);
        // Picking the default profile in startup mode goes on without a switch: the recorder is
        // not called and restarted() stays false.
        dialog.buttonForKey(DefaultProfileKey)->defaultAction()->trigger();
        EXPECT_FALSE(dialog.restarted());
        EXPECT_EQ(switches, 0);
    }
    {
        ProfileManager dialog(true);
        dialog.setSwitcher(recordSwitch);
        dialog.buttonForKey("Ab12Cd34")->defaultAction()->trigger();
        EXPECT_TRUE(dialog.restarted());
        EXPECT_EQ(switchedTo, QStringLiteral("Ab12Cd34"));
    }
}

TEST_F(ProfileManagerTest, NormalModeDefaultStartsTheCoreProfile)
{
    // An existing file with no profiles is enough to list the default button, unlike a missing
    // file.
    writeProfiles("{}");
    ProfileManager withFile(false);
    withFile.setSwitcher(recordSwitch);
    withFile.buttonForKey(DefaultProfileKey)->defaultAction()->trigger();
    EXPECT_TRUE(withFile.restarted());
    // The switcher gets an empty key for the default profile, the same form GetProfileDir takes.
    EXPECT_EQ(switchedTo, QString());
}

// Follows one profile through its life. The first save also brings in the default button, so the
// list grows from none to two and the new key is at index 1.
TEST_F(ProfileManagerTest, AddSaveAndDelete)
{
    ProfileManager dialog(false);
    dialog.addButton()->defaultAction()->trigger();
    auto* name = dialog.findChild<QLineEdit*>("txtProfileName");
    auto* save = dialog.findChild<QPushButton*>("pbSaveProfile");
    EXPECT_FALSE(save->isEnabled());
    name->setText("Mill");
    EXPECT_TRUE(save->isEnabled());
    save->click();
    ASSERT_EQ(dialog.buttonKeys().size(), 2);
    const QString key = dialog.buttonKeys().at(1);
    EXPECT_EQ(stored().value(key).toObject().value("name").toString(), QStringLiteral("Mill"));

    // Makes sure there is a folder on disk, so the last check proves that Delete removed it.
    QDir().mkpath(QDir::cleanPath(GetProfileDir(key)));
    menuAction(dialog.buttonForKey(key), "Delete")->trigger();
    EXPECT_EQ(dialog.buttonKeys(), QStringList { DefaultProfileKey });
    EXPECT_FALSE(stored().contains(key));
    EXPECT_FALSE(QDir(QDir::cleanPath(GetProfileDir(key))).exists());
}

TEST_F(ProfileManagerTest, TheEditFrameKeepsTheDialogOnTheScreen)
{
    writeProfiles(TwoProfiles);
    ProfileManager dialog(false);
    dialog.show();
    const QRect available = dialog.screen()->availableGeometry();
    // Places the dialog 10 pixels above the lower screen edge. Opening the edit frame makes it
    // taller, so it only stays inside if it is moved or limited in height.
    dialog.move(available.left() + 10, available.bottom() - dialog.frameGeometry().height() - 10);
    dialog.addButton()->defaultAction()->trigger();
    ASSERT_TRUE(dialog.findChild<QLineEdit*>("txtProfileName")->isVisible());
    EXPECT_TRUE(available.contains(dialog.frameGeometry()))
        << "dialog at " << dialog.frameGeometry().y() << " height " << dialog.frameGeometry().height();
}

TEST_F(ProfileManagerTest, DuplicateThenCancelLeavesAnUnlistedFolder)
{
    writeProfiles(TwoProfiles);
    // Duplicate copies this folder, so it has to exist first.
    QDir().mkpath(QDir::cleanPath(GetProfileDir("Ab12Cd34")));
    ProfileManager dialog(false);
    menuAction(dialog.buttonForKey("Ab12Cd34"), "Duplicate")->trigger();
    EXPECT_EQ(dialog.findChild<QLineEdit*>("txtProfileName")->text(), QStringLiteral("Router (Duplicate)"));
    dialog.findChild<QPushButton*>("pbCancelProfile")->click();
    EXPECT_EQ(dialog.buttonKeys(), (QStringList { DefaultProfileKey, "Ab12Cd34" }));
    const QStringList folders
        = QDir(GetProfileDir(QString()) + "/profiles").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The original and the copy: the folder is copied as soon as Duplicate is triggered, and
    // Cancel does not remove it.
    EXPECT_EQ(folders.size(), 2);
    // The file is as it was: the duplicate was never saved.
    EXPECT_EQ(stored().keys(), (QStringList { "../..", "Ab12Cd34" }));
}

// Saving builds the entry anew from name and icon under the old key, so a member the dialog does
// not know, here "extra", is lost.
TEST_F(ProfileManagerTest, EditKeepsTheKeyAndDropsOtherMembers)
{
    writeProfiles(R"({"Ab12Cd34": {"name": "Router", "icon": "profile_1", "extra": 1}})");
    ProfileManager dialog(false);
    menuAction(dialog.buttonForKey("Ab12Cd34"), "Edit")->trigger();
    dialog.findChild<QLineEdit*>("txtProfileName")->setText("Laser");
    dialog.findChild<QPushButton*>("pbSaveProfile")->click();
    const QJsonObject entry = stored().value("Ab12Cd34").toObject();
    EXPECT_EQ(entry.value("name").toString(), QStringLiteral("Laser"));
    EXPECT_EQ(entry.value("icon").toString(), QStringLiteral("profile_1"));
    EXPECT_FALSE(entry.contains("extra"));
}

TEST_F(ProfileManagerTest, ANewUserDuplicatesTheDefaultProfile)
{
    QFile prefs(QDir(GetProfileDir(QString())).filePath("prefs.ini"));
    QDir().mkpath(GetProfileDir(QString()));
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write("[General]\n");
    // Closing flushes the text to disk before the dialog copies the file.
    prefs.close();
    ProfileManager dialog(false);
    // The first profile lists the default one beside it.
    dialog.addButton()->defaultAction()->trigger();
    dialog.findChild<QLineEdit*>("txtProfileName")->setText("Mill");
    dialog.findChild<QPushButton*>("pbSaveProfile")->click();
    ASSERT_EQ(dialog.buttonKeys().size(), 2);
    QToolButton* core = dialog.buttonForKey(DefaultProfileKey);
    ASSERT_TRUE(core);
    // Only a copy is offered for the default profile.
    EXPECT_EQ(menuAction(core, "Delete"), nullptr);
    EXPECT_EQ(menuAction(core, "Edit"), nullptr);
    menuAction(core, "Duplicate")->trigger();
    EXPECT_EQ(dialog.findChild<QLineEdit*>("txtProfileName")->text(), QStringLiteral("Default (Duplicate)"));
    dialog.findChild<QPushButton*>("pbSaveProfile")->click();
    ASSERT_EQ(dialog.buttonKeys().size(), 3);
    QString key;
    // Finds the copy by elimination: it is neither the default profile nor the one named "Mill".
    // This avoids relying on the order of the buttons.
    for (const QString& listed : dialog.buttonKeys()) {
        if (listed != DefaultProfileKey
            && stored().value(listed).toObject().value("name").toString() != "Mill")
            key = listed;
    }
    ASSERT_FALSE(key.isEmpty());
    EXPECT_EQ(stored().value(key).toObject().value("name").toString(), QStringLiteral("Default (Duplicate)"));
    // Shows that the default profile's files were copied along with the new entry.
    EXPECT_TRUE(QFile::exists(QDir(GetProfileDir(key)).filePath("prefs.ini")));
}
