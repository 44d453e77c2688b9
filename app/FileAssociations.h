#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// Registers the program for the current user as the one that opens project
// (".qnpj") and template (".qnt") files, the freedesktop way: a shared-mime-info
// package and a desktop entry under the user's data folder. Each file is
// rewritten only when it differs from what is stored.
struct AssociationFile
{
    QString path;
    QByteArray content;
};

// The files to write for a program at programPath under the XDG data folder.
QList<AssociationFile> FileAssociationFiles(const QString& programPath, const QString& dataHome);

// The desktop entry's Exec value for the program, quoted so that no character
// of its path acts as a field code or breaks the argument apart.
QString DesktopExecCommand(const QString& programPath);

// Writes one file when its content differs; true when written.
bool WriteAssociationFile(const AssociationFile& file);

// Removes the user's earlier choice of another program for our types from mimeapps.list.
bool RemoveUserChoice(const QString& mimeAppsPath);

// True when anything changed; then `notify` (the desktop's caches) is called once.
bool RegisterFileAssociationsIn(const QString& programPath, const QString& dataHome,
    const QString& configHome, const std::function<void(const QString& dataHome)>& notify);

// Start-up: release-mode processes only.
void RegisterFileAssociations();
