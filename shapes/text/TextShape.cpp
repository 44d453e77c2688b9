#include "shapes/text/TextShape.h"

#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/CutSettingServices.h"
#include "core/VariableTextSettings.h"
#include "shapes/JobBounds.h"
#include "shapes/PathShape.h"
#include "shapes/parametric/SizedShape.h"
#include "shapes/text/TextShapeServices.h"
#include "shapes/text/VariableTextFormat.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cfloat>
#include <cmath>

bool EvaluateVariableText = false;
bool TextEditInProgress = false;

TextShapeServices& TextShapeServices::Get()
{
    static TextShapeServices services;
    return services;
}

TextShape::~TextShape()
{
    delete Generated;
    delete BackupPath;
}

TextShape& TextShape::operator=(const TextShape& o)
{
    if (this == &o) return *this;
    CopyBaseFrom(o);
    Text = o.Text;
    font = o.font;
    Height = o.Height;
    LetterSpacing = o.LetterSpacing;
    LineSpacing = o.LineSpacing;
    LineCount = o.LineCount;
    AlignH = o.AlignH;
    AlignV = o.AlignV;
    VariableType = o.VariableType;
    Bold = o.Bold;
    Italic = o.Italic;
    OldWidth = o.OldWidth;
    OldCentering = o.OldCentering;
    Weld = o.Weld;
    BendDistort = o.BendDistort;
    ForceCase = o.ForceCase;
    VariableOffset = o.VariableOffset;
    BendAvailable = o.BendAvailable;
    BendSet = o.BendSet;
    BendChord = o.BendChord;
    BendSagitta = o.BendSagitta;
    ArcActive = o.ArcActive;
    MaxWidth = o.MaxWidth;
    Squeeze = o.Squeeze;
    IgnoreEmptyVars = o.IgnoreEmptyVars;
    PixelSize = o.PixelSize;
    CachedMaxWidthScale = o.CachedMaxWidthScale;
    MaxWidthScaleDirty = o.MaxWidthScaleDirty;
    delete Generated;
    Generated = o.Generated ? static_cast<PathShape*>(o.Generated->Clone(nullptr)) : nullptr;
    outlineBounds = o.outlineBounds;
    laidOutFrom = o.laidOutFrom;
    delete BackupPath;
    BackupPath = o.BackupPath ? static_cast<PathShape*>(o.BackupPath->Clone(nullptr)) : nullptr;
    FontMissing = o.FontMissing;
    MissingFontName = o.MissingFontName;
    MissingFontFlags = o.MissingFontFlags;
    SetFlag(OutlineDirty, o.HasFlag(OutlineDirty));
    RightToLeft = o.RightToLeft;
    return *this;
}

Shape* TextShape::Clone(ShapeCopyCallback* callback) const
{
    auto* copy = new TextShape;
    *copy = *this;
    if (callback) callback->ShapeCopied(copy, const_cast<TextShape*>(this));
    return copy;
}

void TextShape::SetText(const QString& text)
{
    Text = text;
    Text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    LineCount = int32_t(Text.count(QLatin1Char('\n')) + 1);
    Flags |= OutlineDirty;
    NotifyDependents();
}

QString TextShape::DisplayText() const
{
    const QString out = EvaluateText();
    return ForceCase ? out.toUpper() : out;
}

QString TextShape::EvaluateText() const
{
    QString out = Text;
    if (EvaluateVariableText) {
        // Counters wrap: a file may hold any offset.
        const int serial = int32_t(int64_t(GlobalVariableText.current) + VariableOffset);
        switch (VariableType) {
        case 1:
            out = FormatDateTime(Text, QDateTime::currentDateTime());
            break;
        case 2:
            out = FormatMergeFields(Text, serial, IgnoreEmptyVars);
            break;
        case 3:
            out = FormatSerialNumber(Text, serial);
            break;
        case 4: {
            CutSettingFields fields;
            if (const CutSetting* cut = GetFirstOperation()) {
                fields.hasOperation = true;
                fields.name = CutSettingServices::Name(cut);
                fields.speed = CutSettingServices::CutSpeed(cut);
            }
            fields.speedScale = theApp.designUnits.speedScale;
            fields.speedUnit = theApp.designUnits.speedUnit;
            if (theApp.currentDevice) fields.deviceName = theApp.currentDevice->Name;
            out = FormatCutSetting(Text, fields);
            break;
        }
        default:
            break;
        }
    }
    return out;
}

qsizetype TextShape::ShownLength(const QString& text)
{
    bool joins = false;
    for (const QChar c : text)
        if (c.isSurrogate() || c.isMark() || c.category() == QChar::Other_Format || c == u'\r') {
            joins = true;
            break;
        }
    if (!joins) return text.size() - text.count(QLatin1Char('\n'));
    qsizetype shown = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    for (qsizetype to = finder.toNextBoundary(); to > 0; to = finder.toNextBoundary()) {
        const QChar first = text[from];
        if (first != u'\n' && first != u'\r') ++shown;
        from = to;
    }
    return shown;
}

float TextShape::BoundedHeight(float height)
{
    if (std::isnan(height)) return 0.0f;
    return std::clamp(height, -MaxHeight, MaxHeight);
}

void TextShape::SetSize(const Point2& half)
{
    const float height = BoundedHeight(half.y);
    if (ArcActive && Height != 0.0f) {
        const float f = std::fabs(height / Height);
        BendChord *= f;
        BendSagitta *= f;
    }
    Height = height;
}

void TextShape::SetParameters(const QList<float>& values)
{
    if (values.size() < 3) return;
    Height = BoundedHeight(values[0]);
    BendChord = values[1];
    BendSagitta = values[2];
}

void TextShape::NotifyDependents()
{
    if (Generated) Generated->Transform = GetWorldTransform();
    MaxWidthScaleDirty = true;
    Shape::NotifyDependents();
}

void TextShape::SetTransform(const Matrix2& m)
{
    Transform = m;
    if (PathLink) Transform.SetTranslation(Point2(0, 0)); // the path places the text
    if (BackupPath) BackupPath->SetTransform(Transform);
    InvalidateAll();
}

void TextShape::Translate(const Point2& d)
{
    if (PathLink) return;
    Transform.Translate(d);
    Bounds.x += d.x;
    Bounds.y += d.y;
    if (BackupPath) BackupPath->Translate(d);
    InvalidateAll();
}

void TextShape::UpdateBounds(int)
{
    PathShape* path = GetPath();
    const Matrix2 W = GetWorldTransform();
    if (!path || path->prims().isEmpty()) {
        Bounds = HullBounds = Rect2::FromPoint(W.Map(Point2(0, 0)));
        return;
    }
    const Matrix2& at = outlineBounds.at;
    const bool known = outlineBounds.known && !(path->Flags & (BoundsDirty | HullBoundsDirty))
        && at.m11 == W.m11 && at.m12 == W.m12 && at.m21 == W.m21 && at.m22 == W.m22 && at.dx == W.dx
        && at.dy == W.dy;
    path->Transform = W;
    if (!known) {
        path->Flags |= BoundsDirty | HullBoundsDirty;
        path->RefreshBounds();
        outlineBounds = { W, path->Bounds, path->HullBounds, true };
    }
    Bounds = outlineBounds.bounds;
    HullBounds = outlineBounds.hull;
}

void TextShape::AddJobBounds(
    const Matrix2& extra, Rect2& bounds, bool& have, bool includeNotOutput, bool includeInactive)
{
    if (!PassesJobFilter(*this, includeNotOutput, includeInactive)) return;
    PathShape* path = GetPath();
    if (!path) return;
    path->Transform = GetWorldTransform();
    if (!path->prims().isEmpty()) path->AddGeometryJobBounds(extra, bounds, have);
}

void TextShape::CollectSnapPoints(const Point2& p, float tolerance, SnapList& list, int modeBits)
{
    if (IsLocked() && (modeBits & SnapSkipLocked)) return;
    RefreshBounds();
    if (!HullBounds.ContainsNear(p, tolerance)) return;
    PathShape* path = GetPath();
    if (!path) return;
    path->Transform = GetWorldTransform();
    path->Flags |= BoundsDirty | HullBoundsDirty;
    path->RefreshBounds();
    path->HullBounds = HullBounds;
    path->CollectSnapPoints(p, tolerance, list, modeBits);
}

bool TextShape::GetPropertyInfo(int id, PropertyInfo& out) const
{
    if (id < 2) return Shape::GetPropertyInfo(id, out);
    out = PropertyInfo {};
    out.id = id;
    switch (id) {
    case 2:
        out.name = QCoreApplication::translate("TextShape", "Max Width");
        out.description = QCoreApplication::translate(
            "TextShape", "Text will begin scaling if the length exceeds this, use zero for no limit.");
        out.kind = PropertyInfo::Length;
        out.minimum.f = 0.0f;
        out.maximum.f = FLT_MAX;
        out.step.f = 1.0f;
        return true;
    case 3:
        out.name = QCoreApplication::translate("TextShape", "Squeeze");
        out.description = QCoreApplication::translate(
            "TextShape", "When scaling, squeeze the text (horizontal only) or scale in both directions.");
        break;
    case 4:
        out.name = QCoreApplication::translate("TextShape", "Ignore Empty Vars");
        out.description = QCoreApplication::translate("TextShape",
            "If a variable text field is blank, remove the previous or following newline, if present.");
        break;
    default:
        return false;
    }
    out.kind = PropertyInfo::OnOff;
    out.minimum.i = 0;
    out.maximum.i = 1;
    out.step.i = 1;
    return true;
}

bool TextShape::GetFloatProperty(int id, float& value) const
{
    if (id < 2) return Shape::GetFloatProperty(id, value);
    if (id != 2) return false;
    value = MaxWidth;
    return true;
}

bool TextShape::GetIntProperty(int id, int& value) const
{
    if (id < 2) return Shape::GetIntProperty(id, value);
    if (id == 3)
        value = Squeeze ? 1 : 0;
    else if (id == 4)
        value = IgnoreEmptyVars ? 1 : 0;
    else
        return false;
    return true;
}

void TextShape::SettingChanged()
{
    InvalidateAll();
    PropertyChanged();
}

bool TextShape::SetFloatProperty(int id, float value)
{
    if (id < 2) return Shape::SetFloatProperty(id, value);
    if (id != 2) return false;
    MaxWidth = value;
    SettingChanged();
    return true;
}

bool TextShape::SetIntProperty(int id, int value)
{
    if (id < 2) return Shape::SetIntProperty(id, value);
    if (id == 3)
        Squeeze = value != 0;
    else if (id == 4)
        IgnoreEmptyVars = value != 0;
    else
        return false;
    SettingChanged();
    return true;
}

void RegisterTextBackupPathData(TextShape* text, SharedPrimTable* prims, SharedVertTable* verts)
{
    if (text && text->FontMissing && text->BackupPath) RegisterSharedPathData(text->BackupPath, prims, verts);
}
