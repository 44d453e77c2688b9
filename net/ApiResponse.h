#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace WebAPI {

// What a finished request delivers.
struct ApiResponse
{
    QVariantMap values;
    QJsonDocument json;
    QByteArray raw;
    int httpStatus = 0;
    // An answer arrived but cannot be used.
    QString error;
};

// An answer as a transport hands it back.
struct RawResponse
{
    QByteArray body;
    int statusCode = 0;
};

} // namespace WebAPI

Q_DECLARE_METATYPE(WebAPI::RawResponse)
