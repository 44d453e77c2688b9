#pragma once

#include <QByteArray>
#include <QString>

// Protects small secrets (REST pairing secrets) stored in the preferences with
// a key that belongs to the user, not to the settings folder: copies and
// backups of "prefs.ini" stay readable by the same user, and the file alone
// does not give the secrets away. The key is 32 random bytes kept in the
// desktop's secret service where one runs, else in a file that only the user
// may read (mode 0600), created on first use.
class SecretBox
{
public:
    static constexpr const char* Prefix = "qmenc1:";

    explicit SecretBox(const QString& keyPath, bool useKeyring = false);

    // The per-user box, keyed by DefaultKeyPath() unless SetDefaultKeyPath()
    // chose another file (tests and the settings-profile code do).
    static SecretBox& Default();
    static QString DefaultKeyPath();
    static void SetDefaultKeyPath(const QString& path);

    static bool IsProtected(const QString& stored);
    // Empty when the key cannot be read or created.
    QString protect(const QString& secret);
    // False when the text is in protected form but does not open with this key.
    bool unprotect(const QString& stored, QString& secret);

private:
    bool ensureKey();
    bool keyFromKeyring();
    bool keyFromFile();

    QString m_keyPath;
    bool m_useKeyring = false;
    QByteArray m_key;
};
