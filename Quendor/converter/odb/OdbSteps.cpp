// Steps and frames of the direct output-database route: every exported frame becomes a state,
// every exported step a state group.
#include "MorCore/Timer.h"
#include "MorQelm/writer/blocks/StateInfoBlock.h"
#include "Quendor/converter/ConsoleLines.h"
#include "Quendor/converter/odb/OdbConversion.h"
#include "Quendor/converter/odb/OdbExportSession.h"
#include "Quendor/converter/odb/OdbStages.h"
#include "platform/odbapi/odbApi.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

namespace {

bool listed(const std::vector<int>& numbers, int number)
{
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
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
    if (!session.verbose)
        writeTo(stdout, "\t\t");

    // Summed in double precision; a sum that is not a finite number of single precision
    // cannot be stored (and must not be narrowed to float).
    double value = frame.frameValue();
    mor::qelm::StateInfoBlock::ReferenceValueType referenceType = mor::qelm::StateInfoBlock::OTHER;
    switch (frame.domain())
    {
    case odb_Enum::TIME:
        value += step.totalTime();
        referenceType = mor::qelm::StateInfoBlock::TIME;
        break;
    case odb_Enum::FREQUENCY:
        referenceType = mor::qelm::StateInfoBlock::FREQUENCY;
        break;
    default:
        break;
    }
    if (!std::isfinite(value) || std::fabs(value) > FLT_MAX)
    {
        lineEnds(stdout, 1);
        printLine("\tERROR : the reference value of frame " + std::to_string(frameIndex + 1) + " of step " +
                  std::string(step.name().cStr()) + " is not a finite number");
        return false;
    }
    if (!session.stateInfoBlock->addStateInfo(session.nextStateId, mor::Str(description), static_cast<float>(value),
                                              referenceType))
        return false;

    const odb_FieldOutputRepository& fields = frame.fieldOutputs();
    const odb_SequenceString names = fields.getFieldOutputNames();
    for (int f = 0; f < names.size(); ++f)
    {
        const mor::Str name(names[f].cStr());
        if (session.verbose)
            printLine("\t\tWriting field " + bytesOf(name));
        else
            writeTo(stdout, ".");
        if (session.hasResultFilter &&
            std::find(session.resultPatterns.begin(), session.resultPatterns.end(), name) == session.resultPatterns.end())
            continue;
        const int dataType = fields[names[f]].type();
        const bool supported = dataType == odb_Enum::SCALAR || dataType == odb_Enum::VECTOR ||
                               (dataType >= odb_Enum::TENSOR_3D_FULL && dataType <= odb_Enum::TENSOR_2D_SURFACE);
        if (!supported)
        {
            session.unsupportedDataTypes.insert(dataType);
            continue;
        }
        // Results are not written yet: a frame with a field output to convert is refused
        // rather than converted without it.
        lineEnds(stdout, 1);
        printLine("\tERROR : the conversion of the field outputs of ODB files is not yet available");
        return false;
    }
    printLine("\t\t>>> frame export done. Time used " + secondsText(timer.time()));
    return true;
}

// Writes the chosen frames of one step and its state group.
bool exportOdbStepFrames(OdbExportSession& session, const odb_Step& step)
{
    const int n = step.frames().size();
    std::vector<int> stateIds(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i)
    {
        if (session.hasFrameFilter && !listed(session.frameNumbers, i + 1))
            continue;
        if (session.lastFramePerStep && i != n - 1)
            continue;
        if (!exportOdbFrame(session, step, i))
            return false;
        stateIds[static_cast<std::size_t>(i)] = session.nextStateId;
        ++session.nextStateId;
    }
    return session.stateInfoBlock->addGroupInfo(session.nextGroupId, mor::Str(step.name().cStr()), stateIds);
}

} // namespace

bool exportOdbSteps(OdbExportSession& session)
{
    mor::Timer timer;
    printTitle(mor::Str(session.parallel ? "Exporting model results" : "Exporting model results (sequential)"));

    const odb_StepRepository& steps = session.odb->steps();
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
        ++session.nextGroupId;
        printLine("\t>>> step export done. Time used: " + secondsText(stepTimer.time()));
    }

    if (session.stateInfoBlock->stateCount() == 0 &&
        !session.stateInfoBlock->addStateInfo(session.nextStateId, mor::Str("Only state"), 0.0f,
                                              mor::qelm::StateInfoBlock::TIME))
        return false;

    if (!session.database->writeBlock(session.stateInfoBlock.get()))
        return false;
    for (const auto& entry : session.resultBlocks)
    {
        if (!session.database->writeBlock(entry.second.get()))
            return false;
    }
    printTimeUsed("States export", timer);
    return true;
}
