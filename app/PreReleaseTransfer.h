#pragma once

#include <QDir>
#include <QString>

#include <functional>

// The first start of a pre-release build without preferences of its own
// offers to copy the release build's settings folder.
struct PreReleaseTransferUi
{
    // Asks the question; true for Yes.
    std::function<bool(const QString& title, const QString& text)> ask;
    // Tells the outcome.
    std::function<void(const QString& title, const QString& text)> tell;
};

// The release and current settings folders when the offer is to be made, else
// false (release build, folder given explicitly, backups exist, preferences
// present, no release preferences).
bool PreReleaseTransferWanted(QString& releaseFolder, QString& currentFolder);

void TransferReleasePreferences(const PreReleaseTransferUi& ui);

// Copies a folder tree into an existing folder; existing files are kept.
void CopyFolderContents(const QDir& source, const QDir& destination);
