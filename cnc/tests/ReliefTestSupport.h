#pragma once

#include "cnc/OP_INFO.h"
#include "cnc/ToolKind.h"
#include "cnc/ToolMap.h"
#include "cnc/builder/CutBuilder.h"
#include "cnc/builder/ReliefSampling.h"
#include "cnc/cncToolDef.h"
#include "cnc/sim/DepthBuffer.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

// A grey depth map of size x size pixels from a function of the pixel centre
// in millimetres from the image centre (0 black .. 255 white).
inline QImage DepthImage(int size, float pixelsPerMm, const std::function<int(float x, float y)>& grey)
{
    QImage image(size, size, QImage::Format_Grayscale8);
    for (int r = 0; r < size; ++r) {
        uchar* line = image.scanLine(r);
        for (int c = 0; c < size; ++c) {
            const float x = (float(c) + 0.5f - float(size) * 0.5f) / pixelsPerMm;
            const float y = (float(r) + 0.5f - float(size) * 0.5f) / pixelsPerMm;
            line[c] = uchar(std::clamp(grey(x, y), 0, 255));
        }
    }
    image.setDotsPerMeterX(int(std::lround(pixelsPerMm * 1000.0f)));
    image.setDotsPerMeterY(int(std::lround(pixelsPerMm * 1000.0f)));
    return image;
}

// A dome of the radius (mm) rising from black to white at its centre.
inline QImage HemisphereImage(int size, float pixelsPerMm, float radius)
{
    return DepthImage(size, pixelsPerMm, [radius](float x, float y) {
        const float q = 1.0f - (x * x + y * y) / (radius * radius);
        return q > 0.0f ? int(std::lround(255.0f * std::sqrt(q))) : 0;
    });
}

// A bitmap of the image (kept as it is) centred on the point.
inline BitmapShape* MakeDepthMap(const QImage& image, const Point2& centre)
{
    auto* bitmap = new BitmapShape;
    EXPECT_TRUE(bitmap->SetImage(image, false, true));
    bitmap->SetTransform(Matrix2(centre));
    bitmap->UpdateBounds(0);
    return bitmap;
}

inline cncToolDef ReliefTool(int kind, float diameter, float length = 20.0f)
{
    cncToolDef t;
    t.type = kind;
    t.diameter = diameter;
    t.length = length;
    t.profileStale = true;
    return t;
}

// The height grid relief finishing samples for the bitmap and depth range,
// filled the same way.
inline std::unique_ptr<DepthBuffer> ReferenceGrid(BitmapShape& map, float depthRange)
{
    const Rect2 b = map.GetBounds();
    const float r = std::min(float(map.SourceImage.width()) / b.width, 8.0f);
    auto grid = std::make_unique<DepthBuffer>();
    EXPECT_TRUE(grid->Init(Point3(b.x, b.y, -depthRange), Point3(b.width, b.height, depthRange), r));
    EXPECT_TRUE(FillReliefGrid(*grid, map.GetProcessedImage(), map.Is16BitImage(),
        map.GetWorldTransform().Inverted(), map.HalfWidth, map.HalfHeight, b));
    return grid;
}

// The record a build would hand the generator: stock top 0, retract 5, safe 20, lift 1.
inline std::shared_ptr<OP_INFO> MakeReliefInfo(CutSetting* op, const QList<Shape*>& assigned)
{
    auto info = std::make_shared<OP_INFO>();
    info->operation = op;
    info->type = op->GetType();
    info->stockTopZ = 0.0f;
    info->stockBottomZ = -20.0f;
    info->retractZ = 5.0f;
    info->safeZ = 20.0f;
    info->liftHeight = 1.0f;
    info->shapes = assigned;
    for (Shape* s : assigned) {
        if (s->GetType() == ShapeType::Bitmap) {
            Shape* clone = s->Clone(nullptr);
            clone->SetTransform(s->GetWorldTransform());
            info->workingShapes.append(clone);
        } else if (s->GetType() == ShapeType::Path) {
            info->workingShapes.append(s->Clone(nullptr));
        }
    }
    return info;
}
