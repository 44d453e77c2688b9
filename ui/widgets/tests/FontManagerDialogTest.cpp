/*
 * Drives the font manager dialog, its row delegate and the combo box that opens it, mostly through
 * real controls and events, and compares the outcome with the shared model's flags and the stored
 * preferences. One fixture keeps a shown dialog and reads its sidebar and list; the other paints
 * rows into an image with a delegate and no view. Both build on the sandbox, so a test first fills
 * the preferences or adds SHX fonts, then calls rebuild(), and only then opens the dialog or
 * paints. Toggles change flags in the model at once, but reach the preferences only when the
 * dialog closes.
 */
#include "FontTestSupport.h"

#include "ui/widgets/fonts/FontManagerDialog.h"
#include "ui/widgets/fonts/FontSortFilterModel.h"
#include "ui/widgets/fonts/FontStyledItemDelegate.h"
#include "ui/widgets/fonts/FontWritingSystem.h"
#include "ui/widgets/fonts/QKXFontComboBox.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <QTimer>
#include <memory>

namespace {

// A control of a form by its object name.
template<class T> T* child(const QObject* parent, const char* name)
{
    // The search covers all descendants. EXPECT is used because ASSERT returns void and cannot
    // stand in a function with a result, so a miss is recorded with the name and null is returned.
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(found) << name;
    return found;
}
// A unique_ptr does not convert to a raw pointer, so the fixture's dialog needs this overload.
template<class T, class W> T* child(const std::unique_ptr<W>& parent, const char* name)
{
    return child<T>(parent.get(), name);
}

using Model = FontStandardItemModel;

class FontManager : public FontSandbox
{
protected:
    // May be called twice in one test: the new dialog is built first, then the assignment destroys
    // the old one. A failing ASSERT leaves only this method, not the test that called it.
    void open()
    {
        dialog = std::make_unique<FontManagerDialog>();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    // Texts in sidebar order with their counts, such as "SHX (1)".
    QStringList categories() const
    {
        QStringList out;
        for (int i = 0; i < child<QListWidget>(dialog, "sidebarlist")->count(); ++i)
            out << child<QListWidget>(dialog, "sidebarlist")->item(i)->text();
        return out;
    }
    // Matches the name plus a space at the start of the text, so the count may be anything. The
    // prefix "Active " finds "Active (9)" but not "Inactive (0)". Without a matching row the
    // result is an empty string.
    QString category(int code) const
    {
        for (const QString& text : categories())
            if (text.startsWith(FontManagerDialog::categoryNames().value(code) + u' ')) return text;
        return {};
    }
    // Takes a sidebar row, not a Model code: 0 is "All", 1 the favorites, 3 the active fonts and,
    // once an SHX font exists, 5 the SHX fonts.
    void showCategory(int row) { child<QListWidget>(dialog, "sidebarlist")->setCurrentRow(row); }
    // Searches the proxy, so a font outside the shown category or filter gives an invalid index.
    // The result is a plain index and must be fetched again once rows have moved.
    QModelIndex rowOfName(const QString& name) const
    {
        const QModelIndexList found
            = dialog->proxy->match(dialog->proxy->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
        return found.value(0);
    }
    // visualRect() is in viewport coordinates, so the click has to go to the viewport and not to
    // the list widget. The target is the middle of the star or the dot within that row.
    void click(const QModelIndex& index, bool star)
    {
        const QRect rect = child<QListView>(dialog, "mainlist")->visualRect(index);
        const QRect target
            = star ? FontStyledItemDelegate::starRect(rect) : FontStyledItemDelegate::dotRect(rect);
        QTest::mouseClick(
            child<QListView>(dialog, "mainlist")->viewport(), Qt::LeftButton, {}, target.center());
    }
    // The row counts within the shown category; -1 means that nothing is selected.
    int selectedRow() const
    {
        const QModelIndexList rows
            = child<QListView>(dialog, "mainlist")->selectionModel()->selectedIndexes();
        return rows.isEmpty() ? -1 : rows.first().row();
    }
    // Null until open(). It is destroyed with the fixture, which is after TearDown(), so it still
    // exists while the model is rebuilt there.
    std::unique_ptr<FontManagerDialog> dialog;
};

TEST_F(FontManager, OpensOnActiveWithTheCategoriesTheRegistryHas)
{
    rebuild();
    open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Font Manager"));
    ASSERT_EQ(categories().size(), 5);
    // The dialog starts on row 3, the active fonts, and not on the first row.
    EXPECT_EQ(child<QListWidget>(dialog, "sidebarlist")->currentRow(), 3);
    EXPECT_EQ(dialog->proxy->category(), int(Model::Active));
    EXPECT_EQ(category(Model::Active), QStringLiteral("Active (%1)").arg(model->rowCount()));
    EXPECT_EQ(dialog->proxy->rowCount(), model->rowCount());
    savePicture(dialog.get(), "FontManagerDialog.png");

    // One SHX font adds two rows to the sidebar, "SHX" and "True Type", hence 7 instead of 5. With
    // five system fonts and "romans" the model has 6 rows and "True Type" counts 5.
    addShx(QStringLiteral("romans"));
    rebuild();
    open();
    EXPECT_EQ(categories().size(), 7);
    EXPECT_EQ(category(Model::ShxFonts), QStringLiteral("SHX (1)"));
    EXPECT_EQ(category(Model::SystemFonts), QStringLiteral("True Type (%1)").arg(model->rowCount() - 1));
    showCategory(5);
    EXPECT_EQ(dialog->proxy->rowCount(), 1);
}

TEST_F(FontManager, TogglesRespectTheFavouriteAndActiveRules)
{
    prefs.FontFavorites = { Pref(QStringLiteral("DejaVu Sans")) };
    prefs.SetFontsHidden({ Pref(QStringLiteral("Liberation Mono")) });
    rebuild();
    open();
    // "All" is needed here: the category shown on opening leaves out the hidden Liberation Mono,
    // and its lookup would fail.
    showCategory(0);
    // These indexes are used again after toggles. That works because no toggle removes a row from
    // "All".
    const QModelIndex favourite = rowOfName(QStringLiteral("DejaVu Sans"));
    const QModelIndex inactive = rowOfName(QStringLiteral("Liberation Mono"));
    const QModelIndex plain = rowOfName(QStringLiteral("Liberation Serif"));
    ASSERT_TRUE(favourite.isValid() && inactive.isValid() && plain.isValid());

    click(inactive, true); // an inactive font is no favourite
    click(favourite, false); // a favourite stays active
    EXPECT_EQ(flagsOf(QStringLiteral("Liberation Mono")), int(KXFont::Hidden));
    EXPECT_EQ(flagsOf(QStringLiteral("DejaVu Sans")), int(KXFont::Favorite));

    // In "All" the toggled row stays in place and selected.
    click(plain, true);
    EXPECT_EQ(flagsOf(QStringLiteral("Liberation Serif")), int(KXFont::Favorite));
    EXPECT_EQ(selectedRow(), plain.row());
    EXPECT_EQ(category(Model::Favorites), QStringLiteral("Favorites (2)"));
    // The second click on the star undoes the first, so the favorites go from 2 back to 1. The dot
    // then reactivates Liberation Mono, which leaves it without flags and the inactive count at 0.
    click(plain, true);
    click(inactive, false);
    EXPECT_EQ(flagsOf(QStringLiteral("Liberation Mono")), 0);
    EXPECT_EQ(category(Model::Favorites), QStringLiteral("Favorites (1)"));
    EXPECT_EQ(category(Model::Inactive), QStringLiteral("Inactive (0)"));
    EXPECT_EQ(category(Model::Active), QStringLiteral("Active (%1)").arg(model->rowCount()));
}

TEST_F(FontManager, ToggledOutOfTheShownCategoryTheNextRowIsSelected)
{
    prefs.FontFavorites = { Pref(QStringLiteral("DejaVu Sans")), Pref(QStringLiteral("DejaVu Serif")),
        Pref(QStringLiteral("Liberation Mono")) };
    rebuild();
    open();
    showCategory(1);
    ASSERT_EQ(dialog->proxy->rowCount(), 3);
    // The rows are DejaVu Sans, DejaVu Serif and Liberation Mono. Taking out row 1 moves
    // Liberation Mono from row 2 to row 1, and the selection stays on that number.
    dialog->on_favoriteToggled(dialog->proxy->index(1, 0));
    ASSERT_EQ(dialog->proxy->rowCount(), 2);
    EXPECT_EQ(dialog->proxy->index(1, 0).data().toString(), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(selectedRow(), 1);
    dialog->on_favoriteToggled(dialog->proxy->index(1, 0));
    EXPECT_EQ(selectedRow(), 0); // the last row, the list being shorter
    EXPECT_EQ(category(Model::Favorites), QStringLiteral("Favorites (1)"));

    // A count that stands at 0 stays there.
    QListWidgetItem* favourites = child<QListWidget>(dialog, "sidebarlist")->item(1);
    // The role must be the one in which the dialog keeps the row's count. One favorite is still
    // listed, so removing it from a count set to 0 would show -1 if the dialog did not stop at 0.
    favourites->setData(Qt::UserRole + 3, 0);
    dialog->on_favoriteToggled(dialog->proxy->index(0, 0));
    EXPECT_EQ(category(Model::Favorites), QStringLiteral("Favorites (0)"));
    EXPECT_EQ(dialog->proxy->rowCount(), 0);
}

TEST_F(FontManager, ScaleAndSearchReachDelegateAndFilter)
{
    rebuild();
    open();
    QSpinBox* scale = child<QSpinBox>(dialog, "sbFontScale");
    EXPECT_EQ(scale->minimum(), 10);
    EXPECT_EQ(scale->maximum(), 99);
    EXPECT_EQ(scale->singleStep(), 5);
    EXPECT_EQ(scale->suffix(), QStringLiteral("%"));
    auto* delegate
        = qobject_cast<FontStyledItemDelegate*>(child<QListView>(dialog, "mainlist")->itemDelegate());
    ASSERT_TRUE(delegate);
    // The scale is 1 plus the percentage: 10 gives 1.10 and 55 gives 1.55.
    EXPECT_DOUBLE_EQ(delegate->scale, 1.1);
    // The step down from 99 to 25 shows that the scale is computed from the value and does not
    // build up.
    for (const auto& [value, expected] : std::initializer_list<std::pair<int, double>> {
             { 10, 1.10 }, { 55, 1.55 }, { 99, 1.99 }, { 25, 1.25 } }) {
        scale->setValue(value);
        EXPECT_NEAR(delegate->scale, expected, 1e-9) << value;
    }
    // Typed key by key so that the line edit's own signals carry the text to the filter. The mixed
    // case and the space belong to the test: Liberation Sans and Serif match, Mono does not.
    QTest::keyClicks(child<QLineEdit>(dialog, "leSearch"), QStringLiteral("LIBERATION s"));
    QStringList shown;
    for (int row = 0; row < dialog->proxy->rowCount(); ++row)
        shown << dialog->proxy->index(row, 0).data().toString();
    // Built from the whole model without a category check, which is right only because no font is
    // hidden in this test.
    QStringList expected;
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->item(row)->text().contains(QStringLiteral("liberation s"), Qt::CaseInsensitive))
            expected << model->item(row)->text();
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(expected.contains(QStringLiteral("Liberation Serif")));
    EXPECT_FALSE(expected.contains(QStringLiteral("Liberation Mono")));
}

TEST_F(FontManager, ClosingStoresTheListsWhicheverWay)
{
    rebuild();
    // Escape reaches the dialog as a key press and close() as a close event, so both ways out are
    // tried.
    for (bool escape : { true, false }) {
        // Removes the favorite of the previous pass. If it stayed, the toggle below would take the
        // mark away instead of setting it.
        prefs.FontFavorites.clear();
        rebuild();
        open();
        showCategory(0);
        dialog->on_favoriteToggled(rowOfName(QStringLiteral("Liberation Serif")));
        dialog->on_activeToggled(rowOfName(QStringLiteral("DejaVu Serif")));
        // The toggles so far have touched the model's flags only; closing is what writes the
        // lists.
        EXPECT_TRUE(prefs.FontFavorites.isEmpty());
        if (escape)
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        else
            dialog->close();
        EXPECT_EQ(names(prefs.FontFavorites), QStringList { QStringLiteral("Liberation Serif") }) << escape;
        EXPECT_EQ(names(prefs.FontsHidden), QStringList { QStringLiteral("DejaVu Serif") });
        // Undoes the hiding for the next pass, where the toggle would otherwise reactivate the
        // font. The list must be stored too, because rebuild() reads the hidden fonts from the
        // preferences again.
        model->toggleFlag(model->index(rowOf(QStringLiteral("DejaVu Serif")), 0), KXFont::Hidden);
        model->storeFontLists();
    }
}

TEST_F(FontManager, TheComboBoxOpensItFromItsContextMenuAndRefreshesAfter)
{
    rebuild();
    QKXFontComboBox box;
    box.setCurrentFont(QStringLiteral("DejaVu Sans"));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), box.mapToGlobal(QPoint(5, 5)));
    // sendEvent() returns only after the handler has run, so the menu has to be shown without an
    // event loop of its own or the test would wait here.
    QApplication::sendEvent(&box, &event);
    QMenu* menu = nullptr;
    // A popup menu is a window of its own, so it is looked for among the visible top-level
    // widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
    ASSERT_TRUE(menu);
    QAction* entry = menu->findChild<QAction*>(QStringLiteral("actOpenFontManager"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->text(), QStringLiteral("Open Font Manager..."));
    EXPECT_FALSE(entry->isCheckable());
    menu->close();

    bool wasModal = false;
    // The zero timer fires once an event loop runs, which is the modal loop inside
    // openFontManager(). The references stay valid because that call returns only after the dialog
    // has closed. A failing ASSERT leaves just the lambda, and wasModal reports to the test
    // whether the dialog was found.
    QTimer::singleShot(0, [&] {
        auto* manager = qobject_cast<FontManagerDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(manager);
        wasModal = true;
        child<QListWidget>(manager, "sidebarlist")->setCurrentRow(0);
        const QModelIndexList found = manager->proxy->match(manager->proxy->index(0, 0), Qt::DisplayRole,
            QStringLiteral("Liberation Mono"), 1, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty());
        manager->on_favoriteToggled(found.first());
        // Ends the modal loop and stores the new favorite, so that the combo box can be checked
        // afterwards.
        manager->reject();
    });
    box.openFontManager();
    EXPECT_TRUE(wasModal);
    // The refreshed box starts with the heading and the new favorite. The current font is kept
    // although the rows below have moved.
    EXPECT_EQ(box.itemText(0), QStringLiteral("Favorite"));
    EXPECT_EQ(box.itemText(1), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(box.currentText(), QStringLiteral("DejaVu Sans"));
}

class FontRows : public FontSandbox
{
protected:
    // Paints one row of 400 by 64 pixels on white. The highlight gets a fixed color so that pixels
    // can be compared exactly, whatever palette the platform has.
    QImage paintRow(const QModelIndex& index, bool selected)
    {
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 400, 64);
        option.font = QApplication::font();
        option.palette = QApplication::palette();
        option.palette.setColor(QPalette::Highlight, QColor(10, 120, 200));
        if (selected) option.state |= QStyle::State_Selected;
        QImage image(400, 64, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        delegate.paint(&painter, option, index);
        return image;
    }
    // Counts the pixels that are not pure white. Both ends are included because QRect::right() is
    // the last column inside: x 350 with width 50 covers 350 to 399.
    static int inkIn(const QImage& image, const QRect& rect)
    {
        int n = 0;
        for (int x = rect.left(); x <= rect.right(); ++x)
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                if (image.pixelColor(x, y) != QColor(Qt::white)) ++n;
        return n;
    }
    FontStyledItemDelegate delegate;
};

TEST_F(FontRows, HighlightLeavesTheTogglesAndUnknownFontsHaveNone)
{
    prefs.FontFavorites = { Pref(QStringLiteral("DejaVu Sans")) };
    rebuild();
    const QModelIndex known = model->index(rowOf(QStringLiteral("DejaVu Sans")), 0);
    const QImage selected = paintRow(known, true);
    // The highlight ends at x 349 and leaves the right 50 of the 400 pixels to the star and the
    // dot.
    EXPECT_EQ(selected.pixelColor(349, 2), QColor(10, 120, 200));
    EXPECT_EQ(selected.pixelColor(350, 2), QColor(Qt::white));
    EXPECT_GT(inkIn(selected, FontStyledItemDelegate::starRect(QRect(0, 0, 400, 64))), 0);
    EXPECT_GT(inkIn(selected, FontStyledItemDelegate::dotRect(QRect(0, 0, 400, 64))), 0);

    // A row the registry does not know: no toggles, and clicks there are not taken.
    QStandardItemModel other;
    other.appendRow(new QStandardItem(QStringLiteral("Not Installed")));
    const QImage unknown = paintRow(other.index(0, 0), false);
    EXPECT_EQ(inkIn(unknown, QRect(350, 0, 50, 64)), 0);
    QSignalSpy favourite(&delegate, &FontStyledItemDelegate::favoriteToggled);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 400, 64);
    // The row starts at (0, 0), so the star's center serves directly as the event's position.
    QMouseEvent press(QEvent::MouseButtonPress, FontStyledItemDelegate::starRect(option.rect).center(),
        QPointF(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(delegate.editorEvent(&press, &other, option, other.index(0, 0)));
    // The same press is taken on a known row. The spy saw both calls, so a count of 1 also proves
    // that the refused one emitted nothing.
    EXPECT_TRUE(delegate.editorEvent(&press, model, option, known));
    EXPECT_EQ(favourite.count(), 1);
}

TEST_F(FontRows, SymbolFontsAndRowHeights)
{
    // A QFont keeps the requested family name even if no such font is installed, so the table can
    // list fonts the machine lacks.
    const struct
    {
        const char* family;
        bool symbol;
    } cases[] = { { "Wingdings", true }, { "Webdings 2", true }, { "Symbol", true },
        { "ITC Zapf Dingbats", true }, { "Marlett", true }, { "MT Extra", true }, { "Bamini", false },
        { "TAM Bamini Plain", false }, { "DejaVu Sans", false } };
    for (const auto& c : cases)
        EXPECT_EQ(IsSymbolFont(QFont(QString::fromLatin1(c.family))), c.symbol) << c.family;

    QStandardItemModel rows;
    rows.appendRow(new QStandardItem(QStringLiteral("x")));
    QStyleOptionViewItem option;
    // 64 pixels is the least height, however small the font; only a large one such as 40 points
    // makes the row grow.
    for (int points : { 4, 9, 30 }) {
        option.font = QApplication::font();
        option.font.setPointSize(points);
        EXPECT_GE(delegate.sizeHint(option, rows.index(0, 0)).height(), 64) << points;
    }
    option.font.setPointSize(40);
    EXPECT_GT(delegate.sizeHint(option, rows.index(0, 0)).height(), 64);
}

} // namespace
