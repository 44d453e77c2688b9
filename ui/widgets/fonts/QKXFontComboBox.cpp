/*
 * Fills an editable combo box with favourite, recent and all fonts under header rows, and keeps
 * one current font. The shared model's change signal leads to _q_updateModel(), which rebuilds the
 * rows with signals blocked. Choices in the list, the wheel and the arrow keys end in
 * onCurrentIndexChanged(), which keeps the selection off headers and emits currentKXFontChanged().
 * Since one font may occupy several rows, the current font is stored apart from the current row.
 */
#include "ui/widgets/fonts/QKXFontComboBox.h"

#include "core/AppContext.h"
#include "shapes/text/FontRegistry.h"
#include "ui/widgets/fonts/FontManagerDialog.h"
#include "ui/widgets/fonts/FontStandardItemModel.h"
#include "ui/widgets/fonts/QKXFontFamilyDelegate.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>

QKXFontComboBox::QKXFontComboBox(QWidget* parent)
    : QComboBox(parent)
{
    m_model = FontStandardItemModel::shared();
    m_currentFont.name = font().family();
    m_currentFont.description = m_currentFont.name;
    m_currentFont.font = font();
    // Must precede the connections below: lineEdit() is null until the box is editable.
    setEditable(true);
    // A typed name chooses an existing row or is put back; it never becomes a row.
    setInsertPolicy(QComboBox::NoInsert);
    setItemDelegate(new QKXFontFamilyDelegate(this));
    if (auto* list = qobject_cast<QListView*>(view())) {
        list->setUniformItemSizes(true);
        list->setLayoutMode(QListView::Batched);
    }
    connect(this, &QComboBox::currentIndexChanged, this, &QKXFontComboBox::onCurrentIndexChanged);
    connect(this, &QComboBox::highlighted, this, &QKXFontComboBox::onHighlighted);
    connect(lineEdit(), &QLineEdit::editingFinished, this, &QKXFontComboBox::onEditingFinished);
    if (m_model)
        connect(m_model, &FontStandardItemModel::fontModelModified, this, &QKXFontComboBox::_q_updateModel);
    setMaxVisibleItems(20);
    // _q_updateModel() returns at once while this flag is set; from here on rebuilds are let
    // through.
    m_constructing = false;
}

QKXFontComboBox::~QKXFontComboBox() = default;

// The font behind a row, looked up in the registry by the name in NameRole; the flags tell which
// of its two kinds to ask. Headers, separators and rows out of range give an empty font, which
// callers detect by its null name.
KXFont QKXFontComboBox::fontOfRow(int row) const
{
    if (row < 0 || row >= count() || !TheFontRegistry) return {};
    const int flags = itemData(row, Qt::UserRole).toInt();
    if (flags & (KXFont::Header | KXFont::Separator)) return {};
    const QString name = itemData(row, NameRole).toString();
    return (flags & KXFont::Shx) ? TheFontRegistry->shxFont(name) : TheFontRegistry->systemFont(name);
}

void QKXFontComboBox::_q_updateModel()
{
    if (m_updateDepth > 0 || m_constructing) return;
    // Neither clear() nor setCurrentIndex() may reach onCurrentIndexChanged() here, or it would
    // act on half-built rows. Callers that change the font emit the signal themselves.
    const QSignalBlocker blocker(this);
    ++m_updateDepth;
    clear();
    m_headerRows.clear();

    const QMap<int, QList<KXFont>> fonts = m_model ? m_model->fontsByCategory() : QMap<int, QList<KXFont>>();
    int selected = -1;
    const auto addHeader = [this](const QString& text) {
        // count() before addItem() is the index the new row will get. Two favourites and one
        // recent font give headers at rows 0, 3 and 5.
        m_headerRows.append(count());
        addItem(text, int(KXFont::Header));
    };
    const auto addFont = [this](const KXFont& f, bool tooltip) {
        addItem(f.name, f.flags);
        const int row = count() - 1;
        setItemData(row, f.name, NameRole);
        if (tooltip) setItemData(row, f.description, Qt::ToolTipRole);
    };

    const QList<KXFont> favourites = fonts.value(FontStandardItemModel::Favorites);
    if (!favourites.isEmpty()) {
        addHeader(tr("Favorite"));
        for (const KXFont& f : favourites) {
            if (selected < 0 && f.name == m_currentFont.name) selected = count();
            addFont(f, false);
        }
    }
    // Recent rows are not searched for the current font; it is selected among the favourites or
    // else in the full list.
    const QList<KXFont> recent = fonts.value(FontStandardItemModel::Recent);
    if (!recent.isEmpty()) {
        addHeader(tr("Recent"));
        for (const KXFont& f : recent)
            addFont(f, false);
    }
    addHeader(tr("All Fonts"));
    int allSelected = -1;
    for (const KXFont& f : fonts.value(FontStandardItemModel::AllFonts)) {
        if (allSelected < 0 && f.name == m_currentFont.name) allSelected = count();
        addFont(f, true);
    }
    if (selected < 0) selected = allSelected >= 0 ? allSelected : 0;
    setCurrentIndex(selected);
    m_lastAcceptedRow = selected;
    --m_updateDepth;
}

void QKXFontComboBox::onCurrentIndexChanged(int index)
{
    if (index < 0 || index >= count()) return;
    // A header chosen without stepping sends the box back to the last accepted row. When stepping,
    // the header is left for the branch below to pass over.
    if (isHeaderRow(index) && m_step == 0 && m_lastAcceptedRow >= 0) {
        const QSignalBlocker blocker(this);
        setCurrentIndex(m_lastAcceptedRow);
        index = m_lastAcceptedRow;
    }
    const KXFont found = fontOfRow(index);
    if (!found.name.isNull() && !(found == m_currentFont)) {
        m_currentFont = found;
        m_highlightedFont = found;
        m_lastAcceptedRow = index;
    } else {
        // A header reached by stepping, a font the registry no longer knows
        // or the current font again: the neighbour in the step's direction,
        // else the last accepted row.
        int target = m_lastAcceptedRow;
        // With favourites in rows 1 and 2 and a header at 3, a step down from 2 arrives at 3 and
        // goes on to 4. Stepping up from 4 likewise ends at 2.
        if (m_step == -1 && index > 1)
            target = index - 1;
        else if (m_step == 1 && index < count() - 1)
            target = index + 1;
        {
            const QSignalBlocker blocker(this);
            setCurrentIndex(target);
        }
        m_currentFont = fontOfRow(target);
        m_highlightedFont = m_currentFont;
    }
    // The step applies to one change; a later choice from the list must not be taken for stepping.
    m_step = 0;
    emit currentKXFontChanged(m_currentFont);
}

void QKXFontComboBox::onHighlighted(int index)
{
    const KXFont found = fontOfRow(index);
    if (found.name.isNull() || found == m_highlightedFont) return;
    m_highlightedFont = found;
    // Owners connected after this slot see the new font already.
    emit highlighted(index);
}

void QKXFontComboBox::onEditingFinished()
{
    // Text that chose no row is replaced by the current font's name.
    if (lineEdit()->text() != m_currentFont.name) lineEdit()->setText(m_currentFont.name);
    lineEdit()->setEnabled(true);
}

void QKXFontComboBox::setCurrentFont(const KXFont& font)
{
    if (font.flags == 0 && font.name.isEmpty()) return;
    if (font == m_currentFont) return;
    m_currentFont = font;
    // The rebuild finds the row of the new font. It runs with signals blocked, so the change is
    // announced separately afterwards.
    _q_updateModel();
    emit currentKXFontChanged(m_currentFont);
}

// An unknown name selects the registry's first font; an empty registry leaves the current font as
// it is.
void QKXFontComboBox::setCurrentFont(const QString& basename)
{
    if (!TheFontRegistry) return;
    if (TheFontRegistry->hasFont(basename))
        setCurrentFont(TheFontRegistry->font(basename));
    else if (TheFontRegistry->count() > 0)
        setCurrentFont(TheFontRegistry->fontAt(0));
}

void QKXFontComboBox::stepBy(int step)
{
    m_step = step;
    if (count() < 2) return;
    // Row 0 is a header, so the lowest target is 1. With 10 rows, a step down from row 9 stays at
    // 9 and the function returns.
    const int row = std::max(std::min(currentIndex() + step, count() - 1), 1);
    if (row == currentIndex()) return;
    {
        const QSignalBlocker blocker(this);
        setCurrentIndex(row);
    }
    // Called by hand because the blocker above kept the signal back; m_step still holds the
    // direction for it.
    onCurrentIndexChanged(row);
}

void QKXFontComboBox::wheelEvent(QWheelEvent* event)
{
    int step = m_step;
    // Each event moves one row, however large its angle: wheel up goes to the previous row, and an
    // inverted device swaps the two.
    const int dy = event->angleDelta().y();
    if (dy > 0)
        step = -1;
    else if (dy < 0)
        step = 1;
    if (event->inverted()) step = -step;
    stepBy(step);
    event->accept();
}

void QKXFontComboBox::keyPressEvent(QKeyEvent* event)
{
    // Taken from QComboBox so that the arrow keys pass over headers as the wheel does.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        stepBy(event->key() == Qt::Key_Up ? -1 : 1);
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void QKXFontComboBox::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = lineEdit()->createStandardContextMenu();
    // popup() returns while the menu is still open, so the menu deletes itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    QAction* manager = menu->addAction(tr("Open Font Manager..."));
    manager->setObjectName(QStringLiteral("actOpenFontManager"));
    menu->addSeparator();
    // Queued, so the modal dialog starts from the event loop and not from inside the menu's own
    // handling of the click.
    connect(manager, &QAction::triggered, this, &QKXFontComboBox::openFontManager, Qt::QueuedConnection);
    menu->popup(event->globalPos());
    event->accept();
}

void QKXFontComboBox::openFontManager()
{
    {
        FontManagerDialog dialog(this);
        dialog.exec();
    }
    _q_updateModel();
}

void QKXFontComboBox::changeEvent(QEvent* event)
{
    // The header texts were translated when their rows were added, so a new language needs new
    // rows.
    if (event->type() == QEvent::LanguageChange) _q_updateModel();
    QComboBox::changeEvent(event);
}

void QKXFontComboBox::showPopup()
{
    emit popupStateChanged(true);
    // The box is narrow on its toolbar; the list is wide enough for the
    // names, within reason.
    const QFontMetrics metrics(QKXFontFamilyDelegate::baseFont(view()->font()));
    int widest = 0;
    for (int row = 0; row < count(); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(itemText(row)));
    constexpr int iconAndScrollBar = 48;
    // In a box 120 wide, a widest name of 300 gives 348, one of 50 gives 120 and one of 600 stops
    // at 480. A box wider than 480 raises the upper limit, because clamp() needs it no lower than
    // the lower one.
    view()->setMinimumWidth(std::clamp(widest + iconAndScrollBar, width(), std::max(width(), 480)));
    QComboBox::showPopup();
}

void QKXFontComboBox::hidePopup()
{
    QComboBox::hidePopup();
    emit popupStateChanged(false);
}
