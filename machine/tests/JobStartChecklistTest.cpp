// The questions a Start press asks before the job streams.
#include "machine/tests/JobControlTestSupport.h"

namespace {

class ChecklistTest : public DockFixture
{
public:
    // Three output operations whose tools differ by diameter.
    void AddOperations(const QList<float>& diameters)
    {
        PathShape* rect = AddRect(10, 10);
        int n = 0;
        for (float diameter : diameters) {
            Cut_Profile* op = AddProfile(QStringLiteral("Op %1").arg(++n), { rect });
            op->ToolDef.diameter = diameter;
        }
    }
};

TEST(ToolRuns, CountsChangesOfToolInOutputOrder)
{
    const struct
    {
        QList<QByteArray> tools;
        int runs;
    } cases[] = {
        { {}, 0 }, { { "A" }, 1 }, { { "A", "A" }, 1 }, { { "A", "A", "B" }, 2 }, { { "A", "B", "A" }, 3 },
        { { "a", "A" }, 2 }, // identities compare case-sensitively
    };
    for (const auto& c : cases)
        EXPECT_EQ(JobControlWidget::CountToolRuns(c.tools), c.runs) << c.tools.join(',').data();
}

TEST(ProbingText, NamesWhatIsMissing)
{
    EXPECT_TRUE(JobControlWidget::ProbingIncompleteText(true, true).isEmpty());
    const QString tail = "Be absolutely sure your offsets are correct before choosing ignore.\n"
                         "Otherwise choose Probe Now to go back to probing.";
    EXPECT_EQ(JobControlWidget::ProbingIncompleteText(false, true),
        "You have not yet set the Z workspace offset this session.\n" + tail);
    EXPECT_EQ(JobControlWidget::ProbingIncompleteText(false, false),
        "You have not yet set the Z workspace offset or probed the tool length this session.\n" + tail);
    EXPECT_EQ(JobControlWidget::ProbingIncompleteText(true, false),
        "You have not yet probed the tool length this session.\n" + tail);
}

TEST_F(ChecklistTest, ToolChangeQuestionsFollowTheMachineSetup)
{
    const QString notSetUp = "Multiple Tools Output Configuration Problem";
    const struct
    {
        bool toolChange, lengthProbe, atc;
        QList<float> tools;
        const char* expectedFragment; // null: no question
    } cases[] = {
        { false, false, false, { 3, 3, 6 }, "<em>is not set up for tool changes</em>" },
        { false, false, false, { 3, 6, 3 }, "<em>is not set up for tool changes</em>" },
        { false, false, false, { 3, 3, 3 }, nullptr },
        { true, false, false, { 3, 3, 6 }, "you have <em>'Output Tool Change'</em> selected" },
        { true, false, true, { 3, 6, 3 }, nullptr },
        { true, true, true, { 3, 6, 3 }, nullptr },
        // Not the configurable protocol: no default tool-change block to warn about.
        { true, true, false, { 3, 6 }, nullptr },
    };
    for (const auto& c : cases) {
        registry.Clear();
        boxes.boxes.clear();
        host.calls.clear();
        device.Settings = {};
        device.ProbeList.clear();
        SetDevice("OutputToolChange", c.toolChange);
        SetDevice("HasToolLengthProbe", c.lengthProbe);
        SetDevice("HasATC", c.atc);
        if (c.lengthProbe) AddToolProbe();
        ProbedAlready();
        AddOperations(c.tools);
        dock->RunStartChecklist();
        if (!c.expectedFragment) {
            EXPECT_FALSE(boxes.titles().contains(notSetUp)) << c.tools.size();
            EXPECT_EQ(host.actions(), QStringList({ "RequestJob 1", "RaiseControlDock" }));
            continue;
        }
        ASSERT_EQ(boxes.titles(), QStringList { notSetUp });
        EXPECT_TRUE(boxes.boxes[0].text.contains(QLatin1String(c.expectedFragment)))
            << boxes.boxes[0].text.toStdString();
        EXPECT_EQ(boxes.boxes[0].buttons, QStringList({ "&Yes", "&No" }));
        EXPECT_EQ(boxes.boxes[0].defaultIndex, 1) << "No is the default";
        EXPECT_TRUE(host.actions().isEmpty()) << "the default answer stops the start";
    }
}

TEST_F(ChecklistTest, YesToTheToolQuestionStartsAnyway)
{
    AddOperations({ 3, 6 });
    ProbedAlready();
    boxes.script = { 0 };
    dock->RunStartChecklist();
    EXPECT_EQ(host.actions(), QStringList({ "RequestJob 1", "RaiseControlDock" }));
}

TEST_F(ChecklistTest, ProbingQuestionIgnoreSetsBothFlagsAndStarts)
{
    AddOperations({ 3 });
    SetDevice("HasToolLengthProbe", true);
    AddToolProbe();
    dock->RunStartChecklist();
    ASSERT_EQ(boxes.titles(), QStringList { "Z Axis Probing Incomplete" });
    const Box& box = boxes.boxes[0];
    EXPECT_EQ(box.buttons, QStringList({ "Ignore", "Probe Now", "Cancel" }));
    EXPECT_EQ(box.buttons.value(box.defaultIndex), "Ignore");
    EXPECT_EQ(box.buttons.value(box.escapeIndex), "Cancel");
    EXPECT_TRUE(box.text.startsWith("You have not yet set the Z workspace offset or probed the tool length"));
    EXPECT_TRUE(theApp.toolModel.state().flagA());
    EXPECT_TRUE(theApp.toolModel.state().flagB());
    EXPECT_EQ(host.actions(), QStringList({ "RequestJob 1", "RaiseControlDock" }));

    // Asked no more once both flags are set.
    boxes.boxes.clear();
    dock->RunStartChecklist();
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(ChecklistTest, EscapeCancelsAndProbeNowRunsTheWizardFirst)
{
    AddOperations({ 3 });
    // Z zeroed, tool length not probed, no length probe on the machine: nothing to ask.
    theApp.toolModel.state().SetFlagA(true);
    dock->RunStartChecklist();
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_EQ(host.actions(), QStringList({ "RequestJob 1", "RaiseControlDock" }));

    theApp.toolModel.state().SetFlagA(false);
    host.calls.clear();
    boxes.script = { 2 }; // the escape button
    dock->RunStartChecklist();
    EXPECT_EQ(boxes.boxes.last().buttons.value(boxes.boxes.last().escapeIndex), "Cancel");
    EXPECT_TRUE(host.actions().isEmpty());
    EXPECT_FALSE(theApp.toolModel.state().flagA());

    for (const bool startNow : { false, true }) {
        host.calls.clear();
        boxes.boxes.clear();
        boxes.script = { 1, startNow ? 0 : 1 }; // "Probe Now", then Yes or No
        dock->RunStartChecklist();
        ASSERT_EQ(boxes.titles(), QStringList({ "Z Axis Probing Incomplete", "Remove the Probe" }));
        EXPECT_EQ(boxes.boxes[1].text,
            "The job is about to start.\n\nRemove the probe and any wires from the spindle "
            "before continuing.\n\nStart the job now?");
        EXPECT_EQ(boxes.boxes[1].defaultIndex, 1);
        EXPECT_EQ(host.actions(),
            startNow ? QStringList({ "RunProbeWizard", "RequestJob 1", "RaiseControlDock" })
                     : QStringList({ "RunProbeWizard" }));
    }
}

TEST_F(ChecklistTest, DeviceChecklistTextIsConfirmedOnlyWhenThereIsOne)
{
    AddOperations({ 3 });
    ProbedAlready();
    SetDevice("Checklist", true);
    dock->RunStartChecklist();
    EXPECT_TRUE(boxes.boxes.isEmpty()) << "an empty checklist text asks nothing";
    EXPECT_EQ(host.actions().value(0), "RequestJob 1");

    device.Checklist = "Clamp the stock.\nDust boot on.";
    for (const bool confirm : { false, true }) {
        host.calls.clear();
        boxes.boxes.clear();
        boxes.script = { confirm ? 0 : 1 };
        dock->RunStartChecklist();
        ASSERT_EQ(boxes.titles(), QStringList { "Confirm Start" });
        EXPECT_EQ(boxes.boxes[0].text, device.Checklist);
        EXPECT_EQ(boxes.boxes[0].defaultIndex, 1);
        EXPECT_EQ(host.actions().contains("RequestJob 1"), confirm);
    }
}

TEST_F(ChecklistTest, ManualSpindleIsRemindedOnlyWhenTheSettingIsThere)
{
    AddOperations({ 3 });
    ProbedAlready();
    const struct
    {
        QJsonValue value; // undefined: the key is absent
        bool asks;
    } cases[] = {
        { QJsonValue::Undefined, false }, { false, false }, { true, true },
        { "yes", true }, // not a bool: counts as on
    };
    for (const auto& c : cases) {
        device.Settings.remove("SpindleManualCtrl");
        if (!c.value.isUndefined()) SetDevice("SpindleManualCtrl", c.value);
        boxes.boxes.clear();
        host.calls.clear();
        boxes.script = { 1 }; // Cancel when asked
        dock->RunStartChecklist();
        EXPECT_EQ(boxes.titles().contains("Spindle Power"), c.asks);
        EXPECT_EQ(host.actions().contains("RequestJob 1"), !c.asks);
        if (c.asks) {
            EXPECT_EQ(boxes.boxes[0].text, "Ensure spindle has been started then click Ok to continue.");
            EXPECT_EQ(boxes.boxes[0].buttons, QStringList({ "&Ok", "&Cancel" }));
        }
    }
}

TEST_F(ChecklistTest, MissingLengthProbeOpensTheProbeSettings)
{
    AddOperations({ 3 });
    ProbedAlready();
    SetDevice("HasToolLengthProbe", true);
    dock->RunStartChecklist();
    ASSERT_EQ(boxes.titles(), QStringList { "Missing Tool Length Probe" });
    EXPECT_EQ(boxes.boxes[0].text, "You have no tool length probe configured. Please configure one now.");
    EXPECT_EQ(host.actions(), QStringList { "OpenProbeSettings" });
}

TEST_F(ChecklistTest, UnreachableMachineStopsBeforeAnyOtherQuestion)
{
    AddOperations({ 3, 6 });
    protocol.connected = false; // and no connection with a usable port
    dock->RunStartChecklist();
    ASSERT_EQ(boxes.titles(), QStringList { "No device found" });
    EXPECT_TRUE(boxes.boxes[0].text.contains("Make sure it is plugged in"));
    EXPECT_TRUE(host.actions().isEmpty());
}

TEST_F(ChecklistTest, RaisesTheMoveDockOnlyAfterARealStart)
{
    AddOperations({ 3 });
    ProbedAlready();
    host.jobResult = false;
    dock->RunStartChecklist();
    EXPECT_EQ(host.actions(), QStringList { "RequestJob 1" });
}

} // namespace
