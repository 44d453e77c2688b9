/*
 * Runs the job-control dock without its main window, the computer's real port list or a message
 * box on screen. DockFixture builds the dock, gives it a RecordingHost and replaces its port
 * lookups with lambdas over the fixture's own lists. A test presses controls through form(); the
 * dock calls back into the host, which appends text to calls, while ScriptedBoxes answers the
 * questions raised on the way. The host also updates theApp when a device is set or closed, so the
 * dock's later steps see that state. SetUp has to run before form() is used.
 */
#pragma once

// The job-control dock over the small job project: a host that records what
// the dock asks of the window, and a message-box responder that answers from
// a script and records every box.

#include "machine/tests/JobDispatchTestSupport.h"

#include "app/widgets/MessageBoxes.h"
#include "cnc/cncProbeDef.h"
#include "machine/widgets/JobControlWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <QJsonObject>

// The dock's controls by their names.
struct DockForm
{
    explicit DockForm(QWidget* dock)
        : dock(dock)
    {
    }
    template<typename T> T* get(const char* name) const { return dock->findChild<T*>(QLatin1String(name)); }
    // Stays above the controls: members are initialised in declaration order, and the initialiser
    // of each control calls get(), which reads this pointer.
    QWidget* dock;
// Makes a member and looks it up by its own name: pbStart becomes QPushButton* pbStart =
// get<QPushButton>("pbStart"). A name that is absent, or belongs to another widget type, gives
// nullptr.
#define QM_DOCK_CONTROL(type, name) type* name = get<type>(#name);
    QM_DOCK_CONTROL(QPushButton, pbStart)
    QM_DOCK_CONTROL(QPushButton, pbStop)
    QM_DOCK_CONTROL(QPushButton, pbPause)
    QM_DOCK_CONTROL(QPushButton, pbResume)
    QM_DOCK_CONTROL(QPushButton, pbSendFile)
    QM_DOCK_CONTROL(QPushButton, pbFrame)
    QM_DOCK_CONTROL(QPushButton, pbOFrame)
    QM_DOCK_CONTROL(QPushButton, pbSaveToUFile)
    QM_DOCK_CONTROL(QPushButton, pbRunFile)
    QM_DOCK_CONTROL(QPushButton, pbHome)
    QM_DOCK_CONTROL(QPushButton, pbDevices)
    QM_DOCK_CONTROL(QPushButton, pbOperationsVsEditMode)
    QM_DOCK_CONTROL(QComboBox, cbSerialPort)
    QM_DOCK_CONTROL(QComboBox, cbDeviceList)
    QM_DOCK_CONTROL(QCheckBox, cbAskForSentName)
    QM_DOCK_CONTROL(QCheckBox, cbRequireControlMode)
    QM_DOCK_CONTROL(QCheckBox, cbChangeViewSpace)
#undef QM_DOCK_CONTROL
};

struct Box
{
    QString title, text;
    QStringList buttons;
    int defaultIndex = 0;
    int escapeIndex = -1;
};

// Answers each box with the next scripted index, else its default button.
class ScriptedBoxes : public MessageBoxResponder
{
public:
    // Registers this object for the whole program. The destructor sets null and does not restore
    // an earlier responder, so keep one instance alive at a time.
    ScriptedBoxes() { SetMessageBoxResponder(this); }
    ~ScriptedBoxes() override { SetMessageBoxResponder(nullptr); }
    int answer(const MessageRequest& r) override
    {
        boxes.append({ r.title, r.text, r.buttons, r.defaultIndex, r.escapeIndex });
        // One entry is used up per box, in order. Entries left over answer later boxes.
        if (!script.isEmpty()) return script.takeFirst();
        // A request without a default (a negative index) is answered with button 0. A box whose
        // default is 1, such as No, is therefore declined when the script is empty.
        return r.defaultIndex < 0 ? 0 : r.defaultIndex;
    }
    QStringList titles() const
    {
        QStringList out;
        for (const Box& b : boxes)
            out << b.title;
        return out;
    }
    QList<Box> boxes;
    QList<int> script;
};

// Index of a button by its text, for scripts that press "Probe Now" and the like.
inline int ButtonIndex(const Box& box, const QString& text)
{
    // Needs the exact text, and gives -1 when no button has it.
    return int(box.buttons.indexOf(text));
}

class RecordingHost : public JobControlHost
{
public:
    bool IsControlMode() const override { return controlMode; }
    void ToggleControlOrEditMode() override
    {
        calls << "ToggleMode";
        // Really flips, so that a second press of a button finds the other mode.
        controlMode = !controlMode;
    }
    bool RequestJob(int mode) override
    {
        calls << QStringLiteral("RequestJob %1").arg(mode);
        return jobResult;
    }
    void RunGCodeFile(QWidget*) override { calls << "RunGCodeFile"; }
    QList<QPointF> CollectFramePoints(int kind, bool discard) override
    {
        calls << QStringLiteral("Collect %1 %2").arg(kind).arg(discard);
        // A kind the test has not filled gives an empty list, which the dock takes as no points.
        return framePoints.value(kind);
    }
    bool HasSelection() const override { return selection; }
    void SetVariableTextOutput(bool on) override { calls << QStringLiteral("VariableText %1").arg(on); }
    bool FrameRectangle(const QRectF& r) override
    {
        calls << QStringLiteral("FrameRectangle %1 %2 %3 %4")
                     .arg(r.x())
                     .arg(r.y())
                     .arg(r.width())
                     .arg(r.height());
        return true;
    }
    bool FramePoints(const QList<QPointF>& points) override
    {
        calls << QStringLiteral("FramePoints %1").arg(points.size());
        return true;
    }
    void SetCurrentDevice(UserDeviceDef* device, const QString& port, bool doConnect) override
    {
        // The brackets keep an empty port visible, as in "SetCurrentDevice Router [] 0".
        calls << QStringLiteral("SetCurrentDevice %1 [%2] %3")
                     .arg(device ? device->DisplayName : QStringLiteral("null"), port)
                     .arg(doConnect);
        // Device and protocol change together, and a null device clears both. doConnect is
        // recorded but opens nothing.
        theApp.currentDevice = device;
        theApp.protocol = device ? protocolFor(device) : nullptr;
    }
    void CloseCurrentDevice() override
    {
        calls << "CloseCurrentDevice";
        // Leaves theApp.currentDevice as it is; forgetting the device is a separate step.
        theApp.protocol = nullptr;
    }
    void LeavingDevice() override { calls << "LeavingDevice"; }
    void DeviceChosen() override { calls << "DeviceChosen"; }
    void ShowStatusMessage(const QString& text) override { calls << "Status " + text; }
    void UpdateStartButton() override { calls << "UpdateStartButton"; }
    void RaiseControlDock() override { calls << "RaiseControlDock"; }
    void HomeXY() override { calls << "HomeXY"; }
    void OpenProbeSettings() override { calls << "OpenProbeSettings"; }
    bool RunProbeWizard(QWidget*) override
    {
        calls << "RunProbeWizard";
        return true;
    }
    void OpenOperationsExport(QWidget*) override { calls << "OpenOperationsExport"; }
    bool OpenDeviceManager(QWidget*, QString& settingsDevice) override
    {
        calls << "OpenDeviceManager";
        settingsDevice.clear();
        return false;
    }
    void OpenCompanionSendWizard(QWidget*) override { calls << "OpenCompanionSendWizard"; }

    // Only the calls that start or trace something.
    QStringList actions() const
    {
        QStringList out;
        // HomeXY, the device calls, Collect, VariableText, Status and UpdateStartButton are
        // filtered out; tests that care about those look in calls.
        for (const QString& c : calls)
            if (c.startsWith("RequestJob") || c.startsWith("Frame") || c == "ToggleMode"
                || c == "RunGCodeFile" || c.startsWith("Open") || c == "RunProbeWizard"
                || c == "RaiseControlDock")
                out << c;
        return out;
    }

    bool controlMode = true;
    bool jobResult = true;
    bool selection = false;
    QHash<int, QList<QPointF>> framePoints;
    // Until a test replaces this, setting a device leaves theApp.protocol null.
    std::function<Protocol*(UserDeviceDef*)> protocolFor = [](UserDeviceDef*) { return nullptr; };
    QStringList calls;
};

class DockFixture : public JobFixture
{
public:
    void SetUp() override
    {
        JobFixture::SetUp();
        theApp.toolModel.Reset();
        dock = std::make_unique<JobControlWidget>();
        dock->SetHost(&host);
        // The lambdas read the fixture's fields when called, so a test may change ports, links or
        // missingPorts after SetUp.
        dock->listSerialPorts = [this] { return ports; };
        dock->listSerialLinks = [this] { return links; };
        dock->portExists = [this](const QString& port) { return !missingPorts.contains(port); };
        controls = std::make_unique<DockForm>(dock.get());
    }
    void TearDown() override
    {
        // The form holds plain pointers into the dock, so it goes first.
        controls.reset();
        dock.reset();
        theApp.toolModel.Reset();
        // A global that the port menu can switch on; reset here so that it does not reach the next
        // test.
        SerialShowExcludedPorts = false;
        JobFixture::TearDown();
    }
    DockForm& form() { return *controls; }
    static SerialPortCandidate Port(const char* name, quint16 vendor = 0)
    {
        SerialPortCandidate port;
        port.name = QString::fromLatin1(name);
        port.location = QStringLiteral("/dev/") + port.name;
        // Vendor 0 stands for a port without an identified maker; the dock lists such ports after
        // identified ones.
        port.vendorId = vendor;
        return port;
    }
    void AddToolProbe()
    {
        // The type is set before ToJson, because the device keeps the JSON and not this object.
        cncProbeDef probe;
        probe.SetType(PT_TOOL);
        QJsonObject json;
        probe.ToJson(json);
        device.ProbeList.insert(QStringLiteral("Tool"), json);
    }
    void ProbedAlready()
    {
        theApp.toolModel.state().SetFlagA(true);
        theApp.toolModel.state().SetFlagB(true);
    }

    RecordingHost host;
    ScriptedBoxes boxes;
    QList<SerialPortCandidate> ports;
    QList<QPair<QString, QString>> links;
    QStringList missingPorts;
    std::unique_ptr<JobControlWidget> dock;
    std::unique_ptr<DockForm> controls;
};
