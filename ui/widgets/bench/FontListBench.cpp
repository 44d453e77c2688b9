/*
 * Measures how long the font delegate takes to paint one screenful of rows, for the font manager's
 * list and for the popup of a large combo box. Both benchmarks fill the shared registry through
 * fixtureModel, paint into an off-screen image and move on by a screenful per iteration, wrapping
 * at the end of the model.
 */
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "shapes/tests/ShxTestFont.h"
#include "shapes/text/FontRegistry.h"
#include "ui/widgets/UiWidgetsResources.h"
#include "ui/widgets/fonts/FontStandardItemModel.h"
#include "ui/widgets/fonts/FontStyledItemDelegate.h"
#include "ui/widgets/fonts/QKXFontComboBox.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The preferences and a registry of count fixture SHX
// fonts besides the machine's families, made afresh for each count.
FontStandardItemModel* fixtureModel(int count)
{
    // Static because theApp keeps a pointer to it across all benchmark runs.
    static Preferences prefs;
    static const bool ready = [] {
        InitUiWidgetsResources();
        theApp.preferences = &prefs;
        return true;
    }();
    (void)ready;
    FontRegistry& registry = FontRegistry::Instance();
    // The registry is shared and the framework may call a benchmark function several times, so the
    // fixtures of the previous call must go first.
    registry.removeShxFonts();
    TextFormat format;
    format.Load(ShxFontBuilder::Basic().Shapes());
    for (int i = 0; i < count; ++i) {
        KXFont f;
        f.flags = KXFont::Shx;
        // Padded to four digits, as in "fixture-0007", so that the names sort in numeric order.
        f.name = QStringLiteral("fixture-%1").arg(i, 4, 10, QLatin1Char('0'));
        f.description = f.name;
        f.format = format;
        registry.addFont(f);
    }
    FontStandardItemModel* model = FontStandardItemModel::shared();
    model->on_fontDatabaseChanged();
    return model;
}

// One screenful of the font manager's list (12 rows of 64 pixels), a
// screenful further at each run; the caches are warm after the first pass.
void BM_FontManagerScreenful(benchmark::State& state)
{
    FontStandardItemModel* model = fixtureModel(500);
    FontStyledItemDelegate delegate;
    QImage image(600, 12 * 64, QImage::Format_ARGB32_Premultiplied);
    QStyleOptionViewItem option;
    option.font = QApplication::font();
    option.palette = QApplication::palette();
    const auto paintFrom = [&](int first) {
        image.fill(Qt::white);
        QPainter painter(&image);
        for (int i = 0; i < 12; ++i) {
            option.rect = QRect(0, i * 64, 600, 64);
            delegate.paint(&painter, option, model->index((first + i) % model->rowCount(), 0));
        }
    };
    // An untimed pass over all rows, so that the loop below measures painting with warm caches.
    for (int first = 0; first < model->rowCount(); first += 12)
        paintFrom(first);
    int first = 0;
    for (auto _ : state) {
        paintFrom(first);
        // Wraps without restarting at row 0: with 510 rows, 504 is followed by 6.
        first = (first + 12) % model->rowCount();
    }
    // Only a text in the report; nothing here compares the time with it.
    state.SetLabel("budget 16 ms a screenful");
}
BENCHMARK(BM_FontManagerScreenful)->Unit(benchmark::kMillisecond);

// The popup of a combo box of more than 4000 rows: 20 rows a screenful.
void BM_LargeComboScreenful(benchmark::State& state)
{
    fixtureModel(4200);
    QKXFontComboBox box;
    box._q_updateModel();
    QImage image(400, 20 * 24, QImage::Format_ARGB32_Premultiplied);
    QStyleOptionViewItem option;
    option.font = box.font();
    option.palette = box.palette();
    int first = 1;
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        for (int i = 0; i < 20; ++i) {
            option.rect = QRect(0, i * 24, 400, 24);
            box.itemDelegate()->paint(&painter, option, box.model()->index((first + i) % box.count(), 0));
        }
        first = (first + 20) % box.count();
    }
    // Reported because the machine's own font families add to the 4200 fixtures.
    state.counters["rows"] = box.count();
}
BENCHMARK(BM_LargeComboScreenful)->Unit(benchmark::kMillisecond);

} // namespace
