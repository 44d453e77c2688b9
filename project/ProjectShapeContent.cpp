// What the shape element carries beyond the common frame for parametric
// shapes, texts, bar codes, Braille and virtual arrays.

#include "app/BuildInfo.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/ShapeAttributeValues.h"
#include "project/XmlPullReader.h"
#include "project/XmlValues.h"
#include "shapes/ArrayPreview.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/ImportBudget.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeContext.h"
#include "shapes/barcode/BarCodeShape.h"
#include "shapes/barcode/BarCodeTypeTable.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/ModelShape.h"
#include "shapes/parametric/EllipseShape.h"
#include "shapes/parametric/PolygonShape.h"
#include "shapes/parametric/RectShape.h"
#include "shapes/parametric/StarShape.h"
#include "shapes/text/BrailleShape.h"
#include "shapes/text/BrailleTranslation.h"
#include "shapes/text/FontRegistry.h"
#include "shapes/text/LayOutTexts.h"
#include "shapes/text/TextShape.h"

#include <QCoreApplication>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Corner and tip counts beyond this are no drawing's; a damaged file must
// not make the outline builder allocate without bound.
constexpr int MaxCornerCount = 10000;
// Copies of one virtual array; the grid's transforms are built eagerly.
constexpr qint64 MaxArrayCells = 1000000;
// This program's first version. Its documents, and those of every later
// version up to the running one, were written under the current text rules,
// although their numbers lie below the versions at which the product line's
// older rules ended.
const QString FirstOwnVersion = QStringLiteral("1.0.00");

QString f8(float v)
{
    return FormatXmlFloat(v, 8);
}

QString f6(float v)
{
    return FormatXmlFloat(v, 6);
}

QString number(int v)
{
    return QString::number(v);
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

bool isParametric(ShapeType type)
{
    return type == ShapeType::Ellipse || type == ShapeType::Rect || type == ShapeType::Polygon
        || type == ShapeType::Star || type == ShapeType::DualStar;
}

// Whether a document of the version predates the rule change at threshold.
// A version of other than three parts counts as older than any.
bool olderThan(const QString& version, const QString& threshold)
{
    static const QString running = AppVersionNumber();
    if (Project::VersionAtLeast(version, FirstOwnVersion) && Project::VersionAtLeast(running, version))
        return false;
    return !Project::VersionAtLeast(version, threshold);
}

// The height a new text gets.
float defaultTextHeight()
{
    const Preferences* prefs = theApp.preferences;
    const float h = prefs ? prefs->DefaultFontHeight : 25.0f;
    return std::isfinite(h) && h > 0.0f && h <= TextShape::MaxHeight ? h : 25.0f;
}

// A text's "H": a height no text can have (not a number, infinite, zero or
// negative) gives the default height, one beyond every work area the largest
// one; both say so, naming the line and the value as written.
float readTextHeight(const ShapeAttributes& a, qint64 line)
{
    if (!a.has("H")) return defaultTextHeight();
    const QStringView given = a.text("H");
    bool ok = false;
    const double h = given.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(h) || !(h > 0.0)) {
        const float fallback = defaultTextHeight();
        ProjectLoadWarnings.append(QCoreApplication::translate("Project",
            "Line %1 : the text height '%2' is not a positive number; the text was made %3 mm high")
                                       .arg(line)
                                       .arg(given.toString())
                                       .arg(f8(fallback)));
        return fallback;
    }
    if (h > double(TextShape::MaxHeight)) {
        // Laying out and welding a text costs with its size.
        ProjectLoadWarnings.append(QCoreApplication::translate("Project",
            "Line %1 : the text height '%2' does not fit a work area; "
            "the text was made %3 mm high")
                                       .arg(line)
                                       .arg(given.toString())
                                       .arg(f8(TextShape::MaxHeight)));
        return TextShape::MaxHeight;
    }
    return float(h);
}

// A corner or tip count; absent reads as 0, an impossible one keeps the
// class default.
void readCount(const ShapeAttributes& a, const char* name, int32_t& out, qint64 line)
{
    const int v = a.integer(name);
    if (v < 0 || v > MaxCornerCount)
        WarnShapeValueOutOfRange(line, name, a.text(name));
    else
        out = v;
}

void writeTextFont(QXmlStreamWriter& w, const TextShape& t)
{
    if (t.FontMissing) {
        // The font the file named, so that a system that has it shows the
        // text as it was made.
        w.writeAttribute(QStringLiteral("Font"), t.MissingFontName);
        if (t.MissingFontFlags & KXFont::Shx)
            w.writeAttribute(QStringLiteral("FontFlags"), number(t.MissingFontFlags));
    } else if (t.font.isShx()) {
        w.writeAttribute(QStringLiteral("Font"), t.font.name);
        w.writeAttribute(QStringLiteral("FontFlags"), number(t.font.flags));
    } else {
        w.writeAttribute(QStringLiteral("Font"), Project::FontDescription(t.font.font));
    }
}

void readTextFont(const ShapeAttributes& a, TextShape& t)
{
    const int flags = a.integer("FontFlags");
    const bool shx = (flags & KXFont::Shx) != 0;
    const QString stored = a.text("Font").toString();
    QString name = stored;
    if (!shx && !stored.trimmed().isEmpty()) {
        QFont described;
        name = described.fromString(stored) ? described.family() : stored.section(QLatin1Char(','), 0, 0);
    }
    const FontRegistry& fonts = FontRegistry::Instance();
    if (shx ? fonts.hasShxFont(name) : fonts.hasSystemFont(name)) {
        t.font = shx ? fonts.shxFont(name) : fonts.systemFont(name);
        return;
    }
    const Preferences* prefs = theApp.preferences;
    const QString fallback = prefs ? prefs->DefaultFontName : QString();
    const auto useDefault = [&] {
        if (!fallback.isEmpty() && fonts.hasFont(fallback))
            t.font = fonts.font(fallback);
        else if (fonts.count() > 0)
            t.font = fonts.fontAt(0);
    };
    // A text that names no font (as files written by other programs may
    // have it) takes the default font; there is no font to say is missing.
    if (name.trimmed().isEmpty()) {
        useDefault();
        return;
    }
    const QString warning
        = QCoreApplication::translate("Project_Loading", "Could not find font '%1' installed on this system.")
              .arg(name);
    if (!ProjectLoadWarnings.contains(warning)) ProjectLoadWarnings.append(warning);
    if (a.integer("HasBackupPath") != 0) {
        t.FontMissing = true;
        t.MissingFontName = stored;
        t.MissingFontFlags = flags;
    }
    useDefault();
}

// The Braille table names a file that liblouis opens, so only a bare file
// name is taken; one that is merely not installed here is kept for the file.
void readBrailleTable(const ShapeAttributes& a, BrailleShape& b, qint64 line)
{
    if (!a.has("Table")) return;
    const QString table = a.text("Table").toString();
    if (!ResolveBrailleTable(table).isEmpty()) {
        b.Table = table;
        return;
    }
    const bool bare = !table.isEmpty() && !table.contains(QLatin1Char('/'))
        && !table.contains(QLatin1Char('\\')) && !table.contains(QStringLiteral(".."))
        && !table.contains(QLatin1Char(',')) && !table.contains(QChar(0));
    if (bare) {
        b.Table = table;
        ProjectLoadWarnings.append(QCoreApplication::translate(
            "Project", "Line %1 : the Braille table '%2' is not installed on this system.")
                                       .arg(line)
                                       .arg(table));
    } else {
        ProjectLoadWarnings.append(QCoreApplication::translate(
            "Project", "Line %1 : '%2' is not a Braille table name; '%3' is used instead.")
                                       .arg(line)
                                       .arg(table, b.Table));
    }
}

} // namespace

void WarnShapeValueOutOfRange(qint64 line, const char* name, QStringView value)
{
    ProjectLoadWarnings.append(
        QCoreApplication::translate("Project", "Line %1 : '%2' = '%3' is out of range and was ignored")
            .arg(line)
            .arg(QLatin1String(name), value.toString()));
}

void Project::WriteShapeContent(Shape* shape, QXmlStreamWriter& w, int version)
{
    const ShapeType type = shape->GetType();
    if (isParametric(type)) {
        if (PathShape* outline = shape->GetPath()) {
            if (outline->StartV != -1) w.writeAttribute(QStringLiteral("StartV"), number(outline->StartV));
            if (outline->Direction != 0)
                w.writeAttribute(QStringLiteral("Direction"), number(outline->Direction));
        }
    }
    switch (type) {
    case ShapeType::Ellipse: {
        auto* e = static_cast<EllipseShape*>(shape);
        w.writeAttribute(QStringLiteral("Rx"), f8(e->Rx));
        w.writeAttribute(QStringLiteral("Ry"), f8(e->Ry));
        break;
    }
    case ShapeType::Rect: {
        auto* r = static_cast<RectShape*>(shape);
        w.writeAttribute(QStringLiteral("W"), f8(r->Rx * 2.0f));
        w.writeAttribute(QStringLiteral("H"), f8(r->Ry * 2.0f));
        w.writeAttribute(QStringLiteral("Cr"), f8(r->CornerRadius));
        break;
    }
    case ShapeType::Polygon: {
        auto* p = static_cast<PolygonShape*>(shape);
        w.writeAttribute(QStringLiteral("Rx"), f8(p->Rx));
        w.writeAttribute(QStringLiteral("Ry"), f8(p->Ry));
        w.writeAttribute(QStringLiteral("N"), number(p->Sides));
        break;
    }
    case ShapeType::Star:
    case ShapeType::DualStar: {
        auto* s = static_cast<StarShape*>(shape);
        w.writeAttribute(QStringLiteral("Rx"), f8(s->Rx));
        w.writeAttribute(QStringLiteral("Ry"), f8(s->Ry));
        w.writeAttribute(QStringLiteral("N"), number(s->Points));
        w.writeAttribute(QStringLiteral("Bu"), f8(s->Bulge));
        w.writeAttribute(QStringLiteral("Ra"), f8(s->Ratio));
        if (type == ShapeType::DualStar)
            w.writeAttribute(QStringLiteral("Ra2"), f8(static_cast<DualStarShape*>(s)->Ratio2));
        break;
    }
    case ShapeType::Text: {
        auto* t = static_cast<TextShape*>(shape);
        // The layout settles the bend state, and its outline is the backup path.
        PathShape* outline = t->GetPath();
        if (t->HasFlag(Shape::UsesShape) && t->PathLink) {
            const int id = idOfShape.value(t->PathLink, -1);
            if (id >= 0) w.writeAttribute(QStringLiteral("PathID"), number(id));
        }
        writeTextFont(w, *t);
        w.writeAttribute(QStringLiteral("Str"), t->Text);
        if (t->RightToLeft) w.writeAttribute(QStringLiteral("RTL"), QStringLiteral("1"));
        w.writeAttribute(QStringLiteral("H"), f8(t->Height));
        w.writeAttribute(QStringLiteral("LS"), f8(t->LetterSpacing));
        w.writeAttribute(QStringLiteral("LnS"), f8(t->LineSpacing));
        w.writeAttribute(QStringLiteral("Ah"), number(t->AlignH));
        w.writeAttribute(QStringLiteral("Av"), number(t->AlignV));
        if (t->Bold) w.writeAttribute(QStringLiteral("Bold"), QStringLiteral("1"));
        if (t->Italic) w.writeAttribute(QStringLiteral("Italic"), QStringLiteral("1"));
        if (t->OldWidth) w.writeAttribute(QStringLiteral("OldWidth"), QStringLiteral("1"));
        if (t->OldCentering) w.writeAttribute(QStringLiteral("OldCentering"), QStringLiteral("1"));
        w.writeAttribute(QStringLiteral("Weld"), flag(t->Weld));
        if (t->BendDistort) w.writeAttribute(QStringLiteral("BendDistort"), QStringLiteral("1"));
        if (t->ForceCase) w.writeAttribute(QStringLiteral("ForceCase"), QStringLiteral("1"));
        if (t->VariableType != 0) w.writeAttribute(QStringLiteral("Eval"), number(t->VariableType));
        if (t->VariableOffset != 0)
            w.writeAttribute(QStringLiteral("VariableOffset"), number(t->VariableOffset));
        if (t->BendSet && t->ArcActive) {
            w.writeAttribute(QStringLiteral("Bend"), QStringLiteral("1"));
            w.writeAttribute(QStringLiteral("BendPX"), f6(t->BendChord));
            w.writeAttribute(QStringLiteral("BendPY"), f6(t->BendSagitta));
        }
        if (t->MaxWidth > 0.0f) w.writeAttribute(QStringLiteral("MaxWidth"), f6(t->MaxWidth));
        if (!t->Squeeze) w.writeAttribute(QStringLiteral("SqueezeText"), QStringLiteral("0"));
        if (t->IgnoreEmptyVars) w.writeAttribute(QStringLiteral("IgnoreEmptyVars"), QStringLiteral("1"));
        w.writeAttribute(QStringLiteral("HasBackupPath"), QStringLiteral("1"));
        if (outline) {
            // The outline follows the text's world placement on screen; the
            // file holds it under the text's own transform.
            const Matrix2 shown = outline->Transform;
            outline->Transform = t->Transform;
            WriteShape(outline, w, QStringLiteral("BackupPath"), version, false);
            outline->Transform = shown;
        }
        break;
    }
    case ShapeType::BarCode: {
        auto* b = static_cast<BarCodeShape*>(shape);
        // The height follows the symbol, which a pending rebuild settles.
        b->GetPath();
        const BarCodeTypeInfo info = LookupBarCodeType(b->BarCodeType);
        w.writeAttribute(QStringLiteral("W"), f8(b->HalfWidth * 2.0f));
        w.writeAttribute(QStringLiteral("H"), f8(b->HalfHeight * 2.0f));
        w.writeAttribute(QStringLiteral("Content"), QString::fromUtf8(b->Content));
        if (b->VariableMode != 0) {
            w.writeAttribute(QStringLiteral("VariableTextEval"), number(b->VariableMode));
            w.writeAttribute(QStringLiteral("VariableOffset"), number(b->VariableOffset));
        }
        w.writeAttribute(QStringLiteral("BarCodeType"), number(b->BarCodeType));
        if (info.CanShowText) w.writeAttribute(QStringLiteral("ShowText"), flag(b->ShowText));
        const int32_t options[3] = { b->Option1, b->Option2, b->Option3 };
        static const char* const optionNames[3] = { "Option_1", "Option_2", "Option_3" };
        for (int i = 0; i < 3; ++i)
            if (info.Options[i].Enabled) w.writeAttribute(QLatin1String(optionNames[i]), number(options[i]));
        w.writeAttribute(QStringLiteral("ProcessControlChars"), flag(b->ProcessControlChars));
        w.writeAttribute(QStringLiteral("InputMode"), number(b->InputMode));
        if (b->Logo) WriteShape(b->Logo, w, QStringLiteral("LogoPath"), version, true);
        break;
    }
    case ShapeType::Braille: {
        auto* b = static_cast<BrailleShape*>(shape);
        w.writeAttribute(QStringLiteral("Text"), b->Text);
        w.writeAttribute(QStringLiteral("Table"), b->Table);
        w.writeAttribute(QStringLiteral("DotDiameter"), f8(b->DotDiameter));
        w.writeAttribute(QStringLiteral("DotPitch"), f8(b->DotPitch));
        w.writeAttribute(QStringLiteral("CellPitch"), f8(b->CellPitch));
        w.writeAttribute(QStringLiteral("LinePitch"), f8(b->LinePitch));
        break;
    }
    case ShapeType::VirtualArray:
        ArrayPreview::WriteXml(static_cast<ArrayShape*>(shape)->Params, w);
        break;
    case ShapeType::Bitmap:
        WriteBitmapContent(static_cast<BitmapShape*>(shape), w, version);
        break;
    case ShapeType::Model:
        WriteModelAttributes(static_cast<ModelShape*>(shape), w);
        break;
    default:
        break;
    }
}

Project::ContentRead Project::ReadShapeContent(
    Shape* shape, const QXmlStreamAttributes& attrs, bool hasArrayId, qint64 line)
{
    const ShapeAttributes a(attrs);
    const ShapeType type = shape->GetType();
    switch (type) {
    case ShapeType::Ellipse:
    case ShapeType::Polygon:
    case ShapeType::Star:
    case ShapeType::DualStar: {
        auto* sized = static_cast<SizedShape*>(shape);
        sized->Rx = a.real("Rx");
        sized->Ry = a.real("Ry");
        if (type == ShapeType::Polygon) readCount(a, "N", static_cast<PolygonShape*>(shape)->Sides, line);
        if (type == ShapeType::Star || type == ShapeType::DualStar) {
            auto* s = static_cast<StarShape*>(shape);
            readCount(a, "N", s->Points, line);
            s->Bulge = a.real("Bu");
            s->Ratio = a.real("Ra");
            if (type == ShapeType::DualStar) static_cast<DualStarShape*>(s)->Ratio2 = a.real("Ra2");
        }
        break;
    }
    case ShapeType::Rect: {
        auto* r = static_cast<RectShape*>(shape);
        r->Rx = a.real("W") / 2.0f;
        r->Ry = a.real("H") / 2.0f;
        r->CornerRadius = a.real("Cr");
        break;
    }
    case ShapeType::Text: {
        auto* t = static_cast<TextShape*>(shape);
        // Counted as the text shows them: a character with its marks, a
        // pair of surrogates, once each.
        const QString str = a.text("Str").toString();
        if (const qsizetype length = TextShape::ShownLength(str); length > TextShape::MaxLength) {
            ProjectLoadWarnings.append(TextTooLongWarning(line, length, TextShape::MaxLength));
            return ContentRead::Failed;
        }
        if (a.has("PathID")) AddPendingReference(t, a.integer("PathID"));
        readTextFont(a, *t);
        t->SetText(str);
        a.on("RTL", t->RightToLeft);
        t->Height = readTextHeight(a, line);
        t->LetterSpacing = a.real("LS");
        t->LineSpacing = a.real("LnS");
        t->AlignH = a.integer("Ah");
        t->AlignV = a.integer("Av");
        a.on("Bold", t->Bold);
        a.on("Italic", t->Italic);
        t->OldWidth = a.has("OldWidth")
            ? a.on("OldWidth")
            : !appVersion.isEmpty() && olderThan(appVersion, QStringLiteral("1.5.00"));
        t->OldCentering = a.on("OldCentering");
        if (!appVersion.isEmpty() && olderThan(appVersion, QStringLiteral("2.0.00"))) t->OldCentering = true;
        if (t->OldCentering) t->PixelSize = 100.0f;
        t->Weld = a.on("Weld");
        t->BendDistort
            = a.has("BendDistort") ? a.on("BendDistort") : olderThan(appVersion, QStringLiteral("1.3.00"));
        a.on("ForceCase", t->ForceCase);
        a.integer("Eval", t->VariableType);
        a.integer("VariableOffset", t->VariableOffset);
        if (a.has("Bend")) {
            t->BendSet = t->ArcActive = a.on("Bend");
            t->BendChord = a.real("BendPX");
            t->BendSagitta = a.real("BendPY");
        }
        a.real("MaxWidth", t->MaxWidth);
        a.on("SqueezeText", t->Squeeze);
        a.on("IgnoreEmptyVars", t->IgnoreEmptyVars);
        break;
    }
    case ShapeType::BarCode: {
        auto* b = static_cast<BarCodeShape*>(shape);
        b->BarCodeType = 58;
        b->HalfWidth = a.real("W") / 2.0f;
        b->HalfHeight = a.real("H") / 2.0f;
        // The outline is built once, after everything is read.
        if (a.has("Content")) b->Content = a.text("Content").toString().toUtf8();
        if (a.on("Variable")) b->VariableMode = BarCodeShape::MergeFields;
        a.integer("VariableTextEval", b->VariableMode);
        if (b->VariableMode != 0) a.integer("VariableOffset", b->VariableOffset);
        a.integer("BarCodeType", b->BarCodeType);
        a.on("ShowText", b->ShowText);
        if (b->BarCodeType == 58 && a.has("ErrorCorrection")) b->Option1 = a.integer("ErrorCorrection") + 1;
        a.integer("Option_1", b->Option1);
        a.integer("Option_2", b->Option2);
        a.integer("Option_3", b->Option3);
        b->ProcessControlChars = a.on("ProcessControlChars");
        a.integer("InputMode", b->InputMode);
        b->Flags |= Shape::OutlineDirty;
        break;
    }
    case ShapeType::Braille: {
        auto* b = static_cast<BrailleShape*>(shape);
        if (a.has("Text")) b->Text = a.text("Text").toString();
        readBrailleTable(a, *b, line);
        a.real("DotDiameter", b->DotDiameter);
        a.real("DotPitch", b->DotPitch);
        a.real("CellPitch", b->CellPitch);
        a.real("LinePitch", b->LinePitch);
        break;
    }
    case ShapeType::VirtualArray: {
        auto* array = static_cast<ArrayShape*>(shape);
        if (hasArrayId) {
            ArrayPreview::ReadXml(array->Params, attrs);
            if (qint64(array->Params.Columns) * qint64(array->Params.Rows) > MaxArrayCells) {
                WarnShapeValueOutOfRange(line, "numCols", a.text("numCols"));
                array->Params.Columns = array->Params.Rows = 1;
            }
        }
        // The reverse-direction switches were resolved under the flags the
        // document was drawn with.
        array->BuiltDirectionX = (mirrorGiven ? mirrorX : ShapeContext::MirrorX()) ? 1 : 0;
        array->BuiltDirectionY = (mirrorGiven ? mirrorY : ShapeContext::MirrorY()) ? 1 : 0;
        break;
    }
    case ShapeType::Bitmap:
        return ReadBitmapContent(static_cast<BitmapShape*>(shape), attrs, line);
    case ShapeType::Model:
        ReadModelAttributes(static_cast<ModelShape*>(shape), attrs);
        break;
    default:
        break;
    }
    // The outline of a parametric shape keeps its path settings through
    // rebuilds; a text lays its outline out afresh, so it has none to keep.
    if (isParametric(type) && (a.has("StartV") || a.has("Direction"))) {
        PathShape* outline = shape->GetPath();
        a.integer("StartV", outline->StartV);
        a.integer("Direction", outline->Direction);
    }
    return ContentRead::Read;
}

void Project::ReadTextPathChild(XmlPullReader& r, Shape* shape)
{
    if (!shape || shape->GetType() != ShapeType::Text) {
        r.skipCurrentElement();
        return;
    }
    auto* text = static_cast<TextShape*>(shape);
    Shape* read = ReadShape(r, nullptr);
    if (!read) return;
    const bool usable = read->GetType() == ShapeType::Path;
    if (!usable) {
        DiscardReadShape(read);
        return;
    }
    ForgetOwnedShape(read, !text->FontMissing);
    if (text->FontMissing) textPathsToMirror.append(read);
    delete text->BackupPath;
    text->BackupPath = static_cast<PathShape*>(read);
}

void Project::ReadLogoPath(XmlPullReader& r, Shape* shape)
{
    if (!shape || shape->GetType() != ShapeType::BarCode) {
        r.skipCurrentElement();
        return;
    }
    Shape* read = ReadShape(r, nullptr);
    if (!read) return;
    if (read->GetType() != ShapeType::Path) {
        DiscardReadShape(read);
        return;
    }
    ForgetOwnedShape(read, false);
    auto* barCode = static_cast<BarCodeShape*>(shape);
    delete barCode->Logo;
    barCode->Logo = static_cast<PathShape*>(read);
}

void Project::ForgetOwnedShape(Shape* shape, bool releaseOpIndex)
{
    ForgetReadShapes({ shape }, releaseOpIndex);
}

void Project::ForgetReadShapes(const QList<Shape*>& shapes, bool releaseOpIndex)
{
    // A path owned by a text or a bar code is nobody else's: no reference,
    // pair or array may point at it once its owner deletes it. A shape the
    // reader gives up leaves the tables the same way, with its own parts.
    // The tables are walked once for all the shapes, however many go.
    QList<Shape*> tree;
    for (Shape* s : shapes)
        if (s) tree.append(s);
    for (qsizetype i = 0; i < tree.size(); ++i) {
        Shape* s = tree.at(i);
        if (s->GetType() == ShapeType::Group)
            for (MinNode* n = static_cast<GroupShape*>(s)->Children.head; n; n = n->next)
                tree.append(static_cast<Shape*>(n));
        else if (s->GetType() == ShapeType::Text && static_cast<TextShape*>(s)->BackupPath)
            tree.append(static_cast<TextShape*>(s)->BackupPath);
        else if (s->GetType() == ShapeType::BarCode && static_cast<BarCodeShape*>(s)->Logo)
            tree.append(static_cast<BarCodeShape*>(s)->Logo);
        if (releaseOpIndex && s->OpIndex >= 0 && shapeOfCutIndex.value(s->OpIndex) == s)
            shapeOfCutIndex.remove(s->OpIndex);
        const auto id = idOfShape.constFind(s);
        if (id != idOfShape.constEnd()) {
            if (shapeOfId.value(*id) == s) shapeOfId.remove(*id);
            idOfShape.erase(id);
        }
        arrayIds.remove(s);
    }
    if (tree.isEmpty()) return;
    const QSet<const Shape*> gone(tree.cbegin(), tree.cend());
    textPathsToMirror.removeIf([&gone](const Shape* s) { return gone.contains(s); });
    ForgetShapes(gone);
}

void Project::LayOutReadTexts(qint64 documentBytes)
{
    // Within what the document's texts may hold (in the budget of the import
    // that reads it, when one does): a font whose glyphs run long, or a text
    // repeated, makes a small file hold gigabytes. What passes it is left
    // out, and the load says so.
    std::optional<ImportBudget> own;
    std::optional<ImportBudget::Counting> counting;
    if (!ImportBudget::Current()) {
        own.emplace(ImportBudget::Progress(), documentBytes);
        own->AddText(documentBytes);
        counting.emplace(*own);
    }
    // Left out together once every page is laid out: the shapes that named
    // them (a path a text follows, a bitmap a text crops, a group, an array,
    // the page's counts) are told once, and the tables are walked once.
    QList<Shape*> gone;
    const auto discard = [&gone](Shape* s) { gone.append(s); };
    qint64 left = 0;
    for (ProjectPage* page : std::as_const(pages)) {
        QList<Shape*> shapes;
        for (MinNode* n = page->shapes.head; n; n = n->next)
            shapes.append(static_cast<Shape*>(n));
        const TextsLeftOut out = LayOutTexts(shapes, { discard, {} });
        left += out.texts;
        for (Shape* root : out.roots) {
            page->shapes.Remove(root);
            gone.append(root);
        }
    }
    DiscardReadShapes(gone);
    // Within an import, the import's end says which texts kept their
    // glyphs unwelded.
    if (own && own->UnweldedTexts() > 0) ProjectLoadWarnings.append(own->UnweldedMessage());
    if (left == 0) return;
    const int count = int(std::min<qint64>(left, INT32_MAX));
    textsLeftOut = QCoreApplication::translate("Project",
        "%n text(s) were left out: laid out, they would hold more outline, or take more work, than a "
        "document's texts may.",
        nullptr, count);
    ProjectLoadWarnings.append(textsLeftOut);
}

void Project::FinishText(TextShape* text)
{
    if (shareGeometry) RegisterTextBackupPathData(text, &primitiveTable, &vertexTable);
    if (mirrorGiven && !text->HasFlag(Shape::UsesShape) && !pendingReferences.contains(text)) {
        // A text lays itself out under the current mirror flags: one drawn
        // under others keeps its look by a flip in its own space.
        const float sx = mirrorX != ShapeContext::MirrorX() ? -1.0f : 1.0f;
        const float sy = mirrorY != ShapeContext::MirrorY() ? -1.0f : 1.0f;
        if (sx < 0 || sy < 0) {
            text->SetTransform(Matrix2::Multiply(Matrix2(sx, 0, 0, sy, 0, 0), text->Transform));
            if (text->BendSet) {
                text->BendChord *= sx;
                text->BendSagitta *= sy;
            }
        }
    }
    if (appVersion.isEmpty() && text->VariableType == 0 && text->BackupPath && !text->FontMissing) {
        text->FontMissing = true;
        text->Flags |= Shape::ClosedDirty | Shape::PathFlagDirty | Shape::OutlineDirty;
        text->GetPath();
        text->MarkModified();
        text->NotifyDependents();
        text->FontMissing = false;
    }
}
