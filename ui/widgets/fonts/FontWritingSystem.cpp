/*
 * Chooses the script in which a font family is previewed and recognises symbol fonts.
 * WritingSystemForFont() weighs the scripts the font database lists for the family against the one
 * WritingSystemFromLocale() derives from the user's language. CachedWritingSystem() keeps its
 * answers in a table behind a mutex. IsSymbolFont() stands apart and judges by name first, then by
 * the database.
 */
#include "ui/widgets/fonts/FontWritingSystem.h"

#include <QFont>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>

using WS = QFontDatabase::WritingSystem;

QFontDatabase::WritingSystem WritingSystemForFont(const QString& family, bool* hasLatin)
{
    QList<WS> systems = QFontDatabase::writingSystems(family);
    // Taken before Latin is removed from the list below, and reported before the first return, so
    // hasLatin is set on every path.
    bool latin = systems.contains(QFontDatabase::Latin);
    if (hasLatin) *hasLatin = latin;
    // Japanese is tested ahead of the locale: such a family previews in Japanese even on a Chinese
    // system.
    if (systems.contains(QFontDatabase::Japanese)) return QFontDatabase::Japanese;

    // Latin and Vietnamese do not count as a script of their own. A family with nothing else ends
    // as Any, and a Latin locale finds no match below.
    systems.removeAll(QFontDatabase::Vietnamese);
    systems.removeAll(QFontDatabase::Latin);
    if (systems.isEmpty()) return QFontDatabase::Any;

    const WS system = WritingSystemFromLocale();
    if (systems.contains(system)) return system;
    // A Chinese user gets the other Chinese script when the family lacks the preferred one, before
    // the general rules apply.
    if (system == QFontDatabase::TraditionalChinese && systems.contains(QFontDatabase::SimplifiedChinese))
        return QFontDatabase::SimplifiedChinese;
    if (system == QFontDatabase::SimplifiedChinese && systems.contains(QFontDatabase::TraditionalChinese))
        return QFontDatabase::TraditionalChinese;

    const WS last = systems.last();
    // A family without Latin has no better choice than its last script.
    if (!latin) return last;
    const qsizetype n = systems.size();
    // The comparisons rely on the order of Qt's enumeration. Beside Latin, Thai alone gives Thai;
    // Greek, Cyrillic and Simplified Chinese are three with a Chinese one last, so Chinese wins;
    // Greek, Cyrillic, Hebrew and Arabic are four ending in Arabic, which fits no rule and gives
    // Any.
    if ((n == 1 && last > QFontDatabase::Cyrillic)
        || (n <= 2 && last > QFontDatabase::Armenian && last < QFontDatabase::Vietnamese)
        || (n <= 5 && last >= QFontDatabase::SimplifiedChinese && last <= QFontDatabase::Korean))
        return last;
    return QFontDatabase::Any;
}

QFontDatabase::WritingSystem CachedWritingSystem(const QString& family, bool* hasLatin)
{
    static QMutex mutex;
    static QHash<QString, QPair<WS, bool>> cache;
    // Held through the lookup in the font database too, so two threads cannot compute the same
    // family twice.
    const QMutexLocker locker(&mutex);
    auto it = cache.find(family);
    if (it == cache.end()) {
        // The flag is always computed and stored, even if this caller passed null, because a later
        // caller may ask for it.
        bool latin = false;
        const WS system = WritingSystemForFont(family, &latin);
        it = cache.insert(family, { system, latin });
    }
    if (hasLatin) *hasLatin = it->second;
    return it->first;
}

QFontDatabase::WritingSystem WritingSystemFromLocale()
{
    const QStringList languages = QLocale::system().uiLanguages();
    const QLocale locale = languages.isEmpty() ? QLocale::system() : QLocale(languages.first());
    // The script decides, not the language, since one language can be written in several: Chinese
    // splits into simplified and traditional here. Scripts without a case give Any.
    switch (locale.script()) {
    case QLocale::ArabicScript:
        return QFontDatabase::Arabic;
    case QLocale::ArmenianScript:
        return QFontDatabase::Armenian;
    case QLocale::BanglaScript:
        return QFontDatabase::Bengali;
    case QLocale::CyrillicScript:
        return QFontDatabase::Cyrillic;
    case QLocale::DevanagariScript:
        return QFontDatabase::Devanagari;
    case QLocale::GeorgianScript:
        return QFontDatabase::Georgian;
    case QLocale::GreekScript:
        return QFontDatabase::Greek;
    case QLocale::GujaratiScript:
        return QFontDatabase::Gujarati;
    case QLocale::GurmukhiScript:
        return QFontDatabase::Gurmukhi;
    case QLocale::HebrewScript:
        return QFontDatabase::Hebrew;
    case QLocale::JapaneseScript:
        return QFontDatabase::Japanese;
    case QLocale::KannadaScript:
        return QFontDatabase::Kannada;
    case QLocale::KhmerScript:
        return QFontDatabase::Khmer;
    case QLocale::KoreanScript:
        return QFontDatabase::Korean;
    case QLocale::LaoScript:
        return QFontDatabase::Lao;
    case QLocale::LatinScript:
        return QFontDatabase::Latin;
    case QLocale::MalayalamScript:
        return QFontDatabase::Malayalam;
    case QLocale::MyanmarScript:
        return QFontDatabase::Myanmar;
    case QLocale::NkoScript:
        return QFontDatabase::Nko;
    case QLocale::OdiaScript:
        return QFontDatabase::Oriya;
    case QLocale::OghamScript:
        return QFontDatabase::Ogham;
    case QLocale::RunicScript:
        return QFontDatabase::Runic;
    case QLocale::SimplifiedHanScript:
        return QFontDatabase::SimplifiedChinese;
    case QLocale::SinhalaScript:
        return QFontDatabase::Sinhala;
    case QLocale::SyriacScript:
        return QFontDatabase::Syriac;
    case QLocale::TamilScript:
        return QFontDatabase::Tamil;
    case QLocale::TeluguScript:
        return QFontDatabase::Telugu;
    case QLocale::ThaanaScript:
        return QFontDatabase::Thaana;
    case QLocale::ThaiScript:
        return QFontDatabase::Thai;
    case QLocale::TibetanScript:
        return QFontDatabase::Tibetan;
    case QLocale::TraditionalHanScript:
        return QFontDatabase::TraditionalChinese;
    default:
        return QFontDatabase::Any;
    }
}

bool IsSymbolFont(const QFont& font)
{
    // The last entry is one text, comma included: a family merely named
    // "bamini" is an ordinary Tamil font.
    static const char* const names[]
        = { "wingdings", "webdings", "symbol", "dingbats", "marlett", "mt extra", "zapf dingbats,bamini" };
    const QString family = font.family().toLower();
    // A match anywhere in the lower-cased name is enough, so "Wingdings 2" counts as well.
    for (const char* name : names)
        if (family.contains(QLatin1String(name))) return true;
    const QList<WS> systems = QFontDatabase::writingSystems(font.family());
    // Symbol must be the sole writing system; a family that also lists Latin is not caught by this
    // test.
    return systems.size() == 1 && systems.first() == QFontDatabase::Symbol;
}
