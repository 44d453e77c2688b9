// The project routes: the documents of the open project and the update of
// one operation, both answered by the bridge on the GUI thread.
#include "net/rest/RestServer.h"

#include "net/rest/RestBridge.h"
#include "net/rest/RestGuiCall.h"
#include "net/rest/RestResponses.h"

#include <QJsonDocument>

namespace {

using Method = RestMethod;
namespace Status = RestStatus;

// Stands for two cases that the client cannot tell apart: there is no bridge, or RunOnThreadOf
// reported that the call did not complete.
RestResponse NoAnswer()
{
    return JsonErrorResponse(QStringLiteral("The application did not answer"), Status::InternalServerError);
}

} // namespace

void RestServer::registerProjectRoutes()
{
    // Each path is paired with the bridge method that builds its document, so another
    // whole-document route needs just one more row.
    const std::pair<const char*, std::function<QJsonObject(const RestBridge&)>> documents[] = {
        { "/api/project", [](const RestBridge& bridge) { return bridge.buildProject(); } },
        { "/api/layers", [](const RestBridge& bridge) { return bridge.buildLayers(); } },
        { "/api/cuts", [](const RestBridge& bridge) { return bridge.buildCuts(); } },
        { "/api/material-library", [](const RestBridge& bridge) { return bridge.buildMaterialLibrary(); } },
    };
    // The path and the builder are copied out of this local table, because the handlers are called
    // long after it is gone. The "build = build" form is needed because C++17 does not let a
    // lambda capture a structured binding by its plain name.
    for (const auto& [path, build] : documents)
        gatedRoute(QString::fromLatin1(path), Method::Get, RestCap::Project,
            [this, build = build](const RestRequest&) { return projectDocument(build); });

    // Their capability depends on the method; both are checked on the head.
    Route read;
    read.path = QStringLiteral("/api/cuts");
    read.methods = Method::Get;
    read.gate = Gate::Capability;
    read.cap = RestCap::Project;
    // The object is filled by reference on the bridge's thread and read here once RunOnThreadOf
    // has returned true. An empty object means that there is no cut with this index, which is
    // answered with 404 and not as an empty document.
    read.indexed = [this](const RestRequest&, int index) {
        QJsonObject cut;
        if (!restBridge
            || !RunOnThreadOf(
                restBridge, [&] { cut = restBridge->buildCut(index); }, [this] { return stopRequested(); }))
            return NoAnswer();
        if (cut.isEmpty())
            return JsonErrorResponse(QStringLiteral("Cut index out of range"), Status::NotFound);
        return JsonResponse(cut);
    };
    routes.push_back(std::move(read));
    Route update;
    update.path = QStringLiteral("/api/cuts");
    update.methods = Method::Post;
    update.gate = Gate::Capability;
    update.cap = RestCap::ProjectWrite;
    update.indexed = [this](const RestRequest& request, int index) { return updateCut(request, index); };
    routes.push_back(std::move(update));
}

// The builder runs on the bridge's thread, not on the caller's. The stop test is handed along so
// that the wait can end when the server is asked to stop.
RestResponse RestServer::projectDocument(const std::function<QJsonObject(const RestBridge& bridge)>& build)
{
    QJsonObject document;
    if (!restBridge
        || !RunOnThreadOf(
            restBridge, [&] { document = build(*restBridge); }, [this] { return stopRequested(); }))
        return NoAnswer();
    return JsonResponse(document);
}

// The body is parsed before the GUI thread is involved, so a malformed one costs it nothing. An
// array or a bare number is refused too, even though it is valid JSON.
RestResponse RestServer::updateCut(const RestRequest& request, int index)
{
    const QJsonDocument body = QJsonDocument::fromJson(request.body());
    if (!body.isObject())
        return JsonErrorResponse(QStringLiteral("Request body must be a JSON object"), Status::BadRequest);
    // applyCutUpdate chooses both the status and the result, and they are passed on unchanged, so
    // its own refusals reach the client this way.
    int status = 500;
    QJsonObject result;
    if (!restBridge
        || !RunOnThreadOf(
            restBridge, [&] { status = restBridge->applyCutUpdate(index, body.object(), result); },
            [this] { return stopRequested(); }))
        return NoAnswer();
    return JsonResponse(result, status);
}
