/*
 * Tests ProtocolSettingsUI, which turns a protocol's option table into input widgets and writes
 * their values back to a JSON object. Most tests fill protocol.table and settings first, then call
 * Build, which creates the widgets, sets their enabled states and starts recording SettingChanged.
 * Edits are reported by option name but stay in the widgets until ApplySettings or StoreSettings
 * writes them. The last tests go around the fixture to try a real protocol's table and the
 * handling of styles.
 */
#include "ui/widgets/ProtocolSettingsUI.h"

#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/UiStyle.h"
#include "controls/QNumEntry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using ProtocolSettings::ProtocolSettingsUI;

namespace {

// A protocol whose option table the test writes.
class TableProtocol : public Protocol_Dummy
{
public:
    // Filled before Build, which reads it once to create the widgets.
    QList<ProtocolOption> table;
    QList<ProtocolOption> GetOptionTable() override { return table; }
};

// The type picks the widget: 0 check box, 1 combo box, 2 line edit, 3 radio buttons, 4 number
// entry, 5 group box. The tool tip is made from the name, so a test can tell whose tip it sees.
ProtocolOption Option(const char* name, int type, const char* label = "Label")
{
    ProtocolOption o;
    o.Name = QString::fromLatin1(name);
    o.Type = type;
    o.Label = QString::fromLatin1(label);
    o.ToolTip = QStringLiteral("Tip of ") + o.Name;
    return o;
}

// For combo boxes and radio buttons. Labels and values pair up by index, and valueKind sets how
// the choice is stored: 0 bool, 1 fraction, 2 whole number, 3 text.
ProtocolOption Choices(const char* name, int type, int valueKind, QStringList labels, QVariantList values)
{
    ProtocolOption o = Option(name, type);
    o.ValueKind = valueKind;
    o.ChoiceLabels = std::move(labels);
    o.ChoiceValues = std::move(values);
    return o;
}

// unitsMode 0 shows millimetres, 1 inches and 3 no unit.
ProtocolOption Number(const char* name, int unitsMode, float min = 0, float max = 1000)
{
    ProtocolOption o = Option(name, 4);
    o.UnitsMode = unitsMode;
    o.Minimum = min;
    o.Maximum = max;
    // Inches get more decimals because 0.01 mm is only about 0.0004 in.
    o.Decimals = unitsMode == 1 ? 4 : 2;
    return o;
}

struct SettingsPage : ::testing::Test
{
    // Builds one widget per table entry, as an owning page does.
    void Build()
    {
        // The UI works on this very settings object, not on a copy, so a test may replace its
        // contents later and still see what is written.
        ui = std::make_unique<ProtocolSettingsUI>(&protocol, settings);
        page = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(page.get());
        // A null row is no error: the option cannot be shown, or its widget went into the box of
        // its group.
        for (const ProtocolOption& o : std::as_const(protocol.table))
            if (QWidget* row = ui->CreateSettingWidget(o, page.get())) layout->addWidget(row);
        // Runs after the loop because a check box can switch options that come later in the table,
        // whose widgets must exist by then.
        ui->RefreshDependencies();
        // Attached last, so only signals sent after building are counted.
        spy = std::make_unique<QSignalSpy>(ui.get(), &ProtocolSettingsUI::SettingChanged);
    }
    // Null when the option has no widget and also when the widget is of another type, so one null
    // check covers both.
    template<typename T> T* Widget(const char* name) const
    {
        return qobject_cast<T*>(ui->FindWidget(QString::fromLatin1(name)));
    }
    // One name per signal, in the order sent, with repeats kept.
    QStringList Reported() const
    {
        QStringList names;
        for (const QList<QVariant>& call : *spy)
            names << call.at(0).toString();
        return names;
    }

    // Members are destroyed from last to first: the spy and the page's widgets go before the UI
    // that serves them, and the UI before the settings and the protocol it was given.
    TableProtocol protocol;
    QJsonObject settings;
    std::unique_ptr<ProtocolSettingsUI> ui;
    std::unique_ptr<QWidget> page;
    std::unique_ptr<QSignalSpy> spy;
};

} // namespace

TEST(ProtocolSettingsUIMeta, HasTheSignalAndFiveSlotsInOrder)
{
    const QMetaObject& meta = ProtocolSettingsUI::staticMetaObject;
    QStringList methods;
    // Starting at methodOffset leaves out what QObject brings along. The signatures matter as
    // text, because string-based connections look the slots up by them.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        methods << QString::fromLatin1(meta.method(i).methodSignature());
    EXPECT_EQ(methods,
        (QStringList { "SettingChanged(QString)", "onProtocolCheckClicked(bool)",
            "onProtocolComboChanged(int)", "onProtocolStringChanged(QString)", "onProtocolRadioClicked()",
            "onProtocolSpinTextChanged(QString)" }));
    EXPECT_EQ(meta.method(meta.methodOffset()).methodType(), QMetaMethod::Signal);
}

TEST_F(SettingsPage, EverySixTypesShowTheirStoredValues)
{
    protocol.table = {
        Option("Enabled", 0, "Enabled"),
        Choices("Dwell", 1, 0, { "seconds", "milliseconds" }, { false, true }),
        Option("Comment", 2, "Comment"),
        Choices("Mode", 3, 2, { "First", "Second", "Third" }, { 10, 20, 30 }),
        Number("Height", 0),
        Option("Group", 5, "Tools"),
    };
    protocol.table[2].MaxLength = 2;
    settings = QJsonObject { { "Enabled", true }, { "Dwell", true }, { "Comment", "()" }, { "Mode", 20 },
        { "Height", 12.5 } };
    UiStyle style;
    // Built by hand instead of with Build, because the style has to be set before the group box is
    // created.
    ui = std::make_unique<ProtocolSettingsUI>(&protocol, settings);
    ui->setStyle(&style);
    page = std::make_unique<QWidget>();
    QList<QWidget*> rows;
    for (const ProtocolOption& o : std::as_const(protocol.table))
        rows << ui->CreateSettingWidget(o, page.get());
    for (QWidget* row : rows) {
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->parentWidget(), page.get());
    }

    auto* box = Widget<QCheckBox>("Enabled");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(box->text(), "Enabled");
    // Right-to-left puts the box to the right of its text.
    EXPECT_EQ(box->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(box->toolTip(), "Tip of Enabled");

    auto* combo = Widget<QComboBox>("Dwell");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), 1);
    // Each item carries its choice value as data, so the stored true selects index 1, the second
    // of false and true.
    EXPECT_EQ(combo->itemData(0), QVariant(false));

    auto* edit = Widget<QLineEdit>("Comment");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "()");
    EXPECT_EQ(edit->maxLength(), 2);

    QWidget* radios = ui->FindWidget("Mode");
    ASSERT_NE(radios, nullptr);
    // The container's radIdx is the chosen index and each button's radIdx is its own. The stored
    // 20 is the second of 10, 20 and 30, hence 1.
    EXPECT_EQ(radios->property("radIdx").toInt(), 1);
    const QList<QRadioButton*> buttons = radios->findChildren<QRadioButton*>();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_TRUE(buttons[1]->isChecked());
    EXPECT_EQ(buttons[2]->property("radIdx").toInt(), 2);
    EXPECT_EQ(radios->findChild<QLabel*>()->text(), "Label");

    auto* entry = Widget<QNumEntry>("Height");
    ASSERT_NE(entry, nullptr);
    EXPECT_FLOAT_EQ(entry->currentValue(), 12.5f);
    EXPECT_EQ(entry->suffix(), "mm");

    auto* group = Widget<QGroupBox>("Group");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Tools ");
    EXPECT_EQ(group->styleSheet(), style.styleSheet("SettingsGrpBox"));
    // Row 5 is the group box, which gets space above it; an ordinary row has none.
    EXPECT_EQ(rows[5]->layout()->contentsMargins().top(), 25);
    EXPECT_EQ(rows[0]->layout()->contentsMargins().top(), 0);

    // Untouched widgets write back what they show, in each option's own kind.
    settings = QJsonObject();
    // The settings were just emptied, so whatever is found now came from a widget. The group box
    // holds no value and adds no key.
    ui->ApplySettings();
    EXPECT_EQ(settings,
        (QJsonObject { { "Enabled", true }, { "Dwell", true }, { "Comment", "()" }, { "Mode", 20 },
            { "Height", 12.5 } }));
}

TEST_F(SettingsPage, OptionsThatCannotBeShownGetNoWidgetAndKeepTheirSettings)
{
    ProtocolOption grouped = Option("Orphan", 0);
    grouped.Group = QStringLiteral("NoSuchGroup");
    // Each option fails for its own reason: 7 is not among Speed's values, Mismatch has two labels
    // but one value, "c" is not among Radio's values, type 6 is unknown, and Orphan names a group
    // that is not in the table.
    protocol.table = {
        Choices("Speed", 1, 2, { "Slow", "Fast" }, { 1, 2 }),
        Choices("Mismatch", 1, 2, { "One", "Two" }, { 1 }),
        Choices("Radio", 3, 3, { "A", "B" }, { "a", "b" }),
        Option("Unknown", 6),
        grouped,
    };
    settings = QJsonObject { { "Speed", 7 }, { "Mismatch", 1 }, { "Radio", "c" }, { "Unknown", 3 },
        { "Orphan", true } };
    const QJsonObject stored = settings;
    Build();
    for (const ProtocolOption& o : std::as_const(protocol.table))
        EXPECT_EQ(ui->FindWidget(o.Name), nullptr) << o.Name.toStdString();
    EXPECT_TRUE(page->findChildren<QComboBox*>().isEmpty());
    EXPECT_TRUE(page->findChildren<QCheckBox*>().isEmpty());
    // Without a widget there is nothing to write, so Speed stays 7 instead of falling back to its
    // first choice.
    ui->ApplySettings();
    EXPECT_EQ(settings, stored);
}

TEST_F(SettingsPage, LineEditDropsCharactersOutsideTheAllowedOnesAtOnce)
{
    ProtocolOption comment = Option("CommentChars", 2);
    comment.AllowedChars = QStringLiteral(";()!@#%^&");
    ProtocolOption free = Option("Title", 2);
    protocol.table = { comment, free };
    Build();
    auto* edit = Widget<QLineEdit>("CommentChars");
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "a(b;X)");
    // Of the six keys a, b and X are dropped, which leaves "(;)".
    EXPECT_EQ(edit->text(), "(;)");
    // Each key is reported, the dropped ones too.
    EXPECT_EQ(Reported(), QStringList(6, QStringLiteral("CommentChars")));

    // A character typed in the middle vanishes without moving the cursor on.
    edit->setCursorPosition(1);
    // The key first makes the text "(z;)" with the cursor at 2; taking the z out again has to
    // bring the cursor back to 1.
    QTest::keyClicks(edit, "z");
    EXPECT_EQ(edit->text(), "(;)");
    EXPECT_EQ(edit->cursorPosition(), 1);

    auto* title = Widget<QLineEdit>("Title");
    // No allowed characters are set for this option, so nothing is filtered.
    QTest::keyClicks(title, "a(b");
    EXPECT_EQ(title->text(), "a(b");
    EXPECT_TRUE(settings.isEmpty());
    ui->ApplySettings();
    EXPECT_EQ(settings.value("CommentChars").toString(), "(;)");
    EXPECT_EQ(settings.value("Title").toString(), "a(b");
}

TEST_F(SettingsPage, CheckBoxesSwitchTheOptionsTheyEnable)
{
    ProtocolOption vacuumStop = Option("AbortVacOff", 0);
    vacuumStop.EnabledBy = { QStringLiteral("HasVacuum") };
    ProtocolOption coolantStop = Option("AbortCoolantOff", 0);
    coolantStop.EnabledBy = { QStringLiteral("HasCoolant") };
    ProtocolOption power = Number("AirPowerMax", 3);
    // With two check boxes the one handled last decides, not a combination of both. At the start
    // HasCoolant comes last and is on, so the entry is enabled; clicking it off disables the
    // entry; clicking HasVacuum on enables it again although HasCoolant is still off.
    power.EnabledBy = { QStringLiteral("HasVacuum"), QStringLiteral("HasCoolant") };
    protocol.table = { Option("HasVacuum", 0), Option("HasCoolant", 0), vacuumStop, coolantStop, power,
        Option("Plain", 2) };
    settings = QJsonObject { { "HasVacuum", false }, { "HasCoolant", true } };
    Build();

    // The initial states follow the check boxes, and nothing is reported.
    EXPECT_TRUE(spy->isEmpty());
    EXPECT_FALSE(ui->FindWidget("AbortVacOff")->isEnabled());
    EXPECT_TRUE(ui->FindWidget("AbortCoolantOff")->isEnabled());
    EXPECT_TRUE(ui->FindWidget("AirPowerMax")->isEnabled()); // the last box refreshed was HasCoolant

    // Plain depends on no check box, so the next click on one enables it again, whatever was set
    // by hand.
    ui->FindWidget("Plain")->setEnabled(false);
    Widget<QCheckBox>("HasCoolant")->click();
    // Only the clicked box is reported, not the options it switched.
    EXPECT_EQ(Reported(), QStringList { "HasCoolant" });
    EXPECT_FALSE(ui->FindWidget("AbortCoolantOff")->isEnabled());
    EXPECT_FALSE(ui->FindWidget("AirPowerMax")->isEnabled());
    EXPECT_FALSE(ui->FindWidget("AbortVacOff")->isEnabled());
    EXPECT_TRUE(ui->FindWidget("Plain")->isEnabled());
    // Labels stay enabled; only the value widget switches.
    for (QLabel* label : ui->FindWidget("AirPowerMax")->parentWidget()->findChildren<QLabel*>())
        EXPECT_TRUE(label->isEnabled());

    Widget<QCheckBox>("HasVacuum")->click();
    EXPECT_TRUE(ui->FindWidget("AbortVacOff")->isEnabled());
    EXPECT_TRUE(ui->FindWidget("AirPowerMax")->isEnabled());
    EXPECT_FALSE(ui->FindWidget("AbortCoolantOff")->isEnabled());

    // RefreshDependencies puts every dependency right again, silently.
    spy->clear();
    ui->RefreshDependencies();
    EXPECT_TRUE(spy->isEmpty());
    EXPECT_FALSE(ui->FindWidget("AbortCoolantOff")->isEnabled());
}

TEST_F(SettingsPage, DisablingAGroupDisablesItsMembers)
{
    // The group depends on Master and the member only on its group, so the member is reached
    // through the group box.
    ProtocolOption group = Option("AbortAuxGroup", 5, "When Cancelling");
    group.EnabledBy = { QStringLiteral("Master") };
    ProtocolOption member = Option("AbortVacOff", 0);
    member.Group = QStringLiteral("AbortAuxGroup");
    protocol.table = { Option("Master", 0), group, member };
    settings = QJsonObject { { "Master", true }, { "AbortVacOff", true } };
    Build();
    auto* box = Widget<QCheckBox>("AbortVacOff");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), ui->FindWidget("AbortAuxGroup"));
    // A member lives in its group's box, not in a row of the page.
    EXPECT_EQ(page->layout()->count(), 2);
    Widget<QCheckBox>("Master")->click();
    EXPECT_FALSE(box->isEnabled());
    // The member is disabled only through its parent and keeps its own enabled state, so enabling
    // the group again is enough to bring it back.
    EXPECT_TRUE(box->isEnabledTo(ui->FindWidget("AbortAuxGroup")));
}

TEST_F(SettingsPage, ComboAndRadioEditsApplyTheirChoiceValues)
{
    protocol.table = {
        Choices("Rate", 1, 1, { "Half", "Full" }, { 0.5f, 1.0f }),
        Choices("Port", 3, 3, { "Front", "Back" }, { "front", "back" }),
        Choices("Flag", 3, 0, { "Off", "On" }, { false, true }),
    };
    // 0.5 is exact both as float and as double, so the stored number matches the first choice.
    // Flag is left out on purpose to show what a missing setting does.
    settings = QJsonObject { { "Rate", 0.5 }, { "Port", "front" } };
    Build();
    auto* combo = Widget<QComboBox>("Rate");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentIndex(), 0);
    combo->setCurrentIndex(1);
    const QList<QRadioButton*> buttons = ui->FindWidget("Port")->findChildren<QRadioButton*>();
    ASSERT_EQ(buttons.size(), 2);
    buttons[1]->click();
    EXPECT_EQ(ui->FindWidget("Port")->property("radIdx").toInt(), 1);
    EXPECT_EQ(Reported(), (QStringList { "Rate", "Port" }));
    // A missing bool setting reads false, the first choice.
    ASSERT_NE(ui->FindWidget("Flag"), nullptr);
    // Set by hand, as no click can lead to 5 when the choices are 0 and 1.
    ui->FindWidget("Flag")->setProperty("radIdx", 5);

    ui->ApplySettings();
    EXPECT_DOUBLE_EQ(settings.value("Rate").toDouble(), 1.0);
    EXPECT_EQ(settings.value("Port").toString(), "back");
    // A radio index outside the choices writes nothing.
    EXPECT_FALSE(settings.contains("Flag"));
}

TEST_F(SettingsPage, NumberRowsShowTheirUnitAndApplyLengthsInMillimetres)
{
    // Nothing is stored for this one, so it shows its minimum, 3, and applying writes that 3 into
    // the settings.
    ProtocolOption withDefault = Number("Missing", 0, 3, 50);
    protocol.table
        = { Number("Inch", 1, 0, 100), Number("Plain", 3, 1, 1000), Number("Metric", 0), withDefault };
    settings = QJsonObject { { "Inch", 25.4 }, { "Plain", 255 }, { "Metric", 10 } };
    Build();
    auto* inch = Widget<QNumEntry>("Inch");
    auto* plain = Widget<QNumEntry>("Plain");
    auto* metric = Widget<QNumEntry>("Metric");
    ASSERT_TRUE(inch && plain && metric);
    EXPECT_EQ(inch->suffix(), "in");
    EXPECT_EQ(plain->suffix(), "");
    EXPECT_EQ(metric->suffix(), "mm");
    // Lengths are stored in millimetres and converted for display: 25.4 mm shows as 1 in, and the
    // 2 typed below is stored as 2 * 25.4 = 50.8. Plain has no unit and is never converted.
    EXPECT_NEAR(inch->currentValue(), 1.0f, 1e-5f);
    EXPECT_TRUE(inch->lineEdit()->text().endsWith("in"));
    EXPECT_FLOAT_EQ(plain->currentValue(), 255.0f);
    EXPECT_FLOAT_EQ(Widget<QNumEntry>("Missing")->currentValue(), 3.0f);
    EXPECT_TRUE(spy->isEmpty());

    inch->lineEdit()->setText(QStringLiteral("2"));
    plain->lineEdit()->setText(QStringLiteral("7.5"));
    // One report for each text set. Metric and Missing were not edited, so they are not reported,
    // though they are written all the same.
    EXPECT_EQ(Reported(), (QStringList { "Inch", "Plain" }));
    ui->ApplySettings();
    EXPECT_NEAR(settings.value("Inch").toDouble(), 50.8, 1e-4);
    EXPECT_NEAR(settings.value("Plain").toDouble(), 7.5, 1e-6);
    EXPECT_NEAR(settings.value("Metric").toDouble(), 10.0, 1e-6);
    EXPECT_NEAR(settings.value("Missing").toDouble(), 3.0, 1e-6);
}

TEST_F(SettingsPage, SignalsOfUnknownSendersAreIgnored)
{
    protocol.table = { Option("Known", 0) };
    Build();
    QCheckBox stranger;
    // The slots receive no option name and have to find the option through the sender, so a sender
    // that belongs to no option must change and report nothing.
    QObject::connect(&stranger, SIGNAL(clicked(bool)), ui.get(), SLOT(onProtocolCheckClicked(bool)));
    stranger.click();
    QRadioButton lonely;
    QObject::connect(&lonely, SIGNAL(clicked(bool)), ui.get(), SLOT(onProtocolRadioClicked()));
    lonely.click();
    EXPECT_TRUE(spy->isEmpty());
}

// One page of the custom protocol's options as the device pages show them.
// With QM_SCREENSHOT_DIR set (under a real X server) the page is saved.
TEST(ProtocolSettingsPage, CustomProtocolOptions)
{
    Protocol_GCode_Custom protocol(1);
    // HasCoolant is not set here while HasVacuum is, which decides the two enabled states checked
    // below.
    QJsonObject settings { { "SupportsAirAssistPower", true }, { "HasVacuum", true }, { "CommentChars", ";" },
        { "SaveFileExtension", "nc" }, { "AirPowerMax", 255 }, { "AllowSettingsFetch", true } };
    UiStyle style;
    ProtocolSettingsUI ui(&protocol, settings);
    ui.setStyle(&style);
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    int shown = 0;
    for (const ProtocolOption& o : protocol.GetOptionTable()) {
        if (o.ApplicationKind != 255 && o.ApplicationKind != 2) continue;
        if (QWidget* row = ui.CreateSettingWidget(o, &page)) layout->addWidget(row);
        // Counted through FindWidget rather than the returned row, because a group's member has a
        // widget but returns no row.
        shown += ui.FindWidget(o.Name) != nullptr;
    }
    layout->addStretch();
    ui.RefreshDependencies();
    // Depends on the protocol's own table: adding or removing a shown option changes this number.
    EXPECT_EQ(shown, 19);
    EXPECT_FALSE(ui.FindWidget("AbortCoolantOff")->isEnabled());
    EXPECT_TRUE(ui.FindWidget("AbortVacOff")->isEnabled());

    // At least 520 wide; the height stays as the layout wants it, since 0 never exceeds the hint.
    page.resize(page.sizeHint().expandedTo(QSize(520, 0)));
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QImage picture = page.grab().toImage();
    EXPECT_FALSE(picture.isNull());
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(picture.save(QDir(folder).filePath(QStringLiteral("protocol-settings.png"))));
    }
}

TEST_F(SettingsPage, StoreValueWritesTheKindTheOptionStores)
{
    // Whole-number options take "42" but refuse "4.5", "abc" and an empty variant; text options
    // turn 7 into "7"; bool options turn 1 into true. The unknown kind 9 is refused.
    const struct
    {
        ProtocolOption option;
        QVariant value;
        bool stored;
        // Compared only when stored is true.
        QJsonValue json;
    } cases[] = {
        { Choices("Count", 1, 2, {}, {}), QVariant(QStringLiteral("42")), true, QJsonValue(42) },
        { Choices("Count", 1, 2, {}, {}), QVariant(QStringLiteral("4.5")), false, QJsonValue() },
        { Choices("Count", 1, 2, {}, {}), QVariant(QStringLiteral("abc")), false, QJsonValue() },
        { Choices("Count", 1, 2, {}, {}), QVariant(), false, QJsonValue() },
        { Choices("Rate", 3, 1, {}, {}), QVariant(QStringLiteral("0.25")), true, QJsonValue(0.25) },
        { Choices("Name", 1, 3, {}, {}), QVariant(7), true, QJsonValue(QStringLiteral("7")) },
        { Choices("Flag", 1, 0, {}, {}), QVariant(1), true, QJsonValue(true) },
        // The widget fixes the kind of check boxes, line edits and number entries.
        { Option("Box", 0), QVariant(0), true, QJsonValue(false) },
        { Option("Text", 2), QVariant(12), true, QJsonValue(QStringLiteral("12")) },
        { Number("Length", 1), QVariant(QStringLiteral("3.5")), true, QJsonValue(3.5) },
        { Choices("Odd", 1, 9, {}, {}), QVariant(1), false, QJsonValue() },
    };
    // The table is empty, so no widgets exist: StoreValue works from the option passed to it
    // alone.
    Build();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option.Name.toStdString() + " " + c.value.toString().toStdString());
        // Started afresh for each case. Keep shows that storing one option leaves the others
        // alone.
        settings = QJsonObject { { "Keep", 1 } };
        EXPECT_EQ(ui->StoreValue(c.option, c.value), c.stored);
        if (c.stored) {
            EXPECT_EQ(settings, (QJsonObject { { "Keep", 1 }, { c.option.Name, c.json } }));
        } else {
            EXPECT_EQ(settings, (QJsonObject { { "Keep", 1 } })); // a refused value loses nothing
        }
    }
}

TEST_F(SettingsPage, ComboItemDataHoldingAWholeNumberAsTextStoresANumber)
{
    protocol.table = { Choices("Axis", 1, 2, { "X", "Y" }, { 1, 2 }) };
    settings = QJsonObject { { "Axis", 1 } };
    Build();
    auto* combo = Widget<QComboBox>("Axis");
    ASSERT_NE(combo, nullptr);
    // The item's data becomes text although the option stores whole numbers, so the conversion has
    // to happen while storing.
    combo->setItemData(1, QStringLiteral("2"));
    combo->setCurrentIndex(1);
    ui->StoreSettings();
    // Checked before toInt, which gives 0 for a JSON string and would hide the real cause.
    ASSERT_TRUE(settings.value("Axis").isDouble());
    EXPECT_EQ(settings.value("Axis").toInt(), 2);
}

TEST(ProtocolSettingsUIStyle, ANullStyleKeepsTheOneSetBefore)
{
    Protocol_Dummy protocol;
    QJsonObject settings;
    ProtocolSettingsUI ui(&protocol, settings);
    UiStyle style;
    ui.setStyle(&style);
    // Null is ignored rather than taken as "no style", so the group box created next still gets
    // its sheet from the first style.
    ui.setStyle(nullptr);
    ProtocolOption group;
    group.Name = QStringLiteral("Group");
    group.Type = 5;
    QWidget page;
    page.setLayout(new QVBoxLayout);
    ASSERT_NE(ui.CreateSettingWidget(group, &page), nullptr);
    EXPECT_EQ(
        qobject_cast<QGroupBox*>(ui.FindWidget("Group"))->styleSheet(), style.styleSheet("SettingsGrpBox"));
}
