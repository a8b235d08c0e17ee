// The model datasets of a read deck: defined once the reading succeeded, filled from the
// model's objects when read.
#include <algorithm>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/formats/abaqus/deck/vdm_ABAFilKeyword.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/state/vis_State.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Registers the model datasets of a read deck in its library and later fills one of them on
// request. vdm_ABAFil_DefineDatasets names the parts first, then defines coordinate systems, the
// node and element model with flags taken from the deck's options, and the sets, dropping those
// marked INTERNAL unless they are kept. It then defines the properties, curves and surfaces, and
// the cases in ascending number. vdm_ABAFil_ReadModelDataset looks a dataset up by index, so it
// can only be used after the datasets are defined. It lets vdm_DatasetReadModel fill the buffer
// from the model's objects, and fills the parameters, texts, element systems and thickness itself
// when that reader serves nothing. Failures are stored in fil->ierr and reported.
const char* const kRead = "vdm_ABAFilReadDataset";

// Identifiers the library fills itself.
enum {
    kParameters = 1012,  // "PARAMETER.INT.T"
    kTexts = 1013,       // "PARAMETER.HOL.T"
    kElemSystems = 1018, // "ERS.VEC.E"
    kThickness = 1050,   // "THICKNESS.EL"
    kOrientations = 1061 // "EMT.VEC.E"
};
enum { kElemSetId = 1019, kNodeSetId = 1021 };
enum { kLocalSystemKind = 28, kOrientationKind = 29 };
enum { kShellClass = 2 };

// Stores the code in fil->ierr and reports it, then returns it so that a caller can write "return
// Stop(...)".
int Stop(vdm_ABAFil* fil, const char* name, int code, const char* detail)
{
    fil->ierr = code;
    vsy_ErrorReport(name, code, detail);
    return code;
}

// Kit parts: each element property names the part of its number, and every element lies
// in the part of its property (without the part-ids option); with it, a model that has no
// parts is one part "PART-1-1".
int DefineParts(vdm_ABAFil* fil)
{
    vis_Connect* c = fil->connect;
    const int n = fil->numelems;
    // With part ids, parts the connection already holds are kept. Otherwise element and node 1..n
    // all go into part 1.
    if (fil->partids) {
        int parts = 0;
        vis_ConnectNumPart(c, &parts);
        if (parts > 0)
            return 0;
        vis_ConnectSetPartName(c, 1, "PART-1-1");
        for (int e = 1; e <= n; ++e)
            vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, e, 1);
        for (int v = 1; v <= fil->numnodes; ++v)
            vis_ConnectSetNodeAssoc(c, VIS_ASSOC_PART, v, 1);
    } else {
        // Each numbered name in the part table becomes the name of the part of that number.
        vsy_HashTableInitIterOrder(fil->partnames);
        for (;;) {
            int number = 0;
            void* text = nullptr;
            vsy_HashTableNextIter(fil->partnames, &number, &text);
            if (!text)
                break;
            vis_ConnectSetPartName(c, number, static_cast<const char*>(text));
        }
        // Each element's property number is copied as its part number, so an element with property
        // 3 lies in part 3. With no elements there is nothing to copy.
        if (n > 0) {
            int* values = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
            if (!values)
                return Stop(fil, "vdm_ABAFilOpen", SYS_ERROR_MEMORY, "Parts");
            vis_ConnectElemAssocArray(c, VIS_ASSOC_PROPERTY, values);
            vis_ConnectSetElemAssocArray(c, VIS_ASSOC_PART, n, values);
            vsy_Free(values);
        }
    }
    // Picks up any error left by the association and name calls above.
    if (const int code = vis_ConnectError(c)) {
        fil->ierr = code;
        return code;
    }
    return 0;
}

// A set counts as INTERNAL when its user integer is 1.
bool Internal(void* set)
{
    int flag = 0;
    vis_IdTranGetUserInt(static_cast<vis_IdTran*>(set), &flag);
    return flag == 1;
}

// Removes the names of the dictionary whose values are among the sets (sorted).
bool ForgetNames(vsy_Dictionary* names, void** sets, int count)
{
    // Names are copied during the visit and removed only after it, so the dictionary is not
    // changed while it is being visited. The buffer has at least one slot, even for an empty
    // dictionary.
    int held = 0;
    vsy_DictionaryCount(names, &held);
    char** dropped = static_cast<char**>(vsy_MallocArray(std::max(held, 1), sizeof(char*)));
    if (!dropped)
        return false;
    int ndropped = 0;
    bool failed = false;
    vsy_DictionaryVisit(names, [&](const char* name, void* set) {
        // The binary search needs the sets sorted by pointer, which the caller does. After a copy
        // fails, no further names are collected, but those already copied are still removed.
        if (set && !failed && ndropped < held && std::binary_search(sets, sets + count, set)) {
            if (!(dropped[ndropped] = vsy_StringDup(name)))
                failed = true;
            else
                ++ndropped;
        }
    });
    for (int k = 0; k < ndropped; ++k) {
        vsy_DictionaryRemove(names, dropped[k]);
        vsy_Free(dropped[k]);
    }
    vsy_Free(dropped);
    return !failed;
}

// Removes the sets marked INTERNAL from the table of a kind and from the dictionaries that
// name them (null for none), and ends them.
int DropInternal(vdm_ABAFil* fil, vsy_HashTable* numbers, vsy_Dictionary* names, vsy_Dictionary* others)
{
    // An empty table has nothing to drop.
    int count = 0;
    vsy_HashTableCount(numbers, &count);
    if (count == 0)
        return 0;
    int* keys = static_cast<int*>(vsy_MallocArray(count, sizeof(int)));
    void** sets = static_cast<void**>(vsy_MallocArray(count, sizeof(void*)));
    if (!keys || !sets) {
        vsy_Free(keys);
        vsy_Free(sets);
        return Stop(fil, "vdm_ABAFilOpen", SYS_ERROR_MEMORY, "Sets");
    }
    int nkeys = 0;
    // Collects the key and the set of each INTERNAL set. The pair at the same position describes
    // the same set.
    vsy_HashTableVisit(numbers, false, [&](int key, void* set) {
        if (Internal(set) && nkeys < count) {
            keys[nkeys] = key;
            sets[nkeys++] = set;
        }
    });
    // Only the pointers are sorted, for ForgetNames. The keys stay in visit order and are used
    // alone below.
    std::sort(sets, sets + nkeys);
    // The names they are held under (a set keeps only 80 characters of its own).
    const bool named = (!names || ForgetNames(names, sets, nkeys)) && (!others || ForgetNames(others, sets, nkeys));
    // Sets are removed and ended even when a name could not be forgotten. Example: table {3: A
    // (internal), 5: B} with names "TOP"->A and "X"->B leaves only "X" and key 5.
    for (int k = 0; k < nkeys; ++k) {
        void* set = nullptr;
        vsy_HashTableLookup(numbers, keys[k], &set);
        vsy_HashTableRemove(numbers, keys[k]);
        vis_IdTranEnd(static_cast<vis_IdTran*>(set));
    }
    vsy_Free(keys);
    vsy_Free(sets);
    // The memory error is reported only after the table is consistent again.
    if (!named)
        return Stop(fil, "vdm_ABAFilOpen", SYS_ERROR_MEMORY, "Sets");
    return 0;
}

// "THICKNESS.EL": the nodal thickness of the nodes of every shell element, at the
// element's place in the element-node layout.
int ReadThickness(vdm_ABAFil* fil, double* values, std::int64_t length)
{
    // The buffer must match the whole element-node layout. Any other length is a value error, and
    // nothing is written.
    vis_Connect* c = fil->connect;
    std::int64_t total = 0;
    vis_ConnectLngElemNode(c, &total);
    if (total != length) {
        fil->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(kRead, SYS_ERROR_VALUE, "Buffer length= %lld does not match the dataset, identifier= %d",
                         static_cast<long long>(length), kThickness);
        return SYS_ERROR_VALUE;
    }
    // Without nodal thickness the buffer stays as the caller filled it: all zero.
    if (!fil->thickness)
        return 0;
    for (int e = 1; e <= fil->numelems; ++e) {
        int featype = 0;
        vis_ConnectElemAssoc(c, VIS_ASSOC_CLASS, 1, &e, &featype);
        // Only shell-class elements get values. The slots of every other element stay zero.
        if (featype != kShellClass)
            continue;
        int n = 0;
        int* nodes = nullptr;
        vis_ConnectElemNodePtr(c, e, &n, &nodes);
        std::int64_t position = 0;
        vis_ConnectIndElemNodeLng(c, e, &position);
        // Keeps the write inside the buffer. Example: a 4-node shell at position 8 fills
        // values[8..11].
        if (position < 0 || position + n > length)
            continue;
        vis_StateDatadv(fil->thickness, n, nodes, values + position);
    }
    return 0;
}

} // namespace

int vdm_ABAFil_DefineDatasets(vdm_ABAFil* fil)
{
    vdm_Library* library = fil->library;
    // Parts are set up before vdm_LibraryDefModel, so that the part associations exist when the
    // model is defined.
    vdm_LibraryDefCoordSys(fil->csys, library, fil->doubleprec);
    if (const int code = DefineParts(fil))
        return code;
    // The flag bits are ORed in one by one from the deck's options.
    int nodeflags = 0x1;
    if (fil->doubleprec)
        nodeflags |= 0x10;
    if (fil->partids)
        nodeflags |= 0x400;
    int elemflags = 0x411;
    if (fil->haslocalsys)
        elemflags |= 0x2;
    // The orientation systems of the elements' sections, and their element-node directions.
    if (fil->hassection || fil->hasorient)
        elemflags |= 0x4;
    if (fil->hasorient)
        elemflags |= 0x8;
    if (fil->twodform != 0)
        elemflags |= 0x20;
    if (fil->hasthickness)
        elemflags |= 0x800;
    if (fil->hasrelease)
        elemflags |= 0x40000;
    vdm_LibraryDefModel(fil->connect, library, nodeflags, elemflags);
    // INTERNAL sets are dropped before the set datasets are defined, so no dataset refers to them.
    // Node sets are also named under surfaces, and entity sets only there.
    if (!fil->keepinternal) {
        // A surface made of an internal set goes with it.
        if (const int code = DropInternal(fil, fil->elemsets, fil->elemsetnames, nullptr))
            return code;
        if (const int code = DropInternal(fil, fil->nodesets, fil->nodesetnames, fil->surfaces))
            return code;
        if (const int code = DropInternal(fil, fil->entsets, fil->surfaces, nullptr))
            return code;
    }
    // A set dataset is defined only for a table that is not empty.
    int count = 0;
    if (vsy_HashTableCount(fil->elemsets, &count) > 0)
        vdm_LibraryDefSet(fil->elemsets, library, kElemSetId);
    if (vsy_HashTableCount(fil->nodesets, &count) > 0)
        vdm_LibraryDefSet(fil->nodesets, library, kNodeSetId);
    if (vsy_HashTableCount(fil->entsets, &count) > 0)
        vdm_LibraryDefSetEnt(fil->entsets, library);
    vdm_LibraryDefGProp(fil->gprop, library);
    vdm_LibraryDefMProp(fil->mprops, library);
    vdm_LibraryDefEProp(fil->eprops, library);
    vdm_LibraryDefSProp(fil->sprops, library);
    vdm_LibraryDefTCurve(fil->tcurves, library);
    if (vsy_HashTableCount(fil->asurfs, &count) > 0)
        vdm_LibraryDefASurf(fil->asurfs, library);
    // The cases by number. Concentrated loads at nodes of a transformation were turned into
    // global components when they were read.
    vsy_HashTableVisit(fil->icases, true, [&](int key, void*) {
        vdm_LibraryDefICase(library, fil->icases, key, fil->numnodes);
        return true;
    });
    vsy_HashTableVisit(fil->rcases, true, [&](int key, void*) {
        vdm_LibraryDefRCase(library, fil->rcases, key, fil->numnodes);
        return true;
    });
    vsy_HashTableVisit(fil->lcases, true, [&](int key, void*) {
        vdm_LibraryDefLCase(library, fil->lcases, key, fil->numdof, fil->numnodes, fil->numelems);
        return true;
    });
    // Multipoint constraints, then the contact pairs by ascending number.
    vsy_HashTableVisit(fil->mcases, true, [&](int key, void*) {
        vdm_LibraryDefMCase(library, fil->mcases, key);
        return true;
    });
    vsy_HashTableVisit(fil->cpairs, true, [&](int key, void*) {
        vdm_LibraryDefCPair(library, fil->cpairs, key, fil->numnodes, fil->numelems);
        return true;
    });
    // Collects any error the library recorded during the definitions above.
    if (const int code = vsy_ObjectError(library)) {
        fil->ierr = code;
        return code;
    }
    vdm_LibraryGetNumDataset(library, &fil->numdatasets);
    return 0;
}

int vdm_ABAFil_ReadModelDataset(vdm_ABAFil* fil, int index, void* data)
{
    vdm_Dataset* dataset = nullptr;
    // An index with no dataset is a value error.
    vdm_LibraryGetDataset(fil->library, index, &dataset);
    if (!dataset) {
        vsy_ObjectError(fil->library);
        fil->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(kRead, SYS_ERROR_VALUE, "idst= %d", index);
        return SYS_ERROR_VALUE;
    }
    char name[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0;
    vdm_DatasetInq(dataset, name, &length, &rows, &columns, &datatype);
    // Zero-fills the buffer first, so that values no branch below writes read as 0.
    vdm_UtilFillData(data, length, datatype, 0);
    int id = 0, first = 0, second = 0, third = 0, served = 0;
    vdm_DatasetGetId(dataset, &id);
    vdm_DatasetGetIndices(dataset, &first, &second, &third);
    if (const int code = vdm_DatasetReadModel(fil->connect, fil->csys, fil->nodesets, fil->elemsets, fil->entsets,
                                              fil->mprops, fil->eprops, fil->tcurves, fil->rcases, fil->icases, fil->lcases,
                                              fil->mcases, fil->asurfs, fil->cpairs, fil->sprops, fil->gprop, nullptr, id, first, fil->doubleprec,
                                              data, length, &served)) {
        fil->ierr = code;
        return code;
    }
    // A nonzero "served" means the generic reader filled the buffer.
    if (served)
        return 0;
    switch (id) {
    case kParameters: {
        // A parameter buffer of fewer than 14 integers falls through to the "No values" error.
        // Entries 4-7 and 12 stay 0.
        if (length < 14)
            break;
        int* values = static_cast<int*>(data);
        values[0] = fil->numnodes;
        values[1] = fil->numelems;
        values[2] = fil->dimension;
        values[3] = fil->numdof;
        values[8] = fil->analysis[0];
        values[9] = fil->analysis[1];
        values[10] = fil->twodform;
        values[11] = fil->analysis[2];
        values[13] = VDM_ABAFIL_TYPE;
        return 0;
    }
    case kTexts:
        // A missing title is passed as empty text. A false return from vdm_UtilModelTexts falls
        // through to the error.
        if (!vdm_UtilModelTexts(data, length, fil->title ? fil->title : "", "ABAQUS", "", "", ""))
            break;
        return 0;
    case kElemSystems:
    case kOrientations: {
        // Both identifiers read the element data, using the kind that matches each one.
        const int kind = id == kElemSystems ? kLocalSystemKind : kOrientationKind;
        if (const int code =
                vdm_DatasetReadElemDat(fil->elemdat, kind, 0, static_cast<float*>(data), nullptr, length)) {
            fil->ierr = code;
            return code;
        }
        return 0;
    }
    case kThickness:
        return ReadThickness(fil, static_cast<double*>(data), length);
    default:
        break;
    }
    // Reached by an identifier that neither reader serves, or by a buffer either one rejects.
    fil->ierr = SYS_ERROR_OPERATION;
    vsy_ErrorReportf(kRead, SYS_ERROR_OPERATION, "No values, idst= %d", index);
    return SYS_ERROR_OPERATION;
}
