#include "CoreGui/laser/Protocol_Flavor_WeCreat_Http.h"

#include "CoreGui/laser/GCodeFlavor.h"
#include "net/ApiClient.h"
#include "net/ApiError.h"
#include "net/RequestHandle.h"

#include <QCoreApplication>

Protocol_Flavor_WeCreat_Http::Protocol_Flavor_WeCreat_Http()
    : Protocol_GCode_Custom(Flavor_WeCreatHttp)
{
}

Protocol_Flavor_WeCreat_Http::~Protocol_Flavor_WeCreat_Http() = default;

void Protocol_Flavor_WeCreat_Http::Shutdown()
{
    if (apiClient) {
        apiClient->requestDisconnect();
        apiClient->shutdown();
        apiClient = nullptr;
    }
    Protocol_GCode_Custom::Shutdown();
}

bool Protocol_Flavor_WeCreat_Http::WaitForRequest(WebAPI::RequestHandle& request, std::function<void()> progress)
{
    // No limit of our own: the request's time-outs end it.
    while (!request.isFinished()) {
        request.waitFor(100);
        if (progress)
            progress();
        QCoreApplication::processEvents();
    }
    return request.wait();
}

QString Protocol_Flavor_WeCreat_Http::RequestErrorText(const WebAPI::RequestHandle& request) const
{
    if (!request.isEmpty()) {
        if (request.wait())
            return tr("no error reported");
        try {
            request.resultFuture().get();
        } catch (const WebAPI::ApiError& e) {
            return e.message;
        } catch (...) {
        }
    }
    return tr("unknown error");
}
