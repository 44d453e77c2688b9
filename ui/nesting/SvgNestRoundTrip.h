#pragma once

#include "core/Matrix2.h"
#include "geometry/PathTree.h"
#include "nesting/NestOutlines.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

class QDomElement;
class QUrl;
class QWidget;
class Shape;

// Hands parts to an external SVG nesting web page and brings the nested
// layout back: the outermost outline of every part goes into an SVG file in
// the downloads folder (its path on the clipboard), the page opens in the
// browser, and once the user confirms, the page's saved result is read and
// the parts move in one "Nest Shapes" undo step. One object per run, on the
// GUI thread.
class SvgNestRoundTrip
{
public:
    // The member of the preferences' "Misc" object holding the page's address;
    // only an https address is opened.
    static constexpr const char* PageAddressKey = "SVGNest_PageAddress";
    static constexpr const char* DefaultPageAddress = "https://svgnest.com/";

    // Opens the page. The program installs the desktop's URL handler; until
    // then (tests, CI) the address is only logged, so no browser starts.
    using UrlOpener = std::function<bool(const QUrl& url)>;
    static void SetUrlOpener(UrlOpener opener);

    SvgNestRoundTrip();
    ~SvgNestRoundTrip();
    SvgNestRoundTrip(const SvgNestRoundTrip&) = delete;
    SvgNestRoundTrip& operator=(const SvgNestRoundTrip&) = delete;

    void Run(const QList<Shape*>& shapes);

    // Fills the id transforms from the element's "g" and "path" children:
    // a path's transform is its own, then every enclosing one.
    void ReadPathTransforms(const QDomElement& element, const Matrix2& parent);

    // The source shapes of the node and of everything inside it, each with the
    // local transform that carries the page's movement over into the design.
    void ApplyNodeTransform(const PathTree::Node* node, const Matrix2& movement, QList<Shape*>& shapes,
        QList<Matrix2>& transforms) const;

    // A file in the folder that does not exist yet, made empty and closed:
    // "QuenmarkNest.svg", else "QuenmarkNest (2).svg" and so on. Empty when
    // none could be made.
    static QString CreateFreeExportFile(const QString& folder);

    // The configured page when it is an https URL with a host, else empty.
    static QUrl PageUrl(const QString& address);

    float spacing = 1.0f;
    // Parent of the box and the dialog.
    QWidget* parent = nullptr;
    // Where the file goes and the open dialog starts; the user's downloads
    // folder unless set.
    QString downloadsFolder;

    NestSourceMap sources;
    QList<Shape*> exportList;
    QMap<int, Matrix2> idTransforms;
    Matrix2 flip;
    Matrix2 unflip;

private:
    void Release();

    QList<Shape*> copies;
    PathTree tree;
    // The file this run made, and only that one is deleted.
    QString exportedPath;
};
