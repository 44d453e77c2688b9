/*
 * Checks the font combo box against the registry, the stored preferences and the model behind its
 * list. rebuild() fills the list with the optional favourite and recent sections and then all
 * fonts, with a header row on top of each section. Headers are ordinary rows by index, so
 * selection, keys and the wheel must step over them or fall back to the last accepted row. Signal
 * spies count the font changes along the way. The last two tests paint single rows through the
 * delegate into an image and compare pixels.
 */
#include "FontTestSupport.h"

#include "ui/widgets/fonts/QKXFontComboBox.h"
#include "ui/widgets/fonts/QKXFontFamilyDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QWheelEvent>

namespace {

class FontCombo : public FontSandbox
{
protected:
    // The texts of the list from top to bottom, headers included.
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // Favourites DejaVu Sans and Liberation Mono, recent DejaVu Serif and Liberation Serif.
    void withSections()
    {
        prefs.FontFavorites
            = { Pref(QStringLiteral("DejaVu Sans")), Pref(QStringLiteral("Liberation Mono")) };
        prefs.FontRecents
            = { Pref(QStringLiteral("DejaVu Serif")), Pref(QStringLiteral("Liberation Serif")) };
        // The preferences are filled in first, so that the rebuilt list already contains both
        // sections.
        rebuild();
    }
    // An angle of 120 is one notch of a usual wheel. sendEvent() delivers the event before it
    // returns, so the index can be checked straight afterwards.
    void wheel(int dy, bool inverted)
    {
        QWheelEvent event(QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, dy),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, inverted);
        QApplication::sendEvent(box.get(), &event);
    }
    // Created together with the fixture, before SetUp() runs. The list is therefore filled by a
    // later rebuild() while the box already exists.
    std::unique_ptr<QKXFontComboBox> box = std::make_unique<QKXFontComboBox>();
};

TEST_F(FontCombo, ListHasTheSectionsOfTheModelUnderHeaders)
{
    rebuild();
    // One row per font and the single header, as there are no favourites or recent fonts yet.
    ASSERT_EQ(box->count(), registry().count() + 1);
    EXPECT_EQ(box->itemText(0), QStringLiteral("All Fonts"));
    EXPECT_TRUE(box->isHeaderRow(0));
    EXPECT_EQ(box->itemText(1), registry().fontAt(0).name);
    EXPECT_EQ(box->itemData(1, Qt::ToolTipRole).toString(), registry().fontAt(0).description);

    withSections();
    const QStringList expectedHead { QStringLiteral("Favorite"), QStringLiteral("DejaVu Sans"),
        QStringLiteral("Liberation Mono"), QStringLiteral("Recent"), QStringLiteral("DejaVu Serif"),
        QStringLiteral("Liberation Serif"), QStringLiteral("All Fonts") };
    EXPECT_EQ(rows().mid(0, 7), expectedHead);
    // Seven extra rows: three headers, two favourites and two recent fonts. Those four fonts
    // appear again under "All Fonts".
    EXPECT_EQ(box->count(), registry().count() + 7);
    for (int row : { 0, 3, 6 })
        EXPECT_TRUE(box->isHeaderRow(row));
    // Only the "All Fonts" rows carry tooltips.
    EXPECT_TRUE(box->itemData(1, Qt::ToolTipRole).isNull());

    // The current font is selected by name, a favourite before its "All Fonts" row.
    box->setCurrentFont(QStringLiteral("liberation mono"));
    EXPECT_EQ(box->currentIndex(), 2);
    box->setCurrentFont(QStringLiteral("DejaVu Serif"));
    // The font is also in row 4 under "Recent", but the selection passes over that one and lands
    // below the "All Fonts" header in row 6.
    EXPECT_GT(box->currentIndex(), 6);
    EXPECT_EQ(box->currentText(), QStringLiteral("DejaVu Serif"));

    QSignalSpy popup(box.get(), &QKXFontComboBox::popupStateChanged);
    box->show();
    box->showPopup();
    EXPECT_TRUE(box->view()->isVisible());
    savePicture(box->view()->window(), "FontComboPopup.png");
    box->hidePopup();
    ASSERT_EQ(popup.count(), 2);
    EXPECT_TRUE(popup.at(0).first().toBool());
    EXPECT_FALSE(popup.at(1).first().toBool());
}

TEST_F(FontCombo, HeadersAndUnknownRowsFallBackToTheLastAcceptedRow)
{
    // Added before the rebuild inside withSections(), so that the font gets a row of its own.
    addShx(QStringLiteral("ghost"));
    withSections();
    box->setCurrentFont(QStringLiteral("Liberation Mono"));
    ASSERT_EQ(box->currentIndex(), 2);
    // The spy starts after the first selection, so it counts just the two fallbacks below.
    QSignalSpy changed(box.get(), &QKXFontComboBox::currentKXFontChanged);

    box->setCurrentIndex(3); // a click on the "Recent" header
    EXPECT_EQ(box->currentIndex(), 2);
    // Falling back is announced too, with the font that was kept.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last().first().value<KXFont>().name, QStringLiteral("Liberation Mono"));

    // A row whose font the registry forgot is not accepted either.
    const int ghost = box->findText(QStringLiteral("ghost"));
    ASSERT_GT(ghost, 0);
    // The registry drops the font but the list is not rebuilt, so the row is still there to be
    // chosen.
    registry().removeShxFonts();
    box->setCurrentIndex(ghost);
    EXPECT_EQ(box->currentIndex(), 2);
    EXPECT_EQ(box->currentFont().name, QStringLiteral("Liberation Mono"));
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(FontCombo, KeysAndWheelStepOverHeaders)
{
    withSections();
    box->setCurrentFont(QStringLiteral("Liberation Mono")); // the last favourite, row 2
    QTest::keyClick(box.get(), Qt::Key_Down);
    // Row 3 is the "Recent" header, so one key press goes from 2 to 4, and the way up goes from 4
    // back to 2.
    EXPECT_EQ(box->currentIndex(), 4);
    EXPECT_EQ(box->currentFont().name, QStringLiteral("DejaVu Serif"));
    QTest::keyClick(box.get(), Qt::Key_Up);
    EXPECT_EQ(box->currentIndex(), 2);

    box->setCurrentFont(QStringLiteral("DejaVu Sans")); // row 1
    QSignalSpy changed(box.get(), &QKXFontComboBox::currentKXFontChanged);
    QTest::keyClick(box.get(), Qt::Key_Up);
    // Above row 1 there is nothing but the header in row 0, so the selection stays and no change
    // is announced.
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(changed.count(), 0);

    // A positive angle moves up the list, from 2 to 1, and a negative one down. The inverted flag
    // swaps the two, so 120 then moves from 1 to 2.
    const struct
    {
        int dy;
        bool inverted;
        int from;
        int to;
    } cases[] = { { 120, false, 2, 1 }, { -120, false, 1, 2 }, { 120, true, 1, 2 }, { -120, true, 2, 1 } };
    for (const auto& c : cases) {
        box->setCurrentIndex(c.from);
        wheel(c.dy, c.inverted);
        EXPECT_EQ(box->currentIndex(), c.to) << c.dy << " " << c.inverted;
    }
}

TEST_F(FontCombo, SettingTheFontByNameOrValue)
{
    rebuild();
    QSignalSpy changed(box.get(), &QKXFontComboBox::currentKXFontChanged);
    box->setCurrentFont(QStringLiteral("No Such Font"));
    // An unknown name selects the first font of the registry. Its row is 1, since row 0 is the
    // header, and the choice is announced once.
    EXPECT_EQ(box->currentFont(), registry().fontAt(0));
    EXPECT_EQ(box->currentIndex(), 1);
    ASSERT_EQ(changed.count(), 1);

    // Setting the font that is already current announces nothing, so the count is still 1 after
    // both calls.
    box->setCurrentFont(registry().fontAt(0));
    box->setCurrentFont(KXFont()); // the default font is no choice
    EXPECT_EQ(changed.count(), 1);
    box->setCurrentFont(QStringLiteral("dejavu serif"));
    EXPECT_EQ(box->currentFont().name, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(changed.count(), 2);

    // A typed name left without choosing a row is put back.
    box->lineEdit()->setText(QStringLiteral("Liberat"));
    // setText() does not send this signal itself, so leaving the field is played by hand.
    emit box->lineEdit()->editingFinished();
    EXPECT_EQ(box->lineEdit()->text(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(box->currentFont().name, QStringLiteral("DejaVu Serif"));

    // A new recent font rebuilds the list and keeps the current font selected.
    KXFont mono;
    // The name alone is enough here to identify the font to the model.
    mono.name = QStringLiteral("Liberation Mono");
    model->addRecentFont(mono);
    EXPECT_EQ(box->itemText(0), QStringLiteral("Recent"));
    EXPECT_EQ(box->currentText(), QStringLiteral("DejaVu Serif"));
}

TEST_F(FontCombo, HiddenRowsAreDarkRedOnTheButtonBackground)
{
    prefs.SetFontsHidden({ Pref(QStringLiteral("Liberation Sans")) });
    rebuild();
    const int row = box->findText(QStringLiteral("Liberation Sans"));
    ASSERT_GT(row, 0);
    QStyleOptionViewItem option;
    option.initFrom(box->view());
    option.rect = QRect(0, 0, 300, 30);
    option.font = box->font();
    QPalette palette = option.palette;
    // An unusual colour is set, so that finding it in the picture shows the background came from
    // the Button role and not from the white fill.
    palette.setColor(QPalette::Button, QColor(200, 220, 240));
    option.palette = palette;
    QImage image(300, 30, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        box->itemDelegate()->paint(&painter, option, box->model()->index(row, 0));
    }
    // The last column near the top edge lies clear of the font's name, so it shows the plain
    // background.
    EXPECT_EQ(image.pixelColor(299, 1), QColor(200, 220, 240));
    int darkRed = 0;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            // The limits keep solid strokes and drop blended edges. A pixel mixed half and half
            // with the background has a green of at least 110 and is not counted.
            if (c.red() > 90 && c.green() < 60 && c.blue() < 60) ++darkRed;
        }
    EXPECT_GT(darkRed, 10);

    // Selected, the row is drawn in the highlight colours instead.
    option.state |= QStyle::State_Selected;
    // Wiped first, so that nothing of the first painting can be mistaken for the second.
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        box->itemDelegate()->paint(&painter, option, box->model()->index(row, 0));
    }
    EXPECT_EQ(image.pixelColor(299, 1), option.palette.color(QPalette::Highlight));
}

TEST_F(FontCombo, ALargeListDrawsEveryNameInTheInterfaceFont)
{
    rebuild();
    // The interface font is a different face from that of the row under test, so the two ways of
    // drawing the name give different pictures.
    box->setFont(QFont(QStringLiteral("DejaVu Sans")));
    const int row = box->findText(QStringLiteral("Liberation Mono"));
    ASSERT_GT(row, 0);
    const auto picture = [this, row] {
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 400, 30);
        option.font = box->font();
        option.palette = box->palette();
        QImage image(400, 30, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        box->itemDelegate()->paint(&painter, option, box->model()->index(row, 0));
        return image;
    };
    const QImage small = picture();
    // The rows are added until the count equals the limit, which is the smallest list that counts
    // as large. The row under test keeps its index, as the fillers go to the end.
    while (box->count() < QKXFontFamilyDelegate::OwnTypefaceLimit)
        box->addItem(QStringLiteral("filler"), 0);
    const QImage large = picture();
    EXPECT_NE(large, small); // the small list shows the name in its own face
    FontRegistry* saved = TheFontRegistry;
    TheFontRegistry = nullptr; // and the large one never asks the registry
    EXPECT_EQ(picture(), large);
    // The pointer is global, so it is put back before the fixture is taken down.
    TheFontRegistry = saved;
}

} // namespace
