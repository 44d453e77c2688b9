#pragma once

#include <QAbstractItemModel>
#include <QMap>

#include <memory>

class ZipReader;

// The raw entries of an archive, one row each: name, size, "Folder" or
// "File", modification time, with a check box per row. The reader is not
// owned and must outlive the model.
class ZipReaderListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit ZipReaderListModel(ZipReader* reader, QObject* parent = nullptr);

    bool IsChecked(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    ZipReader* reader;
    // Made on the first check.
    std::shared_ptr<QMap<int, bool>> checkedRows;
};
