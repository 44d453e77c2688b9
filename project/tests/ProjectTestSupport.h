#pragma once

#include "core/AppContext.h"
#include "project/Project.h"
#include "project/tests/XmlReaderComparison.h"
#include "shapes/Layer.h"

#include <QBuffer>
#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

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
