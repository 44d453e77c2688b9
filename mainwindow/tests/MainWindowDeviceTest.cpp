// The machine side in a whole window: the device switch as the window
// shows it, the device settings and list, the job road, the job views and
// checks, the tick with the prompts it queues, and the controller's limits
// reaching the time estimate. What the machine session does on its own is
// tested without a window.
#include "mainwindow/MainWindow.h"
#include "mainwindow/design/DesignShapeDialogs.h"

#include "FakeController.h"
#include "JobWindowFixture.h"

#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolDescriptor.h"
#include "CoreGui/laser/Protocol_GCode_Base.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/CutCheckBox.h"
#include "app/widgets/FileDialogs.h"
#include "app/widgets/MessageBoxes.h"
#include "cnc/CNCProjectSetup.h"
#include "cnc/CutSetting.h"
#include "cnc/Cut_Profile.h"
#include "cnc/OperationType.h"
#include "cnc/ProjectOperationsBinding.h"
#include "cnc/ToolKind.h"
#include "cnc/cncProbeDef.h"
#include "cnc/tests/CutBuildTestSupport.h"
#include "controls/LaserStatus.h"
#include "controls/QNumEntry.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/MinNode.h"
#include "editor/ToolMode.h"
#include "editor/UITool.h"
#include "editor/previewtools/TroubleShooterTool.h"
#include "editor/widgets/EditWindow.h"
#include "geometry/ConvexHull.h"
#include "machine/Core_MachineControl.h"
#include "machine/JobDispatcher.h"
#include "machine/JobRequest.h"
#include "machine/PrintCutState.h"
#include "machine/tests/JobDispatchTestSupport.h"
#include "machine/widgets/JobControlWidget.h"
#include "mainwindow/DockOptionsPanel.h"
#include "mainwindow/DockPanels.h"
#include "mainwindow/machine/GCodeListPanel.h"
#include "mainwindow/machine/JobControlLink.h"
#include "mainwindow/machine/MainWindowBundleHost.h"
#include "mainwindow/tests/OutlineProfile.h"
#include "net/FerryloftConnection.h"
#include "project/Project.h"
#include "shapes/ArrayShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/parametric/RectShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "testsupport/ScriptedMessageBoxResponders.h"
#include "ui/assistants/TabWizardDialog.h"
#include "ui/assistants/TroubleshooterDialog.h"
#include "ui/device/widgets/DeviceSettingsDialog.h"
#include "ui/device/widgets/DevicesDialog.h"
#include "ui/device/widgets/MachineSettings.h"
#include "ui/layers/LayersPanel.h"
#include "ui/preview/widgets/GCodeLineItemDelegate.h"
#include "ui/preview/widgets/PreviewDialog.h"
#include "ui/preview/widgets/SimulationWidget.h"
#include "ui/preview/widgets/StaticSimulationWidget.h"
#include "ui/widgets/OperationsLibrary.h"
#include "undo/UndoManager.h"
#include "undo/UndoNode.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStringListModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <utility>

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
        window->StatusWidgets().StatusLabel()->clear();
        const QString path = QDir(settings.path()).filePath(QStringLiteral("made-for.qnpj"));
        EXPECT_TRUE(project()->Save(path, 1, savedFor));
        project()->modified = false;
        EXPECT_TRUE(window->LoadProject(path, false, false));
        window->Machine().DrainMessages();
        if (!window->StatusWidgets().StatusLabel()->text().isEmpty())
            lines << window->StatusWidgets().StatusLabel()->text();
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
    window->Machine().consoleLine = [&lines](const QString& line, int) { lines << line; };
    window->OnProtocolMessage(-1, QStringLiteral("Ready \r\n"));
    window->OnProtocolMessage(0, QStringLiteral("console only\n"));
    window->OnProtocolMessage(0, QStringLiteral(" \t \n"));
    EXPECT_TRUE(lines.isEmpty());
    window->Machine().DrainMessages();
    EXPECT_EQ(lines, (QStringList { "Ready", "console only", "" }));
    EXPECT_EQ(window->StatusWidgets().StatusLabel()->text(), "Ready");
    window->Machine().DrainMessages();
    EXPECT_EQ(lines.size(), 3);

    // The protocol posts through its callback; a device that may not talk
    // now would only have its texts shown in the status bar.
    answersOfFakes.communicates = true;
    Select(device);
    ASSERT_NE(theApp.protocol->msgCallback, nullptr);
    theApp.protocol->msgCallback->PostMessage(0, QStringLiteral("from the device\r\n"));
    window->Machine().DrainMessages();
    EXPECT_EQ(lines.last(), "from the device");

    // From another thread, and shown by the window's own tick.
    const QString shown = window->StatusWidgets().StatusLabel()->text(); // emptied by the new selection
    std::thread stream([] { theApp.protocol->msgCallback->PostMessage(-1, QStringLiteral("Streaming\n")); });
    stream.join();
    EXPECT_EQ(window->StatusWidgets().StatusLabel()->text(), shown);
    EXPECT_TRUE(QTest::qWaitFor([&lines] { return lines.last() == "Streaming"; }, 10000));
    EXPECT_EQ(window->StatusWidgets().StatusLabel()->text(), "Streaming");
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
    window->Machine().Commands().stopJob = nullptr;
    EXPECT_FALSE(window->StopJobFromPanel());
    int stops = 0;
    window->Machine().Commands().stopJob = [&stops] { ++stops; };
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
    const Matrix2& t = window->Design().PrintCut().Transform();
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
    const Matrix2& u = window->Design().PrintCut().Transform();
    EXPECT_NEAR(u.m11 * u.m22 - u.m12 * u.m21, 1.0f, 1e-4f);
    EXPECT_NEAR((u.Map(Point2(50, 10)) - u.Map(Point2(10, 10))).Length(), 40.0f, 1e-3f);
    status->setTimes(-1, -1);
    EXPECT_TRUE(status->findChild<QLabel*>("lblStatus")->text().contains("(Unscaled)"));
    EXPECT_TRUE(GlobalPrintCut.alignUnscaled);

    window->ResetPrintAndCut();
    EXPECT_TRUE(window->Design().PrintCut().Transform().IsIdentity());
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
    EXPECT_TRUE(window->Design().PrintCut().Transform().IsIdentity());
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
    const Point2 a = window->Design().PrintCut().Transform().Map(Point2(10, 10));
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
        EXPECT_TRUE(window->Design().PrintCut().Transform().IsIdentity());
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

TEST_F(PrintAndCutTest, AligningWithoutTargetsSaysWhichIsMissingAndChangesNothing)
{
    const QString how = QStringLiteral(
        "\n\nThe output is aligned to two targets. For each one, select the shape of a printed mark, "
        "move the machine over that mark on the material and use Set First Target Position or Set "
        "Second Target Position.");
    window->AlignOutputToTargetsScaled();
    window->AlignOutputToTargetsUnscaled();
    EXPECT_FALSE(action("actionAlign_Output_to_Targets")->isChecked());
    EXPECT_FALSE(action("actionAlign_Output_to_Targets_no_scaling")->isChecked());
    EXPECT_FALSE(GlobalPrintCut.alignScaled);
    EXPECT_FALSE(GlobalPrintCut.alignUnscaled);
    EXPECT_EQ(texts(), QStringList(2, QStringLiteral("No print-and-cut target is set.") + how));
    ASSERT_EQ(answers.requests.size(), 2);
    EXPECT_EQ(answers.requests[0].title, "Print and Cut");

    // The menu commands' own toggle is undone at once.
    const struct
    {
        const char* action;
        bool firstSet;
        const char* missing;
    } cases[] = {
        { "actionAlign_Output_to_Targets", false, "No print-and-cut target is set." },
        { "actionAlign_Output_to_Targets_no_scaling", true, "The second print-and-cut target is not set." },
        { "actionAlign_Output_to_Targets", true, "The second print-and-cut target is not set." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + (c.firstSet ? " with the first target" : ""));
        if (c.firstSet) SetTarget(first, Point2(100, 100), true);
        answers.requests.clear();
        action(c.action)->trigger();
        EXPECT_FALSE(action(c.action)->isChecked());
        EXPECT_TRUE(window->Design().PrintCut().Transform().IsIdentity());
        EXPECT_EQ(texts(), QStringList { QLatin1String(c.missing) + how });
    }
}

TEST_F(PrintAndCutTest, ResetSaysWhenThereIsNothingToReset)
{
    action("actionReset_Print_Cut")->trigger();
    EXPECT_EQ(texts(),
        QStringList {
            "There is nothing to reset: no print-and-cut target is set and the output is not aligned." });

    // With a target it resets, without a word.
    SetTarget(first, Point2(100, 100), true);
    ASSERT_TRUE(GlobalPrintCut.first.valid);
    answers.requests.clear();
    action("actionReset_Print_Cut")->trigger();
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_FALSE(GlobalPrintCut.first.valid);
    EXPECT_FALSE(action("actionSet_First_Target_Position")->isChecked());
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
    const auto* dockOptions = window->findChild<DockOptionsPanel*>(QStringLiteral("dockOptions"));
    ASSERT_NE(dockOptions, nullptr);
    EXPECT_FLOAT_EQ(dockOptions->paddingField()->value(UnitMillimetres, false), 3.5f);
    EXPECT_FALSE(dockOptions->lockInnerBox()->isChecked());
}

TEST_F(MainWindowDeviceTest, OnlyTheLastOfQuickTextChangesMakesItsFontRecent)
{
    QStringList recent;
    window->Design().RecentFonts().markFontRecent = [&recent](const KXFont& font) { recent << font.name; };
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

// ---- The device and machine settings commands.
// The Device Settings and Machine Settings commands and the job panel's
// custom G-code path.
namespace device_settings {

namespace {

// Closes the next modal dialog once it runs, after looking at it.
void CloseNextModal(const std::function<void(QWidget*)>& look)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, look] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        timer->stop();
        timer->deleteLater();
        look(modal);
        modal->close();
    });
    timer->start(10);
}

class MainWindowDeviceSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        window = std::make_unique<MainWindow>();
        device.DisplayName = QStringLiteral("Bench");
    }
    void TearDown() override
    {
        window.reset();
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }
    QAction* action(const char* name) const { return window->findChild<QAction*>(QLatin1String(name)); }

    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    std::unique_ptr<MainWindow> window;
    UserDeviceDef device;
    Protocol_Dummy protocol;
};

} // namespace

TEST_F(MainWindowDeviceSettingsTest, DeviceSettingsNeedADevice)
{
    action("actionDevice_Settings")->trigger();
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, "No device selected");
    EXPECT_EQ(answers.requests[0].text, "You cannot change device settings without a device selected");
    EXPECT_FALSE(window->Machine().RunDeviceSettings(window.get(), false));
}

TEST_F(MainWindowDeviceSettingsTest, TheCommandsOpenTheirDialogsOnTheCurrentDevice)
{
    theApp.currentDevice = &device;
    theApp.protocol = &protocol;
    QString title;
    CloseNextModal([&title](QWidget* modal) {
        if (qobject_cast<DeviceSettingsDialog*>(modal)) title = modal->windowTitle();
    });
    action("actionDevice_Settings")->trigger();
    EXPECT_EQ(title, "Device settings for Bench");
    EXPECT_TRUE(answers.requests.isEmpty());

    // The job panel asks through its hook, which is set.
    ASSERT_TRUE(bool(window->Machine().openDeviceSettings));
    title.clear();
    CloseNextModal([&title](QWidget* modal) { title = modal->windowTitle(); });
    EXPECT_FALSE(window->Machine().openDeviceSettings(window.get()));
    EXPECT_EQ(title, "Device settings for Bench");

    bool machine = false;
    CloseNextModal(
        [&machine](QWidget* modal) { machine = qobject_cast<MachineSettings*>(modal) != nullptr; });
    action("actionMachine_Settings")->trigger();
    EXPECT_TRUE(machine);
}

} // namespace device_settings

// ---- The device list.
// The device list as the job-control dock's Devices button and the CNC
// Tools menu open it.
namespace device_list {

// The menu entry and its keys do what the button does.
TEST(MainWindowDevices, TheDevicesButtonAndTheMenuEntryOpenTheDeviceList)
{
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    theApp.settingsDir = settings.path();
    RecordingMessageBoxResponder answers;
    SetMessageBoxResponder(&answers);
    {
        auto window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(window->Machine().openDeviceManager);
        auto* button = window->findChild<QPushButton*>(QStringLiteral("pbDevices"));
        ASSERT_NE(button, nullptr);
        auto* entry = window->findChild<QAction*>(QStringLiteral("actionDevice_Management"));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->text(), QStringLiteral("Manage Devices"));
        EXPECT_EQ(entry->shortcut(), QKeySequence(QStringLiteral("Alt+Shift+D")));

        const std::pair<const char*, std::function<void()>> ways[] = {
            { "the Devices button", [button] { button->click(); } },
            { "CNC Tools > Manage Devices", [entry] { entry->trigger(); } },
        };
        for (const auto& [name, open] : ways) {
            SCOPED_TRACE(name);
            QWidget* shown = nullptr;
            QWidget* parent = nullptr;
            QTimer::singleShot(0, [&] {
                auto* dialog = qobject_cast<DevicesDialog*>(QApplication::activeModalWidget());
                shown = dialog;
                if (!dialog) return;
                parent = dialog->parentWidget();
                dialog->reject();
            });
            open();
            EXPECT_NE(shown, nullptr);
            EXPECT_EQ(parent, static_cast<QWidget*>(window->jobControlDock()))
                << "the dock is the dialog's parent";
        }
        window.reset();
    }
    theApp.protocol = nullptr;
    SetMessageBoxResponder(nullptr);
    theApp.settingsDir.clear();
}

// A bundle import that replaces the device list forgets the current device
// through the machine session, which announces it once.
TEST(MainWindowDevices, TheBundleImportForgetsTheDeviceThroughTheSession)
{
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    theApp.settingsDir = settings.path();
    RecordingMessageBoxResponder answers;
    SetMessageBoxResponder(&answers);
    {
        auto window = std::make_unique<MainWindow>();
        MainWindowBundleHost* host = nullptr;
        for (QObject* child : window->children())
            if (auto* found = dynamic_cast<MainWindowBundleHost*>(child)) host = found;
        ASSERT_NE(host, nullptr);
        UserDeviceDef device;
        theApp.currentDevice = &device;
        qRegisterMetaType<UserDeviceDef*>();
        QSignalSpy devices(&window->Machine(), &MachineSession::deviceChanged);
        host->ForgetCurrentDevice();
        ASSERT_EQ(devices.count(), 1);
        EXPECT_EQ(devices.at(0).at(0).value<UserDeviceDef*>(), nullptr);
        EXPECT_EQ(theApp.currentDevice, nullptr);
    }
    theApp.currentDevice = nullptr;
    SetMessageBoxResponder(nullptr);
}

} // namespace device_list

// ---- The job road in the window.
namespace job_road {

namespace {

class ChosenFiles : public FileDialogResponder
{
public:
    QStringList answer(const FileDialogRequest& request) override
    {
        requests << request;
        return paths;
    }
    QList<FileDialogRequest> requests;
    QStringList paths;
};

class MainWindowJobsTest : public JobWindowFixture
{
protected:
    void SetUp() override
    {
        SetFileDialogResponder(&files);
        JobWindowFixture::SetUp();
    }
    void TearDown() override
    {
        JobWindowFixture::TearDown();
        theApp.toolModel.Reset();
        SetFileDialogResponder(nullptr);
    }

    // An outline profile of a rectangle on the current page.
    CutSetting* AddOutline(const QString& name, float x, float y)
    {
        PathShape* rect = MakeRect(x, y, 20, 20);
        rect->SetLayer(theApp.layers.value(0));
        window->project()->AddShape(rect, false);
        auto* op = new Cut_Profile;
        op->name = name;
        op->startDepth = 0;
        op->finalDepth = 2;
        op->passDepth = 1;
        op->feedRate = 20;
        op->spindleSpeed = 12000;
        op->ToolDef.type = ToolKind_EndMill;
        op->ToolDef.diameter = 3.0f;
        theApp.cutRegistry->AddCut(op);
        theApp.cutRegistry->AssignShape(rect, op);
        return op;
    }

    ChosenFiles files;
};

} // namespace

TEST_F(MainWindowJobsTest, StartInTheWindowBuildsAndStreamsTheJobWithTheTickHeld)
{
    AddOutline("Outline", 20, 20);
    ASSERT_TRUE(window->Machine().Commands().startCurrentJob);
    bool tickHeld = false;
    protocol.onGenerate = [&] { tickHeld = window->Tick().suspended; };
    protocol.output = "(Outline @ 1)\nG1 X20 Y20\n";
    window->Machine().Commands().startCurrentJob();
    ASSERT_EQ(protocol.sent.size(), 1)
        << (answers.requests.isEmpty() ? "" : qPrintable(answers.requests[0].text));
    EXPECT_EQ(protocol.sent[0].gcode, protocol.output);
    EXPECT_EQ(protocol.builtOperations, 1);
    EXPECT_TRUE(tickHeld);
    EXPECT_FALSE(window->Tick().suspended);
    EXPECT_EQ(theApp.runType, 1);
}

TEST_F(MainWindowJobsTest, SendCountsTheSendNameOnAndSaveWritesTheChosenFile)
{
    AddOutline("Outline", 20, 20);
    device.Settings.insert("AutoIncrementFilename", true);
    window->project()->lastSendName = "job9";
    EXPECT_TRUE(window->RequestJob(JOB_SEND, nullptr));
    ASSERT_EQ(protocol.uploads.size(), 1);
    EXPECT_EQ(protocol.uploads[0].sendName, QByteArray("job10"));

    const QString path = settings.filePath("out.nc");
    files.paths = { path };
    EXPECT_TRUE(window->RequestJob(JOB_SAVE, nullptr));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("G0 X0 Y0\r\nG1 X10\r\n"));
    ASSERT_EQ(files.requests.size(), 1);
    EXPECT_EQ(files.requests[0].mode, SaveFile);
}

TEST_F(MainWindowJobsTest, TheGCodeViewFillsTheListAndJumpsToAnOperation)
{
    AddOutline("Outline", 20, 20);
    AddOutline("Outline", 60, 60);
    protocol.output = "G90\n(Outline @ 1)\nG1 X20\n(Outline @ 2)\nG1 X60\n";
    window->show();
    window->SetControlMode(true);
    ASSERT_TRUE(window->ControlMode());
    EXPECT_TRUE(window->RequestJob(JOB_GCODE_VIEW, nullptr));

    auto* list = window->findChild<QListView*>(QStringLiteral("listOperations"));
    ASSERT_NE(list->model(), nullptr);
    EXPECT_EQ(list->model()->rowCount(), 6);
    EXPECT_EQ(list->model()->index(3, 0).data().toString(), QString("(Outline @ 2)"));
    EXPECT_EQ(list->contextMenuPolicy(), Qt::CustomContextMenu);

    QStringList items;
    window->Machine().GCodeList().execMenu = [&](QMenu* menu, const QPoint&) {
        QAction* second = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            items << action->text().section(QLatin1Char('\t'), 0, 0) + (action->isEnabled() ? "" : " (off)");
            if (action->text() == QLatin1String("2. Outline")) second = action;
        }
        // The user picks the second operation while the menu is open.
        if (second) second->trigger();
    };
    emit list->customContextMenuRequested(QPoint(1, 1));
    EXPECT_EQ(items,
        QStringList({ "Find...", "Find Next (off)", "Find Previous (off)",
            "Jump to start of operation: (off)", "1. Outline", "2. Outline" }));
    EXPECT_EQ(list->currentIndex().row(), 3);

    // Start while the list shows the job: the buffer goes out as it is.
    const int generated = protocol.generateCalls;
    protocol.output = "other\n";
    window->Machine().Commands().startCurrentJob();
    EXPECT_EQ(protocol.generateCalls, generated);
    ASSERT_EQ(protocol.sent.size(), 1);
    EXPECT_EQ(protocol.sent[0].gcode, QByteArray("G90\n(Outline @ 1)\nG1 X20\n(Outline @ 2)\nG1 X60\n"));

    // A new listing replaces the old one.
    EXPECT_TRUE(window->RequestJob(JOB_GCODE_VIEW, nullptr));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(list->findChildren<QStringListModel*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_EQ(list->model()->rowCount(), 2);
}

TEST_F(MainWindowJobsTest, NothingToOutputIsAWarningBox)
{
    // Zeroed and probed: the start checklist asks nothing.
    theApp.toolModel.state().SetFlagA(true);
    theApp.toolModel.state().SetFlagB(true);
    window->Machine().Commands().startCurrentJob();
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].icon, AlertIcon::Warning);
    EXPECT_EQ(answers.requests[0].title, QString("Nothing to Output"));
    EXPECT_EQ(answers.requests[0].buttons.size(), 1);
    EXPECT_TRUE(protocol.sent.isEmpty());
}

TEST_F(MainWindowJobsTest, ACompanionSearchThatCannotStartIsACriticalBox)
{
    FerryloftConnection connection;
    connection.setSearchBindAddress(QHostAddress(QStringLiteral("192.0.2.1"))); // not this computer's
    connection.setBroadcastAddress(QHostAddress(QHostAddress::LocalHost));
    connection.startSearch();
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].icon, AlertIcon::Critical);
    EXPECT_EQ(answers.requests[0].title, QString("Error finding Ferryloft"));
    EXPECT_EQ(answers.requests[0].text,
        QString("It looks like there was an error finding Ferryloft on your network.\nPlease try again."));
}

} // namespace job_road

// ---- The job views.
namespace job_preview {

namespace {

class MainWindowPreviewTest : public JobWindowFixture
{
protected:
    void AddOutline(const QString& name, float x, float y)
    {
        PathShape* rect = MakeRect(x, y, 20, 20);
        rect->SetLayer(theApp.layers.value(0));
        window->project()->AddShape(rect, false);
        AddOutlineProfile({ rect }, name);
    }
};

} // namespace

TEST_F(MainWindowPreviewTest, PreviewModeOpensTheDialogOverTheBuiltJob)
{
    AddOutline("Outline", 20, 20);
    int opened = 0;
    window->Machine().runPreviewDialog = [&](PreviewDialog& dialog) {
        ++opened;
        EXPECT_EQ(dialog.parentWidget(), window.get());
        EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::Window));
        EXPECT_GT(dialog.maxTicks, 1);
        EXPECT_GT(dialog.simulation()->cutDistance, 0.0f);
        dialog.done(QDialog::Accepted);
    };
    EXPECT_TRUE(window->RequestJob(JOB_PREVIEW, nullptr));
    EXPECT_EQ(opened, 1);
    // The Preview command takes the same road.
    window->findChild<QAction*>(QStringLiteral("actionPreview"))->trigger();
    EXPECT_EQ(opened, 2);
    // The preview never generates or sends G-code.
    EXPECT_TRUE(protocol.sent.isEmpty());
    EXPECT_TRUE(answers.requests.isEmpty()) << qPrintable(answers.requests.value(0).text);
}

TEST_F(MainWindowPreviewTest, ControlModeShowsTheJobBesideTheGCodeList)
{
    AddOutline("Outline", 20, 20);
    protocol.output = "G90\n(Outline @ 1)\nG1 X20 Y20 F600\nG1 X40\n";
    window->show();
    auto* view = window->findChild<StaticSimulationWidget*>(QStringLiteral("simulationPreview"));
    ASSERT_NE(view, nullptr);
    auto* splitter = window->findChild<QSplitter*>(QStringLiteral("splitterGandP"));
    auto* list = window->findChild<QListView*>(QStringLiteral("listOperations"));
    EXPECT_EQ(view->parentWidget(), splitter);
    EXPECT_EQ(splitter->indexOf(view), splitter->indexOf(list) + 1);
    EXPECT_FALSE(view->isVisible());

    window->ToggleControlOrEditMode();
    ASSERT_TRUE(window->ControlMode());
    EXPECT_TRUE(view->isVisible());
    ASSERT_NE(list->model(), nullptr);
    EXPECT_EQ(list->model()->rowCount(), 5);
    EXPECT_EQ(view->coordinates.size(), 5);
    EXPECT_FLOAT_EQ(view->coordinates[2].feed, 600.0f);
    EXPECT_FALSE(view->paths.isEmpty());
    EXPECT_NE(qobject_cast<GCodeLineItemDelegate*>(list->itemDelegate()), nullptr);

    // Choosing a line moves the view's cursor there.
    list->setCurrentIndex(list->model()->index(3, 0));
    EXPECT_EQ(view->cursorLine, 3);

    window->ToggleControlOrEditMode();
    EXPECT_FALSE(window->ControlMode());
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(view->paths.isEmpty());
    EXPECT_TRUE(answers.requests.isEmpty()) << qPrintable(answers.requests.value(0).text);
}

} // namespace job_preview

// ---- The design view's job checks.
// The design view's job checks and the layers dock as the main window
// reaches them.
namespace job_checks {

namespace {

class MainWindowJobChecks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        window = std::make_unique<MainWindow>();
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        theApp.protocol = nullptr;
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }
    const char* ToolName() const
    {
        UITool* tool = window->editWindow()->Tool();
        return tool ? tool->ToolName() : "";
    }
    // CNC Tools > Troubleshooter.
    void TriggerTroubleshooter() const
    {
        auto* action = window->findChild<QAction*>(QStringLiteral("actionTroubleshooter"));
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
    }

    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(MainWindowJobChecks, TheLayersDockIsTabbedWithTheLibrary)
{
    LayersPanel* panel = window->layersPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), QStringLiteral("LayersPanel"));
    EXPECT_EQ(dockPanels.value(QStringLiteral("DockState_LayersPanel")), panel);
    EXPECT_TRUE(window->tabifiedDockWidgets(window->findChild<OperationsLibrary*>()).contains(panel));
    EXPECT_EQ(panel->SelectedLayer(), nullptr);
}

TEST_F(MainWindowJobChecks, ThePreviewAndTheTroubleshooterModes)
{
    window->SetToolMode(ToolMode_ToolpathViewer);
    EXPECT_EQ(window->ToolMode(), ToolMode_ToolpathViewer);
    EXPECT_STREQ(ToolName(), "ToolpathViewer");
    EXPECT_EQ(window->SelectedOperation(), nullptr) << "no operations list installed";

    TriggerTroubleshooter();
    EXPECT_EQ(window->ToolMode(), ToolMode_TroubleShooter);
    EXPECT_STREQ(ToolName(), "Troubleshooter");
    auto* dialog = qobject_cast<TroubleshooterDialog*>(window->ModelessTool());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    auto* tool = dynamic_cast<TroubleShooterTool*>(window->editWindow()->Tool());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->Dialog(), dialog);
    EXPECT_EQ(dialog->Tool(), tool);

    // OK returns to the selection tool once the window has let go of it.
    dialog->accept();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->ToolMode(), ToolMode_Select);
    EXPECT_FALSE(window->ModelessToolOpen());
}

TEST_F(MainWindowJobChecks, ChoosingAnotherModeClosesTheTroubleshooterAndKeepsThatMode)
{
    TriggerTroubleshooter();
    ASSERT_NE(qobject_cast<TroubleshooterDialog*>(window->ModelessTool()), nullptr);
    window->SetToolMode(ToolMode_Rect);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->ToolMode(), ToolMode_Rect);
    EXPECT_FALSE(window->ModelessToolOpen());
}

TEST_F(MainWindowJobChecks, TheTabWizardOpensOnTheSelection)
{
    Project* project = window->project();
    ASSERT_NE(project, nullptr);
    auto* rect = new RectShape;
    rect->Rx = 20;
    rect->Ry = 10;
    project->AddShape(rect, true);
    QAction* entry = window->findChild<QAction*>(QStringLiteral("actionTab_Wizard"));
    ASSERT_NE(entry, nullptr);
    // The operations list's button and the CNC Tools menu entry.
    const std::pair<const char*, std::function<void()>> ways[] = {
        { "the operations list", [this] { window->Design().ShapeDialogs().ShowTabWizard(); } },
        { "CNC Tools > Tab Wizard", [entry] { entry->trigger(); } },
    };
    for (const auto& [name, open] : ways) {
        SCOPED_TRACE(name);
        window->SetSelection({ rect });
        QCoreApplication::processEvents();
        EXPECT_TRUE(entry->isEnabled());
        open();
        auto* wizard = qobject_cast<TabWizardDialog*>(window->ModelessTool());
        ASSERT_NE(wizard, nullptr);
        EXPECT_EQ(wizard->Shapes(), QList<Shape*> { rect });
        wizard->reject();
        EXPECT_FALSE(window->ModelessToolOpen());
        EXPECT_FALSE(rect->HasFlag(Shape::ManualTabMode));
        window->SetSelection({});
        QCoreApplication::processEvents();
        EXPECT_FALSE(entry->isEnabled());
    }
}

} // namespace job_checks

// ---- The time estimate after the controller's limits.
// The job-time estimate after the device settings read the limits from the
// controller: a Grbl device on loopback TCP to the test controller, whose
// "$$" listing reports a slow machine.
namespace time_estimate_limits {

namespace {

class DefaultAnswers : public MessageBoxResponder
{
public:
    int answer(const MessageRequest& request) override
    {
        titles << request.title;
        for (int i = 0; i < request.buttons.size(); ++i)
            if (request.buttons[i].contains(QLatin1String("Ignore Warnings"))) return i;
        return request.defaultIndex < 0 ? 0 : request.defaultIndex;
    }
    QStringList titles;
};

class TimeEstimateLimits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        // 500 mm/min and 10 mm/s² on every axis, junction deviation 0.01 mm.
        fake.extraSettings = { "$11=0.010", "$110=500.000", "$111=500.000", "$112=500.000", "$120=10.000",
            "$121=10.000", "$122=10.000" };
        window = std::make_unique<MainWindow>();
        if (!window->project()) window->NewProject(false);
        ASSERT_NE(theApp.preferences, nullptr);
        savedArea = theApp.workArea;
        const quint16 port = fake.ListenTcp();
        device = new UserDeviceDef;
        device->Name = QStringLiteral("Custom GCode");
        device->DisplayName = QStringLiteral("Slow Router");
        device->ConnectionType = 3; // TCP
        device->Info = QStringLiteral("127.0.0.1");
        device->Width = 300;
        device->Height = 200;
        device->Settings = QJsonObject { { "GCodeFlavor", "grbl" }, { "NetworkPort", int(port) },
            { "SuppressComments", true }, { "AllowSettingsFetch", false } };
        theApp.preferences->DeviceList = { device };
        theApp.preferences->DefaultDevice = 0;
    }
    void TearDown() override
    {
        window.reset();
        theApp.workArea = savedArea;
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
        if (theApp.preferences) {
            qDeleteAll(theApp.preferences->DeviceList);
            theApp.preferences->DeviceList.clear();
        }
        theApp.toolModel.Reset();
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }
    bool TickUntil(const std::function<bool()>& condition, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (window->Machine().refreshJobControl) window->Machine().refreshJobControl();
            if (condition()) return true;
            QTest::qWait(20);
        }
        return false;
    }
    void AddOutline()
    {
        theApp.workArea.stockSize = { 200, 200 };
        theApp.workArea.viewSize = { 200, 200 };
        PathShape* rect = MakeRect(20, 20, 40, 40);
        rect->SetLayer(theApp.layers.value(0));
        window->project()->AddShape(rect, false);
        auto* op = new Cut_Profile;
        op->name = QStringLiteral("Outline");
        op->startDepth = 0;
        op->finalDepth = 2;
        op->passDepth = 1;
        op->whichSide = 0; // on the line
        op->feedRate = 60; // mm/s: far above what the slow machine allows
        op->plungeRate = 20;
        op->spindleSpeed = 12000;
        op->ToolDef.type = ToolKind_EndMill;
        op->ToolDef.diameter = 3.0f;
        theApp.cutRegistry->AddCut(op);
        theApp.cutRegistry->AssignShape(rect, op);
    }
    // The estimate the job road hands the protocol for the current project.
    float JobEstimate()
    {
        auto* protocol = dynamic_cast<Protocol_GCode_Base*>(theApp.protocol);
        EXPECT_NE(protocol, nullptr);
        if (!protocol) return -1.0f;
        protocol->jobTimeEstimate = -1.0f;
        JobSink sink;
        EXPECT_TRUE(window->Design().runJobToSink(sink));
        return protocol->jobTimeEstimate.load();
    }
    // The preview dialog's total for the same job.
    float PreviewTotal()
    {
        float total = -1.0f;
        window->Machine().runPreviewDialog
            = [&total](PreviewDialog& dialog) { total = dialog.simulation()->totalTime; };
        EXPECT_TRUE(window->RequestJob(JOB_PREVIEW, nullptr));
        window->Machine().runPreviewDialog = nullptr;
        return total;
    }

    QTemporaryDir settings;
    DefaultAnswers answers;
    FakeController fake;
    WorkArea savedArea;
    UserDeviceDef* device = nullptr;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(TimeEstimateLimits, ReadFromControllerReachesTheEstimateOfTheDockAndThePreview)
{
    window->Machine().JobControl().SelectStartupDevice();
    ASSERT_EQ(theApp.currentDevice, device);
    ASSERT_TRUE(TickUntil(
        [] { return theApp.protocol && theApp.protocol->IsConnected() && !theApp.protocol->IsBusy(); },
        15000))
        << fake.Lines().join(" | ").toStdString();
    AddOutline();

    // The built-in limits: a fast machine.
    const float before = JobEstimate();
    ASSERT_GT(before, 0.0f);
    EXPECT_NEAR(PreviewTotal(), before, 0.5f);

    // Device Settings > Additional Settings > Read From Controller, then OK.
    bool shown = false, offered = false;
    double speedShown = 0, accelShown = 0, cornerShown = -1, cornerSpeedShown = -1;
    QTimer::singleShot(0, window.get(), [&] {
        auto* dialog = qobject_cast<DeviceSettingsDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        shown = true;
        auto* read = dialog->findChild<QPushButton*>(QStringLiteral("pbReadSimParams"));
        offered = read && !read->isHidden() && read->isEnabled();
        if (offered) read->click();
        const auto value = [dialog](const char* name) {
            auto* box = dialog->findChild<QDoubleSpinBox*>(QLatin1String(name));
            return box ? box->value() : -2.0;
        };
        speedShown = value("sbMaxSpeedZ");
        accelShown = value("sbAccelX");
        cornerShown = value("sbCornerTolerance");
        cornerSpeedShown = value("sbCornerSpeed");
        dialog->accept();
    });
    auto* action = window->findChild<QAction*>(QStringLiteral("actionDevice_Settings"));
    ASSERT_NE(action, nullptr);
    action->trigger();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(offered) << "Read From Controller is offered for a Grbl device";
    EXPECT_EQ(fake.CountLines("$$"), 1);
    EXPECT_NEAR(speedShown, 500.0 / 60.0, 0.05);
    EXPECT_DOUBLE_EQ(accelShown, 10.0);
    EXPECT_DOUBLE_EQ(cornerShown, 0.01);
    EXPECT_DOUBLE_EQ(cornerSpeedShown, 0.0);
    EXPECT_NEAR(device->Settings.value("Sim_MaxSpeedX").toDouble(), 500.0 / 60.0, 0.05);
    EXPECT_DOUBLE_EQ(device->Settings.value("Sim_MaxAccelY").toDouble(), 10.0);
    EXPECT_TRUE(answers.titles.isEmpty()) << answers.titles.join(", ").toStdString();

    // The same job now takes as long as the slow machine: two passes around
    // the 40 mm square at 8.3 mm/s alone take over 38 seconds.
    const float after = JobEstimate();
    EXPECT_GT(after, 38.0f);
    EXPECT_GT(after, 4.0f * before);
    // One engine with the same limits: the preview only starts 1 mm higher.
    EXPECT_NEAR(PreviewTotal(), after, 0.5f);
}

} // namespace time_estimate_limits

// ---- The tick: the protocol's messages shown through the window and the
// prompts they queue, which the window asks.

namespace {

// A G-code protocol without a port; the tests choose whether it may talk.
class TickProtocol : public Protocol_GCode_Custom
{
public:
    TickProtocol()
        : Protocol_GCode_Custom(0)
    {
    }
    bool AllowComms() override { return communicates; }
    bool communicates = true;
};

using ScriptedAnswers = ButtonScriptResponder;

struct Banner
{
    QString headline;
    QString detail;
    bool alarm;
    bool operator==(const Banner&) const = default;
};

class MainWindowTickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        window = std::make_unique<MainWindow>();
        protocol = new TickProtocol;
        protocol->msgCallback = window->Machine().MessageCallback();
        theApp.protocol = protocol;
        window->Machine().consoleLine = [this](const QString& line, int) { console << line; };
        window->Machine().showConsole = [this] { ++consoleRaised; };
        window->Machine().showDeviceError
            = [this](const QString& headline, const QString& detail, bool alarm) {
                  banners << Banner { headline, detail, alarm };
              };
        window->openDoc = [this](const QString& key) { docs << key; };
        window->Machine().alarm2Help = [this] { ++alarm2Helps; };
        LastDeviceAlarm.clear();
    }

    void TearDown() override
    {
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
        window.reset();
        // A reconnection closes the protocol through the window.
        delete protocol.data();
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
        LastDeviceAlarm.clear();
    }

    // Posts as the stream thread does: from a thread of its own.
    void PostFromThread(const QList<QPair<int, QString>>& messages)
    {
        std::thread stream([this, messages] {
            for (const auto& m : messages)
                protocol->msgCallback->PostMessage(m.first, m.second);
        });
        stream.join();
    }

    // Runs the 250 ms tick and the 50 ms prompts until the condition holds.
    static bool TicksUntil(const std::function<bool()>& condition)
    {
        return QTest::qWaitFor(condition, 10000);
    }
    // Checks that nothing comes in a few ticks.
    static void RunTicks() { QTest::qWait(700); }

    QTemporaryDir settings;
    ScriptedAnswers answers;
    QPointer<TickProtocol> protocol;
    std::unique_ptr<MainWindow> window;
    QStringList console;
    int consoleRaised = 0;
    QList<Banner> banners;
    QStringList docs;
    int alarm2Helps = 0;
};

TEST_F(MainWindowTickTest, StatusTextsGoToTheStatusLabelAndTheConsole)
{
    PostFromThread({ { -1, "Idle  \r\n" } });
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return window->StatusWidgets().StatusLabel()->text() == "Idle"; }, 10000));
    EXPECT_EQ(console, QStringList { "Idle" });
    EXPECT_EQ(consoleRaised, 0);
}

// The machine session decides what each message shows (its own tests say
// which); the tick shows it through the window.
TEST_F(MainWindowTickTest, AnAlarmShowsTheBannerRaisesTheConsoleAndQueuesItsHelp)
{
    PostFromThread({ { 2, "ALARM:2" } });
    EXPECT_TRUE(TicksUntil(
        [this] { return !banners.isEmpty() && consoleRaised > 0 && !console.isEmpty() && alarm2Helps > 0; }));
    EXPECT_EQ(banners, (QList<Banner> { { "ALARM:2", "Device reported an error.", true } }));
    EXPECT_EQ(LastDeviceAlarm, "ALARM:2");
    EXPECT_EQ(consoleRaised, 1);
    EXPECT_EQ(console, QStringList { "ALARM:2" });
    EXPECT_EQ(alarm2Helps, 1);
}

TEST_F(MainWindowTickTest, ConnectionLostQueuesItsHelpUnlessTurnedOff)
{
    const QString lost = QCoreApplication::translate("gcode_thread", "Connection lost");
    answers.replies = { "No" };
    PostFromThread({ { 2, lost } });
    EXPECT_TRUE(TicksUntil([this] { return !answers.requests.isEmpty(); }));
    EXPECT_EQ(answers.titles(), QStringList { "Connection Lost - Common hardware issue" });
    EXPECT_TRUE(banners.isEmpty());

    theApp.preferences->ShowConnectionLostHelper = false;
    PostFromThread({ { 2, lost } });
    RunTicks();
    EXPECT_EQ(answers.requests.size(), 1);
}

TEST_F(MainWindowTickTest, WithoutProtocolMessagesWaitButTheCommandPortIsPolled)
{
    int polls = 0;
    window->Machine().commandPortPoll = [&polls] { ++polls; };
    theApp.protocol = nullptr;
    PostFromThread({ { 0, "kept" } });
    // Ticks ran, and took nothing.
    EXPECT_TRUE(TicksUntil([&polls] { return polls >= 3; }));
    EXPECT_TRUE(console.isEmpty());

    theApp.protocol = protocol;
    EXPECT_TRUE(QTest::qWaitFor([this] { return console == QStringList { "kept" }; }, 10000));
}

TEST_F(MainWindowTickTest, DuringALongOperationNothingIsServiced)
{
    int polls = 0;
    window->Machine().commandPortPoll = [&polls] { ++polls; };
    window->Tick().suspended = true;
    PostFromThread({ { 0, "later" } });
    RunTicks();
    EXPECT_TRUE(console.isEmpty());
    EXPECT_EQ(polls, 0);
    window->Tick().suspended = false;
    EXPECT_TRUE(QTest::qWaitFor([this] { return console == QStringList { "later" }; }, 10000));
}

TEST_F(MainWindowTickTest, TwoPausesInOneTickGiveTwoPromptsWithTheNewerText)
{
    protocol->toolChangePromptShown = true;
    answers.replies = { "Continue", "Continue" };
    PostFromThread({ { -2, "first" }, { -2, "second" } });
    EXPECT_TRUE(TicksUntil([this] { return answers.requests.size() >= 2; }));
    // Checks that no third prompt follows.
    RunTicks();
    ASSERT_EQ(answers.requests.size(), 2);
    EXPECT_EQ(answers.requests[1].title, "Machine Status");
    EXPECT_EQ(answers.requests[1].text, "second");
}

TEST_F(MainWindowTickTest, AModalDialogPutsTheAutoSaveOffAndZeroSecondsNeverSaves)
{
    window->project()->modified = true;
    window->StartAutoSaveTimer();
    DocumentSession& documents = window->Documents();
    ASSERT_NE(documents.AutoSaveTimerId(), 0);
    QTimerEvent autoSave(documents.AutoSaveTimerId());

    QDialog dialog(window.get());
    dialog.setModal(true);
    dialog.show();
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);
    const qint64 before = window->Documents().LastSaveTime();
    QCoreApplication::sendEvent(&documents, &autoSave);
    EXPECT_EQ(window->Documents().LastSaveTime(), before + 10);
    dialog.hide();

    theApp.preferences->AutoSaveSeconds = 0;
    QCoreApplication::sendEvent(&documents, &autoSave);
    EXPECT_TRUE(window->Documents().AutoSaveFilePath().isEmpty());
    EXPECT_TRUE(window->project()->modified);
}

// ---- The size mismatch and the connection-lost help.

class MainWindowSizeMismatchTest : public MainWindowTickTest
{
protected:
    void SetUp() override
    {
        MainWindowTickTest::SetUp();
        device.Name = QStringLiteral("No such protocol");
        device.Width = 254;
        device.Height = 508;
        theApp.currentDevice = &device;
        protocol->sizeMismatch = true;
        protocol->firmwareTravel[0] = 127;
        protocol->firmwareTravel[1] = 25.4f;
        savedControlUnits = theApp.controlUnits.type;
    }
    void TearDown() override
    {
        theApp.controlUnits.SetType(savedControlUnits);
        MainWindowTickTest::TearDown();
    }
    UserDeviceDef device;
    int savedControlUnits = 0;
};

TEST_F(MainWindowSizeMismatchTest, TheSizesAreShownInTheControlUnits)
{
    theApp.controlUnits.SetType(3);
    answers.replies = { "Ignore", "&No" };
    PostFromThread({ { -3, "size" } });
    EXPECT_TRUE(TicksUntil([this] { return answers.requests.size() >= 2 && !docs.isEmpty(); }));
    ASSERT_EQ(answers.requests.size(), 2);
    const MessageRequest& box = answers.requests[0];
    EXPECT_EQ(box.title, "Device Size Mismatch");
    const QString in = theApp.controlUnits.abbreviation;
    EXPECT_TRUE(box.text.contains(QStringLiteral("to 10.000%1 x 20.000%1 in device").arg(in)))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("as 5.000%1 x 1.000%1.").arg(in))) << box.text.toStdString();
    EXPECT_EQ(box.buttons[box.defaultIndex], "Update Device Settings");
    EXPECT_EQ(box.buttons[box.escapeIndex], "Ignore");
    EXPECT_EQ(answers.requests[1].title, "Are you sure?");
    EXPECT_EQ(docs, QStringList { "MachineSizeMismatch" });
    EXPECT_FALSE(device.Settings.contains("AllowSettingsFetch"));
}

} // namespace
