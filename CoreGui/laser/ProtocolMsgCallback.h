#pragma once

#include <QByteArray>
#include <QString>

// What a message posted to a ProtocolMsgCallback is; the receiver chooses
// where it shows by it. The numbers are those every sender and receiver uses.
enum MsgCode : int
{
    MsgCode_Info = 0, // a device line or a note: console
    MsgCode_Error = 1, // console, and the title of a pending device error
    MsgCode_JobEnded = 2, // a job that stopped early, device errors and alarms
    MsgCode_NotSent = 3, // a command the program did not send, and why: console, as an error
    MsgCode_Status = -1, // replaces the status label
    MsgCode_PauseRequest = -2, // asks the user to resume
    MsgCode_SizeMismatch = -3, // the machine-size-mismatch dialog
    MsgCode_WorkOffset = -4, // a G54 offset that is not 0
    MsgCode_Ack = -10, // an echoed "ok"
    MsgCode_CommandEcho = -11, // a command line sent
    MsgCode_RealtimeEcho = -12, // realtime command bytes sent
    MsgCode_StatusReport = -13, // a status report of the device
};

// Receiver of protocol and stream-thread messages. PostMessage is called from
// other threads, so implementations must queue rather than touch widgets.
class ProtocolMsgCallback
{
public:
    virtual ~ProtocolMsgCallback() = default;
    virtual void PostBytes(int code, const QByteArray& data);
    virtual void PostMessage(int code, const QString& text) = 0;
};

// Device traffic as printable console text: control and non-ASCII bytes become escapes.
QString EscapeDeviceBytes(const QByteArray& bytes);
