/*
 * Writes a model as a keyword input deck: heading, nodes, elements, sets, couplings, sections,
 * materials, contact, constraints, initial conditions and steps built from the solution
 * properties. vis_ABAFwtWriteModel takes the analysis type from the first solution property. It
 * refuses bad types and steps with too many load cases before opening the file. It then fills the
 * writer's fields (grid function, connectivity, counts, model hash tables), which the
 * vis_ABAFwt_Write* helpers read in a fixed order. Scratch state such as thickpids and face nodes
 * is released before the file is closed. The number helpers format every real through vis_Format
 * with a width of 16.
 */
#include "kit/writers/abaqus/vis_ABAFwt.h"

#include <cstring>
#include <vector>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/system/vis_Format.h"
#include "kit/system/vsy_Clock.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/writers/abaqus/vis_ABAFwtUtil.h"

using namespace abafwt;

namespace {

// The name that errors from the model write are reported under.
const char* const kWrite = "vis_ABAFwtWriteModel";

// Solution-property value types.
enum {
    // Type codes passed to the vis_SPropValue* calls; codes not listed are not named here.
    kAnalysis = 0, kEigen = 1, kNumLoads = 2, kLoadIds = 3, kStart = 5, kStepTime = 6, kEnd = 7, kRestraint = 8,
    kInitial = 10, kLower = 11, kUpper = 12, kNonlinear = 16, kMpc = 18, kTitle = 19, kSubtitle = 20, kLabel = 21,
    kFrequency = 26, kNumFiled = 30, kFiled = 31, kNumPrinted = 32, kPrinted = 33
};

// kMaxLoadCases is the load-case limit per step that Refused checks. kNumResultKinds sizes the
// flag arrays indexed by result code, and codes outside 0 to 185 are dropped.
enum { kMaxLoadCases = 10, kNumResultKinds = 186 };

// Null when there is no list; callers skip null entries.
vis_SProp* SPropAt(vsy_List* list, int index)
{
    void* entry = nullptr;
    if (list)
        vsy_ListGet(list, index, &entry);
    return static_cast<vis_SProp*>(entry);
}

// The highest index serves as the count because indexes start at 1; a missing list or a negative
// maximum gives 0.
int SPropCount(vsy_List* list)
{
    int maxindex = 0;
    if (list)
        vsy_ListMaxIndex(list, &maxindex);
    return maxindex < 0 ? 0 : maxindex;
}

// Returns otherwise unless the value's flag is exactly 1, so an unset value never reaches the
// caller.
int SPropInt(vis_SProp* sp, int type, int otherwise)
{
    int flag = 0;
    vis_SPropValueFlag(sp, type, &flag);
    if (flag != 1)
        return otherwise;
    int value = otherwise;
    vis_SPropValueInteger(sp, type, &value);
    return value;
}

// A double value and whether it is set.
bool SPropReal(vis_SProp* sp, int type, double* value)
{
    int flag = 0;
    vis_SPropValueFlag(sp, type, &flag);
    // When the value is unset, *value is left alone, so the caller's starting 0.0 is what gets
    // written.
    if (flag != 1)
        return false;
    vis_SPropValueDouble(sp, type, value);
    return true;
}

// Reads a count from one type and that many integers from another. A count of zero or below gives
// an empty vector, and an unset list leaves count zeros.
std::vector<int> SPropInts(vis_SProp* sp, int counttype, int listtype)
{
    const int count = SPropInt(sp, counttype, 0);
    std::vector<int> values(static_cast<std::size_t>(count > 0 ? count : 0), 0);
    if (count > 0) {
        int flag = 0;
        vis_SPropValueFlag(sp, listtype, &flag);
        if (flag == 1)
            vis_SPropValueInteger(sp, listtype, values.data());
    }
    return values;
}

void Text(std::FILE* file, vis_SProp* sp, int type)
{
    // An empty value writes no line at all.
    char text[VIS_NAME_SIZE + 256] = {};
    vis_SPropValueString(sp, type, text);
    if (text[0] != '\0')
        std::fprintf(file, "%s\n", text);
}

// Ends a numeric data line: the bound as "%16.9E," or an empty "," field, then the newline.
void UpperBound(std::FILE* file, vis_SProp* sp)
{
    double value = 0.0;
    if (SPropReal(sp, kUpper, &value))
        std::fprintf(file, "%16.9E,", value);
    else
        std::fputs(",", file);
    std::fputs("\n", file);
}

// Element kinds found in the model; they decide which stress and resultant requests are written.
struct Features
{
    bool solid = false, shell = false, beam = false, truss = false;
};

void OutputRequests(vis_ABAFwt* fwt, std::FILE* file, vis_SProp* sp, int analysis, const Features& f)
{
    // An unset frequency is 1, and 0 is written as 1000000.
    int frequency = SPropInt(sp, kFrequency, 1);
    if (frequency == 0)
        frequency = 1000000;
    // Flags indexed by result code, set to 1 where the property lists that code for file or
    // printed output.
    int filed[kNumResultKinds] = {}, printed[kNumResultKinds] = {};
    for (int code : SPropInts(sp, kNumFiled, kFiled))
        if (code >= 0 && code < kNumResultKinds)
            filed[code] = 1;
    for (int code : SPropInts(sp, kNumPrinted, kPrinted))
        if (code >= 0 && code < kNumResultKinds)
            printed[code] = 1;
    // The headers are built once with the frequency; the POSITION=NODES ones need the larger
    // buffers.
    char node_file[64], el_nodes_file[80], el_file[64], node_print[64], el_nodes_print[80], el_print[64];
    std::snprintf(node_file, sizeof node_file, "*NODE FILE, FREQUENCY=%d", frequency);
    std::snprintf(el_nodes_file, sizeof el_nodes_file, "*EL FILE, FREQUENCY=%d, POSITION=NODES", frequency);
    std::snprintf(el_file, sizeof el_file, "*EL FILE, FREQUENCY=%d", frequency);
    std::snprintf(node_print, sizeof node_print, "*NODE PRINT, FREQUENCY=%d", frequency);
    std::snprintf(el_nodes_print, sizeof el_nodes_print, "*EL PRINT, FREQUENCY=%d, POSITION=NODES", frequency);
    std::snprintf(el_print, sizeof el_print, "*EL PRINT, FREQUENCY=%d", frequency);
    // Writes the header and the names whose codes are flagged, or nothing when none is; codes and
    // names pair by position.
    const auto request = [&](const char* header, const int* flags, std::initializer_list<int> codes,
                             std::initializer_list<const char*> names) {
        vis_ABAFwt_WriteOutputRequest(file, static_cast<int>(codes.size()), codes.begin(), header, flags, names.begin());
    };
    // Analysis 1 asks for structural results; any other type, which after Refused can only be 2,
    // asks for heat-transfer ones.
    if (analysis == 1) {
        const bool stressed = f.solid || f.shell || f.beam || f.truss;
        const bool resultant = f.shell || f.beam;
        request(node_file, filed, {1, 3}, {"U", "RF"});
        if (stressed)
            request(el_nodes_file, filed, {35, 30}, {"S", "E"});
        if (resultant)
            request(el_nodes_file, filed, {121, 122, 94, 95}, {"SF", "SE", "SF", "SE"});
        request(el_file, filed, {98}, {"ELEN"});
        // Contact output only when the model has contact pairs: CSTRESS when code 35 or 121 is
        // filed, CDISP when 30 or 122 is.
        if (fwt->cpair && (filed[35] || filed[121]))
            std::fprintf(file, "*CONTACT FILE, FREQUENCY=%d\nCSTRESS\n", frequency);
        if (fwt->cpair && (filed[30] || filed[122]))
            std::fprintf(file, "*CONTACT FILE, FREQUENCY=%d\nCDISP\n", frequency);
        request(node_print, printed, {1}, {"U"});
        request(node_print, printed, {3}, {"RF"});
        if (stressed) {
            request(el_nodes_print, printed, {35}, {"S"});
            request(el_nodes_print, printed, {30}, {"E"});
        }
        if (resultant) {
            request(el_nodes_print, printed, {121, 122}, {"SF", "SE"});
            request(el_nodes_print, printed, {94}, {"SF"});
            request(el_nodes_print, printed, {95}, {"SE"});
        }
        request(el_print, printed, {98}, {"ELEN"});
    } else {
        request(node_file, filed, {15, 81}, {"NT", "RFL"});
        request(el_nodes_file, filed, {6}, {"HFL"});
        request(node_print, printed, {15, 81}, {"NT", "RFL"});
        request(el_nodes_print, printed, {6}, {"HFL"});
    }
}

void WriteSteps(vis_ABAFwt* fwt, std::FILE* file, vis_Model* model, int analysis, const Features& f)
{
    // Cleared before any step, so flags from an earlier deck do not carry over.
    std::memset(fwt->loadflags, 0, sizeof fwt->loadflags);
    std::fputs("**         Steps\n", file);
    const int count = SPropCount(fwt->sprop);
    // Indexes run from 1 to the highest, and missing entries are skipped.
    for (int index = 1; index <= count; ++index) {
        vis_SProp* sp = SPropAt(fwt->sprop, index);
        if (!sp)
            continue;
        if (analysis == 1 && SPropInt(sp, kNonlinear, 0) != 0)
            std::fputs("*STEP, NLGEOM\n", file);
        else
            std::fputs("*STEP\n", file);
        Text(file, sp, kSubtitle);
        Text(file, sp, kLabel);
        // Classes 1 to 5 each choose a procedure; any other class writes the step with no
        // procedure line.
        const int sclass = sp->sclass;
        // Looking ahead lets a class-1 property followed by a class-3 one be merged into one step.
        vis_SProp* next = index < count ? SPropAt(fwt->sprop, index + 1) : nullptr;
        if (sclass == 1 && next && next->sclass == 3) {
            // A preload followed by its buckling analysis: one step, the buckling property
            // supplying all that follows.
            sp = next;
            // Skips the buckling property in the loop; from here sp is that property, so boundary,
            // loads and output requests come from it.
            ++index;
            std::fputs("*BUCKLE\n", file);
            std::fprintf(file, "%d,", SPropInt(sp, kEigen, 0));
            UpperBound(file, sp);
        } else if (sclass == 1) {
            if (analysis == 1) {
                std::fputs("*STATIC\n", file);
                if (SPropInt(sp, kNonlinear, 0) != 0) {
                    double start = 0.0, end = 0.0;
                    SPropReal(sp, kStart, &start);
                    SPropReal(sp, kEnd, &end);
                    // Start and end times are written for a nonlinear static step only, and an
                    // unset one is written as 0.0.
                    std::fprintf(file, "%16.9E,%16.9E,\n", start, end);
                }
            } else {
                std::fputs("*HEAT TRANSFER, STEADY STATE\n", file);
            }
        } else if (sclass == 2 || sclass == 5) {
            std::fputs("*FREQUENCY, EIGENSOLVER=LANCZOS\n", file);
            // Eigenvalue count, then the lower and upper bounds, an unset bound being an empty
            // field: a count of 10 and no bounds gives "10,,,".
            std::fprintf(file, "%d,", SPropInt(sp, kEigen, 0));
            double lower = 0.0;
            if (SPropReal(sp, kLower, &lower))
                std::fprintf(file, "%16.9E,", lower);
            else
                std::fputs(",", file);
            UpperBound(file, sp);
        } else if (sclass == 3) {
            std::fputs("*BUCKLE\n", file);
            std::fprintf(file, "%d,", SPropInt(sp, kEigen, 0));
            UpperBound(file, sp);
        } else if (sclass == 4) {
            // Class 4 writes the step time and the end time.
            std::fputs(analysis == 1 ? "*DYNAMIC\n" : "*HEAT TRANSFER\n", file);
            double step = 0.0, end = 0.0;
            SPropReal(sp, kStepTime, &step);
            SPropReal(sp, kEnd, &end);
            std::fprintf(file, "%16.9E,%16.9E,\n", step, end);
        }
        // Boundary of kind 0 from the step's restraint value, then the loads listed by id.
        vis_ABAFwt_WriteBoundary(fwt, file, 0, SPropInt(sp, kRestraint, 0));
        const std::vector<int> loads = SPropInts(sp, kNumLoads, kLoadIds);
        vis_ABAFwt_WriteLoads(fwt, file, model, analysis, static_cast<int>(loads.size()), loads.data());
        OutputRequests(fwt, file, sp, analysis, f);
        std::fputs("*END STEP\n", file);
        // Class 5 adds a second step after the frequency step. It generates a substructure with
        // the same restraint and selects modes 1 to the eigenvalue count, e.g. "1,10,1" for 10.
        if (sp->sclass == 5) {
            std::fputs("*STEP\n", file);
            std::fputs("*SUBSTRUCTURE GENERATE, TYPE=Z1, OVERWRITE, MASS MATRIX=YES\n", file);
            vis_ABAFwt_WriteBoundary(fwt, file, 5, SPropInt(sp, kRestraint, 0));
            std::fputs("*SELECT EIGENMODES,GENERATE\n", file);
            std::fprintf(file, "1,%d,1\n", SPropInt(sp, kEigen, 0));
            std::fputs("*SUBSTRUCTURE MATRIX OUTPUT, STIFFNESS=YES, MASS=YES\n", file);
            std::fputs("*END STEP\n", file);
        }
    }
}

// What the deck cannot hold, found before anything is written: an analysis type without
// element types, a step with more load cases than the analysis program takes.
bool Refused(vis_ABAFwt* fwt, int analysis)
{
    // Only analysis types 1 and 2 are written.
    if (analysis != 1 && analysis != 2) {
        fwt->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf(kWrite, SYS_ERROR_OPERATION, "analysis type= %d", analysis);
        return true;
    }
    const int count = SPropCount(fwt->sprop);
    for (int index = 1; index <= count; ++index) {
        vis_SProp* sp = SPropAt(fwt->sprop, index);
        // A missing entry counts as 0 load cases; the first step over the limit stops the write
        // and is named by index in the report.
        const int loads = sp ? SPropInt(sp, kNumLoads, 0) : 0;
        if (loads > kMaxLoadCases) {
            fwt->ierr = SYS_ERROR_OPERATION;
            vsy_ErrorReportf(kWrite, SYS_ERROR_OPERATION, "step= %d, load cases= %d", index, loads);
            return true;
        }
    }
    return false;
}

} // namespace

vis_ABAFwt* vis_ABAFwtBegin()
{
    // The memset zeroes every field, so End can run on a half-built object; if either container
    // fails, End frees the other.
    auto* fwt = static_cast<vis_ABAFwt*>(vsy_Malloc(sizeof(vis_ABAFwt)));
    if (!fwt) {
        vsy_ErrorReport("ABAFwt", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    std::memset(fwt, 0, sizeof *fwt);
    fwt->esetnames = vsy_IntDictBegin();
    fwt->psetnames = vsy_HashTableBegin();
    if (!fwt->esetnames || !fwt->psetnames) {
        vis_ABAFwtEnd(fwt);
        vsy_ErrorReport("ABAFwt", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    return fwt;
}

void vis_ABAFwtEnd(vis_ABAFwt* fwt)
{
    if (!fwt)
        return;
    if (fwt->esetnames)
        vsy_IntDictEnd(fwt->esetnames);
    if (fwt->psetnames) {
        // Each value is freed with vsy_Free before the table itself is ended.
        vsy_HashTableVisit(fwt->psetnames, false, [](int, void* value) { vsy_Free(value); });
        vsy_HashTableEnd(fwt->psetnames);
    }
    if (fwt->thickpids)
        vsy_IntHashEnd(fwt->thickpids);
    // Face nodes are released here as well as at the end of each write.
    vis_ABAFwt_FreeFaceNodes(fwt);
    vsy_ObjectEnd(fwt);
}

void vis_ABAFwtWriteModel(vis_ABAFwt* fwt, vis_Model* model, const char* path)
{
    // A null model sets the error before any file is opened.
    if (!model) {
        fwt->ierr = SYS_ERROR_NULLOBJECT;
        vsy_ErrorReport(kWrite, SYS_ERROR_NULLOBJECT, "Model");
        return;
    }
    vis_ModelGetList(model, VIS_OBJ_SPROP, &fwt->sprop);
    vis_SProp* first = SPropAt(fwt->sprop, 1);
    // The analysis type comes from the first solution property, defaulting to 1 when there is none
    // or it is unset.
    const int analysis = first ? SPropInt(first, kAnalysis, 1) : 1;
    // Refused runs before the file is opened, so a refused model creates no file.
    if (Refused(fwt, analysis))
        return;

    std::FILE* file = vsy_FileOpen(path, "w");
    if (!file) {
        fwt->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf(kWrite, SYS_ERROR_FILE, "path= %s", path);
        return;
    }
    // The helpers reach the open file through fwt->file, and it is set back to null on each exit
    // after this.
    fwt->file = file;
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &object);
    fwt->gridfun = static_cast<vis_GridFun*>(object);
    object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    fwt->connect = static_cast<vis_Connect*>(object);
    // Nothing can be written without a grid function; the file already opened is closed.
    if (!fwt->gridfun) {
        std::fclose(file);
        fwt->file = nullptr;
        fwt->ierr = SYS_ERROR_NULLOBJECT;
        vsy_ErrorReport(kWrite, SYS_ERROR_NULLOBJECT, "GridFun");
        return;
    }
    fwt->nodeflag = fwt->elemflag = 0;
    vis_GridFunDupIds(fwt->gridfun, &fwt->nodeflag, &fwt->elemflag);
    // Codes 1 and 4 give the node and element counts; with no connectivity both are 0, and the
    // feature scan below then does nothing.
    fwt->numnode = vis_GridFun_Number(fwt->gridfun, 1);
    fwt->numelem = vis_GridFun_Number(fwt->gridfun, 4);
    if (!fwt->connect)
        fwt->numnode = fwt->numelem = 0;
    vis_ModelGetHashTable(model, VIS_OBJ_COORDSYS, &fwt->csys);
    vis_ModelGetHashTable(model, VIS_OBJ_MPROP, &fwt->mprop);
    vis_ModelGetHashTable(model, VIS_OBJ_EPROP, &fwt->eprop);
    vis_ModelGetHashTable(model, VIS_OBJ_ELEMDAT, &fwt->elemdat);
    vis_ModelGetHashTable(model, VIS_OBJ_ICASE, &fwt->icase);
    vis_ModelGetHashTable(model, VIS_OBJ_LCASE, &fwt->lcase);
    vis_ModelGetHashTable(model, VIS_OBJ_RCASE, &fwt->rcase);
    vis_ModelGetHashTable(model, VIS_OBJ_MCASE, &fwt->mcase);
    vis_ModelGetHashTable(model, VIS_OBJ_FPROP, &fwt->tcurve);
    vis_ModelGetHashTable(model, VIS_OBJ_CPAIR, &fwt->cpair);
    vis_ModelGetHashTable(model, VIS_OBJ_NODESETS, &fwt->nodesets);
    vis_ModelGetHashTable(model, VIS_OBJ_ELEMSETS, &fwt->elemsets);
    vis_ModelGetHashTable(model, VIS_OBJ_ENTSETS, &fwt->entsets);
    // thickpids is made only if absent, and it is ended after the steps.
    if (!fwt->thickpids)
        fwt->thickpids = vsy_IntHashBegin();
    if (fwt->thickpids)
        vsy_IntHashDef(fwt->thickpids, 0);

    char version[64] = {};
    vsy_VersionText(version);
    // The version line is a comment: a data line before the first keyword is refused by
    // the analysis program and by the deck reader.
    std::fprintf(file, "** $ %s\n", version);
    std::fputs("*HEADING\n", file);
    if (first)
        Text(file, first, kTitle);
    std::fprintf(file, "** Generated by: %s\n", version);

    vis_ABAFwt_WriteNodes(fwt, file, analysis);
    // Reset before WriteElements, so values from an earlier deck do not carry over.
    fwt->beamorient = 0;
    fwt->distcoup = fwt->kincoup = 0;
    vis_ABAFwt_WriteElements(fwt, file, analysis);
    // Sets are written with the same codes 1 and 4 that gave the counts above.
    vis_ABAFwt_WriteSets(fwt, file, 1);
    vis_ABAFwt_WriteSets(fwt, file, 4);
    vis_ABAFwt_WriteFaceSets(fwt, file);
    vis_ABAFwt_WriteCouplings(fwt, file);
    vis_ABAFwt_WriteSections(fwt, file, analysis);
    vis_ABAFwt_WriteMaterials(fwt, file);
    vis_ABAFwt_WriteContactPairs(fwt, file, analysis);
    // Constraints only when the first property's MPC value is nonzero; initial conditions are
    // always called, with 0 when there is no property.
    const int mpc = first ? SPropInt(first, kMpc, 0) : 0;
    if (mpc != 0)
        vis_ABAFwt_WriteConstraints(fwt, file, mpc);
    vis_ABAFwt_WriteInitialConditions(fwt, file, first ? SPropInt(first, kInitial, 0) : 0);

    Features f;
    // Features record each kind found among the element feature associations.
    for (int e = 1; e <= fwt->numelem; ++e) {
        const int feature = ElemAssoc(fwt, kFeature, e);
        f.solid |= feature == kSolid;
        f.shell |= feature == kShell;
        f.beam |= feature == kBeam;
        f.truss |= feature == kTruss;
    }
    // Steps only when the model has a solution-property list.
    if (fwt->sprop)
        WriteSteps(fwt, file, model, analysis, f);
    if (fwt->thickpids) {
        vsy_IntHashEnd(fwt->thickpids);
        fwt->thickpids = nullptr;
    }
    vis_ABAFwt_FreeFaceNodes(fwt);
    // The stream's error state is read before fclose, since a closed stream can no longer be
    // asked. A write error or a failed close each report a file error.
    const bool failed = std::ferror(file) != 0;
    const bool closed = std::fclose(file) == 0;
    fwt->file = nullptr;
    if (failed || !closed) {
        fwt->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf(kWrite, SYS_ERROR_FILE, "path= %s", path);
    }
}

// ------------------------------------------------------------------ numbers

void vis_ABAFwt_WriteReal(std::FILE* file, int sep, double value, int ending)
{
    // sep puts ", " before the value; ending 1 ends the line, 2 ends it with a trailing comma, and
    // 0 leaves it open.
    char text[40] = {};
    vis_FormatReal(value, 16, 1, 1, text);
    if (sep)
        std::fputs(", ", file);
    std::fputs(text, file);
    if (ending == 1)
        std::fputs("\n", file);
    else if (ending == 2)
        std::fputs(",\n", file);
}

void vis_ABAFwt_WriteReals(std::FILE* file, int sep, int count, const double* values, int ending)
{
    // Only the first value takes the caller's sep and only the last takes the ending: three values
    // with sep 0 and ending 1 give "a, b, c" and a newline.
    for (int k = 0; k < count; ++k)
        vis_ABAFwt_WriteReal(file, k == 0 ? sep : 1, values[k], k == count - 1 ? ending : 0);
}

void vis_ABAFwt_WriteEmptyField(std::FILE* file, int sep, int ending)
{
    // Ending 2 gives ",\n"; any other ending, 0 included, gives "\n".
    if (sep)
        std::fputs(", ", file);
    std::fputs(ending == 2 ? ",\n" : "\n", file);
}

void vis_ABAFwt_WriteParamReal(std::FILE* file, const char* name, double value)
{
    char text[40] = {};
    // Appends ", name=value" to a keyword line already started.
    vis_FormatReal(value, 16, 1, 1, text);
    std::fprintf(file, ", %s=%s", name, text);
}

void vis_ABAFwt_WriteOutputRequest(std::FILE* file, int count, const int* codes, const char* header,
                                   const int* flags, const char* const* names)
{
    // Writes nothing, not even the header, when no listed code is flagged; otherwise it writes the
    // flagged names comma-separated on one line. Codes {1, 3} with only 3 flagged give the header,
    // then "RF".
    bool any = false;
    for (int k = 0; k < count; ++k)
        any |= flags[codes[k]] != 0;
    if (!any)
        return;
    std::fprintf(file, "%s\n", header);
    bool firstname = true;
    for (int k = 0; k < count; ++k) {
        if (!flags[codes[k]])
            continue;
        std::fprintf(file, firstname ? "%s" : ", %s", names[k]);
        firstname = false;
    }
    std::fputs("\n", file);
}

void vis_ABAFwt_FormatExp(double value, char text[20])
{
    // text must hold at least 20 characters.
    vis_FormatRealExp(value, 16, 2, 1, 0, text);
}
