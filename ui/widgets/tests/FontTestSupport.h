/*
 * Gives the font tests a known set of fonts and a fixture around the program's registry and shared
 * model. Both outlive a test, so SHX fonts are removed before and after it, while the system
 * families stay loaded for the whole run.
 */
#pragma once

#include "WidgetsTestSupport.h"

#include "shapes/tests/ShxTestFont.h"
#include "shapes/text/FontRegistry.h"
#include "shapes/text/TextFormat.h"
#include "ui/widgets/fonts/FontStandardItemModel.h"

#include <QFontDatabase>
#include <QStringList>

// The families the font tests add from Debian's font packages, so that
// they never depend on what else the machine has installed.
inline const QStringList& TestFamilies()
{
    // Loaded once, on the first call, which needs a running Qt application. A missing file adds no
    // family, and SetUp() then stops on the count.
    static const QStringList families = [] {
        QStringList out;
        for (const char* file : { "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                 "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                 "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
                 "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                 "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf" }) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
            out += QFontDatabase::applicationFontFamilies(id);
        }
        out.removeDuplicates();
        return out;
    }();
    return families;
}

// An SHX font of the shapes the SHX tests build.
inline KXFont TestShxFont(const QString& name)
{
    KXFont f;
    f.flags = KXFont::Shx;
    f.name = name;
    f.description = name;
    // The metrics are computed from the loaded shapes, so loading comes first.
    f.format.Load(ShxFontBuilder::Basic().Shapes());
    f.format.ComputeMetrics();
    return f;
}

// Without flags the entry means a system font.
inline PreferenceFont Pref(const QString& name, int flags = 0)
{
    return { flags, name };
}

// The program's registry and the shared font model over a sandbox's
// preferences; SHX fonts are the test's own.
class FontSandbox : public WidgetsSandbox
{
protected:
    void SetUp() override
    {
        WidgetsSandbox::SetUp();
        ASSERT_GE(TestFamilies().size(), 5);
        registry().removeShxFonts();
        model = FontStandardItemModel::shared();
    }
    void TearDown() override
    {
        // Removal and rebuild come before the base class ends the sandbox, so the shared model
        // keeps no row of this test's SHX fonts.
        registry().removeShxFonts();
        rebuild();
        WidgetsSandbox::TearDown();
    }
    static FontRegistry& registry() { return FontRegistry::Instance(); }
    void addShx(const QString& name) { registry().addFont(TestShxFont(name)); }
    // Calls the slot directly; added fonts and changed preferences are in the model when it
    // returns.
    void rebuild() { model->on_fontDatabaseChanged(); }
    // Gives -1 if no font has this name and kind.
    int rowOf(const QString& name, int flags = 0) const
    {
        KXFont f;
        f.name = name;
        f.flags = flags;
        return model->indexOf(f).row();
    }
    // The font must be in the model, as there is no item for row -1.
    int flagsOf(const QString& name, int kind = 0) const
    {
        return model->item(rowOf(name, kind))->data(FontStandardItemModel::FlagsRole).toInt();
    }
    static QStringList names(const QList<PreferenceFont>& list)
    {
        QStringList out;
        for (const PreferenceFont& f : list)
            out << f.name;
        return out;
    }
    static QStringList names(const QList<KXFont>& list)
    {
        QStringList out;
        for (const KXFont& f : list)
            out << f.name;
        return out;
    }

    // The shared instance, not owned by the fixture.
    FontStandardItemModel* model = nullptr;
};
