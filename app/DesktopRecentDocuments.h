#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The desktop's list of recently used documents, the freedesktop
// "recently-used.xbel" bookmark file that file choosers and launchers read.

// "$XDG_DATA_HOME/recently-used.xbel", else "~/.local/share/recently-used.xbel".
QString DesktopRecentDocumentsPath();

// The bookmark file with the document as its newest entry: an earlier entry
// of the same file is replaced, the entries of other programs are kept as
// they are. existing may be empty (no file yet); false when it is not a
// bookmark file that can be read, so that nothing of it is lost.
bool AddRecentDocumentEntry(const QByteArray& existing, const QString& path, const QString& mimeType,
    const QDateTime& when, QByteArray& out);

// Records the document in the desktop's list; failures are only logged.
void AddToDesktopRecentDocuments(const QString& path);
