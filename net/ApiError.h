#pragma once

#include <QString>

#include <exception>
#include <string>

namespace WebAPI {

// Stored into a request's future when it fails; never thrown at the caller
// except from the future's get.
class ApiError : public std::exception
{
public:
    enum Kind
    {
        TransportError = 0,
        Timeout = 1,
        Cancelled = 2,
        NotConnected = 3
    };

    ApiError(Kind kind, const QString& message);

    const char* what() const noexcept override { return whatText.c_str(); }

    int kind;
    QString message;
    std::string whatText;
};

} // namespace WebAPI
