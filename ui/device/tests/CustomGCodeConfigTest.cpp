// The custom G-code page: block editors with their live check, the comment
// and escape options, the flavour change and the two code tables.
#include "ui/device/widgets/CustomGCodeConfig.h"
#include "CoreGui/laser/GCodeFeatureCheck.h"
#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/UserDeviceDef.h"
#include "controls/BlockEdit.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/widgets/ProtocolSettingsUI.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Presses the button with the given text, or Escape for an empty text.
class ChoiceResponder : public MessageBoxResponder
{
public:
    int answer(const MessageRequest& request) override
    {
        requests << request;
        if (press.isEmpty()) return request.escapeIndex;
        return int(request.buttons.indexOf(press));
    }
    QList<MessageRequest> requests;
    QString press;
};

class CustomGCodePage : public ::testing::Test
{
protected:
    void SetUp() override { SetMessageBoxResponder(&messages); }
    void TearDown() override { SetMessageBoxResponder(nullptr); }

    void Open(QJsonObject settings = {})
    {
        if (!settings.contains(QStringLiteral("GCodeFlavor")))
            settings.insert(QStringLiteral("GCodeFlavor"), "grbl");
        device.Settings = settings;
        protocol.SetDevice(&device);
        page = std::make_unique<CustomGCodeConfig>();
        page->SetDevice(&device, &protocol);
    }
    template<class T> T* child(const QString& name) { return page->findChild<T*>(name); }
    QLineEdit* option(const char* name)
    {
        return qobject_cast<QLineEdit*>(page->SettingsUI()->FindWidget(QString::fromLatin1(name)));
    }
    // Replaces the text as a user would, key by key.
    static void Type(QLineEdit* edit, const char* text)
    {
        ASSERT_TRUE(edit);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    // A block of the flavour whose default is empty, or empty.
    QString BlockWithEmptyDefault()
    {
        for (const QString& name : page->BlockNames())
            if (page->BlockEditor(name)->placeholderText().isEmpty()) return name;
        return QString();
    }

    RecordingMessageBoxResponder messages;
    UserDeviceDef device;
    Protocol_GCode_Custom protocol { Flavor_Grbl };
    std::unique_ptr<CustomGCodeConfig> page;
};

} // namespace

TEST_F(CustomGCodePage, EscapeCharacterNeverMatchesACommentCharacter)
{
    const struct
    {
        const char* comments;
        const char* escape;
        bool warns;
        const char* after;
    } cases[] = {
        { "(;", ";", true, "^" },
        { "(;", "(", true, "^" },
        { "^", "^", true, "`" },
        { "", ";", false, ";" },
        { "()", "^", false, "^" },
    };
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.comments) + " / " + c.escape);
        Type(option("EscapeChar"), "@");
        Type(option("CommentChars"), c.comments);
        messages.requests.clear();
        Type(option("EscapeChar"), c.escape);
        ASSERT_EQ(messages.requests.size(), c.warns ? 1 : 0);
        if (c.warns) {
            EXPECT_EQ(messages.requests[0].title, "Escape character cannot match comment character");
            EXPECT_TRUE(messages.requests[0].text.startsWith("You are trying to use the same character"));
        }
        EXPECT_EQ(option("EscapeChar")->text(), QString::fromLatin1(c.after));
    }
}

TEST_F(CustomGCodePage, CodeTablesShowNumberedCodesInOrder)
{
    const struct
    {
        int stored;
        int rows;
    } sizes[] = { { 0, 5 }, { 3, 8 }, { 12, 17 } };
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.stored);
        device.CustomAlarmCodes.clear();
        for (int i = 0; i < s.stored; ++i)
            device.CustomAlarmCodes.insert(QString::number(100 + i), QStringLiteral("alarm"));
        Open(device.Settings);
        EXPECT_TRUE(child<QLineEdit>(QStringLiteral("AlarmCode%1").arg(s.rows)));
        EXPECT_TRUE(child<QLineEdit>(QStringLiteral("AlarmDesc%1").arg(s.rows)));
        EXPECT_FALSE(child<QLineEdit>(QStringLiteral("AlarmCode%1").arg(s.rows + 1)));
        EXPECT_TRUE(child<QLineEdit>(QStringLiteral("ErrorCode5")));
        EXPECT_FALSE(child<QLineEdit>(QStringLiteral("ErrorCode6")));
    }

    device.CustomAlarmCodes = { { "12", "Door open" }, { "7", "Hard limit" } };
    device.CustomErrorCodes = { { "abc", "not a number" }, { "3", "Bad word" } };
    Open(device.Settings);
    EXPECT_EQ(child<QLineEdit>("AlarmCode1")->text(), "7");
    EXPECT_EQ(child<QLineEdit>("AlarmDesc1")->text(), "Hard limit");
    EXPECT_EQ(child<QLineEdit>("AlarmCode2")->text(), "12");
    EXPECT_EQ(child<QLineEdit>("AlarmDesc2")->text(), "Door open");
    // The key that is not a number is not shown.
    EXPECT_EQ(child<QLineEdit>("ErrorCode1")->text(), "3");
    EXPECT_TRUE(child<QLineEdit>("ErrorCode2")->text().isEmpty());
}

TEST_F(CustomGCodePage, AddingTenRowsFollowsTheLastRow)
{
    Open();
    for (const QString& prefix : { QStringLiteral("Alarm"), QStringLiteral("Error") }) {
        SCOPED_TRACE(prefix.toStdString());
        QPushButton* add = nullptr;
        for (auto* b : page->findChildren<QPushButton*>())
            if (b->text() == "Add 10 more entries" && !add) add = b;
        ASSERT_TRUE(add);
    }
    const auto buttons = page->findChildren<QPushButton*>();
    QList<QPushButton*> adds;
    for (auto* b : buttons)
        if (b->text() == "Add 10 more entries") adds << b;
    ASSERT_EQ(adds.size(), 2);
    adds[1]->click(); // the alarm table comes second
    EXPECT_TRUE(child<QLineEdit>("AlarmCode6"));
    EXPECT_TRUE(child<QLineEdit>("AlarmDesc15"));
    EXPECT_FALSE(child<QLineEdit>("AlarmCode16"));
    EXPECT_FALSE(child<QLineEdit>("ErrorCode6"));
    adds[0]->click();
    EXPECT_TRUE(child<QLineEdit>("ErrorCode15"));
    EXPECT_FALSE(child<QLineEdit>("ErrorCode16"));
}

TEST_F(CustomGCodePage, ApplyWritesTablesAndKeepsUnshownCodes)
{
    device.CustomErrorCodes = { { "abc", "kept" }, { "3", "Bad word" } };
    Open(device.Settings);
    child<QLineEdit>("ErrorCode1")->setText(QStringLiteral("4"));
    child<QLineEdit>("ErrorDesc1")->setText(QStringLiteral("Changed"));
    child<QLineEdit>("ErrorDesc2")->setText(QStringLiteral("no code, skipped"));
    child<QLineEdit>("ErrorCode3")->setText(QStringLiteral("9"));
    child<QLineEdit>("AlarmCode1")->setText(QStringLiteral("1"));
    child<QLineEdit>("AlarmDesc1")->setText(QStringLiteral("Limit"));
    page->Apply();
    const QVariantMap errors { { "abc", "kept" }, { "4", "Changed" }, { "9", "" } };
    EXPECT_EQ(device.CustomErrorCodes, errors);
    EXPECT_EQ(device.CustomAlarmCodes, (QVariantMap { { "1", "Limit" } }));
    EXPECT_EQ(device.Settings.value(QStringLiteral("GCodeFlavor")).toString(), GCodeFlavorKey(Flavor_Grbl));
}

TEST_F(CustomGCodePage, BlocksAtTheirDefaultShowThePlaceholder)
{
    Open();
    BlockEdit* home = page->BlockEditor(QStringLiteral("home"));
    ASSERT_TRUE(home);
    EXPECT_TRUE(home->toPlainText().isEmpty());
    EXPECT_FALSE(home->placeholderText().isEmpty());
    // The example is built from the default.
    EXPECT_FALSE(page->ExampleLabel(QStringLiteral("home"))->isHidden());
    EXPECT_TRUE(page->ErrorLabel(QStringLiteral("home"))->isHidden());
    EXPECT_EQ(
        home->height(), home->fontMetrics().lineSpacing() * int(home->placeholderText().count('\n') + 2));

    // A stored text equal to the default is shown as the default; another one
    // as itself, and Apply hands on only that one.
    QJsonObject settings;
    settings.insert(QStringLiteral("GCodeBlocks"),
        QJsonObject { { "home", home->placeholderText() }, { "end_cmd", "M30\nM5" } });
    Open(settings);
    EXPECT_TRUE(page->BlockEditor(QStringLiteral("home"))->toPlainText().isEmpty());
    BlockEdit* end = page->BlockEditor(QStringLiteral("end_cmd"));
    EXPECT_EQ(end->toPlainText(), "M30\nM5");
    EXPECT_EQ(end->height(), end->fontMetrics().lineSpacing() * 3);
    EXPECT_EQ(page->EditedBlocks(), (QMap<QString, QString> { { "end_cmd", "M30\nM5" } }));
    page->Apply();
    EXPECT_EQ(device.Settings.value(QStringLiteral("GCodeBlocks")).toObject(),
        (QJsonObject { { "end_cmd", "M30\nM5" } }));
}

TEST_F(CustomGCodePage, TwoEditsInQuickSuccessionAreCheckedOnce)
{
    Open();
    BlockEdit* editor = page->BlockEditor(QStringLiteral("end_cmd"));
    ASSERT_TRUE(editor);
    // The second edit must come well inside the first one's 400 ms. A round
    // that a busy machine held past that proves nothing and is made again
    // (the next first edit restarts the timer of its late check).
    bool quick = false;
    for (int round = 0; round < 5 && !quick; ++round) {
        SCOPED_TRACE(round);
        const int before = page->CheckCount();
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        editor->setPlainText(QStringLiteral("M2"));
        QTest::qWait(100);
        quick = sinceFirst.elapsed() < 380;
        // Started before the edit that restarts the page's timer, so that
        // what it measures is never shorter than the timer's wait.
        QElapsedTimer since;
        since.start();
        editor->setPlainText(QStringLiteral("M2\nM5"));
        // The height follows the text at once.
        EXPECT_EQ(editor->height(), editor->fontMetrics().lineSpacing() * 3);
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->CheckCount() != before; }, 10000));
        if (!quick) continue;
        EXPECT_EQ(page->CheckCount(), before + 1);
        // Restarted by the second edit: not before 400 ms after it (the page's
        // timer is a coarse one, which may fire up to 5 % early).
        EXPECT_GE(since.elapsed(), 380);
        // Checks that no second check follows.
        QTest::qWait(500);
        EXPECT_EQ(page->CheckCount(), before + 1);
    }
    EXPECT_TRUE(quick) << "the machine held every round past the delay";
}

TEST_F(CustomGCodePage, ABadBlockShowsItsErrorAndIcon)
{
    Open();
    BlockEdit* editor = page->BlockEditor(QStringLiteral("end_cmd"));
    editor->setPlainText(QStringLiteral("G1 X{no_such_variable}"));
    page->UpdateBlock(editor);
    EXPECT_FALSE(page->ErrorLabel(QStringLiteral("end_cmd"))->isHidden());
    EXPECT_FALSE(page->ErrorLabel(QStringLiteral("end_cmd"))->text().isEmpty());
    EXPECT_FALSE(page->WarningIcon(QStringLiteral("end_cmd"))->isHidden());
    EXPECT_TRUE(page->ExampleLabel(QStringLiteral("end_cmd"))->isHidden());
    editor->setPlainText(QStringLiteral("M2"));
    page->UpdateBlock(editor);
    EXPECT_TRUE(page->ErrorLabel(QStringLiteral("end_cmd"))->isHidden());
    EXPECT_TRUE(page->WarningIcon(QStringLiteral("end_cmd"))->isHidden());
    EXPECT_TRUE(page->ExampleLabel(QStringLiteral("end_cmd"))->text().contains("M"));
}

TEST_F(CustomGCodePage, AnEmptyBlockThatACheckedOptionNeedsWarns)
{
    Open();
    const QString block = BlockWithEmptyDefault();
    ASSERT_FALSE(block.isEmpty()) << "the flavour has no block with an empty default";
    GCodeFeatureCheck check;
    check.AddRequirement(QStringLiteral("HasVacuum"), { block });
    check.AddRequirement(QStringLiteral("HasCoolant"), { block });
    auto* vacuum = qobject_cast<QCheckBox*>(page->SettingsUI()->FindWidget(QStringLiteral("HasVacuum")));
    auto* coolant = qobject_cast<QCheckBox*>(page->SettingsUI()->FindWidget(QStringLiteral("HasCoolant")));
    ASSERT_TRUE(vacuum && coolant);
    vacuum->setChecked(false);
    coolant->setChecked(false);
    page->SetRequirements(&check);
    page->SetRequirements(nullptr);
    BlockEdit* editor = page->BlockEditor(block);
    EXPECT_TRUE(page->EmptyBlockWarning(editor).isEmpty());
    EXPECT_TRUE(page->ErrorLabel(block)->isHidden());
    EXPECT_FALSE(editor->isEnabled());

    vacuum->click();
    coolant->click();
    EXPECT_TRUE(editor->isEnabled());
    const QString expected = QStringLiteral(
        "This block cannot be empty. Enter valid G-code or disable the options; Has Coolant, Has Vacuum.");
    EXPECT_EQ(page->EmptyBlockWarning(editor), expected);
    EXPECT_EQ(page->ErrorLabel(block)->text(), expected);
    EXPECT_FALSE(page->ErrorLabel(block)->isHidden());
    EXPECT_FALSE(page->WarningIcon(block)->isHidden());
}

TEST_F(CustomGCodePage, FlavourChangesAtOnceWithoutCustomBlocks)
{
    ChoiceResponder choice;
    SetMessageBoxResponder(&choice);
    Open();
    QSignalSpy changed(page.get(), &CustomGCodeConfig::flavorChanged);
    auto* combo = child<QComboBox>("cmbFlavor");
    EXPECT_EQ(combo->currentData().toInt(), int(Flavor_Grbl));
    EXPECT_EQ(combo->currentIndex(), Flavor_Grbl - 1);
    combo->setCurrentIndex(Flavor_Marlin - 1);
    EXPECT_TRUE(choice.requests.isEmpty());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<GCodeFlavor>(), Flavor_Marlin);
    EXPECT_EQ(page->Flavor(), int(Flavor_Marlin));
    SetMessageBoxResponder(&messages);
}

TEST_F(CustomGCodePage, FlavourChangeAsksAboutChangedBlocks)
{
    const struct
    {
        const char* press; // empty: Escape
        int flavourAfter;
        bool keepsTexts;
        int emitted;
    } cases[] = {
        { "Abort", Flavor_Grbl, true, 0 },
        { "", Flavor_Grbl, true, 0 },
        { "Keep", Flavor_Marlin, true, 1 },
        { "Overwrite", Flavor_Marlin, false, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.press ? c.press : "Escape");
        ChoiceResponder choice;
        choice.press = QString::fromLatin1(c.press);
        SetMessageBoxResponder(&choice);
        Open();
        page->BlockEditor(QStringLiteral("home"))->setPlainText(QStringLiteral("$H\nG4 P1"));
        page->BlockEditor(QStringLiteral("end_cmd"))->setPlainText(QStringLiteral("M30"));
        QSignalSpy changed(page.get(), &CustomGCodeConfig::flavorChanged);
        auto* combo = child<QComboBox>("cmbFlavor");
        combo->setCurrentIndex(Flavor_Marlin - 1);
        ASSERT_EQ(choice.requests.size(), 1) << "asked once, never a second pass";
        const MessageRequest& asked = choice.requests[0];
        EXPECT_EQ(asked.title, "Overwrite G-code Blocks?");
        // Block-name order: end_cmd before home.
        EXPECT_EQ(
            asked.text, "The following blocks have changes.\nWhat would you like to do?\n\nJob End\nHome\n");
        EXPECT_EQ(asked.buttons.value(asked.escapeIndex), "Abort");
        EXPECT_EQ(asked.buttons.value(asked.defaultIndex), "Abort");
        EXPECT_EQ(changed.count(), c.emitted);
        EXPECT_EQ(page->Flavor(), c.flavourAfter);
        EXPECT_EQ(combo->currentData().toInt(), c.flavourAfter);
        if (c.keepsTexts) {
            EXPECT_EQ(page->BlockEditor(QStringLiteral("home"))->toPlainText(), "$H\nG4 P1");
            EXPECT_EQ(page->BlockEditor(QStringLiteral("end_cmd"))->toPlainText(), "M30");
        } else {
            for (const QString& name : page->BlockNames())
                EXPECT_TRUE(page->BlockEditor(name)->toPlainText().isEmpty()) << name.toStdString();
        }
        SetMessageBoxResponder(&messages);
    }
}

TEST_F(CustomGCodePage, Screenshot)
{
    device.CustomAlarmCodes = { { "1", "Hard limit" }, { "9", "Homing fail" } };
    Open(device.Settings);
    page->BlockEditor(QStringLiteral("end_cmd"))->setPlainText(QStringLiteral("G1 X{nope}"));
    page->UpdateBlock(page->BlockEditor(QStringLiteral("end_cmd")));
    page->resize(835, 643);
    page->show();
    QApplication::processEvents();
    const QImage picture = page->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(picture.save(QDir(folder).filePath("CustomGCodeConfig.png")));
    }
}
