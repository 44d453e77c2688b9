#pragma once

#include <QFont>
#include <QIcon>
#include <QStyledItemDelegate>

class FontStandardItemModel;
struct KXFont;

// Paints a row of the font manager: type icon, the name above a preview
// sample, and on the far right a favourite star and an active dot, whose
// clicks it reports. Costly measurements are kept in caches shared by all
// delegates, so that scrolling hundreds of fonts stays smooth.
class FontStyledItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit FontStyledItemDelegate(QObject* parent = nullptr);
    ~FontStyledItemDelegate() override;

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

    // Where the toggles of a row of that rectangle lie.
    static QRect starRect(const QRect& row);
    static QRect dotRect(const QRect& row);
    // Room kept free of the highlight on the right of a row.
    static constexpr int ToggleMargin = 50;

    static QString defaultSampleText();
    static void clearCaches();

    // Preview scale, 1.1 to 2.0; the font manager sets it.
    double scale = 1.1;
    QFont uiFont;

signals:
    void favoriteToggled(const QModelIndex& index);
    void activeToggled(const QModelIndex& index);

private:
    QFont familyFont(const KXFont& entry) const;
    QPainterPath shxPreviewPath(const KXFont& entry, double size, const QRectF& rect) const;
    void paintToggles(QPainter* painter, const QStyleOptionViewItem& option, int flags) const;

    QIcon m_trueTypeIcon;
    QIcon m_shxIcon;
    FontStandardItemModel* m_model = nullptr;
};
