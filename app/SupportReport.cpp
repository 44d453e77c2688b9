#include "app/SupportReport.h"

#include "app/BuildInfo.h"
#include "app/Preferences.h"
#include "app/SealingCrypto.h"
#include "core/InterfaceVocabulary.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QSysInfo>

namespace {

const char* const supportDataModulus
    = "c8f5fba1ce3767b5c84d6436721fceaa3dba10c7536e8707f14400a40922f3b0c21310292821a3e4afd308aed04e670c7ad274"
      "ba2fddd674841fc614ddc83eb70b9218c5b59d79342fc19f0b6d45439b01fc9f010d24aec159600e2cbc4e3d31ec679173158c"
      "80c7ef92d2c19cf7110b0f3ed927b680616312e9144816289e6fc998d8bd6c7bebc26a6eca8f31ad699769854e7ed0b8c9e69b"
      "da29261a71f690bc1b9326ff5705bcbf8adcda9a79b0887dc65d37de8386e800cecb5c64e807529ed1726090a33161bc2b5614"
      "b5a92639844dbad7f42dfa4868878409cbfba2baabf64bacf8f8ea7d838079ec980c448b9ba1d58a4aeb3da68ef84e83c52375"
      "51";

// Support staff never need pairing secrets, tokens or passwords, and the
// report leaves the machine: drop every member whose name says it holds one.
QJsonValue withoutSecrets(const QJsonValue& value)
{
    static const QRegularExpression secretName(QStringLiteral("secret|token|password|passwd|apikey|api_key"),
        QRegularExpression::CaseInsensitiveOption);
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject in = value.toObject();
        for (auto it = in.begin(); it != in.end(); ++it)
            if (!secretName.match(it.key()).hasMatch()) out.insert(it.key(), withoutSecrets(it.value()));
        return out;
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& v : value.toArray())
            out.append(withoutSecrets(v));
        return out;
    }
    return value;
}

} // namespace

QString DefaultSupportDataKey()
{
    return QString::fromLatin1(supportDataModulus);
}

QByteArray SupportDataKey(const Preferences& prefs)
{
    static const QRegularExpression space(QStringLiteral("\\s"));
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{512}$"));
    const QJsonValue setting = prefs.Misc.value(QLatin1String(SupportDataKeySetting));
    if (setting.isUndefined()) return QByteArray::fromHex(supportDataModulus);
    const QString text = setting.toString().remove(space);
    if (!hex.match(text).hasMatch()) return {};
    const QByteArray modulus = QByteArray::fromHex(text.toLatin1());
    // A modulus of 2048 bits has its top bit set.
    return (quint8(modulus.at(0)) & 0x80) ? modulus : QByteArray();
}

QJsonObject SupportReportDocument(const QString& version, const Preferences& prefs)
{
    QJsonObject build;
    build.insert(QStringLiteral("version"), version);
    build.insert(QStringLiteral("build_hash"), BuildHash());
    build.insert(QStringLiteral("date"),
        QLocale(QLocale::English)
            .toString(QDateTime::fromSecsSinceEpoch(BuildTimestamp()).toLocalTime(),
                QStringLiteral("ddd yyyy-MM-dd @ hh:mm")));
    build.insert(QStringLiteral("build_type"), BuildTypeName());

    QJsonObject system;
    system.insert(QStringLiteral("build_arch"), QSysInfo::buildCpuArchitecture());
    system.insert(QStringLiteral("arch"), QSysInfo::currentCpuArchitecture());
    system.insert(QStringLiteral("kernel"), QSysInfo::kernelType());
    system.insert(QStringLiteral("kernel_version"), QSysInfo::kernelVersion());
    system.insert(QStringLiteral("name"), QSysInfo::prettyProductName());
    system.insert(QStringLiteral("type"), QSysInfo::productType());
    system.insert(QStringLiteral("os_version"), QSysInfo::productVersion());
    QJsonArray screens;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (const QScreen* screen : QGuiApplication::screens()) {
            const QRect g = screen->geometry();
            screens.append(QJsonObject { { QStringLiteral("PosX"), g.x() }, { QStringLiteral("PosY"), g.y() },
                { QStringLiteral("SizeX"), g.width() }, { QStringLiteral("SizeY"), g.height() } });
        }
    }
    system.insert(QStringLiteral("screens"), screens);

    return QJsonObject { { QStringLiteral("build"), build },
        { QStringLiteral("prefs"), withoutSecrets(prefs.ToJson()) }, { QStringLiteral("system"), system } };
}

QString BuildSupportReport(const QString& version, const Preferences& prefs)
{
    const QByteArray json
        = QJsonDocument(SupportReportDocument(version, prefs)).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(qCompress(json).toBase64());
}

QString SealSupportReport(const QString& plain, const QByteArray& modulus)
{
    const QByteArray compressed = QByteArray::fromBase64(plain.toLatin1());
    QByteArray contentKey(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(contentKey.data()), 8);
    const QByteArray wrapped = RsaOaepEncrypt(contentKey, modulus);
    // Without the wrapped key nobody could open the rest.
    if (wrapped.isEmpty()) return {};
    const QByteArray sealed = AesCbcEncrypt(compressed, contentKey);
    return SupportDataTag + QString::fromLatin1((wrapped + sealed).toBase64());
}

QString BuildSupportDataText(const QString& version, const Preferences& prefs)
{
    const QByteArray key = SupportDataKey(prefs);
    return key.isEmpty() ? QString() : SealSupportReport(BuildSupportReport(version, prefs), key);
}
