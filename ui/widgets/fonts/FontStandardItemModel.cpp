/*
 * Keeps one row per listed font, with the name as text and the flags in a data role, and derives
 * the categories from those flags. A font database change rebuilds the registry and then all rows;
 * from then on the row, not the registry, holds the current flags, and fontForIndex joins the two.
 * A newly added recent font is stored at once, while toggled flags wait for storeFontLists. Rows
 * must stay in the registry's sorted order, since indexOf searches them by bisection.
 */
#include "ui/widgets/fonts/FontStandardItemModel.h"

#include "app/Preferences.h"
#include "app/widgets/KXApplication.h"
#include "core/AppContext.h"
#include "shapes/text/FontRegistry.h"

#include <QAbstractProxyModel>
#include <QGuiApplication>
#include <QPointer>

#include <algorithm>

namespace {

// Proxies can be stacked, so mapping goes on until the index belongs to a model that is no proxy.
// An invalid index has no model and ends the loop at once.
QModelIndex sourceIndex(QModelIndex index)
{
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model()))
        index = proxy->mapToSource(index);
    return index;
}

// An SHX font and a system font may share a name, so only name and kind together identify a font.
bool sameKind(int a, int b)
{
    return (a & KXFont::Shx) == (b & KXFont::Shx);
}

// The first entry of the list of that name (case-sensitive) and kind.
bool listed(const QList<PreferenceFont>& list, const KXFont& font)
{
    return std::any_of(list.cbegin(), list.cend(), [&font](const PreferenceFont& entry) {
        return entry.name == font.name && sameKind(entry.flags, font.flags);
    });
}

QList<PreferenceFont> toPreferences(const QList<KXFont>& fonts)
{
    QList<PreferenceFont> out;
    out.reserve(fonts.size());
    for (const KXFont& f : fonts)
        out.append(f.ToPreference());
    return out;
}

} // namespace

const QList<int>& FontStandardItemModel::categories()
{
    static const QList<int> codes { AllFonts, Favorites, Recent, Active, Inactive, ShxFonts, SystemFonts };
    return codes;
}

bool FontStandardItemModel::inCategory(int category, int flags)
{
    switch (category) {
    case AllFonts:
        return true;
    case Favorites:
        return (flags & KXFont::Favorite) != 0;
    case Recent:
        return (flags & KXFont::Recent) != 0;
    case Active:
        return (flags & KXFont::Hidden) == 0;
    case Inactive:
        return (flags & KXFont::Hidden) != 0;
    case ShxFonts:
        return (flags & KXFont::Shx) != 0;
    case SystemFonts:
        return (flags & KXFont::Shx) == 0;
    // An unknown code matches no font, so a view filtered by it stays empty.
    default:
        return false;
    }
}

FontStandardItemModel::FontStandardItemModel(QObject* parent)
    : QStandardItemModel(parent)
{
    // The program emits the change through either signal of its application
    // object; Qt itself through the QGuiApplication one.
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this,
            &FontStandardItemModel::on_fontDatabaseChanged);
    if (auto* app = qobject_cast<KXApplication*>(QCoreApplication::instance()))
        connect(
            app, &KXApplication::fontDatabaseChanged, this, &FontStandardItemModel::on_fontDatabaseChanged);
}

FontStandardItemModel::~FontStandardItemModel()
{
    clearRows();
    // Only the model the application points to clears that pointer, so shared makes a new one
    // instead of returning a deleted one.
    if (auto* app = qobject_cast<KXApplication*>(QCoreApplication::instance()); app && app->fontModel == this)
        app->fontModel = nullptr;
}

FontStandardItemModel* FontStandardItemModel::shared()
{
    if (auto* app = qobject_cast<KXApplication*>(QCoreApplication::instance())) {
        if (!app->fontModel) app->fontModel = new FontStandardItemModel(app);
        return app->fontModel;
    }
    // A plain application object (tools, tests) keeps the one model here.
    static QPointer<FontStandardItemModel> model;
    // The QPointer turns null when the parent deletes the model, so a later call creates a new
    // one.
    if (!model) model = new FontStandardItemModel(QCoreApplication::instance());
    return model;
}

void FontStandardItemModel::clearRows()
{
    m_recentRows.clear();
    removeRows(0, rowCount());
}

void FontStandardItemModel::on_fontDatabaseChanged()
{
    FontRegistry* registry = TheFontRegistry;
    Preferences* prefs = theApp.preferences;
    // Until registry and preferences both exist the rows stay as they are.
    if (!registry || !prefs) return;

    clearRows();
    const QStringList families = QFontDatabase::families(m_writingSystem);
    registry->removeSystemFonts();

    QList<KXFont> favourites, recent, hidden;
    const auto markHidden = [&](KXFont& font) {
        // Old states are wiped first, so Hidden comes from the preferences alone. Favorite and
        // Recent are set again further down, when the rows are made.
        font.flags &= ~(KXFont::Hidden | KXFont::Favorite | KXFont::Recent);
        if (prefs->IsFontHidden(font.ToPreference())) {
            font.flags |= KXFont::Hidden;
            hidden.append(font);
        }
    };

    // SHX fonts are tested against the hidden list as well: otherwise
    // deactivating one would be undone at the next start.
    QList<KXFont> shx;
    // The fonts left after the system ones were removed are copied out, because the registry drops
    // its SHX fonts before they go back in with their new flags.
    for (int i = 0; i < registry->count(); ++i)
        shx.append(registry->fontAt(i));
    registry->removeShxFonts();
    for (KXFont& font : shx) {
        markHidden(font);
        registry->addFont(font);
    }

    for (const QString& family : families) {
        if (QFontDatabase::isPrivateFamily(family) || !QFontDatabase::isSmoothlyScalable(family, QString()))
            continue;
        KXFont font;
        font.font = QFont(family, -1, -1, false);
        font.name = font.font.family();
        font.description = font.name;
        if (font.name.startsWith(QLatin1String("SLF-OPF"))) font.flags = KXFont::SlfOpf;
        markHidden(font);
        registry->addFont(font);
    }
    // Sorting comes before the rows are appended: their order follows the registry, and indexOf
    // relies on it.
    registry->sort();

    for (int i = 0; i < registry->count(); ++i) {
        // A copy: the Favorite and Recent bits set below go into the row and the lists, not into
        // the registry.
        KXFont font = registry->fontAt(i);
        if (listed(prefs->FontFavorites, font)) {
            font.flags |= KXFont::Favorite;
            favourites.append(font);
        }
        if (listed(prefs->FontRecents, font)) {
            font.flags |= KXFont::Recent;
            recent.append(font);
        }
        auto* item = new QStandardItem(font.name);
        item->setData(font.flags, FlagsRole);
        item->setData(font.description, Qt::ToolTipRole);
        item->setEditable(false);
        appendRow(item);
        if (font.flags & KXFont::Recent) m_recentRows.append(QPersistentModelIndex(item->index()));
    }

    // The lists handed back hold only fonts that now have a row.
    prefs->SetFontFavorites(toPreferences(favourites));
    prefs->SetFontRecents(toPreferences(recent));
    prefs->SetFontsHidden(toPreferences(hidden));
    emit fontModelModified();
}

QModelIndex FontStandardItemModel::indexOf(const KXFont& font) const
{
    // Rows are in font order: the run of names equal without regard to case
    // is found by bisection and searched for the exact name and kind.
    int low = 0;
    int high = rowCount();
    while (low < high) {
        const int mid = (low + high) / 2;
        if (QString::compare(item(mid)->text(), font.name, Qt::CaseInsensitive) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    // Here low is the first row whose name is not less. Among Arial, arial and Courier a search
    // for arial stops at row 0, rejects its different case and returns row 1.
    for (int row = low; row < rowCount(); ++row) {
        const QStandardItem* it = item(row);
        if (QString::compare(it->text(), font.name, Qt::CaseInsensitive) != 0) break;
        if (it->text() == font.name && sameKind(it->data(FlagsRole).toInt(), font.flags)) return it->index();
    }
    return {};
}

KXFont FontStandardItemModel::fontForIndex(const QModelIndex& index) const
{
    const QModelIndex source = sourceIndex(index);
    if (!TheFontRegistry || !source.isValid()) return {};
    const int flags = source.data(FlagsRole).toInt();
    const QString name = source.data(Qt::DisplayRole).toString();
    KXFont font = (flags & KXFont::Shx) ? TheFontRegistry->shxFont(name) : TheFontRegistry->systemFont(name);
    // The registry entry carries no Favorite or Recent bits from the rebuild and misses later
    // toggles, so the row's flags replace its own.
    font.flags = flags;
    return font;
}

QModelIndex FontStandardItemModel::addRecentFont(const KXFont& font)
{
    const QModelIndex index = indexOf(font);
    if (!index.isValid()) return {};
    QStandardItem* row = itemFromIndex(index);
    const int flags = row->data(FlagsRole).toInt();
    // A font already recent keeps its place in the queue, and nothing is stored or signalled.
    if (flags & KXFont::Recent) return index;

    if (m_recentRows.size() >= MaxRecentFonts) {
        // Exactly one font that is still recent is retired; stale entries go on the way.
        while (!m_recentRows.isEmpty()) {
            const QPersistentModelIndex oldest = m_recentRows.takeFirst();
            if (!oldest.isValid()) continue;
            QStandardItem* old = itemFromIndex(oldest);
            const int oldFlags = old->data(FlagsRole).toInt();
            if (!(oldFlags & KXFont::Recent)) continue;
            old->setData(oldFlags & ~KXFont::Recent, FlagsRole);
            break;
        }
    }
    row->setData(flags | KXFont::Recent, FlagsRole);
    // The newest goes to the end, since retiring takes from the front.
    m_recentRows.append(QPersistentModelIndex(index));
    storeRecentFonts();
    emit fontModelModified();
    return index;
}

void FontStandardItemModel::storeRecentFonts()
{
    if (!theApp.preferences) return;
    QList<KXFont> fonts;
    // Rows removed meanwhile leave invalid indexes behind; they are skipped.
    for (const QPersistentModelIndex& index : std::as_const(m_recentRows))
        if (index.isValid()) fonts.append(fontForIndex(index));
    theApp.preferences->SetFontRecents(toPreferences(fonts));
}

QMap<int, QList<KXFont>> FontStandardItemModel::fontsByCategory() const
{
    QMap<int, QList<KXFont>> out;
    // Access through operator[] also creates the entry, so an empty category is present with a
    // count of 0.
    for (int code : categories())
        out[code].reserve(rowCount());
    for (int row = 0; row < rowCount(); ++row) {
        const KXFont font = fontForIndex(index(row, 0));
        out[AllFonts].append(font);
        if (font.flags & KXFont::Favorite) out[Favorites].append(font);
        if (font.flags & KXFont::Recent) out[Recent].append(font);
        // A font lands in exactly one of Active and Inactive and in one of the two kinds: a
        // recent, active SHX font that is no favourite is in AllFonts, Recent, Active and
        // ShxFonts.
        out[(font.flags & KXFont::Hidden) ? Inactive : Active].append(font);
        out[(font.flags & KXFont::Shx) ? ShxFonts : SystemFonts].append(font);
    }
    return out;
}

QMap<int, int> FontStandardItemModel::categoryCounts() const
{
    QMap<int, int> counts;
    const QMap<int, QList<KXFont>> fonts = fontsByCategory();
    for (auto it = fonts.cbegin(); it != fonts.cend(); ++it)
        counts.insert(it.key(), int(it.value().size()));
    return counts;
}

void FontStandardItemModel::toggleFlag(const QModelIndex& index, int flag)
{
    const QModelIndex source = sourceIndex(index);
    // Accepts an index of this model or of proxies over it; one from another model is ignored.
    if (!source.isValid() || source.model() != this) return;
    if (flag != KXFont::Favorite && flag != KXFont::Hidden) return;
    QStandardItem* row = itemFromIndex(source);
    // XOR flips just this bit. fontModelModified is not emitted: storing the lists and updating
    // counts is left to the caller.
    row->setData(row->data(FlagsRole).toInt() ^ flag, FlagsRole);
}

void FontStandardItemModel::storeFontLists()
{
    if (theApp.preferences) {
        // The hidden list is the Inactive category; all three lists are written in row order, and
        // the signal goes out even without preferences.
        const QMap<int, QList<KXFont>> fonts = fontsByCategory();
        theApp.preferences->SetFontFavorites(toPreferences(fonts.value(Favorites)));
        theApp.preferences->SetFontRecents(toPreferences(fonts.value(Recent)));
        theApp.preferences->SetFontsHidden(toPreferences(fonts.value(Inactive)));
    }
    emit fontModelModified();
}
