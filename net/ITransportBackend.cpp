/*
 * Prepares traffic for the debug log: secrets in JSON and form bodies are replaced by a mask, and
 * bytes are cut into prefixed lines. The JSON side walks the parsed tree recursively, the form
 * side goes pair by pair, and both judge names by the same word list. Masking and line cutting are
 * separate steps: logTraffic masks nothing itself, so a caller masks the data first or asks for
 * redaction.
 */
#include "net/ITransportBackend.h"

#include "app/DebugLog.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace WebAPI {

namespace {

const QLatin1String Mask("***");

// Declared ahead because objects and arrays nest in each other, so the two functions call each
// other.
bool maskValue(QJsonValue& value);

bool maskObject(QJsonObject& object)
{
    bool changed = false;
    for (auto it = object.begin(); it != object.end(); ++it) {
        QJsonValue v = it.value();
        // Only a scalar is masked by its own name. A container is searched instead, its members
        // judged by their names: {"token":5} becomes {"token":"***"}, while {"token":{"id":5}}
        // stays as it is.
        if (!v.isObject() && !v.isArray() && !v.isNull() && isSecretName(it.key())) {
            it.value() = QJsonValue(Mask);
            changed = true;
        } else if (maskValue(v)) {
            it.value() = v;
            changed = true;
        }
    }
    return changed;
}

bool maskValue(QJsonValue& value)
{
    if (value.isObject()) {
        QJsonObject o = value.toObject();
        if (!maskObject(o)) return false;
        // The container was taken out as a copy, so a change must be written back to reach the
        // caller.
        value = o;
        return true;
    }
    if (value.isArray()) {
        QJsonArray a = value.toArray();
        bool changed = false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            QJsonValue v = a.at(i);
            if (maskValue(v)) {
                a.replace(i, v);
                changed = true;
            }
        }
        if (changed) value = a;
        return changed;
    }
    return false;
}

} // namespace

bool isSecretName(const QString& name)
{
    static const char* const words[]
        = { "auth", "cookie", "token", "secret", "password", "passwd", "key", "session" };
    const QString lower = name.toLower();
    for (const char* w : words) {
        // Matches anywhere in the name, so "X-Auth-Token" counts, and so does "monkey", for its
        // "key".
        if (lower.contains(QLatin1String(w))) return true;
    }
    return false;
}

QByteArray maskedJson(const QByteArray& data)
{
    const QByteArray trimmed = data.trimmed();
    if (!trimmed.startsWith('{') && !trimmed.startsWith('[')) return data;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) return data;
    QJsonValue root = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    // With nothing masked the original bytes are returned, keeping their spacing; otherwise the
    // JSON is written anew, compact.
    if (!maskValue(root)) return data;
    return root.isObject() ? QJsonDocument(root.toObject()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(root.toArray()).toJson(QJsonDocument::Compact);
}

QByteArray maskedForm(const QByteArray& data)
{
    QList<QByteArray> parts = data.split('&');
    bool changed = false;
    for (QByteArray& part : parts) {
        const qsizetype eq = part.indexOf('=');
        if (eq <= 0) continue;
        // Plus signs become spaces before percent-decoding, so an encoded %2B still decodes to a
        // plus.
        const QString name = QUrl::fromPercentEncoding(part.left(eq).replace('+', ' '));
        if (isSecretName(name)) {
            part = part.left(eq + 1) + QByteArray(Mask.data(), Mask.size());
            changed = true;
        }
    }
    return changed ? parts.join('&') : data;
}

QStringList trafficLogLines(
    const char* direction, const QByteArray& data, bool asText, const QString& requestId, bool redact)
{
    QString prefix = QString::fromLatin1(direction);
    prefix += requestId.isEmpty() ? QStringLiteral(":") : QStringLiteral(":#") + requestId.left(6);
    QStringList lines;
    if (redact) {
        lines.append(prefix + QStringLiteral(" [redacted %1 bytes]").arg(data.size()));
        return lines;
    }
    // 2500 bytes give pieces of 1024, 1024 and 452; as hex, each piece takes twice as many
    // characters. Empty data gives no line, unless redacted.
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

void ITransportBackend::logTraffic(
    const char* direction, const QByteArray& data, bool asText, const QString& requestId, bool redact) const
{
    // Asked first, so no lines are built while logging is off.
    if (!logsTraffic()) return;
    for (const QString& line : trafficLogLines(direction, data, asText, requestId, redact))
        qDebug().noquote() << line;
}

} // namespace WebAPI
