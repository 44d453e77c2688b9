// Bitmap shapes and 3-D models in the shape element: images travel as
// Base64 of encoded bytes, each held once per document; models carry their
// depth settings, a stored depth base image and their meshes as text.

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "project/ModelXml.h"
#include "project/Project.h"
#include "project/ShapeAttributeValues.h"
#include "project/XmlValues.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/MeshElementReaders.h"
#include "shapes/model/ModelShape.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <memory>

namespace {

constexpr int MaxEnhanceRadius = 1000;

// transformValues and transformFrom copy twelve floats in memory order, starting at m11. The check
// covers the size alone, so reordering the members of Matrix3 would still compile and change the
// meaning of saved transforms.
static_assert(sizeof(Matrix3) == 12 * sizeof(float), "the twelve numbers of a 3-D transform in file order");
static_assert(sizeof(Point3) == 3 * sizeof(float), "vertices as packed coordinates");

QString f8(float v)
{
    return FormatXmlFloat(v, 8);
}

QString f6(float v)
{
    return FormatXmlFloat(v, 6);
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

std::array<float, 12> transformValues(const Matrix3& m)
{
    std::array<float, 12> v {};
    std::copy_n(&m.m11, 12, v.begin());
    return v;
}

Matrix3 transformFrom(const std::array<float, 12>& v)
{
    Matrix3 m;
    std::copy_n(v.begin(), 12, &m.m11);
    return m;
}

std::array<float, 12> identityValues()
{
    return transformValues(Matrix3());
}

void writeMesh(QXmlStreamWriter& w, const ModelShape& mesh)
{
    // first() must not be called on an empty list, so a mesh without vertices passes a count of 0
    // and a null pointer.
    WriteXmlVert3List(
        w, int(mesh.Vertices.size()), mesh.Vertices.isEmpty() ? nullptr : &mesh.Vertices.first().x);
    WriteFaceList(w, mesh.Faces);
}

void warnAt(qint64 line, const QString& problem)
{
    // The free text is filled in last, so a % followed by a digit in problem is not mistaken for a
    // place marker.
    ProjectLoadWarnings.append(QStringLiteral("Line %1 : %2").arg(line).arg(problem));
}

// The mesh texts of a model or of one of its meshes; false for another name.
bool readMeshText(QXmlStreamReader& r, ModelShape* mesh)
{
    const qint64 line = r.lineNumber();
    if (r.name() == u"Vert3List") {
        if (!ReadVert3ListElement(r, mesh))
            warnAt(line,
                QCoreApplication::translate("Project", "The vertex list of a 3D model could not be read."));
        // True says that the name was known, even if the text was bad. ReadMesh skips an element
        // on false, which must not happen to one already handed to its reader.
        return true;
    }
    if (r.name() == u"FaceList") {
        QString problem;
        if (!ReadFaceListElement(r, mesh, &problem)) warnAt(line, problem);
        return true;
    }
    return false;
}

} // namespace

bool Project::KeepImagesPreference()
{
    const Preferences* prefs = theApp.preferences;
    return prefs && prefs->ShareImages;
}

// Writes attributes alone, so the caller must have opened the element and written no child or text
// yet. The table's marks of written images must start fresh with each save, or a bitmap would name
// an image the document does not hold.
void Project::WriteBitmapContent(BitmapShape* b, QXmlStreamWriter& w, int version)
{
    if (b->HasFlag(Shape::UsesShape) && b->CropShape) {
        // A crop shape missing from idOfShape gives -1 and no MaskID, so ids have to be assigned
        // before bitmaps are written.
        const int id = idOfShape.value(b->CropShape, -1);
        if (id >= 0) w.writeAttribute(QStringLiteral("MaskID"), QString::number(id));
    }
    // The file holds full sizes, the shape holds halves: a HalfWidth of 12.5 goes out as 25, and
    // ReadBitmapContent divides it again.
    w.writeAttribute(QStringLiteral("W"), f8(b->HalfWidth * 2.0f));
    w.writeAttribute(QStringLiteral("H"), f8(b->HalfHeight * 2.0f));
    w.writeAttribute(QStringLiteral("Gamma"), f8(b->Gamma));
    w.writeAttribute(QStringLiteral("Contrast"), f8(b->Contrast));
    w.writeAttribute(QStringLiteral("Brightness"), f8(b->Brightness));
    w.writeAttribute(QStringLiteral("EnhanceAmount"), f8(b->EnhanceAmount));
    w.writeAttribute(QStringLiteral("EnhanceRadius"), QString::number(b->EnhanceRadius));
    w.writeAttribute(QStringLiteral("EnhanceDenoise"), QString::number(b->EnhanceDenoise));
    w.writeAttribute(QStringLiteral("File"), b->SourcePath);

    // One image is stored once per document; later bitmaps showing it name
    // it by its save number.
    const bool keep = KeepImagesPreference();
    const QString saveNumber = b->ImageHash.isEmpty() ? QString() : bitmapTable.SaveNumberOf(b->ImageHash);
    const bool named = version >= 1 && keep && !saveNumber.isEmpty();
    if (named) w.writeAttribute(QStringLiteral("SourceHash"), saveNumber);
    // IsWritten has to be asked before MarkWritten, or the first bitmap would return without its
    // bytes. With three bitmaps of one hash, the first carries SourceHash and Data, the other two
    // SourceHash alone. With version 0 or the preference off, each carries its own Data.
    if (named && bitmapTable.IsWritten(b->ImageHash)) return;
    if (keep) bitmapTable.MarkWritten(b->ImageHash);
    // The bytes of the imported file go again as they came (a JPEG stays a
    // JPEG); an image without them is stored as PNG, once.
    if (!b->HasEncodedImage) {
        b->EncodedImage = pngBytes(b->SourceImage);
        b->HasEncodedImage = true;
    }
    w.writeAttribute(QStringLiteral("Data"), QString::fromLatin1(b->EncodedImage.toBase64()));
}

// Gives Failed when the bytes cannot be decoded, after which the caller may still try SourceHash,
// and OverBound when the shared bound has no room, which ends the attempt. A picture shared from
// an earlier bitmap returns before the budget is touched, so it is not counted twice.
Project::PictureLoad Project::LoadBitmapData(BitmapShape* b, const QByteArray& bytes, qint64 line)
{
    // A picture a document holds again and again (copies saved without the
    // table, pasted many times) is decoded once: the first bitmap of those
    // bytes is kept as the model the others show.
    if (const auto found = picturesRead.constFind(bytes); found != picturesRead.constEnd()) {
        // If sharing is refused, the bytes go through the normal decode below. The lookup compares
        // encoded bytes, so one picture stored as both PNG and JPEG is decoded twice.
        if (b->ShareImageOf(**found)) return PictureLoad::Loaded;
    }
    // The document's pictures share one bound, each counted by the most its
    // load holds; one past the bound on its own is refused by its load, with
    // why.
    picturesBudget.SetBound(pictureBound);
    ImageLoadMemory need;
    if (ImageLoadNeeds(bytes, need) && need.peak <= PictureBudget::DefaultBound()
        && !picturesBudget.Fits(need.peak)) {
        constexpr qint64 MiB = 1024 * 1024;
        // The sum is rounded up and the bound down, so that a small excess still shows: one byte
        // over a bound of 512 MB reads as 513 against 512.
        warnAt(line,
            QCoreApplication::translate("Project",
                "A bitmap was left out: with it, the project's pictures would take %1 MB of memory, more "
                "than the %2 MB they may take together.")
                .arg((picturesBudget.Held() + need.peak + MiB - 1) / MiB)
                .arg(picturesBudget.Bound() / MiB));
        return PictureLoad::OverBound;
    }
    if (!b->LoadImageData(bytes, false, true)) return PictureLoad::Failed;
    picturesBudget.Hold(b->SourceImage);
    // A clone is stored rather than b itself, so the entry does not depend on how long the loaded
    // bitmap lives. The map owns the clone through the shared pointer.
    picturesRead.insert(
        bytes, std::shared_ptr<const BitmapShape>(static_cast<BitmapShape*>(b->Clone(nullptr))));
    return PictureLoad::Loaded;
}

// Tries Data first, or the file when Data is empty, and then the table through SourceHash. Read
// does not promise an image: it is also returned with neither Data nor SourceHash, and
// FinishBitmap is where a bitmap without pixels is rejected.
Project::ContentRead Project::ReadBitmapContent(
    BitmapShape* b, const QXmlStreamAttributes& attrs, qint64 line)
{
    const ShapeAttributes a(attrs);
    if (a.has("MaskID")) AddPendingReference(b, a.integer("MaskID"));
    b->HalfWidth = a.real("W") / 2.0f;
    b->HalfHeight = a.real("H") / 2.0f;
    a.real("Gamma", b->Gamma);
    a.real("Contrast", b->Contrast);
    a.real("Brightness", b->Brightness);
    a.real("EnhanceAmount", b->EnhanceAmount);
    // The sharpening blurs over a square of twice the radius: a damaged
    // radius must not ask for a kernel beyond any image.
    if (a.has("EnhanceRadius")) {
        const int radius = a.integer("EnhanceRadius");
        if (radius >= 0 && radius <= MaxEnhanceRadius)
            b->EnhanceRadius = radius;
        else
            WarnShapeValueOutOfRange(line, "EnhanceRadius", a.text("EnhanceRadius"));
    }
    a.integer("EnhanceDenoise", b->EnhanceDenoise);
    b->SourcePath = a.text("File").toString();

    bool loaded = false;
    if (a.has("Data")) {
        const QStringView data = a.text("Data");
        // Data that is present but empty asks for the file at SourcePath, which is why File is
        // read before it.
        if (data.isEmpty()) {
            loaded = b->LoadImageFile(b->SourcePath, this);
        } else {
            const QByteArray bytes = QByteArray::fromBase64(data.toLatin1());
            switch (LoadBitmapData(b, bytes, line)) {
            case PictureLoad::Loaded:
                loaded = true;
                break;
            case PictureLoad::Failed:
                break;
            case PictureLoad::OverBound:
                return ContentRead::GivenUp;
            }
        }
    }
    if (!a.has("SourceHash")) {
        if (!loaded) qDebug().noquote() << "Failed to load image from data or image cache!";
        return ContentRead::Read;
    }
    const QString saveNumber = a.text("SourceHash").toString();
    if (loaded) {
        // Ties the save number to the hash of this image, so later bitmaps that carry SourceHash
        // alone can find it through KeyOfSaveNumber. The bitmap with Data therefore has to come
        // first, as WriteBitmapContent arranges.
        if (!b->ImageHash.isEmpty()) bitmapTable.RecordLoadedKey(saveNumber, b->ImageHash);
        return ContentRead::Read;
    }
    const QString key = bitmapTable.KeyOfSaveNumber(saveNumber);
    if (key.isEmpty()) return ContentRead::Read;
    if (imagesForced || !KeepImagesPreference()) {
        // The table goes after the load: the bitmap keeps a copy of its own.
        const QImage image = bitmapTable.GetCachedImage(key);
        if (image.isNull()) return ContentRead::GivenUp;
        b->SetOwnsImage(true, true);
        b->SetImage(image, false, true);
        return ContentRead::Read;
    }
    if (!b->SetImageKey(key)) {
        qDebug().noquote() << "Failed to load image from cache: " + key;
        return ContentRead::Failed;
    }
    return ContentRead::Read;
}

// Returns false for a bitmap to be left out and true for one to keep. It has to run after
// ReadBitmapContent, whose resulting image it inspects.
bool Project::FinishBitmap(BitmapShape* b, qint64 line)
{
    const QString where = QStringLiteral("(File:") + b->SourcePath + QStringLiteral(", line")
        + QString::number(line) + QStringLiteral(")");
    const QImage& image = b->SourceImage;
    if (image.isNull() || image.width() == 0 || image.height() == 0) {
        qDebug().noquote() << QStringLiteral("Skipping bitmap on project load: image has no data ") + where;
        // The reason names the image budget when it was that: the user can
        // tell a picture too large to hold from a damaged one.
        const QString why = b->LoadError();
        warnAt(line,
            why.isEmpty() ? QCoreApplication::translate(
                "Project", "A bitmap whose image could not be read was left out.")
                          : QCoreApplication::translate("Project", "A bitmap was left out: %1").arg(why));
        return false;
    }
    const Matrix2& m = b->Transform;
    const float terms[6] = { m.m11, m.m12, m.m21, m.m22, m.dx, m.dy };
    bool finite = true;
    for (float t : terms)
        finite = finite && std::isfinite(t);
    // The linear part is replaced if any term is not finite or all four linear terms are zero,
    // while finite offsets survive: four zeros with dx 40 and dy NaN become the identity at 40, 0.
    // A flattened matrix, such as m11 1 with the other three 0, passes unchanged.
    if (!finite || (m.m11 == 0.0f && m.m12 == 0.0f && m.m21 == 0.0f && m.m22 == 0.0f)) {
        b->SetTransform(
            Matrix2(1, 0, 0, 1, std::isfinite(m.dx) ? m.dx : 0.0f, std::isfinite(m.dy) ? m.dy : 0.0f));
        qDebug().noquote() << QStringLiteral("Invalid XFORM for bitmap on project load ") + where;
    }
    return true;
}

// Must come before WriteModelChildren, since the stream writer takes attributes only until the
// first child is started.
void Project::WriteModelAttributes(ModelShape* m, QXmlStreamWriter& w)
{
    const DepthMapSettings& d = m->DepthSettings;
    w.writeAttribute(QStringLiteral("AsWireframe"), flag(m->DisplayFlag != 0));
    w.writeAttribute(QStringLiteral("Ppmm"), f6(m->DepthMapDpmm));
    w.writeAttribute(QStringLiteral("DepthBitDepth"), QString::number(d.bitDepth));
    w.writeAttribute(QStringLiteral("DepthDpmm"), f6(d.dotsPerMillimetre));
    w.writeAttribute(QStringLiteral("DepthInvert"), flag(d.invert));
    w.writeAttribute(QStringLiteral("DepthEqualize"), flag(d.equalize));
    w.writeAttribute(QStringLiteral("DepthTransparent"), flag(d.transparent));
    w.writeAttribute(QStringLiteral("DepthAutoCutoff"), flag(d.autoCutoff));
    w.writeAttribute(QStringLiteral("DepthCutoff"), f6(d.cutoff));
    w.writeAttribute(QStringLiteral("DepthOutline"), flag(d.outline));
    const DepthCacheEntry& base = m->DepthCache;
    if (!base.image.isNull()) {
        // The cached rendering's four height values ride in its bounds.
        const QByteArray png = pngBytes(base.image);
        const QString hash
            = QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Md5).toHex());
        w.writeAttribute(QStringLiteral("DepthBaseZMin"), f6(base.bounds.x));
        w.writeAttribute(QStringLiteral("DepthBaseZMax"), f6(base.bounds.y));
        w.writeAttribute(QStringLiteral("DepthBaseVisZMin"), f6(base.bounds.width));
        w.writeAttribute(QStringLiteral("DepthBaseVisZMax"), f6(base.bounds.height));
        w.writeAttribute(QStringLiteral("DepthBaseDpmm"), f6(base.resolution));
        w.writeAttribute(QStringLiteral("DepthBaseHash"), hash);
        // Models with identical base PNG bytes share one copy: the first writes DepthBaseData,
        // later ones the hash with their own height values. writtenDepthBases has to be empty when
        // a save starts, or the document would lack the data.
        if (!writtenDepthBases.contains(hash)) {
            writtenDepthBases.insert(hash);
            w.writeAttribute(QStringLiteral("DepthBaseData"), QString::fromLatin1(png.toBase64()));
        }
    }
    if (m->IsModelGroup()) {
        auto* g = static_cast<GroupModelShape*>(m);
        w.writeAttribute(QStringLiteral("ModelGroup"), QStringLiteral("1"));
        w.writeAttribute(QStringLiteral("MeshMode"), QString::number(g->CurrentMesh));
        w.writeAttribute(QStringLiteral("CloseGaps"), flag(g->ShowAll));
    }
}

void Project::WriteModelChildren(ModelShape* m, QXmlStreamWriter& w)
{
    WriteXmlTransform3d(w, QStringLiteral("XForm3d"), transformValues(m->Transform3D));
    if (!m->IsModelGroup()) {
        writeMesh(w, *m);
        return;
    }
    auto* g = static_cast<GroupModelShape*>(m);
    for (qsizetype i = 0; i < g->Meshes.size(); ++i) {
        const ModelShape* mesh = g->Meshes.at(i);
        if (!mesh) continue;
        w.writeStartElement(QStringLiteral("Mesh"));
        WriteXmlTransform3d(w, QStringLiteral("MeshXForm"),
            transformValues(i < g->MeshTransforms.size() ? g->MeshTransforms.at(i) : Matrix3()));
        writeMesh(w, *mesh);
        w.writeEndElement();
    }
}

void Project::ReadModelAttributes(ModelShape* m, const QXmlStreamAttributes& attrs)
{
    const ShapeAttributes a(attrs);
    if (m->IsModelGroup()) {
        auto* g = static_cast<GroupModelShape*>(m);
        g->CurrentMesh = a.has("MeshMode") ? a.integer("MeshMode") : -1;
        g->ShowAll = a.has("CloseGaps") ? a.on("CloseGaps") : true;
    }
    DepthMapSettings d;
    a.integer("DepthBitDepth", d.bitDepth);
    a.real("DepthDpmm", d.dotsPerMillimetre);
    a.on("DepthInvert", d.invert);
    a.on("DepthEqualize", d.equalize);
    a.on("DepthTransparent", d.transparent);
    a.on("DepthAutoCutoff", d.autoCutoff);
    a.real("DepthCutoff", d.cutoff);
    a.on("DepthOutline", d.outline);
    // Applied as one set after all the reads. FinishModel falls back on these settings for a
    // missing DepthBaseDpmm, so this must run before it.
    m->SetDepthMapSettings(d);
}

// False means that the name is unknown and the element still unread, so the caller has to skip it.
bool Project::ReadModelChild(QXmlStreamReader& r, ModelShape* m)
{
    if (r.name() == u"XForm3d") {
        std::array<float, 12> values = identityValues();
        ReadXForm3dElement(r, values);
        m->SetTransform3D(transformFrom(values));
        return true;
    }
    if (r.name() == u"Mesh") {
        // A plain model passes null: the Mesh element is still read to its end, which keeps the
        // reader in step, and its content is dropped.
        ReadMesh(r, m->IsModelGroup() ? static_cast<GroupModelShape*>(m) : nullptr);
        return true;
    }
    return readMeshText(r, m);
}

// The transform is used after the loop, so MeshXForm may stand before or after the lists. Each
// child must be consumed to its end, or the loop would take that child's end for the end of the
// Mesh element.
void Project::ReadMesh(QXmlStreamReader& r, GroupModelShape* group)
{
    auto* mesh = new ModelShape;
    std::array<float, 12> placement = identityValues();
    while (r.readNextStartElement()) {
        if (r.name() == u"MeshXForm")
            ReadXForm3dElement(r, placement);
        else if (!readMeshText(r, mesh))
            r.skipCurrentElement();
    }
    // With a group the mesh is handed over and must not be deleted here.
    if (group)
        group->AppendMesh(mesh, transformFrom(placement));
    else
        delete mesh;
}

// Has to run after the children are read, because the meshes that Rebuild needs are appended by
// ReadMesh.
void Project::FinishModel(ModelShape* m, const QXmlStreamAttributes& attrs)
{
    if (m->IsModelGroup()) static_cast<GroupModelShape*>(m)->Rebuild();

    const ShapeAttributes a(attrs);
    const QString hash = a.text("DepthBaseHash").toString();
    QImage image;
    if (a.has("DepthBaseData")) {
        image.loadFromData(QByteArray::fromBase64(a.text("DepthBaseData").toLatin1()), "PNG");
        // Filed under the hash the document gives, so later models carrying DepthBaseHash alone
        // find it. An unknown hash gives a null image, and the model then keeps the DepthCache it
        // had.
        if (!image.isNull() && a.has("DepthBaseHash")) loadedDepthBases.insert(hash, image);
    } else if (a.has("DepthBaseHash")) {
        image = loadedDepthBases.value(hash);
    }
    if (image.isNull() || !a.has("DepthBaseZMin")) return;
    DepthCacheEntry base;
    base.image = image;
    base.bounds.x = a.real("DepthBaseZMin");
    base.bounds.y = a.real("DepthBaseZMax");
    base.bounds.width = a.real("DepthBaseVisZMin");
    base.bounds.height = a.real("DepthBaseVisZMax");
    base.resolution = a.has("DepthBaseDpmm") ? a.real("DepthBaseDpmm") : m->DepthSettings.dotsPerMillimetre;
    m->DepthCache = base;
}
