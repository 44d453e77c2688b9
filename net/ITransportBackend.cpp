#include "net/ITransportBackend.h"

#include "app/DebugLog.h"

#include <QDebug>

namespace WebAPI {

QStringList trafficLogLines(const char* direction, const QByteArray& data, bool asText, const QString& requestId,
                            bool redact)
{
    QString prefix = QString::fromLatin1(direction);
    prefix += requestId.isEmpty() ? QStringLiteral(":") : QStringLiteral(":#") + requestId.left(6);
    QStringList lines;
    if (redact) {
        lines.append(prefix + QStringLiteral(" [redacted %1 bytes]").arg(data.size()));
        return lines;
    }
    for (qsizetype at = 0; at < data.size(); at += 1024) {
        const QByteArray piece = data.mid(at, 1024);
        lines.append(prefix + QLatin1Char(' ') + QString::fromLatin1(asText ? piece : piece.toHex()));
    }
    return lines;
}

bool ITransportBackend::logsTraffic() const
{
    return DebugLogEnabled.load() && !suppressLog;
}

void ITransportBackend::logTraffic(const char* direction, const QByteArray& data, bool asText,
                                   const QString& requestId, bool redact) const
{
    if (!logsTraffic())
        return;
    for (const QString& line : trafficLogLines(direction, data, asText, requestId, redact))
        qDebug().noquote() << line;
}

} // namespace WebAPI
