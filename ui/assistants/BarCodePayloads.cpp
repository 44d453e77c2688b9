/*
 * Turns the editor's Wi-Fi and contact fields into "WIFI:" and "MECARD:" payloads and reads such
 * payloads back. Both formats are a prefix followed by key and value pieces that end in ";", so
 * the builders append pieces and the parsers split at ";" and match each piece by its key. Two
 * separate helpers prepare text for display as markup and cut UTF-8 to a byte limit.
 */
#include "ui/assistants/BarCodePayloads.h"

#include <QList>

#include <algorithm>

namespace {

// Indexed by authType, so the order must stay 0 WPA, 1 WEP, 2 nopass, as in ParseWifiPayload.
const char* const authWords[] = { "WPA", "WEP", "nopass" };

// Appends one piece, or nothing at all for an empty value. The key brings its own colon.
void Field(QByteArray& out, const char* key, const QByteArray& value)
{
    if (value.isEmpty()) return;
    out += key;
    out += value;
    out += ';';
}

} // namespace

// Name "Home", password "abc", authType 0 and hidden give "WIFI:S:Home;P:abc;T:WPA;H:true;;". The
// last ";" closes the payload as a whole.
QByteArray BuildWifiPayload(const WifiPayloadFields& fields)
{
    const QByteArray name = fields.ssid.toUtf8();
    const QByteArray password = fields.password.toUtf8();
    // Keeps the index within authWords: -1 becomes 0 and 7 becomes 2.
    const int auth = std::clamp(fields.authType, 0, 2);
    if (name.isEmpty() && password.isEmpty()) return {};
    QByteArray out = "WIFI:S:" + name + ';';
    // An open network has no password, whatever the field still holds.
    if (auth != 2) Field(out, "P:", password);
    out += "T:";
    out += authWords[auth];
    out += ';';
    if (fields.hidden) out += "H:true;";
    out += ';';
    return out;
}

QByteArray BuildContactPayload(const ContactPayloadFields& f)
{
    const QByteArray first = f.firstName.toUtf8();
    const QByteArray last = f.lastName.toUtf8();
    const QByteArray address = f.address.toUtf8();
    const QByteArray phone = f.phone.toUtf8();
    const QByteArray email = f.email.toUtf8();
    const QByteArray note = f.note.toUtf8();
    const QByteArray url = f.url.toUtf8();
    if (first.isEmpty() && last.isEmpty() && address.isEmpty() && phone.isEmpty() && email.isEmpty()
        && note.isEmpty() && url.isEmpty())
        return {};
    QByteArray out = "MECARD:";
    // The last name comes first, and the comma is written even if one part is empty: a first name
    // "A" alone gives "N:,A;", which reads back into the right field.
    if (!first.isEmpty() || !last.isEmpty()) out += "N:" + last + ',' + first + ';';
    Field(out, "ADR:", address);
    Field(out, "TEL:", phone);
    Field(out, "EMAIL:", email);
    Field(out, "NOTE:", note);
    Field(out, "URL:", url);
    out += ';';
    return out;
}

bool ParseWifiPayload(const QByteArray& data, WifiPayloadFields& fields)
{
    static const QByteArray prefix = "WIFI:";
    if (!data.startsWith(prefix)) {
        fields = {};
        return false;
    }
    // The closing ";;" yields empty pieces, which match no key. Keys may come in any order, and if
    // one is repeated the last piece wins.
    for (const QByteArray& piece : data.mid(prefix.size()).split(';')) {
        if (piece.startsWith("T:")) {
            const QByteArray word = piece.mid(2);
            // Only the exact words "WEP" and "nopass" are told apart; anything else, "WPA"
            // included, becomes 0.
            fields.authType = word == "WEP" ? 1 : word == "nopass" ? 2 : 0;
        } else if (piece.startsWith("S:")) {
            fields.ssid = QString::fromUtf8(piece.mid(2));
        } else if (piece.startsWith("H:")) {
            fields.hidden = piece.mid(2) == "true";
        } else if (piece.startsWith("P:")) {
            fields.password = QString::fromUtf8(piece.mid(2));
        }
    }
    return true;
}

bool ParseContactPayload(const QByteArray& data, ContactPayloadFields& fields)
{
    static const QByteArray prefix = "MECARD:";
    if (!data.startsWith(prefix)) {
        fields = {};
        return false;
    }
    // Pairs each key with the member it fills, so a further plain field needs only a new row. "N:"
    // is handled apart because it fills two members.
    const struct
    {
        const char* key;
        QString ContactPayloadFields::*field;
    } keys[] = {
        { "ADR:", &ContactPayloadFields::address },
        { "TEL:", &ContactPayloadFields::phone },
        { "NOTE:", &ContactPayloadFields::note },
        { "EMAIL:", &ContactPayloadFields::email },
        { "URL:", &ContactPayloadFields::url },
    };
    for (const QByteArray& piece : data.mid(prefix.size()).split(';')) {
        if (piece.startsWith("N:")) {
            const QList<QByteArray> names = piece.mid(2).split(',');
            // value(0) is the text before the first comma. Without a comma the first name stays as
            // it was, and parts after a second comma are dropped.
            fields.lastName = QString::fromUtf8(names.value(0));
            if (names.size() > 1) fields.firstName = QString::fromUtf8(names[1]);
            continue;
        }
        for (const auto& k : keys) {
            if (piece.startsWith(k.key)) {
                fields.*k.field = QString::fromUtf8(piece.mid(qsizetype(qstrlen(k.key))));
                break;
            }
        }
    }
    return true;
}

// The red flag records whether a font tag is open, so neighbouring unprintable characters share
// one tag. Line breaks do not count as printable and are let through by name.
QString EvaluatedTextMarkup(const QString& text)
{
    QString out;
    bool red = false;
    for (const QChar c : text) {
        if (c.isPrint() || c == u'\n' || c == u'\r') {
            if (red) out += QStringLiteral("</font>");
            red = false;
            if (c == u'<')
                out += QStringLiteral("&lt;");
            else if (c == u'>')
                out += QStringLiteral("&gt;");
            else
                out += c;
        } else {
            if (!red) out += QStringLiteral("<font color='red'>");
            red = true;
            out += QStringLiteral("\\x");
            // Pads to two digits, so code 1 shows as \x01. Codes above 255 simply take more
            // digits, as in \x200b.
            if (c.unicode() < 16) out += u'0';
            out += QString::number(c.unicode(), 16);
        }
    }
    // Closes the tag when the text ends within an unprintable run.
    if (red) out += QStringLiteral("</font>");
    return out;
}

QByteArray CutUtf8(const QByteArray& bytes, int limit)
{
    if (limit < 0) limit = 0;
    if (bytes.size() <= limit) return bytes;
    qsizetype cut = limit;
    // Steps back while the first byte to be dropped is a continuation byte. For "aé", bytes 61 C3
    // A9, with limit 2, byte 2 is A9, so the cut moves to 1 and only "a" is left. Reading
    // bytes[cut] stays in range because the size exceeds the limit here.
    while (cut > 0 && (uchar(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    return bytes.left(cut);
}
