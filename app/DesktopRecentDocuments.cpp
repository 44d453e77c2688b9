/*
 * Adds a document to the desktop's shared list of recent files. The list is read whole, rewritten
 * in memory by AddRecentDocumentEntry and then swapped in as a file, so a failure at any stage
 * leaves the old list in place. Other programs keep entries in the same file, which is why a list
 * that cannot be parsed is left alone and not replaced.
 */
#include "app/DesktopRecentDocuments.h"
#include "core/StartupTables.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QString bookmarkNs = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString mimeNs = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");

// The caller must have opened the root element; the calls nest as bookmark, info, metadata,
// applications. Attributes written after writeEmptyElement belong to that empty element, so their
// order here is significant.
void writeEntry(QXmlStreamWriter& w, const QString& href, const QString& mimeType, const QString& stamp)
{
    w.writeStartElement(QStringLiteral("bookmark"));
    w.writeAttribute(QStringLiteral("href"), href);
    w.writeAttribute(QStringLiteral("added"), stamp);
    w.writeAttribute(QStringLiteral("modified"), stamp);
    w.writeAttribute(QStringLiteral("visited"), stamp);
    w.writeStartElement(QStringLiteral("info"));
    w.writeStartElement(QStringLiteral("metadata"));
    w.writeAttribute(QStringLiteral("owner"), QStringLiteral("http://freedesktop.org"));
    w.writeEmptyElement(mimeNs, QStringLiteral("mime-type"));
    w.writeAttribute(QStringLiteral("type"), mimeType);
    w.writeStartElement(bookmarkNs, QStringLiteral("applications"));
    w.writeEmptyElement(bookmarkNs, QStringLiteral("application"));
    const QString program
        = QCoreApplication::applicationName().isEmpty() ? ProductName : QCoreApplication::applicationName();
    w.writeAttribute(QStringLiteral("name"), program);
    w.writeAttribute(QStringLiteral("exec"), QStringLiteral("'%1 %u'").arg(program.toLower()));
    w.writeAttribute(QStringLiteral("modified"), stamp);
    w.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
    w.writeEndElement(); // applications
    w.writeEndElement(); // metadata
    w.writeEndElement(); // info
    w.writeEndElement(); // bookmark
}

} // namespace

QString DesktopRecentDocumentsPath()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative path in the variable is ignored like an unset one, as the result would depend on
    // the working directory.
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return dataHome + QStringLiteral("/recently-used.xbel");
}

bool AddRecentDocumentEntry(const QByteArray& existing, const QString& path, const QString& mimeType,
    const QDateTime& when, QByteArray& out)
{
    const QString href = QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
    const QString stamp = when.toUTC().toString(Qt::ISODateWithMs);
    out.clear();
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    // A missing, empty or blank list starts a fresh document, with both namespaces declared on the
    // root element.
    if (existing.trimmed().isEmpty()) {
        w.writeStartDocument();
        w.writeStartElement(QStringLiteral("xbel"));
        w.writeNamespace(bookmarkNs, QStringLiteral("bookmark"));
        w.writeNamespace(mimeNs, QStringLiteral("mime"));
        w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        writeEntry(w, href, mimeType, stamp);
        w.writeEndElement();
        w.writeEndDocument();
        return true;
    }

    // Copied token by token, so that what other programs stored survives;
    // only the earlier entry of this document is left out.
    QXmlStreamReader r(existing);
    // The root has depth 1 and its bookmarks depth 2. skipDepth is -1 while copying, and holds the
    // depth of the bookmark being left out otherwise.
    int depth = 0;
    int skipDepth = -1;
    bool sawRoot = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.hasError()) break;
        if (r.isStartElement()) {
            ++depth;
            if (depth == 1) {
                // Checked at the first element, before anything of a foreign document is copied;
                // out is only meaningful when the function returns true.
                if (r.name() != u"xbel") return false;
                sawRoot = true;
            }
            if (skipDepth < 0 && depth == 2 && r.name() == u"bookmark"
                && r.attributes().value(QLatin1String("href")) == href)
                skipDepth = depth;
        }
        // The closing root tag is the place for the new entry, so it lands after the existing
        // ones. This must precede the copying of that tag below.
        if (r.isEndElement() && depth == 1 && skipDepth < 0) writeEntry(w, href, mimeType, stamp);
        // Taken before skipDepth is reset, so that the closing tag of the left-out bookmark is
        // dropped together with its opening tag and content.
        const bool skipping = skipDepth >= 0;
        if (r.isEndElement()) {
            if (depth == skipDepth) skipDepth = -1;
            --depth;
        }
        // Whitespace between elements is made again by the writer.
        if (!skipping && !r.isWhitespace() && !r.isStartDocument() && !r.isEndDocument())
            w.writeCurrentToken(r);
        if (r.isStartDocument()) w.writeStartDocument();
    }
    // A truncated list ends here with an error even though part of it was already copied to out.
    if (r.hasError() || !sawRoot) return false;
    w.writeEndDocument();
    return true;
}

void AddToDesktopRecentDocuments(const QString& path)
{
    const QString listPath = DesktopRecentDocumentsPath();
    QByteArray existing;
    QFile in(listPath);
    if (in.exists()) {
        // Stopping is essential: going on with empty bytes would replace the whole list by this
        // single entry.
        if (!in.open(QIODevice::ReadOnly)) {
            qWarning() << "Recent documents list unreadable:" << listPath << in.errorString();
            return;
        }
        existing = in.readAll();
        in.close();
    }
    // The program's own two suffixes are named directly and do not depend on the MIME types
    // installed; other files are judged by extension, without reading their content.
    const QString suffix = QFileInfo(path).suffix().toLower();
    QString mimeType;
    if (suffix == u"qnpj")
        mimeType = QStringLiteral("application/x-quenmark-project");
    else if (suffix == u"qnt")
        mimeType = QStringLiteral("application/x-quenmark-template");
    else
        mimeType = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    QByteArray bytes;
    if (!AddRecentDocumentEntry(
            existing, QFileInfo(path).absoluteFilePath(), mimeType, QDateTime::currentDateTimeUtc(), bytes)) {
        qWarning() << "Recent documents list not updated, it cannot be read:" << listPath;
        return;
    }
    QDir().mkpath(QFileInfo(listPath).absolutePath());
    // QSaveFile writes a temporary file and renames it on commit. After a short write the chain
    // stops before commit, and the old list stays.
    QSaveFile out(listPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        qWarning() << "Recent documents list not written:" << listPath << out.errorString();
}
