#pragma once

#include <QByteArray>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <zlib.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// How a test document is written out.
enum class PdfStreams
{
    // As qpdf writes them by default.
    Written,
    // Exactly as the test made them: neither compressed nor decoded.
    AsMade,
};

// The document as the bytes of a file.
inline QByteArray PdfBytes(QPDF& pdf, PdfStreams streams = PdfStreams::Written)
{
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    if (streams == PdfStreams::AsMade) {
        writer.setCompressStreams(false);
        writer.setDecodeLevel(qpdf_dl_none);
    }
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// The bytes in a zlib stream, as FlateDecode and compressed sections hold them.
inline QByteArray Zlib(const QByteArray& in)
{
    uLongf size = compressBound(uLong(in.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.constData()),
        uLong(in.size()));
    out.resize(qsizetype(size));
    return out;
}

inline std::string Zlib(const std::string& in)
{
    return Zlib(QByteArray::fromStdString(in)).toStdString();
}

// A PDF written object by object with its cross-reference table.
class PdfWriter
{
public:
    // The next object's number.
    int Next() const { return int(offsets.size()) + 1; }
    int Add(const QByteArray& body)
    {
        offsets.push_back(out.size());
        const int n = int(offsets.size());
        out += QByteArray::number(n) + " 0 obj\n" + body + "\nendobj\n";
        return n;
    }
    int Stream(const QByteArray& dict, const QByteArray& data, bool deflate = true)
    {
        const QByteArray bytes = deflate ? Zlib(data) : data;
        return Add("<< " + dict + (deflate ? " /Filter /FlateDecode" : "") + " /Length "
            + QByteArray::number(bytes.size()) + " >>\nstream\n" + bytes + "\nendstream");
    }
    QByteArray Finish(int root)
    {
        const qsizetype xref = out.size();
        out += "xref\n0 " + QByteArray::number(qsizetype(offsets.size()) + 1) + "\n0000000000 65535 f \n";
        for (qsizetype o : offsets)
            out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
        out += "trailer\n<< /Size " + QByteArray::number(qsizetype(offsets.size()) + 1) + " /Root "
            + QByteArray::number(root) + " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return out;
    }

private:
    QByteArray out = "%PDF-1.5\n%\xe2\xe3\xcf\xd3\n";
    std::vector<qsizetype> offsets;
};

// A PDF 1.5 document whose cross-reference stream gives each object's
// place: written in the file, or inside an object stream (that the test
// may or may not write).
class PdfXrefStreamWriter
{
public:
    // An object written in the file.
    void Add(int n, const QByteArray& body)
    {
        entries[n] = { 1, out.size(), 0 };
        out += QByteArray::number(n) + " 0 obj\n" + body + "\nendobj\n";
    }
    void Stream(int n, const QByteArray& dict, const QByteArray& data)
    {
        Add(n,
            "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data
                + "\nendstream");
    }
    // An object the table places at index of object stream stream.
    void InStream(int n, int stream, int index = 0) { entries[n] = { 2, stream, index }; }
    // The table says object n is at offset, wherever it was written.
    void Misplace(int n, qint64 offset) { entries[n] = { 1, offset, 0 }; }
    // The table as object xref (the highest number), then the trailer.
    QByteArray Finish(int root, int xref)
    {
        entries[xref] = { 1, out.size(), 0 };
        QByteArray rows;
        for (int n = 0; n <= xref; ++n) {
            const auto found = entries.find(n);
            const Entry e = found != entries.end() ? found->second : Entry { 0, 0, n == 0 ? 65535 : 0 };
            rows += char(e.type);
            for (int shift = 24; shift >= 0; shift -= 8)
                rows += char((e.field2 >> shift) & 0xFF);
            for (int shift = 24; shift >= 0; shift -= 8)
                rows += char((e.field3 >> shift) & 0xFF);
        }
        const QByteArray packed = Zlib(rows);
        const qsizetype at = out.size();
        out += QByteArray::number(xref) + " 0 obj\n<< /Type /XRef /Size " + QByteArray::number(xref + 1)
            + " /W [1 4 4] /Root " + QByteArray::number(root) + " 0 R /Filter /FlateDecode /Length "
            + QByteArray::number(packed.size()) + " >>\nstream\n" + packed
            + "\nendstream\nendobj\nstartxref\n" + QByteArray::number(at) + "\n%%EOF\n";
        return out;
    }

private:
    struct Entry
    {
        int type;
        qint64 field2;
        qint64 field3;
    };
    QByteArray out = "%PDF-1.5\n%\xe2\xe3\xcf\xd3\n";
    std::map<int, Entry> entries;
};

inline QByteArray PdfRef(int n)
{
    return QByteArray::number(n) + " 0 R";
}

// One page drawing content with resources in a document of its own; before
// adds objects first (numbered from 1).
inline QByteArray PdfPageFile(const QByteArray& content, const QByteArray& resources = "<< >>",
    const QByteArray& box = "[0 0 200 200]", const std::function<void(PdfWriter&)>& before = {})
{
    PdfWriter w;
    if (before) before(w);
    const int contents = w.Stream("", content);
    const int pages = w.Next() + 1;
    const int page = w.Add("<< /Type /Page /Parent " + PdfRef(pages) + " /MediaBox " + box + " /Resources "
        + resources + " /Contents " + PdfRef(contents) + " >>");
    w.Add("<< /Type /Pages /Kids [" + PdfRef(page) + "] /Count 1 >>");
    return w.Finish(w.Add("<< /Type /Catalog /Pages " + PdfRef(pages) + " >>"));
}
