/*
 * Builds errors that hold their text twice, for what() and as a QString.
 */
#include "vision/rt/RTError.h"

#include <cerrno>
#include <cstring>

RTError::RTError(quint32 code, const QString& text)
    : std::runtime_error(text.toStdString())
    , hr(code)
    , message(text)
{
}

RTError RTError::fromErrno(const QString& doing)
{
    // Saved first, since the string work below may change errno.
    const int error = errno;
    return RTError(0x80070000u | quint32(error & 0xFFFF),
        doing + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
}
