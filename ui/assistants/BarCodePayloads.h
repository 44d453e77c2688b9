#pragma once

#include <QByteArray>
#include <QString>

// The fields of the bar code editor's "WIFI" tab. authType is the list
// index: 0 WPA, 1 WEP, 2 no password.
struct WifiPayloadFields
{
    QString ssid;
    QString password;
    int authType = 0;
    bool hidden = false;

    bool operator==(const WifiPayloadFields&) const = default;
};

// The fields of the "Contact" tab.
struct ContactPayloadFields
{
    QString firstName;
    QString lastName;
    QString address;
    QString phone;
    QString email;
    QString note;
    QString url;

    bool operator==(const ContactPayloadFields&) const = default;
};

// Values go in as typed: a reader of these payloads splits at ";" and ","
// and nothing is escaped, so such a value comes back split.
// Empty when the name and the password are both empty.
QByteArray BuildWifiPayload(const WifiPayloadFields& fields);
// Empty when every field is empty.
QByteArray BuildContactPayload(const ContactPayloadFields& fields);

// Fill fields from data; a key that does not occur leaves its field as it
// was. Data without the prefix clears the fields and answers false.
bool ParseWifiPayload(const QByteArray& data, WifiPayloadFields& fields);
bool ParseContactPayload(const QByteArray& data, ContactPayloadFields& fields);

// The rich text of the evaluated content: characters that do not print
// show as red \xNN codes, "<" and ">" as entities.
QString EvaluatedTextMarkup(const QString& text);

// UTF-8 bytes cut to at most limit bytes without splitting a character.
QByteArray CutUtf8(const QByteArray& bytes, int limit);
