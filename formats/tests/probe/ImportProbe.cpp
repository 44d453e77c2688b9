// One import of one file through the registry, as File > Import reads it,
// in a process of its own: the import walker (ImportWalkerTest.cpp) runs it
// for each hostile input and reads what it prints. It bounds itself first:
// the address space of a plain build (so that an allocation past it fails
// as it would for a user), and, in a build with AddressSanitizer, which
// reserves terabytes of address space for itself and ends the process on a
// failed allocation, counts the heap the import holds at its peak instead.
//
//   formats_import_probe FILE EXTENSION LIMIT_MB CPU_SECONDS
//
// Prints "key value" lines: result (group, shape or null), shapes (leaves),
// messages, each message's kind, title and text, asks (progress calls),
// cpu_ms (the reading and the drop of unusable geometry), peak_bytes,
// base_bytes (what the process held before the reading), budget_peak (the
// most the import's budget held at once), nonfinite (coordinates left that
// are not finite), outcome (ok, out-of-memory, exception).

#include "FormatsTestSupport.h"

#include "formats/registry/ImportBudget.h"
#include "formats/registry/Translator.h"
#include "formats/registry/TranslatorRegistry.h"
#include "shapes/FiniteGeometry.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "testsupport/ProcessBounds.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QThreadPool>

#include <cmath>
#include <cstdio>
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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: formats_import_probe FILE EXTENSION LIMIT_MB CPU_SECONDS\n");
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
        QImage(512, 512, QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
    }
    ProcessBounds::Bound(qint64(std::atoll(argv[3])) << 20, std::atoi(argv[4]));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ScopedLayerTable layers;
    ScopedPreferences prefs;

    const QString path = QString::fromLocal8Bit(argv[1]);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    const QByteArray data = file.readAll();
    std::unique_ptr<Translator> translator(CreateTranslator(QString::fromLocal8Bit(argv[2]), 1));
    if (!translator) {
        std::fprintf(stderr, "no translator for %s\n", argv[2]);
        return 2;
    }
    RecordingReporter reporter;
    translator->setReporter(&reporter);
    translator->filePath = path;
    int asks = 0;
    const auto progress = [&asks](int32_t, int32_t) {
        ++asks;
        return true;
    };
    translator->setProgressCallback(progress);
    // The budget the import would make for itself, kept here to be read
    // after it.
    ImportBudget budget(progress, qint64(data.size()));
    translator->setBudget(&budget);

    const char* outcome = "ok";
    ProcessBounds::ResetPeak();
    const qint64 base = ProcessBounds::HeldNow();
    const double start = ProcessBounds::CpuMs();
    Shape* result = nullptr;
    try {
        result = translator->Import(data.constData(), size_t(data.size()));
    } catch (const std::bad_alloc&) {
        outcome = "out-of-memory";
    } catch (...) {
        outcome = "exception";
    }
    translator->setProgressCallback(nullptr);
    translator->setBudget(nullptr);
    // The step the import's caller takes before anything measures the
    // shapes.
    DroppedGeometry dropped;
    if (result && !DropUnboundedGeometry(result, dropped)) {
        delete result;
        result = nullptr;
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
    std::printf("cpu_ms %.0f\n", cpuMs);
    std::printf("peak_bytes %lld\n", static_cast<long long>(peak));
    std::printf("base_bytes %lld\n", static_cast<long long>(base));
    std::printf("budget_peak %lld\n", static_cast<long long>(budget.Peak()));
    for (const RecordingReporter::Message& m : reporter.messages)
        std::printf("message %s\t%s\t%s\n", m.warning ? "warning" : "critical", OneLine(m.title).constData(),
            OneLine(m.text).constData());
    std::fflush(stdout);
    translator->setReporter(nullptr);
    delete result;
    return 0;
}
