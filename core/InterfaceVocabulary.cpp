#include "core/InterfaceVocabulary.h"

const QStringList RestAxisValues { QStringLiteral("all"), QStringLiteral("x"), QStringLiteral("y"),
    QStringLiteral("z") };
const QStringList RestJogActions { QStringLiteral("increment"), QStringLiteral("decrement"),
    QStringLiteral("increment_large"), QStringLiteral("decrement_large"), QStringLiteral("reset") };
const QStringList RestSpeedUnits { QStringLiteral("mm/s"), QStringLiteral("mm/min"), QStringLiteral("in/s"),
    QStringLiteral("in/min") };

const QString HiddenOfficialToolsKey = QStringLiteral("HiddenOfficialTools");
const QString OperationsLibraryMimeType = QStringLiteral("Quenmark/operationslibrary-entries.json");
const QString SupportDataTag = QStringLiteral("KXSD1:");

const QString ToolbarExtensionHorizontalIcon = QStringLiteral(":/res/icons/icoToolbarExtHorizontal_128.png");
const QString ToolbarExtensionVerticalIcon = QStringLiteral(":/res/icons/icoToolbarExtVertical_128.png");
const QString KeyCapSmallPicture = QStringLiteral(":/res/icons/InputDevices/imgKeySml_128.png");
const QString KeyCapMediumPicture = QStringLiteral(":/res/icons/InputDevices/imgKeyMed_128.png");
const QString KeyCapLargePicture = QStringLiteral(":/res/icons/InputDevices/imgKeyLge_128.png");
const QString MouseBasePicture = QStringLiteral(":/res/icons/InputDevices/imgMouseBase_128.png");

const QMap<InputDevice, QString> MouseOverlayPictures {
    { 0x2000001, QStringLiteral(":/res/icons/InputDevices/imgMouseButton1_128.png") },
    { 0x2000002, QStringLiteral(":/res/icons/InputDevices/imgMouseButton2_128.png") },
    { 0x2000003, QStringLiteral(":/res/icons/InputDevices/imgMouseButton3_128.png") },
    { 0x2000004, QString() },
    { 0x2000005, QString() },
    { 0x2000006, QString() },
    { 0x2000007, QStringLiteral(":/res/icons/InputDevices/imgMouseScrollY_128.png") },
};

QString MouseOverlayPicture(InputDevice id)
{
    return MouseOverlayPictures.value(id);
}
