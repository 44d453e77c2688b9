#include "formats/svg/SVGTranslator.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "formats/registry/ImportBudget.h"
#include "formats/svg/SvgTransform.h"
#include "formats/svg/SvgTree.h"
#include "shapes/GroupShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "undo/UndoShapeRules.h"

#include <QDebug>

#include <functional>
#include <memory>

namespace {

// The crop boundary goes on the layer that no operation cuts.
constexpr int CropBoundaryLayer = 30;

QByteArray EmbeddedBytes(const QString& reference)
{
    if (!reference.startsWith(QLatin1String("data:"))) return QByteArray();
    const qsizetype comma = reference.indexOf(QLatin1Char(','));
    if (comma < 0 || !reference.left(comma).contains(QLatin1String(";base64"))) return QByteArray();
    // Line breaks and blanks inside the data are not part of it.
    return QByteArray::fromBase64(reference.mid(comma).toLatin1());
}

void PutOnLayer(Shape* shape, Layer* layer)
{
    if (shape->GetType() == ShapeType::Group) {
        for (MinNode* c = static_cast<GroupShape*>(shape)->Children.head; c; c = c->next)
            PutOnLayer(static_cast<Shape*>(c), layer);
        return;
    }
    shape->SetLayer(layer);
}

} // namespace

void SVGTranslator::ImportImage(
    const SvgElement& element, const Matrix2& matrix, GroupShape* group, const QColor& colour)
{
    QString reference = element.attribute(QStringLiteral("href"));
    if (reference.isEmpty()) reference = element.attribute(QStringLiteral("xlink:href"));
    if (reference.isEmpty()) return;
    const QByteArray bytes = EmbeddedBytes(reference);
    if (bytes.isEmpty()) return;
    // Images of the same data show one picture, decoded once: each is a
    // copy of the first, sharing its pixels and its display copies.
    if (const auto found = pictures.constFind(bytes); found != pictures.constEnd()) {
        if (found->shape)
            PlaceImage(
                element, matrix, group, colour, static_cast<BitmapShape*>(found->shape->Clone(nullptr)));
        else if (found->leftOut)
            ++picturesLeftOut;
        else if (found->unloaded)
            ++picturesUnloaded;
        return;
    }
    // What the load would hold at its peak is asked of the pictures' bound
    // before anything is decoded: a picture that does not fit is left out,
    // and said.
    ImageLoadMemory need;
    const bool sized = ImageLoadNeeds(bytes, need);
    if (budget && sized && !budget->Pictures().Fits(need.peak)) {
        qDebug() << "SVG: a picture needs" << need.peak << "bytes to load, more than the pictures have left";
        pictures.insert(bytes, { nullptr, true, false });
        ++picturesLeftOut;
        return;
    }
    auto bitmap = std::make_unique<BitmapShape>();
    if (!bitmap->LoadImageData(bytes, false, false) || bitmap->SourceImage.isNull()) {
        // Bytes that are no picture import nothing without a word; a picture
        // that could not be made (too large, damaged, or no memory for it)
        // is said to be left out, with why.
        const bool said = !bitmap->LoadError().isEmpty();
        pictures.insert(bytes, { nullptr, false, said });
        if (said) {
            qDebug().noquote() << "SVG: picture left out:" << bitmap->LoadError();
            if (picturesUnloaded++ == 0) unloadedReason = bitmap->LoadError();
        }
        return;
    }
    if (budget) {
        budget->Pictures().Hold(bitmap->SourceImage);
        if (!budget->Hold(PictureBudget::HeaderBytes)) return;
    }
    pictures.insert(bytes,
        { std::shared_ptr<const BitmapShape>(static_cast<BitmapShape*>(bitmap->Clone(nullptr))), false,
            false });
    PlaceImage(element, matrix, group, colour, bitmap.release());
}

void SVGTranslator::PlaceImage(const SvgElement& element, const Matrix2& matrix, GroupShape* group,
    const QColor& colour, BitmapShape* bitmap)
{
    std::unique_ptr<BitmapShape> owned(bitmap);
    Matrix2 m;
    if (!ComposeTransform(element, matrix, m)) return;
    float width = 0.0f, height = 0.0f, x = 0.0f, y = 0.0f;
    if (!ParseLength(element.attribute(QStringLiteral("width")), width, 0)) width = 0.0f;
    if (!ParseLength(element.attribute(QStringLiteral("height")), height, 1)) height = 0.0f;
    if (!(width > 0.0f) || !(height > 0.0f)) return;
    if (!ParseLength(element.attribute(QStringLiteral("x")), x, 0)) x = 0.0f;
    if (!ParseLength(element.attribute(QStringLiteral("y")), y, 1)) y = 0.0f;
    const float naturalWidth = bitmap->WidthMm;
    const float naturalHeight = bitmap->HeightMm;
    if (!(naturalWidth > 0.0f) || !(naturalHeight > 0.0f)) return;
    // Every bitmap placed holds its own share, whichever picture it shows.
    if (!Spend(1) || (budget && !budget->Hold(ImportBudget::PictureOverhead))) return;
    const float sx = width / naturalWidth;
    const float sy = -(height / naturalHeight);

    layerMap.AddShape(colour, bitmap);
    const Preferences* prefs = theApp.preferences;
    Matrix2 place;
    if (prefs && prefs->mirrorX) place.m11 = -1.0f;
    if (prefs && prefs->mirrorY) place.m22 = -1.0f;
    place.SetTranslation(Point2(naturalWidth * 0.5f, -naturalHeight * 0.5f));
    place.Scale(sx, sy);
    place.Translate(Point2(x, y));
    // The element's own transform is part of m already.
    bitmap->SetTransform(Matrix2::Multiply(place, m));

    const QString clip = element.attribute(QStringLiteral("clip-path"));
    if (group && clip.startsWith(QLatin1String("url(#")) && clip.size() > 6) {
        const QString id = clip.mid(5, clip.size() - 6);
        auto found = definitions.constFind(id);
        if (found != definitions.constEnd() && found->shape) {
            Shape* boundary = found->shape->Clone(nullptr);
            boundary->SetTransform(Matrix2::Multiply(boundary->GetWorldTransform(), matrix));
            PutOnLayer(boundary, theApp.GetCutSetting(CropBoundaryLayer));
            group->AddChild(boundary, true);
            UndoShapeRules::Link(bitmap, boundary);
            boundary->MarkModified();
            bitmap->MarkModified();
            bitmap->UpdatePixmaps();
        }
    }
    owned.release();
    if (definitionMode && !group)
        StoreDefinition(element, bitmap, Matrix2());
    else if (group)
        group->AddChild(bitmap, false);
    else
        DiscardShape(bitmap);
}
