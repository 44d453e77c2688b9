/*
 * Fills a project setup, two operations and a builder by hand, so tests get finished toolpaths
 * without running a toolpath calculation. Each operation gets an OP_INFO with a marker path
 * followed by its cutting path, and the builder's results list the profile before the drill. These
 * entries point at members of the same object, so it has to outlive whatever reads the results.
 */
#pragma once

#include "CoreGui/laser/JobSettings.h"
#include "cnc/CNCProjectSetup.h"
#include "cnc/Cut_Drill.h"
#include "cnc/Cut_Profile.h"
#include "cnc/builder/CutBuilder.h"

#include <memory>

// A small job as the toolpath builder makes it: a two-pass profile around a
// rectangle, then a drill operation with a different tool.
struct SampleJob
{
    SampleJob()
    {
        setup.SafeZ = 5;
        setup.MaxDepth = 10;
        setup.ProjUnits = 1;
        setup.Z_Zero = 0;
        setup.ProjectOrigin = 0;
        builder.projectSetup = &setup;

        profile.name = QStringLiteral("Profile 1");
        profile.feedRate = 20;
        profile.spindleSpeed = 18000;
        profile.ToolDef.index = 1;
        profile.ToolDef.hash = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
        profile.ToolDef.name = QStringLiteral("1/4\" End Mill");

        drill.name = QStringLiteral("Drill 1");
        drill.feedRate = 5;
        drill.plungeRate = 5;
        drill.retractRate = 10;
        drill.spindleSpeed = 12000;
        drill.ToolDef.index = 2;
        drill.ToolDef.hash = "a1b2c3d4e5f60718293a4b5c6d7e8f90";
        drill.ToolDef.name = QStringLiteral("3mm Drill");

        auto profileInfo = std::make_shared<OP_INFO>();
        profileInfo->operation = &profile;
        profileInfo->toolpaths.append(Marker(5));
        Toolpath rect;
        // Vertex fields run x, y, spindle, z, feed, so the lambda reorders its arguments.
        auto add = [&](float x, float y, float z, float feed, float spindle) {
            return rect.AddVert({ x, y, spindle, z, feed });
        };
        int prev = add(10, 10, 5, 0, 18000);
        auto to = [&](float x, float y, float z, float feed) {
            const int v = add(x, y, z, feed, 18000);
            rect.AddLine(prev, v);
            prev = v;
        };
        to(10, 10, 0.5f, 0);
        // Both passes end on the corner they start from, so the second plunge goes straight down
        // from -1.5 to -3.
        for (float depth : { -1.5f, -3.0f }) {
            to(10, 10, depth, 8.333333f); // plunge
            to(60, 10, depth, 20);
            to(60, 40, depth, 20);
            to(10, 40, depth, 20);
            to(10, 10, depth, 20);
        }
        to(10, 10, 5, 0);
        profileInfo->toolpaths.append(rect);
        builder.results.append(profileInfo);

        auto drillInfo = std::make_shared<OP_INFO>();
        drillInfo->operation = &drill;
        drillInfo->toolpaths.append(Marker(5));
        Toolpath holes;
        // -1 means no vertex yet: the first call adds a point without a line.
        int last = -1;
        auto hole = [&](float x, float y, float z, float feed) {
            const int v = holes.AddVert({ x, y, 12000, z, feed });
            if (last >= 0) holes.AddLine(last, v);
            last = v;
        };
        hole(20, 25, 5, 0);
        hole(20, 25, -4, 5);
        // Lifts back to 5 before crossing to the second hole, since all six points form one linked
        // path.
        hole(20, 25, 5, 0);
        hole(50, 25, 5, 0);
        hole(50, 25, -4, 5);
        hole(50, 25, 5, 0);
        drillInfo->toolpaths.append(holes);
        builder.results.append(drillInfo);
    }

    static Toolpath Marker(float z)
    {
        Toolpath m;
        // The marker gives a height but no place in X or Y.
        m.AddVert({ Toolpath::NotGiven, Toolpath::NotGiven, 0, z, 0 });
        return m;
    }

    CNCProjectSetup setup;
    Cut_Profile profile;
    Cut_Drill drill;
    CutBuilder builder;
    JobSettings settings;
};
