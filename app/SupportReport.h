#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class Preferences;

// The build, the preferences (without their secrets) and the machine, for support.
QJsonObject SupportReportDocument(const QString& version, const Preferences& prefs);

// The plain form: qCompress'ed compact JSON in base64; goes with bug and crash reports.
QString BuildSupportReport(const QString& version, const Preferences& prefs);

// The sealed form: "KXSD1:" and base64 of the RSA-wrapped content key, the
// vector and the AES-encrypted compressed report; only support can open it.
// Sealed with SupportDataKey; empty when that is not a usable key.
QString BuildSupportDataText(const QString& version, const Preferences& prefs);
QString SealSupportReport(const QString& plain, const QByteArray& modulus);

// The member of the preferences' "Misc" object that names the support team's
// key: the hex of its 2048-bit RSA modulus.
inline constexpr char SupportDataKeySetting[] = "SupportDataKey";
// The key sealed to when the preferences name none, as hex.
QString DefaultSupportDataKey();
// The receiving party's RSA modulus, 256 bytes: the preferences' key (white
// space ignored), else the default one; empty when the preferences name
// something that is not such a modulus.
QByteArray SupportDataKey(const Preferences& prefs);
