/*
 * Turns raw device bytes into readable text and passes it to the receiver's PostMessage.
 */
#include "CoreGui/laser/ProtocolMsgCallback.h"

#include <QStringList>

void ProtocolMsgCallback::PostBytes(int code, const QByteArray& data)
{
    PostMessage(code, EscapeDeviceBytes(data));
}

QString EscapeDeviceBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty()) return QString::fromUtf8(bytes);
    static const char hex[] = "0123456789ABCDEF";
    QString result;
    qsizetype a = 0;
    bool escaped = false;
    // Index a marks the start of the printable run not yet copied. A byte outside 0x20 to 0x7E
    // flushes that run, then adds its own form: "ok", 13, 10 becomes "ok", the four characters
    // \x0D and a real line break.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c <= 0x7E) continue;
        escaped = true;
        if (i > a) result += QString::fromUtf8(bytes.constData() + a, i - a);
        if (c == 9)
            result += QLatin1Char('\t');
        else if (c == 10)
            result += QLatin1Char('\n');
        else {
            result += QLatin1String("\\x");
            // High digit first: 0x1B gives hex[1] and hex[11], so "1B".
            result += QLatin1Char(hex[c >> 4]);
            result += QLatin1Char(hex[c & 15]);
        }
        a = i + 1;
    }
    if (!escaped) return QString::fromUtf8(bytes);
    if (a < bytes.size()) result += QString::fromUtf8(bytes.constData() + a, bytes.size() - a);
    return result;
}
