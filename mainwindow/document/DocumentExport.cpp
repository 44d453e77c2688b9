// File > Export, pictures and the preferences file.

#include "mainwindow/document/DocumentExport.h"

#include "app/Preferences.h"
#include "app/PreferencesStorage.h"
#include "app/SettingsPaths.h"
#include "app/widgets/FileDialogs.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/StartupTables.h"
#include "formats/registry/Translator.h"
#include "formats/registry/TranslatorRegistry.h"
#include "mainwindow/ImportExportRules.h"
#include "mainwindow/document/DocumentSession.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/ModelShape.h"
#include "shapes/text/TextShape.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cmath>
#include <memory>

namespace {

// Just above a quarter turn: a bitmap turned further shows its picture upside down.
constexpr float QuarterTurn = 1.5707964f;

QString FolderOrDocuments(const QString& folder)
{
    return folder.isEmpty() ? GetDocumentsDir() : folder;
}

// Variable texts and bar codes show their output values while it lives.
class VariableOutputScope
{
public:
    // The flag is set before the refresh because the shapes are evaluated by it; the destructor
    // clears it and refreshes again to bring the editing view back. Scopes must not be nested: the
    // end of an inner one clears the flag for the outer one too.
    explicit VariableOutputScope(Project& project)
        : project(project)
    {
        EvaluateVariableText = true;
        project.RefreshVariableShapes();
    }
    ~VariableOutputScope()
    {
        EvaluateVariableText = false;
        project.RefreshVariableShapes();
    }
    VariableOutputScope(const VariableOutputScope&) = delete;
    VariableOutputScope& operator=(const VariableOutputScope&) = delete;

private:
    Project& project;
};

} // namespace

// ---- Rules without a window.

QStringList BuildExportFilters(bool singleBitmap)
{
    QStringList filters = ExportFileFilters();
    if (singleBitmap)
        filters << QStringLiteral("PNG file (*.png)") << QStringLiteral("JPG file (*.jpg)")
                << QStringLiteral("BMP file (*.bmp)");
    return filters;
}

void AppendExtensionFromFilter(QString& path, QString& suffix, const QString& filter)
{
    // A suffix the user typed wins over the filter: "a.svg" stays so even under the PNG filter.
    if (!suffix.isEmpty()) return;
    const qsizetype start = filter.indexOf(QLatin1String("(*."));
    if (start < 0) return;
    const qsizetype end = filter.indexOf(u')', start + 3);
    if (end < 0) return;
    // The 3 skips "(*.", so "PNG file (*.png)" gives "png".
    QString extension = filter.mid(start + 3, end - start - 3);
    // "(*.dxf *.dxb)" names its first extension.
    extension = extension.section(u' ', 0, 0);
    if (extension.isEmpty()) return;
    // A name typed with a closing dot gets no second one: "part." becomes "part.png".
    if (!path.endsWith(u'.')) path += u'.';
    path += extension;
    suffix = extension;
}

// Reduces the shape's transform and the machine's mirroring to two flips. An upright bitmap
// without mirroring gives leftRight false and topBottom true; with mirrorY on, topBottom becomes
// false.
PictureFlips BitmapPictureFlips(const Matrix2& worldTransform, bool mirrorX, bool mirrorY)
{
    float rotation = 0.0f;
    float shear = 0.0f;
    Point2 translation;
    Point2 scale;
    worldTransform.Decompose(rotation, translation, scale, shear);
    // Flips cannot turn a picture, so a half turn is expressed as both axes negated, and smaller
    // tilts are ignored. Negations cancel out: a half turn together with mirrorX leaves the left
    // and right sides as they are.
    if (std::fabs(rotation) > QuarterTurn) {
        scale.x = -scale.x;
        scale.y = -scale.y;
    }
    if (mirrorX) scale.x = -scale.x;
    if (mirrorY) scale.y = -scale.y;
    PictureFlips flips;
    flips.leftRight = scale.x < 0;
    // The stored image has its bottom row first: a design whose y axis points
    // up turns it over for a top-down picture.
    flips.topBottom = scale.y >= 0;
    return flips;
}

// ---- The export commands.

DocumentExport::DocumentExport(DocumentSessionHost& host)
    : host(host)
{
}

void DocumentExport::Export()
{
    // An edit still open is finished first, so that the shapes collected below include its result.
    host.commitEditing();
    Project* project = host.sessionProject();
    QList<Shape*> shapes = host.selectedShapes();
    QString title = tr("Export selected vectors to file");
    if (shapes.isEmpty()) {
        title = tr("Export project vectors to file");
        for (MinNode* n = project->CurrentPage()->shapes.head; n; n = n->next)
            shapes << static_cast<Shape*>(n);
    }
    // Null entries have to go before the type of the first shape is asked for.
    shapes.removeAll(nullptr);

    const bool singleBitmap = shapes.size() == 1 && shapes.first()->GetType() == ShapeType::Bitmap;
    const QStringList filters = BuildExportFilters(singleBitmap);
    Preferences* prefs = theApp.preferences;
    // Gives -1 when the remembered type is not offered this time, such as PNG from an earlier
    // bitmap when several shapes are exported now.
    int filterIndex = prefs ? int(filters.indexOf(prefs->LastExportType)) : -1;
    const QStringList chosen = RunExternalFileDialog(host.documentDialogParent(), title, filters,
        &filterIndex, FolderOrDocuments(prefs ? prefs->LastExportPath : QString()), SaveFile);
    if (chosen.isEmpty()) return;
    QString path = chosen.first();
    QString lastType = filters.value(filterIndex);
    if (prefs) {
        // Folder and type are remembered as soon as they are chosen, whether or not the writing
        // succeeds.
        prefs->LastExportPath = QFileInfo(path).absolutePath();
        prefs->LastExportType = lastType;
    }
    QString suffix = QFileInfo(path).suffix();
    AppendExtensionFromFilter(path, suffix, lastType);

    // Only the lower-case names take the picture path, as the filters give them.
    if (suffix != u"jpg" && suffix != u"png" && suffix != u"bmp") {
        // The translator is looked up before the file is opened: an unknown suffix then ends the
        // export without emptying a file that already exists.
        std::unique_ptr<Translator> translator(CreateTranslator(suffix, 0));
        if (!translator) return;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            host.showDocumentError(
                tr("Save failed"), tr("%1 was unable to create '%2'").arg(ProductName, path));
            return;
        }
        bool written = false;
        {
            // The block ends the scope before an error box can open, so the shapes show their
            // editing values again behind it.
            const VariableOutputScope output(*project);
            written = translator->Export(shapes, &file);
            file.close();
        }
        // Closing flushes buffered data, so a full disk may show only in the file's error, even
        // when the translator reported success.
        if (!written || file.error() != QFileDevice::NoError)
            host.showDocumentError(
                tr("Save failed"), tr("%1 encountered an error when saving '%2'").arg(ProductName, path));
        return;
    }

    // A typed picture suffix leads here with several shapes too. Only the first one is written,
    // and only when it is a bitmap.
    if (shapes.isEmpty() || shapes.first()->GetType() != ShapeType::Bitmap) return;
    auto* bitmap = static_cast<BitmapShape*>(shapes.first());
    QImage picture = bitmap->GetProcessedImage();
    if (picture.isNull()) picture = bitmap->SourceImage;
    const PictureFlips flips
        = BitmapPictureFlips(bitmap->GetWorldTransform(), prefs && prefs->mirrorX, prefs && prefs->mirrorY);
    // The path is already known here, so SaveImageFile does not ask a second time.
    SaveImageFile(picture.mirrored(flips.leftRight, flips.topBottom), path);
}

void DocumentExport::SaveImageFile(const QImage& image, QString path)
{
    Preferences* prefs = theApp.preferences;
    if (path.isEmpty()) {
        const QStringList chosen = RunExternalFileDialogSimple(host.documentDialogParent(), tr("Save bitmap"),
            tr("Bitmap files (*.png *.bmp)"), FolderOrDocuments(prefs ? prefs->LastExportPath : QString()),
            SaveFile, QString(), QStringLiteral("png"));
        if (chosen.isEmpty()) return;
        path = chosen.first();
    }
    // Kept for the next dialog also when the path came from the caller.
    if (prefs) prefs->LastExportPath = QFileInfo(path).absolutePath();
    if (!image.save(path)) qWarning().noquote() << "Unable to save the picture" << path;
}

void DocumentExport::SaveBackgroundCapture(const BitmapShape* capture)
{
    if (!capture) return;
    const QImage& picture = capture->ProcessedImage.isNull() ? capture->SourceImage : capture->ProcessedImage;
    if (picture.isNull()) return;
    // The design's y axis points up, the picture's rows down.
    const Preferences* prefs = host.sessionPreferences();
    const bool mirrorX = prefs && prefs->mirrorX;
    const bool mirrorY = prefs && prefs->mirrorY;
    // The capture's own transform plays no part here: without mirroring the rows are turned over,
    // and with mirrorY they already run the right way. The empty path makes SaveImageFile ask for
    // one.
    SaveImageFile(picture.mirrored(mirrorX, !mirrorY), QString());
}

void DocumentExport::ExportPreferences()
{
    const QString filter = tr("%1 Preferences (*.%2)").arg(ProductName, QStringLiteral("qnprefs"));
    const QStringList chosen = RunExternalFileDialogSimple(
        host.documentDialogParent(), tr("Export Prefences"), filter, GetDocumentsDir(), SaveFile);
    // A cancelled dialog leaves the list empty, and value(0) then gives an empty path.
    const QString path = chosen.value(0);
    if (path.isEmpty()) return;
    SavePreferences();
    if (!ExportPreferencesTo(path)) qWarning().noquote() << "Unable to export the preferences to" << path;
}

BitmapShape* DocumentExport::MakeDepthMapBitmap(
    ModelShape* model, Layer* layer, CutSetting* operation, bool attach)
{
    if (!model) return nullptr;
    const QImage& depthMap = model->GetDepthMap();
    if (depthMap.isNull()) return nullptr;
    // Held by the smart pointer until the end, so a refused image frees the bitmap on the way out.
    auto bitmap = std::make_unique<BitmapShape>();
    if (!bitmap->SetImage(depthMap, false, true)) return nullptr;
    // The transform goes in before the bounds are computed, as they depend on it.
    bitmap->SetTransform(model->Transform);
    bitmap->UpdateBounds(0);
    if (layer) bitmap->SetLayer(layer);
    if (operation && attach && theApp.cutRegistry) theApp.cutRegistry->AssignShape(bitmap.get(), operation);
    bitmap->RegisterImageWithProject();
    bitmap->UpdatePixmaps();
    // From here on the caller owns the bitmap.
    return bitmap.release();
}
