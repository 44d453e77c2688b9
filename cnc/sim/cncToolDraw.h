#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPen>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;
class QPainterPath;
class QPointF;
class cncToolDef;

// The side view of a cutting tool on a millimetre grid, with a scale bar and
// dimension lines for the values that define it; the tool library and the
// tool editor show it. One object per picture: construct, set, render once.
// Rendering turns percentage margins into pixels and may switch the shank
// off, so a second render of the same object differs.
class cncToolDraw
{
public:
    enum Element
    {
        Background,
        MajorGrid,
        MinorGrid,
        Shank,
        CuttingPart,
        Dimension,
        Highlight,
        XAxis,
        YAxis,
        Border,
        ElementCount
    };

    // Ids of the dimensions; the highlighted one is drawn in the highlight style.
    enum DimensionId
    {
        DimNone = 0,
        DimDiameter = 2,
        DimLength = 3,
        DimIncludedAngle = 5,
        DimTipLength = 6,
        DimTipDiameter = 7,
        DimCornerRadius = 8,
        DimRoundOverRadius = 9,
        DimTipRadius = 10,
    };

    // What a render drew of a dimension; a radius too small for its arrow is a cross.
    struct DrawnDimension
    {
        int id = DimNone;
        bool crossOnly = false;
    };

    bool flatFills = false;
    bool dimensions = true;
    bool scaleBar = true;
    bool diameter = true;
    bool length = true;
    bool includedAngle = true;
    bool tipLength = true;
    bool tipDiameter = true;
    bool cornerRadius = true;
    bool roundOverRadius = true;
    bool tipRadius = true;
    bool dimensionTexts = true;
    bool onlyHighlighted = false;
    bool outlines = false;
    bool grid = true;
    bool shank = true;
    bool proportionalShank = true;
    bool percentMargins = true;

    cncToolDraw();

    void setFontPixelSize(int pixels);
    // Width = arrow width, height = arrow length; values of 0 or less keep the current one.
    void setArrowSize(QSize size);
    void setTool(const cncToolDef* tool) { m_tool = tool; }
    void setHighlight(int id) { m_highlight = id; }

    // ARGB32; the caller sets the device pixel ratio.
    QImage render(QSize size);

    QColor elementColor(Element e) const { return m_lineColor[e]; }
    QColor fillColor(Element e) const { return m_fillColor[e]; }
    const QList<DrawnDimension>& drawnDimensions() const { return m_drawn; }
    bool scaleBarDrawn() const { return m_scaleBarDrawn; }
    QString scaleBarText() const { return m_scaleBarText; }
    float gridStep() const { return m_gridStep; }
    int gridCell() const { return m_gridCell; }
    float scale() const { return m_scale; }

    // The scale bar's text for v millimetres over k cells.
    static QString scaleLabel(double v, int k);
    // In the tool's own units.
    QString dimensionText(double mm) const;

private:
    QPen _elementPen(Element e) const;
    QBrush _elementBrush(Element e) const { return m_brush[e]; }
    static QBrush _shadedBrush(const QColor& c);
    static int _gridDecade(double v);

    void _drawBackground(QPainter& p);
    void _drawTool(QPainter& p);
    QPainterPath _shankPath() const;
    QPainterPath _cuttingPath() const;
    void _drawDimensions(QPainter& p);

    QRect _textBoxAt(QPointF point, const QString& text) const;
    static double _extentAlong(const QRectF& box, double theta);
    void _drawArrowHead(QPainter& p, QPointF tip, double theta, const QPen& pen, const QBrush& brush) const;
    void _drawLinearDimension(
        QPainter& p, const QString& text, const QPen& pen, const QBrush& brush, QPointF p1, QPointF p2);
    bool _drawRadiusDimension(QPainter& p, const QString& text, const QPen& pen, const QBrush& brush,
        QPointF c, double r, double a0, double a1);
    void _drawAngleDimension(QPainter& p, const QString& text, const QPen& pen, const QBrush& brush,
        QPointF c, double a0, double a1, double legLength);
    void _drawScaleBar(QPainter& p, int cells);
    static double _taperBallOffset(double pixels, double angle);

    // Whether a dimension is drawn, and the pen and brush it is drawn with.
    bool _shows(int id, bool flag) const { return flag && (!onlyHighlighted || id == m_highlight); }
    QPen _dimPen(int id) const { return _elementPen(id == m_highlight ? Highlight : Dimension); }
    QBrush _dimBrush(int id) const { return _elementBrush(id == m_highlight ? Highlight : Dimension); }

    QColor m_lineColor[ElementCount];
    int m_lineWidth[ElementCount] = {};
    int m_arrowLength = 16;
    int m_arrowWidth = 8;
    QFont m_font;
    QBrush m_brush[ElementCount];
    QColor m_fillColor[ElementCount];

    int m_highlight = DimNone;
    const cncToolDef* m_tool = nullptr; // not owned

    QSize m_size;
    QRectF m_margins { 12, 5, 12, 20 }; // left, top, right, bottom
    QRect m_rect;
    double m_scale = 0.0; // pixels per millimetre
    double m_shankLength = 5.0;
    double m_shankProportion = 0.3;

    int m_gridMinCell = 10;
    int m_gridCellsAcross = 30;
    float m_gridStep = 1.0f;
    int m_gridCell = 16;
    int m_gridSubdivision = 4;
    int m_gridMajorInterval = 10;

    // Layout of the current render, in pixels.
    int m_cx = 0;
    int m_cy = 0;
    double m_yf = 0.0; // top of the cutting part
    double m_yt = 0.0; // tip

    QList<DrawnDimension> m_drawn;
    bool m_scaleBarDrawn = false;
    QString m_scaleBarText;
};
