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
QString BuildSupportDataText(const QString& version, const Preferences& prefs);
QString SealSupportReport(const QString& plain, const QByteArray& modulus);

// The receiving party's RSA modulus, 256 bytes.
const QByteArray& SupportDataKey();
