#pragma once

#include <QString>

#include <stdexcept>

// A failure of the platform camera layer: a result code in the form of an
// HRESULT (errno failures carry 0x80070000 | errno) and its message text.
class RTError : public std::runtime_error
{
public:
    RTError(quint32 code, const QString& text);
    // From the current errno, with what was being done.
    static RTError fromErrno(const QString& doing);

    quint32 hr = 0;
    QString message;
};
