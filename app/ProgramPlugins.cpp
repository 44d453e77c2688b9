#include "app/ProgramPlugins.h"

#include <QCoreApplication>

QString ProgramPluginFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/plugins");
}

void AddProgramPluginFolder()
{
    QCoreApplication::addLibraryPath(ProgramPluginFolder());
}
