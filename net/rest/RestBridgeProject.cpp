// The project documents of the bridge and the one change a client may make
// to the project: an operation's cut settings.
#include "net/rest/RestBridge.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "cnc/CutSetting.h"
#include "cnc/DataPropertyMap.h"
#include "cnc/OperationFieldLimits.h"
#include "cnc/oplibrary/OperationsLibraryFile.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "net/rest/RestMachine.h"
#include "net/rest/RestNumbers.h"
#include "project/Project.h"
#include "shapes/Layer.h"

#include <QJsonDocument>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace {

using EnumTable = QList<std::pair<int, QString>>;

// Integer fields that clients see by name.
const QHash<QString, EnumTable>& EnumTables()
{
    static const QHash<QString, EnumTable> tables = [] {
        const EnumTable shapes { { 0, QStringLiteral("plunge") }, { 1, QStringLiteral("linear") },
            { 2, QStringLiteral("fall") }, { 3, QStringLiteral("arc") }, { 4, QStringLiteral("ogee") },
            { 5, QStringLiteral("smooth") } };
        const EnumTable lengthTypes { { 0, QStringLiteral("percent") }, { 1, QStringLiteral("length") } };
        return QHash<QString, EnumTable> {
            { QStringLiteral("cutDirection"),
                { { 0, QStringLiteral("climb") }, { 1, QStringLiteral("conventional") } } },
            { QStringLiteral("cutEntryType"),
                { { 0, QStringLiteral("plunge") }, { 1, QStringLiteral("zigzag_ramp") },
                    { 2, QStringLiteral("spiral") }, { 3, QStringLiteral("helical") } } },
            { QStringLiteral("drillEntryType"),
                { { 0, QStringLiteral("plunge") }, { 1, QStringLiteral("peck") },
                    { 2, QStringLiteral("spot") }, { 3, QStringLiteral("countersink") } } },
            { QStringLiteral("drillRetractType"),
                { { 0, QStringLiteral("above_material") }, { 1, QStringLiteral("above_cut") } } },
            { QStringLiteral("outlinePass"),
                { { 0, QStringLiteral("none") }, { 1, QStringLiteral("before") },
                    { 2, QStringLiteral("after") } } },
            { QStringLiteral("pocketMethod"),
                { { 0, QStringLiteral("offset") }, { 1, QStringLiteral("raster") } } },
            { QStringLiteral("style"),
                { { 0, QStringLiteral("inline") }, { 1, QStringLiteral("side") },
                    { 2, QStringLiteral("minimal") } } },
            { QStringLiteral("whichSide"),
                { { -1, QStringLiteral("none") }, { 0, QStringLiteral("on") },
                    { 1, QStringLiteral("inside") }, { 2, QStringLiteral("outside") } } },
            { QStringLiteral("entryShape"), shapes },
            { QStringLiteral("exitShape"), shapes },
            { QStringLiteral("entryLengthType"), lengthTypes },
            { QStringLiteral("exitLengthType"), lengthTypes },
        };
    }();
    return tables;
}

// Reported elsewhere in the entry or not at all, and never written here.
bool IsExcludedField(const QString& name)
{
    return name == u"name" || name == u"doOutput" || name == u"paintColor" || name == u"ToolDef";
}

bool IsFloating(const QVariant& value)
{
    const int type = value.typeId();
    return type == QMetaType::Double || type == QMetaType::Float;
}

QJsonObject Pair(double x, double y)
{
    return QJsonObject { { QStringLiteral("x"), RestRounded(x, 6) },
        { QStringLiteral("y"), RestRounded(y, 6) } };
}

QString LayerTypeName(int type)
{
    switch (type) {
    case 1:
        return QStringLiteral("normal");
    case 2:
        return QStringLiteral("tool");
    default:
        return QStringLiteral("none");
    }
}

QList<CutSetting*> Operations()
{
    return theApp.cutRegistry ? theApp.cutRegistry->Cuts() : QList<CutSetting*>();
}

CutSetting* OperationAt(int index)
{
    const QList<CutSetting*> operations = Operations();
    return index >= 0 && index < operations.size() ? operations.at(index) : nullptr;
}

// The settings of values, each field read where the link rules of linkedAs
// take it from: the chain's primary for a shared field, else values itself.
// values and linkedAs differ for an edited copy, which is in no chain.
QJsonObject SettingsOf(const CutSetting& values, const CutSetting& linkedAs)
{
    QJsonObject settings;
    const DataPropertyMap& schema = values.GetSchema();
    for (auto entry = schema.begin(); entry != schema.end(); ++entry) {
        const QString& name = entry.key();
        const DataPropertyMap::Entry& property = entry.value();
        if (IsExcludedField(name)) continue;
        const CutSetting* owner = linkedAs.LinkOwnerOf(name);
        const QVariant value = property->GetValue(owner == &linkedAs ? &values : owner);
        switch (value.typeId()) {
        case QMetaType::Bool:
            settings.insert(name, value.toBool());
            break;
        case QMetaType::Int: {
            const int code = value.toInt();
            QJsonValue reported(code);
            const auto table = EnumTables().constFind(name);
            if (table != EnumTables().cend()) {
                for (const auto& [tableCode, tableName] : *table) {
                    if (tableCode == code) {
                        reported = tableName;
                        break;
                    }
                }
            }
            settings.insert(name, reported);
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float:
            settings.insert(name, RestRounded(value.toDouble(), 6));
            break;
        case QMetaType::QString:
            settings.insert(name, value.toString());
            break;
        default:
            break;
        }
    }
    return settings;
}

QJsonObject CutEntry(CutSetting& op, int index)
{
    const UnitInfo& units = theApp.controlUnits;
    const cncToolDef& tool = op.ToolDef;
    QJsonArray shared;
    for (const QString& name : op.GetSchema().Names()) {
        if (!IsExcludedField(name) && op.LinkOwnerOf(name) != &op) shared.append(name);
    }
    const QString typeKey = op.TypeKey();
    return QJsonObject {
        { QStringLiteral("index"), index },
        { QStringLiteral("name"), op.name },
        { QStringLiteral("kind"), QStringLiteral("normal") },
        { QStringLiteral("shape_count"),
            int(theApp.cutRegistry ? theApp.cutRegistry->ShapesOf(&op).size() : 0) },
        { QStringLiteral("enabled"), op.doOutput },
        { QStringLiteral("operation"), typeKey.isEmpty() ? QStringLiteral("invalid") : typeKey.toLower() },
        { QStringLiteral("tool"),
            QJsonObject {
                { QStringLiteral("name"), tool.name },
                { QStringLiteral("diameter"), RestRounded(double(tool.diameter) * units.distanceScale, 6) },
                { QStringLiteral("feed_rate"), RestRounded(double(tool.feedRate) * units.speedScale, 3) },
                { QStringLiteral("plunge_rate"), RestRounded(double(tool.plungeRate) * units.speedScale, 3) },
                { QStringLiteral("spindle_rpm"), RestRounded(double(tool.spindleSpeed), 1) },
            } },
        { QStringLiteral("settings"), SettingsOf(op, op) },
        { QStringLiteral("shared_fields"), shared },
    };
}

// Validates one member of "settings" and stores it into the copy; the
// message of the first problem, else empty.
QString SetField(CutSetting& copy, const CutSetting& op, const QString& name, const QJsonValue& json)
{
    const DataProperty* property = copy.GetSchema().Find(name);
    if (!property || IsExcludedField(name))
        return QStringLiteral("Unknown or read-only field 'settings.%1' for this operation").arg(name);
    if (op.LinkOwnerOf(name) != &op)
        return QStringLiteral("'settings.%1' is taken from the linked primary operation").arg(name);
    const QVariant current = property->GetValue(&copy);
    QVariant value;
    if (IsFloating(current)) {
        if (!json.isDouble()) return QStringLiteral("'settings.%1' must be a number").arg(name);
        const double number = json.toDouble();
        // Operations keep floats: a larger number would be stored as infinity.
        if (!std::isfinite(number) || std::fabs(number) > double(std::numeric_limits<float>::max()))
            return QStringLiteral("'settings.%1' must be a finite number").arg(name);
        if (const std::optional<OperationFieldLimits> limits = OperationFieldLimitsOf(name);
            limits && (number < limits->minimum || number > limits->maximum))
            return QStringLiteral("'settings.%1' must be between %2 and %3")
                .arg(name)
                .arg(limits->minimum)
                .arg(limits->maximum);
        value = number;
    } else if (current.typeId() == QMetaType::Int) {
        const auto table = EnumTables().constFind(name);
        if (table != EnumTables().cend()) {
            QStringList names;
            for (const auto& [code, codeName] : *table) {
                names << codeName;
                if (json.isString() && json.toString() == codeName) value = code;
            }
            if (!value.isValid())
                return QStringLiteral("'settings.%1' must be one of: %2")
                    .arg(name, names.join(QStringLiteral(", ")));
        } else {
            const double number = json.toDouble();
            // Beyond the range of the field nothing can be stored either.
            if (!json.isDouble() || std::isnan(number) || std::floor(number) != number
                || number < double(std::numeric_limits<int>::min())
                || number > double(std::numeric_limits<int>::max()))
                return QStringLiteral("'settings.%1' must be an integer").arg(name);
            value = int(number);
        }
    } else if (current.typeId() == QMetaType::Bool) {
        if (!json.isBool()) return QStringLiteral("'settings.%1' must be a boolean").arg(name);
        value = json.toBool();
    } else if (current.typeId() == QMetaType::QString) {
        if (!json.isString()) return QStringLiteral("'settings.%1' must be a string").arg(name);
        value = json.toString();
    } else {
        return QStringLiteral("Field 'settings.%1' is read-only").arg(name);
    }
    property->SetValue(&copy, value);
    return QString();
}

QJsonObject Error(const QString& message)
{
    return QJsonObject { { QStringLiteral("error"), message } };
}

} // namespace

QJsonObject RestBridge::buildProject() const
{
    const Project* project = theApp.project;
    if (!project)
        return QJsonObject { { QStringLiteral("filename"), QString() }, { QStringLiteral("modified"), false },
            { QStringLiteral("shape_count"), 0 } };
    const int controlType
        = theApp.preferences ? theApp.preferences->GetControlUnits() : theApp.controlUnits.type;
    const WorkArea& area = theApp.workArea;
    const UserDeviceDef* device = theApp.currentDevice;
    const bool supportsZ = device && restMachine && restMachine->hasProtocol() && restMachine->supportsZ();
    return QJsonObject {
        { QStringLiteral("filename"), project->fileName },
        { QStringLiteral("modified"), project->modified },
        { QStringLiteral("shape_count"), project->CountPageShapes() },
        { QStringLiteral("units"),
            QJsonObject { { QStringLiteral("distance"), theApp.designUnits.abbreviation },
                { QStringLiteral("speed"), RestSpeedUnitName(controlType) } } },
        { QStringLiteral("workspace"),
            QJsonObject {
                { QStringLiteral("machine_size"), Pair(area.deviceSize.width, area.deviceSize.height) },
                { QStringLiteral("workpiece_size"), Pair(area.stockSize.width, area.stockSize.height) },
                { QStringLiteral("workpiece_offset"), Pair(area.deviceOrigin.x(), area.deviceOrigin.y()) },
                { QStringLiteral("machine_view"), area.useDeviceArea },
            } },
        { QStringLiteral("device"),
            QJsonObject { { QStringLiteral("name"), device ? device->DisplayName : QString() },
                { QStringLiteral("supports_z"), supportsZ } } },
    };
}

QJsonObject RestBridge::buildLayers() const
{
    QJsonArray layers;
    for (const Layer* layer : std::as_const(theApp.layers)) {
        if (!layer) continue;
        layers.append(QJsonObject {
            { QStringLiteral("index"), layer->index },
            { QStringLiteral("name"), layer->name },
            { QStringLiteral("color"), layer->colour.name() },
            { QStringLiteral("type"), LayerTypeName(layer->type) },
            { QStringLiteral("hidden"), layer->hide != 0 },
            { QStringLiteral("in_use"), layer->useCount > 0 },
            { QStringLiteral("shape_count"), layer->useCount },
        });
    }
    return QJsonObject { { QStringLiteral("active_index"), theApp.currentLayerIndex },
        { QStringLiteral("layers"), layers } };
}

QJsonObject RestBridge::buildCuts() const
{
    QJsonArray cuts;
    const QList<CutSetting*> operations = Operations();
    for (int i = 0; i < operations.size(); ++i) {
        if (operations.at(i)) cuts.append(CutEntry(*operations.at(i), i));
    }
    return QJsonObject { { QStringLiteral("product"), QStringLiteral("quenmark") },
        { QStringLiteral("cuts"), cuts } };
}

QJsonObject RestBridge::buildCut(int index) const
{
    CutSetting* op = OperationAt(index);
    return op ? CutEntry(*op, index) : QJsonObject();
}

QJsonObject RestBridge::buildMaterialLibrary() const
{
    QJsonArray libraries;
    for (const OperationsLibraryFile* library : std::as_const(theApp.operationsLibraries)) {
        if (!library) continue;
        QJsonObject entry { { QStringLiteral("name"), library->name },
            { QStringLiteral("filename"), library->path } };
        const QJsonDocument content = library->toJson();
        if (content.isObject()) entry.insert(QStringLiteral("content"), content.object());
        libraries.append(entry);
    }
    return QJsonObject { { QStringLiteral("product"), QStringLiteral("quenmark") },
        { QStringLiteral("libraries"), libraries } };
}

int RestBridge::applyCutUpdate(int index, const QJsonObject& body, QJsonObject& result)
{
    CutSetting* op = OperationAt(index);
    if (!op) {
        result = Error(QStringLiteral("Operation index out of range"));
        return 404;
    }
    if (CutEditorOpen) {
        result = Error(QStringLiteral("The cut settings editor is open in the application"));
        return 409;
    }
    std::unique_ptr<CutSetting> copy(op->Clone());
    if (!copy) {
        result = Error(QStringLiteral("Operation index out of range"));
        return 404;
    }
    // In key order; the first problem rejects the whole request.
    for (auto member = body.begin(); member != body.end(); ++member) {
        const QString key = member.key();
        const QJsonValue value = member.value();
        QString problem;
        if (key == u"name") {
            if (value.isString() && !value.toString().trimmed().isEmpty())
                copy->name = value.toString();
            else
                problem = QStringLiteral("'name' must be a non-empty string");
        } else if (key == u"enabled") {
            if (value.isBool())
                copy->doOutput = value.toBool();
            else
                problem = QStringLiteral("'enabled' must be a boolean");
        } else if (key == u"settings") {
            if (!value.isObject()) {
                problem = QStringLiteral("'settings' must be an object");
            } else {
                const QJsonObject settings = value.toObject();
                for (auto field = settings.begin(); field != settings.end() && problem.isEmpty(); ++field)
                    problem = SetField(*copy, *op, field.key(), field.value());
            }
        } else {
            problem = QStringLiteral("Unknown or read-only field '%1'").arg(key);
        }
        if (!problem.isEmpty()) {
            result = Error(problem);
            return 400;
        }
    }

    const bool changed = copy->name != op->name || copy->doOutput != op->doOutput
        || SettingsOf(*copy, *op) != SettingsOf(*op, *op);
    if (changed) CutSetting::ReplaceWithUndo(op, copy.release());
    // The chain's order may have moved the operation.
    result = CutEntry(*op, int(Operations().indexOf(op)));
    return 200;
}
