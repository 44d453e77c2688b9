/*
 * Paints and measures the rows of a font list from the flags and name stored in the item data.
 * Painting first settles two fonts, one for the name and one for the writing system sample, then
 * the flags choose between a separator line, a header band and a font row. In a font row the icon
 * and then the name use up room of one shared rectangle before the sample is drawn in what is
 * left, so that order matters. Measuring starts from the same enlarged base font as painting.
 */
#include "ui/widgets/fonts/QKXFontFamilyDelegate.h"

#include "core/AppContext.h"
#include "shapes/text/FontRegistry.h"
#include "ui/widgets/fonts/FontStandardItemModel.h"
#include "ui/widgets/fonts/FontWritingSystem.h"
#include "ui/widgets/fonts/QKXFontComboBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace {

// Paints the icon at the left (right) end and takes its room off the rectangle.
void paintIcon(QPainter* painter, const QIcon& icon, QRect& r, bool rightToLeft)
{
    // The icon may be smaller than the room offered, so its actual size decides what is taken: 16
    // pixels wide in a left-to-right row starting at 0, it moves the left edge to 20, leaving a
    // gap of 4.
    const QSize size = icon.actualSize(r.size());
    const QRect iconRect = QStyle::alignedRect(
        rightToLeft ? Qt::RightToLeft : Qt::LeftToRight, Qt::AlignLeft | Qt::AlignVCenter, size, r);
    icon.paint(painter, iconRect, Qt::AlignLeft | Qt::AlignVCenter);
    if (rightToLeft)
        r.setRight(r.right() - size.width() - 4);
    else
        r.setLeft(r.left() + size.width() + 4);
}

} // namespace

QKXFontFamilyDelegate::QKXFontFamilyDelegate(QObject* parent)
    : QAbstractItemDelegate(parent)
    , m_trueType(QStringLiteral(":/qt-project.org/styles/commonstyle/images/fonttruetype-16.png"))
    , m_bitmap(QStringLiteral(":/qt-project.org/styles/commonstyle/images/fontbitmap-16.png"))
    , m_shx(QStringLiteral(":/res/icons/shx-16.svg"))
    , m_header(QStringLiteral(":/res/icons/menu-header-16.svg"))
    , m_model(FontStandardItemModel::shared())
{
}

// QFontInfo reports the point size in effect even for a font set in pixels, whose own pointSize is
// -1. Integer arithmetic rounds down, so 9 points become 13; the lower bound keeps setPointSize
// from getting 0.
QFont QKXFontFamilyDelegate::baseFont(const QFont& optionFont)
{
    QFont font = optionFont;
    font.setPointSize(std::max(1, QFontInfo(optionFont).pointSize() * 3 / 2));
    return font;
}

void QKXFontFamilyDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    const int flags = index.data(Qt::UserRole).toInt();
    const QString name = index.data(QKXFontComboBox::NameRole).toString();
    const auto* combo = qobject_cast<const QComboBox*>(parent());
    // Without a combo box as parent the model of the index supplies the row count.
    const int count = combo ? combo->count() : index.model()->rowCount();
    const bool rightToLeft = option.direction == Qt::RightToLeft;

    const QFont base = baseFont(option.font);
    QFont preview = base;
    // The row count is tested before the registry, so a list of 4000 rows already stays in the
    // base font while one of 3999 does not. Rows with other flags than none or exactly Hidden keep
    // the base font too.
    if ((flags == 0 || flags == KXFont::Hidden) && count < OwnTypefaceLimit && TheFontRegistry
        && TheFontRegistry->hasSystemFont(name))
        preview.setFamily(TheFontRegistry->systemFont(name).description);
    bool hasLatin = false;
    const QFontDatabase::WritingSystem own = CachedWritingSystem(preview.family(), &hasLatin);
    QFont textFont = base;
    // A typeface without Latin letters could not show its own name legibly, so the name stays in
    // the base font and the typeface appears in the sample alone.
    if (!(flags & (KXFont::Shx | KXFont::SlfOpf)) && hasLatin) textFont = preview;

    painter->save();
    QRect r = option.rect;
    if (flags & KXFont::Separator) {
        painter->setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        const int y = r.top() + r.height() / 2;
        painter->drawLine(r.left(), y, r.left() + r.width(), y);
    } else if (flags & KXFont::Header) {
        painter->fillRect(r, option.palette.dark());
        painter->setPen(QPen(option.palette.light(), 0, Qt::SolidLine));
        paintIcon(painter, m_header, r, rightToLeft);
        painter->setFont(textFont);
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    } else {
        // Selection is tested first, so a selected hidden font gets the highlight colours instead
        // of its dark red.
        if (option.state & QStyle::State_Selected) {
            painter->fillRect(r, option.palette.highlight());
            painter->setPen(QPen(option.palette.highlightedText(), 0));
        } else if (flags & KXFont::Hidden) {
            painter->fillRect(r, option.palette.button());
            painter->setPen(QPen(Qt::darkRed, 1, Qt::SolidLine));
        }
        painter->setFont(textFont);
        if (flags & KXFont::Shx) {
            paintIcon(painter, m_shx, r, rightToLeft);
            painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        } else {
            paintIcon(painter, QFontDatabase::isSmoothlyScalable(text, QString()) ? m_trueType : m_bitmap, r,
                rightToLeft);
            const QFontMetricsF metrics(textFont);
            // A typeface taller than the row is placed by its visible glyph height instead of its
            // ascent. With the row top at 0, a height of 24 and glyphs 16 high, the baseline lands
            // at 20 and the glyphs span 4 to 20.
            if (metrics.ascent() > r.height()) {
                const int baseline
                    = int(r.top() + (r.height() + metrics.tightBoundingRect(text).height()) / 2);
                painter->drawText(QPoint(r.left(), baseline), text);
            } else {
                painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
            }
            // A writing system chosen in the shared model wins over the font's own; if both are
            // Any, no sample is drawn.
            const QFontDatabase::WritingSystem system
                = m_model && m_model->writingSystem() != QFontDatabase::Any ? m_model->writingSystem() : own;
            if (system != QFontDatabase::Any) {
                // The width has to be taken while the painter still has the name's font; the two
                // spaces form the gap before the sample.
                const int width = painter->fontMetrics().horizontalAdvance(text + QStringLiteral("  "));
                painter->setFont(preview);
                if (rightToLeft)
                    r.setRight(r.right() - width);
                else
                    r.setLeft(r.left() + width);
                painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    QFontDatabase::writingSystemSample(system));
            }
        }
    }
    painter->restore();
}

// Heights come from the base font and not from the row's typeface, so they stay uniform; paint
// copes with typefaces that are taller.
QSize QKXFontFamilyDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFontMetrics metrics(baseFont(option.font));
    return { metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()), metrics.height() };
}
