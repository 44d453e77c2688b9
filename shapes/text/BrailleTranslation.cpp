/*
 * Turns text into Unicode Braille cells with liblouis and manages the tables for it. A fixed list
 * supplies the names to show and the default table per language; it does not tell whether a file
 * is installed. That is checked when a name is resolved against the tables folder, which happens
 * at the start of each translation. The folder has its own read-write lock, while the calls into
 * liblouis run one at a time under a shared mutex.
 */
#include "shapes/text/BrailleTranslation.h"

#include "core/StartupObjects.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QReadWriteLock>
#include <algorithm>
#include <liblouis/liblouis.h>
#include <vector>

namespace {

struct TableRow
{
    const char* file;
    const char* name;
    // Language codes separated by spaces, for which this row is the default. An empty string means
    // the table can be listed but is never picked as a default.
    const char* languages;
};

// The names are only marked for translation here and are looked up when the list is requested. The
// context must stay the same as the one used in BrailleTableList, or the translations are not
// found.
const TableRow Tables[] = {
    { "ar-ar-g2.ctb", QT_TRANSLATE_NOOP("BrailleTranslator", "Arabic, contracted"), "ar" },
    { "ar.tbl", QT_TRANSLATE_NOOP("BrailleTranslator", "Arabic, uncontracted"), "" },
    { "zhcn-cbs.ctb", QT_TRANSLATE_NOOP("BrailleTranslator", "Chinese (simplified), common braille"),
        "zh-cn" },
    { "zhcn-g1.ctb",
        QT_TRANSLATE_NOOP("BrailleTranslator", "Chinese (simplified), current braille with tones"), "" },
    { "zh-tw.ctb", QT_TRANSLATE_NOOP("BrailleTranslator", "Chinese (traditional), bopomofo"), "zh-tw" },
    { "cs.tbl", QT_TRANSLATE_NOOP("BrailleTranslator", "Czech"), "cs" },
    { "da-dk-g26.ctb", QT_TRANSLATE_NOOP("BrailleTranslator", "Danish, contracted"), "da" },
    { "da-dk-g16.ctb", QT_TRANSLATE_NOOP("BrailleTranslator", "Danish, uncontracted"), "" },
    { "nl-NL-g0.utb", QT_TRANSLATE_NOOP("BrailleTranslator", "Dutch"), "nl" },
    { "en-ueb-g2.ctb", QT_TRANSLATE_NOOP("BrailleTranslator", "English (UEB), contracted"), "en" },
    { "en-ueb-g1.ctb", QT_TRANSLATE_NOOP("BrailleTranslator", "English (UEB), uncontracted"), "" },
    { "fi.utb", QT_TRANSLATE_NOOP("BrailleTranslator", "Finnish"), "fi" },
    { "fr-bfu-g2.ctb", QT_TRANSLATE_NOOP("BrailleTranslator", "French, contracted"), "fr" },
    { "fr-bfu-comp6.utb", QT_TRANSLATE_NOOP("BrailleTranslator", "French, uncontracted"), "" },
    { "de-g2.ctb", QT_TRANSLATE_NOOP("BrailleTranslator", "German, contracted"), "de" },
    { "de-g0.utb", QT_TRANSLATE_NOOP("BrailleTranslator", "German, uncontracted"), "" },
    { "el.ctb", QT_TRANSLATE_NOOP("BrailleTranslator", "Greek"), "el" },
    { "hu-hu-g2.ctb", QT_TRANSLATE_NOOP("BrailleTranslator", "Hungarian, contracted"), "hu" },
    { "hu-hu-g1.ctb", QT_TRANSLATE_NOOP("BrailleTranslator", "Hungarian, uncontracted"), "" },
    { "it-it-comp6.utb", QT_TRANSLATE_NOOP("BrailleTranslator", "Italian"), "it" },
    { "ko-2006-g2.ctb", QT_TRANSLATE_NOOP("BrailleTranslator", "Korean, contracted"), "ko" },
    { "ko-2006-g1.ctb", QT_TRANSLATE_NOOP("BrailleTranslator", "Korean, uncontracted"), "" },
    { "no-no-g3.ctb", QT_TRANSLATE_NOOP("BrailleTranslator", "Norwegian, contracted"), "no" },
    { "no-no-g0.utb", QT_TRANSLATE_NOOP("BrailleTranslator", "Norwegian, uncontracted"), "" },
    { "pl.tbl", QT_TRANSLATE_NOOP("BrailleTranslator", "Polish"), "pl" },
    { "pt.tbl", QT_TRANSLATE_NOOP("BrailleTranslator", "Portuguese, contracted"), "pt pt-br" },
    { "pt-pt-g1.utb", QT_TRANSLATE_NOOP("BrailleTranslator", "Portuguese, uncontracted"), "" },
    { "ru-ru-g1.ctb", QT_TRANSLATE_NOOP("BrailleTranslator", "Russian, contracted"), "ru" },
    { "ru-litbrl.ctb", QT_TRANSLATE_NOOP("BrailleTranslator", "Russian, uncontracted"), "" },
    { "sk-g1.ctb", QT_TRANSLATE_NOOP("BrailleTranslator", "Slovak"), "sk" },
    { "sl.tbl", QT_TRANSLATE_NOOP("BrailleTranslator", "Slovenian"), "sl" },
    { "es-g2.ctb", QT_TRANSLATE_NOOP("BrailleTranslator", "Spanish, contracted"), "es-es es-la" },
    { "es.tbl", QT_TRANSLATE_NOOP("BrailleTranslator", "Spanish, uncontracted"), "" },
    { "sv-g2.ctb", QT_TRANSLATE_NOOP("BrailleTranslator", "Swedish, contracted"), "sv" },
    { "sv-g0.utb", QT_TRANSLATE_NOOP("BrailleTranslator", "Swedish, uncontracted"), "" },
    { "th-g2.ctb", QT_TRANSLATE_NOOP("BrailleTranslator", "Thai, contracted"), "th" },
    { "th-g0.utb", QT_TRANSLATE_NOOP("BrailleTranslator", "Thai, uncontracted"), "" },
    { "tr-g2.tbl", QT_TRANSLATE_NOOP("BrailleTranslator", "Turkish, contracted (8-dot)"), "tr" },
    { "tr-g1.ctb", QT_TRANSLATE_NOOP("BrailleTranslator", "Turkish, uncontracted"), "" },
    { "uk.utb", QT_TRANSLATE_NOOP("BrailleTranslator", "Ukrainian"), "uk" },
};

constexpr const char* FallbackTable = "en-ueb-g2.ctb";

QReadWriteLock folderLock;

// Hands out a reference without locking, so callers must hold folderLock for as long as they use
// it.
QString& Folder()
{
    static QString folder = QStringLiteral("/usr/share/liblouis/tables");
    return folder;
}

// liblouis writes its complaints to standard error; they belong in the debug log.
void LogFromLiblouis(logLevels level, const char* message)
{
    if (level >= LOU_LOG_WARN) qDebug().noquote() << "liblouis:" << message;
}

} // namespace

QString BrailleTablesFolder()
{
    // The string is copied into the return value before the lock is released, so the caller's copy
    // is unaffected by a later change of folder.
    QReadLocker lock(&folderLock);
    return Folder();
}

void SetBrailleTablesFolder(const QString& folder)
{
    QWriteLocker lock(&folderLock);
    Folder() = folder;
}

// Accepts a bare file name and returns its absolute path, or an empty string if the name is
// refused or is no regular file in the folder. Two dots in a row are refused anywhere in the name,
// and a null character because the path later goes to a C function, which would stop reading
// there.
QString ResolveBrailleTable(const QString& tableFile)
{
    // liblouis reads "," as a separator of several tables, so a comma could
    // smuggle in a second, unchecked name.
    if (tableFile.isEmpty() || tableFile.contains(QLatin1Char('/')) || tableFile.contains(QLatin1Char('\\'))
        || tableFile.contains(QStringLiteral("..")) || tableFile.contains(QLatin1Char(','))
        || tableFile.contains(QChar(0)))
        return {};
    const QFileInfo info(BrailleTablesFolder() + QLatin1Char('/') + tableFile);
    if (!info.isFile()) return {};
    return info.absoluteFilePath();
}

QList<QPair<QString, QString>> BrailleTableList()
{
    QList<QPair<QString, QString>> out;
    for (const TableRow& row : Tables)
        out.append(
            { QString::fromLatin1(row.file), QCoreApplication::translate("BrailleTranslator", row.name) });
    QCollator collator;
    // The collator orders the translated names by the rules of the locale, not by character code.
    // Names that compare equal keep their order from the table.
    std::stable_sort(out.begin(), out.end(),
        [&](const auto& a, const auto& b) { return collator.compare(a.second, b.second) < 0; });
    return out;
}

QString DefaultBrailleTable(const QString& language)
{
    for (const TableRow& row : Tables) {
        const QStringList codes
            = QString::fromLatin1(row.languages).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The whole code must match, including case: pt-br finds pt.tbl, while zh-CN does not
        // match zh-cn and gets the fallback.
        if (codes.contains(language, Qt::CaseSensitive)) return QString::fromLatin1(row.file);
    }
    return QString::fromLatin1(FallbackTable);
}

// Translates line by line, so the result has as many lines as the text. On false, out may already
// hold some finished lines and the caller must discard it, as BuildOutline does by clearing its
// cells. As out is emptied first, it must not be the same string as text.
bool TranslateToBraille(const QString& tableFile, const QString& text, QString& out)
{
    out.clear();
    const QString path = ResolveBrailleTable(tableFile);
    if (path.isEmpty()) return false;
    const QByteArray table = QFile::encodeName(path);
    const QStringList lines = text.split(QLatin1Char('\n'));

    static_assert(sizeof(widechar) == sizeof(char32_t), "liblouis is built with UCS-4 characters here");
    // liblouis keeps its loaded tables in global state, so the lock is held over all lines and
    // also covers the setup of the log callback.
    QMutexLocker lock(&BrailleTranslatorLock);
    // A static initializer runs once, so the callback is registered by the first translation that
    // gets this far.
    static const bool logInstalled = [] {
        lou_registerLogCallback(LogFromLiblouis);
        return true;
    }();
    (void)logInstalled;

    std::vector<widechar> output;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The line feed is added before the check for an empty line, so blank lines survive: a
        // text with one between two others gives two line feeds in a row.
        if (i > 0) out += QLatin1Char('\n');
        // UCS-4 makes a character outside the basic plane one element instead of a surrogate pair,
        // so the length counts whole code points.
        const QList<uint> input = lines[i].toUcs4();
        const int length = int(input.size());
        if (length == 0) continue;
        bool done = false;
        // The length of the result is not known beforehand, so the buffer doubles until everything
        // fits. Ten characters try 36, 72, 144 and 288; the next size, 576, is over the limit of
        // 416 and the translation fails.
        for (int capacity = 2 * length + 16; capacity <= 16 * length + 256; capacity *= 2) {
            output.assign(size_t(capacity), 0);
            // liblouis overwrites both lengths with what it read and wrote, so they are set again
            // for each try.
            int inLength = length;
            int outLength = capacity;
            // With these flags the output is Unicode Braille patterns starting at U+2800, the
            // range BuildOutline decodes. A result of zero is an error that a larger buffer would
            // not cure, so it ends the translation at once.
            if (!lou_translateString(table.constData(), reinterpret_cast<const widechar*>(input.constData()),
                    &inLength, output.data(), &outLength, nullptr, nullptr, dotsIO | ucBrl))
                return false;
            if (inLength < length) continue; // the output did not fit
            out += QString::fromUcs4(reinterpret_cast<const char32_t*>(output.data()), outLength);
            done = true;
            break;
        }
        if (!done) return false;
    }
    return true;
}
