// The end of a section's scan: the model is checked and completed, its datasets defined;
// and the reads of those datasets, served from the model objects.
#include <cstring>

#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/formats/marc/vdm_MarcLib.h"
#include "kit/formats/marc/vdm_MarcLibInternal.h"
#include "kit/formats/marc/vdm_MarcResult.h"
#include "kit/formatutil/vdm_ModelUtil.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/system/vsy_Error.h"

namespace {

// Model dataset flags: node systems, and double-precision coordinates; element materials
// and systems, part ids, two-dimensional formulations, integration points.
const int kNodeFlags = 0x1;
// kNodeFlags with the 0x10 bit added; it is passed instead of kNodeFlags when the library reads
// double-precision coordinates.
const int kNodeFlagsDouble = 0x11;
const int kElemFlags = 0x1 | 0x400;
const int kElemFlagTwoD = 0x20;
const int kElemFlagPoints = 0x200000;
const int kNodeSetId = 1021;
const int kElemSetId = 1019;
// Dataset identifier that vdm_MarcLib_Read serves from the sections translation rather than from
// the model objects.
const int kSectionId = 5105;

// Takes the library's pending error code, if any, into lib->ierr and returns 1 so the caller can
// stop; returns 0 when there is none.
int TakeLibraryError(vdm_MarcLib* lib)
{
    if (const int code = vsy_ObjectError(lib->library)) {
        lib->ierr = code;
        return 1;
    }
    return 0;
}

} // namespace

int vdm_MarcLib_FinishModel(vdm_MarcLib* lib, int* maxelemnode, std::int64_t* elemnodes)
{
    // An empty model is reported under the open name and ends the finish before any dataset is
    // defined.
    if (lib->numnodes == 0 || lib->numelems == 0) {
        vdm_MarcLib_Stop(lib, SYS_ERROR_OPERATION, "No nodes or elements defined");
        return 1;
    }
    vis_Connect* c = lib->connect;
    int elem = 0, nodeid = 0;
    // Turns the node identifiers in the connectivity into node indices; a nonzero elem is the
    // first element that names an undefined node, and it is reported by element id.
    vdm_ConnectMapNodeIds(c, lib->nodeids, &elem, &nodeid);
    if (elem != 0) {
        lib->ierr = vdm_UtilErrUndefConnect(lib->elemids, elem, nodeid, vdm_MarcLib_OpenName);
        return 1;
    }
    // The largest node count of any element and the sum of all elements' node counts, e.g. 10
    // hexahedra of 8 nodes and 5 of 4 give 8 and 100; both go to the caller and into lib.
    int largest = 0;
    vis_ConnectMaxElemNode(c, &largest);
    std::int64_t total = 0;
    for (int e = 1; e <= lib->numelems; ++e) {
        int n = 0;
        int* nodes = nullptr;
        vis_ConnectElemNodePtr(c, e, &n, &nodes);
        total += n;
    }
    *maxelemnode = lib->maxelemnode = largest;
    *elemnodes = lib->elemnodes = total;

    // Coordinate systems are defined before the model, and the model's errors are checked before
    // the sets, contact and properties are added.
    vdm_LibraryDefCoordSys(lib->coordsys, lib->library, lib->doubleprec);
    int elemflags = kElemFlags;
    if (lib->dimension == 2)
        elemflags |= kElemFlagTwoD;
    if (lib->points)
        elemflags |= kElemFlagPoints;
    vdm_LibraryDefModel(c, lib->library, lib->doubleprec ? kNodeFlagsDouble : kNodeFlags, elemflags);
    if (TakeLibraryError(lib))
        return 1;
    vdm_LibraryDefSet(lib->nodesets, lib->library, kNodeSetId);
    vdm_LibraryDefSet(lib->elemsets, lib->library, kElemSetId);
    vdm_MarcLib_DefContact(lib);
    vdm_LibraryDefGProp(lib->gprop, lib->library);
    vdm_LibraryDefASurf(lib->asurfs, lib->library);
    int maxbody = 0;
    // Contact pairs are keyed by body number; every body from 1 up to the largest key gets a
    // definition call.
    vsy_HashTableMaxKey(lib->cpairs, &maxbody);
    for (int body = 1; body <= maxbody; ++body)
        vdm_LibraryDefCPair(lib->library, lib->cpairs, body, lib->numnodes, lib->numelems);
    if (TakeLibraryError(lib))
        return 1;
    // The dataset count is taken here, before vdm_MarcLib_DefResults adds the result datasets.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    // A nonzero return from DefResults has already been reported, so only 1 is passed on.
    return vdm_MarcLib_DefResults(lib) != 0 ? 1 : 0;
}

int vdm_MarcLib_Read(vdm_MarcLib* lib, int idst, void* buffer)
{
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(lib->library, idst, &dataset);
    // The index names no dataset: the library's error from the lookup is taken and dropped, and
    // SYS_ERROR_VALUE is returned instead.
    if (!dataset) {
        vsy_ObjectError(lib->library);
        return SYS_ERROR_VALUE;
    }
    char name[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0;
    vdm_DatasetInq(dataset, name, &length, &rows, &columns, &datatype);
    // The progress text holds the dataset's name for the length of the read and is cleared on
    // every return below.
    std::snprintf(lib->progress, sizeof lib->progress, "%s", name);
    // Result values that the file does not give read as undefined when asked for.
    void* user = nullptr;
    vdm_DatasetGetUserPtr(dataset, &user);
    // The fill comes before any reader, so entries the readers skip keep mode1 (result datasets)
    // or 0 (the others).
    vdm_UtilFillData(buffer, length, datatype, user ? lib->mode1 : 0);
    int id = 0, first = 0, second = 0, third = 0, served = 0;
    vdm_DatasetGetId(dataset, &id);
    // Results first: their identifiers are result types, not model families.
    int code = vdm_MarcLib_ReadResult(lib, dataset, buffer, &served);
    // The result reader claimed the dataset; its code is returned whether or not it is 0.
    if (served) {
        lib->progress[0] = '\0';
        return code;
    }
    if (id == kSectionId) {
        // The section dataset is read per element from the sections translation, for numelems
        // entries.
        code = vdm_DatasetReadIdTran(lib->sections, name, lib->numelems, 0, nullptr, static_cast<int*>(buffer),
                                     nullptr, length);
        lib->progress[0] = '\0';
        return code;
    }
    vdm_DatasetGetIndices(dataset, &first, &second, &third);
    // Everything left is a model dataset, read from the connectivity, coordinate systems, sets,
    // surfaces, contact pairs and properties built at the finish.
    code = vdm_DatasetReadModel(lib->connect, lib->coordsys, lib->nodesets, lib->elemsets, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, lib->asurfs,
                                          lib->cpairs, nullptr, lib->gprop, nullptr, id, first, lib->doubleprec,
                                          buffer, length, &served);
    lib->progress[0] = '\0';
    return code;
}
