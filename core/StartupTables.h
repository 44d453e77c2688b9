#pragma once

#include <QString>
#include <QStringList>

#include <array>

// Constant tables and texts built before main(); read without locks. Texts for
// the user are kept as source texts and translated where they are shown.

// Members of a bundle manifest item that the bundle import copies: the text
// members when they are JSON strings, the integer members when JSON numbers.
extern const QStringList BundleManifestTextKeys;
extern const QStringList BundleManifestIntKeys;

// Object names of the actions, and the one menu, that stay usable while the
// main window edits a vendor bundle. Compared case-sensitively.
extern const QStringList VendorEditKeptActions;
extern const QStringList VendorEditKeptMenus;

// Name given to the built-in theme applied when none has been chosen; the
// theme list shows the translated system theme name in its place.
extern const QString SystemThemeName;

// Serialised names of the operation kinds 0..19, behind an empty entry 0 that
// stands for every invalid kind.
constexpr int OperationKindCount = 20;
extern const std::array<QString, OperationKindCount + 1> OperationTypeKeys;
const QString& OperationTypeKey(int kind);

extern const QString ProductName;

// Shown by the device settings when the network address is not valid;
// translated with the context "QObject" when shown.
extern const char* const InvalidAddressMessage;
QString InvalidAddressMessageText();
