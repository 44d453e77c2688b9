/*
 * Defines constant key lists, object names and texts, plus two accessors. OperationTypeKey turns a
 * kind into its serialised name, and InvalidAddressMessageText translates the stored source text
 * anew on each call, so it follows the translators installed at that moment.
 */
#include "core/StartupTables.h"

#include <QCoreApplication>

const QStringList BundleManifestTextKeys {
    QStringLiteral("action"),
    QStringLiteral("name"),
    QStringLiteral("filename"),
    QStringLiteral("source"),
    QStringLiteral("group"),
    QStringLiteral("icon"),
    QStringLiteral("link-name"),
    QStringLiteral("link-filename"),
};
const QStringList BundleManifestIntKeys { QStringLiteral("size") };

const QStringList VendorEditKeptActions {
    QStringLiteral("actionExport_Vendor_Bundle"),
    QStringLiteral("actionExit"),
    QStringLiteral("actionUndo"),
    QStringLiteral("actionRedo"),
    QStringLiteral("actionUndo_History"),
    QStringLiteral("actionDevice_Management"),
    QStringLiteral("actionDevice_Settings"),
    QStringLiteral("actionTool_Library"),
    QStringLiteral("actionReset_to_Default_Layout"),
};
const QStringList VendorEditKeptMenus { QStringLiteral("menuHelp") };

const QString SystemThemeName = QStringLiteral("System");

// The position is the meaning: kind k is named by entry k + 1, so 0 is Profile and 19 is Image.
// Reordering would rename existing kinds. If OperationKindCount grows without a new entry here,
// the last names are silently empty, since missing array initialisers are no compile error.
const std::array<QString, OperationKindCount + 1> OperationTypeKeys {
    QString(),
    QStringLiteral("Profile"),
    QStringLiteral("Pocket"),
    QStringLiteral("RestPocket"),
    QStringLiteral("Drill"),
    QStringLiteral("DogBoneSlot"),
    QStringLiteral("Chamfer"),
    QStringLiteral("FemalePocket"),
    QStringLiteral("MaleInlay"),
    QStringLiteral("Flute"),
    QStringLiteral("Surfacing"),
    QStringLiteral("Face"),
    QStringLiteral("Bore"),
    QStringLiteral("Relief"),
    QStringLiteral("Roughing"),
    QStringLiteral("Texturing"),
    QStringLiteral("V-Carving"),
    QStringLiteral("VCarveClear"),
    QStringLiteral("VCarveInlayPlug"),
    QStringLiteral("VCarveInlayPocket"),
    QStringLiteral("Image"),
};

const QString& OperationTypeKey(int kind)
{
    // Kinds -1 and 20 both give the empty entry 0, while 3 gives entry 4, Drill.
    if (kind < 0 || kind >= OperationKindCount) return OperationTypeKeys[0];
    return OperationTypeKeys[kind + 1];
}

const QString ProductName = QStringLiteral("Quenmark");

// The macro only marks the text for extraction; its context must match the one passed to
// translate(), or no translation is found.
const char* const InvalidAddressMessage = QT_TRANSLATE_NOOP("QObject", "Invalid IP Address/Hostname");

QString InvalidAddressMessageText()
{
    return QCoreApplication::translate("QObject", InvalidAddressMessage);
}
