#pragma once

#include "CoreGui/laser/Protocol_GCode_Custom.h"

#include <functional>

namespace WebAPI {
class ApiClient;
class RequestHandle;
}

// WeCreat lasers over their HTTP interface. Jobs go up as whole files; the
// device layer brings the requests and uploads, which wait with
// WaitForRequest.
class Protocol_Flavor_WeCreat_Http : public Protocol_GCode_Custom {
    Q_OBJECT
public:
    Protocol_Flavor_WeCreat_Http();
    ~Protocol_Flavor_WeCreat_Http() override;

    void Shutdown() override;
    bool UploadsWholeFile() override { return true; }

    // Waits for the request while the application keeps handling its events,
    // calling progress (when set) after every 100 ms; true when it succeeded.
    // Timers, replies and user actions run meanwhile, operations on this
    // protocol included, so callers must allow being re-entered.
    bool WaitForRequest(WebAPI::RequestHandle& request, std::function<void()> progress);
    // Waits for the request, then says why it failed: "no error reported"
    // when it did not, the engine's message for its own errors, "unknown
    // error" for anything else and for an empty handle.
    QString RequestErrorText(const WebAPI::RequestHandle& request) const;

    // Made by Init as a child of the protocol; null before and after Shutdown.
    WebAPI::ApiClient* apiClient = nullptr;
    // Multipart boundary of the uploads.
    QByteArray uploadBoundary;
};
