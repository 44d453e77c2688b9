#pragma once

#include <QByteArray>
#include <QString>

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
