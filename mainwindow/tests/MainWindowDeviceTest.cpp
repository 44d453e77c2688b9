#include "mainwindow/MainWindow.h"

#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolDescriptor.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/CutCheckBox.h"
#include "cnc/CNCProjectSetup.h"
#include "cnc/CutSetting.h"
#include "cnc/OperationType.h"
#include "cnc/ProjectOperationsBinding.h"
#include "cnc/cncProbeDef.h"
#include "controls/LaserStatus.h"
#include "controls/QNumEntry.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/MinNode.h"
#include "geometry/ConvexHull.h"
#include "machine/Core_MachineControl.h"
#include "machine/PrintCutState.h"
#include "machine/widgets/JobControlWidget.h"
#include "mainwindow/DockOptionsPanel.h"
#include "mainwindow/DockPanels.h"
#include "project/Project.h"
#include "shapes/ArrayShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "undo/UndoManager.h"
#include "undo/UndoNode.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// What the fake protocol answers; one record for every fake the factory makes.
struct FakeAnswers
{
    bool firmware = false;
    bool communicates = false;
    bool canSave = true;
    QString fileType = QStringLiteral("G-code");
    quint16 networkPort = 0;
    bool initResult = true;
    bool rotary = false;
    bool positionKnown = true;
    Point2 position;
    // Set by the fake's start, to see what a new selection keeps.
    bool flagAOnInit = false;
};

FakeAnswers answersOfFakes;
int fakeInits = 0;

class FakeProtocol : public Protocol
{
public:
    void SetConnection(Connection* c) override { connection = c; }
    bool Init() override
    {
        ++fakeInits;
        if (answersOfFakes.flagAOnInit) theApp.toolModel.state().SetFlagA(true);
        return answersOfFakes.initResult;
    }
    QString GetName() override { return QStringLiteral("Fake"); }
    bool HasFirmwareSettings() override { return answersOfFakes.firmware; }
    bool CanCommunicate() override { return answersOfFakes.communicates; }
    bool SupportsFileOutput() override { return answersOfFakes.canSave; }
    QString GetOutputFileTypeName() override { return answersOfFakes.fileType; }
    QStringList GetOutputFileExtensions() override { return {}; }
    int SendJob(const QByteArray&, int, int) override { return 2; }
    bool GenerateCuts(const CutBuilder&, const JobSettings&, QByteArray&, bool) override { return false; }
    bool GetNetworkPort(quint16& port) override
    {
        if (!answersOfFakes.networkPort) return false;
        port = answersOfFakes.networkPort;
        return true;
    }
    bool GetRotaryMode(bool& mode) override
    {
        mode = answersOfFakes.rotary;
        return true;
    }
    bool GetPosition(float& x, float& y, float& z, bool& zValid, float& a, bool& aValid) override
    {
        x = answersOfFakes.position.x;
        y = answersOfFakes.position.y;
        z = a = 0;
        zValid = aValid = false;
        return answersOfFakes.positionKnown;
    }
};

// An operation whose tool centre runs at a fixed offset from the outline.
class FakeOperation : public CutSetting
{
public:
    FakeOperation(float offset, bool drill)
        : offset(offset)
        , drill(drill)
    {
    }
    int GetType() const override { return drill ? OpType_Drill : OpType_Profile; }
    float ToolCenterOffset() const override { return offset; }
    float offset;
    bool drill;
};

PathShape* Rectangle(float x, float y, float w, float h)
{
    auto* p = new PathShape;
    p->AddVert(Point2 { x, y });
    p->AddVert(Point2 { x + w, y });
    p->AddVert(Point2 { x + w, y + h });
    p->AddVert(Point2 { x, y + h });
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    p->SetLayer(theApp.layers.value(2));
    return p;
}

class MainWindowDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        answersOfFakes = FakeAnswers();
        fakeInits = 0;
        descriptorA = std::make_unique<ProtocolDescriptor>(QStringLiteral("Fake Machine"), QString(),
            QList<int> { 0, 3, 4 },
            [](const std::optional<QString>&) -> Protocol* { return new FakeProtocol; });
        descriptorB = std::make_unique<ProtocolDescriptor>(QStringLiteral("Other Fake Machine"), QString(),
            QList<int> { 0, 3, 4 },
            [](const std::optional<QString>&) -> Protocol* { return new FakeProtocol; });
        window = std::make_unique<MainWindow>();
        BuildJobPanelStandIns();
        device.Name = QStringLiteral("Fake Machine");
        device.GUID = QStringLiteral("FAKE000001");
        device.ConnectionType = ConnectionType_None;
        device.Width = 300;
        device.Height = 200;
    }

    void TearDown() override
    {
        window.reset();
        theApp.currentDevice = nullptr;
        theApp.currentDeviceGuid.clear();
        descriptorA.reset();
        descriptorB.reset();
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }

    // The console and macros are other panels' work: stand-ins with their
    // dock keys. The job panel's buttons and status line are the job-control
    // dock's own.
    void BuildJobPanelStandIns()
    {
        auto* panel = new QWidget(window.get());
        panel->setObjectName(QStringLiteral("jobPanelStandIn"));
        status = window->findChild<LaserStatus*>();
        console = new QDockWidget(window.get());
        macros = new QDockWidget(window.get());
        window->addDockWidget(Qt::BottomDockWidgetArea, console);
        window->addDockWidget(Qt::BottomDockWidgetArea, macros);
        dockPanels.insert(QStringLiteral("DockState_Console"), console);
        dockPanels.insert(QStringLiteral("DockState_Macros"), macros);
        dockPanelDefaults.insert(QStringLiteral("DockState_Console"), true);
        dockPanelDefaults.insert(QStringLiteral("DockState_Macros"), true);
    }

    // A switch as the device list makes it: the device first, then connected.
    void Select(UserDeviceDef& d, bool connect = false)
    {
        window->SetCurrentDevice(&d, QString(), false);
        window->SetCurrentDevice(&d, d.Info, connect);
    }

    template<class T> T* child(const char* name) const { return window->findChild<T*>(QLatin1String(name)); }
    QAction* action(const char* name) const { return child<QAction>(name); }
    Project* project() const { return window->project(); }

    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    std::unique_ptr<ProtocolDescriptor> descriptorA;
    std::unique_ptr<ProtocolDescriptor> descriptorB;
    std::unique_ptr<MainWindow> window;
    UserDeviceDef device;
    QDockWidget* console = nullptr;
    QDockWidget* macros = nullptr;
    LaserStatus* status = nullptr;
};

// ---- Device selection.

TEST_F(MainWindowDeviceTest, TheWindowFollowsWhatTheProtocolCanDo)
{
    const struct
    {
        bool firmware;
        bool communicates;
        bool canSave;
    } cases[] = { { true, true, true }, { false, false, false }, { false, true, true } };
    for (const auto& c : cases) {
        answersOfFakes.firmware = c.firmware;
        answersOfFakes.communicates = c.communicates;
        answersOfFakes.canSave = c.canSave;
        Select(device);
        ASSERT_NE(theApp.protocol, nullptr);
        EXPECT_EQ(action("actionMachine_Settings")->isVisible(), c.firmware);
        for (QDockWidget* dock : { console, macros }) {
            EXPECT_EQ(!dock->isHidden(), c.communicates);
            EXPECT_EQ(dock->isEnabled(), c.communicates);
        }
        EXPECT_EQ(!child<QPushButton>("pbSaveToUFile")->isHidden(), c.canSave);
        EXPECT_EQ(!child<QPushButton>("pbRunFile")->isHidden(), c.canSave);
        EXPECT_EQ(action("actionSave_cut_file")->isVisible(), c.canSave);
        if (c.canSave) {
            EXPECT_EQ(child<QPushButton>("pbSaveToUFile")->text(), "Save G-code");
            EXPECT_EQ(action("actionSave_cut_file")->text(), "Save G-code");
            EXPECT_EQ(child<QPushButton>("pbRunFile")->text(), "Run G-code");
        }
    }
}

TEST_F(MainWindowDeviceTest, SendingWholeFilesCanReplaceTheStartButton)
{
    const struct
    {
        bool ferryloft;
        bool disableStart;
        bool startShown;
        bool sendShown;
    } cases[] = {
        { true, true, false, true },
        { true, false, true, true },
        { false, true, true, false },
        { false, false, true, false },
    };
    for (const auto& c : cases) {
        device.Settings.insert(QStringLiteral("EnableFerryloft"), c.ferryloft);
        device.Settings.insert(QStringLiteral("DisableStart"), c.disableStart);
        Select(device);
        EXPECT_EQ(!child<QPushButton>("pbStart")->isHidden(), c.startShown) << c.ferryloft << c.disableStart;
        EXPECT_EQ(!child<QPushButton>("pbSendFile")->isHidden(), c.sendShown);
        EXPECT_EQ(child<QPushButton>("pbSendFile")->isEnabled(), c.sendShown);
        EXPECT_EQ(!child<QCheckBox>("cbAskForSentName")->isHidden(), c.sendShown);
    }
}

TEST_F(MainWindowDeviceTest, ACustomGCodeDeviceGetsTheGCodeParts)
{
    UserDeviceDef gcode;
    gcode.Name = QStringLiteral("Custom GCode");
    gcode.GUID = QStringLiteral("GCODE00001");
    gcode.ConnectionType = ConnectionType_None;
    Select(gcode);
    auto* protocol = dynamic_cast<Protocol_GCode_Custom*>(theApp.protocol);
    ASSERT_NE(protocol, nullptr);
    EXPECT_TRUE(gcode.ProtocolFlag); // its console has the verbose switch
    EXPECT_EQ(!console->isHidden(), protocol->CanCommunicate());
    EXPECT_TRUE(action("actionFocus_Test")->isVisible());
    EXPECT_TRUE(action("actionCenter_Finder")->isVisible());
    EXPECT_FALSE(action("actionInterval_Test")->isVisible());
    EXPECT_FALSE(child<QPushButton>("pbOFrame")->isHidden());
    EXPECT_EQ(child<QPushButton>("pbRunFile")->text(), "Run " + protocol->GetOutputFileTypeName());
    window->SetVerboseConsole(false);
    EXPECT_FALSE(protocol->verboseOutput);
    window->SetVerboseConsole(true);
    EXPECT_TRUE(protocol->verboseOutput);

    // The end of a streamed job resets the overrides through the window.
    QSignalSpy power(TheMachineControl, &Core_MachineControl::powerOverridePercentUpdated);
    emit protocol->overridesReset();
    QCoreApplication::processEvents();
    EXPECT_EQ(power.count(), 1);
    window->SetCurrentDevice(nullptr, QString(), true);
}

// Opening a project saved for another listed device switches to that device
// through the job panel's list; an unlisted one is named once and the current
// device stays.
TEST_F(MainWindowDeviceTest, OpeningAProjectSelectsTheDeviceItWasMadeFor)
{
    // The preferences own their devices.
    auto* router = new UserDeviceDef;
    router->Name = QStringLiteral("Fake Machine");
    router->DisplayName = QStringLiteral("Shop router");
    auto* mill = new UserDeviceDef;
    mill->Name = QStringLiteral("Other Fake Machine");
    mill->DisplayName = QStringLiteral("Bench mill");
    for (UserDeviceDef* d : { router, mill }) {
        d->ConnectionType = ConnectionType_None;
        theApp.preferences->DeviceList.append(d);
    }
    window->jobControlDock()->ReloadDeviceList();
    Select(*router);
    ASSERT_EQ(theApp.currentDevice, router);

    // This device does not talk, so its messages go to the status line only.
    QStringList lines;
    const auto open = [&](const QString& savedFor) {
        window->StatusLabel()->clear();
        const QString path = QDir(settings.path()).filePath(QStringLiteral("made-for.qnpj"));
        EXPECT_TRUE(project()->Save(path, 1, savedFor));
        project()->modified = false;
        EXPECT_TRUE(window->LoadProject(path, false, false));
        window->DrainProtocolMessages();
        if (!window->StatusLabel()->text().isEmpty()) lines << window->StatusLabel()->text();
    };

    open(QStringLiteral("Bench mill"));
    EXPECT_EQ(theApp.currentDevice, mill);
    EXPECT_EQ(window->jobControlDock()->findChild<QComboBox*>("cbDeviceList")->currentText(), "Bench mill");
    EXPECT_TRUE(lines.isEmpty()) << lines.join('|').toStdString();

    // The same device, or a file that names none, leaves everything alone.
    const int inits = fakeInits;
    open(QStringLiteral("Bench mill"));
    open(QString());
    EXPECT_EQ(theApp.currentDevice, mill);
    EXPECT_EQ(fakeInits, inits);
    EXPECT_TRUE(lines.isEmpty());

    open(QStringLiteral("Laser in the basement"));
    EXPECT_EQ(theApp.currentDevice, mill);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains("\"Laser in the basement\"")) << lines.first().toStdString();
    EXPECT_TRUE(lines.first().contains("\"Bench mill\""));

    window->SetCurrentDevice(nullptr, QString(), true);
}

// Edge probes approach and declare the edges of the open project's stock,
// whichever came first, the project or the device, and after edits of it.
TEST_F(MainWindowDeviceTest, EdgeProbesWorkOnTheCurrentProjectsStock)
{
    UserDeviceDef gcode;
    gcode.Name = QStringLiteral("Custom GCode");
    gcode.GUID = QStringLiteral("GCODE00001");
    gcode.ConnectionType = ConnectionType_None;
    gcode.Settings = QJsonObject { { "GCodeFlavor", "grbl" }, { "SuppressComments", true } };
    Select(gcode);
    cncProbeDef block(PT_BLOCK, AxisPosition(), AxisPosition(0, 0, 5), 30.0f, 20.0f, 25.0f, OptionalFloat(),
        OptionalFloat(), 10.0f, 40.0f, 2.5f, 0.5f, OptionalFloat(), OptionalFloat(), 0.0f, AxisPosition(),
        "Block");
    block.SetTipDiameter(6.0f);
    const AxisPosition start(100, 50, -5);
    const auto program = [&](float direction) {
        auto* protocol = qobject_cast<Protocol_GCode_Custom*>(theApp.protocol);
        return protocol ? protocol->BuildProbeXCommands(block, direction, start) : QByteArray();
    };

    CNCProjectSetup& stock = ProjectOperationsBinding::Current()->cncSetup;
    stock.StockWidth = 600;
    stock.StockHeight = 400;
    stock.MaxDepth = 19;
    stock.Z_Zero = 1;
    QByteArray text = program(-1);
    EXPECT_EQ(text.count("G54 G1 Z24F"), 2)
        << "approach and retract at ProbeOffset.z + 19: " << text.constData();
    EXPECT_TRUE(text.contains("G10 L20 P1 X603\n"))
        << "the far edge of a 600 wide stock: " << text.constData();

    // A new project's stock, and a protocol made after the project.
    window->NewProject(false);
    CNCProjectSetup& next = ProjectOperationsBinding::Current()->cncSetup;
    next.StockWidth = 250;
    next.MaxDepth = 12;
    next.Z_Zero = 1;
    Select(device);
    Select(gcode);
    text = program(-1);
    EXPECT_EQ(text.count("G54 G1 Z17F"), 2) << text.constData();
    EXPECT_TRUE(text.contains("G10 L20 P1 X253\n")) << text.constData();
    next.Z_Zero = 0;
    EXPECT_EQ(program(-1).count("G54 G1 Z5F"), 2);

    // Without a project the protocol holds no stock of a project gone.
    ASSERT_TRUE(window->CloseProject());
    auto* protocol = qobject_cast<Protocol_GCode_Custom*>(theApp.protocol);
    ASSERT_NE(protocol, nullptr);
    EXPECT_EQ(protocol->stockSetup, nullptr);
    window->NewProject(false);
    EXPECT_EQ(protocol->stockSetup, &ProjectOperationsBinding::Current()->cncSetup);
    window->SetCurrentDevice(nullptr, QString(), true);
}

TEST_F(MainWindowDeviceTest, NoDeviceHidesTheMachineParts)
{
    answersOfFakes.firmware = true;
    answersOfFakes.communicates = true;
    Select(device);
    ASSERT_TRUE(action("actionMachine_Settings")->isVisible());
    window->SetCurrentDevice(nullptr, QString(), true);
    EXPECT_FALSE(child<QMenu>("menuVendorInfo")->menuAction()->isVisible());
    EXPECT_FALSE(action("actionMachine_Settings")->isVisible());
    EXPECT_FALSE(action("actionRotary_Setup")->isVisible());
    EXPECT_TRUE(console->isHidden());
    EXPECT_FALSE(macros->isEnabled());
    EXPECT_EQ(theApp.protocol, nullptr);
    EXPECT_EQ(theApp.currentDevice, nullptr);
}

TEST_F(MainWindowDeviceTest, PanelsFollowTheDevicesDockSettings)
{
    console->show();
    macros->show();
    device.Settings.insert(QStringLiteral("DockState_Console"), false);
    theApp.currentDevice = &device;
    window->RestorePanelVisibility();
    EXPECT_TRUE(console->isHidden());
    EXPECT_FALSE(macros->isHidden());
    theApp.currentDevice = nullptr;
}

TEST_F(MainWindowDeviceTest, TheVendorMenuFollowsTheDevicesVendorInfo)
{
    QAction* menu = child<QMenu>("menuVendorInfo")->menuAction();
    QAction* vendor = action("actionVendor_URL");
    QAction* support = action("actionSupport_URL");
    QAction* email = action("actionSupport_Email");

    // Without vendor information the actions stay as they were.
    vendor->setEnabled(true);
    vendor->setData(QStringLiteral("earlier"));
    Select(device);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(vendor->isEnabled());
    EXPECT_EQ(vendor->data().toString(), "earlier");

    device.Settings.insert(QStringLiteral("VendorInfo"),
        QJsonObject {
            { "vendor_menu", "" }, { "vendor_name", "X" }, { "vendor_url", "https://vendor.invalid" } });
    Select(device);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->text(), "X");
    EXPECT_TRUE(vendor->isEnabled());
    EXPECT_EQ(vendor->data().toString(), "https://vendor.invalid");
    EXPECT_FALSE(support->isEnabled());

    device.Settings.insert(QStringLiteral("VendorInfo"),
        QJsonObject {
            { "vendor_menu", "" }, { "vendor_name", "" }, { "support_email", "help@vendor.invalid" } });
    Select(device);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(email->isEnabled());
    EXPECT_EQ(email->data().toString(), "help@vendor.invalid");
    EXPECT_FALSE(vendor->isEnabled());
}

// ---- Messages.

TEST_F(MainWindowDeviceTest, QueuedMessagesReachTheStatusLabelAndTheConsoleOnTheTick)
{
    QStringList lines;
    window->consoleLine = [&lines](const QString& line, int) { lines << line; };
    window->OnProtocolMessage(-1, QStringLiteral("Ready \r\n"));
    window->OnProtocolMessage(0, QStringLiteral("console only\n"));
    window->OnProtocolMessage(0, QStringLiteral(" \t \n"));
    EXPECT_TRUE(lines.isEmpty());
    window->DrainProtocolMessages();
    EXPECT_EQ(lines, (QStringList { "Ready", "console only", "" }));
    EXPECT_EQ(window->StatusLabel()->text(), "Ready");
    window->DrainProtocolMessages();
    EXPECT_EQ(lines.size(), 3);

    // The protocol posts through its callback; a device that may not talk
    // now would only have its texts shown in the status bar.
    answersOfFakes.communicates = true;
    Select(device);
    ASSERT_NE(theApp.protocol->msgCallback, nullptr);
    theApp.protocol->msgCallback->PostMessage(0, QStringLiteral("from the device\r\n"));
    window->DrainProtocolMessages();
    EXPECT_EQ(lines.last(), "from the device");

    // From another thread, and shown by the window's own tick.
    const QString shown = window->StatusLabel()->text(); // emptied by the new selection
    std::thread stream([] { theApp.protocol->msgCallback->PostMessage(-1, QStringLiteral("Streaming\n")); });
    stream.join();
    EXPECT_EQ(window->StatusLabel()->text(), shown);
    EXPECT_TRUE(QTest::qWaitFor([&lines] { return lines.last() == "Streaming"; }, 2000));
    EXPECT_EQ(window->StatusLabel()->text(), "Streaming");
}

TEST_F(MainWindowDeviceTest, OverridesResetFromTheStreamThreadReachTheWidgetsOnTheGuiThread)
{
    ASSERT_NE(TheMachineControl, nullptr);
    QList<QThread*> threads;
    QObject::connect(TheMachineControl, &Core_MachineControl::speedOverridePercentUpdated, window.get(),
        [&threads](int percent) {
            EXPECT_EQ(percent, 100);
            threads << QThread::currentThread();
        });
    std::thread stream([this] { window->ResetOverrides(); });
    stream.join();
    EXPECT_EQ(TheMachineControl->speedOverridePercent(), 100);
    EXPECT_EQ(TheMachineControl->powerOverridePercent(), 100);
    EXPECT_TRUE(threads.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(threads, QList<QThread*> { QThread::currentThread() });
}

TEST_F(MainWindowDeviceTest, TheJobPanelsRequestsNeedTheirPanels)
{
    // The job-control dock installs its Stop; without it there is none.
    window->stopJob = nullptr;
    EXPECT_FALSE(window->StopJobFromPanel());
    int stops = 0;
    window->stopJob = [&stops] { ++stops; };
    EXPECT_TRUE(window->StopJobFromPanel());
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(window->IsControlMode());
}

// ---- Print and cut.

class PrintAndCutTest : public MainWindowDeviceTest
{
protected:
    void SetUp() override
    {
        MainWindowDeviceTest::SetUp();
        Select(device);
        first = Rectangle(9, 9, 2, 2);
        second = Rectangle(49, 9, 2, 2);
        project()->AddShape(first, true);
        project()->AddShape(second, true);
    }
    void SetTarget(PathShape* shape, Point2 machine, bool isFirst)
    {
        answersOfFakes.position = machine;
        window->SetSelection({ shape });
        if (isFirst)
            window->SetFirstTarget();
        else
            window->SetSecondTarget();
    }
    QStringList texts() const
    {
        QStringList out;
        for (const MessageRequest& r : answers.requests)
            out << r.text;
        return out;
    }
    PathShape* first = nullptr;
    PathShape* second = nullptr;
};

TEST_F(PrintAndCutTest, TwoTargetsAlignTheOutput)
{
    SetTarget(first, Point2(100, 100), true);
    EXPECT_TRUE(action("actionSet_First_Target_Position")->isChecked());
    SetTarget(second, Point2(100, 180), false);
    EXPECT_TRUE(action("actionSet_Second_Target_Position")->isChecked());
    EXPECT_TRUE(action("actionAlign_Output_to_Targets")->isChecked());
    const Matrix2& t = window->PrintAndCutTransform();
    const Point2 a = t.Map(Point2(10, 10));
    const Point2 b = t.Map(Point2(50, 10));
    EXPECT_NEAR(a.x, 100, 1e-3f);
    EXPECT_NEAR(a.y, 100, 1e-3f);
    EXPECT_NEAR(b.x, 100, 1e-2f);
    EXPECT_NEAR(b.y, 180, 1e-2f);
    EXPECT_TRUE(texts().isEmpty());

    // Without scaling: a turn and a shift only, and the tag says so.
    action("actionAlign_Output_to_Targets_no_scaling")->trigger();
    EXPECT_TRUE(action("actionAlign_Output_to_Targets_no_scaling")->isChecked());
    EXPECT_FALSE(action("actionAlign_Output_to_Targets")->isChecked());
    const Matrix2& u = window->PrintAndCutTransform();
    EXPECT_NEAR(u.m11 * u.m22 - u.m12 * u.m21, 1.0f, 1e-4f);
    EXPECT_NEAR((u.Map(Point2(50, 10)) - u.Map(Point2(10, 10))).Length(), 40.0f, 1e-3f);
    status->setTimes(-1, -1);
    EXPECT_TRUE(status->findChild<QLabel*>("lblStatus")->text().contains("(Unscaled)"));
    EXPECT_TRUE(GlobalPrintCut.alignUnscaled);

    window->ResetPrintAndCut();
    EXPECT_TRUE(window->PrintAndCutTransform().IsIdentity());
    EXPECT_FALSE(action("actionAlign_Output_to_Targets_no_scaling")->isChecked());
    EXPECT_FALSE(action("actionSet_First_Target_Position")->isChecked());
}

TEST_F(PrintAndCutTest, MovingATargetMarkEndsTheAlignment)
{
    SetTarget(first, Point2(100, 100), true);
    SetTarget(second, Point2(140, 100), false);
    ASSERT_TRUE(action("actionAlign_Output_to_Targets")->isChecked());
    sendLaserEvent(LE_PROJECT_MODIFIED);
    EXPECT_TRUE(action("actionAlign_Output_to_Targets")->isChecked()); // nothing moved yet

    second->Translate(Point2(3, 0));
    sendLaserEvent(LE_PROJECT_MODIFIED);
    EXPECT_FALSE(action("actionSet_First_Target_Position")->isChecked());
    EXPECT_FALSE(action("actionSet_Second_Target_Position")->isChecked());
    EXPECT_FALSE(action("actionAlign_Output_to_Targets")->isChecked());
    EXPECT_TRUE(window->PrintAndCutTransform().IsIdentity());
}

TEST_F(PrintAndCutTest, TheProcessOffsetShiftsTheFirstTarget)
{
    device.EnableProcessOffset = true;
    device.ProcessOffsetX = 5;
    device.ProcessOffsetY = -3;
    SetTarget(first, Point2(100, 100), true);
    SetTarget(second, Point2(140, 100), false);
    // The targets keep where the mark is, the head being offset from the tool;
    // the output goes where the head must be.
    EXPECT_NEAR(GlobalPrintCut.first.machinePos.x, 95, 1e-3f);
    EXPECT_NEAR(GlobalPrintCut.first.machinePos.y, 103, 1e-3f);
    const Point2 a = window->PrintAndCutTransform().Map(Point2(10, 10));
    EXPECT_NEAR(a.x, 95 + 5, 1e-3f);
    EXPECT_NEAR(a.y, 103 - 3, 1e-3f);
}

TEST_F(PrintAndCutTest, BadSecondTargetsSayWhy)
{
    const char* const Different = "You need to select a different target for the second position";
    const char* const Move = "You must move the machine to the location of the second target";
    const char* const Close = "Insufficient seperation between targets";
    PathShape* near = Rectangle(9.5f, 9, 2, 2);
    project()->AddShape(near, true);
    const struct
    {
        PathShape* shape;
        Point2 machine;
        const char* text;
    } cases[] = {
        { first, Point2(120, 100), Different },
        { second, Point2(100, 100), Move },
        { near, Point2(130, 100), Close },
        { second, Point2(100.5f, 100), Close },
    };
    for (const auto& c : cases) {
        answers.requests.clear();
        SetTarget(first, Point2(100, 100), true);
        SetTarget(c.shape, c.machine, false);
        ASSERT_EQ(answers.requests.size(), 1) << c.text;
        EXPECT_EQ(answers.requests[0].title, "Target Set Failed");
        EXPECT_EQ(answers.requests[0].text, c.text);
        EXPECT_FALSE(action("actionSet_Second_Target_Position")->isChecked());
        EXPECT_TRUE(window->PrintAndCutTransform().IsIdentity());
    }
}

TEST_F(PrintAndCutTest, ATargetIsOneShapeWhosePositionTheMachineKnows)
{
    window->SetSelection({ first, second });
    window->SetFirstTarget();
    EXPECT_EQ(texts(),
        QStringList { "Must only have one shape selected. Please group multiple shapes to use as a target" });
    EXPECT_FALSE(GlobalPrintCut.first.valid);

    answers.requests.clear();
    answersOfFakes.positionKnown = false;
    SetTarget(first, Point2(), true);
    EXPECT_EQ(texts(), QStringList { "Unable to query the current position of the machine" });
    EXPECT_FALSE(action("actionSet_First_Target_Position")->isChecked());
}

TEST_F(PrintAndCutTest, AligningWithoutTargetsChangesNothing)
{
    window->AlignOutputToTargetsScaled();
    window->AlignOutputToTargetsUnscaled();
    EXPECT_FALSE(action("actionAlign_Output_to_Targets")->isChecked());
    EXPECT_FALSE(action("actionAlign_Output_to_Targets_no_scaling")->isChecked());
    EXPECT_FALSE(GlobalPrintCut.alignScaled);
    EXPECT_FALSE(GlobalPrintCut.alignUnscaled);
    // The menu command's own toggle is undone by the transform update.
    action("actionAlign_Output_to_Targets")->trigger();
    window->UpdatePrintAndCutTransform();
    EXPECT_FALSE(action("actionAlign_Output_to_Targets")->isChecked());
    EXPECT_TRUE(window->PrintAndCutTransform().IsIdentity());
}

TEST_F(PrintAndCutTest, TheStepsSitInTheToolsMenuWithTheirKeys)
{
    const QList<QAction*> tools = child<QMenu>("menuTools")->actions();
    const struct
    {
        const char* name;
        const char* keys;
    } cases[] = {
        { "actionPnCWizard", "Alt+0" },
        { "actionSet_First_Target_Position", "Alt+1" },
        { "actionSet_Second_Target_Position", "Alt+2" },
        { "actionAlign_Output_to_Targets", "Alt+3" },
        { "actionAlign_Output_to_Targets_no_scaling", "Alt+4" },
    };
    for (const auto& c : cases) {
        QAction* a = action(c.name);
        EXPECT_TRUE(tools.contains(a)) << c.name;
        EXPECT_TRUE(window->actions().contains(a)) << c.name;
        EXPECT_EQ(a->shortcut().toString(), c.keys);
    }
    EXPECT_TRUE(tools.contains(action("actionReset_Print_Cut")));
}

// ---- Callbacks.

TEST_F(MainWindowDeviceTest, TheNestingDialogsPreferencesReachTheToolbar)
{
    window->Design().NestingPrefChanged(0, 3.5);
    window->Design().NestingPrefChanged(1, 1.25);
    window->Design().NestingPrefChanged(2, false);
    window->Design().NestingPrefChanged(5, 2);
    window->Design().NestingPrefChanged(9, 7);
    const Preferences& prefs = *theApp.preferences;
    EXPECT_FLOAT_EQ(prefs.DockPadding, 3.5f);
    EXPECT_FLOAT_EQ(prefs.DockEdgeBuffer, 1.25f);
    EXPECT_FALSE(prefs.DockLockInner);
    EXPECT_EQ(prefs.NestLastMode, 2);
    EXPECT_FLOAT_EQ(window->DockOptions()->paddingField()->value(UnitMillimetres, false), 3.5f);
    EXPECT_FALSE(window->DockOptions()->lockInnerBox()->isChecked());
}

TEST_F(MainWindowDeviceTest, OnlyTheLastOfQuickTextChangesMakesItsFontRecent)
{
    QStringList recent;
    window->markFontRecent = [&recent](const KXFont& font) { recent << font.name; };
    KXFont first;
    first.name = QStringLiteral("First");
    KXFont last;
    last.name = QStringLiteral("Last");
    window->RecordRecentFont(first);
    window->RecordRecentFont(last);
    auto* timer = child<QTimer>("recentFontTimer");
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 3000);
    EXPECT_TRUE(recent.isEmpty());
    window->recent_font_timer();
    EXPECT_EQ(recent, QStringList { "Last" });
    EXPECT_FALSE(timer->isActive());

    // A text without a family marks nothing.
    window->RecordRecentFont(KXFont());
    window->recent_font_timer();
    EXPECT_EQ(recent.size(), 1);
}

TEST_F(MainWindowDeviceTest, EscapeOnAModelessToolRunsItsCallbackWithRejected)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* tool = new QDialog(window.get());
    int result = -1;
    window->OpenModelessTool(tool, {}, [&result](int r) { result = r; });
    ASSERT_FALSE(window->centralWidget()->isEnabled());
    QTest::keyClick(tool, Qt::Key_Escape);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(window->centralWidget()->isEnabled());
    EXPECT_FALSE(window->ModelessToolOpen());
}

TEST_F(MainWindowDeviceTest, AnOutputBoxTogglePushesOneUndoStep)
{
    ASSERT_NE(theApp.undoManager, nullptr);
    auto* op = new FakeOperation(0.0f, false);
    theApp.cutRegistry->AddCut(op);
    QTreeWidget tree;
    auto* row = new QTreeWidgetItem(&tree);
    row->setData(
        0, Qt::UserRole, static_cast<qlonglong>(reinterpret_cast<quintptr>(static_cast<CutSetting*>(op))));
    CutCheckBox box(row, CutCheckBox::OutputColumn);
    box.updating = true;
    box.setChecked(true); // shown from the operation
    box.updating = false;
    const auto steps = [] {
        int n = 0;
        for (MinNode* node = theApp.undoManager->undoList.head; node; node = node->next)
            ++n;
        return n;
    };
    const int before = steps();
    box.setChecked(false);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_FALSE(op->doOutput);
    theApp.undoManager->Undo();
    EXPECT_TRUE(op->doOutput);
}

// Run with QM_SCREENSHOT_DIR set (under a real X server) to save the window
// with a selected device, its vendor menu and the Tools menu, for a look by eye.
TEST_F(MainWindowDeviceTest, AWindowWithASelectedDeviceIsDrawn)
{
    answersOfFakes.firmware = true;
    answersOfFakes.communicates = true;
    device.Settings.insert(QStringLiteral("VendorInfo"),
        QJsonObject { { "vendor_name", "Example Works" }, { "vendor_url", "https://x.invalid" } });
    console->setWindowTitle(QStringLiteral("Console"));
    macros->setWindowTitle(QStringLiteral("Macros"));
    Select(device);
    // The job panel's stand-ins have no place in the layout.
    child<QWidget>("jobPanelStandIn")->hide();
    window->resize(1400, 860);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QImage picture = window->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(picture.save(QDir(folder).filePath(QStringLiteral("device-window.png"))));
        QMenu* tools = child<QMenu>("menuTools");
        tools->popup(window->mapToGlobal(QPoint(200, 30)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tools));
        EXPECT_TRUE(tools->grab().save(QDir(folder).filePath(QStringLiteral("tools-menu.png"))));
        tools->hide();
    }
}

} // namespace
