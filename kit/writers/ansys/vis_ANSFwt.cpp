// The ANSYS input writer's object, the file's order and header, and the solution steps.
#include "kit/writers/ansys/vis_ANSFwt.h"

#include <cstring>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/system/vis_Format.h"
#include "kit/system/vsy_Clock.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"

namespace {

// Routine name under which every failure of the model write is reported.
const char* const kWrite = "vis_ANSFwtWriteModel";

// Entry at a 1-based index of the solution property list; stays nullptr when vsy_ListGet writes
// nothing, which is how the callers skip gaps in the list.
vis_SProp* Step(vsy_List* list, int index)
{
    void* entry = nullptr;
    vsy_ListGet(list, index, &entry);
    return static_cast<vis_SProp*>(entry);
}

// Reads the value only when the property's flag for the type is set; an unset type gives the
// fallback without querying the value.
int Integer(vis_SProp* sp, int type, int fallback = 0)
{
    int flag = 0;
    vis_SPropValueFlag(sp, type, &flag);
    if (flag == 0)
        return fallback;
    int value = fallback;
    vis_SPropValueInteger(sp, type, &value);
    return value;
}

// The integers of a list-valued type (count given by another type).
std::vector<int> Integers(vis_SProp* sp, int type, int count)
{
    // Sized one entry past the count, so the buffer handed to the property is never empty; a zero
    // or negative count is treated as 0, and the resize below drops the spare entry.
    std::vector<int> values(static_cast<std::size_t>(count > 0 ? count : 0) + 1, 0);
    int flag = 0;
    vis_SPropValueFlag(sp, type, &flag);
    // The whole list is read in one call, and only when the type is set and the count is positive;
    // otherwise every entry stays 0.
    if (flag != 0 && count > 0)
        vis_SPropValueInteger(sp, type, values.data());
    values.resize(static_cast<std::size_t>(count > 0 ? count : 0));
    return values;
}

// Returns false and leaves *value untouched when the type is unset, so a caller's preset value
// acts as the default.
bool Double(vis_SProp* sp, int type, double* value)
{
    int flag = 0;
    vis_SPropValueFlag(sp, type, &flag);
    if (flag == 0)
        return false;
    vis_SPropValueDouble(sp, type, value);
    return true;
}

// "%16.9E" of a set double, empty otherwise.
void DoubleText(vis_SProp* sp, int type, char* text, std::size_t size)
{
    double value = 0.0;
    // Cleared first so an unset value gives an empty field, e.g. "MODOPT,LANB,10,,,,ON" when
    // neither value 11 nor 12 is set.
    text[0] = '\0';
    if (Double(sp, type, &value))
        std::snprintf(text, size, "%16.9E", value);
}

// Output requests of one step: the types of list 31 (count in 30) map to OUTRES lines, and any
// type other than 1, 15, 3, 81, 4 or 5 adds a single OUTRES,MISC after the loop; list 33 (count in
// 32) maps to OUTPR, where every other type collapses into one OUTPR,ESOL.
void Outputs(vis_ANSFwt* fwt, vis_SProp* sp)
{
    std::FILE* f = fwt->file;
    bool misc = false;
    for (int type : Integers(sp, 31, Integer(sp, 30))) {
        switch (type) {
        case 1:
        case 15:
            std::fputs("OUTRES,NSOL,ALL\n", f);
            break;
        case 3:
        case 81:
            std::fputs("OUTRES,RSOL,ALL\n", f);
            break;
        case 4:
            std::fputs("OUTRES,V,ALL\n", f);
            break;
        case 5:
            std::fputs("OUTRES,A,ALL\n", f);
            break;
        case 6:
            std::fputs("OUTRES,FFLUX,ALL\n", f);
            break;
        case 30:
            std::fputs("OUTRES,EPEL,ALL\nOUTRES,EPTH,ALL\nOUTRES,EPCR,ALL\nOUTRES,EPPL,ALL\n", f);
            break;
        case 35:
            std::fputs("OUTRES,STRS,ALL\n", f);
            break;
        case 70:
            std::fputs("OUTRES,FGRAD,ALL\n", f);
            break;
        default:
            break;
        }
        // Types 6, 30, 35 and 70 write their own line and also request MISC; a type the switch
        // does not know writes nothing but still requests MISC.
        if (type != 1 && type != 15 && type != 3 && type != 81 && type != 4 && type != 5)
            misc = true;
    }
    if (misc)
        std::fputs("OUTRES,MISC,ALL\n", f);
    bool esol = false;
    for (int type : Integers(sp, 33, Integer(sp, 32))) {
        if (type == 1 || type == 15)
            std::fputs("OUTPR,NSOL,ALL\n", f);
        else if (type == 3 || type == 81)
            std::fputs("OUTPR,RSOL,ALL\n", f);
        else if (type == 4)
            std::fputs("OUTPR,V,ALL\n", f);
        else if (type == 5)
            std::fputs("OUTPR,A,ALL\n", f);
        else
            esol = true;
    }
    if (esol)
        std::fputs("OUTPR,ESOL,ALL\n", f);
}

// One block per present solution property in index order. lastic, lastrc and lastmc hold the
// initial-condition, restraint and constraint-equation cases in force, so a case repeated by
// consecutive steps is written once and a change deletes the old one first; a step whose case is 0
// leaves the previous one in force.
void WriteSteps(vis_ANSFwt* fwt, int discipline)
{
    std::FILE* f = fwt->file;
    std::fputs("C***       Solution Steps\n", f);
    int max = 0;
    vsy_ListMaxIndex(fwt->sprop, &max);
    int lastic = 0, lastrc = 0, lastmc = 0;
    bool first = true;
    for (int s = 1; s <= max; ++s) {
        vis_SProp* sp = Step(fwt->sprop, s);
        if (!sp)
            continue;
        if (fwt->solve)
            std::fputs("/SOLUTION\n", f);
        const int sclass = sp->sclass;
        char a[32], b[32];
        switch (sclass) {
        // A static step whose next present step (gaps skipped) is a buckling step turns on
        // prestress, since the buckling analysis uses the stress state of the static solution.
        case 1: {
            std::fprintf(f, "ANTYPE,%s\n", "STATIC");
            vis_SProp* next = nullptr;
            for (int n = s + 1; n <= max && !next; ++n)
                next = Step(fwt->sprop, n);
            if (next && next->sclass == 3)
                std::fputs("PSTRES,ON\n", f);
            break;
        }
        case 2:
            std::fprintf(f, "ANTYPE,%s\n", "MODAL");
            // Values 11 and 12 fill the frequency fields, blank when unset; value 1 gives the
            // count for both MODOPT and MXPAND, 0 when unset.
            DoubleText(sp, 11, a, sizeof a);
            DoubleText(sp, 12, b, sizeof b);
            std::fprintf(f, "MODOPT,LANB,%d,%s,%s,,ON\n", Integer(sp, 1), a, b);
            std::fprintf(f, "MXPAND,%d,,,YES\n", Integer(sp, 1));
            break;
        case 3:
            std::fprintf(f, "ANTYPE,%s\n", "BUCKLE");
            DoubleText(sp, 13, a, sizeof a);
            DoubleText(sp, 12, b, sizeof b);
            std::fprintf(f, "BUCOPT,SUBSP,%d,%s,%s\n", Integer(sp, 1), a, b);
            std::fprintf(f, "MXPAND,%d,,,YES\n", Integer(sp, 1));
            break;
        case 4:
            std::fprintf(f, "ANTYPE,%s\n", "TRANS");
            break;
        case 5: {
            std::fprintf(f, "ANTYPE,%s\n", "SUBSTR");
            // Count defaults to 1 and the lower value to 0; the upper field is written only when
            // value 12 is set. Example: count 5, 11 unset, 12 = 100 gives "CMSOPT,FIX, 5,
            // 0.000000, 100.000000".
            const int count = Integer(sp, 1, 1);
            double lower = 0.0, upper = 0.0;
            Double(sp, 11, &lower);
            if (Double(sp, 12, &upper))
                std::fprintf(f, "CMSOPT,FIX, %d, %f, %f\n", count, lower, upper);
            else
                std::fprintf(f, "CMSOPT,FIX, %d, %f\n", count, lower);
            break;
        }
        default:
            break;
        }
        const int ic = Integer(sp, 10);
        if (ic != 0 && ic != lastic) {
            if (lastic != 0)
                std::fputs("ICDELE\n", f);
            vis_ANSFwt_WriteIC(fwt, ic);
            lastic = ic;
        }
        const int rc = Integer(sp, 8);
        if (rc != 0 && rc != lastrc) {
            // Old restraints are deleted before the new case is written, so the cases do not
            // accumulate across steps.
            if (lastrc != 0)
                std::fputs("DDELE,ALL,ALL\n", f);
            vis_ANSFwt_WriteRestraints(fwt, rc, sclass, discipline);
            lastrc = rc;
        }
        const int mc = Integer(sp, 18);
        if (mc != 0 && mc != lastmc) {
            if (lastmc != 0)
                std::fputs("CEDELE,ALL,ALL\n", f);
            vis_ANSFwt_WriteCE(fwt, mc);
            lastmc = mc;
        }
        // Only the first load case of the list is written. Unlike the cases above, it is rewritten
        // every step, and from the second present step on all loads are deleted first; first is
        // cleared by every present step, even one without loads.
        const int nload = Integer(sp, 2);
        if (nload != 0) {
            const std::vector<int> loads = Integers(sp, 3, nload > 0 ? nload : 1);
            if (!loads.empty() && loads[0] != 0) {
                if (!first)
                    std::fputs("FDELE,ALL,ALL\nSFEDELE,ALL,ALL,ALL\nBFDELE,ALL,ALL\nBFEDELE,ALL,ALL\nLSCLEAR,INER\n", f);
                vis_ANSFwt_WriteLoads(fwt, loads[0], discipline);
            }
        }
        // Default element results and a reset of all outputs come before the step's own requests,
        // so only those requests stay active.
        std::fputs("ERESX,DEFA\nOUTRES,ALL,NONE\n", f);
        Outputs(fwt, sp);
        if (fwt->solve)
            std::fputs("SOLVE\nFINISH\n", f);
        first = false;
    }
}

} // namespace

// ---------------------------------------------------------------- object

vis_ANSFwt* vis_ANSFwtBegin()
{
    // Zero-filled, so every pointer and count starts null or 0; only the solve flag starts at 1.
    auto* fwt = static_cast<vis_ANSFwt*>(vsy_Malloc(sizeof(vis_ANSFwt)));
    if (!fwt) {
        vsy_ErrorReport("ANSFwt", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    std::memset(fwt, 0, sizeof *fwt);
    fwt->solve = 1;
    return fwt;
}

void vis_ANSFwtEnd(vis_ANSFwt* fwt)
{
    vsy_ObjectEnd(fwt);
}

// Only type 1 is known; any other type leaves the writer unchanged apart from the error code and
// the report.
void vis_ANSFwtSetParami(vis_ANSFwt* fwt, int type, int value)
{
    if (type == 1) {
        fwt->solve = value;
        return;
    }
    fwt->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vis_ANSFwtSetParami", SYS_ERROR_ENUM, "type= %d", type);
}

int vis_ANSFwtError(vis_ANSFwt* fwt)
{
    return vsy_ObjectError(fwt);
}

// ---------------------------------------------------------------- shared helpers

void vis_ANSFwt_PutReal(vis_ANSFwt* fwt, int mode, double value, int newline)
{
    // Mode 2 writes a bare comma for exactly 0.0, leaving that field blank; modes 1 and 2
    // otherwise put the comma before the formatted text.
    if (mode == 2 && value == 0.0) {
        std::fputc(',', fwt->file);
    } else {
        char text[40];
        vis_FormatReal(value, 16, 1, 1, text);
        if (mode != 0)
            std::fputc(',', fwt->file);
        std::fputs(text, fwt->file);
    }
    if (newline)
        std::fputc('\n', fwt->file);
}

void vis_ANSFwt_PutReals(vis_ANSFwt* fwt, int mode, int n, const double* values, int newline)
{
    // The newline goes only after the last value; n of 0 writes nothing, not even a newline.
    for (int k = 0; k < n; ++k)
        vis_ANSFwt_PutReal(fwt, mode, values[k], newline && k == n - 1);
}

int vis_ANSFwt_NodeId(vis_ANSFwt* fwt, int index)
{
    int id = index;
    // Indices outside 1 .. numnode, including every index when there is no connectivity (numnode
    // 0), come back unchanged; inside, the grid function gives the user id, or the index when
    // nodeflag marks repeated ids.
    if (index >= 1 && index <= fwt->numnode)
        vis_GridFunNodeId(fwt->gridfun, fwt->nodeflag, 1, &index, &id);
    return id;
}

int vis_ANSFwt_ElemId(vis_ANSFwt* fwt, int index)
{
    int id = index;
    // Same rule for elements over 1 .. numelem, using elemflag.
    if (index >= 1 && index <= fwt->numelem)
        vis_GridFunElemId(fwt->gridfun, fwt->elemflag, 1, &index, &id);
    return id;
}

int vis_ANSFwt_NodeAssoc(vis_ANSFwt* fwt, int type, int node)
{
    // Preset to 0 so the caller gets 0 when the connectivity leaves the value unwritten.
    int value = 0;
    vis_ConnectNodeAssoc(fwt->connect, type, 1, &node, &value);
    return value;
}

int vis_ANSFwt_ElemAssoc(vis_ANSFwt* fwt, int type, int element)
{
    int value = 0;
    vis_ConnectElemAssoc(fwt->connect, type, 1, &element, &value);
    return value;
}

void vis_ANSFwt_Coords(vis_ANSFwt* fwt, int node, double x[3])
{
    // Zeroed first so a node without coordinates reads as the origin.
    x[0] = x[1] = x[2] = 0.0;
    vis_ConnectCoordsdv(fwt->connect, 1, &node, x);
}

void* vis_ANSFwt_Lookup(vsy_HashTable* table, int key)
{
    void* value = nullptr;
    // A model without the table has a null pointer here, and a null table reads as not found.
    if (table)
        vsy_HashTableLookup(table, key, &value);
    return value;
}

int vis_ANSFwt_SystemAt(vis_ANSFwt* fwt, int id, const double x[3], double cosines[9])
{
    auto* cs = static_cast<vis_CoordSys*>(vis_ANSFwt_Lookup(fwt->csys, id));
    if (!cs)
        return 0;
    // Starts from the identity (entries 0, 4 and 8 are 1), which GlobalToLocal then turns into the
    // system's axes at x.
    for (int k = 0; k < 9; ++k)
        cosines[k] = k % 4 == 0 ? 1.0 : 0.0;
    vis_CoordSysGlobalToLocal(cs, x, cosines);
    return 1;
}

// ---------------------------------------------------------------- the file

void vis_ANSFwtWriteModel(vis_ANSFwt* fwt, vis_Model* model, const char* path)
{
    fwt->file = vsy_FileOpen(path, "w");
    if (!fwt->file) {
        fwt->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf(kWrite, SYS_ERROR_FILE, "path= %s", path);
        return;
    }
    void* object = nullptr;
    if (model)
        vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &object);
    fwt->gridfun = static_cast<vis_GridFun*>(object);
    object = nullptr;
    if (model)
        vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    fwt->connect = static_cast<vis_Connect*>(object);
    // The file is already opened and truncated, so this failure leaves an empty file at the path.
    if (!fwt->gridfun) {
        std::fclose(fwt->file);
        fwt->file = nullptr;
        fwt->ierr = SYS_ERROR_NULLOBJECT;
        vsy_ErrorReport(kWrite, SYS_ERROR_NULLOBJECT, "GridFun");
        return;
    }
    fwt->nodeflag = fwt->elemflag = 0;
    vis_GridFunDupIds(fwt->gridfun, &fwt->nodeflag, &fwt->elemflag);
    fwt->numnode = vis_GridFun_Number(fwt->gridfun, 1);
    fwt->numelem = vis_GridFun_Number(fwt->gridfun, 4);
    // Without a connectivity both counts become 0, so the sections find no nodes or elements and
    // the id lookups pass indices through.
    if (!fwt->connect)
        fwt->numnode = fwt->numelem = 0;
    fwt->nodecount = fwt->numnode;
    fwt->maxnodeid = 0;
    // One entry more than the element count, for 1-based element indices; it lives only for this
    // write and is freed before the close.
    fwt->anstype = static_cast<int*>(vsy_Malloc((static_cast<std::size_t>(fwt->numelem) + 1) * sizeof(int)));
    if (!fwt->anstype) {
        std::fclose(fwt->file);
        fwt->file = nullptr;
        fwt->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(kWrite, SYS_ERROR_MEMORY, "");
        return;
    }
    std::memset(fwt->anstype, 0, (static_cast<std::size_t>(fwt->numelem) + 1) * sizeof(int));
    // Reset before the lookups, so any table the model lacks stays null and its section is skipped
    // below.
    fwt->csys = fwt->mprop = fwt->eprop = fwt->elemdat = fwt->lcase = fwt->rcase = fwt->mcase = fwt->tcurve =
        fwt->icase = fwt->nodesets = fwt->elemsets = nullptr;
    fwt->sprop = nullptr;
    vis_ModelGetHashTable(model, VIS_OBJ_COORDSYS, &fwt->csys);
    vis_ModelGetHashTable(model, VIS_OBJ_MPROP, &fwt->mprop);
    vis_ModelGetHashTable(model, VIS_OBJ_EPROP, &fwt->eprop);
    vis_ModelGetHashTable(model, VIS_OBJ_ELEMDAT, &fwt->elemdat);
    vis_ModelGetHashTable(model, VIS_OBJ_LCASE, &fwt->lcase);
    vis_ModelGetHashTable(model, VIS_OBJ_RCASE, &fwt->rcase);
    vis_ModelGetHashTable(model, VIS_OBJ_MCASE, &fwt->mcase);
    vis_ModelGetHashTable(model, VIS_OBJ_FPROP, &fwt->tcurve);
    vis_ModelGetHashTable(model, VIS_OBJ_ICASE, &fwt->icase);
    vis_ModelGetHashTable(model, VIS_OBJ_NODESETS, &fwt->nodesets);
    vis_ModelGetHashTable(model, VIS_OBJ_ELEMSETS, &fwt->elemsets);
    vis_ModelGetList(model, VIS_OBJ_SPROP, &fwt->sprop);

    vis_SProp* first = nullptr;
    if (fwt->sprop) {
        int max = 0;
        vsy_ListMaxIndex(fwt->sprop, &max);
        for (int s = 1; s <= max && !first; ++s)
            first = Step(fwt->sprop, s);
    }
    // Discipline and titles come from the first present solution property; value 0 unset, or no
    // steps at all, gives 1.
    const int discipline = first ? Integer(first, 0, 1) : 1;

    std::FILE* f = fwt->file;
    char version[64] = {};
    vsy_VersionText(version);
    std::fprintf(f, "/COM, %s\n", version);
    if (fwt->connect && fwt->solve)
        std::fputs("/PREP7\n/NOPR\n", f);
    if (first) {
        char title[VIS_NAME_SIZE + 256] = {};
        vis_SPropValueString(first, 19, title);
        if (title[0] != '\0')
            std::fprintf(f, "/TITLE, ,%s\n", title);
        char subtitle[VIS_NAME_SIZE + 256] = {};
        vis_SPropValueString(first, 20, subtitle);
        if (subtitle[0] != '\0')
            std::fprintf(f, "/STITLE, ,%s\n", subtitle);
    }
    // Nodes come before elements: the nodes section records the highest node id, and orientation
    // nodes get ids above it.
    vis_ANSFwt_WriteNodes(fwt);
    vis_ANSFwt_WriteElements(fwt, discipline);
    if (fwt->eprop)
        vis_ANSFwt_WriteSections(fwt);
    if (fwt->mprop)
        vis_ANSFwt_WriteMaterials(fwt);
    if (fwt->connect && fwt->nodesets) {
        std::fputs("C***       Node sets\n", f);
        vis_ANSFwt_WriteSets(fwt, fwt->nodesets, 1);
    }
    if (fwt->connect && fwt->elemsets) {
        std::fputs("C***       Element sets\n", f);
        vis_ANSFwt_WriteSets(fwt, fwt->elemsets, 0);
    }
    if (fwt->sprop)
        WriteSteps(fwt, discipline);

    vsy_Free(fwt->anstype);
    fwt->anstype = nullptr;
    // The error state is read before fclose, since the stream cannot be queried after closing; a
    // write error or a failed close both report SYS_ERROR_FILE.
    const bool failed = std::ferror(f) != 0;
    const bool closed = std::fclose(f) == 0;
    fwt->file = nullptr;
    if (failed || !closed) {
        fwt->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf(kWrite, SYS_ERROR_FILE, "path= %s", path);
    }
}
