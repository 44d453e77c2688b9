#include "CoreGui/laser/FirmwareDialogHooks.h"

FirmwareDialogHooks::MessageBoxMaker& FirmwareDialogHooks::messageBoxMaker()
{
    static MessageBoxMaker maker;
    return maker;
}

FirmwareDialogHooks::NameAsker& FirmwareDialogHooks::nameAsker()
{
    static NameAsker asker;
    return asker;
}
