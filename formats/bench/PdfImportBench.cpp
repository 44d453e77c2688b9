// Import time of large PDF pages: n filled paths, as a vector drawing
// program writes them (a colour, a closed outline, an even-odd fill).
#include "formats/pdf/PDFTranslator.h"
#include "formats/registry/ImportRun.h"

#include "core/AppContext.h"
#include "formats/bench/BenchLayers.h"
#include "shapes/FiniteGeometry.h"
#include "shapes/Layer.h"
#include "shapes/Shape.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <string>

namespace {

QByteArray Document(int paths)
{
    std::string content;
    content.reserve(size_t(paths) * 90);
    const char* colours[] = { "1 0 0 rg\n", "0 0 1 rg\n", "0 0.875 0 rg\n", "0 0 0 rg\n" };
    for (int i = 0; i < paths; ++i) {
        const int x = i % 700;
        const int y = (i / 700) % 700;
        content += colours[i % 4];
        content += std::to_string(x) + " " + std::to_string(y) + " m " + std::to_string(x + 5) + " "
            + std::to_string(y) + " l " + std::to_string(x + 5) + " " + std::to_string(y + 3) + " "
            + std::to_string(x + 4) + " " + std::to_string(y + 5) + " " + std::to_string(x) + " "
            + std::to_string(y + 5) + " c h\nf*\n";
    }
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 720 720] /Resources << >> >>"));
    page.replaceKey("/Contents", pdf.newStream(content));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    std::shared_ptr<Buffer> buffer(writer.getBufferSharedPointer());
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

void BM_PdfImport(benchmark::State& state)
{
    EnsureBenchLayers();
    const QByteArray bytes = Document(int(state.range(0)));
    for (auto _ : state) {
        PDFTranslator t;
        std::unique_ptr<Shape> shape(t.Import(bytes.constData(), size_t(bytes.size())));
        benchmark::DoNotOptimize(shape.get());
    }
    state.counters["paths"] = double(state.range(0));
    state.counters["us_per_path"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The same page as File > Import brings it in: the reading, and then what
// the window does with what was read (unusable geometry dropped, texts laid
// out, the bounds taken).
void BM_PdfFileImport(benchmark::State& state)
{
    EnsureBenchLayers();
    const QByteArray bytes = Document(int(state.range(0)));
    for (auto _ : state) {
        PDFTranslator t;
        DroppedGeometry dropped;
        std::unique_ptr<Shape> shape(RunImport(t, bytes.constData(), size_t(bytes.size()), dropped));
        benchmark::DoNotOptimize(shape.get());
    }
    state.counters["paths"] = double(state.range(0));
}

} // namespace

BENCHMARK(BM_PdfFileImport)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PdfImport)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);
