// Steps and frames of the direct output-database route: every exported frame becomes a state,
// every exported step a state group.
#include "MorCore/Timer.h"
#include "MorQelm/writer/blocks/ResultBlock.h"
#include "MorQelm/writer/blocks/StateInfoBlock.h"
#include "Quendor/converter/ConsoleLines.h"
#include "Quendor/converter/odb/OdbConversion.h"
#include "Quendor/converter/odb/OdbExportSession.h"
#include "Quendor/converter/odb/OdbStages.h"
#include "platform/odbapi/odbApi.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>
#include <string>

namespace {

// Filter numbers count from 1 and are searched linearly, so duplicates and their order make no
// difference.
bool listed(const std::vector<int>& numbers, int number)
{
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

// What a field output's results have in common.
struct ResultKind
{
    // Compared with "E" and "LE" to choose engineering strain for the result block.
    mor::Str fieldName;
    // The field's description, which begins every result name built from this kind.
    mor::Str description;
    mor::qelm::ResultBlock::ResultType type;
};

// The result block of a result name (one per key for the whole file): the one made for an
// earlier frame, or a new one with the next result id.
mor::qelm::ResultBlock& resultBlockFor(OdbExportSession& session, const ResultKind& kind,
                                       mor::qelm::ResultBlock::ResultMapping mapping, const mor::Str& name,
                                       const char* suffix, const mor::Str* sectionLabel)
{
    // The key joins the name and the position suffix, as in "Spatial displacement (U)[N]". A field
    // at nodes and at centroids gets two blocks, while the same field in later frames and steps
    // finds its block again, so one result block gathers every state.
    const mor::Str key = name + mor::Str("[") + mor::Str(suffix) + mor::Str("]");
    const auto found = session.resultBlocks.find(key);
    if (found != session.resultBlocks.end())
        return *found->second;
    // The block id and the result id are both the next result id, which advances only when a block
    // is new, so ids follow the order of first use (U 1, UR 2, S 3 in the results test).
    mor::PtrRef<mor::qelm::ResultBlock> block(new mor::qelm::ResultBlock(session.nextResultId, kind.type, mapping));
    if (kind.type == mor::qelm::ResultBlock::DISPLACEMENT)
        block->setRelativeDisplacements(true);
    if (kind.fieldName == mor::Str("E") || kind.fieldName == mor::Str("LE"))
        block->setStrainType(mor::qelm::ResultBlock::ENGINEERING);
    session.resultBlocks[key] = block;
    block->setName(name);
    if (sectionLabel)
        block->addAttribute(mor::Str("SectionName"), *sectionLabel);
    block->setResultId(session.nextResultId);
    ++session.nextResultId;
    return *block;
}

// Writes one frame as a state; frameIndex counts from 0 within the step.
bool exportOdbFrame(OdbExportSession& session, const odb_Step& step, int frameIndex)
{
    mor::Timer timer;
    const odb_SequenceFrame& frames = step.frames();
    const odb_Frame& frame = frames[frameIndex];
    const std::string description = frame.description().cStr();
    printLine("\t\tExporting frame \"" + description + "\" ( " + std::to_string(frameIndex + 1) + " of " +
              std::to_string(frames.size()) + ") ");
    // Without verbose output, each field prints a dot after these tabs instead of a line of its
    // own.
    if (!session.verbose)
        writeTo(stdout, "\t\t");

    // Summed in double precision; a sum that is not a finite number of single precision
    // cannot be stored (and must not be narrowed to float).
    double value = frame.frameValue();
    // Domains other than time and frequency keep the frame value as it is, with the reference type
    // OTHER.
    mor::qelm::StateInfoBlock::ReferenceValueType referenceType = mor::qelm::StateInfoBlock::OTHER;
    switch (frame.domain())
    {
    case odb_Enum::TIME:
        // Time frames add the step's total time, so frame value 1 in a step whose total time is 2
        // gives 3. Frequency frames keep their own value, so mode 1 at 10 stays 10.
        value += step.totalTime();
        referenceType = mor::qelm::StateInfoBlock::TIME;
        break;
    case odb_Enum::FREQUENCY:
        referenceType = mor::qelm::StateInfoBlock::FREQUENCY;
        break;
    default:
        break;
    }
    // Checked before narrowing: a NaN, an infinity or a magnitude beyond FLT_MAX ends the frame
    // with false, and no state is added.
    if (!std::isfinite(value) || std::fabs(value) > FLT_MAX)
    {
        // Ends the line of progress tabs before the error line.
        lineEnds(stdout, 1);
        printLine("\tERROR : the reference value of frame " + std::to_string(frameIndex + 1) + " of step " +
                  std::string(step.name().cStr()) + " is not a finite number");
        return false;
    }
    // The state takes nextStateId here, but the counter advances only in exportOdbStepFrames once
    // the whole frame has succeeded, so every values block of this frame uses the same id.
    if (!session.stateInfoBlock->addStateInfo(session.nextStateId, mor::Str(description), static_cast<float>(value),
                                              referenceType))
        return false;

    const odb_FieldOutputRepository& fields = frame.fieldOutputs();
    const odb_SequenceString names = fields.getFieldOutputNames();
    // The dot is printed before the result filter is checked, so fields that are filtered out
    // still show progress.
    for (int f = 0; f < names.size(); ++f)
    {
        const mor::Str name(names[f].cStr());
        if (session.verbose)
            printLine("\t\tWriting field " + bytesOf(name));
        else
            writeTo(stdout, ".");
        // The filter needs exact, case-sensitive names ("u" does not choose "U"), and an empty
        // list with the filter on exports no field at all.
        if (session.hasResultFilter &&
            std::find(session.resultPatterns.begin(), session.resultPatterns.end(), name) == session.resultPatterns.end())
            continue;
        const odb_FieldOutput& field = fields[names[f]];
        const int dataType = field.type();
        mor::qelm::ResultBlock::ResultType resultType;
        // Among vector fields only "U" becomes a displacement result. Tensors are chosen by a
        // range of codes, every code from TENSOR_3D_FULL through TENSOR_2D_SURFACE.
        if (dataType == odb_Enum::SCALAR)
            resultType = mor::qelm::ResultBlock::SCALAR;
        else if (dataType == odb_Enum::VECTOR)
            resultType = name == mor::Str("U") ? mor::qelm::ResultBlock::DISPLACEMENT : mor::qelm::ResultBlock::VECTOR;
        else if (dataType >= odb_Enum::TENSOR_3D_FULL && dataType <= odb_Enum::TENSOR_2D_SURFACE)
            resultType = mor::qelm::ResultBlock::TENSOR;
        else
        {
            // Other data types are only collected for the summary, which lists each code once, and
            // the field gets no result.
            session.unsupportedDataTypes.insert(dataType);
            continue;
        }
        const ResultKind kind{name, mor::Str(field.description().cStr()), resultType};

        // A field at integration points and at the element nodes has one element-node result:
        // its values are taken once.
        std::set<int> positionsTaken;
        const odb_SequenceFieldLocation& locations = field.locations();
        for (int l = 0; l < locations.size(); ++l)
        {
            const odb_FieldLocation& location = locations[l];
            int position = location.position();
            mor::qelm::ResultBlock::ResultMapping mapping;
            const char* suffix;
            // Each supported position has one mapping and one key suffix: nodal gives N,
            // element-nodal and integration point give EN, and centroid gives E. Any other
            // position is collected for the summary and passed over.
            if (position == odb_Enum::NODAL)
            {
                mapping = mor::qelm::ResultBlock::NODE_MAPPING;
                suffix = "N";
            }
            else if (position == odb_Enum::ELEMENT_NODAL || position == odb_Enum::INTEGRATION_POINT)
            {
                // Integration-point values are taken as the API extrapolates them to the nodes.
                position = odb_Enum::ELEMENT_NODAL;
                mapping = mor::qelm::ResultBlock::ELEMENT_NODE_MAPPING;
                suffix = "EN";
            }
            else if (position == odb_Enum::CENTROID)
            {
                mapping = mor::qelm::ResultBlock::ELEMENT_MAPPING;
                suffix = "E";
            }
            else
            {
                session.unsupportedPositions.insert(position);
                continue;
            }
            // The check runs after integration points have been turned into element-nodal, so a
            // field given at both positions is read only at the first of them.
            if (!positionsTaken.insert(position).second)
                continue;
            const odb_FieldOutput subset =
                field.getSubset(static_cast<odb_Enum::odb_ResultPositionEnum>(position), false, true);

            // The whole field's result, such as "Stress components (S)", has no section label.
            // Section point number -1 takes the subset as a whole, so the values of every section
            // point land in it.
            const mor::Str wholeName = kind.description + mor::Str(" (") + name + mor::Str(")");
            mor::qelm::ResultBlock& whole = resultBlockFor(session, kind, mapping, wholeName, suffix, nullptr);
            if (!exportOdbFieldValues(session, subset, position, odb_SectionPoint(-1, odb_String("")),
                                      session.nextStateId, whole))
                return false;

            // Besides the whole result, each section point of the location gets a result of its
            // own, such as "Stress components (S-SNEG, (fraction = -1.0))" with the label "Layer 1
            // Shell Bot".
            const odb_SequenceSectionPoint& points = location.sectionPoints();
            for (int j = 0; j < points.size(); ++j)
            {
                const odb_SectionPoint& point = points[j];
                const mor::Str sectionLabel = sectionPointName(j, position, point);
                const mor::Str pointName = kind.description + mor::Str(" (") + name + mor::Str("-") +
                                           mor::Str(point.description().cStr()) + mor::Str(")");
                mor::qelm::ResultBlock& block = resultBlockFor(session, kind, mapping, pointName, suffix, &sectionLabel);
                // A failed values block abandons the frame and, through the callers, the whole
                // stage.
                if (!exportOdbFieldValues(session, subset, position, point, session.nextStateId, block))
                    return false;
            }
        }
    }
    printLine("\t\t>>> frame export done. Time used " + secondsText(timer.time()));
    return true;
}

// Writes the chosen frames of one step and its state group.
bool exportOdbStepFrames(OdbExportSession& session, const odb_Step& step)
{
    const int n = step.frames().size();
    // One entry per frame of the step, left at zero where a frame is not exported; the group
    // receives the whole list.
    std::vector<int> stateIds(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i)
    {
        // Frame numbers count from 1 within each step. With the last-frame option as well, a frame
        // must pass both tests, so "-frame 1" with it exports nothing from a step of two frames.
        if (session.hasFrameFilter && !listed(session.frameNumbers, i + 1))
            continue;
        if (session.lastFramePerStep && i != n - 1)
            continue;
        if (!exportOdbFrame(session, step, i))
            return false;
        // The counter advances only for exported frames, so state ids run on without gaps across
        // steps (the frames of Step-2 become 3 and 4).
        stateIds[static_cast<std::size_t>(i)] = session.nextStateId;
        ++session.nextStateId;
    }
    // The group is added even when no frame passed the filters; the caller advances nextGroupId.
    return session.stateInfoBlock->addGroupInfo(session.nextGroupId, mor::Str(step.name().cStr()), stateIds);
}

} // namespace

bool exportOdbSteps(OdbExportSession& session)
{
    mor::Timer timer;
    printTitle(mor::Str(session.parallel ? "Exporting model results" : "Exporting model results (sequential)"));

    const odb_StepRepository& steps = session.odb->steps();
    // s counts every step, filtered or not, so step numbers and the total refer to positions in
    // the file.
    const int total = steps.size();
    int s = 0;
    odb_StepRepositoryIT it(steps);
    for (it.first(); !it.isDone(); it.next())
    {
        ++s;
        if (session.hasStepFilter && !listed(session.stepNumbers, s))
            continue;
        const odb_Step& step = it.currentValue();
        mor::Timer stepTimer;
        printLine("\tExporting step " + std::string(step.name().cStr()) + " (" + std::to_string(s) + " of " +
                  std::to_string(total) + ")");
        if (!exportOdbStepFrames(session, step))
            return false;
        // Group ids advance only for exported steps.
        ++session.nextGroupId;
        printLine("\t>>> step export done. Time used: " + secondsText(stepTimer.time()));
    }

    // When the filters left no state at all, one state named "Only state" at time 0 is added, so
    // the state-info block always holds a state.
    if (session.stateInfoBlock->stateCount() == 0 &&
        !session.stateInfoBlock->addStateInfo(session.nextStateId, mor::Str("Only state"), 0.0f,
                                              mor::qelm::StateInfoBlock::TIME))
        return false;

    // The state-info block goes out first, and the result blocks follow once, after all steps, in
    // the table's key order.
    if (!session.database->writeBlock(session.stateInfoBlock.get()))
        return false;
    for (const auto& entry : session.resultBlocks)
    {
        // A result that no part had a place for holds nothing to write.
        if (!session.resultBlocksWithValues.count(entry.second->blockId()))
            continue;
        if (!session.database->writeBlock(entry.second.get()))
            return false;
    }
    printTimeUsed("States export", timer);
    return true;
}

mor::Str sectionPointName(int sectionPointIndex, int position, const odb_SectionPoint& sectionPoint)
{
    (void)position;
    // Only the first comma-separated piece counts. It is trimmed, lower-cased and stripped of
    // spaces and tabs, so " sneg ,x" becomes "sneg".
    const std::vector<mor::Str> pieces = mor::Str(sectionPoint.description().cStr()).split(mor::Str(","));
    // A description that splits into no pieces, such as "" or ",,", gives an empty label.
    if (pieces.empty())
        return mor::Str();
    mor::Str token = pieces.front().trimmed().toLower();
    token.replace(mor::Str(" "), mor::Str());
    token.replace(mor::Str("\t"), mor::Str());
    // Layer labels use the section point's own number, while the fallback uses its position in the
    // location, counted from 1.
    const int number = sectionPoint.number();
    if (token == mor::Str("spos"))
        return mor::Str("Layer %1 Shell Top").arg(number);
    if (token == mor::Str("sneg"))
        return mor::Str("Layer %1 Shell Bot").arg(number);
    if (token == mor::Str("mid"))
        return mor::Str("Layer %1 Shell Mid").arg(number);
    // With spaces removed, "FRACTION = -1E-3" reads "fraction=-1e-3" and gives "Layer 2 Shell Frac
    // -0.001" for point 2.
    const mor::Str fraction("fraction=");
    if (token.startsWith(fraction))
    {
        bool ok = false;
        // The number is the rest of the token after "fraction="; no text there, or text that is
        // not a number such as "x", gives an empty label.
        const double f = mor::Str(token.toStdWString().substr(fraction.size())).toDouble(&ok);
        if (!ok)
            return mor::Str();
        // Exact comparisons pick the named fractions 0, -0.5 and 0.5. Any other value, such as
        // 0.25, is printed in a "Frac" label.
        if (f == 0.0)
            return mor::Str("Layer %1 Shell Mid").arg(number);
        if (f == -0.5)
            return mor::Str("Layer %1 Shell Bot-Mid").arg(number);
        if (f == 0.5)
            return mor::Str("Layer %1 Shell Mid-Top").arg(number);
        return mor::Str("Layer %1 Shell Frac %2").arg(number).arg(f, 0, 'g', -1);
    }
    // Any other first piece, such as "Section point 7" at index 2, gives "Int. Pnt. 3".
    return mor::Str("Int. Pnt. %1").arg(sectionPointIndex + 1);
}
