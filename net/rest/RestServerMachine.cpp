// The machine-control routes: each checks its body and the machine as the
// last poll saw it, posts one command to the bridge and answers at once;
// the command runs later on the GUI thread, which checks the machine again.
#include "net/rest/RestServer.h"

#include "core/InterfaceVocabulary.h"
#include "net/rest/RestBridge.h"
#include "net/rest/RestMachineChecks.h"
#include "net/rest/RestResponses.h"

#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace {

using Method = RestMethod;
namespace Status = RestStatus;

// A missing, unreadable or non-object body counts as an empty object.
QJsonObject Body(const RestRequest& request)
{
    const QJsonDocument document = QJsonDocument::fromJson(request.body());
    return document.isObject() ? document.object() : QJsonObject();
}

RestResponse Refused(const RestRefusal& refusal)
{
    return JsonErrorResponse(refusal.message, refusal.status);
}

// An integral JSON number that fits an int ("1.0" is 1); fallback otherwise.
int IntegerOr(const QJsonValue& value, int fallback)
{
    // Numbers sent as text are not converted: "3" in quotes gives the fallback, as does a missing
    // value.
    if (!value.isDouble()) return fallback;
    const double number = value.toDouble();
    // The range is checked before the cast because converting a double that does not fit an int is
    // undefined in C++. So 2.5 and 3000000000 both give the fallback, while -4.0 gives -4.
    if (!std::isfinite(number) || std::floor(number) != number
        || number < double(std::numeric_limits<int>::min())
        || number > double(std::numeric_limits<int>::max()))
        return fallback;
    return int(number);
}

// Stops go out whatever the machine looked like at the last poll: a stale
// picture must never hold one back.
bool AlwaysSent(const RestSimpleCommand& command)
{
    return std::holds_alternative<RestSimple::JobStop>(command)
        || std::holds_alternative<RestSimple::JogStop>(command)
        || std::holds_alternative<RestSimple::AuxStop>(command);
}

} // namespace

// The routes judge requests by this picture, not by the live machine. Without a bridge it is a
// default-constructed snapshot.
RestMachineSnapshot RestServer::machine() const
{
    return restBridge ? restBridge->machineSnapshot() : RestMachineSnapshot();
}

// A refused command is not posted at all. OkResponse means that the command was handed to the
// bridge, not that the machine has carried it out.
RestResponse RestServer::postChecked(const RestCommand& command)
{
    if (const RestCheck refused = CheckAgainstMachine(command, machine())) return Refused(*refused);
    restBridge->postCommand(command);
    return OkResponse();
}

// Differs from the other overload in that posting and answering are decided separately. If the
// check refuses a JobStop, the stop is still posted, yet the client gets the refusal; a refused
// JobStart gets the same kind of answer and is not posted.
RestResponse RestServer::postChecked(const RestSimpleCommand& command)
{
    const RestCheck refused = CheckAgainstMachine(command, machine());
    if (!refused || AlwaysSent(command)) restBridge->postSimpleCommand(command);
    return refused ? Refused(*refused) : OkResponse();
}

// Fills the route table; nothing is sent to the machine here. Routes that read use the State
// capability and answer from cached values, while those that act use Control and end in
// postChecked. A new command should take the same way, so that it is not posted without the check.
void RestServer::registerMachineRoutes()
{
    // For commands that need nothing from the body. The command is copied into the handler at
    // registration, and every request to the path posts that same value.
    const auto simple = [this](const QString& path, RestSimpleCommand command) {
        gatedRoute(path, Method::Post, RestCap::Control,
            [this, command](const RestRequest&) { return postChecked(command); });
    };
    // The twin of the lambda above for the other command type. The parameter type picks the
    // postChecked overload, so a command registered here does not get the exception made for
    // stops.
    const auto record = [this](const QString& path, RestCommand command) {
        gatedRoute(path, Method::Post, RestCap::Control,
            [this, command](const RestRequest&) { return postChecked(command); });
    };

    // The snapshot is taken twice: once for ParseJog to read the body against, and again inside
    // postChecked. The final check therefore uses a picture at least as recent as the one used for
    // parsing.
    gatedRoute(
        QStringLiteral("/api/jog"), Method::Post, RestCap::Control, [this](const RestRequest& request) {
            RestCmd::Jog jog;
            if (const RestCheck refused = ParseJog(Body(request), machine(), jog)) return Refused(*refused);
            return postChecked(jog);
        });
    simple(QStringLiteral("/api/jog/stop"), RestSimple::JogStop {});
    gatedRoute(QStringLiteral("/api/jog/settings"), Method::Get, RestCap::State,
        [this](const RestRequest&) { return JsonResponse(cachedSettings); });
    // Same path as the route above but another method and capability: a client allowed to read the
    // settings may not be allowed to change them.
    gatedRoute(QStringLiteral("/api/jog/settings"), Method::Put, RestCap::Control,
        [this](const RestRequest& request) {
            RestCmd::JogSettings settings;
            if (const RestCheck refused = ParseJogSettings(Body(request), machine(), settings))
                return Refused(*refused);
            return postChecked(settings);
        });

    // A missing "axes", or one that is not a string, means all axes, so an empty body homes or
    // zeroes everything. A string is returned as it came, even when empty, and the routes below
    // check it against RestAxisValues.
    const auto axesOf = [](const RestRequest& request) {
        const QJsonValue value = Body(request).value(QStringLiteral("axes"));
        return value.isString() ? value.toString() : QStringLiteral("all");
    };
    gatedRoute(QStringLiteral("/api/home"), Method::Post, RestCap::Control,
        [this, axesOf](const RestRequest& request) {
            const QString axes = axesOf(request);
            if (!RestAxisValues.contains(axes))
                return JsonErrorResponse(QStringLiteral("Invalid 'axes' value"), Status::BadRequest);
            return postChecked(RestCmd::Home { axes });
        });
    gatedRoute(QStringLiteral("/api/zero"), Method::Post, RestCap::Control,
        [this, axesOf](const RestRequest& request) {
            const QString axes = axesOf(request);
            if (!RestAxisValues.contains(axes))
                return JsonErrorResponse(QStringLiteral("Invalid 'axes' value"), Status::BadRequest);
            return postChecked(RestCmd::Zero { axes });
        });
    // ParseZeroEdit sees the body alone; whether the machine can take the edit now is left to
    // postChecked. The goto, saved position and spindle speed routes divide the work in the same
    // way.
    gatedRoute(
        QStringLiteral("/api/zero/edit"), Method::Put, RestCap::Control, [this](const RestRequest& request) {
            RestCmd::ZeroEdit edit;
            if (const RestCheck refused = ParseZeroEdit(Body(request), edit)) return Refused(*refused);
            return postChecked(edit);
        });
    gatedRoute(
        QStringLiteral("/api/goto"), Method::Post, RestCap::Control, [this](const RestRequest& request) {
            RestCmd::GoTo goTo;
            if (const RestCheck refused = ParseGoTo(Body(request), goTo)) return Refused(*refused);
            return postChecked(goTo);
        });
    gatedRoute(QStringLiteral("/api/goto/saved"), Method::Get, RestCap::State, [this](const RestRequest&) {
        return JsonResponse(QJsonObject { { QStringLiteral("positions"), cachedSavedPositions } });
    });
    // The index counts from zero in the list that "/api/goto/saved" returns. The command carries
    // the index and not the coordinates, so it names a place in the list rather than a fixed
    // point.
    gatedRoute(QStringLiteral("/api/goto/saved/go"), Method::Post, RestCap::Control,
        [this](const RestRequest& request) {
            // The fallback of -1 lets one range test cover a missing, fractional or non-numeric
            // index too. With three saved positions 0 to 2 pass, while 3, 1.5 and "1" are refused.
            const int index = IntegerOr(Body(request).value(QStringLiteral("index")), -1);
            if (index < 0 || index >= cachedSavedPositions.size())
                return JsonErrorResponse(
                    QStringLiteral("Missing or invalid 'index' parameter"), Status::BadRequest);
            return postChecked(RestCmd::GoToSaved { index });
        });
    gatedRoute(QStringLiteral("/api/goto/saved/add"), Method::Post, RestCap::Control,
        [this](const RestRequest& request) {
            RestCmd::AddSavedPosition add;
            if (const RestCheck refused = ParseAddSavedPosition(Body(request), add)) return Refused(*refused);
            return postChecked(add);
        });

    simple(QStringLiteral("/api/spindle/toggle"), RestSimple::SpindleToggle {});
    gatedRoute(QStringLiteral("/api/spindle/speed"), Method::Put, RestCap::Control,
        [this](const RestRequest& request) {
            RestCmd::SpindleSpeed speed;
            if (const RestCheck refused = ParseSpindleSpeed(Body(request), speed)) return Refused(*refused);
            return postChecked(speed);
        });
    record(QStringLiteral("/api/coolant/toggle"), RestCmd::CoolantToggle {});
    record(QStringLiteral("/api/vacuum/toggle"), RestCmd::VacuumToggle {});
    simple(QStringLiteral("/api/aux/stop"), RestSimple::AuxStop {});

    // Returns the error message, so an empty result means success, and action is then one of
    // RestJogActions. A value that is not a string reads as empty and is reported as missing
    // rather than invalid.
    const auto actionOf = [](const RestRequest& request, QString& action) -> std::optional<QString> {
        action = Body(request).value(QStringLiteral("action")).toString();
        if (action.isEmpty()) return QStringLiteral("Missing 'action' parameter");
        if (!RestJogActions.contains(action)) return QStringLiteral("Invalid 'action' value");
        return std::nullopt;
    };
    gatedRoute(QStringLiteral("/api/override/speed"), Method::Post, RestCap::Control,
        [this, actionOf](const RestRequest& request) {
            QString action;
            // The initializer is true when there is an error; past this line action has been
            // checked.
            if (const std::optional<QString> error = actionOf(request, action))
                return JsonErrorResponse(*error, Status::BadRequest);
            return postChecked(RestCmd::SpeedOverride { action });
        });
    gatedRoute(QStringLiteral("/api/override/power"), Method::Post, RestCap::Control,
        [this, actionOf](const RestRequest& request) {
            QString action;
            if (const std::optional<QString> error = actionOf(request, action))
                return JsonErrorResponse(*error, Status::BadRequest);
            return postChecked(RestCmd::PowerOverride { action });
        });

    // Both values come from the cached settings, so no call to the GUI thread is needed. A key
    // that the cache lacks is answered as an empty string.
    gatedRoute(QStringLiteral("/api/units"), Method::Get, RestCap::State, [this](const RestRequest&) {
        return JsonResponse(QJsonObject {
            { QStringLiteral("units"), cachedSettings.value(QStringLiteral("units")).toString() },
            { QStringLiteral("distance_units"),
                cachedSettings.value(QStringLiteral("distance_units")).toString() },
        });
    });
    gatedRoute(
        QStringLiteral("/api/units"), Method::Put, RestCap::Control, [this](const RestRequest& request) {
            // A number or null here turns into an empty string and is reported as missing. The
            // spelling must match an entry of RestSpeedUnits exactly.
            const QString units = Body(request).value(QStringLiteral("units")).toString();
            if (units.isEmpty())
                return JsonErrorResponse(QStringLiteral("Missing 'units' parameter"), Status::BadRequest);
            if (!RestSpeedUnits.contains(units))
                return JsonErrorResponse(
                    QStringLiteral("Invalid 'units' value. Must be 'mm/s', 'mm/min', 'in/s', or 'in/min'"),
                    Status::BadRequest);
            return postChecked(RestCmd::SetUnits { units });
        });

    // Start and pause go out only when the check passes. Stop, registered the same way, is posted
    // in any case because AlwaysSent names it.
    simple(QStringLiteral("/api/job/start"), RestSimple::JobStart {});
    simple(QStringLiteral("/api/job/pause"), RestSimple::JobPause {});
    simple(QStringLiteral("/api/job/stop"), RestSimple::JobStop {});
}
