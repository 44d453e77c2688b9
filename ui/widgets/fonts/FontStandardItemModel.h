#pragma once

#include "shapes/text/KXFont.h"

#include <QFontDatabase>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QStandardItemModel>

// Every font of the font registry, one row each in font order, with the
// preferences' favourite, recent and hidden fonts marked on the rows (role
// FlagsRole). It is where those three lists are reconciled with the fonts
// that exist: every rebuild drops the entries of fonts that are gone. The
// program has one, published in KXApplication::fontModel (shared()).
class FontStandardItemModel : public QStandardItemModel
{
    Q_OBJECT

public:
    static constexpr int FlagsRole = Qt::UserRole + 1;

    // Category codes, shared with the font manager's sidebar.
    enum Category
    {
        AllFonts = 0,
        Favorites = 1,
        Recent = 2,
        Active = 4,
        Inactive = 8,
        ShxFonts = 22,
        SystemFonts = 50,
    };
    static const QList<int>& categories();
    // Whether a row of these flags is in the category; an unknown code takes no row.
    static bool inCategory(int category, int flags);

    // At most this many recent fonts are kept.
    static constexpr int MaxRecentFonts = 5;

    explicit FontStandardItemModel(QObject* parent = nullptr);
    ~FontStandardItemModel() override;

    // The program's model, made on first use and parented to the application.
    static FontStandardItemModel* shared();

    QModelIndex indexOf(const KXFont& font) const;
    // Works on indexes of this model and of proxies over it.
    KXFont fontForIndex(const QModelIndex& index) const;
    QModelIndex addRecentFont(const KXFont& font);
    QMap<int, QList<KXFont>> fontsByCategory() const;
    QMap<int, int> categoryCounts() const;
    void clearRows();
    // Flag 1 toggles Favorite, 128 Hidden; only the row changes.
    void toggleFlag(const QModelIndex& index, int flag);
    // Favourites, recent and hidden fonts of the rows into the preferences.
    void storeFontLists();

    // Passed to the font database and read by the delegates for sample text.
    QFontDatabase::WritingSystem writingSystem() const { return m_writingSystem; }

signals:
    void fontModelModified();

public slots:
    void on_fontDatabaseChanged();

private:
    void storeRecentFonts();

    QFontDatabase::WritingSystem m_writingSystem = QFontDatabase::Any;
    // The rows flagged Recent, oldest first.
    QList<QPersistentModelIndex> m_recentRows;
};
