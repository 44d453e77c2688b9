#pragma once

#include "core/AppContext.h"
#include "core/ShapeSelection.h"
#include "project/Project.h"
#include "project/tests/XmlReaderComparison.h"
#include "shapes/Layer.h"
#include "undo/UndoShapeHost.h"

#include <QBuffer>
#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

// Stands in for the window whose selection the undo steps set, for as long
// as it lives.
class TestSelectionHost : public UndoSelectionHost
{
public:
    TestSelectionHost() { UndoSelectionHost::SetCurrent(this); }
    ~TestSelectionHost() override
    {
        selection.shapes.clear();
        UndoSelectionHost::SetCurrent(nullptr);
    }
    TestSelectionHost(const TestSelectionHost&) = delete;
    TestSelectionHost& operator=(const TestSelectionHost&) = delete;
    ShapeSelection& Selection() override { return selection; }
    void SetSelection(const QList<Shape*>& shapes) override { selection.Set(shapes); }
    ShapeSelection selection { 0 };
};

// Publishes a table of 32 layers for as long as it lives, then puts the
// application's own table back.
class ScopedLayerTable
{
public:
    explicit ScopedLayerTable(int type = 0)
        : saved(theApp.layers)
    {
        theApp.layers.clear();
        for (int i = 0; i < 32; ++i) {
            layers[i].index = i;
            layers[i].type = type;
            theApp.layers.append(&layers[i]);
        }
    }
    ~ScopedLayerTable() { theApp.layers = saved; }
    ScopedLayerTable(const ScopedLayerTable&) = delete;
    ScopedLayerTable& operator=(const ScopedLayerTable&) = delete;

    Layer& operator[](int i) { return layers[i]; }
    Layer* begin() { return layers; }
    Layer* end() { return layers + 32; }

private:
    Layer layers[32];
    QList<Layer*> saved;
};

inline QByteArray SaveProjectBytes(Project& p)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    EXPECT_TRUE(p.Save(&b, 1, "Router"));
    return b.data();
}

// Every document a test loads is also read by Qt's reader, which must give
// the loaders the same account of it.
inline bool LoadProjectBytes(Project& p, const QByteArray& bytes)
{
    ExpectReadLikeQt(bytes);
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    return p.Load(&b);
}
