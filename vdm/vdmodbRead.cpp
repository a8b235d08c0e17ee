// The dataset read of an output database: one dataset of the directory the open built, into the
// caller's buffer. The model datasets are served from the kit objects the open made; the
// parameters, element system vectors, step vectors, section and layer lists, history values
// and entity ids by the read itself; the field-output kinds, whose values live in the
// database's frames, by vdmodbFields after the offsets or the column selection are prepared.
#include <cstdint>
#include <cstring>
#include <vector>

#include "kit/containers/vsy_CVect.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/containers/vsy_PropSet.h"
#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/formats/abaqus/vdm_ABAVar.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/formatutil/vdm_ElemData.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/elements/results/vdm_DatasetName.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/system/vsy_Error.h"
#include "platform/odbapi/odbApi.h"
#include "vdm/vdmodb.h"
#include "vdm/vdmodbFields.h"
#include "vdm/vdmodbResults.h"
#include "vdm/vdmodbState.h"

namespace {

const char* const kRead = "vdm_ABALibReadDataset";

// Dataset kinds (the variable record's, or the identifier of a dataset without one); those
// of the result directory are its own (vdmodbResults.h).
enum {
    kParamInt = 1012,
    kParamText = 1013,
    kSystemVectors = 1018,
    kElemResult = VDM_ODB_KIND_ELEM,
    kElemNodeResult = VDM_ODB_KIND_ELEMNODE,
    kIntPointResult = VDM_ODB_KIND_INTPOINT,
    kNodeResult = VDM_ODB_KIND_NODE,
    kElemHistory = VDM_ODB_KIND_ELEMHISTORY,
    kNodeHistory = VDM_ODB_KIND_NODEHISTORY,
    kElemHistoryIds = 2101,
    kNodeHistoryIds = 3101,
    kModelHistory = VDM_ODB_KIND_MODELHISTORY,
    kHistoryTimes = VDM_ODB_KIND_HISTORYTIMES,
    kStepVector = 5102,
    kSections = 5105,
    kLayers = 5106,
    kEdgeIdPairs = 5114,
    kFaceIdPairs = 5115,
    kRotElem = VDM_ODB_KIND_ROTELEM,
    kRotElemNode = VDM_ODB_KIND_ROTELEMNODE,
    kRotIntPoint = VDM_ODB_KIND_ROTINTPOINT,
    kFaceResult = VDM_ODB_KIND_FACE,
    kEdgeResult = VDM_ODB_KIND_EDGE,
    kStatus = VDM_ODB_KIND_WHOLEELEM
};

enum { kComplexRealImaginary = 5 };

int Fail(vdm_ABALib* lib, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(kRead, code, detail);
    return code;
}

bool IsFieldKind(int kind)
{
    switch (kind) {
    case kElemResult:
    case kElemNodeResult:
    case kIntPointResult:
    case kNodeResult:
    case kRotElem:
    case kRotElemNode:
    case kRotIntPoint:
    case kFaceResult:
    case kEdgeResult:
    case kStatus:
        return true;
    default:
        return false;
    }
}

// Whether the undefined-values mode starts the buffer at the undefined marker: the history
// values and the face and edge values always, the other field kinds in a whole read.
bool StartsUndefined(int kind, bool whole)
{
    switch (kind) {
    case kElemHistory:
    case kNodeHistory:
    case kModelHistory:
    case kHistoryTimes:
    case kFaceResult:
    case kEdgeResult:
        return true;
    default:
        return whole && IsFieldKind(kind);
    }
}

void* Named(vsy_Dictionary* dict, const char* name)
{
    void* object = nullptr;
    if (dict)
        vsy_DictionaryLookup(dict, name, &object);
    return object;
}

// 1012: counts, dimension, freedoms, analysis codes and the format.
void ParamInts(vdm_ABALib* lib, vdm_odbState* st, int* values, std::int64_t length)
{
    if (length < 14)
        return;
    int dimension = 3;
    vis_ConnectDimension(lib->connect, &dimension);
    values[0] = lib->numnodes;
    values[1] = lib->numelems;
    values[2] = dimension;
    values[3] = lib->numdof;
    values[8] = lib->analysistype;
    values[9] = lib->solutiontype;
    values[10] = st->nonlinear;
    values[11] = lib->twodform;
    values[13] = VDM_ABALIB_ODB;
}

// 1013: title, program, version word, time and date of the job's creation.
void ParamTexts(vdm_ABALib* lib, vdm_odbState* st, void* data, std::int64_t length)
{
    char time[81], date[81];
    const odb_Odb* odb = static_cast<const odb_Odb*>(lib->odb);
    vdm_odb_CreationTime(odb ? odb->jobData().creationTime().cStr() : "", time, date);
    vdm_UtilModelTexts(data, length, lib->title, st->program, st->version, time, date);
}

// The running slots of values written one after the other; nothing beyond the length.
struct Slots
{
    float* out;
    std::int64_t length;
    std::int64_t at = 0;
    void put(std::int64_t slot, float value)
    {
        if (slot >= 0 && slot < length)
            out[slot] = value;
    }
};

// The dependent values of a curve, point after point: the curve's values of a point at the
// running slot, which then grows by the step.
void CurveValues(vis_TCurve* curve, Slots& slots, std::int64_t step)
{
    int n = 0, type = 0, nval = 0;
    vis_TCurveNumPts(curve, &n);
    vis_TCurveInq(curve, &type, &nval);
    if (nval < 1)
        return;
    std::vector<float> y(static_cast<std::size_t>(nval));
    for (int i = 1; i <= n && slots.at < slots.length; ++i) {
        vis_TCurveDep(curve, 1, &i, y.data());
        for (int c = 0; c < nval && c < step; ++c)
            slots.put(slots.at + c, y[static_cast<std::size_t>(c)]);
        slots.at += step;
    }
}

// 2100, 3100, 5100: the history values of the step's record under the dataset's name.
void HistoryValues(vdm_odbState* st, int kind, int step, const char* name, int rows, int complex, float* out,
                   std::int64_t length)
{
    void* object = nullptr;
    vsy_HashTableLookup(st->history, step, &object);
    if (!object)
        return;
    vsy_PropSet* record = static_cast<vsy_PropSet*>(object);
    const char* group = kind == kElemHistory ? "Elem" : kind == kNodeHistory ? "Node" : "Model";
    vsy_PropSet* entry = static_cast<vsy_PropSet*>(Named(static_cast<vsy_Dictionary*>(vdm_odb_PropObject(record, group)), name));
    if (!entry)
        return;
    Slots slots{out, length};
    const std::int64_t stride = complex == kComplexRealImaginary ? 2 * static_cast<std::int64_t>(rows) : rows;
    if (kind == kModelHistory) {
        if (vis_TCurve* curve = static_cast<vis_TCurve*>(vdm_odb_PropObject(entry, "data")))
            CurveValues(curve, slots, stride);
        return;
    }
    vsy_HashTable* curves = static_cast<vsy_HashTable*>(vdm_odb_PropObject(entry, "hash"));
    if (!curves)
        return;
    int key = 0;
    void* curve = nullptr;
    vsy_HashTableInitIter(curves);
    for (vsy_HashTableNextIter(curves, &key, &curve); curve; vsy_HashTableNextIter(curves, &key, &curve))
        CurveValues(static_cast<vis_TCurve*>(curve), slots, stride);
}

// 5101: the abscissae of the step's time curve under the dataset's name.
void HistoryTimes(vdm_odbState* st, int step, const char* name, float* out, std::int64_t length)
{
    void* object = nullptr;
    vsy_HashTableLookup(st->history, step, &object);
    if (!object)
        return;
    vsy_Dictionary* times = static_cast<vsy_Dictionary*>(vdm_odb_PropObject(static_cast<vsy_PropSet*>(object), "Time"));
    vis_TCurve* curve = static_cast<vis_TCurve*>(Named(times, name));
    if (!curve)
        return;
    int n = 0;
    vis_TCurveNumPts(curve, &n);
    for (int i = 1; i <= n && i <= length; ++i)
        vis_TCurveIndep(curve, 1, &i, &out[i - 1]);
}

// 2101, 3101: the ids of the index translation of the dataset's name; 5114, 5115: (id,
// entity number) pairs of its entities.
void EntityIds(vdm_odbState* st, int kind, const char* name, int entities, int* out, std::int64_t length)
{
    vis_IdTran* ids = static_cast<vis_IdTran*>(Named(st->indexlinks, name));
    if (!ids)
        return;
    if (kind == kElemHistoryIds || kind == kNodeHistoryIds) {
        for (std::int64_t i = 1; i <= length; ++i)
            vis_IdTranGetId(ids, static_cast<int>(i), &out[i - 1]);
        return;
    }
    for (int i = 1; i <= entities && 2 * static_cast<std::int64_t>(i) <= length; ++i) {
        vis_IdTranGetId(ids, i, &out[2 * i - 2]);
        vis_IdTranGetEnt(ids, i, &out[2 * i - 1]);
    }
}

// 5102: the step vector of the dataset's name.
void StepVector(vdm_odbState* st, const char* name, int* out, std::int64_t length)
{
    vsy_IntVec* steps = static_cast<vsy_IntVec*>(Named(st->stepvectors, name));
    if (!steps)
        return;
    for (std::int64_t i = 1; i <= length; ++i)
        vsy_IntVecGet(steps, static_cast<int>(i), &out[i - 1]);
}

// 5105, 5106: the section words or layer lists of the elements, whole or of the columns asked
// for (the column offsets then say where each element's run starts).
int SectionsOrLayers(vdm_ABALib* lib, vdm_odbState* st, int kind, const char* name, int ncols, const int* cols,
                     int* out, std::int64_t length, std::int64_t* count)
{
    int* offsets = nullptr;
    if (ncols > 0) {
        // The values of the columns asked for, which must fit the dataset's buffer.
        std::int64_t values = ncols;
        vsy_CVect* rows = kind == kLayers ? static_cast<vsy_CVect*>(Named(st->laylinks, name)) : nullptr;
        if (rows) {
            values = 0;
            for (int c = 0; c < ncols; ++c) {
                int n = 0;
                if (cols[c] >= 1 && cols[c] <= lib->numelems)
                    vsy_CVectNum(rows, cols[c], &n);
                values += n;
            }
        }
        if (values > length) {
            lib->ierr = SYS_ERROR_VALUE;
            vsy_ErrorReportf(kRead, SYS_ERROR_VALUE, "Columns of %lld values, more than the dataset's %lld",
                             static_cast<long long>(values), static_cast<long long>(length));
            return SYS_ERROR_VALUE;
        }
        length = values;
        offsets = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(ncols) + 1, sizeof(int)));
        if (!offsets)
            return Fail(lib, SYS_ERROR_MEMORY, "Column offsets");
    }
    const int code = kind == kSections ? vdm_DatasetReadIdTran(st->sectlinks, name, lib->numelems, ncols, cols, out,
                                                                offsets, length)
                                       : vdm_DatasetReadCVect(st->laylinks, name, lib->numelems, ncols, cols, out,
                                                              offsets, length);
    if (code == 0 && offsets && count) {
        for (int k = 0; k <= ncols; ++k)
            count[k] = offsets[k];
    }
    vsy_Free(offsets);
    if (code != 0)
        lib->ierr = code;
    return code;
}

// The field-output kinds: the dataset's links, the offsets of a whole read or the column
// selection, the buffer's fill, then the values of the record's frame.
void FieldValues(vdm_ABALib* lib, vdm_odbState* st, vdm_Dataset* dataset, vdm_ABAVar* var, int kind, int id,
                 void* data, std::int64_t length, int datatype, int complex, int ncols, const int* cols,
                 std::int64_t* count)
{
    char text[VDM_ATTRIBUTE_VALUE];
    vis_IdTran* link = nullptr;
    if (vdm_odb_AttText(dataset, "Link.Index", text))
        link = static_cast<vis_IdTran*>(Named(st->indexlinks, text));
    vis_IdTran* sections = nullptr;
    vis_Group* sectgroup = nullptr;
    if (var->i5 == -4 && vdm_odb_AttText(dataset, "Link.Section", text)) {
        sections = static_cast<vis_IdTran*>(Named(st->sectlinks, text));
        sectgroup = static_cast<vis_Group*>(Named(st->sectgroups, text));
    }
    int enttype = 0, subtype = 0;
    vdm_DatasetGetEntType(dataset, &enttype, &subtype);

    // A displacement read by columns of a model with a display body is read whole: the motion
    // of the bodies needs every node.
    if (ncols > 0 && id == 1) {
        for (int p = 0; p < st->numparts; ++p) {
            if (st->parts[p].displaybody == 1)
                ncols = 0;
        }
    }
    const bool whole = ncols == 0;
    if (!whole) {
        for (int k = 0; k < ncols; ++k)
            count[k] = -1;
        count[ncols] = 0;
        if ((enttype == 1 || enttype == 4) && !vdm_odb_ColumnSets(lib, enttype, ncols, cols, link))
            return;
        if (lib->ierr)
            return;
    } else if (enttype == 4) {
        if (!st->offsets)
            st->offsets = vis_IdTranBegin();
        if (!st->offsets) {
            Fail(lib, SYS_ERROR_MEMORY, "Offset table");
            return;
        }
        int entities = lib->numelems;
        if (link)
            vis_IdTranCount(link, 0, &entities);
        vis_IdTranClear(st->offsets);
        vis_IdTranDef(st->offsets, entities);
        const int per = subtype == 1 ? 2 : subtype == 12 ? 3 : 0;
        int rows = 0, n = 0;
        char name[VDM_DATASETNAME_MAX];
        std::int64_t len = 0;
        vdm_DatasetInq(dataset, name, &len, &rows, &n, &n);
        vdm_ElemDataOffsets(sections, link, entities, per, lib->connect, rows, st->offsets);
    }
    const bool undefined = lib->mode1 != 0 && StartsUndefined(kind, whole);
    vdm_UtilFillData(data, length, datatype, undefined ? 1 : 0);
    const std::int64_t reals = datatype == SYS_COMPLEX || datatype == SYS_DOUBLECOMPLEX ? 2 * length : length;
    vdm_odb_ReadFieldValues(lib, dataset, var, kind, data, reals, ncols, count, link, sections, sectgroup, complex,
                            undefined ? 1 : 0);
}

} // namespace

void vdm_odbReadDataset(vdm_ABALib* lib, int index, void* data, int ncols, const int* cols, std::int64_t* count)
{
    vdm_odbState* st = vdm_odb_State(lib);
    if (!st || !lib->odb) {
        Fail(lib, SYS_ERROR_OPERATION, "No output database open");
        return;
    }
    if (ncols < 0 || (ncols > 0 && !cols)) {
        lib->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(kRead, SYS_ERROR_VALUE, "ncols= %d", ncols);
        return;
    }
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(lib->library, index, &dataset);
    if (!dataset) {
        vsy_ObjectError(lib->library);
        lib->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(kRead, SYS_ERROR_VALUE, "idst= %d", index);
        return;
    }
    char name[256] = "";
    std::int64_t length = 0;
    int rows = 0, entities = 0, datatype = 0;
    vdm_DatasetInq(dataset, name, &length, &rows, &entities, &datatype);
    void* pointer = nullptr;
    vdm_DatasetGetUserPtr(dataset, &pointer);
    vdm_ABAVar* var = static_cast<vdm_ABAVar*>(pointer);
    int id = 0, first = 0, second = 0, third = 0;
    vdm_DatasetGetId(dataset, &id);
    vdm_DatasetGetIndices(dataset, &first, &second, &third);
    int complex = 0;
    vdm_DatasetGetComplex(dataset, &complex);
    if (count && ncols > 0) {
        count[0] = -2;
        count[ncols] = 0;
    }
    const int kind = var ? var->i4 : id;
    const int step = var ? var->i1 : 0;
    if (lib->ierr != 0)
        return;
    if (var && IsFieldKind(kind)) {
        FieldValues(lib, st, dataset, var, kind, id, data, length, datatype, complex, ncols, cols, count);
        return;
    }

    vdm_UtilFillData(data, length, datatype, lib->mode1 != 0 && StartsUndefined(kind, ncols == 0) ? 1 : 0);
    int served = 0;
    if (const int code = vdm_DatasetReadModel(lib->connect, st->systems, st->nodesets, st->elemsets, st->entsets,
                                              st->mprops, st->eprops, st->tcurves, nullptr, nullptr, nullptr, nullptr,
                                              st->asurfs, nullptr, nullptr, lib->gprop, nullptr, id, first,
                                              (lib->options & VDM_ODB_OPT_COORDDOUBLE) ? 1 : 0, data, length,
                                              &served)) {
        lib->ierr = code;
        return;
    }
    if (served)
        return;

    switch (kind) {
    case kParamInt:
        ParamInts(lib, st, static_cast<int*>(data), length);
        return;
    case kParamText:
        ParamTexts(lib, st, data, length);
        return;
    case kSystemVectors:
        if (const int code = vdm_DatasetReadElemDat(st->elemdat, VDM_ODB_ELEMDAT_BEAMVECTORS, 0,
                                                    static_cast<float*>(data), nullptr, length))
            lib->ierr = code;
        return;
    case kStepVector:
        StepVector(st, name, static_cast<int*>(data), length);
        return;
    case kSections:
    case kLayers:
        SectionsOrLayers(lib, st, kind, name, ncols, cols, static_cast<int*>(data), length, count);
        return;
    case kElemHistory:
    case kNodeHistory:
    case kModelHistory:
        // Complex data types hold two floats per value.
        HistoryValues(st, kind, step, name, rows, complex, static_cast<float*>(data),
                      datatype == SYS_COMPLEX || datatype == SYS_DOUBLECOMPLEX ? 2 * length : length);
        return;
    case kHistoryTimes:
        HistoryTimes(st, step, name, static_cast<float*>(data), length);
        return;
    case kElemHistoryIds:
    case kNodeHistoryIds:
    case kEdgeIdPairs:
    case kFaceIdPairs:
        EntityIds(st, kind, name, entities, static_cast<int*>(data), length);
        return;
    default:
        return;
    }
}
