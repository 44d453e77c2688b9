/*
 * Turns a JSON document into a tree of entries and back. Loading fills in the path and the root's
 * properties, checks the version and then builds the entries depth first; writing rebuilds the
 * document from the tree and takes size and time from the disk again. A private flag, set by a
 * successful load or saveAs, decides whether save may touch the file.
 */
#include "cnc/oplibrary/OperationsLibraryFile.h"
#include "core/StartupTables.h"

#include "app/BuildInfo.h"
#include "app/SafeFileWriter.h"
#include "cnc/oplibrary/OperationsLibraryEntry.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

const QString OperationsLibraryFile::FormatVersion = QStringLiteral("1.0");
QList<std::shared_ptr<OperationsLibraryFile>> openOperationsLibraries;

void (*OperationsLibraryFile::warningMessage)(const QString& title, const QString& text) = nullptr;

namespace {

const QString keyOperations = QStringLiteral("operations");
const QString keyType = QStringLiteral("type");
const QString folderType = QStringLiteral("Folder");

} // namespace

OperationsLibraryFile::OperationsLibraryFile()
    : root(new OperationsLibraryEntry(OperationsLibraryEntry::Library, this))
{
}

OperationsLibraryFile::~OperationsLibraryFile()
{
    // Takes every attached entry along, since each entry deletes its children.
    delete root;
}

void OperationsLibraryFile::setFile(const QString& filePath)
{
    path = filePath;
    const QFileInfo info(filePath);
    // Only the last suffix goes: "mill.v2.qnops" gives "mill.v2".
    name = info.completeBaseName();
    exists = info.exists();
    root->properties.insert(QStringLiteral("name"), name);
    root->properties.insert(QStringLiteral("desc"), filePath);
    root->properties.insert(QStringLiteral("icon"), QStringLiteral("file"));
    root->properties.insert(QStringLiteral("size"), exists ? info.size() : qint64(0));
    root->properties.insert(QStringLiteral("exists"), exists);
}

bool OperationsLibraryFile::load(const QString& filePath)
{
    // Done before the file is opened, so a missing or unreadable file still gets its name, path
    // and exists flag.
    setFile(filePath);
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    file.close();
    if (!fromJson(document)) return false;
    lastModified = QFileInfo(filePath).lastModified();
    m_writable = true;
    return true;
}

bool OperationsLibraryFile::fromJson(const QJsonDocument& document)
{
    if (!document.isObject()) return false;
    const QJsonObject top = document.object();
    if (!checkVersion(top.value(QStringLiteral("version")))) return false;
    // Checked before any entry is made, so a refused document leaves the tree as it was.
    const QJsonValue operations = top.value(keyOperations);
    if (!operations.isArray()) return false;
    fromJsonEntries(operations.toArray(),
        [this](OperationsLibraryEntry* entry) { OperationsLibraryEntry::AppendChild(root, entry); });
    return true;
}

bool OperationsLibraryFile::checkVersion(const QJsonValue& version) const
{
    if (!version.isObject()) return false;
    const QJsonObject v = version.toObject();
    const QJsonValue format = v.value(QStringLiteral("OpLibrary"));
    const QJsonValue program = v.value(ProductName);
    // The format has to match as text, so "1" or "1.1" is refused, while the program version only
    // has to be a string of three parts.
    if (!format.isString() || format.toString() != FormatVersion || !program.isString()) return false;
    const QStringList parts = program.toString().split(QLatin1Char('.'));
    if (parts.size() != 3) return false;

    // Only the first two numbers tell a newer format; text that is no
    // number counts as 0.
    const QStringList ours = AppVersionNumber().split(QLatin1Char('.'));
    const int major = parts.at(0).toInt();
    const int minor = parts.at(1).toInt();
    const int ourMajor = ours.value(0).toInt();
    const int ourMinor = ours.value(1).toInt();
    // With the program at 2.5, a file from 2.6 or 3.0 warns; one from 2.5.9 or 1.9 does not.
    if (major > ourMajor || (major == ourMajor && minor > ourMinor)) {
        const QString title = QStringLiteral("Newer Library Format");
        const QString text = QStringLiteral(
            "Warning: The operations library \"%1\" was saved with a later version of the application.")
                                 .arg(name);
        if (warningMessage)
            warningMessage(title, text);
        else
            qWarning().noquote() << title << text;
    }
    return true;
}

void OperationsLibraryFile::fromJsonEntries(
    const QJsonArray& entries, const std::function<void(OperationsLibraryEntry*)>& add)
{
    // Elements that are no objects are skipped, and so are absent from the next document written.
    for (const QJsonValue& value : entries) {
        if (!value.isObject()) continue;
        const QJsonObject object = value.toObject();
        // Starts as an operation; only the exact type "Folder" changes that, so an entry with a
        // missing or unknown type stays an operation with its JSON intact.
        auto* entry = new OperationsLibraryEntry(OperationsLibraryEntry::Operation, this);
        entry->json = object;
        const QJsonValue typeValue = object.value(keyType);
        const QString type = typeValue.isString() ? typeValue.toString() : QString();
        if (type == folderType) {
            entry->kind = OperationsLibraryEntry::Folder;
            entry->properties.insert(QStringLiteral("icon"), QStringLiteral("folder"));
            // A folder without such an array is kept as an empty folder.
            const QJsonValue children = object.value(keyOperations);
            if (children.isArray())
                fromJsonEntries(children.toArray(), [entry](OperationsLibraryEntry* child) {
                    OperationsLibraryEntry::AppendChild(entry, child);
                });
        } else {
            entry->properties.insert(QStringLiteral("icon"), QStringLiteral("operation:") + type);
        }
        // Ownership passes to add, which decides how the entry is attached: fromJson links it to
        // the root directly, while the model's drop code announces a row to the views.
        add(entry);
    }
}

// Replaces a folder's array with one built from its present children, depth first, and keeps the
// result in the entry's own JSON. Other members, such as the name, come back as they are held
// there.
QJsonObject OperationsLibraryFile::entryToJson(OperationsLibraryEntry* entry)
{
    if (entry->kind == OperationsLibraryEntry::Folder) {
        QJsonArray children;
        for (OperationsLibraryEntry* child : std::as_const(entry->children))
            children.append(entryToJson(child));
        entry->json.insert(keyOperations, children);
    }
    return entry->json;
}

QJsonDocument OperationsLibraryFile::toJson() const
{
    QJsonArray operations;
    for (OperationsLibraryEntry* child : std::as_const(root->children))
        operations.append(entryToJson(child));
    // Made anew on each write, so the file carries this program's version whatever version it was
    // read with.
    QJsonObject version;
    version.insert(QStringLiteral("OpLibrary"), FormatVersion);
    version.insert(ProductName, AppVersionNumber());
    QJsonObject top;
    top.insert(keyOperations, operations);
    top.insert(QStringLiteral("version"), version);
    return QJsonDocument(top);
}

bool OperationsLibraryFile::save(QString* error)
{
    if (!m_writable) {
        if (error) *error = QStringLiteral("%1 was not read as an operations library").arg(path);
        return false;
    }
    // A file removed outside the program is not brought back by an edit.
    if (!QFileInfo::exists(path)) {
        if (error) *error = QStringLiteral("%1 no longer exists").arg(path);
        return false;
    }
    return write(error);
}

bool OperationsLibraryFile::saveAs(const QString& filePath, QString* error)
{
    // write takes its target from path, so the new path is set first; it stays set when the write
    // fails.
    setFile(filePath);
    if (!write(error)) {
        qDebug().noquote() << filePath << "failed to open";
        return false;
    }
    m_writable = true;
    return true;
}

bool OperationsLibraryFile::write(QString* error)
{
    // A failed write returns before the recorded size and time change and before modified is
    // cleared.
    if (!SafeFileWriter::write(path, toJson().toJson(QJsonDocument::Indented), error)) return false;
    refreshFromDisk();
    modified = false;
    return true;
}

void OperationsLibraryFile::refreshFromDisk()
{
    // Takes again only what a write can alter; name, path and icon stay as setFile left them.
    const QFileInfo info(path);
    exists = info.exists();
    lastModified = info.lastModified();
    root->properties.insert(QStringLiteral("size"), exists ? info.size() : qint64(0));
    root->properties.insert(QStringLiteral("exists"), exists);
}

OperationsLibraryEntry* OperationsLibraryFile::createFolder(
    OperationsLibraryFile* library, const QString& folderName)
{
    // Carries the members fromJsonEntries looks for, so it is read back as a folder. The caller
    // owns it until it is attached to a parent.
    auto* folder = new OperationsLibraryEntry(OperationsLibraryEntry::Folder, library);
    folder->properties.insert(QStringLiteral("icon"), QStringLiteral("folder"));
    folder->json.insert(QStringLiteral("name"), folderName);
    folder->json.insert(keyType, folderType);
    folder->json.insert(keyOperations, QJsonArray());
    return folder;
}
