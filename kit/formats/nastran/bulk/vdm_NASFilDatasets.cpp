// The datasets of a read deck: defined once the reading succeeded, filled from the model's
// objects when read.
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/formats/nastran/bulk/vdm_NASFilCards.h"
#include "kit/formats/nastran/vdm_NASFilGeom.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/system/vsy_Error.h"

namespace {

// Identifiers the library fills itself.
enum {
    kParameters = 1012,  // "PARAMETER.INT.T"
    kTexts = 1013,       // "PARAMETER.HOL.T"
    kElemSystems = 1018, // "ERS.VEC.E"
    kMatVectors = 1061,  // "EMT.VEC.E"
    kOffsetVectors = 1052, // "OFFSET.VEC.EL"
    kThickness = 1050,   // "THICKNESS.EL"
    kFiberBottom = 1053, // "FIBERBOT.EL"
    kFiberTop = 1054,    // "FIBERTOP.EL"
    kShellOffset = 1055  // "OFFSET.EL"
};
enum { kElemSetId = 1019, kNodeSetId = 1021 };

// Model dataset flags (kit/datasets/vdm_LibraryDef.h).
enum {
    kNodeSystems = 0x1,
    kNodeTypes = 0x2,
    kNodeDouble = 0x10,
    kElemIds = 0x11,        // material, property and element-system ids, element specification
    kElemMatSystems = 0x4,  // with their flags
    kElemMatVectors = 0x8,
    kElemSysVectors = 0x2,
    kElemTwoD = 0x20,
    kElemEndTopologies = 0x40,
    kElemEndConnections = 0x80,
    kElemOrientNodes = 0x1000,
    kElemPinFlags = 0x40000,
    kElemParts = 0x400,
    kElemThickness = 0x2800, // thicknesses and fibre distances
    kElemShellOffsets = 0x10000,
    kElemOffsetVectors = 0x20000
};

} // namespace

// Defines the library's datasets from what the reading gathered: coordinate systems first, then
// the model with node and element flags chosen from the deck's contents, sets only where groups
// exist, then properties, units, materials and tables. The library's error is checked once, after
// every definition; a nonzero code is stored in ierr, reported and returned, else 0.
int vdm_NASFil_DefineDatasets(vdm_NASFil* fil)
{
    vdm_Library* library = fil->library;
    vdm_LibraryDefCoordSys(fil->coordsys, library, fil->doubleprec);
    int nodeflags = kNodeSystems;
    if (fil->doubleprec)
        nodeflags |= kNodeDouble;
    if (fil->scalarpoints)
        nodeflags |= kNodeTypes;
    int elemflags = kElemIds | kElemParts;
    // The shell and plane cards set kMatOrientFlags (12, that is 0x4 | 0x8) in matorient, so the
    // mask passes exactly the material-system and material-vector flags; a deck without
    // orientations adds neither.
    elemflags |= fil->matorient & (kElemMatSystems | kElemMatVectors);
    // Only the two-dimensional forms 1 and 3 add this flag; any other twodtype, 0 included, leaves
    // it out.
    if (fil->twodtype == 1 || fil->twodtype == 3)
        elemflags |= kElemTwoD;
    if (fil->beamorients)
        elemflags |= kElemSysVectors;
    if (fil->weldtopo)
        elemflags |= kElemEndTopologies;
    if (fil->weldconn)
        elemflags |= kElemEndConnections;
    if (fil->orientnode)
        elemflags |= kElemOrientNodes;
    if (fil->pinflags)
        elemflags |= kElemPinFlags;
    // The offsets flag needs thickness records: shelloffset alone, set by a shell with a non-zero
    // ZOFFS, adds nothing here when shellthick is null.
    if (fil->shellthick) {
        elemflags |= kElemThickness;
        if (fil->shelloffset)
            elemflags |= kElemShellOffsets;
    }
    if (fil->beamoffsets)
        elemflags |= kElemOffsetVectors;
    vdm_LibraryDefModel(fil->connect, library, nodeflags, elemflags);
    // A deck with no groups defines no set dataset.
    if (fil->numelemgroups > 0)
        vdm_LibraryDefSet(fil->elemgroups, library, kElemSetId);
    if (fil->numnodegroups > 0)
        vdm_LibraryDefSet(fil->nodegroups, library, kNodeSetId);
    vdm_LibraryDefGProp(fil->gprop, library);
    vdm_LibraryDefUnits(fil->units, library);
    vdm_LibraryDefMProp(fil->materials, library);
    vdm_LibraryDefEProp(fil->eprops, library);
    vdm_LibraryDefSProp(fil->sprops, library);
    vdm_LibraryDefTCurve(fil->tables, library);
    if (const int code = vsy_ObjectError(library)) {
        fil->ierr = code;
        vsy_ErrorReport("vdm_NASFilOpen", code, "Datasets");
        return code;
    }
    return 0;
}

// Fills the dataset at index into data and returns 0 or the error code, which is also stored in
// ierr.
int vdm_NASFil_ReadModelInfo(vdm_NASFil* fil, int index, void* data)
{
    const char* const name = "vdm_NASFilReadDataset";
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(fil->library, index, &dataset);
    // An index the library has no dataset for is reported with its index.
    if (!dataset) {
        vsy_ObjectError(fil->library);
        fil->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", index);
        return SYS_ERROR_VALUE;
    }
    char text[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0;
    vdm_DatasetInq(dataset, text, &length, &rows, &columns, &datatype);
    // The clearing comes first, so any slot or dataset not written below reads as zero.
    vdm_UtilFillData(data, length, datatype, 0);
    int id = 0, first = 0, second = 0, third = 0, served = 0;
    vdm_DatasetGetId(dataset, &id);
    vdm_DatasetGetIndices(dataset, &first, &second, &third);
    // The common model reader is offered the dataset first; served nonzero means it filled data,
    // and nothing below runs.
    if (const int code = vdm_DatasetReadModel(fil->connect, fil->coordsys, fil->nodegroups, fil->elemgroups, nullptr,
                                              fil->materials, fil->eprops, fil->tables, fil->spcsets, nullptr,
                                              fil->loadsets, fil->mpcsets, nullptr, nullptr, fil->sprops, fil->gprop,
                                              fil->units, id, first, fil->doubleprec, data, length, &served)) {
        fil->ierr = code;
        return code;
    }
    if (served)
        return 0;
    // Slot 13 is written, so the parameter dataset needs at least 14 ints; slots 4 to 7 and 12
    // keep the zero of the clearing, and a shorter dataset stays cleared whole.
    if (id == kParameters && length >= 14) {
        int* values = static_cast<int*>(data);
        values[0] = fil->numnodes;
        values[1] = fil->numelems;
        values[2] = fil->dimension;
        values[3] = fil->numdof;
        values[8] = fil->analysisclass;
        values[9] = fil->soltype;
        values[10] = fil->twodtype;
        values[11] = fil->soloption;
        values[13] = VDM_NASFIL_TYPE;
    } else if (id == kTexts) {
        // Only the title is given; the three empty strings leave the other texts blank.
        vdm_UtilModelTexts(data, length, fil->title, "NASTRAN", "", "", "");
    } else if (id == kElemSystems || id == kMatVectors) {
        // Both vector datasets share one getter and differ only in the store: beam orientations
        // for the element systems, material orientations for the material vectors. Both are
        // written as floats.
        vdm_NASFil_GetOrientVectors(id == kElemSystems ? fil->beamorients : fil->matorients, fil->connect,
                                    static_cast<float*>(data), length);
    } else if (id == kOffsetVectors) {
        // Offset vectors, unlike the orientation vectors, are written as doubles.
        vdm_NASFil_GetOffsetVectors(fil->beamoffsets, fil->connect, static_cast<double*>(data), length);
    } else if (id == kThickness || id == kFiberBottom || id == kFiberTop || id == kShellOffset) {
        // The option flag 64 makes the properties' thicknesses win over the cards' own.
        vdm_NASFil_GetShellThick(fil->shellthick, fil->connect, fil->eprops, id == kShellOffset ? 0 : fil->option64,
                                 id, static_cast<double*>(data), length);
    }
    // Any other dataset of the library stays cleared.
    return 0;
}
