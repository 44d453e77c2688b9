/*
 * Presents the libraries appended to it as one tree for Qt views and lets folders and operations
 * be dragged within and between them. An index carries a pointer to its entry, and rows are looked
 * up in the parent's child list, so entries are added and removed between Qt's begin and end calls
 * to keep views and tree in step. A drag carries row paths, which are resolved against the tree
 * again at the drop. A drop of entries then saves the target's library and reports a failure by
 * signal. buildTypeTables has to run before operation types show as readable names.
 */
#include "cnc/oplibrary/OperationsLibraryModel.h"

#include "cnc/CutSetting.h"
#include "cnc/Cut_Drill.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "cnc/oplibrary/OperationsLibraryFile.h"
#include "core/AppContext.h"
#include "core/InterfaceVocabulary.h"

#include <QBrush>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QMimeData>
#include <QUrl>
#include <QUuid>

namespace {

// A random id, the base64 text of a new UUID. It travels with each drag, and resolveDragged
// compares it, so row paths taken from another model are not applied to this tree.
QString newDomain()
{
    return QString::fromLatin1(QUuid::createUuid().toString(QUuid::WithBraces).toUtf8().toBase64());
}

// A library that can take entries: its file is there and was read as a
// library (or made here), so the change can be saved.
bool acceptsEntries(const OperationsLibraryEntry* entry)
{
    if (entry->kind == OperationsLibraryEntry::Folder) return true;
    return entry->kind == OperationsLibraryEntry::Library && entry->file && entry->file->exists
        && entry->file->writable();
}

// Text for the log: "[0,2,1]" is the second child of the third entry in the first library. The
// climb stops below the invisible root, which has no number.
QString indexList(const QList<OperationsLibraryEntry*>& entries)
{
    QStringList parts;
    for (const OperationsLibraryEntry* e : entries) {
        QStringList path;
        for (const OperationsLibraryEntry* p = e; p && p->parent; p = p->parent)
            path.prepend(QString::number(OperationsLibraryEntry::row(p)));
        parts << QLatin1Char('[') + path.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

OperationsLibraryModel::OperationsLibraryModel(QObject* parent)
    : QAbstractItemModel(parent)
    , domain(newDomain())
{
}

OperationsLibraryModel::~OperationsLibraryModel()
{
    // The library roots belong to their files, which may outlive the model.
    for (OperationsLibraryEntry* library : std::as_const(root.children))
        library->parent = nullptr;
    // The destructor of root deletes whatever its list still holds, so without this the library
    // roots would be deleted here and again by their files.
    root.children.clear();
}

void OperationsLibraryModel::buildTypeTables()
{
    // Covers the types from 0 to OpType_Image; typeText shows a key outside the table as it stands
    // in the JSON.
    for (int n = 0; n <= OpType_Image; ++n) {
        typeNumberByKey.insert(CutSetting::TypeKeyOf(n), n);
        typeNameByNumber.insert(n, CutSetting::TypeDisplayName(n));
    }
    // Translated once and kept, so a change of language shows only after another call.
    fileLabel = tr("File", "operations library file type");
}

OperationsLibraryEntry* OperationsLibraryModel::entryOf(const QModelIndex& index) const
{
    // The pointer is the one given to createIndex, so an index is usable only while its entry
    // lives. An invalid index gives null here; callers for which it means the top level choose
    // root themselves.
    if (!index.isValid()) return nullptr;
    return static_cast<OperationsLibraryEntry*>(index.internalPointer());
}

QModelIndex OperationsLibraryModel::indexOfEntry(const OperationsLibraryEntry* entry, int column) const
{
    // The invisible root and a detached entry both give the invalid index, which Qt takes as the
    // top level. appendEntry relies on this when it adds a library under the root.
    if (!entry || entry == &root || !entry->parent) return QModelIndex();
    const int row = OperationsLibraryEntry::row(entry);
    if (row < 0) return QModelIndex();
    return createIndex(row, column, const_cast<OperationsLibraryEntry*>(entry));
}

QModelIndex OperationsLibraryModel::indexOfLibrary(const OperationsLibraryFile* library) const
{
    for (int i = 0; i < root.children.size(); ++i)
        if (root.children.at(i)->file == library) return createIndex(i, 0, root.children.at(i));
    return QModelIndex();
}

QModelIndex OperationsLibraryModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only the first column has children, as views expect of a tree.
    if (parent.isValid() && parent.column() != 0) return QModelIndex();
    const OperationsLibraryEntry* p = parent.isValid() ? entryOf(parent) : &root;
    if (row < 0 || column < 0 || column >= ColumnCount || row >= p->children.size()) return QModelIndex();
    return createIndex(row, column, p->children.at(row));
}

QModelIndex OperationsLibraryModel::parent(const QModelIndex& index) const
{
    const OperationsLibraryEntry* entry = entryOf(index);
    // A library row lies directly under the invisible root and so reports no parent.
    if (!entry || !entry->parent || entry->parent == &root) return QModelIndex();
    return indexOfEntry(entry->parent);
}

QModelIndex OperationsLibraryModel::sibling(int row, int column, const QModelIndex& index) const
{
    // The parameter hides the method of the same name, so the call needs this.
    return this->index(row, column, parent(index));
}

int OperationsLibraryModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0) return 0;
    const OperationsLibraryEntry* p = parent.isValid() ? entryOf(parent) : &root;
    return int(p->children.size());
}

int OperationsLibraryModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

bool OperationsLibraryModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid()) return !root.children.isEmpty();
    return parent.column() == 0 && !entryOf(parent)->children.isEmpty();
}

// Adds one detail to the type's name for profiles, pockets and drills. A detail that is absent or
// no whole number reads as 0 and is named as such.
QString OperationsLibraryModel::typeText(const QJsonObject& json) const
{
    const QString key = json.value(QStringLiteral("type")).toString();
    const auto number = typeNumberByKey.constFind(key);
    if (number == typeNumberByKey.cend()) return key;
    QString text = typeNameByNumber.value(*number);
    const auto detail = [&json](const char* member) { return json.value(QLatin1StringView(member)).toInt(); };
    switch (*number) {
    case OpType_Profile:
        return text + QLatin1Char(' ') + Cut_Profile::SideName(detail("whichSide"));
    case OpType_Pocket:
        return text + QLatin1Char(' ') + Cut_Pocket::MethodName(detail("pocketMethod"));
    case OpType_Drill:
        return text + QLatin1Char(' ') + Cut_Drill::EntryTypeName(detail("drillEntryType"));
    default:
        return text;
    }
}

QIcon OperationsLibraryModel::iconFor(const QString& key, const QString& fallback) const
{
    const auto icon = icons.constFind(key);
    // An empty icon results when the fallback has no entry either.
    return icon != icons.cend() ? *icon : icons.value(fallback);
}

QVariant OperationsLibraryModel::data(const QModelIndex& index, int role) const
{
    const OperationsLibraryEntry* entry = entryOf(index);
    // Qt::CheckStateRole is the highest role answered here, so size hints and user roles leave at
    // once.
    if (!entry || role > Qt::CheckStateRole) return QVariant();
    const int column = index.column();
    const bool isLibrary = entry->kind == OperationsLibraryEntry::Library;
    const bool isOperation = entry->kind == OperationsLibraryEntry::Operation;
    const QJsonObject& json = entry->json;

    switch (role) {
    case Qt::DisplayRole: {
        if (isLibrary) {
            if (column == Name) return entry->properties.value(QStringLiteral("name"));
            if (column == Type) {
                const auto size = entry->properties.constFind(QStringLiteral("size"));
                if (size == entry->properties.cend()) return QString();
                // Counts in steps of 1024 with two decimals: in an English locale 1536 bytes read
                // "1.50 kB".
                return fileLabel + QLatin1Char(' ')
                    + QLocale().formattedDataSize(size->toLongLong(), 2, QLocale::DataSizeTraditionalFormat);
            }
            return QVariant();
        }
        if (column == Name) return json.value(QStringLiteral("name")).toString();
        // Folders show a name and nothing in the other columns.
        if (!isOperation) return QVariant();
        // Feed, depths and steps are multiplied by the scale of the units set at the time of the
        // call: with a distanceScale of 2, a startDepth of 1.5 shows as 3. The spindle speed is
        // shown as stored. A member that is absent or no number counts as 0.
        const UnitInfo& units = theApp.controlUnits;
        const auto number
            = [&json](const char* member) { return json.value(QLatin1StringView(member)).toDouble(); };
        switch (column) {
        case Type:
            return typeText(json);
        case Tool:
            return json.value(QStringLiteral("ToolDef")).toObject().value(QStringLiteral("Name")).toString();
        case Feed:
            return float(number("feedRate")) * units.speedScale;
        case Speed:
            return number("spindleSpeed");
        case StartDepth:
            return float(number("startDepth")) * units.distanceScale;
        case FinalDepth:
            return float(number("finalDepth")) * units.distanceScale;
        case StepDown:
            return float(number("passDepth")) * units.distanceScale;
        case StepOver:
            return float(number("stepOver")) * units.distanceScale;
        default:
            return QVariant();
        }
    }
    case Qt::DecorationRole:
        if (column == Name)
            return iconFor(
                entry->properties.value(QStringLiteral("icon"), QStringLiteral("default")).toString(),
                QStringLiteral("default"));
        if (column == Tool && isOperation) {
            // The general tool icon stands in both for an operation without a tool object and for
            // a tool type that has no icon of its own.
            const QJsonValue tool = json.value(QStringLiteral("ToolDef"));
            if (!tool.isObject()) return icons.value(QStringLiteral("tool"));
            return iconFor(QStringLiteral("tool:") + tool.toObject().value(QStringLiteral("Type")).toString(),
                QStringLiteral("tool"));
        }
        return QVariant();
    case Qt::ToolTipRole:
        if (column == Name) return entry->properties.value(QStringLiteral("desc"));
        return QVariant();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // A missing file, or one that did not read as a library, cannot be used.
        if (isLibrary && entry->file && (!entry->file->exists || !entry->file->writable()))
            return QBrush(Qt::gray);
        return QVariant();
    case Qt::CheckStateRole:
        // With no value returned, views draw no check box for the row.
        if (column == Name && entry->checkable) return entry->checkState ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    default:
        return QVariant();
    }
}

bool OperationsLibraryModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    OperationsLibraryEntry* entry = entryOf(index);
    if (!entry || index.column() != Name || role != Qt::CheckStateRole) return false;
    // Anything but Qt::Checked, a partial state included, counts as unchecked. The state lives in
    // the entry alone and does not enter its JSON, so the library is not marked modified.
    entry->checkState = value.toInt() == Qt::Checked;
    emit rowChecked(index, entry->checkState);
    return true;
}

QVariant OperationsLibraryModel::headerData(int section, Qt::Orientation, int role) const
{
    if (section < 0 || section >= ColumnCount) return QVariant();
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft);
    if (role != Qt::DisplayRole) return QVariant();
    switch (section) {
    case Name:
        return tr("Name", "operations library header row");
    case Type:
        return tr("Type", "operations library header row");
    case Tool:
        return tr("Tool", "operations library header row");
    case Feed:
        return tr("Feed", "operations library header row");
    case Speed:
        return tr("Speed", "operations library header row");
    case StartDepth:
        return tr("Start Depth", "operations library header row");
    case FinalDepth:
        return tr("Final Depth", "operations library header row");
    case StepDown:
        return tr("Step Down", "operations library header row");
    default:
        return tr("Step Over", "operations library header row");
    }
}

QStringList OperationsLibraryModel::mimeTypes() const
{
    return { OperationsLibraryMimeType };
}

QMimeData* OperationsLibraryModel::mimeData(const QModelIndexList& indexes) const
{
    QJsonArray paths;
    for (const QModelIndex& index : indexes) {
        // Views pass one index for each column of a selected row; taking only the first column
        // gives one path per row.
        if (!index.isValid() || index.column() != 0) continue;
        QJsonArray path;
        // Climbs to the library row, putting each row in front: the third entry of the first
        // library gives [0, 2].
        for (QModelIndex i = index; i.isValid(); i = i.parent())
            path.prepend(i.row());
        paths.append(path);
    }
    QJsonObject object;
    object.insert(QStringLiteral("domain"), domain);
    object.insert(QStringLiteral("paths"), paths);
    auto* data = new QMimeData;
    data->setData(OperationsLibraryMimeType, QJsonDocument(object).toJson(QJsonDocument::Indented));
    return data;
}

bool OperationsLibraryModel::canDropMimeData(
    const QMimeData* data, Qt::DropAction, int row, int column, const QModelIndex& parent) const
{
    if (!data) return false;
    // Files are taken only on the top level and entries only on a row itself. Qt passes -1 for row
    // and column when the drop is on an item, so a drop between two rows is refused.
    if (!parent.isValid()) return data->hasUrls();
    return parent.column() == 0 && data->hasFormat(OperationsLibraryMimeType) && row == -1 && column == -1
        && acceptsEntries(entryOf(parent));
}

// Turns row paths back into entries. A foreign domain gives an empty list, while a single path
// that leads nowhere is left out without harm to the others. Paths hold positions only, so they
// name the right entries just as long as the rows are as they were when the drag began.
QList<OperationsLibraryEntry*> OperationsLibraryModel::resolveDragged(const QMimeData* data) const
{
    QList<OperationsLibraryEntry*> entries;
    if (!data->hasFormat(OperationsLibraryMimeType)) return entries;
    const QJsonObject object = QJsonDocument::fromJson(data->data(OperationsLibraryMimeType)).object();
    const QJsonValue from = object.value(QStringLiteral("domain"));
    if (!from.isString() || from.toString() != domain) return entries;
    for (const QJsonValue& pathValue : object.value(QStringLiteral("paths")).toArray()) {
        if (!pathValue.isArray()) continue;
        const QJsonArray path = pathValue.toArray();
        const OperationsLibraryEntry* entry = &root;
        for (const QJsonValue& step : path) {
            // A step that is no number becomes -1 and fails the range test. The test is made on
            // doubles, so a huge number does not reach the conversion to int.
            const double position = step.isDouble() ? step.toDouble() : -1.0;
            if (position < 0 || position >= double(entry->children.size())) {
                entry = nullptr;
                break;
            }
            entry = entry->children.at(int(position));
        }
        // Only folders and operations are dragged; a path to a library row is no entry.
        if (entry
            && (entry->kind == OperationsLibraryEntry::Folder
                || entry->kind == OperationsLibraryEntry::Operation))
            entries.append(const_cast<OperationsLibraryEntry*>(entry));
    }
    return entries;
}

bool OperationsLibraryModel::dropMimeData(
    const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    if (action == Qt::IgnoreAction) return true;
    // Every path is resolved before anything moves, because a move shifts the rows behind it: with
    // [0,1] and [0,2] dragged, moving the first away would leave the second path one row too far.
    const QList<OperationsLibraryEntry*> dragged = resolveDragged(data);
    qDebug().noquote() << "OPLIB: Dropped" << action << indexList(dragged);

    if (!parent.isValid()) {
        if (!data->hasUrls()) return false;
        qDebug() << "OPLIB: Dropped files" << data->urls();
        return true;
    }
    OperationsLibraryEntry* target = entryOf(parent);
    // All dragged entries are checked before the first one moves, so a refused drop changes
    // nothing. A folder moved into itself or its own subtree would be cut off from the library
    // together with everything in it.
    for (const OperationsLibraryEntry* entry : dragged) {
        if (entry == target) {
            qDebug() << "OPLIB: Dropped on self";
            return false;
        }
        if (entry->isAncestorOf(target)) {
            qDebug() << "OPLIB: Dropped on child or descendant";
            return false;
        }
    }
    if (row != -1 || column != -1
        || (target->kind != OperationsLibraryEntry::Library
            && target->kind != OperationsLibraryEntry::Folder))
        return true;

    OperationsLibraryFile* library = target->file;
    const QString libraryName = library ? library->name : QString();
    // An entry points to the one library it belongs to, so entries from other libraries cross over
    // as JSON and are built anew for the target's file. The source library keeps its own.
    QList<QJsonObject> copies;
    for (OperationsLibraryEntry* entry : dragged) {
        // Such an entry keeps its row; it is not moved to the end.
        if (entry->parent == target) {
            qDebug().noquote() << "OPLIB: No need to nove to same parent within library:" << libraryName;
        } else if (entry->file == library) {
            // Inside one library a drop moves, whatever action the drag proposed.
            qDebug().noquote() << "OPLIB: Moved within library:" << libraryName
                               << " node:" << int(target->kind) << indexList({ entry });
            // removeEntry only detaches, so the same entry goes to its new parent with its
            // subtree, and its file pointer stays right because the library is the same.
            removeEntry(entry);
            appendEntry(target, entry);
        } else {
            qDebug().noquote() << "OPLIB: Dropped onto library:" << libraryName
                               << " node:" << int(target->kind) << indexList({ entry });
            copies.append(OperationsLibraryFile::entryToJson(entry));
        }
    }
    if (!copies.isEmpty() && library) {
        QJsonArray objects;
        for (const QJsonObject& object : std::as_const(copies))
            objects.append(object);
        // Only the outermost entries pass through appendEntry. A copied folder already holds its
        // children by then, so one inserted row brings the whole subtree into the views.
        library->fromJsonEntries(
            objects, [this, target](OperationsLibraryEntry* e) { appendEntry(target, e); });
    }
    // The drop counts as done even when the save fails; the entries stay where they were put, and
    // saveFailed carries the reason.
    if (library) saveLibrary(library);
    return true;
}

Qt::DropActions OperationsLibraryModel::supportedDropActions() const
{
    // Both are offered, but dropMimeData decides by library: it moves within one and copies
    // between two.
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::ItemFlags OperationsLibraryModel::flags(const QModelIndex& index) const
{
    const OperationsLibraryEntry* entry = entryOf(index);
    if (!entry) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable;
    if (entry->enabled) f |= Qt::ItemIsEnabled;
    if (entry->checkable && index.column() == Name) f |= Qt::ItemIsUserCheckable;
    // Libraries only receive, operations are only dragged, and folders do both. The drop flag goes
    // by kind alone; whether the library's file can take entries is tested in canDropMimeData.
    switch (entry->kind) {
    case OperationsLibraryEntry::Library:
        f |= Qt::ItemIsDropEnabled;
        break;
    case OperationsLibraryEntry::Folder:
        f |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
        break;
    case OperationsLibraryEntry::Operation:
        f |= Qt::ItemIsDragEnabled;
        break;
    default:
        break;
    }
    return f;
}

void OperationsLibraryModel::appendLibrary(OperationsLibraryFile* library)
{
    // The file still owns its root entry, so the entry has to leave the model before the file
    // object is destroyed, or root would list a deleted entry.
    appendEntry(&root, library->root);
}

void OperationsLibraryModel::appendEntry(OperationsLibraryEntry* parent, OperationsLibraryEntry* child)
{
    // New entries go last: under a parent with three children the row is 3. Qt wants it announced
    // before the list grows. The child must not be listed by another parent at this point, which
    // is why a move calls removeEntry first.
    const int row = int(parent->children.size());
    beginInsertRows(indexOfEntry(parent), row, row);
    OperationsLibraryEntry::AppendChild(parent, child);
    endInsertRows();
}

// Takes the entry out of the tree without deleting it, so the caller has to attach it again or
// delete it. An entry that has no parent, or that its parent does not list, is left alone and no
// signal is sent.
void OperationsLibraryModel::removeEntry(OperationsLibraryEntry* entry)
{
    if (!entry || !entry->parent) return;
    OperationsLibraryEntry* parent = entry->parent;
    const int row = OperationsLibraryEntry::row(entry);
    if (row < 0) return;
    beginRemoveRows(indexOfEntry(parent), row, row);
    parent->children.removeAt(row);
    entry->parent = nullptr;
    endRemoveRows();
}

void OperationsLibraryModel::removeAllLibraries()
{
    // Without libraries the last row announced below would be -1, which is no valid range.
    if (root.children.isEmpty()) return;
    beginRemoveRows(QModelIndex(), 0, int(root.children.size()) - 1);
    for (OperationsLibraryEntry* library : std::as_const(root.children))
        library->parent = nullptr;
    // Drops the pointers only; deleteChildren would destroy roots that belong to the files.
    root.children.clear();
    endRemoveRows();
}

void OperationsLibraryModel::entryChanged(OperationsLibraryEntry* entry, int column)
{
    // A negative column stands for the whole row. An entry outside the tree has no valid index,
    // and then nothing is emitted.
    const QModelIndex first = indexOfEntry(entry, column < 0 ? 0 : column);
    if (!first.isValid()) return;
    const QModelIndex last = column < 0 ? first.siblingAtColumn(ColumnCount - 1) : first;
    emit dataChanged(first, last);
}

bool OperationsLibraryModel::saveLibrary(OperationsLibraryFile* library)
{
    QString error;
    // Set before the attempt, so a failed save leaves the library marked as modified; a successful
    // one clears the mark.
    library->setModified();
    const bool saved = library->save(&error);
    // A write renews the root's size and exists properties, so its row has to be drawn again.
    entryChanged(library->root);
    if (!saved) emit saveFailed(library, error);
    return saved;
}
