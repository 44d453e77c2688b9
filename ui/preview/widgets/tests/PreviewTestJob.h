#pragma once

// A built job made by hand for the preview's tests: straight toolpaths of
// profile operations on a 300 x 200 x 20 mm stock with Z zero at its top.

#include "app/Core_Theme.h"
#include "app/Preferences.h"
#include "cnc/CNCProjectSetup.h"
#include "cnc/Cut_Profile.h"
#include "cnc/OP_INFO.h"
#include "cnc/Toolpath.h"
#include "cnc/builder/CutBuilder.h"
#include "core/AppContext.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

struct JobPoint
{
    float x, y, z;
    float feed = 20.0f; // mm/s, 0 for a rapid
};

inline Toolpath ChainPath(std::initializer_list<JobPoint> points)
{
    Toolpath t;
    int prev = -1;
    for (const JobPoint& p : points) {
        ToolpathVert v;
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
        v.feed = p.feed;
        v.spindle = 12000.0f;
        const int i = t.AddVert(v);
        if (prev >= 0) t.AddLine(prev, i);
        prev = i;
    }
    return t;
}

struct PreviewTestJob
{
    PreviewTestJob()
    {
        setup.StockWidth = 300.0f;
        setup.StockHeight = 200.0f;
        setup.MaxDepth = 20.0f;
        setup.UpdateHeights();
        builder.projectSetup = &setup;
    }

    // A new operation with its toolpaths, in job order.
    Cut_Profile* AddOperation(const QList<Toolpath>& paths, const QString& name = QStringLiteral("Profile"))
    {
        auto op = std::make_unique<Cut_Profile>();
        op->name = name;
        op->ToolDef.diameter = 6.0f;
        op->ToolDef.length = 20.0f;
        op->ToolDef.name = QStringLiteral("6 mm end mill");
        op->ToolDef.UpdateHash();
        auto info = std::make_shared<OP_INFO>();
        info->operation = op.get();
        info->toolpaths = paths;
        builder.results.append(info);
        operations.push_back(std::move(op));
        return operations.back().get();
    }

    // n level cuts along X at y, each 1 mm long, 2 mm deep.
    Cut_Profile* AddManyMoves(int n, float y = 100.0f)
    {
        Toolpath t;
        int prev = -1;
        for (int i = 0; i <= n; ++i) {
            ToolpathVert v;
            v.x = 10.0f + float(i % 250);
            v.y = y + float(i / 250);
            v.z = -2.0f;
            v.feed = 40.0f;
            const int k = t.AddVert(v);
            if (prev >= 0) t.AddLine(prev, k);
            prev = k;
        }
        return AddOperation({ t });
    }

    CNCProjectSetup setup;
    CutBuilder builder;
    std::vector<std::unique_ptr<Cut_Profile>> operations;
};

// The theme and the preferences the views read, for one test.
class PreviewEnvironment : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedTheme = theApp.theme;
        savedPrefs = theApp.preferences;
        theApp.theme = &theme;
        theApp.preferences = &prefs;
        theApp.workArea.viewSize = { 300.0f, 200.0f };
    }
    void TearDown() override
    {
        theApp.theme = savedTheme;
        theApp.preferences = savedPrefs;
    }

    static void Wheel(QWidget* widget, int delta)
    {
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &event);
    }

    Core_Theme theme;
    Preferences prefs;
    Core_Theme* savedTheme = nullptr;
    Preferences* savedPrefs = nullptr;
};
