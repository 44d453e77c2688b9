/*
 * Times SafeFileWriter on one target path in a temporary folder, once with content streamed
 * through a callback and once with a ready block of bytes. Each run writes the same target again
 * and again, so after the first pass there is already a file in place. A failed write marks the
 * benchmark as an error, and both report bytes per second.
 */
#include "app/SafeFileWriter.h"

#include <QIODevice>
#include <QString>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <benchmark/benchmark.h>

namespace {

// A project's save: an XML writer that hands the file over in small pieces,
// one element at a time. range(0) elements of about 100 bytes each.
void BM_ReplaceWithXml(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("walk1.qnpj"));
    const int shapes = int(state.range(0));
    const QString points(80, u'1');
    for (auto _ : state) {
        const SafeFileWriter::Outcome outcome = SafeFileWriter::replace(target, [&](QIODevice& device) {
            QXmlStreamWriter xml(&device);
            xml.writeStartDocument();
            xml.writeStartElement(QStringLiteral("QuenmarkProject"));
            for (int i = 0; i < shapes; ++i) {
                xml.writeStartElement(QStringLiteral("Shape"));
                xml.writeAttribute(QStringLiteral("Type"), QStringLiteral("Path"));
                xml.writeCharacters(points);
                xml.writeEndElement();
            }
            // Also closes the root element, which is still open here.
            xml.writeEndDocument();
            // A device error during any of the small writes shows up here, and the callback then
            // returns false.
            return !xml.hasError();
        });
        if (outcome != SafeFileWriter::Outcome::Written) state.SkipWithError("the replacement failed");
    }
    // One element is 107 characters: 19 for the opening tag, 80 for the points and 8 for the
    // closing tag. The 110 is thus a rounded estimate, and the throughput is approximate.
    state.SetBytesProcessed(state.iterations() * shapes * 110);
}
BENCHMARK(BM_ReplaceWithXml)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Settings and records: one block of bytes.
void BM_WriteBytes(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("prefs.ini"));
    // Built once outside the loop, so filling the block is not timed.
    const QByteArray bytes(int(state.range(0)), 'p');
    for (auto _ : state) {
        if (!SafeFileWriter::write(target, bytes)) state.SkipWithError("the write failed");
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_WriteBytes)->Arg(16 * 1024)->Arg(4 * 1024 * 1024)->Unit(benchmark::kMillisecond);

} // namespace
