/*
 * Lists a zip archive's entries as a flat table with a check box per row. The row number is the
 * entry's index in the reader, and cell contents are fetched from it on demand, so the reader must
 * outlive the model's use. Ticks live in a separate map, created at the first one, and never touch
 * the archive.
 */
#include "net/bundles/ZipReaderListModel.h"

#include "net/bundles/ZipReader.h"

#include <QDateTime>

namespace {

QVariant Alignment(int column)
{
    return int((column == 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

} // namespace

ZipReaderListModel::ZipReaderListModel(ZipReader* reader, QObject* parent)
    : QAbstractListModel(parent)
    , reader(reader)
{
}

bool ZipReaderListModel::IsChecked(int row) const
{
    // No map yet means that nothing has been ticked.
    return checkedRows && checkedRows->contains(row);
}

int ZipReaderListModel::rowCount(const QModelIndex&) const
{
    return reader ? reader->FileCount() : 0;
}

int ZipReaderListModel::columnCount(const QModelIndex&) const
{
    return 4;
}

QVariant ZipReaderListModel::data(const QModelIndex& index, int role) const
{
    // Without a reader, or for a row past the entry count, the cell is empty.
    if (!index.isValid() || !reader || index.row() >= rowCount()) return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0:
            return reader->FileName(row);
        case 1:
            return QVariant::fromValue<qulonglong>(reader->FileSize(row));
        case 2:
            // Zip archives mark a folder by a trailing slash in its stored name.
            return reader->FileName(row).endsWith(QLatin1Char('/')) ? QStringLiteral("Folder")
                                                                    : QStringLiteral("File");
        case 3:
            // The seconds count from 1970 UTC and are converted to local time.
            return QDateTime::fromSecsSinceEpoch(reader->FileTime(row));
        default:
            return {};
        }
    case Qt::TextAlignmentRole:
        return Alignment(index.column());
    case Qt::CheckStateRole:
        if (index.column() == 0) return IsChecked(row) ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return {};
    }
}

bool ZipReaderListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != 0) return false;
    // Only ticked rows have a key, and unticking removes it, so IsChecked needs to test presence
    // alone. A partial check counts as unticked.
    if (value.toInt() == Qt::Checked) {
        if (!checkedRows) checkedRows = std::make_shared<QMap<int, bool>>();
        checkedRows->insert(index.row(), true);
    } else if (checkedRows) {
        checkedRows->remove(index.row());
    }
    return true;
}

QVariant ZipReaderListModel::headerData(int section, Qt::Orientation, int role) const
{
    static const char* const titles[] = { "Name", "Size", "Type", "Modified" };
    // Keeps the section within the four titles before it is used as an array index.
    if (section < 0 || section > 3) return {};
    if (role == Qt::DisplayRole) return QString::fromLatin1(titles[section]);
    if (role == Qt::TextAlignmentRole) return Alignment(section);
    return {};
}

Qt::ItemFlags ZipReaderListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Only column 0 takes ticks, the same column that data() and setData() handle.
    if (index.column() == 0) result |= Qt::ItemIsUserCheckable;
    return result;
}
