/*
 * Converts the message once, so what() has lasting bytes to return.
 */
#include "net/ApiError.h"

namespace WebAPI {

ApiError::ApiError(Kind k, const QString& text)
    : kind(k)
    , message(text)
    , whatText(text.toLocal8Bit().toStdString())
{
}

} // namespace WebAPI
