/*
 * Draws font rows and turns clicks on their two toggles into signals. paint() reads flags and name
 * from the index, gets the font entry through the shared model and ends with paintToggles();
 * editorEvent() tests presses against the same starRect() and dotRect(), so drawing and clicking
 * agree. Fonts, sample texts, ascent results and SHX outlines live in tables common to all
 * delegates, which painting fills on demand and which the constructor and destructor of each
 * delegate empty.
 */
#include "ui/widgets/fonts/FontStyledItemDelegate.h"

#include "app/Core_Theme.h"
#include "core/AppContext.h"
#include "shapes/PathShape.h"
#include "shapes/text/KXFont.h"
#include "ui/widgets/fonts/FontStandardItemModel.h"
#include "ui/widgets/fonts/FontWritingSystem.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QMouseEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>

#include <memory>

namespace {

// One mutex guards each table. No function here holds two of them at once, so they need no locking
// order; code that nests them would have to set one.
struct Caches
{
    QMutex familyMutex;
    QHash<QString, QFont> familyFonts;
    QMutex sampleMutex;
    QHash<int, QString> samples;
    QMutex ascentMutex;
    QHash<int, bool> ascents;
    QMutex shxMutex;
    QHash<QString, QPainterPath> shxOutlines;
};

Caches& caches()
{
    static Caches c;
    return c;
}

QString sampleText(QFontDatabase::WritingSystem system)
{
    Caches& c = caches();
    const QMutexLocker locker(&c.sampleMutex);
    auto it = c.samples.find(int(system));
    if (it == c.samples.end())
        it = c.samples.insert(int(system),
            system == QFontDatabase::Any ? FontStyledItemDelegate::defaultSampleText()
                                         : QFontDatabase::writingSystemSample(system));
    // The text is copied out before the locker releases the mutex, so the caller keeps no
    // reference into a table that clearCaches() may empty.
    return *it;
}

// The first font measured at a point size decides for every later one of that size.
bool ascentExceedsHeight(const QFont& font, const QRect& rect)
{
    Caches& c = caches();
    const QMutexLocker locker(&c.ascentMutex);
    auto it = c.ascents.find(font.pointSize());
    if (it == c.ascents.end())
        it = c.ascents.insert(font.pointSize(), QFontMetricsF(font).ascent() > rect.height());
    return *it;
}

// Both branches take the Active group, so the text colour does not change when the window loses
// the focus.
QColor paletteColor(QPalette::ColorRole role, const QPalette& fallback)
{
    return theApp.theme ? theApp.theme->paletteColor(role, QPalette::Active)
                        : fallback.color(QPalette::Active, role);
}

} // namespace

FontStyledItemDelegate::FontStyledItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , m_trueTypeIcon(QStringLiteral(":/qt-project.org/styles/commonstyle/images/fonttruetype-16.png"))
    , m_shxIcon(QStringLiteral(":/res/icons/shx-16.svg"))
    , m_model(FontStandardItemModel::shared())
{
    uiFont = QApplication::font();
    // int() drops the fraction: 9 points become 11, from 11.7. A font sized in pixels reports -1
    // point, and max() lifts that to 1 because setPointSize() needs a positive size.
    uiFont.setPointSize(std::max(1, int(uiFont.pointSize() * 1.3)));
    clearCaches();
}

FontStyledItemDelegate::~FontStyledItemDelegate()
{
    clearCaches();
}

QString FontStyledItemDelegate::defaultSampleText()
{
    return QStringLiteral("The quick brown fox jumps over the lazy dog.");
}

// Empties the tables for every delegate, not just the caller; the next paint fills them again.
// Each lock is released before the next is taken.
void FontStyledItemDelegate::clearCaches()
{
    Caches& c = caches();
    {
        const QMutexLocker locker(&c.familyMutex);
        c.familyFonts.clear();
    }
    {
        const QMutexLocker locker(&c.sampleMutex);
        c.samples.clear();
    }
    {
        const QMutexLocker locker(&c.ascentMutex);
        c.ascents.clear();
    }
    const QMutexLocker locker(&c.shxMutex);
    c.shxOutlines.clear();
}

QRect FontStyledItemDelegate::starRect(const QRect& row)
{
    // In a row whose right edge is 299 the star spans x 254 to 273 and the dot 279 to 298. The
    // highlight ends at 249, so both lie in the strip that ToggleMargin keeps free; change the
    // offsets and the margin together.
    return { row.right() - 45, row.top() + 5, 20, 20 };
}

QRect FontStyledItemDelegate::dotRect(const QRect& row)
{
    return { row.right() - 20, row.top() + 5, 20, 20 };
}

// The entry's font in its own family, at one and a half times its resolved size, rounded down: 9
// points give 13. The size is part of the key, so one family at two sizes has two entries.
QFont FontStyledItemDelegate::familyFont(const KXFont& entry) const
{
    QFont font = entry.font;
    const int points = std::max(1, QFontInfo(font).pointSize() * 3 / 2);
    font.setPointSize(points);
    const QString key = QStringLiteral("%1_%2").arg(entry.name).arg(points);
    Caches& c = caches();
    const QMutexLocker locker(&c.familyMutex);
    auto it = c.familyFonts.find(key);
    if (it == c.familyFonts.end()) {
        font.setFamily(entry.name);
        it = c.familyFonts.insert(key, font);
    }
    return *it;
}

// The outline is cached unscaled under the font's name and fitted to size and rect on each call,
// so a new preview scale needs no cache clearing.
QPainterPath FontStyledItemDelegate::shxPreviewPath(
    const KXFont& entry, double size, const QRectF& rect) const
{
    QPainterPath path;
    {
        Caches& c = caches();
        const QMutexLocker locker(&c.shxMutex);
        auto it = c.shxOutlines.find(entry.name);
        if (it == c.shxOutlines.end()) {
            TextFormat format = entry.format;
            const std::unique_ptr<PathShape> shape(format.RenderText(defaultSampleText()));
            // RenderText() runs on a copy of the format, as the entry is const, and the unique_ptr
            // frees its shape. A null shape is stored as an empty path, so a font that yields
            // nothing is not rendered again at each paint.
            it = c.shxOutlines.insert(entry.name, shape ? shape->ToPainterPath() : QPainterPath());
        }
        path = *it;
    }
    const QRectF br = path.boundingRect();
    // An empty outline would make the scale below a division by zero.
    if (br.height() <= 0) return {};
    // Bounds from y -2 to 8 with size 20 give s = 2. In a band 30 high at y 0 the vertical shift
    // is 5 + 16 = 21, so y 8 lands at 5 and y -2 at 25: centred and upright.
    const double s = size / br.height();
    QTransform t;
    // Right-aligned in the band and turned the right way up: glyph data has y up.
    t.translate(
        rect.right() - br.right() * s, (rect.height() - br.height() * s) * 0.5 + rect.y() + br.bottom() * s);
    t.scale(s, -s);
    return t.map(path);
}

void FontStyledItemDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid()) return;
    const int flags = index.data(FontStandardItemModel::FlagsRole).toInt();
    const QString name = index.data(Qt::DisplayRole).toString();
    const bool shx = flags & KXFont::Shx;
    const KXFont entry = m_model ? m_model->fontForIndex(index) : KXFont();

    // From here on r excludes the toggle strip, so highlight, icon, name and preview stay clear of
    // star and dot.
    QRect r = option.rect.adjusted(0, 0, -ToggleMargin, 0);
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
        painter->setPen(Qt::NoPen);
        painter->fillRect(r, option.palette.highlight());
    }
    const QIcon& icon = shx ? m_shxIcon : m_trueTypeIcon;
    const QSize iconSize = icon.actualSize(r.size());
    icon.paint(painter, r, Qt::AlignLeft | Qt::AlignVCenter);
    if (option.direction == Qt::RightToLeft)
        r.setRight(r.right() - iconSize.width() - 4);
    else
        r.setLeft(r.left() + iconSize.width() + 4);

    // Two equal bands with a gap of 4: a row 64 high gives 30 for the name and 30 for the preview,
    // which starts at 34.
    const int h = (r.height() - 4) / 2;
    const QRect nameRect(r.x(), r.y(), r.width(), h);
    const QRect previewRect(r.x(), r.y() + h + 4, r.width(), h);
    // SHX and symbol fonts show their name in uiFont; the others show it in their own face.
    const bool symbol = !shx && IsSymbolFont(entry.font);
    const QFont nameFont = shx || symbol ? uiFont : familyFont(entry);

    // Width 0 makes a cosmetic pen, so the strokes of an SHX outline stay one pixel wide.
    const QPen pen(paletteColor(selected ? QPalette::HighlightedText : QPalette::Text, option.palette), 0);
    painter->setPen(pen);
    painter->setFont(nameFont);
    // When the ascent is taller than the band, the name is placed by its ink height instead of its
    // font metrics. With the band at y 100, 30 high, and ink of 20, the baseline is 100 + 25 =
    // 125.
    if (ascentExceedsHeight(nameFont, nameRect)) {
        const double tight = QFontMetricsF(nameFont).tightBoundingRect(name).height();
        painter->drawText(
            QPointF(nameRect.left(), int(nameRect.y() + (nameRect.height() + tight) * 0.5)), name);
    } else {
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    }

    painter->setPen(pen);
    if (shx) {
        const double size = QApplication::font().pointSizeF() * 1.3 * scale;
        painter->drawPath(shxPreviewPath(entry, size, previewRect));
    } else {
        QFont preview = symbol ? QFont(name) : entry.font;
        preview.setPointSize(std::max(1, int(QFontInfo(entry.font).pointSize() * scale)));
        // A writing system set in the model wins over the family's own. If both are Any,
        // sampleText() falls back to the default sentence.
        const QFontDatabase::WritingSystem system = m_model && m_model->writingSystem() != QFontDatabase::Any
            ? m_model->writingSystem()
            : CachedWritingSystem(preview.family());
        painter->setFont(preview);
        painter->drawText(
            previewRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, sampleText(system));
    }
    painter->restore();
    // Drawn after restore(), so the toggles do not inherit the preview's font or pen. Rows without
    // a font get none, and editorEvent() applies the same test before it accepts a click.
    if (!entry.name.isNull()) paintToggles(painter, option, flags);
}

// A filled star marks a favourite, a hollow one any other font. The dot works the other way round:
// it is filled unless the Hidden flag is set.
void FontStyledItemDelegate::paintToggles(
    QPainter* painter, const QStyleOptionViewItem& option, int flags) const
{
    painter->save();
    QFont font = painter->font();
    font.setPointSize(14);
    painter->setFont(font);
    const QColor text = paletteColor(QPalette::Text, option.palette);
    const bool favourite = flags & KXFont::Favorite;
    const bool inactive = flags & KXFont::Hidden;
    const QColor critical = theApp.theme ? theApp.theme->color(CriticalFill) : QColor(Qt::red);
    const QColor success = theApp.theme ? theApp.theme->color(SuccessFill) : QColor(Qt::darkGreen);
    painter->setPen(favourite ? critical : text);
    painter->drawText(starRect(option.rect), Qt::AlignCenter, QString(QChar(favourite ? 0x2605 : 0x2606)));
    painter->setPen(inactive ? text : success);
    painter->drawText(dotRect(option.rect), Qt::AlignCenter, QString(QChar(inactive ? 0x25CB : 0x25CF)));
    painter->restore();
}

// The height holds two text lines plus 8, but at least 64: a line height of 20 gives 48, hence 64,
// and one of 30 gives 68.
QSize FontStyledItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QFont font = option.font;
    font.setPointSize(std::max(1, int(QFontInfo(option.font).pointSize() * 1.2)));
    const QFontMetrics metrics(font);
    return { metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + ToggleMargin,
        std::max(2 * metrics.height() + 8, 64) };
}

bool FontStyledItemDelegate::editorEvent(
    QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonPress)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !m_model || m_model->fontForIndex(index).name.isNull())
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const QPoint p = mouse->position().toPoint();
    // Both rectangles and the mouse position are in viewport coordinates, so they compare
    // directly. Returning true reports the press as handled.
    if (starRect(option.rect).contains(p)) {
        emit favoriteToggled(index);
        return true;
    }
    if (dotRect(option.rect).contains(p)) {
        emit activeToggled(index);
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
