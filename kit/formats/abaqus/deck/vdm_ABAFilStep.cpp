// The history of a deck (third scan): each step becomes a solution property of the step
// list, filled by its procedure keyword and completed at *END STEP with the step's
// restraint, load and constraint cases, texts and output requests; *HEADING and *CYCLIC
// SYMMETRY MODEL fill the global property, *PHYSICAL CONSTANTS two of its values.
//
// The accumulated step time is the end time of the last step that advanced it: a step of
// period p runs from t to t + p; frequency and buckling steps advance it by 1e-36.
#include <climits>
#include <cmath>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/formats/abaqus/deck/vdm_ABAFilKeyword.h"
#include "kit/formats/abaqus/deck/vdm_ABAInp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_ICase.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Solution classes.
enum { kStatic = 1, kFrequency = 2, kBuckle = 3, kTransient = 4, kBaseMotion = 5, kSteadyState = 6 };
// Value types of the solution property.
enum {
    // Keys of the solution property's values as this file sets and reads them; the numbering has
    // gaps, so each name must keep its number.
    kDiscipline = 0,
    kEigenvalues = 1,
    kNumLoadCases = 2,
    kLoadCases = 3,
    kLoadFactors = 4,
    kStart = 5,
    kIncrement = 6,
    kEnd = 7,
    kRestraint = 8,
    kRestraintFactor = 9,
    kInitial = 10,
    kLower = 11,
    kUpper = 12,
    kShift = 13,
    kTemperatures = 14,
    kNlgeomRequested = 15,
    kNonlinear = 16,
    kLinearElements = 17,
    kConstraints = 18,
    kTitle = 19,
    kName = 21,
    kStepNumber = 22,
    kInitialTemperatures = 25,
    kFrequencyOut = 26,
    kNumFileCodes = 30,
    kFileCodes = 31,
    kNumPrintCodes = 32,
    kPrintCodes = 33,
    kRequest = 34,
    kSolver = 38,
    kNormalisation = 39,
    kMinIncrement = 42,
    kMaxIncrement = 43,
    kDescription = 49,
    kDirect = 56,
    kAlpha = 57,
    kBeta = 58,
    kDampingTable = 67,
    kDampingKind = 68,
    kInterval = 69,
    kNumRanges = 70,
    kLowerFrequencies = 71,
    kUpperFrequencies = 72,
    kPoints = 73,
    kBias = 74,
    kModal = 75,
    kGravityCases = 76
};
// Used as both the increment and the period of frequency steps, and of the buckling half of a
// split buckle step.
const double kTiny = 1e-36;

// True when item i of the current data line holds a value, so a caller can keep its own default
// for a blank field.
bool Present(vdm_ABAFil* fil, int i)
{
    return vdm_ABAFil_ItemType(fil, i) != VDM_ABAINP_EMPTY;
}

// Numbers below 1 give null without consulting the list; the current step is the one at
// fil->stepcount.
vis_SProp* StepAt(vdm_ABAFil* fil, int number)
{
    void* found = nullptr;
    if (number >= 1)
        vsy_ListGet(fil->sprops, number, &found);
    return static_cast<vis_SProp*>(found);
}

// A new empty solution property at a number of the step list; null (reported) on failure.
vis_SProp* NewStep(vdm_ABAFil* fil, int number)
{
    // If inserting into the list fails, the property is ended here so it is not lost, and the
    // caller gets null.
    vis_SProp* sprop = vis_SPropBegin();
    if (!sprop) {
        vdm_ABAFil_OutOfMemory(fil, "Step");
        return nullptr;
    }
    vsy_ListInsert(fil->sprops, number, sprop);
    if (vdm_ABAFil_Failed(fil, fil->sprops)) {
        vis_SPropEnd(sprop);
        return nullptr;
    }
    return sprop;
}

// The step runs from the accumulated time for the period, which it then ends at.
void Advance(vdm_ABAFil* fil, vis_SProp* sprop, double increment, double period)
{
    // With steptime 2, increment 0.1 and period 3, the step gets start 2, increment 0.1 and end 5,
    // and the accumulated time becomes 5.
    vis_SPropSetValued(sprop, kStart, fil->steptime);
    vis_SPropSetValued(sprop, kIncrement, increment);
    vis_SPropSetValued(sprop, kEnd, fil->steptime + period);
    fil->steptime += period;
}

// Wraps vdm_ABAFil_Failed so a procedure can finish by checking its property after setting values.
bool Done(vdm_ABAFil* fil, vis_SProp* sprop)
{
    return !vdm_ABAFil_Failed(fil, sprop);
}

// 1 when the model's initial-condition case exists.
int HasInitial(vdm_ABAFil* fil)
{
    // The initial-condition case is looked up under key 1 of the icases table.
    void* found = nullptr;
    vsy_HashTableLookup(fil->icases, 1, &found);
    return found ? 1 : 0;
}

void AppendFileCode(vdm_ABAFil* fil, int code)
{
    // Codes beyond the capacity of the filecodes array are dropped without a report, and
    // duplicates are not checked here, unlike in the output keywords.
    if (fil->nfile < static_cast<int>(sizeof fil->filecodes / sizeof fil->filecodes[0]))
        fil->filecodes[fil->nfile++] = code;
}

void SetTexts(vdm_ABAFil* fil, vis_SProp* sprop)
{
    // A null or empty text is skipped, so the property keeps whatever it already holds for that
    // key.
    if (fil->title && *fil->title)
        vis_SPropSetValuec(sprop, kTitle, fil->title);
    if (fil->stepname && *fil->stepname)
        vis_SPropSetValuec(sprop, kName, fil->stepname);
    if (fil->stepdesc && *fil->stepdesc)
        vis_SPropSetValuec(sprop, kDescription, fil->stepdesc);
}

void SetRestraint(vis_SProp* sprop, int rcase)
{
    // Restraint case 0 means no restraint, so only a nonzero case gets the factor 1.
    vis_SPropSetValuei(sprop, kRestraint, rcase);
    if (rcase != 0)
        vis_SPropSetValued(sprop, kRestraintFactor, 1.0);
}

void SetOutput(vdm_ABAFil* fil, vis_SProp* sprop)
{
    // Each count is stored even when it is zero; each array is stored only when its count is
    // positive.
    vis_SPropSetValuei(sprop, kNumPrintCodes, fil->nprint);
    if (fil->nprint > 0)
        vis_SPropSetValueiv(sprop, kPrintCodes, fil->printcodes);
    vis_SPropSetValuei(sprop, kNumFileCodes, fil->nfile);
    if (fil->nfile > 0)
        vis_SPropSetValueiv(sprop, kFileCodes, fil->filecodes);
}

int IntValue(vis_SProp* sprop, int type)
{
    // Starts at 0, which is returned when the getter leaves the value untouched.
    int value = 0;
    vis_SPropValueInteger(sprop, type, &value);
    return value;
}

// The step that a modal procedure follows: false (error 8 "Prior FREQUENCY step does not
// exist" under "vdm_ABAFilOpen") when there is none.
bool PriorStep(vdm_ABAFil* fil)
{
    // Only the step at fil->stepcount - 1 is checked; stepcount of at least 2 means the current
    // step has a predecessor to look up.
    if (fil->stepcount >= 2 && StepAt(fil, fil->stepcount - 1))
        return true;
    vdm_ABAFil_ReportAt(fil, "vdm_ABAFilOpen", SYS_ERROR_OPERATION, "Prior FREQUENCY step does not exist");
    return false;
}

// Keeps a copy of a text in a field of the object; false without memory (reported).
bool KeepText(vdm_ABAFil* fil, char*& field, const char* text)
{
    // The old text is freed first, so on a failed copy the field is left null; a null text is kept
    // as an empty string.
    vsy_Free(field);
    field = vsy_StringDup(text ? text : "");
    if (field)
        return true;
    vdm_ABAFil_OutOfMemory(fil, "Step");
    return false;
}

} // namespace

vis_SProp* vdm_ABAFil_Step(vdm_ABAFil* fil)
{
    // Null before the first *STEP, or when the current step's property could not be made.
    return StepAt(fil, fil->stepcount);
}

bool vdm_ABAFil_InStep(vdm_ABAFil* fil)
{
    if (fil->instep)
        return true;
    // Procedure and output keywords that come outside a step are reported and then ignored by
    // their callers.
    vdm_ABAFil_Report(fil, VDM_ABAFIL_BADLEVEL, nullptr);
    return false;
}

// ------------------------------------------------------------------ *STEP and *END STEP

void vdm_ABAFil_kwSTEP(vdm_ABAFil* fil, int)
{
    bool perturbation = false;
    const char* name = "";
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(p, "PERTURBATION", 4)) {
            perturbation = true;
        } else if (vdm_ABAFil_Match(p, "NAME", 4)) {
            name = vdm_ABAFil_ParamText(fil, i);
        } else if (vdm_ABAFil_Match(p, "NLGEOM", 4)) {
            const char* v = vdm_ABAFil_ParamText(fil, i);
            // NLGEOM with no value counts as YES, and any other value turns it off; fil->nlgeom
            // carries over to later steps that do not name it.
            fil->nlgeom = !*v || std::strcmp(v, "YES") == 0;
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    // Both texts are renewed before the step is counted; the description starts empty and is
    // replaced by the first data line below.
    if (!KeepText(fil, fil->stepname, name) || !KeepText(fil, fil->stepdesc, ""))
        return;
    // A perturbation step is never nonlinear, even when NLGEOM is on.
    fil->nlstep = fil->nlgeom && !perturbation;
    // Keeps stepcount below INT_MAX so that the buckle split in *END STEP, which uses stepcount +
    // 1, stays in range.
    if (fil->stepcount == INT_MAX - 1) {
        vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
        return;
    }
    ++fil->stepcount;
    // Reset for each step; *END STEP reads it to decide whether a heat-transfer step is nonlinear.
    fil->radiation = 0;
    // On failure instep stays unset, so the keywords of this step are reported as out of level.
    if (!NewStep(fil, fil->stepcount))
        return;
    // The first line is the step's description, whole.
    if (vdm_ABAFil_NextData(fil, VDM_ABAINP_RAW) == VDM_ABAINP_DATA &&
        !KeepText(fil, fil->stepdesc, vdm_ABAFil_ItemText(fil, 0)))
        return;
    // *END STEP compares the load-case count against this mark to learn whether this step's load
    // keywords made a new case.
    fil->prevlcase = fil->lcasecount;
    fil->instep = 1;
    fil->nprint = fil->nfile = 0;
    fil->outfreq = 0;
    fil->stepbegun = 1;
}

void vdm_ABAFil_kwENDSTEP(vdm_ABAFil* fil, int)
{
    if (!vdm_ABAFil_InStep(fil))
        return;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i)
        vdm_ABAFil_NoteParam(fil, i);
    // Without a property the step is only closed, and nothing is completed.
    vis_SProp* sprop = vdm_ABAFil_Step(fil);
    if (!sprop) {
        fil->instep = 0;
        return;
    }
    // From here rcasekey is stored as a positive number.
    if (fil->rcasekey < 0)
        fil->rcasekey = -fil->rcasekey;
    // When bcremoved is set, the step gets restraint case 0, which means none.
    const int rcase = fil->bcremoved ? 0 : fil->rcasekey;
    // A load case that holds nothing is no case of the step.
    void* found = nullptr;
    // Only the latest load case, numbered lcasecount, is examined.
    if (fil->lcasecount != 0)
        vsy_HashTableLookup(fil->lcases, fil->lcasecount, &found);
    int loaded = 0;
    if (found)
        vis_LCaseLoadFlag(static_cast<vis_LCase*>(found), &loaded);
    const bool made = fil->lcasecount != fil->prevlcase; // this step's load keywords made it
    // noloads changes only when this step made a case; otherwise the earlier step's value carries
    // over and decides below whether the latest case is applied.
    if (made)
        fil->noloads = found && !loaded;
    // An empty latest case is deleted and the count stepped back: with case 4 empty, key 4 is
    // removed and lcasecount and prevlcase both become 3, and templcase is cleared if it was 4.
    if (found && !loaded) {
        vsy_HashTableRemove(fil->lcases, fil->lcasecount);
        vis_LCaseEnd(static_cast<vis_LCase*>(found));
        if (fil->templcase == fil->lcasecount)
            fil->templcase = 0;
        --fil->lcasecount;
        fil->prevlcase = fil->lcasecount;
    }
    bool split = false;
    // The class comes from the procedure keyword of the step, or is the default of a bare
    // property.
    switch (sprop->sclass) {
    // The buckle property gets its restraint and output here, because after the switch the shared
    // completion fills the base instead.
    case kBuckle: {
        // The buckling step stands after its base state, a static step of one time unit.
        vis_SProp* buckle = sprop;
        vis_SProp* base = vis_SPropBegin();
        if (!base) {
            vdm_ABAFil_OutOfMemory(fil, "Step");
            return;
        }
        vis_SPropDef(base, kStatic);
        vis_SPropSetValuei(base, kDiscipline, 1);
        vis_SPropSetValuei(base, kNonlinear, IntValue(buckle, kNonlinear));
        SetTexts(fil, base);
        SetRestraint(buckle, rcase);
        SetOutput(fil, buckle);
        // The base takes the buckle's number, and the buckle goes to the next number.
        vsy_ListInsert(fil->sprops, fil->stepcount, base);
        if (vdm_ABAFil_Failed(fil, fil->sprops)) {
            vis_SPropEnd(base);
            return;
        }
        vsy_ListInsert(fil->sprops, fil->stepcount + 1, buckle);
        if (vdm_ABAFil_Failed(fil, fil->sprops)) {
            vis_SPropEnd(buckle); // the list keeps the base state in its place
            return;
        }
        // The base runs one time unit from the accumulated time, then the buckle runs for kTiny;
        // with steptime 0 the base covers 0 to 1 and the buckle starts at 1, overwriting the
        // placeholder times set by *BUCKLE.
        Advance(fil, base, 1.0, 1.0);
        Advance(fil, buckle, kTiny, kTiny);
        if (!Done(fil, buckle))
            return;
        // The code after the switch completes the base, and split moves stepcount past the buckle
        // at the end.
        sprop = base;
        split = true;
        break;
    }
    case kBaseMotion:
        // A substructure step gets file codes 52 and 53, plus 54 when it made its own gravity
        // cases.
        AppendFileCode(fil, 52);
        AppendFileCode(fil, 53);
        if (IntValue(sprop, kGravityCases) != 0)
            AppendFileCode(fil, 54);
        break;
    case kFrequency:
        // The basemotion flag turns a frequency step into a base-motion step; the flag is cleared
        // once the step completes.
        if (fil->basemotion) {
            vis_SPropReDef(sprop, kBaseMotion);
            AppendFileCode(fil, 52);
            AppendFileCode(fil, 53);
        }
        break;
    default:
        break;
    }
    vis_SPropSetValuei(sprop, kStepNumber, fil->stepcount);
    // A heat-transfer step (discipline 2) becomes nonlinear when hastempdep is set or the step had
    // radiation.
    if (IntValue(sprop, kDiscipline) == 2 && (fil->hastempdep || fil->radiation))
        vis_SPropSetValuei(sprop, kNonlinear, 1);
    SetTexts(fil, sprop);
    SetRestraint(sprop, rcase);
    int gravity = 0;
    vis_SPropValueInteger(sprop, kGravityCases, &gravity);
    // A step that made its own gravity cases keeps its load-case list; otherwise the latest case
    // is applied with factor 1, unless noloads is set.
    if (gravity == 0) {
        found = nullptr;
        loaded = 0;
        if (fil->lcasecount != 0 && !fil->noloads)
            vsy_HashTableLookup(fil->lcases, fil->lcasecount, &found);
        if (found)
            vis_LCaseLoadFlag(static_cast<vis_LCase*>(found), &loaded);
        // The case is listed only if it holds loads; otherwise the step gets zero load cases.
        if (loaded) {
            const double factor = 1.0;
            vis_SPropSetValuei(sprop, kNumLoadCases, 1);
            vis_SPropSetValueiv(sprop, kLoadCases, &fil->lcasecount);
            vis_SPropSetValuedv(sprop, kLoadFactors, &factor);
        } else {
            vis_SPropSetValuei(sprop, kNumLoadCases, 0);
        }
    }
    // Only the first step carries the initial temperature case and the temperature field.
    if (fil->stepcount == 1) {
        vis_SPropSetValuei(sprop, kInitialTemperatures, fil->templcase);
        vis_SPropSetValuei(sprop, kTemperatures, fil->tempfield);
    }
    found = nullptr;
    // The constraint case is looked up under key 1 of the mcases table.
    vsy_HashTableLookup(fil->mcases, 1, &found);
    if (found)
        vis_SPropSetValuei(sprop, kConstraints, 1);
    SetOutput(fil, sprop);
    // An outfreq of 0, when no FREQUENCY parameter was given, is stored as 1.
    vis_SPropSetValuei(sprop, kFrequencyOut, fil->outfreq != 0 ? fil->outfreq : 1);
    // If the property reports a failure, instep stays 1 and the counters are left as they are.
    if (!Done(fil, sprop))
        return;
    fil->instep = 0;
    // After a split the buckle sits at stepcount + 1, so the count moves onto it and the next
    // *STEP numbers after both.
    if (split)
        ++fil->stepcount;
    fil->basemotion = 0;
}

// ------------------------------------------------------------------ procedures

void vdm_ABAFil_kwSTATIC(vdm_ABAFil* fil, int)
{
    if (!vdm_ABAFil_InStep(fil))
        return;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i)
        vdm_ABAFil_NoteParam(fil, i);
    vis_SProp* sprop = vdm_ABAFil_Step(fil);
    if (!sprop)
        return;
    // The analysis pair and the discipline are object-level state, which each procedure sets for
    // the current step.
    fil->analysis[0] = fil->analysis[1] = 1;
    fil->discipline = 1;
    fil->procclass = kStatic;
    vis_SPropDef(sprop, kStatic);
    vis_SPropSetValuei(sprop, kDiscipline, 1);
    vis_SPropSetValuei(sprop, kNonlinear, fil->nlstep);
    vis_SPropSetValuei(sprop, kNlgeomRequested, fil->nlgeom);
    vis_SPropSetValuei(sprop, kTemperatures, fil->tempfield);
    // Fields left blank keep their defaults: an increment of 1 over a period of 1.
    double increment = 1.0, period = 1.0;
    if (vdm_ABAFil_DataLine(fil)) {
        if (Present(fil, 0))
            increment = vdm_ABAFil_ItemReal(fil, 0);
        if (Present(fil, 1))
            period = vdm_ABAFil_ItemReal(fil, 1);
    }
    // A static step both starts at and advances the accumulated time.
    Advance(fil, sprop, increment, period);
    Done(fil, sprop);
}

void vdm_ABAFil_kwBUCKLE(vdm_ABAFil* fil, int)
{
    if (!vdm_ABAFil_InStep(fil))
        return;
    bool lanczos = false;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        // Only EIGENSOLVER is read; an unknown solver value is reported, and the keyword is
        // dropped before the step is touched.
        if (!vdm_ABAFil_Match(vdm_ABAFil_ParamName(fil, i), "EIGENSOLVER", 4)) {
            vdm_ABAFil_NoteParam(fil, i);
            continue;
        }
        const char* v = vdm_ABAFil_ParamText(fil, i);
        if (vdm_ABAFil_Match(v, "LANCZOS", 4)) {
            lanczos = true;
        } else if (vdm_ABAFil_Match(v, "SUBSPACE", 4)) {
            lanczos = false;
        } else {
            vdm_ABAFil_NoteValue(fil, i);
            return;
        }
    }
    vis_SProp* sprop = vdm_ABAFil_Step(fil);
    if (!sprop)
        return;
    fil->discipline = 1;
    fil->procclass = kBuckle;
    vis_SPropDef(sprop, kBuckle);
    vis_SPropSetValuei(sprop, kDiscipline, 1);
    vis_SPropSetValuei(sprop, kNonlinear, fil->nlstep);
    // Placeholder times, which *END STEP replaces when it splits the step into base and buckle.
    vis_SPropSetValued(sprop, kStart, 0.0);
    vis_SPropSetValued(sprop, kIncrement, 1.0);
    vis_SPropSetValued(sprop, kEnd, 1.0);
    if (!vdm_ABAFil_RequiredLine(fil))
        return;
    // A count of 0 leaves kEigenvalues unset.
    if (const int n = vdm_ABAFil_ItemInt(fil, 0))
        vis_SPropSetValuei(sprop, kEigenvalues, n);
    vis_SPropSetValuei(sprop, kRequest, 3);
    vis_SPropSetValued(sprop, kShift, 0.0);
    // Lanczos reads a lower and an upper bound from items 1 and 2; subspace reads only an upper
    // bound, from item 1.
    if (lanczos) {
        if (Present(fil, 1))
            vis_SPropSetValued(sprop, kLower, vdm_ABAFil_ItemReal(fil, 1));
        if (Present(fil, 2))
            vis_SPropSetValued(sprop, kUpper, vdm_ABAFil_ItemReal(fil, 2));
    } else if (Present(fil, 1)) {
        vis_SPropSetValued(sprop, kUpper, vdm_ABAFil_ItemReal(fil, 1));
    }
    Done(fil, sprop);
}

void vdm_ABAFil_kwDYNAMIC(vdm_ABAFil* fil, int)
{
    if (!vdm_ABAFil_InStep(fil))
        return;
    int direct = 0;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        // EXPLICIT is accepted without effect; DIRECT is stored as kDirect.
        if (vdm_ABAFil_Match(p, "DIRECT", 4))
            direct = 1;
        else if (!vdm_ABAFil_Match(p, "EXPLICIT", 4))
            vdm_ABAFil_NoteParam(fil, i);
    }
    vis_SProp* sprop = vdm_ABAFil_Step(fil);
    if (!sprop)
        return;
    fil->discipline = 1;
    fil->procclass = kTransient;
    vis_SPropDef(sprop, kTransient);
    vis_SPropSetValuei(sprop, kDiscipline, 1);
    // The element flag is 1 only when the model has no quadratic elements.
    vis_SPropSetValuei(sprop, kLinearElements, fil->hasquadratic ? 0 : 1);
    vis_SPropSetValuei(sprop, kNonlinear, fil->nlstep);
    vis_SPropSetValuei(sprop, kNlgeomRequested, fil->nlgeom);
    vis_SPropSetValuei(sprop, kTemperatures, fil->tempfield);
    vis_SPropSetValuei(sprop, kDirect, direct);
    // Only the first step takes the initial conditions, and only when the case exists.
    if (fil->stepcount == 1 && HasInitial(fil))
        vis_SPropSetValuei(sprop, kInitial, 1);
    double increment = 0.0, period = 0.0, minimum = 0.0, maximum = 0.0;
    // Unlike *STATIC, every field is read as a real, with no default for a blank field.
    if (vdm_ABAFil_DataLine(fil)) {
        increment = vdm_ABAFil_ItemReal(fil, 0);
        period = vdm_ABAFil_ItemReal(fil, 1);
        minimum = vdm_ABAFil_ItemReal(fil, 2);
        maximum = vdm_ABAFil_ItemReal(fil, 3);
    }
    // The minimum defaults to the smaller of the increment and period/100000: increment 0.01 over
    // period 2 gives min(0.01, 2e-5) = 2e-5; the maximum defaults to the period.
    if (minimum == 0.0)
        minimum = std::fmin(increment, period * 1e-5);
    if (maximum == 0.0)
        maximum = period;
    Advance(fil, sprop, increment, period);
    vis_SPropSetValued(sprop, kMinIncrement, minimum);
    vis_SPropSetValued(sprop, kMaxIncrement, maximum);
    Done(fil, sprop);
}

void vdm_ABAFil_kwFREQUENCY(vdm_ABAFil* fil, int)
{
    // Codes stored under kSolver and kNormalisation; the defaults are Lanczos and displacement.
    enum { kSubspace = 5, kLanczos = 6, kAms = 9, kByMass = 7, kByDisplacement = 8 };
    int solver = kLanczos, normalisation = kByDisplacement;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        const char* v = vdm_ABAFil_ParamText(fil, i);
        if (vdm_ABAFil_Match(p, "EIGENSOLVER", 4)) {
            if (vdm_ABAFil_Match(v, "SUBSPACE", 4))
                solver = kSubspace;
            else if (vdm_ABAFil_Match(v, "LANCZOS", 4))
                solver = kLanczos;
            else if (vdm_ABAFil_Match(v, "AMS", 3))
                solver = kAms;
            else
                vdm_ABAFil_NoteValue(fil, i);
        } else if (vdm_ABAFil_Match(p, "NORMALIZATION", 4)) {
            // An unknown normalisation value is ignored and keeps displacement, unlike an unknown
            // solver, which is reported.
            if (vdm_ABAFil_Match(v, "DISPLACEMENT", 4))
                normalisation = kByDisplacement;
            else if (vdm_ABAFil_Match(v, "MASS", 4))
                normalisation = kByMass;
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    vis_SProp* sprop = vdm_ABAFil_Step(fil);
    if (!sprop)
        return;
    fil->discipline = 1;
    fil->procclass = kFrequency;
    vis_SPropDef(sprop, kFrequency);
    vis_SPropSetValuei(sprop, kDiscipline, 1);
    vis_SPropSetValuei(sprop, kNonlinear, fil->nlstep);
    // Frequency steps advance the accumulated time by only kTiny.
    Advance(fil, sprop, kTiny, kTiny);
    vis_SPropSetValuei(sprop, kNormalisation, normalisation);
    vis_SPropSetValuei(sprop, kSolver, solver);
    if (!vdm_ABAFil_RequiredLine(fil))
        return;
    // The request is 1 with no count, 2 with a count and 3 with a shift; with Lanczos, "10,,,5.0"
    // gives 10 eigenvalues, shift 5.0 and request 3.
    int request = 1;
    if (const int n = vdm_ABAFil_ItemInt(fil, 0)) {
        vis_SPropSetValuei(sprop, kEigenvalues, n);
        request = 2;
    }
    // The shift follows the bounds: item 2 for subspace, which has one bound, and item 3
    // otherwise.
    int shift = 3;
    if (solver == kSubspace) {
        if (Present(fil, 1))
            vis_SPropSetValued(sprop, kUpper, vdm_ABAFil_ItemReal(fil, 1));
        shift = 2;
    } else {
        if (Present(fil, 1))
            vis_SPropSetValued(sprop, kLower, vdm_ABAFil_ItemReal(fil, 1));
        if (Present(fil, 2))
            vis_SPropSetValued(sprop, kUpper, vdm_ABAFil_ItemReal(fil, 2));
    }
    if (Present(fil, shift)) {
        vis_SPropSetValued(sprop, kShift, vdm_ABAFil_ItemReal(fil, shift));
        request = 3;
    }
    vis_SPropSetValuei(sprop, kRequest, request);
    Done(fil, sprop);
}

void vdm_ABAFil_kwHEATTRANSFER(vdm_ABAFil* fil, int)
{
    if (!vdm_ABAFil_InStep(fil))
        return;
    bool steady = false;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        if (vdm_ABAFil_Match(vdm_ABAFil_ParamName(fil, i), "STEADYSTATE", 4))
            steady = true;
        else
            vdm_ABAFil_NoteParam(fil, i);
    }
    vis_SProp* sprop = vdm_ABAFil_Step(fil);
    if (!sprop)
        return;
    fil->discipline = 2;
    // Steady state gives the static class; otherwise the step is transient.
    fil->procclass = steady ? kStatic : kTransient;
    vis_SPropDef(sprop, fil->procclass);
    vis_SPropSetValuei(sprop, kDiscipline, 2);
    vis_SPropSetValuei(sprop, kLinearElements, fil->hasquadratic ? 0 : 1);
    vis_SPropSetValued(sprop, kStart, 0.0);
    vis_SPropSetValued(sprop, kIncrement, 1.0);
    vis_SPropSetValued(sprop, kEnd, 1.0);
    if (fil->stepcount == 1 && HasInitial(fil))
        vis_SPropSetValuei(sprop, kInitial, 1);
    // The accumulated time is neither used nor advanced.
    if (vdm_ABAFil_DataLine(fil)) {
        // Item 1 is stored directly as the end time, not as a period added to a start.
        if (Present(fil, 0))
            vis_SPropSetValued(sprop, kIncrement, vdm_ABAFil_ItemReal(fil, 0));
        if (Present(fil, 1))
            vis_SPropSetValued(sprop, kEnd, vdm_ABAFil_ItemReal(fil, 1));
    }
    Done(fil, sprop);
}

void vdm_ABAFil_kwGLOBALDAMPING(vdm_ABAFil* fil, int)
{
    if (!vdm_ABAFil_InStep(fil))
        return;
    double alpha = 0.0, beta = 0.0;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        // Other parameters are not noted, and alpha and beta are stored even when absent, as 0.
        if (vdm_ABAFil_Match(p, "ALPHA", 4))
            alpha = vdm_ABAFil_ParamReal(fil, i);
        else if (vdm_ABAFil_Match(p, "BETA", 4))
            beta = vdm_ABAFil_ParamReal(fil, i);
    }
    vis_SProp* sprop = vdm_ABAFil_Step(fil);
    if (!sprop)
        return;
    vis_SPropSetValued(sprop, kAlpha, alpha);
    vis_SPropSetValued(sprop, kBeta, beta);
    Done(fil, sprop);
}

void vdm_ABAFil_kwSTEADYSTATEDYNAMICS(vdm_ABAFil* fil, int)
{
    int interval = 3;
    bool direct = false;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        const char* v = vdm_ABAFil_ParamText(fil, i);
        if (vdm_ABAFil_Match(p, "I", 1)) {
            if (v[0] == 'E')
                interval = 3;
            else if (v[0] == 'R')
                interval = 2;
            else
                vdm_ABAFil_NoteValue(fil, i);
        } else if (vdm_ABAFil_Match(p, "FREQ", 4)) {
            // A FREQ value not starting with LI is only noted and changes nothing.
            if (!vdm_ABAFil_Match(v, "LI", 2))
                vdm_ABAFil_NoteValue(fil, i);
        } else if (vdm_ABAFil_Match(p, "DIRECT", 6)) {
            direct = true;
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    // A modal step, one without DIRECT, needs a preceding step; without one it is reported and
    // dropped.
    if (!direct && !PriorStep(fil))
        return;
    vis_SProp* sprop = vdm_ABAFil_Step(fil);
    if (!sprop)
        return;
    if (direct) {
        vis_SPropDef(sprop, kSteadyState);
    } else {
        vis_SPropReDef(sprop, kSteadyState);
        // If the prior step is a frequency step it becomes a base-motion step, and this step is
        // marked modal.
        vis_SProp* prior = StepAt(fil, fil->stepcount - 1);
        if (prior->sclass == kFrequency)
            vis_SPropReDef(prior, kBaseMotion);
        vis_SPropSetValuei(sprop, kModal, 1);
        if (!Done(fil, prior))
            return;
    }
    fil->procclass = kSteadyState;
    // One frequency range a line: lower and upper frequency, points (below 2: 20) and bias.
    vdm_ABAFilArray<double> lower, upper, bias;
    vdm_ABAFilArray<int> points;
    while (vdm_ABAFil_EntryLine(fil)) {
        if (!vdm_ABAFil_Charge(fil, 1))
            return;
        // Fewer than 2 points become 20; for example, "10,100,1," gives 20 points.
        const int count = vdm_ABAFil_ItemInt(fil, 2);
        if (!lower.push(vdm_ABAFil_ItemReal(fil, 0)) || !upper.push(vdm_ABAFil_ItemReal(fil, 1)) ||
            !points.push(count < 2 ? 20 : count) || !bias.push(vdm_ABAFil_ItemReal(fil, 3))) {
            vdm_ABAFil_OutOfMemory(fil, "Frequency ranges");
            return;
        }
    }
    // An error while reading the lines leaves the step without any ranges.
    if (fil->ierr != 0)
        return;
    // The interval and the four arrays are stored only when at least one line was read.
    if (lower.n > 0) {
        vis_SPropSetValuei(sprop, kInterval, interval);
        vis_SPropSetValuei(sprop, kNumRanges, lower.n);
        vis_SPropSetValuedv(sprop, kLowerFrequencies, lower.v);
        vis_SPropSetValuedv(sprop, kUpperFrequencies, upper.v);
        vis_SPropSetValuedv(sprop, kBias, bias.v);
        vis_SPropSetValueiv(sprop, kPoints, points.v);
    }
    Done(fil, sprop);
}

void vdm_ABAFil_kwSELECTEIGENMODES(vdm_ABAFil* fil, int)
{
    if (!PriorStep(fil))
        return;
    vis_SProp* sprop = vdm_ABAFil_Step(fil);
    if (!sprop)
        return;
    // The modes of the frequency step are selected for the procedure that follows, which is
    // not a step of its own.
    vis_SProp* prior = StepAt(fil, fil->stepcount - 1);
    // The prior step becomes base motion whatever its class, and the current property is removed
    // and ended; with stepcount stepped back, the next *END STEP completes the prior step.
    vis_SPropReDef(prior, kBaseMotion);
    vsy_ListRemove(fil->sprops, fil->stepcount);
    vis_SPropEnd(sprop);
    --fil->stepcount;
    Done(fil, prior);
}

void vdm_ABAFil_kwMODALDAMPING(vdm_ABAFil* fil, int)
{
    // The two kind codes are stored under kDampingKind.
    enum { kFraction = 5, kRayleigh = 6 };
    if (!vdm_ABAFil_InStep(fil))
        return;
    int kind = kFraction;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        // VI is matched on two letters; a value starting with F gives fraction, and one starting
        // with RA gives Rayleigh.
        if (!vdm_ABAFil_Match(p, "VI", 2)) {
            vdm_ABAFil_NoteParam(fil, i);
            continue;
        }
        const char* v = vdm_ABAFil_ParamText(fil, i);
        if (v[0] == 'F')
            kind = kFraction;
        else if (vdm_ABAFil_Match(v, "RA", 2))
            kind = kRayleigh;
        else
            vdm_ABAFil_NoteValue(fil, i);
    }
    vis_SProp* sprop = vdm_ABAFil_Step(fil);
    if (!sprop)
        return;
    // A table point a line: the abscissa and the damping fraction, or alpha and beta.
    const int nval = kind == kFraction ? 1 : 2;
    vdm_ABAFilArray<double> x, y;
    while (vdm_ABAFil_EntryLine(fil)) {
        if (!vdm_ABAFil_Charge(fil, 1))
            return;
        // y takes nval values from each line, so for Rayleigh it holds alpha and beta pairs in row
        // order.
        bool ok = x.push(vdm_ABAFil_ItemReal(fil, 0));
        for (int k = 1; k <= nval; ++k)
            ok = ok && y.push(vdm_ABAFil_ItemReal(fil, k));
        if (!ok) {
            vdm_ABAFil_OutOfMemory(fil, "Modal damping");
            return;
        }
    }
    // No rows, or an error, leaves the step without damping.
    if (fil->ierr != 0 || x.n == 0)
        return;
    vis_SPropSetValuei(sprop, kDampingKind, kind);
    const int curve = vdm_ABAFil_TableCurve(fil, nval, x.n, x.v, y.v);
    // A curve of 0 means no table was made, and the step is not checked.
    if (curve == 0)
        return;
    vis_SPropSetValuei(sprop, kDampingTable, curve);
    Done(fil, sprop);
}

void vdm_ABAFil_kwSUBSTRUCTUREGENERATE(vdm_ABAFil* fil, int)
{
    if (!vdm_ABAFil_InStep(fil))
        return;
    int mass = 0;
    bool gravity = false;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        const char* v = vdm_ABAFil_ParamText(fil, i);
        // MASS and GRAV count only for a value matching YES.
        if (vdm_ABAFil_Match(p, "MASS", 4))
            mass = vdm_ABAFil_Match(v, "YES", 3);
        else if (vdm_ABAFil_Match(p, "GRAV", 4))
            gravity = vdm_ABAFil_Match(v, "YES", 3);
        else
            vdm_ABAFil_NoteParam(fil, i);
    }
    vis_SProp* sprop = vdm_ABAFil_Step(fil);
    if (!sprop)
        return;
    fil->analysis[0] = 5;
    fil->analysis[1] = 1;
    fil->procclass = kBaseMotion;
    vis_SPropDef(sprop, kBaseMotion);
    vis_SPropSetValuei(sprop, kDiscipline, 1);
    // The MASS flag is stored under kLinearElements.
    vis_SPropSetValuei(sprop, kLinearElements, mass);
    vis_SPropSetValuei(sprop, kRequest, 0);
    if (gravity) {
        // Three load cases of a unit acceleration along x, y and z.
        int ids[3];
        for (int k = 0; k < 3; ++k) {
            double translation[3] = {0.0, 0.0, 0.0};
            const double zero[3] = {0.0, 0.0, 0.0};
            translation[k] = 1.0;
            vis_LCase* lcase = vdm_ABAFil_NewLoadCase(fil);
            if (!lcase)
                return;
            vis_LCaseSetAcceldv(lcase, translation, zero, zero, zero);
            if (vdm_ABAFil_Failed(fil, lcase))
                return;
            // Each load-case id is taken from lcasecount right after its case is made.
            ids[k] = fil->lcasecount;
        }
        vis_SPropSetValuei(sprop, kNumLoadCases, 3);
        vis_SPropSetValueiv(sprop, kLoadCases, ids);
        // This flag makes *END STEP keep these cases instead of applying the latest one, and add
        // file code 54.
        vis_SPropSetValuei(sprop, kGravityCases, 1);
    }
    Done(fil, sprop);
}

// ------------------------------------------------------------------ output requests

void vdm_ABAFil_kwOUTPUT(vdm_ABAFil* fil, int print)
{
    // Names match items exactly; an unknown item is skipped without a report.
    static const struct
    {
        const char* name;
        int code;
    } kVariables[] = {{"U", 1},   {"V", 4},   {"A", 5},   {"S", 35},  {"E", 30},  {"ELEN", 98},
                      {"RF", 3},  {"SF", 94}, {"SE", 95}, {"NT", 15}, {"HFL", 6}, {"RFL", 81}};
    if (!vdm_ABAFil_InStep(fil))
        return;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        if (!vdm_ABAFil_Match(vdm_ABAFil_ParamName(fil, i), "FREQUENCY", 4)) {
            vdm_ABAFil_NoteParam(fil, i);
            continue;
        }
        // The smallest frequency asked for; a request of 0 starts the choice anew.
        const int frequency = vdm_ABAFil_ParamInt(fil, i);
        // outfreq keeps the smallest request: 5 then 3 gives 3; a later 0 resets it to 0, and the
        // next request after that is taken whole.
        fil->outfreq = fil->outfreq == 0 || frequency < fil->outfreq ? frequency : fil->outfreq;
    }
    // The print flag picks either the print list or the file list, along with its count.
    int* codes = print ? fil->printcodes : fil->filecodes;
    int& count = print ? fil->nprint : fil->nfile;
    // Capacities of 32 print codes and 96 file codes; names beyond these are dropped.
    const int room = print ? 32 : 96;
    while (vdm_ABAFil_DataLine(fil)) {
        const int n = vdm_ABAFil_NumItems(fil);
        for (int i = 0; i < n; ++i) {
            const char* item = vdm_ABAFil_ItemText(fil, i);
            for (const auto& v : kVariables) {
                if (std::strcmp(item, v.name) != 0)
                    continue;
                bool listed = false;
                // A code already listed is not added again, so "U, U" keeps one code 1.
                for (int k = 0; k < count && !listed; ++k)
                    listed = codes[k] == v.code;
                if (!listed && count < room)
                    codes[count++] = v.code;
            }
        }
    }
}

// ------------------------------------------------------------------ model-level keywords

void vdm_ABAFil_kwHEADING(vdm_ABAFil* fil, int)
{
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i)
        vdm_ABAFil_NoteParam(fil, i);
    // Without a data line, the title keeps its previous value.
    if (vdm_ABAFil_NextData(fil, VDM_ABAINP_RAW) != VDM_ABAINP_DATA)
        return;
    const char* text = vdm_ABAFil_ItemText(fil, 0);
    // Leading blanks and tabs are dropped from the title.
    while (*text == ' ' || *text == '\t')
        ++text;
    char title[162];
    // The copy is bounded by the size of the 162-byte buffer.
    vsy_StringCopyN(text, title, sizeof title);
    vsy_Free(fil->title);
    if (!(fil->title = vsy_StringDup(title))) {
        vdm_ABAFil_OutOfMemory(fil, "Title");
        return;
    }
    // The title also goes into the global property under key 3, besides fil->title, which SetTexts
    // passes on to each step.
    vis_GPropSetValuec(fil->gprop, 3, title);
    if (vdm_ABAFil_Failed(fil, fil->gprop))
        return;
    // The other lines are read and left.
    while (vdm_ABAFil_NextData(fil, VDM_ABAINP_RAW) == VDM_ABAINP_DATA) {
    }
}

void vdm_ABAFil_kwCYCLICSYMMETRYMODEL(vdm_ABAFil* fil, int)
{
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i)
        if (vdm_ABAFil_Match(vdm_ABAFil_ParamName(fil, i), "N", 1))
            vis_GPropSetValuei(fil->gprop, 10, vdm_ABAFil_ParamInt(fil, i));
    if (!vdm_ABAFil_RequiredLine(fil))
        return;
    double a[3], b[3], axis[3];
    // Items 0 to 2 give point a and items 3 to 5 give point b; the axis is the unit vector from a
    // to b.
    vdm_ABAFil_ItemPoint(fil, 0, a);
    vdm_ABAFil_ItemPoint(fil, 3, b);
    for (int k = 0; k < 3; ++k)
        axis[k] = b[k] - a[k];
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // For example, a = (0,0,0) and b = (0,0,2) give the axis (0,0,1); coincident points leave a
    // zero vector.
    if (length > 0.0)
        for (double& x : axis)
            x /= length;
    vis_GPropSetValuedv(fil->gprop, 11, a);
    vis_GPropSetValuedv(fil->gprop, 12, axis);
    vdm_ABAFil_Failed(fil, fil->gprop);
}

void vdm_ABAFil_kwPHYSICALCONSTANTS(vdm_ABAFil* fil, int)
{
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        // Only these two parameters are read, and any other is ignored without a note; the failure
        // check runs once after both.
        if (vdm_ABAFil_Match(p, "STEFAN", 6))
            vis_GPropSetValued(fil->gprop, 13, vdm_ABAFil_ParamReal(fil, i));
        else if (vdm_ABAFil_Match(p, "ABSOLU", 6))
            vis_GPropSetValued(fil->gprop, 14, vdm_ABAFil_ParamReal(fil, i));
    }
    vdm_ABAFil_Failed(fil, fil->gprop);
}
