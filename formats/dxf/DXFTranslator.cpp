#include "formats/dxf/DXFTranslator.h"

#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "formats/dxf/AciPalette.h"
#include "formats/registry/ImportBudget.h"
#include "geometry/JoinShapes.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

QString ToText(const QByteArray& v)
{
    return QString::fromUtf8(v);
}

} // namespace

DXFTranslator::DXFTranslator(const QString& description)
    : description(description)
{
}

DXFTranslator::~DXFTranslator()
{
    for (DXFBlock* block : std::as_const(blockTable)) {
        delete block->group;
        delete block;
    }
    if (currentBlock) {
        delete currentBlock->group;
        delete currentBlock;
    }
}

void DXFTranslator::SetUnits(int unit)
{
    switch (unit) {
    case 1:
        unitScale = 10.0f;
        break;
    case 2:
        unitScale = 1000.0f;
        break;
    case 3:
        unitScale = 0.0254f;
        break;
    case 4:
        unitScale = 25.4f;
        break;
    case 5:
        unitScale = 304.8f;
        break;
    case 6:
        unitScale = 1000000.0f;
        break;
    default:
        unitScale = 1.0f;
        break;
    }
}

int DXFTranslator::UnitForInsUnits(int insUnits)
{
    switch (insUnits) {
    case 1:
        return 4;
    case 2:
        return 5;
    case 4:
        return 0;
    case 5:
        return 1;
    case 6:
        return 2;
    case 7:
        return 6;
    // The writer pairs the mil (unit 3) with this code.
    case 8:
        return 3;
    default:
        return -1;
    }
}

bool DXFTranslator::ReadLine(QByteArray& line)
{
    // Emptied, not freed: the readers reuse their buffers line after line.
    line.resize(0);
    while (pos < size && (data[pos] == ' ' || data[pos] == '\t'))
        ++pos;
    if (pos >= size) return false;
    const qint64 start = pos;
    while (pos < size && data[pos] != '\r' && data[pos] != '\n')
        ++pos;
    if (pos >= size) {
        line.append(data + start, qsizetype(pos - start));
        return false;
    }
    const char end = data[pos++];
    if (pos < size && (data[pos] == '\r' || data[pos] == '\n') && data[pos] != end) ++pos;
    line.append(data + start, qsizetype(pos - start));
    return true;
}

bool DXFTranslator::ReadPair(int& code, QByteArray& value)
{
    if (!ReadLine(scratch)) return false;
    bool ok = false;
    code = scratch.trimmed().toInt(&ok, 10);
    if (!ok) return false;
    if (!ReadLine(value)) return false;
    // Trailing white space only: leading blanks are gone already.
    qsizetype n = value.size();
    while (n > 0
        && (value[n - 1] == ' ' || value[n - 1] == '\t' || value[n - 1] == '\r' || value[n - 1] == '\n'))
        --n;
    value.truncate(n);
    return true;
}

bool DXFTranslator::PeekCode(int& code)
{
    const qint64 saved = pos;
    const bool read = ReadLine(scratch);
    pos = saved;
    if (!read) return false;
    bool ok = false;
    code = scratch.trimmed().toInt(&ok, 10);
    return ok;
}

bool DXFTranslator::ReadEntityPair(int& code, QByteArray& value)
{
    int next = 0;
    return PeekCode(next) && next != 0 && ReadPair(code, value);
}

bool DXFTranslator::AtNextEntity()
{
    int next = 0;
    return PeekCode(next) && next == 0;
}

bool DXFTranslator::ReadEntityPairAfterLeadIn(int& code, QByteArray& value, bool& leadIn)
{
    while (ReadEntityPair(code, value)) {
        if (!leadIn || code == 10) {
            leadIn = false;
            return true;
        }
        ReadCommonCode(code, value);
    }
    return false;
}

int DXFTranslator::LineBefore(qint64 offset)
{
    // Sections are read from the start of the file again and again: the
    // count goes back only then.
    offset = std::clamp<qint64>(offset, 0, size);
    if (offset < countedTo) {
        countedTo = 0;
        linesCounted = 0;
    }
    for (const char* p = data + countedTo; p < data + offset;) {
        const void* found = std::memchr(p, '\n', size_t(data + offset - p));
        if (!found) break;
        ++linesCounted;
        p = static_cast<const char*>(found) + 1;
    }
    countedTo = offset;
    return std::max(linesCounted, 1);
}

double DXFTranslator::ToDouble(const QByteArray& v)
{
    bool ok = false;
    const double d = v.trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0.0;
}

int DXFTranslator::ToInt(const QByteArray& v)
{
    bool ok = false;
    const int i = v.trimmed().toInt(&ok, 10);
    return ok ? i : 0;
}

bool DXFTranslator::FindSection(const char* name)
{
    int code = 0;
    QByteArray value;
    bool sectionStarted = false;
    while (ReadPair(code, value)) {
        if (sectionStarted && code == 2 && value == name) return true;
        sectionStarted = code == 0 && value == "SECTION";
    }
    return false;
}

void DXFTranslator::Reset()
{
    layerMap = ImportLayerMap();
    target = nullptr;
    currentColour = QColor(0, 0, 0);
    visible = true;
    extMinX = extMinY = extMaxX = extMaxY = 0.0;
    layerTable.clear();
    lineTypeTable.clear();
    styleTable.clear();
    xrecordStrings.clear();
    mtextDictionaryEntries.clear();
    for (DXFBlock* block : std::as_const(blockTable)) {
        delete block->group;
        delete block;
    }
    blockTable.clear();
    pendingInserts.clear();
    if (currentBlock) {
        delete currentBlock->group;
        delete currentBlock;
        currentBlock = nullptr;
    }
    inBlock = false;
    copiesLeftOut = 0;
    splinesLeftOut = 0;
    textHeights.Clear();
    faces3d = 0;
    tooDeepBlocks.clear();
    tooDeepInserts = 0;
    countedTo = 0;
    linesCounted = 0;
}

Shape* DXFTranslator::Import(const char* bytes, size_t count)
{
    Reset();
    data = bytes;
    size = qint64(count);
    // One budget for the reading, the block copies and the joining after.
    ImportBudgetScope scope(*this, size);
    budget = &scope.Budget();
    budget->AddText(size);
    Shape* result = scope.Run([this] { return ImportFile(); });
    budget = nullptr;
    return result;
}

Shape* DXFTranslator::ImportFile()
{
    const Preferences* prefs = theApp.preferences;
    SetUnits(prefs ? prefs->DXFUnits : 0);
    autoDetectUnits = prefs ? prefs->DXFAutoDetectUnits : true;
    const bool log = DebugLogEnabled;

    pos = 0;
    if (FindSection("HEADER")) {
        if (log) qDebug() << "HEADER";
        ReadHeader();
    }
    pos = 0;
    if (FindSection("TABLES")) {
        if (log) qDebug() << "TABLES";
        ReadTables();
    }
    pos = 0;
    if (FindSection("OBJECTS")) {
        if (log) qDebug() << "OBJECTS";
        ReadObjects();
    }
    pos = 0;
    if (FindSection("BLOCKS")) {
        if (log) qDebug() << "BLOCKS";
        ReadEntities(true);
    }
    // A BLOCKS section cut off inside a definition leaves it open.
    if (currentBlock) EndBlock();
    ResolveBlockInserts();

    pos = 0;
    if (Stopped() || !FindSection("ENTITIES")) return nullptr;
    if (log) qDebug() << "ENTITIES";
    // Owned here until it is handed out: an allocation that fails takes it
    // with the stack.
    auto owned = std::make_unique<GroupShape>();
    GroupShape* group = owned.get();
    target = group;
    ReadEntities(false);
    target = nullptr;

    for (const QList<DXFPendingInsert>& list : std::as_const(pendingInserts)) {
        for (const DXFPendingInsert& p : list) {
            if (p.parent) p.parent->RemoveChild(p.placeholder, false);
            delete p.placeholder;
        }
    }
    pendingInserts.clear();

    // A stop the user asked for keeps nothing; the budget's end keeps what
    // was read and the import says so.
    if (budget && budget->Reason() == ImportBudget::Stop::Cancelled) {
        layerMap = ImportLayerMap();
        return nullptr;
    }
    ReportLeftOut();
    if (!group->Children.head) {
        layerMap = ImportLayerMap();
        return nullptr;
    }

    const QPointF mirror = prefs ? prefs->MirrorPoint(QPointF(1, 1)) : QPointF(1, 1);
    layerMap.AssignLayers();
    const float autoClose = prefs ? prefs->DXFAutoClose : 0.01f;
    if (autoClose > 0.0f && !Stopped()) JoinOpenPaths(group, autoClose);
    Matrix2 m = group->Transform;
    m.Scale(float(mirror.x()), float(mirror.y()));
    group->SetTransform(m);
    group->InvalidateAll();
    return owned.release();
}

void DXFTranslator::ReportLeftOut()
{
    const QString title = QCoreApplication::translate("DXFTranslator", "DXF Import");
    QStringList text;
    if (faces3d > 0)
        text.append(QCoreApplication::translate("DXFTranslator",
            "%n 3-D face(s) were not imported: the DXF import reads flat drawings. Import the model as a "
            "mesh "
            "(STL, OBJ or 3MF) instead.",
            nullptr, faces3d));
    if (copiesLeftOut > 0 && budget)
        text.append(QCoreApplication::translate("DXFTranslator",
            "%n block insert(s) were left out: their copies would hold more than an import may keep (%1 MiB "
            "of shapes and points).",
            nullptr, copiesLeftOut)
                        .arg(budget->MemoryLimit() >> 20));
    if (splinesLeftOut > 0 && budget)
        text.append(QCoreApplication::translate("DXFTranslator",
            "%n spline(s) were left out: drawn within the output tolerance, they would hold more points than "
            "an import may keep (%1 MiB of shapes and points).",
            nullptr, splinesLeftOut)
                        .arg(budget->MemoryLimit() >> 20));
    if (tooDeepInserts > 0)
        text.append(QCoreApplication::translate("DXFTranslator",
            "%n block insert(s) were left out: their blocks nest inserts of other blocks more than %1 levels "
            "deep.",
            nullptr, tooDeepInserts)
                        .arg(MaxBlockDepth));
    if (!textHeights.IsEmpty()) text.append(textHeights.Text());
    if (!text.isEmpty()) ReportWarning(title, text.join(QLatin1Char('\n')));
}

void DXFTranslator::ReadHeader()
{
    int code = 0;
    QByteArray value;
    QByteArray variable;
    bool haveMax = false;
    while (ReadPair(code, value)) {
        if (code == 0 && value == "ENDSEC") break;
        switch (code) {
        case 9:
            variable = value;
            break;
        case 10:
            if (variable == "$EXTMIN")
                extMinX = ToDouble(value);
            else if (variable == "$EXTMAX") {
                extMaxX = ToDouble(value);
                haveMax = true;
            }
            break;
        case 20:
            if (variable == "$EXTMIN")
                extMinY = ToDouble(value);
            else if (variable == "$EXTMAX") {
                extMaxY = ToDouble(value);
                haveMax = true;
            }
            break;
        case 70:
            if (autoDetectUnits && variable == "$INSUNITS") {
                const int unit = UnitForInsUnits(ToInt(value));
                if (unit >= 0) SetUnits(unit);
            }
            break;
        default:
            break;
        }
    }
    // Without $EXTMAX the lower corner alone shifts the drawing, unless it
    // is as far out as no drawing lies.
    const bool nonsense = haveMax
        ? extMaxX < extMinX || extMaxY < extMinY || extMaxX - extMinX > 1e8 || extMaxY - extMinY > 1e8
        : std::abs(extMinX) > 1e8 || std::abs(extMinY) > 1e8;
    if (nonsense) extMinX = extMinY = extMaxX = extMaxY = 0.0;
}

void DXFTranslator::ReadTables()
{
    const bool log = DebugLogEnabled;
    int code = 0;
    QByteArray value;
    while (ReadPair(code, value)) {
        if (code != 0) continue;
        if (log) qDebug() << value;
        if (value == "LAYER")
            ReadLayer();
        else if (value == "STYLE")
            ReadStyle();
        else if (value == "LTYPE")
            ReadLineType();
        else if (log)
            qDebug() << "Unhandled entity:" << value;
        if (value == "ENDSEC") break;
    }
}

void DXFTranslator::ReadLayer()
{
    DXFLayer layer;
    int code = 0;
    QByteArray value;
    while (ReadEntityPair(code, value)) {
        switch (code) {
        case 2:
            layer.name = ToText(value);
            break;
        case 5:
            layer.handle = ToText(value);
            break;
        case 62:
            layer.colourIndex = ToInt(value);
            break;
        case 70:
            layer.flags = ToInt(value);
            break;
        case 420:
            layer.trueColour = uint32_t(value.trimmed().toLongLong());
            layer.hasTrueColour = true;
            break;
        default:
            break;
        }
    }
    if (!AtNextEntity()) return;
    const bool log = DebugLogEnabled;
    if (layer.colourIndex < 256) {
        if (layer.colourIndex < 0) {
            layer.on = false;
            layer.colourIndex = layer.colourIndex == INT_MIN ? 0 : -layer.colourIndex;
        }
        if (layer.hasTrueColour)
            layer.colour = QColor(int((layer.trueColour >> 16) & 0xFF), int((layer.trueColour >> 8) & 0xFF),
                int(layer.trueColour & 0xFF));
        else
            layer.colour = AciPalette(layer.colourIndex);
        if (log)
            qDebug() << "Layer:" << layer.name << "idx:" << layer.colourIndex << "RGB:" << layer.colour.red()
                     << layer.colour.green() << layer.colour.blue();
    } else if (log) {
        qDebug() << "layer color > 255";
    }
    const QString key = layer.name.toUpper();
    layerTable.insert(key, layer);
}

void DXFTranslator::ReadLineType()
{
    DXFLineType type;
    int elements = 0;
    int code = 0;
    QByteArray value;
    while (ReadEntityPair(code, value)) {
        switch (code) {
        case 2:
            type.name = ToText(value);
            break;
        case 40:
            type.patternLength = float(ToDouble(value));
            break;
        case 49:
            type.dashes.append(float(ToDouble(value)));
            break;
        case 73:
            elements = ToInt(value);
            break;
        default:
            break;
        }
    }
    if (!AtNextEntity()) return;
    if (!type.name.isEmpty() && elements > 1 && type.patternLength > 0.0f)
        lineTypeTable.insert(type.name.toUpper(), type);
}

void DXFTranslator::ReadStyle()
{
    DXFTextStyle style;
    int code = 0;
    QByteArray value;
    while (ReadEntityPair(code, value)) {
        switch (code) {
        case 2:
            style.name = ToText(value);
            break;
        case 3:
            style.fontFile = ToText(value);
            break;
        case 40:
            style.fixedHeight = float(ToDouble(value));
            break;
        case 41:
            style.widthFactor = float(ToDouble(value));
            break;
        case 1000:
            style.fontFamily = ToText(value);
            break;
        default:
            break;
        }
    }
    if (!AtNextEntity()) return;
    if (!style.name.isEmpty()) styleTable.insert(style.name.toUpper(), style);
}

void DXFTranslator::ReadObjects()
{
    int code = 0;
    QByteArray value;
    while (ReadPair(code, value)) {
        if (code != 0) continue;
        if (value == "DICTIONARY")
            ReadDictionary();
        else if (value == "XRECORD")
            ReadXRecord();
        if (value == "ENDSEC") break;
    }
}

void DXFTranslator::ReadDictionary()
{
    QString handle;
    int code = 0;
    QByteArray value;
    for (;;) {
        if (!ReadPair(code, value)) return;
        if (code == 5) {
            handle = ToText(value);
        } else if (code == 3 && value == "ACAD_MTEXT_2008_RT") {
            if (!ReadPair(code, value)) return;
            if (code == 360 && !handle.isEmpty()) {
                mtextDictionaryEntries.insert(handle, ToText(value));
                return;
            }
        }
        int next = 0;
        if (!PeekCode(next) || next == 0) return;
    }
}

void DXFTranslator::ReadXRecord()
{
    QString handle;
    int code = 0;
    QByteArray value;
    for (;;) {
        if (!ReadPair(code, value)) return;
        if (code == 5) {
            handle = ToText(value);
        } else if (code == 1) {
            if (!handle.isEmpty()) xrecordStrings.insert(handle, ToText(value));
            return;
        }
        int next = 0;
        if (!PeekCode(next) || next == 0) return;
    }
}

void DXFTranslator::ReadCommonCode(int code, const QByteArray& value)
{
    switch (code) {
    case 5:
        if (DebugLogEnabled) qDebug() << "  ID:" << value;
        break;
    case 8: {
        auto found = layerTable.constFind(ToText(value).toUpper());
        if (found != layerTable.constEnd()) {
            currentColour = found->colour;
            visible = found->on;
        }
        break;
    }
    case 60:
        visible = ToInt(value) == 0;
        break;
    case 62: {
        const int c = ToInt(value);
        if (c == 256) break;
        if (c >= 0 && c <= 255)
            currentColour = AciPalette(c);
        else
            currentColour = QColor(QRgb(uint32_t(c) & 0xFFFFFFu));
        break;
    }
    default:
        break;
    }
}

void DXFTranslator::JoinOpenPaths(GroupShape* root, float tolerance)
{
    QList<GroupShape*> work;
    work.append(root);
    for (qsizetype w = 0; w < work.size(); ++w) {
        GroupShape* group = work[w];
        QList<Shape*> paths;
        for (MinNode* n = group->Children.head; n;) {
            Shape* child = static_cast<Shape*>(n);
            n = n->next;
            if (child->GetType() == ShapeType::Path) {
                group->RemoveChild(child, false);
                paths.append(child);
            } else if (child->GetType() == ShapeType::Group) {
                work.append(static_cast<GroupShape*>(child));
            }
        }
        // Joining looks at every open path of every copy: the work of the
        // import as much as the reading.
        if (budget && !budget->Spend(1 + paths.size())) {
            for (Shape* s : std::as_const(paths))
                group->AddChild(s, false);
            return;
        }
        const Matrix2 frame = group->GetWorldTransform();
        const bool placed = !frame.IsIdentity();
        const Matrix2 toLocal = placed ? frame.Inverted() : Matrix2();
        while (!paths.isEmpty()) {
            const CutSetting* op = paths.first()->GetFirstOperation();
            QList<Shape*> batch;
            QList<Shape*> rest;
            for (Shape* s : std::as_const(paths))
                (s->GetFirstOperation() == op ? batch : rest).append(s);
            paths = rest;
            JoinShapes job;
            job.createUndo = false;
            job.showProgress = true;
            job.tolerance = tolerance;
            // Joining is the import's work too: it asks the progress as it
            // goes and stops with the budget, leaving the paths as read.
            if (budget) job.spend = [this](qint64 steps) { return budget->Spend(steps); };
            job.setShapes(batch);
            if (job.Run()) {
                const QSet<Shape*> inputs(batch.begin(), batch.end());
                QList<Shape*> joined;
                for (Shape* s : std::as_const(job.result)) {
                    if (!s) continue;
                    // Joined paths come in world coordinates.
                    if (placed && !inputs.contains(s))
                        s->SetTransform(Matrix2::Multiply(s->Transform, toLocal));
                    joined.append(s);
                }
                batch = joined;
            }
            for (Shape* s : std::as_const(batch))
                group->AddChild(s, false);
        }
        group->InvalidateAll();
    }
}
