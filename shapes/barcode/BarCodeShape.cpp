#include "shapes/barcode/BarCodeShape.h"

#include "core/VariableTextSettings.h"
#include "shapes/JobBounds.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeContext.h"
#include "shapes/barcode/BarCodeSymbol.h"
#include "shapes/text/VariableTextFormat.h"

#include <QDateTime>
#include <QDebug>

namespace {

// Longest control-character name, "<NUL>".
constexpr int LongestControlName = 5;

void AddCorners(const Matrix2& m, float hw, float hh, Rect2& bounds, bool& have)
{
    const Point2 corners[4] = { { -hw, -hh }, { hw, -hh }, { hw, hh }, { -hw, hh } };
    AddMappedPoints(m, corners, bounds, have);
}

} // namespace

BarCodeShape::BarCodeShape()
{
    static const char* const names[32]
        = { "<NUL>", "<SOH>", "<STX>", "<ETX>", "<EOT>", "<ENQ>", "<ACK>", "<BEL>", "<BS>", "<HT>", "<LF>",
              "<VT>", "<FF>", "<CR>", "<SO>", "<SI>", "<DLE>", "<DC1>", "<DC2>", "<DC3>", "<DC4>", "<NAK>",
              "<SYN>", "<ETB>", "<CAN>", "<EM>", "<SUB>", "<ESC>", "<FS>", "<GS>", "<RS>", "<US>" };
    for (uint16_t code = 0; code < 32; ++code)
        ControlCharacterNames.insert(QString::fromLatin1(names[code]), code);
}

BarCodeShape::~BarCodeShape()
{
    delete Outline;
    delete Logo;
}

PathShape* BarCodeShape::GetPath()
{
    if (HasFlag(OutlineDirty)) {
        BuildOutline();
        SetFlag(OutlineDirty, false);
    }
    return Outline;
}

Shape* BarCodeShape::Clone(ShapeCopyCallback* callback) const
{
    auto* copy = new BarCodeShape;
    copy->CopyBaseFrom(*this);
    copy->HalfWidth = HalfWidth;
    copy->HalfHeight = HalfHeight;
    copy->Content = Content;
    copy->VariableMode = VariableMode;
    copy->VariableOffset = VariableOffset;
    copy->BarCodeType = BarCodeType;
    copy->Option1 = Option1;
    copy->Option2 = Option2;
    copy->Option3 = Option3;
    copy->ShowText = ShowText;
    copy->ProcessControlChars = ProcessControlChars;
    copy->InputMode = InputMode;
    if (callback) callback->ShapeCopied(copy, const_cast<BarCodeShape*>(this));
    return copy;
}

void BarCodeShape::UpdateBounds(int)
{
    // The height follows the symbol, so a pending rebuild comes first.
    if (HasFlag(OutlineDirty)) GetPath();
    bool have = false;
    AddCorners(GetWorldTransform(), HalfWidth, HalfHeight, Bounds, have);
    HullBounds = Bounds;
}

void BarCodeShape::AddJobBounds(
    const Matrix2& extra, Rect2& bounds, bool& have, bool includeNotOutput, bool includeInactive)
{
    if (!PassesJobFilter(*this, includeNotOutput, includeInactive)) return;
    if (HasFlag(OutlineDirty)) GetPath();
    AddCorners(Matrix2::Multiply(GetWorldTransform(), extra), HalfWidth, HalfHeight, bounds, have);
}

void BarCodeShape::CollectSnapPoints(const Point2&, float, SnapList&, int modeBits)
{
    if (IsLocked() && (modeBits & SnapSkipLocked)) return;
    RefreshBounds();
}

void BarCodeShape::NotifyDependents()
{
    if (Outline) Outline->Transform = Transform;
    Shape::NotifyDependents();
}

void BarCodeShape::SettingsChanged()
{
    InvalidateAll();
    PropertyChanged();
}

void BarCodeShape::IncrementCounter(int n)
{
    // Counters wrap: a file may hold any offset.
    VariableOffset = int32_t(int64_t(VariableOffset) + n);
    Flags |= GeometryInvalidation;
    MarkModified();
    NotifyDependents();
    InvalidateAll();
}

BarCodeSettings BarCodeShape::GetSettings() const
{
    return { BarCodeType, Option1, Option2, Option3, ShowText, ProcessControlChars, InputMode };
}

void BarCodeShape::SetSettings(const BarCodeSettings& settings)
{
    BarCodeType = settings.barCodeType;
    Option1 = settings.option1;
    Option2 = settings.option2;
    Option3 = settings.option3;
    ShowText = settings.showText;
    ProcessControlChars = settings.processControlChars;
    InputMode = settings.inputMode;
}

QByteArray BarCodeShape::EvaluateContent() const
{
    const QString content = QString::fromUtf8(Content);
    const int value = int32_t(int64_t(VariableOffset) + GlobalVariableText.current);
    QString text;
    switch (VariableMode) {
    case DateTime:
        text = FormatDateTime(content, QDateTime::currentDateTime());
        break;
    case MergeFields:
        text = FormatMergeFields(content, value, false);
        break;
    case SerialNumber:
        text = FormatSerialNumber(content, value);
        break;
    default:
        text = content;
        break;
    }
    return text.toUtf8();
}

QByteArray BarCodeShape::EvaluatedContent() const
{
    if (!ProcessControlChars || InputMode == GS1InputMode) return EvaluateContent();
    const QString text = QString::fromUtf8(EvaluateContent());

    QString out;
    QString candidate;
    bool open = false;
    for (const QChar c : std::as_const(text)) {
        if (c == QLatin1Char('<')) {
            // A second "<" ends the name begun before it: only the later one can still match.
            if (open) out += candidate;
            candidate = c;
            open = true;
            continue;
        }
        if (!open) {
            out += c;
            continue;
        }
        candidate += c;
        if (c == QLatin1Char('>')) {
            const auto found = ControlCharacterNames.constFind(candidate);
            if (found != ControlCharacterNames.constEnd())
                out += QChar(*found);
            else
                out += candidate;
            open = false;
        } else if (candidate.size() > LongestControlName) {
            out += candidate;
            open = false;
        }
    }
    if (open) out += candidate;
    return out.toUtf8();
}

void BarCodeShape::BuildOutline()
{
    if (!Outline) {
        Outline = new PathShape;
        Outline->Transform = GetWorldTransform();
        Outline->SetLayer(layer);
    }
    Outline->Prims.Replace({});
    Outline->Verts.Replace({});

    QByteArray bytes = EvaluatedContent();
    if (bytes.isEmpty()) bytes = " ";

    // Symbols are drawn y down; the design is y up unless mirror Y is set,
    // and mirror X turns x round, as for an imported drawing.
    const float mx = ShapeContext::MirrorX() ? -1.0f : 1.0f;
    const float my = ShapeContext::MirrorY() ? 1.0f : -1.0f;
    BarCodeSymbol symbol;
    if (MakeSymbol(*this, bytes, symbol)) {
        AppendSymbolOutline(symbol, *Outline, Matrix2(mx, 0, 0, my, 0, 0));
        if (Outline->prims().isEmpty() && ShapeContext::DebugLogEnabled())
            qDebug().noquote() << "Error loading generated barcode SVG"
                               << QString::fromUtf8(WriteSymbolSVG(symbol));
    }

    HalfHeight = HalfWidth;
    if (Outline->prims().isEmpty()) {
        // The error mark: a cross over a square of the shape's width.
        const float hw = HalfWidth;
        const int a = Outline->AddVert(Point2(-hw, -hw));
        const int b = Outline->AddVert(Point2(hw, hw));
        const int c = Outline->AddVert(Point2(hw, -hw));
        const int d = Outline->AddVert(Point2(-hw, hw));
        Outline->AddPrim(Prim::Line, a, b);
        Outline->AddPrim(Prim::Line, c, d);
    }

    Outline->Transform = Matrix2 {};
    Outline->Flags |= BoundsDirty | HullBoundsDirty | ClosedDirty;
    const Rect2 box = Outline->GetBounds();
    if (box.width > 0.0f && box.height > 0.0f) {
        HalfHeight = HalfWidth * box.height / box.width;
        const float s = 2.0f * HalfWidth / box.width;
        Matrix2 fit(Point2(-(box.x + box.width * 0.5f), -(box.y + box.height * 0.5f)));
        fit.Scale(s, s);
        Outline->Transform = fit;
        Outline->BakeTransform(0);
    }

    Outline->SetLayer(layer);
    Outline->CutOrder = CutOrder;
    Outline->PowerScale = PowerScale;
    Outline->SetFlag(OutlineDirty, false);
    Outline->Transform = GetWorldTransform();
    Outline->Flags |= BoundsDirty | HullBoundsDirty | ClosedDirty;
    Outline->RefreshBounds();
    Bounds = Outline->Bounds;
    HullBounds = Outline->Bounds;
}
