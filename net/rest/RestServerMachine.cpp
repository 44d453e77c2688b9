// The machine-control routes: each checks its body, posts one command to the
// bridge and answers at once; the command runs later on the GUI thread.
#include "net/rest/RestServer.h"

#include "core/InterfaceVocabulary.h"
#include "net/rest/RestBridge.h"
#include "net/rest/RestResponses.h"

#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace {

using Method = QHttpServerRequest::Method;
using Status = QHttpServerResponse::StatusCode;

// A missing, unreadable or non-object body counts as an empty object.
QJsonObject Body(const QHttpServerRequest& request)
{
    const QJsonDocument document = QJsonDocument::fromJson(request.body());
    return document.isObject() ? document.object() : QJsonObject();
}

QHttpServerResponse Invalid(const QString& message)
{
    return JsonErrorResponse(message, Status::BadRequest);
}

bool PositiveNumber(const QJsonValue& value)
{
    return value.isDouble() && value.toDouble() > 0.0;
}

// A member that is present and a number; another type reads as 0.
std::optional<float> Present(const QJsonObject& body, const QString& key, bool nullIsAbsent)
{
    if (!body.contains(key)) return std::nullopt;
    const QJsonValue value = body.value(key);
    if (nullIsAbsent && value.isNull()) return std::nullopt;
    return float(value.toDouble());
}

// An integral JSON number that fits an int ("1.0" is 1); fallback otherwise.
int IntegerOr(const QJsonValue& value, int fallback)
{
    if (!value.isDouble()) return fallback;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::floor(number) != number
        || number < double(std::numeric_limits<int>::min())
        || number > double(std::numeric_limits<int>::max()))
        return fallback;
    return int(number);
}

const QStringList& JogDirections()
{
    static const QStringList directions { QStringLiteral("x+"), QStringLiteral("x-"), QStringLiteral("y+"),
        QStringLiteral("y-"), QStringLiteral("z+"), QStringLiteral("z-"), QStringLiteral("x+y+"),
        QStringLiteral("x-y+"), QStringLiteral("x+y-"), QStringLiteral("x-y-") };
    return directions;
}

} // namespace

void RestServer::registerMachineRoutes()
{
    const auto simple = [this](const QString& path, RestSimpleCommand command) {
        gatedRoute(path, Method::Post, RestCap::Control, [this, command](const QHttpServerRequest&) {
            restBridge->postSimpleCommand(command);
            return OkResponse();
        });
    };
    const auto record = [this](const QString& path, RestCommand command) {
        gatedRoute(path, Method::Post, RestCap::Control, [this, command](const QHttpServerRequest&) {
            restBridge->postCommand(command);
            return OkResponse();
        });
    };

    gatedRoute(QStringLiteral("/api/jog"), Method::Post, RestCap::Control,
        [this](const QHttpServerRequest& request) {
            const QJsonObject body = Body(request);
            const QString axis = body.value(QStringLiteral("axis")).toString();
            if (axis.isEmpty()) return Invalid(QStringLiteral("Missing 'axis' parameter"));
            if (!JogDirections().contains(axis)) return Invalid(QStringLiteral("Invalid 'axis' value"));
            float distance = 0.0f;
            if (body.contains(QStringLiteral("distance"))) {
                const QJsonValue value = body.value(QStringLiteral("distance"));
                if (!PositiveNumber(value))
                    return Invalid(QStringLiteral("'distance' must be a number greater than 0"));
                distance = float(value.toDouble());
            }
            restBridge->postCommand(RestCmd::Jog { axis, distance });
            return OkResponse();
        });
    simple(QStringLiteral("/api/jog/stop"), RestSimple::JogStop {});
    gatedRoute(QStringLiteral("/api/jog/settings"), Method::Get, RestCap::State,
        [this](const QHttpServerRequest&) { return JsonResponse(cachedSettings); });
    gatedRoute(QStringLiteral("/api/jog/settings"), Method::Put, RestCap::Control,
        [this](const QHttpServerRequest& request) {
            const QJsonObject body = Body(request);
            RestCmd::JogSettings settings;
            std::optional<float>* const targets[]
                = { &settings.xyDistance, &settings.zDistance, &settings.xySpeed, &settings.zSpeed };
            const char* const names[] = { "xy_distance", "z_distance", "xy_speed", "z_speed" };
            bool any = false;
            for (int i = 0; i < 4; ++i) {
                const QString name = QString::fromLatin1(names[i]);
                if (!body.contains(name)) continue;
                const QJsonValue value = body.value(name);
                if (!PositiveNumber(value))
                    return Invalid(QStringLiteral("'%1' must be a number greater than 0").arg(name));
                *targets[i] = float(value.toDouble());
                any = true;
            }
            if (!any) return Invalid(QStringLiteral("No jog settings given"));
            restBridge->postCommand(settings);
            return OkResponse();
        });

    const auto axesOf = [](const QHttpServerRequest& request) {
        const QJsonValue value = Body(request).value(QStringLiteral("axes"));
        return value.isString() ? value.toString() : QStringLiteral("all");
    };
    gatedRoute(QStringLiteral("/api/home"), Method::Post, RestCap::Control,
        [this, axesOf](const QHttpServerRequest& request) {
            const QString axes = axesOf(request);
            if (!RestAxisValues.contains(axes)) return Invalid(QStringLiteral("Invalid 'axes' value"));
            restBridge->postCommand(RestCmd::Home { axes });
            return OkResponse();
        });
    gatedRoute(QStringLiteral("/api/zero"), Method::Post, RestCap::Control,
        [this, axesOf](const QHttpServerRequest& request) {
            const QString axes = axesOf(request);
            if (!RestAxisValues.contains(axes)) return Invalid(QStringLiteral("Invalid 'axes' value"));
            restBridge->postCommand(RestCmd::Zero { axes });
            return OkResponse();
        });
    gatedRoute(QStringLiteral("/api/zero/edit"), Method::Put, RestCap::Control,
        [this](const QHttpServerRequest& request) {
            const QJsonObject body = Body(request);
            restBridge->postCommand(RestCmd::ZeroEdit { Present(body, QStringLiteral("x"), false),
                Present(body, QStringLiteral("y"), false), Present(body, QStringLiteral("z"), false) });
            return OkResponse();
        });
    gatedRoute(QStringLiteral("/api/goto"), Method::Post, RestCap::Control,
        [this](const QHttpServerRequest& request) {
            const QJsonObject body = Body(request);
            const QJsonValue originValue = body.value(QStringLiteral("origin"));
            const QString origin
                = originValue.isString() ? originValue.toString() : QStringLiteral("workpiece");
            if (origin != u"workpiece" && origin != u"machine")
                return Invalid(QStringLiteral("Invalid 'origin' value"));
            restBridge->postCommand(RestCmd::GoTo { Present(body, QStringLiteral("x"), true),
                Present(body, QStringLiteral("y"), true), Present(body, QStringLiteral("z"), true), origin });
            return OkResponse();
        });
    gatedRoute(
        QStringLiteral("/api/goto/saved"), Method::Get, RestCap::State, [this](const QHttpServerRequest&) {
            return JsonResponse(QJsonObject { { QStringLiteral("positions"), cachedSavedPositions } });
        });
    gatedRoute(QStringLiteral("/api/goto/saved/go"), Method::Post, RestCap::Control,
        [this](const QHttpServerRequest& request) {
            const int index = IntegerOr(Body(request).value(QStringLiteral("index")), -1);
            if (index < 0 || index >= cachedSavedPositions.size())
                return Invalid(QStringLiteral("Missing or invalid 'index' parameter"));
            restBridge->postCommand(RestCmd::GoToSaved { index });
            return OkResponse();
        });
    gatedRoute(QStringLiteral("/api/goto/saved/add"), Method::Post, RestCap::Control,
        [this](const QHttpServerRequest& request) {
            const QJsonObject body = Body(request);
            RestCmd::AddSavedPosition add;
            add.name = body.value(QStringLiteral("name")).toString();
            if (add.name.isEmpty()) return Invalid(QStringLiteral("Missing 'name' parameter"));
            add.x = float(body.value(QStringLiteral("x")).toDouble());
            add.y = float(body.value(QStringLiteral("y")).toDouble());
            add.z = float(body.value(QStringLiteral("z")).toDouble());
            add.includeZ = body.value(QStringLiteral("include_z")).toBool(false);
            add.workpiece = body.value(QStringLiteral("workpiece")).toBool(true);
            restBridge->postCommand(add);
            return OkResponse();
        });

    simple(QStringLiteral("/api/spindle/toggle"), RestSimple::SpindleToggle {});
    gatedRoute(QStringLiteral("/api/spindle/speed"), Method::Put, RestCap::Control,
        [this](const QHttpServerRequest& request) {
            const int rpm = IntegerOr(Body(request).value(QStringLiteral("rpm")), -1);
            if (rpm < 0) return Invalid(QStringLiteral("Missing or invalid 'rpm' parameter"));
            restBridge->postCommand(RestCmd::SpindleSpeed { rpm });
            return OkResponse();
        });
    record(QStringLiteral("/api/coolant/toggle"), RestCmd::CoolantToggle {});
    record(QStringLiteral("/api/vacuum/toggle"), RestCmd::VacuumToggle {});
    simple(QStringLiteral("/api/aux/stop"), RestSimple::AuxStop {});

    const auto actionOf = [](const QHttpServerRequest& request, QString& action) -> std::optional<QString> {
        action = Body(request).value(QStringLiteral("action")).toString();
        if (action.isEmpty()) return QStringLiteral("Missing 'action' parameter");
        if (!RestJogActions.contains(action)) return QStringLiteral("Invalid 'action' value");
        return std::nullopt;
    };
    gatedRoute(QStringLiteral("/api/override/speed"), Method::Post, RestCap::Control,
        [this, actionOf](const QHttpServerRequest& request) {
            QString action;
            if (const std::optional<QString> error = actionOf(request, action)) return Invalid(*error);
            restBridge->postCommand(RestCmd::SpeedOverride { action });
            return OkResponse();
        });
    gatedRoute(QStringLiteral("/api/override/power"), Method::Post, RestCap::Control,
        [this, actionOf](const QHttpServerRequest& request) {
            QString action;
            if (const std::optional<QString> error = actionOf(request, action)) return Invalid(*error);
            restBridge->postCommand(RestCmd::PowerOverride { action });
            return OkResponse();
        });

    gatedRoute(QStringLiteral("/api/units"), Method::Get, RestCap::State, [this](const QHttpServerRequest&) {
        return JsonResponse(QJsonObject {
            { QStringLiteral("units"), cachedSettings.value(QStringLiteral("units")).toString() },
            { QStringLiteral("distance_units"),
                cachedSettings.value(QStringLiteral("distance_units")).toString() },
        });
    });
    gatedRoute(QStringLiteral("/api/units"), Method::Put, RestCap::Control,
        [this](const QHttpServerRequest& request) {
            const QString units = Body(request).value(QStringLiteral("units")).toString();
            if (units.isEmpty()) return Invalid(QStringLiteral("Missing 'units' parameter"));
            if (!RestSpeedUnits.contains(units))
                return Invalid(
                    QStringLiteral("Invalid 'units' value. Must be 'mm/s', 'mm/min', 'in/s', or 'in/min'"));
            restBridge->postCommand(RestCmd::SetUnits { units });
            return OkResponse();
        });

    simple(QStringLiteral("/api/job/start"), RestSimple::JobStart {});
    simple(QStringLiteral("/api/job/pause"), RestSimple::JobPause {});
    simple(QStringLiteral("/api/job/stop"), RestSimple::JobStop {});
}
