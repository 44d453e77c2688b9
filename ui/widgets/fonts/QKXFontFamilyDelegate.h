#pragma once

#include <QAbstractItemDelegate>
#include <QIcon>

class FontStandardItemModel;

// Draws the rows of the font chooser's list: a type icon, the name (in its
// own typeface where that is readable and the list is small enough) and a
// sample of the font's writing system; header rows on a dark band.
class QKXFontFamilyDelegate : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    // Past this many rows every name is drawn in the interface font, and
    // painting never consults the registry.
    static constexpr int OwnTypefaceLimit = 4000;

    explicit QKXFontFamilyDelegate(QObject* parent = nullptr);

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The font a row's name and measurements start from.
    static QFont baseFont(const QFont& optionFont);

private:
    QIcon m_trueType;
    QIcon m_bitmap;
    QIcon m_shx;
    QIcon m_header;
    FontStandardItemModel* m_model = nullptr;
};
