#pragma once

#include <QByteArray>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <zlib.h>

#include <memory>
#include <string>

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
