/*
 * Works out what a PCB file depicts, as a layer kind, a side and an inner layer number, and maps
 * these to a colour and a label. The file name gives a first guess by its suffix or its words; a
 * FileFunction attribute near the start of the file overrides it when it names a known function. A
 * kind of 0 stands for unknown throughout, and the enum values also serve as table indexes and in
 * a range test, so their order matters.
 */
#include "formats/pcb/GerberLayers.h"

#include "formats/registry/TranslatorRegistry.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSet>

// Ignores case and surrounding blanks; any other text, an empty field included, gives SideUnknown.
int ParseLayerSide(const QByteArray& text)
{
    const QByteArray t = text.trimmed().toLower();
    if (t == "top") return SideTop;
    if (t == "bot") return SideBottom;
    if (t == "inr") return SideInner;
    return SideUnknown;
}

// Reads a value such as "Copper,L2,Inr", which gives copper, inner, number 1: L1 is the top layer,
// so the inner ones count from L2. An unknown function leaves all three outputs at 0.
int GerberLayerFunction(const QByteArray& value, int& kind, int& side, int& number)
{
    kind = side = number = 0;
    const QList<QByteArray> f = value.split(',');
    const QByteArray k = f.value(0).trimmed().toLower();
    if (k == "copper") {
        kind = LayerCopper;
        if (f.size() >= 3) side = ParseLayerSide(f[2]);
        // value() gives an empty field when the list is too short, so a bare "Copper" is accepted,
        // with its side unknown.
        const QByteArray l = f.value(1).trimmed();
        if (side == SideInner && (l.startsWith('L') || l.startsWith('l'))) number = l.mid(1).toInt() - 1;
    } else if (k == "soldermask") {
        kind = LayerSoldermask;
    } else if (k == "legend") {
        kind = LayerLegend;
    } else if (k == "paste" || k == "solderpaste") {
        kind = LayerPaste;
    } else if (k == "assemblydrawing") {
        kind = LayerFab;
    } else if (k == "profile") {
        kind = LayerProfile;
    }
    // Relies on soldermask, legend and paste having consecutive enum values; they carry their side
    // in the second field, not in the third like copper.
    if (kind >= LayerSoldermask && kind <= LayerPaste) side = f.size() >= 2 ? ParseLayerSide(f[1]) : 0;
    if (kind == LayerFab && f.size() >= 2) side = ParseLayerSide(f[1]);
    return kind;
}

QColor GerberLayerColor(int kind, int side, int number)
{
    if (kind == LayerCopper && side == SideInner) {
        static const QColor inner[4]
            = { QColor(180, 180, 180), QColor(128, 128, 128), QColor(192, 128, 0), QColor(160, 0, 160) };
        // The four colours repeat: layer 1 takes the first, 4 the last and 5 the first again.
        // Numbers of 0 or less take the first, which also keeps the index from going negative.
        return inner[number <= 0 ? 0 : (number - 1) % 4];
    }
    const bool bottom = side == SideBottom;
    switch (kind) {
    case LayerCopper:
        return bottom ? QColor(255, 0, 0) : QColor(0, 0, 0);
    case LayerSoldermask:
        return bottom ? QColor(0, 0, 160) : QColor(0, 0, 255);
    case LayerLegend:
        return bottom ? QColor(0, 160, 0) : QColor(0, 224, 0);
    case LayerPaste:
        return bottom ? QColor(160, 160, 0) : QColor(208, 208, 0);
    case LayerProfile:
        return QColor(255, 0, 255);
    case LayerFab:
        return bottom ? QColor(0, 160, 255) : QColor(0, 224, 224);
    default:
        return QColor(160, 0, 0);
    }
}

QColor DrillLayerColor()
{
    return QColor(255, 128, 0);
}

namespace {

// Words that name the board outline in the file names of PCB programs:
// Edge_Cuts, "outline", pcb-rnd's "boundary" and "uroute" (unplated
// routing), "profile", milling and routing layers, Eagle's "dimension".
const QSet<QString>& OutlineNames()
{
    // The entries are upper case and free of separators, because they are compared with single
    // words of the name: Edge_Cuts arrives as EDGE and CUTS.
    static const QSet<QString> names { QStringLiteral("CUTS"), QStringLiteral("EDGE"),
        QStringLiteral("EDGES"), QStringLiteral("EDGECUTS"), QStringLiteral("OUTLINE"),
        QStringLiteral("OUTLINES"), QStringLiteral("BOARDOUTLINE"), QStringLiteral("BOUNDARY"),
        QStringLiteral("PROFILE"), QStringLiteral("CONTOUR"), QStringLiteral("MILL"),
        QStringLiteral("MILLING"), QStringLiteral("ROUTE"), QStringLiteral("UROUTE"),
        QStringLiteral("DIMENSION") };
    return names;
}

} // namespace

bool GuessGerberLayerFromName(const QString& path, int& kind, int& side, int& number)
{
    kind = side = number = 0;
    if (path.isEmpty()) return false;
    const QString file = QFileInfo(path).fileName();
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : file.mid(dot + 1).toLower();
    static const struct
    {
        const char* suffix;
        int kind, side;
    } table[] = { { "gtl", LayerCopper, SideTop }, { "gbl", LayerCopper, SideBottom },
        { "gts", LayerSoldermask, SideTop }, { "gbs", LayerSoldermask, SideBottom },
        { "gto", LayerLegend, SideTop }, { "gbo", LayerLegend, SideBottom }, { "gtp", LayerPaste, SideTop },
        { "gbp", LayerPaste, SideBottom }, { "gko", LayerProfile, SideUnknown } };
    // A known suffix settles the matter, and the words of the name are not looked at.
    for (const auto& e : table) {
        if (suffix == QLatin1String(e.suffix)) {
            kind = e.kind;
            side = e.side;
            return true;
        }
    }
    if (suffix.size() >= 2 && suffix[0] == u'g' && suffix[1].isDigit()) {
        kind = LayerCopper;
        side = SideInner;
        number = suffix[1].digitValue();
        return true;
    }
    // Dots and dashes count as underscores, so "board-F_Cu.gbr" splits into BOARD, F and CU: top
    // copper. Kind and side are gathered separately in any order, and a later word overrides an
    // earlier one.
    QString base = (dot < 0 ? file : file.left(dot)).toUpper();
    base.replace(QLatin1Char('.'), QLatin1Char('_')).replace(QLatin1Char('-'), QLatin1Char('_'));
    for (const QString& part : base.split(QLatin1Char('_'), Qt::SkipEmptyParts)) {
        if (part == u"CU" || part == u"COPPER")
            kind = LayerCopper;
        else if (part == u"MASK" || part == u"SOLDERMASK")
            kind = LayerSoldermask;
        else if (part == u"SILK" || part == u"SILKS" || part == u"SILKSCREEN")
            kind = LayerLegend;
        else if (part == u"PASTE" || part == u"SOLDERPASTE")
            kind = LayerPaste;
        else if (OutlineNames().contains(part))
            kind = LayerProfile;
        else if (part == u"FAB")
            kind = LayerFab;
        else if (part == u"F" || part == u"TOP")
            side = SideTop;
        else if (part == u"B" || part == u"BOT" || part == u"BOTTOM")
            side = SideBottom;
        else if (part == u"INTERN" || part == u"INNER")
            side = SideInner;
        else if (part.size() >= 3 && part.startsWith(u"IN") && part[2].isDigit()) {
            side = SideInner;
            // "In2_Cu" gives inner copper number 2, taken as written, without the subtraction used
            // for the L numbers.
            number = part.mid(2).toInt();
        }
    }
    // A side alone is not enough: the guess counts only if a kind was found.
    return kind != 0;
}

int DetectGerberLayer(const QString& path, int& kind, int& side, int& number)
{
    // Guessed first, so that a file that cannot be opened or has no attribute still gets a result.
    GuessGerberLayerFromName(path, kind, side, number);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return kind;
    const QByteArray head = file.read(8192);
    // Searching without the leading percent sign also finds the attribute when it is written
    // inside a G04 comment. The 16 below is the length of this text.
    const qsizetype at = head.indexOf("TF.FileFunction,");
    if (at >= 0) {
        QByteArray value = head.mid(at + 16);
        const qsizetype star = value.indexOf('*');
        if (star >= 0) value.truncate(star);
        // Separate variables, since GerberLayerFunction zeroes its outputs and an unknown function
        // must not wipe out the guess.
        int k = 0, sd = 0, n = 0;
        if (GerberLayerFunction(value.trimmed(), k, sd, n)) {
            kind = k;
            side = sd;
            number = n;
        }
    }
    return kind;
}

QString GerberLayerDescription(int kind, int side, int number)
{
    // Both tables follow the order of the enums, and a value out of range falls back to the first
    // entry. Inner copper number 2 reads "Copper/Inner 2".
    static const char* kinds[] = { "Unknown", "Copper", "Soldermask", "Legend", "Paste", "Profile", "Fab" };
    static const char* sides[] = { "-", "Top", "Inner", "Bot" };
    QString text = QStringLiteral("%1/%2").arg(QLatin1String(kind >= 0 && kind <= 6 ? kinds[kind] : kinds[0]),
        QLatin1String(side >= 0 && side <= 3 ? sides[side] : sides[0]));
    if (side == SideInner) text += QStringLiteral(" %1").arg(number);
    return text;
}

bool IsPcbFile(const QString& name)
{
    const QString lower = name.toLower();
    const qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
    // A name without a dot is taken as the extension itself, so a bare "gtl" is looked up just
    // like "board.GTL".
    const QString extension = dot < 0 ? lower : lower.mid(dot + 1);
    return GerberExtensions().contains(extension) || ExcellonExtensions().contains(extension);
}
