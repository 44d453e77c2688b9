/*
 * Checks operations before their cuts are used and reports what was found. The per-operation
 * checks add texts to the operation's own messages, and CheckTabs and CheckOperation return true
 * when they added an error. ShowBuildMessages later collects those texts from results, shows them
 * through the reporter and turns the user's answer into the cancelled and troubleshootRequested
 * flags. The tool number check stands apart: it compares all operations with each other and
 * reports a clash at once. The helpers at the top decide which fields apply to an operation and
 * how values are worded.
 */
#include "cnc/builder/CutBuilder.h"

#include "cnc/CNCProjectSetup.h"
#include "cnc/CutBuildReporter.h"
#include "cnc/Cut_Chamfer.h"
#include "cnc/Cut_Drill.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "cnc/Cut_Texturing.h"
#include "cnc/Cut_VCarve.h"
#include "cnc/OperationFieldLimits.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "core/UnitInfo.h"
#include "shapes/SelectionFacts.h"
#include "shapes/Shape.h"

#include <QHash>
#include <QJsonObject>

#include <optional>

namespace {

bool IsOneOf(int type, std::initializer_list<int> types)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

// The loop step of an operation cut with trochoidal loops; nothing for the others.
std::optional<float> TrochoidalStepSize(const Cut_Cnc& op)
{
    // The type is tested as well as the class, so an operation of this class but another type
    // yields nothing even when its useTrochoidal flag is set.
    if (const auto* profile = dynamic_cast<const Cut_Profile*>(&op);
        profile && profile->GetType() == OpType_Profile && profile->useTrochoidal)
        return profile->trochoidStepSize;
    if (const auto* pocket = dynamic_cast<const Cut_Pocket*>(&op); pocket && pocket->useTrochoidal
        && IsOneOf(pocket->GetType(), { OpType_Pocket, OpType_RestPocket, OpType_Surfacing, OpType_Face }))
        return pocket->trochoidStepSize;
    return std::nullopt;
}

// The depth of the named property the operation will cut: a chain member
// cuts what its chain's primary holds for it (a Rest Pocket its Pocket's
// depths, a roughing pass its relief's), whatever it keeps itself.
float DepthCut(const Cut_Cnc& op, const QString& name, float Cut_Cnc::*depth)
{
    // The member pointer reads the same field from whichever operation holds it. Without an owner,
    // or with one that is not a Cut_Cnc, the operation's own value counts.
    const auto* owner = dynamic_cast<const Cut_Cnc*>(op.LinkOwnerOf(name));
    return (owner ? *owner : op).*depth;
}

// A feed of the operation and the form field it is set in.
struct FeedField
{
    // The key by which OperationFieldLimitsOf finds the range of this feed.
    const char* name;
    // Untranslated source text. QT_TRANSLATE_NOOP merely marks it for the translators;
    // CheckOperation passes it to tr() when a message is built, so the context given there has to
    // stay CutBuilder.
    const char* label;
    float value;
};

// The feeds the operation's moves are made at: those its form offers.
QList<FeedField> FeedsOf(const Cut_Cnc& op)
{
    const int type = op.GetType();
    // A drill returns early with its own pair of feeds, so its feedRate and rampRate are not
    // checked against any limit.
    if (const auto* drill = dynamic_cast<const Cut_Drill*>(&op); drill && type == OpType_Drill)
        return { { "plungeRate", QT_TRANSLATE_NOOP("CutBuilder", "Plunge"), op.plungeRate },
            { "retractRate", QT_TRANSLATE_NOOP("CutBuilder", "Retract Rate"), drill->retractRate } };
    QList<FeedField> feeds { { "feedRate", QT_TRANSLATE_NOOP("CutBuilder", "Feed Rate"), op.feedRate },
        { "plungeRate", QT_TRANSLATE_NOOP("CutBuilder", "Plunge"), op.plungeRate } };
    if (!IsOneOf(type, { OpType_Flute, OpType_Face }))
        feeds.append({ "rampRate", QT_TRANSLATE_NOOP("CutBuilder", "Ramp Feed"), op.rampRate });
    return feeds;
}

// A speed held in millimetres per second as the control panel shows speeds.
QString SpeedText(double millimetresPerSecond)
{
    const UnitInfo& units = theApp.controlUnits;
    // A scale of zero or less counts as 1. With a scale of 60 and the unit mm/min, 25 mm/s is
    // shown as 1500 mm/min; numbers keep four significant digits.
    const double scale = units.speedScale > 0.0f ? double(units.speedScale) : 1.0;
    const QString unit = !units.shortSpeedUnit.isEmpty() ? units.shortSpeedUnit
        : !units.speedUnit.isEmpty()                     ? units.speedUnit
                                                         : QStringLiteral("mm/s");
    return QStringLiteral("%1 %2").arg(QString::number(millimetresPerSecond * scale, 'g', 4), unit);
}

QString Padded(const QString& text, int spaces)
{
    const QString pad(spaces, QLatin1Char(' '));
    return pad + text + pad;
}

} // namespace

QString CutBuilder::OperationLabel(const CutSetting* op)
{
    if (!op) return QString();
    const QString key = op->TypeKey();
    const QString number = QString::number(op->buildIndex + 1);
    const QString tool = op->ToolDef.DisplayName();
    // The type key is left out when the name already contains it in any letter case, so a key of
    // Pocket and a name of "pocket left" do not give the word twice.
    if (op->name.contains(key, Qt::CaseInsensitive))
        return tr("Operation #%1 (%2) -> %3").arg(number, op->name, tool);
    // The text puts the key (%3) before the name (%2). Passing all values in one arg() call
    // replaces them in a single pass, so a name that itself contains %1 is left as it is.
    return tr("Operation #%1 (%3 %2) -> %4").arg(number, op->name, key, tool);
}

// Returns false only when two operations with output share a tool number but differ in tool hash.
// Without a tool changer, numbers may repeat freely and the answer is true at once.
bool CutBuilder::CheckToolNumbers(const QList<CutSetting*>& ops, const QJsonObject* deviceSettings)
{
    bool hasAtc = false;
    if (deviceSettings) ReadJsonBool(*deviceSettings, QLatin1StringView("HasATC"), hasAtc);
    if (!hasAtc) return true;
    QHash<int, QByteArray> hashByNumber;
    for (CutSetting* op : ops) {
        if (!op || !op->doOutput) continue;
        // The hash is refreshed before it is read, so the comparison rests on the tool's present
        // values. Two operations with tool 3 and equal hashes pass; a third with tool 3 and
        // another hash stops the build.
        op->ToolDef.UpdateHash();
        const int number = op->ToolDef.index;
        const auto found = hashByNumber.constFind(number);
        if (found == hashByNumber.constEnd()) {
            hashByNumber.insert(number, op->ToolDef.hash);
        } else if (*found != op->ToolDef.hash) {
            if (reporter)
                reporter->ShowCritical(tr("Automatic Tool Changer Issue"),
                    tr("Your device has an ATC enabled but at least 2 tools use the same tool number. "
                       "Unable to proceed.",
                        "ATC means automatic tool changer."));
            return false;
        }
    }
    return true;
}

void CutBuilder::FilterBoreShapes(OP_INFO& info) const
{
    int removed = 0;
    // Runs from the end so that removeAt does not shift entries still to be visited. Shapes are
    // just taken out of the list, not deleted, and types other than paths and ellipses stay in it.
    for (qsizetype i = info.shapes.size() - 1; i >= 0; --i) {
        Shape* s = info.shapes[i];
        const ShapeType type = s->GetType();
        if (type != ShapeType::Path && type != ShapeType::Ellipse) continue;
        if (IsCircleShape(*s)) continue;
        info.shapes.removeAt(i);
        ++removed;
    }
    OperationMessages& messages = info.operation->messages;
    // This is also reached when the list was empty from the start, so an empty operation gets the
    // same warning as one whose shapes were all rejected.
    if (info.shapes.isEmpty())
        AddOperationWarning(messages, tr("contains no circle shapes and will be skipped"));
    else if (removed > 0)
        AddOperationWarning(messages, tr("contains one or more non-circle shapes that will be skipped."));
}

// Does not test whether tabs are switched on, though its texts say so; the caller has to know
// that. Having no tabs is a warning and returns false, while a missing tab height is an error and
// returns true.
bool CutBuilder::CheckTabs(OP_INFO& info) const
{
    const auto* profile = dynamic_cast<const Cut_Profile*>(info.operation);
    if (!profile) return false;
    qsizetype tabs = 0;
    // Tabs are summed over all shapes, so a single tab on one of them is enough to avoid the
    // warning.
    for (Shape* s : std::as_const(info.shapes))
        tabs += s->GetTabs(false).size();
    OperationMessages& messages = info.operation->messages;
    if (tabs == 0) {
        AddOperationWarning(messages,
            tr("Tabs are enabled, but no tabs were created.<br>%1%1 - This generally indicates you did not "
               "define tabs on any shape.")
                .arg(warningIndent));
        return false;
    }
    if (profile->tabs.tabType != FullRetract && profile->tabs.thickness < 0.01f) {
        AddOperationError(messages,
            tr("Tabs are enabled on this operation but your tabs are not set to Full Retract<br/>%1%1 and "
               "you "
               "have not specified a Tab Height.")
                .arg(warningIndent));
        return true;
    }
    return false;
}

// Goes through all checks without stopping at the first error, so the user sees every finding
// together. Warnings leave the result false; anything passed to fail() makes it true.
bool CutBuilder::CheckOperation(OP_INFO& info) const
{
    const auto* op = dynamic_cast<const Cut_Cnc*>(info.operation);
    if (!op) return false;
    OperationMessages& messages = info.operation->messages;
    const int type = op->GetType();
    const cncToolDef& tool = op->ToolDef;
    // Without a project setup the thickness is 0, and any start depth above 0 then counts as below
    // the workpiece.
    const float stockThickness = projectSetup ? projectSetup->MaxDepth : 0.0f;
    const float startDepth = DepthCut(*op, QStringLiteral("startDepth"), &Cut_Cnc::startDepth);
    const float finalDepth = DepthCut(*op, QStringLiteral("finalDepth"), &Cut_Cnc::finalDepth);
    const auto* drill = dynamic_cast<const Cut_Drill*>(op);
    // -1 stands for an operation that is no drill and matches none of the entry types compared
    // below.
    const int drillEntry = drill ? drill->drillEntryType : -1;
    bool error = false;
    const auto warn = [&](const QString& text) { AddOperationWarning(messages, text); };
    const auto fail = [&](const QString& text) {
        AddOperationError(messages, text);
        error = true;
    };

    if (!IsOneOf(type, { OpType_Drill, OpType_Relief, OpType_Texturing }) && op->passDepth >= tool.length)
        warn(tr("Has the Pass Depth set greater than the flute length of the tool"));
    if (type == OpType_Chamfer) {
        const auto* chamfer = dynamic_cast<const Cut_Chamfer*>(op);
        if (chamfer && chamfer->chamferWidth <= 0) warn(tr("Has zero chamfer width"));
    }
    // For these types, and for drill entries 2 and 3, the final depth is not compared with the
    // start depth. For the rest, equal depths already warn, as with 2 and 2.
    const bool depthless = IsOneOf(type,
                               { OpType_Chamfer, OpType_Texturing, OpType_VCarve, OpType_VCarveClear,
                                   OpType_VCarveInlayPlug, OpType_VCarveInlayPocket })
        || (type == OpType_Drill && (drillEntry == 2 || drillEntry == 3));
    if (!depthless && startDepth >= finalDepth)
        warn(tr("Has the Final Depth set less than or equal to Start Depth"));
    if (type == OpType_Texturing) {
        if (const auto* tex = dynamic_cast<const Cut_Texturing*>(op)) {
            // The minimum is compared only once the maximum is known to be positive, so a zero
            // maximum gives one message and not two.
            if (tex->maxLength <= 0)
                fail(tr("Has a zero Max Length"));
            else if (tex->minLength > tex->maxLength)
                warn(tr("Has the Max Length set less than the Min Length"));
        }
    }
    if (type == OpType_VCarve) {
        const auto* vcarve = dynamic_cast<const Cut_VCarve*>(op);
        if (vcarve && vcarve->useMaxDepth && vcarve->maxDepth <= 0)
            fail(tr("Is set to limit the maximum depth, but has a zero Max Depth"));
    }
    if (startDepth > stockThickness) warn(tr("Has the Start Depth set below the bottom of the workpiece"));
    if (tool.type != ToolKind_Scribe && op->spindleSpeed < 1)
        fail(tr("Has a spindle speed set below 1 RPM<br>%1%1 - 0 RPM is only allowed for a SCRIBE tool")
                 .arg(warningIndent));
    if (!IsOneOf(type, { OpType_Texturing, OpType_Drill, OpType_Relief }) && op->passDepth == 0)
        fail(tr("Has a zero Pass Depth"));
    if (type == OpType_Drill && drillEntry == 1 && op->passDepth == 0)
        fail(tr("Is set to Peck drilling, but has a zero Peck Depth"));
    // Loops a hair apart multiply the points of every pass; a file or a
    // library can hold a step the operation form would not take.
    if (const std::optional<float> step = TrochoidalStepSize(*op)) {
        const std::optional<OperationFieldLimits> limits
            = OperationFieldLimitsOf(QStringLiteral("trochoidStepSize"));
        // Steps are held as floats, and widening one to double can land just under the limit: 0.7
        // becomes about 0.69999999. The slack of 1e-6 keeps such a value valid. If no limits are
        // found, the check is skipped.
        if (limits && double(*step) < limits->minimum - 1e-6)
            fail(tr("Has a Trochoidal Step Size of %1 mm, below the smallest the operation takes (%2 mm)")
                     .arg(QString::number(double(*step), 'g', 4))
                     .arg(limits->minimum));
    }
    // A feed below the form's range comes only from a file or a library: a
    // controller takes one written as F0 for no feed at all (Grbl refuses
    // the line), and one just above it would crawl for days.
    for (const FeedField& feed : FeedsOf(*op)) {
        const std::optional<OperationFieldLimits> limits = OperationFieldLimitsOf(QLatin1String(feed.name));
        if (limits && double(feed.value) < limits->minimum - 1e-6)
            fail(tr("Has a %1 of %2, below the smallest the operation takes (%3)")
                     .arg(tr(feed.label), SpeedText(double(feed.value)), SpeedText(limits->minimum)));
    }
    if (const auto* pocket = dynamic_cast<const Cut_Pocket*>(op); pocket && pocket->useInitialFeedScale
        && IsOneOf(type,
            { OpType_Pocket, OpType_RestPocket, OpType_FemalePocket, OpType_Roughing, OpType_VCarveClear })) {
        const std::optional<OperationFieldLimits> limits
            = OperationFieldLimitsOf(QStringLiteral("initialFeedScale"));
        if (limits && double(pocket->initialFeedScale) < limits->minimum - 1e-6)
            fail(tr("Has an Initial Feed Scale of %1 %, below the smallest the operation takes (%2 %)")
                     .arg(QString::number(double(pocket->initialFeedScale), 'g', 4))
                     .arg(limits->minimum));
    }
    // The float limit, so that a typed 0.001 is refused as well.
    if (const auto* pocket = dynamic_cast<const Cut_Pocket*>(op); pocket && pocket->stepOver <= 0.001f)
        fail(tr("Has a zero Stepover"));
    // Compares how deep the hole goes, including the tip where useBitTip asks for it, with the
    // stock. In stock 12 thick, 12.02 warns and 12.005 does not.
    if (drill && type == OpType_Drill
        && cncToolDef::DepthWithTip(tool, finalDepth, drill->useBitTip) - stockThickness > 0.01f)
        warn(QCoreApplication::translate(
            "QObject", "Will drill so the tip of the bit will pierce into the bed."));
    return error;
}

// Leaves cancelled untouched when the build may go on and sets it otherwise; it never clears the
// flag.
void CutBuilder::ShowBuildMessages(bool errorFound)
{
    qsizetype errorCount = 0, warningCount = 0;
    bool troubleshoot = false;
    for (const auto& info : std::as_const(results)) {
        const OperationMessages& m = info->operation->messages;
        errorCount += m.errors.size();
        warningCount += m.warnings.size();
        troubleshoot |= m.troubleshoot;
    }
    // Both are needed: an operation that asks for the troubleshooter and a builder that offers it.
    troubleshoot &= troubleshooterOffered;

    // The member pointer selects errors or warnings, so one routine lists both. Operations without
    // such texts are left out. Texts go in as HTML, which is why the <br> tags in the messages
    // break their lines.
    const auto listOf = [this](const QStringList OperationMessages::*list) {
        QString text;
        for (const auto& info : std::as_const(results)) {
            const CutSetting* op = info->operation;
            const QStringList& texts = op->messages.*list;
            if (texts.isEmpty()) continue;
            text += QStringLiteral("<em>") + op->label + QStringLiteral("</em><ul>");
            for (const QString& t : texts)
                text += QStringLiteral("<li>") + t + QStringLiteral("<br/></li>");
            text += QStringLiteral("</ul>");
        }
        return text;
    };

    // errorFound counts even when no message was recorded. Warnings are not listed in this case,
    // and the build is cancelled whatever the user answers and even without a reporter.
    if (errorFound || errorCount > 0) {
        QString text = listOf(&OperationMessages::errors);
        const QString title = tr("Error while generating cuts");
        if (reporter && troubleshoot) {
            text += QStringLiteral("<em>") + tr("Would you like to run the troubleshooter?")
                + QStringLiteral("</em><ul>");
            troubleshootRequested = reporter->AskCritical(title, text);
        } else if (reporter) {
            reporter->ShowCritical(title, text);
        }
        cancelled = true;
        return;
    }
    if (warningCount == 0 || !reporter) return;

    const QString text = listOf(&OperationMessages::warnings);
    const QString title = tr("Troubleshooting");
    const QString ignore = Padded(tr("Ignore Warnings and Continue"), 8);
    const QString cancel = Padded(tr("Cancel"), 24);
    if (troubleshoot) {
        // Answer 0 goes on, 1 cancels and starts the troubleshooter, and any other answer just
        // cancels.
        const int answer
            = reporter->AskWarningChoice(title, text, ignore, Padded(tr("Troubleshoot"), 24), cancel);
        if (answer != 0) cancelled = true;
        if (answer == 1) troubleshootRequested = true;
    } else if (!reporter->AskWarningTwoButtons(title, text, ignore, cancel)) {
        cancelled = true;
    }
}
