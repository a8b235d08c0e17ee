// The model datasets of a read deck: defined once the reading succeeded, filled from the
// model's objects when read.
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/formats/lsdyna/keyword/vdm_D3DFilKeyword.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/system/vsy_Error.h"

namespace {

// The routine name under which failed dataset reads are reported.
const char* const kRead = "vdm_D3DFilReadDataset";

// Identifiers the library fills itself.
enum { kParameters = 1012, kTexts = 1013 };
// Identifiers under which the element set and node set tables are defined as datasets.
enum { kElemSetId = 1019, kNodeSetId = 1021 };

} // namespace

// Defines the datasets in a fixed order: coordinate systems, the model, the non-empty set tables,
// properties and curves, then one restraint case and one load case per key of their tables, and
// the multi case only when a key was read. The flag words grow with the deck: double precision
// adds 0x10 to the node flags, orientations add 0x1000 and pins 0x40000 to the element flags.
int vdm_D3DFil_DefineDatasets(vdm_D3DFil* fil)
{
    vdm_Library* library = fil->library;
    vdm_LibraryDefCoordSys(fil->csys, library, fil->doubleprec);
    const int nodeflags = fil->doubleprec ? 0x11 : 0x1;
    int elemflags = 0x411;
    if (fil->hasorient)
        elemflags |= 0x1000;
    if (fil->haspins)
        elemflags |= 0x40000;
    vdm_LibraryDefModel(fil->connect, library, nodeflags, elemflags);
    int count = 0;
    // Only whether a set table holds entries matters here; an empty table defines no set dataset.
    if (vsy_HashTableCount(fil->elemsets, &count) > 0)
        vdm_LibraryDefSet(fil->elemsets, library, kElemSetId);
    if (vsy_HashTableCount(fil->nodesets, &count) > 0)
        vdm_LibraryDefSet(fil->nodesets, library, kNodeSetId);
    vdm_LibraryDefGProp(fil->gprop, library);
    vdm_LibraryDefMProp(fil->materials, library);
    vdm_LibraryDefEProp(fil->parts, library);
    vdm_LibraryDefSProp(fil->sprops, library);
    vdm_LibraryDefTCurve(fil->curves, library);
    vsy_HashTableVisit(fil->rcases, false,
                       [&](int key, void*) { vdm_LibraryDefRCase(library, fil->rcases, key, fil->numnodes); });
    vsy_HashTableVisit(fil->lcases, false, [&](int key, void*) {
        vdm_LibraryDefLCase(library, fil->lcases, key, 6, fil->numnodes, fil->numelems);
    });
    if (fil->mcasekey != 0)
        vdm_LibraryDefMCase(library, fil->mcases, fil->mcasekey);
    // No definition is checked on its own: the library's error is read once after all of them, so
    // a failure in any one of them returns its code here.
    if (const int code = vsy_ObjectError(library)) {
        fil->ierr = code;
        return code;
    }
    return 0;
}

// Zero-fills the buffer by the dataset's length and type, then lets the model objects serve the
// values; only the parameter and text datasets are filled here when they do not, and any other
// unserved dataset fails the read.
int vdm_D3DFil_ReadModelDataset(vdm_D3DFil* fil, int index, void* data)
{
    vdm_Dataset* dataset = nullptr;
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
    vdm_UtilFillData(data, length, datatype, 0);
    int id = 0, first = 0, second = 0, third = 0, served = 0;
    vdm_DatasetGetId(dataset, &id);
    vdm_DatasetGetIndices(dataset, &first, &second, &third);
    // A dataset the objects cannot give fails the read: a buffer of zeros is no answer.
    if (const int code = vdm_DatasetReadModel(fil->connect, fil->csys, fil->nodesets, fil->elemsets, nullptr,
                                              fil->materials, fil->parts, fil->curves, fil->rcases, nullptr,
                                              fil->lcases, fil->mcases, nullptr, nullptr, fil->sprops, fil->gprop,
                                              nullptr, id, first, fil->doubleprec, data, length, &served)) {
        fil->ierr = code;
        return code;
    }
    if (served)
        return 0;
    // values[13] is written, so a buffer shorter than 14 falls through to the failure. Entries not
    // set here (4 to 7 and 12) keep the zeros written above.
    if (id == kParameters && length >= 14) {
        int* values = static_cast<int*>(data);
        values[0] = fil->numnodes;
        values[1] = fil->numelems;
        values[2] = fil->dimension;
        values[3] = fil->numdof;
        values[8] = 1;
        values[9] = values[10] = values[11] = 0;
        values[13] = VDM_D3DFIL_TYPE;
        return 0;
    }
    if (id == kTexts && vdm_UtilModelTexts(data, length, fil->title, "LS/DYNA", "", "", ""))
        return 0;
    fil->ierr = SYS_ERROR_OPERATION;
    vsy_ErrorReportf(kRead, SYS_ERROR_OPERATION, "No values, idst= %d", index);
    return SYS_ERROR_OPERATION;
}
