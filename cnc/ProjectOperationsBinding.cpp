/*
 * Connects a project's save, load and page-change hooks to the CNC setup and the operation
 * registry. On saving, operations are written before the link chains, which name them by list
 * index. On loading, BeginRead empties the registry, ReadElement takes the elements one at a time,
 * and FinishRead resolves shape ids and chains once the operations are there. The setup values
 * live twice, in cncSetup for the current page and in the project's baseSetup, and two methods
 * copy them in opposite directions.
 */
#include "cnc/ProjectOperationsBinding.h"

#include "app/UserDeviceDef.h"
#include "cnc/CutSetting.h"
#include "cnc/cncToolLibrary.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "project/Project.h"

#include <QDebug>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {
// The bindings now alive, entered by the constructor and taken out by the destructor. As a
// function-local static the list exists by the time the first binding asks for it.
QList<ProjectOperationsBinding*>& liveBindings()
{
    static QList<ProjectOperationsBinding*> bindings;
    return bindings;
}
} // namespace

// Matches by the project's address, so a binding of some other project is passed over.
ProjectOperationsBinding* ProjectOperationsBinding::Current()
{
    for (ProjectOperationsBinding* binding : std::as_const(liveBindings()))
        if (&binding->project == theApp.project) return binding;
    return nullptr;
}

// The base setup has to hold the new values before the pages are synchronised with it, and loading
// the page comes last so that its own stock values end up on top.
void ProjectOperationsBinding::SetProjectSetup(const CNCProjectSetup& setup)
{
    cncSetup = setup;
    TakeBaseSetupFromCnc();
    project.SyncPageSetupsWithBase();
    project.LoadPageSetup();
}

ProjectOperationsBinding::ProjectOperationsBinding(Project& project)
    : project(project)
{
    liveBindings().append(this);
    // The hooks capture this object's address, which is why it cannot be copied and has to clear
    // them in its destructor.
    project.writeSettingsElements = [this](QXmlStreamWriter& w) { WriteSettings(w); };
    project.writeOperationElements = [this](QXmlStreamWriter& w) { WriteOperations(w); };
    project.readOtherElement = [this](QXmlStreamReader& r) { return ReadElement(r); };
    project.beginRead = [this] { BeginRead(); };
    project.finishRead = [this] { FinishRead(); };
    project.applyPageSetup = [this](const PageSetup& s) { ApplyPageSetup(s); };
    // The setup values the project file takes from the CNC setup start out
    // as the current page's.
    ApplyPageSetup(project.GetPageSetup(project.currentPage));
}

ProjectOperationsBinding::~ProjectOperationsBinding()
{
    liveBindings().removeAll(this);
    project.writeSettingsElements = nullptr;
    project.writeOperationElements = nullptr;
    project.readOtherElement = nullptr;
    project.beginRead = nullptr;
    project.finishRead = nullptr;
    project.applyPageSetup = nullptr;
}

void ProjectOperationsBinding::WriteSettings(QXmlStreamWriter& w) const
{
    // The stock of the file is the project-wide one, whatever page is current.
    CNCProjectSetup written = cncSetup;
    // cncSetup carries the current page's values, so the stock, origin, zero and units are
    // overwritten in a copy, and the live setup stays as it is.
    const PageSetup& base = project.baseSetup;
    written.StockWidth = base.width;
    written.StockHeight = base.height;
    written.MaxDepth = base.thickness;
    written.ProjectOrigin = base.origin;
    written.Z_Zero = base.zZero;
    written.ProjUnits = base.units;
    w.writeStartElement(QStringLiteral("CNCProjectSetup"));
    written.WriteXml(w);
    w.writeEndElement();
}

void ProjectOperationsBinding::WriteOperations(QXmlStreamWriter& w) const
{
    const CutRegistry* registry = theApp.cutRegistry;
    if (!registry) return;
    const QList<CutSetting*>& operations = registry->Cuts();
    for (const CutSetting* op : operations) {
        w.writeStartElement(QStringLiteral("Operation"));
        op->WriteXml(w);
        w.writeEndElement();
    }
    for (const CutSetting* op : operations) {
        // Writing from the primary alone gives a chain one element instead of one per member; a
        // primary without links has nothing to write.
        if (!op->isLinkPrimary || (!op->frontLink && !op->backLink)) continue;
        w.writeStartElement(QStringLiteral("LinkedChain"));
        w.writeAttribute(QStringLiteral("ops"), ChainText(op, operations));
        w.writeEndElement();
    }
}

// Walks outwards from the primary, first along frontLink, then along backLink. With the primary at
// index 1, operation 0 in front and 2 and 3 behind, the text is "1 0 2 3".
QString ProjectOperationsBinding::ChainText(const CutSetting* primary, const QList<CutSetting*>& operations)
{
    QStringList parts { QString::number(operations.indexOf(primary)) };
    // A chain that closes on itself is written once round.
    QList<const CutSetting*> seen { primary };
    for (const CutSetting* op = primary->frontLink; op && !seen.contains(op); op = op->frontLink) {
        seen.append(op);
        parts.append(QString::number(operations.indexOf(op)));
    }
    for (const CutSetting* op = primary->backLink; op && !seen.contains(op); op = op->backLink) {
        seen.append(op);
        parts.append(QString::number(operations.indexOf(op)));
    }
    return parts.join(u' ');
}

// Rebuilds both link directions from the indexes. Whether a member goes in front or behind follows
// from comparing its index with the primary's: in "1 0 2 3", 0 goes in front, then 2 and 3 queue
// up behind.
void ProjectOperationsBinding::RestoreChain(const QString& ops, const QList<CutSetting*>& operations)
{
    const QStringList parts = ops.split(u' ');
    // A primary on its own makes no chain, and an empty text also splits into a single part.
    if (parts.size() < 2) return;
    bool ok = false;
    const int first = parts.first().toInt(&ok, 10);
    if (!ok || first < 0 || first >= operations.size()) return;
    CutSetting* primary = operations.at(first);
    // An operation already placed in another chain stays there.
    if (primary->frontLink || primary->backLink || primary->isLinkPrimary) return;
    primary->isLinkPrimary = true;
    QList<int> placed { first };
    // The two open ends of the chain; a new member is attached to one of them and becomes that
    // end.
    CutSetting* front = primary;
    CutSetting* back = primary;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const int index = parts.at(i).toInt(&ok, 10);
        // Skips text that is no number, the -1 of a member outside the list, and an index used
        // before, which would otherwise link an operation twice.
        if (!ok || index < 0 || index >= operations.size() || placed.contains(index)) continue;
        CutSetting* op = operations.at(index);
        if (op->frontLink || op->backLink || op->isLinkPrimary) continue;
        placed.append(index);
        if (index > first) {
            // Links are set in pairs: if one operation's backLink names another, that one's
            // frontLink has to name the first.
            back->backLink = op;
            op->frontLink = back;
            back = op;
        } else {
            front->frontLink = op;
            op->backLink = front;
            front = op;
        }
    }
}

// True means the element was taken; for an unknown name nothing is read and the reader stays where
// it was.
bool ProjectOperationsBinding::ReadElement(QXmlStreamReader& r)
{
    const QStringView name = r.name();
    if (name == u"Operation") {
        // An element naming no kind is skipped whole by the reader.
        CutSetting::LoadFromXml(r);
        return true;
    }
    if (name == u"CNCProjectSetup") {
        cncSetup.ReadXml(r);
        // Pages read later take their missing units from it.
        TakeBaseSetupFromCnc();
        return true;
    }
    if (name == u"LinkedChain") {
        // Kept as text for now, because the operations it refers to by index may not all have been
        // read.
        chains.append(r.attributes().value(QLatin1String("ops")).toString());
        r.skipCurrentElement();
        return true;
    }
    return false;
}

// Drops what an earlier read left behind, so that chain indexes count from the first operation of
// the new file.
void ProjectOperationsBinding::BeginRead()
{
    chains.clear();
    if (CutRegistry* registry = theApp.cutRegistry) registry->Clear();
    if (cncToolLibrary* tools = theApp.toolLibrary) tools->ResetProjectTools();
}

void ProjectOperationsBinding::FinishRead()
{
    CutRegistry* registry = theApp.cutRegistry;
    if (registry) {
        // This copy keeps the order the chain indexes refer to, whatever assigning shapes does to
        // the registry's own list.
        const QList<CutSetting*> operations = registry->Cuts();
        for (CutSetting* op : operations) {
            // Operations come out of the file with shape ids, which can be resolved now that
            // reading is over; ids without a shape are passed over.
            QList<Shape*> shapes;
            for (int id : std::as_const(op->pendingShapeIds))
                if (Shape* s = project.shapeOfCutIndex.value(id)) shapes.append(s);
            if (!shapes.isEmpty()) registry->AssignShapes(shapes, op);
            op->pendingShapeIds.clear();
        }
        for (const QString& ops : std::as_const(chains))
            RestoreChain(ops, operations);
    }
    chains.clear();
    // Sent after shapes and chains are in place, so that receivers find the operations complete.
    sendLaserEvent(LE_OPERATIONS_RELOAD);
    if (cncToolLibrary* tools = theApp.toolLibrary) tools->ReindexProjectTools();
    TakeBaseSetupFromCnc();
}

void ProjectOperationsBinding::ApplyDeviceProjectDefaults()
{
    const UserDeviceDef* device = theApp.currentDevice;
    if (!device) return;
    cncSetup.ReadDeviceDefaults(device->Settings);
    // Runs before the copy below, so the project-wide setup gets the values as they stand after
    // the update.
    cncSetup.UpdateHeights();
    TakeBaseSetupFromCnc();
    project.baseSetup.device = device->DisplayName;
}

// Copies the same ten values as ApplyPageSetup, the other way round; a value added to one belongs
// in the other too. The device name is not among them, so ApplyDeviceProjectDefaults sets it
// separately.
void ProjectOperationsBinding::TakeBaseSetupFromCnc()
{
    PageSetup& base = project.baseSetup;
    base.width = cncSetup.StockWidth;
    base.height = cncSetup.StockHeight;
    base.thickness = cncSetup.MaxDepth;
    base.origin = cncSetup.ProjectOrigin;
    base.zZero = cncSetup.Z_Zero;
    base.units = cncSetup.ProjUnits;
    base.safeZ = cncSetup.SafeZ;
    base.retractZ = cncSetup.RetractZ;
    base.pocketLift = cncSetup.PocketLift;
    base.useRetract = cncSetup.UseRetractZ;
}

void ProjectOperationsBinding::ApplyPageSetup(const PageSetup& s)
{
    cncSetup.StockWidth = s.width;
    cncSetup.StockHeight = s.height;
    cncSetup.MaxDepth = s.thickness;
    cncSetup.ProjectOrigin = s.origin;
    cncSetup.Z_Zero = s.zZero;
    cncSetup.ProjUnits = s.units;
    cncSetup.SafeZ = s.safeZ;
    cncSetup.RetractZ = s.retractZ;
    cncSetup.PocketLift = s.pocketLift;
    cncSetup.UseRetractZ = s.useRetract;
    // Needs the new thickness and heights in place, so it follows the assignments.
    cncSetup.UpdateHeights();
    if (CutRegistry* registry = theApp.cutRegistry)
        for (CutSetting* op : registry->Cuts())
            op->ApplyStockThickness(s.thickness);
}
