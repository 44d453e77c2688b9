/*
 * Presents a tree of property maps to Qt views as rows of four columns. Each index carries its
 * node's pointer, so a node has to stay alive while indexes to it are in use. The root is never
 * shown: an invalid index stands for it, and NodeOf and IndexOf translate between the two.
 * Additions and removals go through AddAction and Clear, which announce them to the views; direct
 * property edits need NotifyChanged. The table behind uniquePath is separate from the tree and
 * outlives a Clear.
 */
#include "net/bundles/ZipActionModel.h"

#include "core/ProtocolIcons.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QLocale>

namespace {

constexpr int Columns = 4;

const QString kName = QStringLiteral("name");
const QString kSize = QStringLiteral("size");
const QString kLinkName = QStringLiteral("link-name");
const QString kLinkIcon = QStringLiteral("link-icon");
const QString kStatus = QStringLiteral("status");
const QString kIcon = QStringLiteral("icon");
const QString kChecked = QStringLiteral("checked");
const QString kCheckable = QStringLiteral("checkable");

// Free helpers have no tr() of their own, so the class name is passed as the translation context.
QString Tr(const char* text, const char* disambiguation = nullptr)
{
    return QCoreApplication::translate("ZipActionModel", text, disambiguation);
}

// A dangling link counts as taken: writing there would follow it.
bool PathTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QImage SquareIcon(const QString& path, int size)
{
    const QImage image(path);
    // A null image is handed back for the caller to skip. Others are stretched to exactly size by
    // size, whatever their proportions.
    return image.isNull() ? image : image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

ZipActionModel::ZipActionModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

ZipActionModel::~ZipActionModel() = default;

ZipAction* ZipActionModel::ActionAt(const QModelIndex& index)
{
    return index.isValid() ? static_cast<ZipAction*>(index.internalPointer()) : nullptr;
}

ZipAction* ZipActionModel::NodeOf(const QModelIndex& index) const
{
    // The cast lets const methods share this lookup; an invalid index means the hidden root, so
    // the result is never null for it.
    return index.isValid() ? static_cast<ZipAction*>(index.internalPointer()) : const_cast<ZipAction*>(&root);
}

QModelIndex ZipActionModel::IndexOf(const ZipAction* node, int column) const
{
    // The root and nodes not yet in a tree have no row, so they get an invalid index. Passed on as
    // a parent, that index means the top level.
    if (!node || node == &root || !node->parent) return {};
    return createIndex(node->Row(), column, const_cast<ZipAction*>(node));
}

QModelIndex ZipActionModel::AddAction(ZipAction* node, const QModelIndex& parent)
{
    if (!node) return {};
    const QVariant id = node->value(QStringLiteral("id"));
    // The whole tree is searched, not only the new siblings. A node without an id skips the test
    // and is always added. After a rejection the caller's pointer is dead.
    if (id.isValid() && root.Find(QStringLiteral("id"), id)) {
        delete node;
        return {};
    }
    ZipAction* owner = NodeOf(parent);
    const int row = int(owner->children.size());
    // Views must hear of the insertion before the list changes. The new row is the old child
    // count: with 3 children present, row 3 is announced and filled.
    beginInsertRows(parent, row, row);
    node->parent = owner;
    owner->children.append(node);
    endInsertRows();
    return createIndex(row, 0, node);
}

QModelIndex ZipActionModel::AddToGroup(ZipAction* node, const QString& group)
{
    // The search covers every depth and matches the "group" property, not the displayed name.
    // IndexOf answers a null node with an invalid index, which the next step replaces by that of
    // the new group.
    ZipAction* groupNode = root.Find(QStringLiteral("group"), group);
    QModelIndex groupIndex = IndexOf(groupNode);
    if (!groupNode) {
        groupIndex = AddAction(new ZipAction({
            { QStringLiteral("class"), QStringLiteral("group") },
            { QStringLiteral("group"), group },
            { kName, group },
            { kIcon, QStringLiteral("group") },
        }));
    }
    return AddAction(node, groupIndex);
}

QModelIndex ZipActionModel::AddLink(const QModelIndex& parent, const QString& linkName,
    const QString& linkPath, const QString& linkIcon, bool linkedChecked)
{
    // The name stays empty because data() shows the link's text and icon in the notes column.
    // Without an id the row is never rejected as a duplicate, so several links to one path can
    // coexist.
    return AddAction(new ZipAction({
                         { QStringLiteral("class"), QStringLiteral("link") },
                         { kIcon, QString() },
                         { kName, QString() },
                         { kLinkName, linkName },
                         { QStringLiteral("link-path"), linkPath },
                         { kLinkIcon, linkIcon },
                         { QStringLiteral("link-checked"), linkedChecked },
                     }),
        parent);
}

void ZipActionModel::Clear(const QModelIndex& parent)
{
    ZipAction* owner = NodeOf(parent);
    // An empty range cannot be announced: with no children the last row would be -1. With 3
    // children, rows 0 to 2 are removed.
    if (owner->children.isEmpty()) return;
    beginRemoveRows(parent, 0, int(owner->children.size()) - 1);
    owner->ClearChildren();
    endRemoveRows();
}

void ZipActionModel::NotifyChanged(ZipAction* node)
{
    // The root and detached nodes give an invalid index and emit nothing. For others the signal
    // spans columns 0 to 3 of the one row.
    const QModelIndex first = IndexOf(node, 0);
    if (first.isValid()) emit dataChanged(first, IndexOf(node, Columns - 1));
}

// Q_INIT_RESOURCE declares a function that must resolve in the global namespace, so this helper
// stays outside the anonymous one. The static initializer registers the resources once, however
// often icons are loaded.
static void InitBundleResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(bundles);
        return true;
    }();
    Q_UNUSED(done);
}

void ZipActionModel::LoadIcons(int size)
{
    InitBundleResources();
    // The keys are what a node's "icon" or "link-icon" property names; "default" serves rows in
    // column 0 that have no "icon" property.
    static const std::pair<const char*, const char*> files[] = {
        { "default", ":/res/icons/quenmark-square-256.png" },
        { "filetype:preferences", ":/res/icons/quenmark-square-256.png" },
        { "filetype:art-library", ":/res/icons/filetype-art-library-256.png" },
        { "filetype:material-library", ":/res/icons/filetype-material-library-256.png" },
        { "filetype:tool-library", ":/res/icons/filetype-bit-library-256.png" },
        { "filetype:operation-library", ":/res/icons/filetype-operation-library-256.png" },
        { "filetype:image-presets", ":/res/icons/filetype-image-presets-256.png" },
        { "filetype:materialtest-presets", ":/res/icons/filetype-materialtest-presets-256.png" },
        { "filetype:hotkeys", ":/res/icons/filetype-hotkeys-256.png" },
    };
    for (const auto& [key, path] : files) {
        const QImage image = SquareIcon(QLatin1String(path), size);
        // An unreadable image gets no entry, so data() later finds an invalid variant for its key
        // and no icon is drawn.
        if (!image.isNull()) icons.insert(QLatin1String(key), image);
    }
    for (const ProtocolIconEntry& entry : ProtocolIconList()) {
        const QImage image(entry.iconPath);
        // Only the height is fixed here: a 200 x 100 image loaded at size 50 becomes 100 x 50.
        if (!image.isNull())
            icons.insert(QStringLiteral("protocol:") + entry.name,
                image.scaledToHeight(size, Qt::SmoothTransformation));
    }
}

QModelIndex ZipActionModel::index(int row, int column, const QModelIndex& parent) const
{
    const ZipAction* owner = NodeOf(parent);
    if (row < 0 || column < 0 || column >= Columns || row >= owner->children.size()) return {};
    ZipAction* child = owner->children.at(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex ZipActionModel::parent(const QModelIndex& index) const
{
    const ZipAction* node = ActionAt(index);
    // A top-level node's parent is the hidden root, which must be reported as an invalid index or
    // views would see an extra level.
    if (!node || !node->parent || node->parent == &root) return {};
    // Children hang under column 0 only, so a parent index is always in that column, matching
    // rowCount and hasChildren.
    return createIndex(node->parent->Row(), 0, node->parent);
}

QModelIndex ZipActionModel::sibling(int row, int column, const QModelIndex& index) const
{
    return this->index(row, column, parent(index));
}

int ZipActionModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0) return 0;
    return int(NodeOf(parent)->children.size());
}

int ZipActionModel::columnCount(const QModelIndex&) const
{
    return Columns;
}

bool ZipActionModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid()) return true;
    return parent.column() == 0 && !NodeOf(parent)->children.isEmpty();
}

QVariant ZipActionModel::data(const QModelIndex& index, int role) const
{
    const ZipAction* node = ActionAt(index);
    if (!node) return {};
    const QVariantMap& p = node->properties;
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == 0) return p.value(kName);
        if (column == 1) {
            // A size takes precedence over the link label. The traditional format divides by 1024,
            // so 1536 shows as 1.50 kilobytes.
            if (p.contains(kSize))
                return QLocale().formattedDataSize(
                    qint64(p.value(kSize).toUInt()), 2, QLocale::DataSizeTraditionalFormat);
            if (p.contains(kLinkName)) return Tr("link", "bundle file type");
            return {};
        }
        if (column == 3) {
            // The first match wins: a link's name hides the status, and "done" or "error" hides
            // the row's own note.
            if (p.value(kLinkName).isValid()) return p.value(kLinkName);
            if (p.value(kStatus) == QVariant(QStringLiteral("done"))) return Tr("already done");
            if (p.value(kStatus) == QVariant(QStringLiteral("error"))) {
                const QString reason = p.value(QStringLiteral("error-reason")).toString();
                // With the reason "disk full" the cell reads "error: disk full"; without one, just
                // "error".
                return reason.isEmpty() ? Tr("error") : Tr("error: %1").arg(reason);
            }
            return p.value(QStringLiteral("note"));
        }
        return {};
    case Qt::DecorationRole:
        if (column == 0) {
            // A picture stored on the node itself wins over a named icon from the shared table.
            if (p.contains(QStringLiteral("icon-pixmap"))) return p.value(QStringLiteral("icon-pixmap"));
            return icons.value(p.contains(kIcon) ? p.value(kIcon).toString() : QStringLiteral("default"));
        }
        if (column == 3 && p.value(kLinkName).isValid() && p.value(kLinkIcon).isValid())
            return icons.value(p.value(kLinkIcon).toString());
        return {};
    case Qt::ToolTipRole:
        return column == 0 ? p.value(QStringLiteral("desc")) : QVariant();
    case Qt::TextAlignmentRole:
        return int(column == 1 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::CheckStateRole:
        // Rows that are not checkable return no state at all, which keeps the view from drawing a
        // box; an unchecked state would draw an empty one.
        if (column == 0 && node->isTrue(kCheckable))
            return node->isTrue(kChecked) ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return {};
    }
}

bool ZipActionModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    ZipAction* node = ActionAt(index);
    if (!node || role != Qt::CheckStateRole || index.column() != 0) return false;
    // Anything but a full check, a partial one included, is stored as false. The property is set
    // before the signal, so receivers already read the new state from the node.
    const bool checked = value.toInt() == Qt::Checked;
    node->set(kChecked, checked);
    emit rowChecked(index, checked);
    return true;
}

QVariant ZipActionModel::headerData(int section, Qt::Orientation, int role) const
{
    if (role == Qt::DisplayRole) {
        switch (section) {
        case 0:
            return Tr("Name");
        case 1:
            return Tr("Size");
        case 2:
            return QString();
        case 3:
            return Tr("Notes");
        default:
            return {};
        }
    }
    if (role == Qt::TextAlignmentRole && section == 1) return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags ZipActionModel::flags(const QModelIndex& index) const
{
    const ZipAction* node = ActionAt(index);
    if (!node) return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable;
    // The notes column follows the link rule in every row, not just in link rows. So a row with
    // status "done" is disabled in columns 0 to 2, while its notes cell stays enabled if
    // "link-checked" is true.
    const bool link
        = index.column() == 3 || node->value(QStringLiteral("class")) == QVariant(QStringLiteral("link"));
    if (link) {
        if (node->isTrue(QStringLiteral("link-checked"))) result |= Qt::ItemIsEnabled;
    } else if (node->value(kStatus) != QVariant(QStringLiteral("done"))) {
        result |= Qt::ItemIsEnabled;
    }
    if (index.column() == 0 && node->isTrue(kCheckable)) result |= Qt::ItemIsUserCheckable;
    return result;
}

// For "x/" and "part.step", with nothing on disk, the first call returns "x/part.step" and records
// 1 for it. The second tries number 1, returns "x/part_1.step" and records 2 for the base, so the
// third starts at "x/part_2.step".
QString ZipActionModel::uniquePath(const QString& folder, const QString& fileName)
{
    const QString base = folder + fileName;
    const int known = reservedPaths.value(base, 0);
    if (known == 0 && !PathTaken(base)) {
        reservedPaths.insert(base, 1);
        return base;
    }
    // Splitting at the first dot keeps compound suffixes whole: "a.tar.gz" becomes "a_1.tar.gz".
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? fileName : fileName.left(dot);
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1);
    // A base unknown here but present on disk starts at 1; otherwise the stored number resumes the
    // search past those already tried.
    int n = known == 0 ? 1 : known;
    QString candidate;
    for (;; ++n) {
        candidate = folder + stem + QLatin1Char('_') + QString::number(n)
            + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
        // A numbered name may also have been requested directly as a base, so the table is
        // consulted before the disk.
        if (reservedPaths.value(candidate, 0) != 0) continue;
        if (PathTaken(candidate)) {
            // Remembering a name found on disk spares later searches another file lookup.
            reservedPaths.insert(candidate, 1);
            continue;
        }
        break;
    }
    reservedPaths.insert(candidate, 1);
    // The base gets its entry even if it was never handed out itself, so the next request for it
    // goes straight to numbering.
    reservedPaths.insert(base, n + 1);
    return candidate;
}
