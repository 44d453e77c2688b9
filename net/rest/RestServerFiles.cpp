// Uploads for import or opening, and the camera overlay.
#include "net/rest/RestServer.h"

#include "net/rest/RestBridge.h"
#include "net/rest/RestCommand.h"
#include "net/rest/RestResponses.h"
#include "net/rest/RestUploadStore.h"

#include <QFileInfo>

#include <cmath>
#include <memory>
#include <optional>

namespace {

namespace Status = RestStatus;

// Matching is exact and case-sensitive, so admitUpload lowers the header before asking: "Top-Left"
// passes there as "top-left".
bool IsOriginName(const QString& origin)
{
    static const QStringList names { QStringLiteral("top-left"), QStringLiteral("top-center"),
        QStringLiteral("top-right"), QStringLiteral("middle-left"), QStringLiteral("center"),
        QStringLiteral("middle-right"), QStringLiteral("bottom-left"), QStringLiteral("bottom-center"),
        QStringLiteral("bottom-right") };
    return names.contains(origin);
}

// Where an upload may be placed, in millimetres: the main window's own
// position fields go this far.
constexpr int UploadPositionLimit = 9000;

// Surrounding spaces are allowed and the limit itself is valid: " 12.5 " gives 12.5 and "-9000"
// passes, while "9000.5", "12mm" and an empty text give nothing.
std::optional<float> UploadCoordinate(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // "nan" and "inf" convert; they place nothing anywhere.
    if (!ok || !std::isfinite(value) || std::fabs(value) > UploadPositionLimit) return std::nullopt;
    return float(value);
}

RestResponse Accepted(const QString& name)
{
    return JsonResponse(QJsonObject { { QStringLiteral("status"), QStringLiteral("accepted") },
                            { QStringLiteral("filename"), name } },
        Status::Accepted);
}

} // namespace

// Decides on the request head, before the body is in. It either sets admission.refusal and leaves
// the rest alone, or reserves a file for the body and sets the two closures that end the request:
// run posts the command, abandoned gives the file back.
void RestServer::admitUpload(const RestRequest& head, bool openAsProject, RestAdmission& admission)
{
    const auto refuse = [&admission](const QString& message) {
        admission.refusal = JsonErrorResponse(message, Status::BadRequest);
    };
    if (head.contentLength() <= 0) return refuse(QStringLiteral("Empty request body"));

    RestCmd::ImportFile import;
    // The placement headers are read for imports alone; when a project is opened, a malformed one
    // is ignored rather than refused.
    if (!openAsProject) {
        import.groupShapes
            = QString::fromUtf8(head.value(QByteArrayLiteral("X-Group-Shapes"))).toLower() == u"true";
        const QString x = QString::fromUtf8(head.value(QByteArrayLiteral("X-Position-X")));
        const QString y = QString::fromUtf8(head.value(QByteArrayLiteral("X-Position-Y")));
        // With both absent the position stays unset. If one is given the other must be too, since
        // an empty text is not a coordinate: X-Position-X "10" without a Y is refused.
        if (!x.isEmpty() || !y.isEmpty()) {
            const std::optional<float> xValue = UploadCoordinate(x);
            const std::optional<float> yValue = UploadCoordinate(y);
            if (!xValue || !yValue)
                return refuse(QStringLiteral("X-Position-X and X-Position-Y must both be valid numbers"));
            import.position = ToolPosition(*xValue, *yValue);
        }
        import.origin = QString::fromUtf8(head.value(QByteArrayLiteral("X-Origin"))).toLower();
        if (!import.origin.isEmpty() && !IsOriginName(import.origin))
            return refuse(QStringLiteral("Invalid X-Origin value"));
    }

    // Directories in the client's name are dropped, so "../../part.svg" becomes "part.svg". A name
    // ending in a slash leaves nothing and gets the default.
    QString name
        = QFileInfo(QString::fromUtf8(head.value(QByteArrayLiteral("X-Filename")))).fileName().trimmed();
    if (name.isEmpty() || name == u"." || name == u"..") name = QStringLiteral("upload.kxpj2");
    // Nothing is reserved without a bridge, so run is not set up unless there was one to take its
    // command.
    std::unique_ptr<QFile> file = restBridge ? RestUploadStore::instance().reserve(name) : nullptr;
    if (!file) return refuse(QStringLiteral("Failed to save uploaded file"));

    // Copied out before the file object moves into the admission, because both closures need the
    // path later.
    const QString path = file->fileName();
    // Counted from here until the body is in or given up, for close's drain.
    const auto counted = std::make_shared<UploadScope>(*this);
    admission.bodyFile = std::move(file);
    admission.abandoned = [path, counted] { RestUploadStore::instance().release(path); };
    admission.run = [this, path, name, openAsProject, import, counted](
                        const RestRequest& request, RestResponder&& responder) mutable {
        if (!request.bodyStored()) {
            RestUploadStore::instance().release(path);
            return responder.write(
                JsonErrorResponse(QStringLiteral("Failed to save uploaded file"), Status::BadRequest));
        }
        // From here on the file is not released: the posted command refers to it by path.
        if (openAsProject) {
            restBridge->postCommand(RestCmd::OpenFile { path });
        } else {
            import.filePath = path;
            restBridge->postCommand(import);
        }
        responder.write(Accepted(name));
    };
}

RestResponse RestServer::noOverlay() const
{
    // The program has no camera overlay to serve.
    return JsonErrorResponse(QStringLiteral("No camera overlay image is loaded"), Status::NotFound);
}
