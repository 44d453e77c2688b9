// Job output of the custom G-code protocol: turns built toolpaths into a program.
#include "CoreGui/laser/Protocol_GCode_Custom.h"

#include "CoreGui/laser/CustomGCodeDefinition.h"
#include "CoreGui/laser/GCodeEmitState.h"
#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/GCodeTemplateEngine.h"
#include "CoreGui/laser/GCodeTextPieces.h"
#include "CoreGui/laser/JobSettings.h"
#include "app/BuildInfo.h"
#include "app/UserDeviceDef.h"
#include "cnc/CNCProjectSetup.h"
#include "cnc/Cut_Cnc.h"
#include "cnc/Cut_Drill.h"
#include "cnc/builder/CutBuilder.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>

#include <cmath>

namespace {

// Only the CNC kinds carry a spindle speed.
float SpindleSpeedOf(const CutSetting& op)
{
    // The cast gives null for any other kind of operation. The resulting speed of 0 also keeps
    // WriteOperations from emitting "tool_on" for it.
    const auto* cnc = dynamic_cast<const Cut_Cnc*>(&op);
    return cnc ? cnc->spindleSpeed : 0.0f;
}

QLatin1StringView key(const char* k)
{
    // Only wraps the pointer without copying, so the text must outlive the view; the callers here
    // pass literals.
    return QLatin1StringView(k);
}

bool isBlank(const QByteArray& bytes)
{
    return bytes.trimmed().isEmpty();
}

// A relative job writes distances from the tool's position, so resetting the
// emit state must not forget where the tool is.
void resetKeepingPosition(GCodeEmitState& s, bool relative)
{
    if (!relative) {
        s.Reset();
        return;
    }
    // Copied before Reset wipes them. Only the first three words, the axes, are put back; feed and
    // power are forgotten in both modes, so the next cut has to name them again.
    GCodeWordState kept[3] = { s.words[0], s.words[1], s.words[2] };
    s.Reset();
    for (int w = 0; w < 3; ++w) {
        if (kept[w].hasValue) s.SetValue(w, kept[w].value);
        if (kept[w].hasLast) s.SetLast(w, kept[w].last);
    }
}

// Whether a move expanded with this state writes the axis word: a word is
// written when it has a pending value or differs from the one written last.
bool NamesAxis(const GCodeEmitState& s, int word)
{
    const GCodeWordState& w = s.words[size_t(word)];
    // With value 10 and last 10 the word is left out; with value 10 and last 5, or with nothing
    // written yet, it is written. A word marked as not present is left out whatever its value.
    return w.present && (w.hasPending || (w.hasValue && (!w.hasLast || w.value != w.last)));
}

bool RapidNamesXY(const GCodeEmitState& s)
{
    return NamesAxis(s, GCodeEmitState::X) || NamesAxis(s, GCodeEmitState::Y);
}

} // namespace

void Protocol_GCode_Custom::AppendNumber(float value, int decimals, QByteArray& out)
{
    char buf[32];
    const int len = FormatDecimal(buf, value, decimals);
    out.append(buf, len);
}

bool Protocol_GCode_Custom::GenerateCuts(
    const CutBuilder& builder, const JobSettings& settings, QByteArray& out, bool)
{
    // The mutex has to be recursive: WriteJobHeader, WriteJobFooter and ReturnMovesCommand lock it
    // again on this thread while it is held here.
    QMutexLocker lock(&engineMutex);
    LoadOptions();
    currentFeed = 0;
    currentSpindle = 0;
    jobEmitState->Reset();
    jobEmitState->verbose = verboseOutput;
    // Reserves 1 MiB beyond what is already there, so that appending many short lines seldom
    // reallocates.
    out.reserve(out.size() + 1048576);

    jobOrigin[0] = settings.originX;
    jobOrigin[1] = settings.originY;
    if (device) {
        if (device->EnableProcessOffset) {
            // EmitMove subtracts this origin from each coordinate, so lowering it moves the output
            // up. With origin 100 and offset 5 it becomes 95, and a point at 100 is written as 5.
            jobOrigin[0] -= device->ProcessOffsetX;
            jobOrigin[1] -= device->ProcessOffsetY;
        }
    }

    // Gives the bounds in the frame the program is written in, for the header comment. A job from
    // the user origin (type 1) keeps its design coordinates here.
    jobBounds = builder.GetPathBounds();
    if (settings.originType == 0)
        jobBounds.translate(-jobOrigin[0], -jobOrigin[1]);
    else if (settings.originType == 2)
        jobBounds.translate(-settings.originOffsetX, -settings.originOffsetY);

    rotaryOutput = settings.rotaryOn != 0;
    rotaryDiameter = rotaryOutput ? settings.rotaryTurnDiameter : 0;
    if (clustering && streamThread) clusterSize = 8;

    // moveBlocks points at these two locals, so both ways out of this method must set the pointers
    // back to null. A null entry makes EmitMove look the block up by name instead.
    CompiledGCodeBlock rapid, cut;
    const bool hasRapid = templateEngine->GetBlock(QStringLiteral("move_rapid"), rapid);
    const bool hasCut = templateEngine->GetBlock(QStringLiteral("move_cut"), cut);
    moveBlocks[0] = hasRapid ? &rapid : nullptr;
    moveBlocks[1] = hasCut ? &cut : nullptr;

    WriteHeaderComments(builder, settings, out);
    WriteJobHeader(builder, settings.originType, out);
    EmitFramed("start_user", "USER START SCRIPT", out);
    WriteOperations(builder, settings, out);
    // An empty program is how WriteOperations reports that the user declined, as it clears the
    // buffer, header included. Whatever the caller had in the buffer before is gone as well.
    if (out.isEmpty()) {
        moveBlocks[0] = moveBlocks[1] = nullptr;
        return false;
    }
    WriteJobFooter(builder, settings.originType, out);
    EmitFramed("end_user", "USER END SCRIPT", out);
    templateEngine->EmitBlock(QStringLiteral("end_cmd"), out, *jobEmitState, false);
    moveBlocks[0] = moveBlocks[1] = nullptr;
    return true;
}

void Protocol_GCode_Custom::EmitFramed(const char* block, const char* title, QByteArray& out)
{
    // Expanded into a buffer of its own first, so that an undefined or empty script does not leave
    // two title comments with nothing between them.
    QByteArray script;
    if (templateEngine->EmitBlock(QString::fromLatin1(block), script, *jobEmitState, false)
        && !script.isEmpty()) {
        out.append('\n');
        out.append(templateEngine->CommentLine(QByteArray(title)));
        out.append(script);
        out.append('\n');
        out.append(templateEngine->CommentLine(QByteArray(title)));
    }
}

void Protocol_GCode_Custom::WriteHeaderComments(
    const CutBuilder& builder, const JobSettings& settings, QByteArray& out)
{
    // Supplies the defaults when the project has no setup. The reference below may bind to it, so
    // it has to live as long as that reference.
    const CNCProjectSetup fallback;
    const CNCProjectSetup& setup = builder.projectSetup ? *builder.projectSetup : fallback;
    const UnitInfo& units = theApp.designUnits;
    const float scale = units.distanceScale;

    out.append(templateEngine->CommentLine(ProgramTitle.isEmpty() ? MakeProgramTitle() : ProgramTitle));
    static const char* const origins[3] = { "current position", "user origin", "absolute coords" };
    const QString origin = settings.originType >= 0 && settings.originType <= 2
        ? QString::fromLatin1(origins[settings.originType])
        : QStringLiteral("origin type unset (error)");
    out.append(templateEngine->CommentLine(GetName() + QStringLiteral(" device profile, ") + origin));

    // An inch is 25.4 times as long as a millimetre, so inches get one more decimal to keep a
    // similar resolution.
    const int decimals = IsMetricUnits() ? 3 : 4;
    QByteArray bounds("Bounds: X");
    AppendNumber(float(jobBounds.x()) * scale, decimals, bounds);
    bounds.append(" Y");
    AppendNumber(float(jobBounds.y()) * scale, decimals, bounds);
    bounds.append(" to X");
    AppendNumber(float(jobBounds.x() + jobBounds.width()) * scale, decimals, bounds);
    bounds.append(" Y");
    AppendNumber(float(jobBounds.y() + jobBounds.height()) * scale, decimals, bounds);
    out.append(templateEngine->CommentLine(bounds));

    out.append(templateEngine->CommentLine(
        QByteArray("Project Units: ") + (setup.ProjUnits != 0 ? "Metric" : "Inch")));
    out.append(templateEngine->CommentLine(
        "Safe Retract = " + QByteArray::number(double(setup.SafeZ * scale), 'g', 6)));
    out.append(templateEngine->CommentLine(
        "Stock Thickness: " + QByteArray::number(double(setup.MaxDepth * scale), 'g', 6)));
    out.append(templateEngine->CommentLine(QByteArray("Z Zero: ") + (setup.Z_Zero == 1 ? "Bottom" : "Top")));
    static const char* const corners[5]
        = { "Bottom Left", "Bottom Right", "Center", "Top Left", "Top Right" };
    QByteArray corner("Workpiece origin is at the ");
    // An origin outside 0 to 4 must not index the table; the sentence then simply ends without a
    // corner.
    if (setup.ProjectOrigin >= 0 && setup.ProjectOrigin <= 4) corner.append(corners[setup.ProjectOrigin]);
    out.append(templateEngine->CommentLine(corner));
}

void Protocol_GCode_Custom::WritePlaneBlock(QByteArray& out)
{
    // A rotary job takes only "header_rotary". If that block is missing nothing is written, and
    // there is no fall back to "header_plane".
    const QString name = rotaryOutput ? QStringLiteral("header_rotary") : QStringLiteral("header_plane");
    if (!templateEngine->HasBlock(name)) return;
    QByteArray plane;
    templateEngine->EmitBlock(name, plane, *jobEmitState, false);
    if (!isBlank(plane)) out.append(plane);
}

void Protocol_GCode_Custom::WriteJobHeader(const CutBuilder& builder, int originType, QByteArray& out)
{
    QMutexLocker lock(&engineMutex);
    // The request numbers given to RestoreModalState are 1 for absolute distances, 2 for relative
    // ones, 3 for metric units and 4 for inches.
    const int unitsRequest = IsMetricUnits() ? 3 : 4;
    if (templateEngine->HasBlock(QStringLiteral("header"))) {
        jobEmitState->Reset();
        // Kept apart from the output because the plane and units lines must stand before it, and
        // because a blank result has to fall through to the built-in header. When it is not blank
        // it replaces that header entirely, work offset and origin moves included.
        QByteArray custom;
        templateEngine->EmitBlock(QStringLiteral("header"), custom, *jobEmitState, false);
        if (!isBlank(custom)) {
            WritePlaneBlock(out);
            templateEngine->RestoreModalState(unitsRequest, out, *jobEmitState);
            jobEmitState->Reset();
            out.append(custom);
            return;
        }
    }

    const CNCProjectSetup fallback;
    const CNCProjectSetup& setup = builder.projectSetup ? *builder.projectSetup : fallback;
    QByteArray header("G00 G17 G40\n");
    // Comes after the G17 of the line above, so that a plane or rotary block of the device has the
    // last word.
    WritePlaneBlock(header);
    // Matches the G00 just written; EmitMove and EmitZRapid compare against it.
    lastMotion = 0;
    templateEngine->RestoreModalState(unitsRequest, header, *jobEmitState);
    templateEngine->EmitBlock(QStringLiteral("work_offset"), header, *jobEmitState, false);
    header.append('\n');
    templateEngine->RestoreModalState(1, header, *jobEmitState);
    relativeZ = false;
    // With Z zero at the stock's bottom the clearance has to be counted from its top: SafeZ 5 and
    // MaxDepth 18 give 23. With Z zero on top it stays 5.
    retractHeight = setup.SafeZ + (setup.Z_Zero == 1 ? setup.MaxDepth : 0.0f);
    switch (originType) {
    // The job starts where the tool stands, so no positioning move is needed, only the switch to
    // relative distances.
    case 0:
        if (templateEngine->distanceAbsolute) templateEngine->RestoreModalState(2, header, *jobEmitState);
        relativeJob = true;
        break;
    // The rapid to the user origin is an absolute position, so it has to be written before the
    // switch to relative distances. From there on the job is measured from that point.
    case 1:
        if (!templateEngine->distanceAbsolute) templateEngine->RestoreModalState(1, header, *jobEmitState);
        jobEmitState->Reset();
        jobEmitState->SetValue(GCodeEmitState::X, userOriginX);
        jobEmitState->SetValue(GCodeEmitState::Y, userOriginY);
        templateEngine->EmitBlock(QStringLiteral("move_rapid"), header, *jobEmitState, false);
        templateEngine->RestoreModalState(2, header, *jobEmitState);
        relativeJob = true;
        break;
    case 2:
        if (!templateEngine->distanceAbsolute) templateEngine->RestoreModalState(1, header, *jobEmitState);
        relativeJob = false;
        break;
    default:
        break;
    }
    out.append(header);
}

void Protocol_GCode_Custom::WriteOperations(
    const CutBuilder& builder, const JobSettings& settings, QByteArray& out)
{
    if (outputToolChange && !hasATC && hasToolLengthProbe && !SupportsToolProbeSplit()) {
        const QString title = QCoreApplication::translate("Protocol_GCode_Custom", "Tool Probe Issue");
        const QString text = QCoreApplication::translate("Protocol_GCode_Custom",
            "Your G-code configuration is set to emit tool changes and has tool length probe "
            "enabled.\nHowever the "
            "chosen G-code flavor does not support a single, continuous job with tool changes and a tool "
            "length "
            "probe.\nDo you wish to continue?");
        // Without a callback the answer counts as No. Clearing the buffer is the signal
        // GenerateCuts tests for.
        if (!askYesNo || !askYesNo(title, text)) {
            out.clear();
            return;
        }
    }

    const UnitInfo& units = theApp.designUnits;
    const int unitsRequest = IsMetricUnits() ? 3 : 4;
    jobEmitState->Reset();
    jobEmitState->verbose = verboseOutput;
    // Takes the tool to stand at the retract height. A relative job measures its first Z distance
    // from here: with 5 set, a start at Z 3 gives -2. An absolute job forgets it again at the
    // reset of the first operation.
    jobEmitState->SetValue(GCodeEmitState::Z, retractHeight);
    jobEmitState->SetLast(GCodeEmitState::Z, retractHeight);
    if (device) ReadJsonBool(device->Settings, key("RelativeZOnly"), relativeZ);
    // A job in relative distances cannot have absolute Z moves, so this overrides the device
    // option.
    if (relativeJob) relativeZ = true;

    // Only X and Y are shifted by the job origin; Z values go out as the toolpath has them.
    moveOrigin[0] = jobOrigin[0];
    moveOrigin[1] = jobOrigin[1];
    moveOrigin[2] = 0;
    // Equals neither rapid (0) nor cut (1), so EmitMove cannot drop the first move as a repeat.
    lastMotion = -1;
    int previousTool = -1;
    QByteArray previousHash;
    bool vacuumOn = false, coolantOn = false;
    // The spindle speed last switched on; kept across operations so that an equal
    // speed does not switch the spindle on again.
    float spindleOn = 0;

    QElapsedTimer sinceRefresh;
    sinceRefresh.start();
    for (int i = 0; i < builder.results.size(); ++i) {
        if (settings.startFrom && i < settings.startOperation) continue;
        const std::shared_ptr<OP_INFO>& info = builder.results[i];
        if (!info) continue;
        CutSetting* op = info->operation;
        resetKeepingPosition(*jobEmitState, relativeJob);

        if (op) {
            // A drill never moves at the cutting feed: it plunges at the
            // plunge rate and climbs out at its retract rate, so those are
            // the rates named.
            const auto* drill = op->IsDrilling() ? dynamic_cast<const Cut_Drill*>(op) : nullptr;
            QByteArray line = op->name.toUtf8();
            const auto appendSpeed = [&](float speed) {
                AppendNumber(speed * units.speedScale, templateEngine->axisDecimals, line);
                line.append(' ');
                line.append(units.speedUnit.toUtf8());
            };
            line.append(" @ ");
            appendSpeed(drill ? drill->plungeRate : op->CuttingSpeed());
            if (drill) {
                line.append(", retract ");
                appendSpeed(drill->retractRate);
            }
            line.append(", ");
            AppendNumber(SpindleSpeedOf(*op), 1, line);
            line.append(" RPMs");
            out.append(templateEngine->CommentLine(line));
        }

        bool toolChanged = false;
        if (op && outputToolChange) {
            // A tool changer goes by the tool's index, a manual change by its hash. Two different
            // tools that share index 1 are therefore a change by hand, but not for the changer.
            toolChanged = hasATC ? op->ToolDef.index != previousTool : op->ToolDef.hash != previousHash;
            if (toolChanged) {
                out.append(VacuumOffCommand());
                out.append(CoolantOffCommand());
                // The change has switched both off, so the flags must follow; otherwise the
                // comparison further down would not switch them on again for this operation.
                vacuumOn = coolantOn = false;
                // Set before the two blocks below are expanded, so that they can name the new
                // tool.
                jobEmitState->SetValue(GCodeEmitState::Tool, float(op->ToolDef.index));
                jobEmitState->SetToolName(op->ToolDef.DisplayName());
                previousTool = op->ToolDef.index;
                previousHash = op->ToolDef.hash;
                templateEngine->EmitBlock(QStringLiteral("tool_off"), out, *jobEmitState, false);
                templateEngine->EmitBlock(QStringLiteral("tool_change"), out, *jobEmitState, false);
                if (!hasATC && hasToolLengthProbe) {
                    // The marker stands on a line of its own, and only for flavours that can split
                    // the job at a tool probe. The units are requested again afterwards in either
                    // case.
                    if (SupportsToolProbeSplit()) out.append("\n@T\n");
                    templateEngine->RestoreModalState(unitsRequest, out, *commandEmitState);
                    out.append('\n');
                }
            }
        }

        templateEngine->EmitBlock(QStringLiteral("op_start"), out, *jobEmitState, false);
        if (op) {
            currentFeed = op->CuttingSpeed();
            currentSpindle = SpindleSpeedOf(*op);
        }
        // A tool change has emitted "tool_off", so the spindle must be started again even at the
        // same speed. Two operations at 18000 without a change between them start it once. Speed 0
        // is recorded but emits no "tool_on".
        if (toolChanged || std::fabs(spindleOn - currentSpindle) > 0.01f) {
            jobEmitState->SetPower(currentSpindle);
            spindleOn = currentSpindle;
            if (currentSpindle != 0)
                templateEngine->EmitBlock(QStringLiteral("tool_on"), out, *jobEmitState, false);
        }
        if (op) {
            // The flag holds what the program has switched on so far, so consecutive operations
            // that agree write nothing.
            if (bool(op->vacuum) != vacuumOn) {
                out.append(vacuumOn ? VacuumOffCommand() : VacuumOnCommand());
                vacuumOn = !vacuumOn;
            }
            if (bool(op->coolant) != coolantOn) {
                out.append(coolantOn ? CoolantOffCommand() : CoolantOnCommand());
                coolantOn = !coolantOn;
            }
        }

        for (const Toolpath& path : info->toolpaths) {
            if (path.verts.isEmpty()) continue;
            resetKeepingPosition(*jobEmitState, relativeJob);
            // A path without lines still has a position to go to: its first vertex.
            const int startIndex = path.lines.isEmpty() ? 0 : path.lines.first().first;
            const ToolpathVert& start = path.verts[startIndex];
            // Forced, so the rapid is not dropped as a repeat, and it carries X, Y and Z in one
            // move.
            EmitMove(0, start.x, start.y, out, true, start.z, true);
            if (settings.startFrom && i == settings.startOperation) continue;
            int previousEnd = -1;
            for (const auto& line : path.lines) {
                for (int which = 0; which < 2; ++which) {
                    const int index = which == 0 ? line.first : line.second;
                    // Adjoining lines share a vertex, which must be sent once. The lines (0,1),
                    // (1,2), (5,6) visit 0, 1, 2, 5, 6, and the rapid to 5 or the cut to it is
                    // decided by that vertex's own feed. The check on the second end drops lines
                    // whose ends are the same vertex.
                    if (which == 0 && index == previousEnd) continue;
                    if (which == 1 && index == line.first) continue;
                    const ToolpathVert& v = path.verts[index];
                    currentSpindle = v.spindle;
                    currentFeed = v.feed;
                    // A vertex with feed 0 is reached by a rapid, any other by a cut at its own
                    // feed and spindle value, which EmitMove takes from the two members set above.
                    EmitMove(v.feed == 0 ? 0 : 1, v.x, v.y, out, true, v.z, false);
                }
                previousEnd = line.second;
            }
            // Lets the user interface react during long jobs, at most about five times a second
            // and only between toolpaths.
            if (sinceRefresh.elapsed() > 200) {
                QCoreApplication::processEvents();
                sinceRefresh.restart();
            }
        }
        templateEngine->EmitBlock(QStringLiteral("op_end"), out, *jobEmitState, false);
    }
    // Written whatever the flags say, so that the program ends with all three off.
    out.append(AirOffCommand());
    out.append(CoolantOffCommand());
    out.append(VacuumOffCommand());
}

// Kind 0 is a rapid and 1 a cut. Kind 2, used by the frame, also expands "move_cut" and sets the
// feed, but leaves the power alone and is not dropped by the first repeat check.
void Protocol_GCode_Custom::EmitMove(
    int kind, float x, float y, QByteArray& out, bool useZ, float z, bool force)
{
    GCodeEmitState& s = *jobEmitState;
    const bool xGiven = x != Toolpath::NotGiven;
    const bool yGiven = y != Toolpath::NotGiven;
    const bool zGiven = z != Toolpath::NotGiven;
    float X = (xGiven ? x : 0.0f) - moveOrigin[0];
    float Y = (yGiven ? y : 0.0f) - moveOrigin[1];
    float Z = (zGiven ? z : 0.0f) - moveOrigin[2];

    if (!force && s.IsSame(GCodeEmitState::X, X) && s.IsSame(GCodeEmitState::Y, Y)
        && (!useZ || s.IsSame(GCodeEmitState::Z, Z))
        && ((kind == 0 && lastMotion == 0)
            || (kind == 1 && lastMotion == 1 && s.IsSame(GCodeEmitState::Power, currentSpindle))))
        return;

    // Read before the words are overwritten: in a relative job they are the position that the
    // distance is taken from, and that the distance is added to at the end. From 10 to 12.5 gives
    // 2.5.
    const float oldX = s.GetValue(GCodeEmitState::X);
    const float oldY = s.GetValue(GCodeEmitState::Y);
    const float oldZ = s.GetValue(GCodeEmitState::Z);
    if (relativeJob) {
        // A coordinate that is not given does not move the tool.
        X = xGiven ? X - oldX : 0.0f;
        Y = yGiven ? Y - oldY : 0.0f;
        Z = zGiven ? Z - oldZ : 0.0f;
        // A dropped step leaves the stored position untouched, so small steps add up instead of
        // being lost: targets 0.001 and 0.002 from it write nothing, and 0.003 is written as one
        // move.
        if (!force && std::fabs(X) < 0.0025f && std::fabs(Y) < 0.0025f && (!useZ || std::fabs(Z) < 0.0025f))
            return;
    }

    if (kind == 1 && (!s.IsSame(GCodeEmitState::Power, currentSpindle) || force || forceSValue))
        s.SetPower(currentSpindle);

    const QString block = kind == 0 ? QStringLiteral("move_rapid") : QStringLiteral("move_cut");
    // Remembered because the move may still turn out to name no axis and be left out below.
    const int previousMotion = lastMotion;
    lastMotion = kind == 0 ? 0 : 1;

    const int decimals = templateEngine->axisDecimals;
    // Takes the value by reference: what it leaves in X, Y and Z is what the end of this method
    // stores as the new position.
    auto place = [&](int word, bool given, float& v) {
        if (!given) {
            s.OmitOnce(word);
            return;
        }
        const bool changed = relativeJob ? std::fabs(v) >= 0.0025f : !s.IsSame(word, v);
        if (changed || force) {
            // Rounded before it is stored, so the state holds what the program says. With 3
            // decimals, relative targets 1.0004 and 2.0008 are written as 1.000 and 1.001; the
            // second makes up for the rounding of the first.
            v = RoundToDecimals(v, decimals);
            s.SetValue(word, v, relativeJob);
        } else if (relativeJob) {
            // This axis moves too little to be written while another one moves. Counting it as 0
            // keeps the remainder for a later move.
            v = 0;
        } else {
            v = s.GetValue(word);
        }
    };
    place(GCodeEmitState::X, xGiven, X);
    place(GCodeEmitState::Y, yGiven, Y);
    if (useZ) place(GCodeEmitState::Z, zGiven, Z);

    // Each toolpath starts without a feed: its first cut names one however
    // slow, or the controller runs it at the feed before (or none at all).
    if (kind != 0
        && (force || !s.words[GCodeEmitState::Feed].hasValue || std::fabs(s.GetFeed() - currentFeed) > 0.01f))
        s.SetFeed(currentFeed);

    // The tool already stands on the target (a rapid to the point a retract
    // ended on): the block would name no axis, a bare "G0 " or "G1 F..." line.
    // Feed and power stay changed and go out with the next move.
    if (!NamesAxis(s, GCodeEmitState::X) && !NamesAxis(s, GCodeEmitState::Y)
        && !NamesAxis(s, GCodeEmitState::Z)) {
        // No block is expanded on this way out, so a word left out by OmitOnce must be made
        // available again here, or it would be missing from the next move.
        for (const int word : { int(GCodeEmitState::X), int(GCodeEmitState::Y), int(GCodeEmitState::Z) })
            s.words[size_t(word)].present = true;
        // No motion word went out either, so the controller is still in the earlier mode.
        lastMotion = previousMotion;
        return;
    }

    if (const CompiledGCodeBlock* cached = moveBlocks[kind == 0 ? 0 : 1])
        ExpandGCodeTemplate(*templateEngine, *cached, out, s, false);
    else
        templateEngine->EmitBlock(block, out, s, false);

    if (relativeJob) {
        // During the expansion the words held distances. They go back to holding the position
        // reached, as value and as last written, so the next move neither measures from a distance
        // nor takes the word for changed.
        s.SetValue(GCodeEmitState::X, oldX + X);
        s.SetLast(GCodeEmitState::X, oldX + X);
        s.SetValue(GCodeEmitState::Y, oldY + Y);
        s.SetLast(GCodeEmitState::Y, oldY + Y);
        if (useZ) {
            s.SetValue(GCodeEmitState::Z, oldZ + Z);
            s.SetLast(GCodeEmitState::Z, oldZ + Z);
        }
    } else {
        s.SetValue(GCodeEmitState::X, X);
        s.SetValue(GCodeEmitState::Y, Y);
        if (useZ) s.SetValue(GCodeEmitState::Z, Z);
    }
}

void Protocol_GCode_Custom::EmitZRapid(float z, QByteArray& out)
{
    GCodeEmitState& s = *jobEmitState;
    float distance = 0;
    if (relativeZ) {
        // Distances are rounded to hundredths: from 4.996 to 5 is 0.004, which becomes 0, and no
        // move is written.
        distance = std::round((z - s.GetValue(GCodeEmitState::Z)) * 100.0f) / 100.0f;
        if (distance == 0) return;
    } else if (s.IsSame(GCodeEmitState::Z, z)) {
        return;
    }
    // Where only Z is relative, this one move is wrapped in a switch to relative distances and
    // back to absolute, so the moves around it keep their meaning.
    if (relativeZ && !relativeJob) templateEngine->RestoreModalState(2, out, s);
    // Unless the power is variable, the tool is switched off before a rapid that follows a cut.
    if (!variableLaserPower && lastMotion != 0) out.append(ToolCommand(false));
    lastMotion = 0;
    const float old = s.GetValue(GCodeEmitState::Z);
    s.SetValue(GCodeEmitState::Z, relativeZ ? distance : z, relativeZ);
    templateEngine->EmitBlock(QStringLiteral("move_rapid"), out, s, false);
    if (relativeZ) {
        // The word held the distance for the expansion; this restores the height actually reached.
        s.SetValue(GCodeEmitState::Z, old + distance);
        if (!relativeJob) templateEngine->RestoreModalState(1, out, s);
    }
}

QByteArray Protocol_GCode_Custom::ReturnMovesCommand(int originType)
{
    QMutexLocker lock(&engineMutex);
    QByteArray out;
    GCodeEmitState& s = *jobEmitState;
    if (variableLaserPower) out.append(ToolCommand(false));
    if (originType != 2 && device) {
        bool enableZ = false;
        ReadJsonBool(device->Settings, key("EnableZ"), enableZ);
        // Z returns to 0 before the tool travels back in X and Y. Jobs in absolute coordinates
        // skip this.
        if (enableZ) EmitZRapid(0, out);
    }
    // A rapid to the point the tool already stands on names no axis: it would
    // be a bare "G0 " line, so it is left out.
    if (originType == 0) {
        const float x = s.GetValue(GCodeEmitState::X), y = s.GetValue(GCodeEmitState::Y);
        if (relativeJob && std::fabs(x) < 0.0025f && std::fabs(y) < 0.0025f) return out;
        out.append(templateEngine->CommentLine(QByteArray("return to starting pos")));
        // A relative job counts its position from its starting point, so the way back is the
        // negated position: from X 30 Y 20 it writes -30 and -20.
        s.SetValue(GCodeEmitState::X, -x, relativeJob);
        s.SetValue(GCodeEmitState::Y, -y, relativeJob);
        templateEngine->EmitBlock(QStringLiteral("move_rapid"), out, s, false);
    } else if (originType == 1 || originType == 2) {
        // The finish position is given in absolute coordinates, so the distance mode is set first,
        // even if no finish move follows.
        templateEngine->RestoreModalState(1, out, s);
        if (enableUserFinish) {
            // The test is made on a copy, so that leaving early does not leave the finish position
            // in the job's state as if the tool had gone there.
            GCodeEmitState target = s;
            target.SetValue(GCodeEmitState::X, userFinishX);
            target.SetValue(GCodeEmitState::Y, userFinishY);
            if (!RapidNamesXY(target)) return out;
            out.append(templateEngine->CommentLine(QByteArray("return to user-defined finish pos")));
            s.SetValue(GCodeEmitState::X, userFinishX);
            s.SetValue(GCodeEmitState::Y, userFinishY);
            templateEngine->EmitBlock(QStringLiteral("move_rapid"), out, s, false);
        }
    }
    return out;
}

void Protocol_GCode_Custom::WriteJobFooter(const CutBuilder&, int originType, QByteArray& out)
{
    QMutexLocker lock(&engineMutex);
    // Set before "tool_off" is expanded, so a block that writes the power writes 0, and the return
    // moves come after the tool is off.
    jobEmitState->SetPower(0);
    templateEngine->EmitBlock(QStringLiteral("tool_off"), out, *jobEmitState, false);
    out.append(ReturnMovesCommand(originType));
}

bool Protocol_GCode_Custom::IsLaserEngraver() const
{
    return Flavor() == Flavor_WeCreat;
}

bool Protocol_GCode_Custom::FrameLiftsToSafeHeight() const
{
    if (!IsLaserEngraver()) return true;
    // Without a device or the setting this stays false, and an engraver's frame is traced without
    // a lift.
    bool focusAxis = false;
    if (device) ReadJsonBool(device->Settings, key("EnableZ"), focusAxis);
    return focusAxis;
}

bool Protocol_GCode_Custom::ShowTightFrame(const QList<QPointF>& outline, const JobSettings& settings,
    float feed, float power, bool keepFiring, bool log)
{
    if (IsBusy() || !IsConnected() || outline.size() < 2) return false;
    if (RefuseMotionWhileLocked()) return false;
    QList<QPointF> points = outline;
    // The loop below wraps round to its starting point by itself, so a repeated closing point
    // would only add a move of no length.
    if (points.first() == points.last()) points.removeLast();
    float x = 0, y = 0, z = 0, a = 0;
    bool zValid = false, aValid = false;
    if (!GetPosition(x, y, z, zValid, a, aValid)) x = y = 0;

    QByteArray out;
    {
        // Held only while the program is built; the scope ends before SendJob is called.
        QMutexLocker lock(&engineMutex);
        jobEmitState->Reset();
        commandEmitState->Reset();
        // The offset is subtracted from the points here, so EmitMove must not shift them a second
        // time.
        moveOrigin[0] = moveOrigin[1] = moveOrigin[2] = 0;
        relativeJob = false;
        out = "G00 G17";
        if (Flavor() != Flavor_RRF && Flavor() != Flavor_RRFHttp) out += " G40";
        out += '\n';
        lastMotion = 0;
        templateEngine->RestoreModalState(IsMetricUnits() ? 3 : 4, out, *commandEmitState);
        templateEngine->EmitBlock(QStringLiteral("work_offset"), out, *commandEmitState, false);
        if (!out.endsWith('\n')) out += '\n';
        // The outline is traced at the Z the tool stands at, which may be on
        // the stock (0 when zeroed on its top): it is lifted to the job's
        // safe height first, never lowered.
        if (FrameLiftsToSafeHeight() && !std::isnan(settings.safeZ)) {
            const AxisPosition work = theApp.toolModel.state().GetPosition(OT_WORKPIECE);
            // An unknown height counts as too low. With a safe height of 5 the tool is lifted from
            // 4.9, but left alone at 4.9995 or at 12.
            if (!work.z.hasValue || work.z.value < settings.safeZ - 0.001f) {
                // The safe height is an absolute position, so this has to come before the switch
                // to relative distances. The move uses the command state, which leaves the job
                // state for the outline.
                templateEngine->RestoreModalState(1, out, *commandEmitState);
                commandEmitState->SetValue(GCodeEmitState::Z, settings.safeZ);
                templateEngine->EmitBlock(QStringLiteral("move_rapid"), out, *commandEmitState, false);
            }
        }
        if (settings.originType == 2) {
            templateEngine->RestoreModalState(1, out, *jobEmitState);
        } else {
            templateEngine->RestoreModalState(2, out, *jobEmitState);
            relativeJob = true;
        }
        currentSpindle = power;
        currentFeed = feed;
        QPointF reference, offset;
        switch (settings.originType) {
        case 0:
            reference = offset = QPointF(settings.originX, settings.originY);
            break;
        case 1:
            // Finds where the tool stands in the outline's coordinates. At X 50, with the user
            // origin at 20 and the job origin at 100, that is 130, so an outline point at X 130
            // needs no travel in X.
            reference = offset
                = QPointF(x + settings.originX - userOriginX, y + settings.originY - userOriginY);
            break;
        default:
            reference = QPointF(x, y);
            offset = QPointF(settings.originOffsetX, settings.originOffsetY);
            break;
        }
        // Starting at the nearest point keeps the approach short; a negative best distance means
        // no point has been measured yet.
        qsizetype start = 0;
        double best = -1;
        for (qsizetype i = 0; i < points.size(); ++i) {
            const QPointF d = points[i] - reference;
            const double dist = std::hypot(d.x(), d.y());
            if (best < 0 || dist < best) {
                best = dist;
                start = i;
            }
        }
        // At 0.001 or less the tool counts as standing on the start, and no approach is written.
        // The first outline move is then forced in its place.
        const bool positioned = best > 0.001;
        if (positioned) {
            const QPointF p = points[start] - offset;
            EmitMove(0, float(p.x()), float(p.y()), out, false, Toolpath::NotGiven, true);
        }
        // Switched on only after the approach, which therefore runs without firing.
        if (power > 0) out += FireOnCommand(power);
        // Runs up to and including the number of points, so the last move closes the outline. Four
        // points starting at 2 give 3, 0, 1, 2.
        for (qsizetype n = 1; n <= points.size(); ++n) {
            const QPointF p = points[(start + n) % points.size()] - offset;
            EmitMove(2, float(p.x()), float(p.y()), out, false, Toolpath::NotGiven, n == 1 && !positioned);
        }
        if (power > 0 && !keepFiring) out += FireOffCommand();
        // In relative mode the state counts from where the frame began, so the target 0, 0 leads
        // back there; if the tool is there already, EmitMove writes nothing.
        if (settings.originType != 2) EmitMove(0, 0, 0, out, false, Toolpath::NotGiven, false);
        if (power > 0 && !keepFiring) {
            // Puts the controller back into rapid mode without moving, and lastMotion has to say
            // the same.
            out += "G0\n";
            lastMotion = 0;
        }
        templateEngine->RestoreModalState(1, out, *jobEmitState);
        templateEngine->EmitBlock(QStringLiteral("end_cmd"), out, *commandEmitState, false);
        // Comes after "end_cmd", so that nothing in that block can switch the firing off again.
        if (power > 0 && keepFiring) out += FireOnCommand(power);
    }
    if (log)
        qDebug() << "Protocol_GCode_Custom::ShowTightFrame() deprecated code path - should never be called";
    return SendJob(out, 0, 1) == 0;
}
