/*
 * Machine commands sent through the protocol become lines of text in one list, so a test can
 * compare what the code asked for, and in which order, with plain strings. A test sets the
 * protocol's public fields first, runs the code, then reads the recorded calls and the fixture's
 * messages. The fixture publishes its own objects through global pointers in SetUp and withdraws
 * them in TearDown, so only one can be active at a time. The event recorder is not part of the
 * fixture; a test that needs it creates one itself.
 */
#pragma once

// Shared pieces of the machine-control tests: a protocol that records what it
// is asked, a receiver of application events, and a fixture that makes them
// and a device current for one test.

#include "CoreGui/laser/Protocol.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "machine/Core_MachineControl.h"

#include <QCoreApplication>
#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

// Every call that would reach the controller as one line of text; the
// capabilities and answers are plain members a test sets.
class RecordingProtocol : public Protocol
{
public:
    void SetConnection(Connection*) override { }
    bool Init() override { return true; }
    QString GetName() override { return QStringLiteral("Recording"); }
    QString GetOutputFileTypeName() override { return QString(); }
    QStringList GetOutputFileExtensions() override { return {}; }
    // Leaves no line in calls and answers 2 for any job.
    int SendJob(const QByteArray&, int, int) override { return 2; }
    bool GenerateCuts(const CutBuilder&, const JobSettings&, QByteArray&, bool) override { return false; }

    bool IsConnected() override { return connected; }
    bool IsBusy() override { return busy; }
    bool IsGrblFamily() override { return grbl; }
    bool IsZInverted() override { return zInverted; }
    int NeedsPositionBeforeJog() override { return jogFrame; }
    bool SupportsZJog() override { return zAxis; }
    bool SupportsAJog() override { return aAxis; }
    bool SupportsJogXY(int) override { return stepXY; }
    bool SupportsJogZ() override { return stepZ; }
    bool SupportsContinuousJogXY() override { return continuousXY; }
    bool SupportsContinuousJogZ() override { return continuousZ; }
    bool SupportsContinuousJogA() override { return continuousA; }
    bool SupportsG53() override { return g53; }
    bool SupportsAutoFocus() override { return autoFocus; }
    bool SupportsProbing() override { return probing; }
    bool CanZeroAxis(int axis) override { return zeroable.contains(axis); }
    // The single flag userOrigin drives this answer, the next two and the result of GetUserOrigin,
    // so a test cannot switch them separately.
    bool CanSetUserOrigin() override { return userOrigin; }
    bool CanGoToUserOrigin() override { return userOrigin; }
    bool CanSetFinishPosition() override { return userOrigin; }
    // Derived from the command text, which starts out empty: firing is unavailable until a test
    // fills fireOn.
    bool CanFire() override { return !fireOn.isEmpty(); }

    QByteArray FireOnCommand(float percent) override
    {
        // An empty command stays empty instead of becoming a lone number. With fireOn "M3" and
        // 12.5 percent the result is "M3 12.5".
        return fireOn.isEmpty() ? fireOn : fireOn + ' ' + num(percent);
    }
    QByteArray FireOffCommand() override { return fireOff; }
    QByteArray ToolOnCommand(float value) override
    {
        // With the default toolOn, a value of 300 gives "M3 S300"; an empty toolOn gives an empty
        // command.
        return toolOn.isEmpty() ? toolOn : toolOn + " S" + num(value);
    }
    QByteArray ToolOffCommand() override { return toolOff; }
    QByteArray CoolantOnCommand() override { return coolantOn; }
    QByteArray CoolantOffCommand() override { return coolantOff; }
    QByteArray VacuumOnCommand() override { return vacuumOn; }
    QByteArray VacuumOffCommand() override { return vacuumOff; }

    bool SendRawCommand(const QByteArray& line, bool wait) override
    {
        // log returns true, so accept alone decides the result, and a refused command is still
        // recorded. The same holds for the other calls that end in "&& accept".
        return log("Raw", QString::fromLatin1(line), wait ? "wait" : "") && accept;
    }
    bool JogXY(float x, float y, float feed, float power, int frame) override
    {
        return log("JogXY", x, y, feed, power, frame) && accept;
    }
    bool JogZ(float z, float feed, float power, int frame) override
    {
        return log("JogZ", z, feed, power, frame) && accept;
    }
    bool JogA(float a, float feed, float power, int frame) override
    {
        return log("JogA", a, feed, power, frame) && accept;
    }
    bool JogXYZ(const AxisPosition& t, float xyFeed, float zFeed, float power, int frame) override
    {
        // An axis without a target is written as "-", which keeps it distinct from a target of 0:
        // x 10, no y and z 5 start the line "JogXYZ 10 - 5".
        return log("JogXYZ", axis(t.x), axis(t.y), axis(t.z), xyFeed, zFeed, power, frame) && accept;
    }
    bool ContinuousJogStart(char a, int direction, float feed) override
    {
        // The char is wrapped in a string because a plain char would pick the int overload of text
        // and 'X' would be logged as 88. The result follows continuousStarts, not accept, so a
        // test can refuse continuous jogs while step jogs still work.
        return log("ContinuousJogStart", QString(QLatin1Char(a)), direction, feed) && continuousStarts;
    }
    bool ContinuousJogStop() override { return log("ContinuousJogStop"); }
    bool ZeroAxis(int a) override { return log("ZeroAxis", a); }
    bool ZeroAll() override { return log("ZeroAll"); }
    bool OverrideWorkpieceZero(int a, float value) override { return log("OverrideWorkpieceZero", a, value); }
    bool HomeAxis(int a, float feed) override { return log("HomeAxis", a, feed); }
    bool Home(float feed) override { return log("Home", feed); }
    bool SetUserOrigin(int frame) override { return log("SetUserOrigin", frame); }
    bool ClearUserOrigin() override { return log("ClearUserOrigin"); }
    bool SetFinishPosition() override { return log("SetFinishPosition"); }
    bool GetUserOrigin(float xy[2]) override
    {
        // The coordinates are written even when the answer is false, and the query leaves no line
        // in calls.
        xy[0] = origin[0];
        xy[1] = origin[1];
        return userOrigin;
    }
    bool GetPosition(float& x, float& y, float& z, bool& zValid, float& a, bool& aValid) override
    {
        // Logged so that a test can see when a position was asked for. The outputs are zeroed and
        // both valid flags cleared whatever the answer is; query sets only the return value.
        log("QueryPosition");
        x = y = z = a = 0;
        zValid = aValid = false;
        return query;
    }
    void InvalidatePosition() override { log("InvalidatePosition"); }
    bool OverrideFeed(int code) override { return log("OverrideFeed", code) && accept; }
    bool OverridePower(int code) override { return log("OverridePower", code) && accept; }
    bool ToggleSpindleOverride() override { return log("ToggleSpindleOverride"); }
    bool ToggleCoolantOverride() override { return log("ToggleCoolantOverride"); }
    bool ToggleVacuumOverride() override { return log("ToggleVacuumOverride"); }
    bool AutoFocus(float feed) override { return log("AutoFocus", feed); }
    // The argument is dropped, so a test sees that a stop was sent but not with which value.
    bool Stop(int) override { return log("Stop"); }

    // The calls without the position bookkeeping around them.
    QStringList moves() const
    {
        // Comparing whole lines is enough, since both skipped calls are logged without arguments.
        // The order of the rest is kept.
        QStringList out;
        for (const QString& c : calls)
            if (c != QLatin1String("InvalidatePosition") && c != QLatin1String("QueryPosition")) out << c;
        return out;
    }

    bool connected = true, busy = false, grbl = true, zInverted = false;
    int jogFrame = 0;
    bool zAxis = true, aAxis = true, stepXY = true, stepZ = true;
    bool continuousXY = false, continuousZ = false, continuousA = false, continuousStarts = true;
    bool g53 = true, autoFocus = true, probing = false, userOrigin = false;
    QList<int> zeroable { -1, 0, 1, 2 };
    bool accept = true, query = true;
    float origin[2] = { 0, 0 };
    QByteArray fireOn, fireOff, toolOn = "M3", toolOff = "M5";
    QByteArray coolantOn = "M8", coolantOff = "M9", vacuumOn = "M10", vacuumOff = "M11";
    QStringList calls;

private:
    // Six significant digits hide float rounding: 0.1f becomes "0.1" and 10 becomes "10", so
    // expected lines can be written by hand.
    static QByteArray num(float v) { return QByteArray::number(double(v), 'g', 6); }
    static QString text(const QString& v) { return v; }
    static QString text(const char* v) { return QString::fromLatin1(v); }
    static QString text(int v) { return QString::number(v); }
    static QString text(float v) { return QString::number(double(v), 'g', 6); }
    static QString axis(const AxisPosition::Axis& a)
    {
        return a.hasValue ? text(a.value) : QStringLiteral("-");
    }
    template<typename... Args> bool log(const char* name, Args... args)
    {
        // The comma fold appends the arguments from left to right, each after one space. JogZ(2,
        // 5, 0, 0) gives "JogZ 2 5 0 0".
        QString line = QString::fromLatin1(name);
        ((line += QLatin1Char(' ') + text(args)), ...);
        // Trimming removes the space left by an empty last argument, as in SendRawCommand without
        // wait. It also removes a line feed that ends up last.
        calls << line.trimmed();
        return true;
    }
};

// Receives the events the code under test sends to the main window.
class EventRecorder : public QObject
{
public:
    EventRecorder() { MainWindowReceiver = this; }
    // Sets the receiver to null rather than to an earlier one, so two recorders must not overlap.
    ~EventRecorder() override { MainWindowReceiver = nullptr; }
    bool event(QEvent* e) override
    {
        // Events in this range are noted by number and consumed; others, such as timers and
        // deferred deletes, keep their normal QObject handling.
        if (e->type() >= QEvent::Type(1001) && e->type() <= QEvent::Type(1052)) {
            types << int(e->type());
            return true;
        }
        return QObject::event(e);
    }
    QList<int> types;
};

// kind is "critical" or "warning", depending on which callback of the control was used.
struct Message
{
    QString kind, title, text;
};

// A recording protocol, a device and preferences made current, the tool
// model cleared, and a machine-control object whose messages and keyboard
// modifiers the test controls.
class MachineFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tool model lives in the global application object, so values set by an earlier test
        // would otherwise carry over.
        theApp.toolModel.Reset();
        theApp.protocol = &protocol;
        theApp.currentDevice = &device;
        theApp.preferences = &preferences;
        TheMachineControl = &control;
        control.showCritical = [this](const QString& t, const QString& x) {
            messages.append({ "critical", t, x });
        };
        control.showWarning = [this](const QString& t, const QString& x) {
            messages.append({ "warning", t, x });
        };
        // Read at each call, so a test can change modifiers between two actions.
        control.keyboardModifiers = [this] { return modifiers; };
        // The four values differ from one another, so a jog that takes the distance or speed of
        // the wrong axis shows up in the recorded line.
        settings().setXYJogDistance(10, nullptr);
        settings().setZJogDistance(2, nullptr);
        settings().setXYJogSpeed(25, nullptr);
        settings().setZJogSpeed(5, nullptr);
    }
    void TearDown() override
    {
        // The globals point at members of this fixture, which is destroyed right after TearDown;
        // they must be cleared while those members still exist.
        TheMachineControl = nullptr;
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
        theApp.preferences = nullptr;
        theApp.toolModel.Reset();
    }
    static ToolSettings& settings() { return theApp.toolModel.settings(); }
    static ToolState& state() { return theApp.toolModel.state(); }

    RecordingProtocol protocol;
    UserDeviceDef device;
    Preferences preferences;
    Core_MachineControl control;
    QList<Message> messages;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
