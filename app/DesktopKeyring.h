#pragma once

#include <QByteArray>

// The desktop's secret service (the user's keyring), used to keep the key that
// protects the secrets stored in the preferences.
namespace DesktopKeyring {

enum class Result
{
    Found,
    NotFound,
    Unavailable
};

// Unavailable when no secret service answers.
Result LookupKey(QByteArray& key);
bool StoreKey(const QByteArray& key);

} // namespace DesktopKeyring
