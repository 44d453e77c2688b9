#include "DxfTestSupport.h"

#include <QFontDatabase>

namespace {

// Items joined by the callers may leave a separator at the end.
QString Trimmed(QString body)
{
    while (body.endsWith(QLatin1Char('~')))
        body.chop(1);
    return body;
}

QString Section(const char* name, const QString& body)
{
    if (body.isEmpty()) return QString();
    return QStringLiteral("0~SECTION~2~%1~%2~0~ENDSEC~").arg(QLatin1String(name), Trimmed(body));
}

} // namespace

QByteArray DxfText(const QString& items, const char* eol)
{
    QByteArray out;
    for (const QString& item : items.split(QLatin1Char('~'))) {
        out += item.toUtf8();
        out += eol;
    }
    return out;
}

QByteArray DxfFile(
    const QString& entities, const QString& tables, const QString& blocks, const QString& header)
{
    QString text = Section("HEADER", header) + Section("TABLES", tables) + Section("BLOCKS", blocks)
        + QStringLiteral("0~SECTION~2~ENTITIES~%1~0~ENDSEC~0~EOF").arg(Trimmed(entities));
    return DxfText(text);
}

DxfResult ImportDxf(const QByteArray& text, DXFTranslator* translator)
{
    DXFTranslator own;
    return ImportWith(translator ? *translator : own, text);
}

DxfImportFixture::DxfImportFixture()
{
    const int id = QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    family = families.isEmpty() ? QString() : families.first();
    FontRegistry& registry = FontRegistry::Instance();
    registry.removeSystemFonts();
    registry.addSystemFamilies();
    prefs->DefaultFontName = family;
    // Joining is tested on its own; the other tests look at paths as read.
    prefs->DXFAutoClose = 0.0f;
}

DxfImportFixture::~DxfImportFixture() = default;
