// Uploads for import or opening, and the camera overlay.
#include "net/rest/RestServer.h"

#include "net/rest/RestBridge.h"
#include "net/rest/RestCommand.h"
#include "net/rest/RestResponses.h"
#include "net/rest/RestUploadStore.h"

#include <QFileInfo>

namespace {

using Status = QHttpServerResponse::StatusCode;

bool IsOriginName(const QString& origin)
{
    static const QStringList names { QStringLiteral("top-left"), QStringLiteral("top-center"),
        QStringLiteral("top-right"), QStringLiteral("middle-left"), QStringLiteral("center"),
        QStringLiteral("middle-right"), QStringLiteral("bottom-left"), QStringLiteral("bottom-center"),
        QStringLiteral("bottom-right") };
    return names.contains(origin);
}

QHttpServerResponse Accepted(const QString& name)
{
    return JsonResponse(QJsonObject { { QStringLiteral("status"), QStringLiteral("accepted") },
                            { QStringLiteral("filename"), name } },
        Status::Accepted);
}

} // namespace

QHttpServerResponse RestServer::uploadFile(const QHttpServerRequest& request, bool openAsProject)
{
    UploadScope counted(*this);
    const QByteArray body = request.body();
    if (body.isEmpty()) return JsonErrorResponse(QStringLiteral("Empty request body"), Status::BadRequest);
    QString name
        = QFileInfo(QString::fromUtf8(request.value(QByteArrayLiteral("X-Filename")))).fileName().trimmed();
    if (name.isEmpty() || name == u"." || name == u"..") name = QStringLiteral("upload.kxpj2");
    const QString path = restBridge ? RestUploadStore::instance().store(name, body) : QString();
    if (path.isEmpty())
        return JsonErrorResponse(QStringLiteral("Failed to save uploaded file"), Status::BadRequest);

    if (openAsProject) {
        restBridge->postCommand(RestCmd::OpenFile { path });
        return Accepted(name);
    }
    RestCmd::ImportFile import;
    import.filePath = path;
    import.groupShapes
        = QString::fromUtf8(request.value(QByteArrayLiteral("X-Group-Shapes"))).toLower() == u"true";
    const QString x = QString::fromUtf8(request.value(QByteArrayLiteral("X-Position-X")));
    const QString y = QString::fromUtf8(request.value(QByteArrayLiteral("X-Position-Y")));
    if (!x.isEmpty() || !y.isEmpty()) {
        bool xOk = false;
        bool yOk = false;
        const float xValue = x.toFloat(&xOk);
        const float yValue = y.toFloat(&yOk);
        if (!xOk || !yOk)
            return JsonErrorResponse(
                QStringLiteral("X-Position-X and X-Position-Y must both be valid numbers"),
                Status::BadRequest);
        import.position = ToolPosition(xValue, yValue);
    }
    import.origin = QString::fromUtf8(request.value(QByteArrayLiteral("X-Origin"))).toLower();
    if (!import.origin.isEmpty() && !IsOriginName(import.origin))
        return JsonErrorResponse(QStringLiteral("Invalid X-Origin value"), Status::BadRequest);
    restBridge->postCommand(import);
    return Accepted(name);
}

QHttpServerResponse RestServer::noOverlay() const
{
    // The program has no camera overlay to serve.
    return JsonErrorResponse(QStringLiteral("No camera overlay image is loaded"), Status::NotFound);
}
