#pragma once

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "formats/registry/TranslatorReporter.h"
#include "formats/svg/SVGTranslator.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/LayerPalette.h"
#include "shapes/PathShape.h"
#include "testsupport/HeavyTestFamily.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// Publishes 32 layers in the palette colours for as long as it lives.
class ScopedLayerTable
{
public:
    ScopedLayerTable()
        : saved(theApp.layers)
    {
        theApp.layers.clear();
        for (int i = 0; i < PaletteColorCount; ++i) {
            layers[i].index = i;
            layers[i].colour = PaletteColour(i);
            theApp.layers.append(&layers[i]);
        }
    }
    ~ScopedLayerTable() { theApp.layers = saved; }
    ScopedLayerTable(const ScopedLayerTable&) = delete;
    ScopedLayerTable& operator=(const ScopedLayerTable&) = delete;

    Layer* operator[](int i) { return &layers[i]; }
    int IndexOf(const Layer* layer) const
    {
        for (int i = 0; i < PaletteColorCount; ++i)
            if (layer == &layers[i]) return i;
        return -1;
    }

private:
    Layer layers[PaletteColorCount];
    QList<Layer*> saved;
};

// A preferences record published for as long as it lives.
class ScopedPreferences
{
public:
    ScopedPreferences()
        : saved(theApp.preferences)
    {
        theApp.preferences = &prefs;
    }
    ~ScopedPreferences() { theApp.preferences = saved; }
    ScopedPreferences(const ScopedPreferences&) = delete;
    ScopedPreferences& operator=(const ScopedPreferences&) = delete;
    Preferences* operator->() { return &prefs; }

private:
    Preferences prefs;
    Preferences* saved;
};

class RecordingReporter : public TranslatorReporter
{
public:
    void ShowCritical(const QString& title, const QString& text) override
    {
        messages.append({ title, text, false });
    }
    void ShowWarning(const QString& title, const QString& text) override
    {
        messages.append({ title, text, true });
    }
    struct Message
    {
        QString title;
        QString text;
        bool warning = false;
    };
    QList<Message> messages;
};

// Collects what the code under test writes to the Qt log while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    QStringList lines;
    bool Contains(const QString& text) const;
};

// The import of a file's text by one translator.
struct ImportResult
{
    std::unique_ptr<Shape> shape;
    QList<RecordingReporter::Message> messages;

    GroupShape* group() const
    {
        return shape && shape->GetType() == ShapeType::Group ? static_cast<GroupShape*>(shape.get())
                                                             : nullptr;
    }
    // Every non-group shape, depth first.
    QList<Shape*> Leaves() const;
    QList<PathShape*> Paths() const;
};

// Imports text with translator, collecting the messages it reports.
ImportResult ImportWith(Translator& translator, const QByteArray& text);
// The bytes the program's heap holds now, as its allocator counts them.
qint64 HeapInUse();
// A 3MF package holding the model part, as a file would, and a second
// model part beside it when one is given.
QByteArray ThreeMfPackage(const QByteArray& model, const QByteArray& otherPart = QByteArray());
// Imports text through the registry's translator for the extension, as
// File > Import does; nothing when the registry has none.
ImportResult ImportAs(const QString& extension, const QByteArray& text);

using SvgResult = ImportResult;
SvgResult ImportSvg(const QByteArray& text, SVGTranslator* translator = nullptr);
// A document of the given width and height (user units at the root's
// scale, no viewBox) around the content.
QByteArray SvgDocument(const QString& content, const QString& rootAttributes = QString());

// Exact bounds of shapes in world coordinates: curves by their extrema.
Rect2 ExactBounds(Shape* shape);
Rect2 ExactBounds(const QList<Shape*>& shapes);

// Vertex positions in world coordinates along the primitives: the start of
// the first, then every end.
QList<Point2> PrimitivePoints(PathShape* path);
