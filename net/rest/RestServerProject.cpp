// The project routes: the documents of the open project and the update of
// one operation, both answered by the bridge on the GUI thread.
#include "net/rest/RestServer.h"

#include "net/rest/RestBridge.h"
#include "net/rest/RestGuiCall.h"
#include "net/rest/RestResponses.h"

#include <QJsonDocument>

namespace {

using Method = QHttpServerRequest::Method;
using Status = QHttpServerResponse::StatusCode;

QHttpServerResponse NoAnswer()
{
    return JsonErrorResponse(QStringLiteral("The application did not answer"), Status::InternalServerError);
}

QHttpServerResponse Unauthorized()
{
    return JsonErrorResponse(QStringLiteral("Unauthorized"), Status::Unauthorized);
}

} // namespace

void RestServer::registerProjectRoutes()
{
    const std::pair<const char*, std::function<QJsonObject(const RestBridge&)>> documents[] = {
        { "/api/project", [](const RestBridge& bridge) { return bridge.buildProject(); } },
        { "/api/layers", [](const RestBridge& bridge) { return bridge.buildLayers(); } },
        { "/api/cuts", [](const RestBridge& bridge) { return bridge.buildCuts(); } },
        { "/api/material-library", [](const RestBridge& bridge) { return bridge.buildMaterialLibrary(); } },
    };
    for (const auto& [path, build] : documents)
        gatedRoute(QString::fromLatin1(path), Method::Get, RestCap::Project,
            [this, build = build](const QHttpServerRequest&) { return projectDocument(build); });

    // These two check their token themselves: the capability depends on the method.
    routes.append(Route { QStringLiteral("/api/cuts"), Method::Get, Gate::InHandler, RestCap::Project, {}, {},
        [this](const QHttpServerRequest& request, int index) {
            if (!passesNetworkRule(request) || !checkBearer(request, RestCap::Project)) return Unauthorized();
            QJsonObject cut;
            if (!restBridge
                || !RunOnThreadOf(
                    restBridge, [&] { cut = restBridge->buildCut(index); },
                    [this] { return stopRequested(); }))
                return NoAnswer();
            if (cut.isEmpty())
                return JsonErrorResponse(QStringLiteral("Cut index out of range"), Status::NotFound);
            return JsonResponse(cut);
        } });
    routes.append(Route { QStringLiteral("/api/cuts"), Method::Post, Gate::InHandler, RestCap::ProjectWrite,
        {}, {}, [this](const QHttpServerRequest& request, int index) {
            if (!passesNetworkRule(request) || !checkBearer(request, RestCap::ProjectWrite))
                return Unauthorized();
            return updateCut(request, index);
        } });
}

QHttpServerResponse RestServer::projectDocument(
    const std::function<QJsonObject(const RestBridge& bridge)>& build)
{
    QJsonObject document;
    if (!restBridge
        || !RunOnThreadOf(
            restBridge, [&] { document = build(*restBridge); }, [this] { return stopRequested(); }))
        return NoAnswer();
    return JsonResponse(document);
}

QHttpServerResponse RestServer::updateCut(const QHttpServerRequest& request, int index)
{
    const QJsonDocument body = QJsonDocument::fromJson(request.body());
    if (!body.isObject())
        return JsonErrorResponse(QStringLiteral("Request body must be a JSON object"), Status::BadRequest);
    int status = 500;
    QJsonObject result;
    if (!restBridge
        || !RunOnThreadOf(
            restBridge, [&] { status = restBridge->applyCutUpdate(index, body.object(), result); },
            [this] { return stopRequested(); }))
        return NoAnswer();
    return JsonResponse(result, Status(status));
}
