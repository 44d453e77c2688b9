/*
 * Stores and looks up one key in the user's keyring through libsecret's blocking calls. Both
 * functions use the same schema and purpose attribute, which is how a lookup finds what was
 * stored.
 */
#include "app/DesktopKeyring.h"

// glib names a struct member "signals", which Qt defines as a keyword.
#undef signals
#include <libsecret/secret.h>

namespace DesktopKeyring {

namespace {

const SecretSchema* schema()
{
    static const SecretSchema s = { "org.quenmark.PreferencesKey", SECRET_SCHEMA_NONE,
        { { "purpose", SECRET_SCHEMA_ATTRIBUTE_STRING }, { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING } }, 0,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr };
    return &s;
}

constexpr const char* Purpose = "preferences-secrets";

} // namespace

Result LookupKey(QByteArray& key)
{
    GError* error = nullptr;
    gchar* text = secret_password_lookup_sync(schema(), nullptr, &error, "purpose", Purpose, nullptr);
    // A null text alone means that no such entry exists, so the error has to be tested first to
    // tell the two apart. The caller's key is changed only on Found.
    if (error) {
        g_error_free(error);
        return Result::Unavailable;
    }
    if (!text) return Result::NotFound;
    key = QByteArray::fromBase64(QByteArray(text));
    secret_password_free(text);
    return Result::Found;
}

bool StoreKey(const QByteArray& key)
{
    GError* error = nullptr;
    // The service stores text ending at a zero byte, so the binary key travels as Base64.
    const QByteArray text = key.toBase64();
    const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT,
        "Quenmark preferences key", text.constData(), nullptr, &error, "purpose", Purpose, nullptr);
    if (error) {
        g_error_free(error);
        return false;
    }
    return stored;
}

} // namespace DesktopKeyring
