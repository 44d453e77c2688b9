#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class OperationsLibraryEntry;

// One operations library (".qnops") in memory: a tree of folders and stored
// operations under a root entry, read from and written to one file. The
// operations are kept as the JSON objects the operation writer produced; only
// their "type" member is read here.
//
// A library is written back only when it was read successfully or created
// here, so a listed file that is no library (or of another format version)
// is never replaced by an empty one.
class OperationsLibraryFile
{
public:
    OperationsLibraryFile();
    ~OperationsLibraryFile();
    OperationsLibraryFile(const OperationsLibraryFile&) = delete;
    OperationsLibraryFile& operator=(const OperationsLibraryFile&) = delete;

    // The format version this build reads and writes.
    static const QString FormatVersion;
    // Shows a warning to the user; the interface installs it. Without it the
    // warning is only logged.
    static void (*warningMessage)(const QString& title, const QString& text);

    QString path;
    QString name; // the file name without its last suffix
    OperationsLibraryEntry* root = nullptr; // owned
    bool exists = false;
    bool modified = false;
    QDateTime lastModified;

    // Path, name and exists from the file system; the root's properties
    // "name", "desc", "icon", "size" and "exists". Reads nothing.
    void setFile(const QString& path);
    // False, with no message, when the file cannot be opened, is not a JSON
    // object, fails the version rules or has no "operations" array; the root
    // then has no children.
    bool load(const QString& path);
    bool fromJson(const QJsonDocument& document);
    // Warns once, and still succeeds, for a file of a later program version.
    bool checkVersion(const QJsonValue& version) const;
    // One entry per object element, handed to add; folders recurse, so a
    // folder's children are attached before the folder is handed on.
    void fromJsonEntries(const QJsonArray& entries, const std::function<void(OperationsLibraryEntry*)>& add);
    QJsonDocument toJson() const;
    static QJsonObject entryToJson(OperationsLibraryEntry* entry);

    // Writes the library over its file, which must still exist. On failure
    // the file is unchanged, error says why and the library stays modified.
    bool save(QString* error = nullptr);
    // Writes the library to a new file (creating a library).
    bool saveAs(const QString& path, QString* error = nullptr);
    void setModified() { modified = true; }
    // Read successfully or created here: only such a library is written.
    bool writable() const { return m_writable; }

    // An unattached folder entry of library.
    static OperationsLibraryEntry* createFolder(OperationsLibraryFile* library, const QString& name);

private:
    bool write(QString* error);
    void refreshFromDisk();

    bool m_writable = false;
};

// The open operations libraries, in the order they were opened; the n-th is
// the n-th library row of the dock's model. The operations list panel and the
// local REST interface read it. GUI thread only.
extern QList<std::shared_ptr<OperationsLibraryFile>> openOperationsLibraries;
