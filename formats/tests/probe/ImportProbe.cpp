// One import of one file through the registry, as File > Import reads it,
// in a process of its own: the import walker (ImportWalkerTest.cpp) runs it
// for each hostile input and reads what it prints. It bounds itself first:
// the address space of a plain build (so that an allocation past it fails
// as it would for a user), and, in a build with AddressSanitizer, which
// reserves terabytes of address space for itself and ends the process on a
// failed allocation, counts the heap the import holds at its peak instead.
//
//   formats_import_probe FILE EXTENSION LIMIT_MB CPU_SECONDS [SHX_FOLDER]
//
// The import runs the steps File > Import runs (RunImport: the reading, the
// drop of unusable geometry, the texts laid out as the window lays them out,
// welds included, and the bounds), with the window's font registry. With an
// SHX folder its fonts are loaded first, as the program's start loads them,
// and that load is measured with the import. EXTENSION "paste-text" pastes
// the file's text as the design pastes plain text (in the folder's first SHX
// font when there is one, as when the user chose it); "paste-EXT" pastes the
// file as a drawing of that extension, without a progress window.
//
// Prints "key value" lines: result (group, shape or null), shapes (leaves),
// messages, each message's kind, title and text, asks (progress calls),
// shx_fonts (the SHX fonts loaded), cpu_ms (the font load, the reading and
// the steps after it), peak_bytes, base_bytes (what the process held before
// the reading), budget_peak (the most the import's budget held at once),
// nonfinite (coordinates left that are not finite), outcome (ok,
// out-of-memory, exception); then the result is moved by (10, 10) and
// "moved DX DY" says how far its bounds went.

#include "FormatsTestSupport.h"

#include "formats/registry/ImportBudget.h"
#include "formats/registry/ImportRun.h"
#include "formats/registry/Translator.h"
#include "formats/registry/TranslatorRegistry.h"
#include "geometry/TextShapeGeometry.h"
#include "shapes/FiniteGeometry.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/text/FontRegistry.h"
#include "shapes/text/ShxFontLibrary.h"
#include "shapes/text/TextLayoutGauge.h"
#include "shapes/text/TextShape.h"
#include "testsupport/ProcessBounds.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QThreadPool>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include <malloc.h>

namespace {

QByteArray OneLine(const QString& text)
{
    return text.toUtf8().replace('\\', "\\\\").replace('\n', "\\n").replace('\t', "\\t");
}

bool Finite(float v)
{
    return std::isfinite(v);
}

// Coordinates of the result that are not finite: every leaf's points (in
// its own space and placed) and every shape's bounds.
qint64 NonFinite(Shape* root)
{
    qint64 bad = 0;
    std::vector<Shape*> pending { root };
    while (!pending.empty()) {
        Shape* s = pending.back();
        pending.pop_back();
        if (s->GetType() == ShapeType::Group) {
            for (MinNode* n = static_cast<GroupShape*>(s)->Children.head; n; n = n->next)
                pending.push_back(static_cast<Shape*>(n));
            continue;
        }
        const Matrix2 at = s->GetWorldTransform();
        if (s->GetType() == ShapeType::Path || s->GetType() == ShapeType::Ellipse
            || s->GetType() == ShapeType::Rect || s->GetType() == ShapeType::Polygon)
            if (PathShape* path = s->GetPath())
                for (const Vert& v : path->verts()) {
                    const Point2 p = at.Map(v.pos);
                    bad += !(Finite(v.pos.x) && Finite(v.pos.y) && Finite(p.x) && Finite(p.y));
                }
        const Rect2 b = s->GetBounds();
        bad += !(Finite(b.x) && Finite(b.y) && Finite(b.width) && Finite(b.height));
    }
    return bad;
}

// The design's paste of plain text: refused past the length a text may
// have, and when laid out it would hold more than a pasted text may; a
// message says which.
Shape* PasteText(const QByteArray& data, RecordingReporter& reporter)
{
    const QString pasted = QString::fromUtf8(data);
    if (pasted.size() > TextShape::MaxLength) {
        reporter.ShowCritical(QStringLiteral("Paste"), QStringLiteral("longer than a text may be"));
        return nullptr;
    }
    auto text = std::make_unique<TextShape>();
    const ShxFontLibrary& shx = ShxFontLibrary::Instance();
    const FontRegistry& registry = FontRegistry::Instance();
    text->font = shx.entries.isEmpty() ? registry.font(theApp.preferences->DefaultFontName)
                                       : registry.shxFont(shx.entries.first()->key);
    text->Height = 10.0f;
    text->SetText(pasted);
    if (!LayOutPastedText(*text)) {
        reporter.ShowCritical(QStringLiteral("Paste"), QStringLiteral("laid out, more than a text may hold"));
        return nullptr;
    }
    text->UpdateBounds(0);
    return text.release();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(
            stderr, "usage: formats_import_probe FILE EXTENSION LIMIT_MB CPU_SECONDS [SHX_FOLDER]\n");
        return 2;
    }
    // As the program lets the platform's picture readers allocate.
    QImageReader::setAllocationLimit(int(MaxImageBytes / (1024 * 1024)));
    if (!ProcessBounds::Sanitized) {
        // Qt converts large pictures on its pool of threads. A thread the
        // bound keeps from starting would leave a conversion waiting for ever
        // (the pool drops its part): the pool keeps one thread, started
        // before the address space is bounded, and its allocations come from
        // the one heap the bound is meant for.
        mallopt(M_ARENA_MAX, 1);
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        QThreadPool::globalInstance()->setExpiryTimeout(-1);
        const QImage started
            = QImage(512, 512, QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
        Q_UNUSED(started);
    }
    ProcessBounds::Bound(qint64(std::atoll(argv[3])) << 20, std::atoi(argv[4]));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    // The window's text services and font registry: texts weld and find
    // their fonts as they do there.
    InstallTextShapeGeometry();
    FontRegistry::Instance().addSystemFamilies();

    const QString path = QString::fromLocal8Bit(argv[1]);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    const QByteArray data = file.readAll();
    QString extension = QString::fromLocal8Bit(argv[2]);
    const bool pasteText = extension == u"paste-text";
    const bool paste = extension.startsWith(u"paste-");
    if (paste) extension = extension.mid(6);
    std::unique_ptr<Translator> translator(pasteText ? nullptr : CreateTranslator(extension, 1));
    if (!pasteText && !translator) {
        std::fprintf(stderr, "no translator for %s\n", argv[2]);
        return 2;
    }
    RecordingReporter reporter;
    int asks = 0;
    std::function<bool(int32_t, int32_t)> progress;
    if (!paste)
        progress = [&asks](int32_t, int32_t) {
            ++asks;
            return true;
        };
    // The budget the import would make for itself, kept here to be read
    // after it.
    ImportBudget budget(progress, qint64(data.size()));
    if (translator) {
        translator->setReporter(&reporter);
        translator->filePath = path;
        translator->setProgressCallback(progress);
        translator->setBudget(&budget);
    }

    const char* outcome = "ok";
    ProcessBounds::ResetPeak();
    const qint64 base = ProcessBounds::HeldNow();
    const double start = ProcessBounds::CpuMs();
    Shape* result = nullptr;
    DroppedGeometry dropped;
    try {
        if (argc > 5)
            RefreshShxFonts(
                ShxFontLibrary::Instance(), FontRegistry::Instance(), QString::fromLocal8Bit(argv[5]));
        if (pasteText)
            result = PasteText(data, reporter);
        else
            result = RunImport(*translator, data.constData(), size_t(data.size()), dropped);
    } catch (const std::bad_alloc&) {
        outcome = "out-of-memory";
    } catch (...) {
        outcome = "exception";
    }
    if (translator) {
        translator->setProgressCallback(nullptr);
        translator->setBudget(nullptr);
    }
    const double cpuMs = ProcessBounds::CpuMs() - start;
    const qint64 peak = ProcessBounds::Peak();

    std::printf("outcome %s\n", outcome);
    std::printf("result %s\n", !result ? "null" : result->GetType() == ShapeType::Group ? "group" : "shape");
    std::printf("shapes %lld\n", result ? static_cast<long long>(ImportBudget::CountShapes(result)) : 0LL);
    if (result) {
        const Rect2 b = result->GetBounds();
        std::printf(
            "bounds %.4f %.4f %.4f %.4f\n", double(b.x), double(b.y), double(b.width), double(b.height));
    }
    std::printf("nonfinite %lld\n", result ? static_cast<long long>(NonFinite(result)) : 0LL);
    std::printf("dropped %d\n", dropped.Total());
    std::printf("asks %d\n", asks);
    std::printf("shx_fonts %lld\n", static_cast<long long>(ShxFontLibrary::Instance().entries.size()));
    std::printf("cpu_ms %.0f\n", cpuMs);
    std::printf("peak_bytes %lld\n", static_cast<long long>(peak));
    std::printf("base_bytes %lld\n", static_cast<long long>(base));
    std::printf("budget_peak %lld\n", static_cast<long long>(budget.Peak()));
    for (const RecordingReporter::Message& m : reporter.messages)
        std::printf("message %s\t%s\t%s\n", m.warning ? "warning" : "critical", OneLine(m.title).constData(),
            OneLine(m.text).constData());
    std::fflush(stdout);
    if (translator) translator->setReporter(nullptr);
    if (result) {
        // Moved, as File > Import places what it brought in and the user
        // then nudges it: every shape of the result tells the shapes that
        // follow it, so a shape an import left out that something still
        // names is reached here.
        const Rect2 before = result->GetBounds();
        result->Translate(Point2(10, 10));
        const Rect2 after = result->GetBounds();
        std::printf("moved %.4f %.4f\n", double(after.x - before.x), double(after.y - before.y));
        std::fflush(stdout);
    }
    delete result;
    return 0;
}
