// Patran nodal and element result files on the nodes or elements of the appending
// library's model: the file's head, the one dataset it defines and its values.
//
// A nodal file: title, line 2 (NNODES, MAXNOD, DEFMAX, NDMAX, NWIDTH in 9-column fields,
// or in 5-column fields when the first reading's NWIDTH is not 1 to 200), two subtitles,
// then per node its id in columns 1-8 and five values in 13-column fields from column 9,
// continued five a line from column 1. An element file: title, NWIDTH in columns 1-5,
// two subtitles, then per element its id and shape code in 8-column fields and its values
// six a line in 13-column fields from column 1.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/formats/ideas/vdm_File.h"
#include "kit/formats/patran/vdm_PatLib.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

const char* const kNodal = "vdm_PatLib_OpenNODAL";
const char* const kElemental = "vdm_PatLib_OpenELEMENTAL";

// The state numbers of the dataset: 1 and 0, renumbered by slot 17.
void StateNumbers(vdm_PatLib* lib, int* id1, int* id2)
{
    std::int64_t base[2] = {lib->bases[0], lib->bases[1]};
    std::int64_t ids[2] = {1, 0};
    vdm_UtilSizeAccum(lib->params[0], lib->params[1], lib->params[2], &base[0], &base[1], &ids[0], &ids[1]);
    const auto clamp = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); };
    lib->bases[0] = clamp(base[0]);
    lib->bases[1] = clamp(base[1]);
    *id1 = clamp(ids[0]);
    *id2 = clamp(ids[1]);
}

// Index 1..n of the model's entities to their user ids (association 10).
int FillIds(vdm_PatLib* lib, vis_IdTran* ids, int enttype, int n)
{
    vis_IdTranDef(ids, n);
    for (int i = 1; i <= n; ++i) {
        int id = 0;
        if (enttype == 1)
            vis_ConnectNodeAssoc(lib->connect, 10, 1, &i, &id);
        else
            vis_ConnectElemAssoc(lib->connect, 10, 1, &i, &id);
        vis_IdTranSetId(ids, i, id);
    }
    return vsy_ObjectError(ids);
}

void ReadTitle(vdm_PatLib* lib, int k)
{
    vdm_PatLib_ReadLine(lib, VDM_PATLIB_CARDCHARS);
    vsy_StringCopyN(lib->card, lib->titles[k], VDM_PATLIB_TITLE);
}

int Define(vdm_PatLib* lib, const char* name, int nodes)
{
    int id1 = 0, id2 = 0;
    StateNumbers(lib, &id1, &id2);
    vdm_Dataset* ds = nullptr;
    if (nodes)
        vdm_ResultDefNode(lib->rtype, 0, nullptr, nullptr, 0, 0, 0, lib->components, lib->numnodes, id1, id2, 0, &ds);
    else
        vdm_ResultDefElem(lib->rtype, 0, nullptr, nullptr, 0, 0, lib->rflag, lib->components, lib->numelems, id1, id2,
                          0, &ds);
    if (!ds)
        return vdm_PatLib_Fail(lib, name, SYS_ERROR_MEMORY, "%s", lib->basename);
    vdm_DatasetSetDataSource(ds, lib->basename);
    int before = 0, after = 0;
    vdm_LibraryGetNumDataset(lib->library, &before);
    if (vsy_ObjectError(ds) == 0)
        vdm_LibraryAddDataset(lib->library, ds);
    vdm_LibraryGetNumDataset(lib->library, &after);
    if (after == before) {
        vdm_DatasetEnd(ds);
        vsy_ObjectError(lib->library);
        return vdm_PatLib_Fail(lib, name, SYS_ERROR_MEMORY, "%s", lib->basename);
    }
    lib->numdatasets = after;
    return 0;
}

// One record: the id and the NWIDTH values (zeros where the lines give none). first and
// width give the first line's value columns, perline the values of a continuation line.
// 1 when the record's first line is missing.
int ReadRecord(vdm_PatLib* lib, int perfirst, int firstcolumn, int perline, int* id)
{
    for (int j = 0; j < lib->columns; ++j)
        lib->values[j] = 0.0f;
    if (vdm_PatLib_ReadLine(lib, VDM_PATLIB_HEADCHARS))
        return 1;
    *id = vdm_PatLib_FieldInt(lib->card, 1, 8);
    int j = 0;
    for (; j < lib->columns && j < perfirst; ++j)
        lib->values[j] = static_cast<float>(vdm_PatLib_FieldReal(lib->card, firstcolumn + 13 * j, 13));
    while (j < lib->columns) {
        if (vdm_PatLib_ReadLine(lib, VDM_PATLIB_HEADCHARS))
            return 0;
        for (int m = 0; m < perline && j < lib->columns; ++m, ++j)
            lib->values[j] = static_cast<float>(vdm_PatLib_FieldReal(lib->card, 1 + 13 * m, 13));
    }
    return 0;
}

// The reading of both kinds: records from the data start into the buffer.
int ReadValues(vdm_PatLib* lib, float* data, const char* name, int nodes, int* flag)
{
    *flag = 0;
    vdm_FileSeek(&lib->file, lib->datastart);
    const int records = nodes ? lib->records : lib->numelems;
    vis_IdTran* ids = nodes ? lib->nodeids : lib->elemids;
    const int count = nodes ? lib->numnodes : lib->numelems;
    for (int i = 0; i < records; ++i) {
        if (i % 1000 == 0) {
            std::snprintf(lib->progress, sizeof lib->progress, nodes ? "node %d file %s" : "element %d file %s", i + 1,
                          lib->basename);
            if (vdm_PatLib_Interrupt(lib)) {
                *flag = 1;
                return 0;
            }
        }
        int id = 0;
        if (nodes ? ReadRecord(lib, 5, 9, 5, &id) : ReadRecord(lib, 0, 1, 6, &id))
            return 0;
        int index = 0;
        vis_IdTranIndex(ids, id, &index);
        if (index < 1 || index > count)
            return vdm_PatLib_Fail(lib, name, SYS_ERROR_VALUE, nodes ? "Undefined node= %d" : "Undefined element= %d",
                                   id);
        const std::int64_t at = static_cast<std::int64_t>(index - 1) * lib->components;
        for (int j = 0; j < lib->components; ++j)
            data[at + j] = lib->values[lib->colmap[j] - 1];
    }
    return 0;
}

int OpenHead(vdm_PatLib* lib, const char* name, int nodes)
{
    if (!lib->given)
        return vdm_PatLib_Fail(lib, name, SYS_ERROR_FORMAT, nodes ? "Nodal not appended" : "Elemental not appended");
    lib->connect = lib->given;
    vis_ConnectNumber(lib->connect, 1, &lib->numnodes);
    vis_ConnectNumber(lib->connect, 4, &lib->numelems);
    if (const int code = nodes ? FillIds(lib, lib->nodeids, 1, lib->numnodes)
                               : FillIds(lib, lib->elemids, 4, lib->numelems))
        return vdm_PatLib_Fail(lib, name, code, "%s", lib->basename);
    vdm_PatLib_Rewind(lib);
    ReadTitle(lib, 0);
    vdm_PatLib_ReadLine(lib, VDM_PATLIB_HEADCHARS);
    int width = 0;
    if (nodes) {
        int nnodes = vdm_PatLib_FieldInt(lib->card, 1, 9);
        int maxnod = vdm_PatLib_FieldInt(lib->card, 10, 9);
        int ndmax = vdm_PatLib_FieldInt(lib->card, 34, 9);
        width = vdm_PatLib_FieldInt(lib->card, 43, 9);
        if (width < 1 || width > VDM_PATLIB_COLUMNS) {
            nnodes = vdm_PatLib_FieldInt(lib->card, 1, 5);
            maxnod = vdm_PatLib_FieldInt(lib->card, 6, 5);
            ndmax = vdm_PatLib_FieldInt(lib->card, 26, 6);
            width = vdm_PatLib_FieldInt(lib->card, 32, 6);
        }
        if (nnodes <= 0 || maxnod <= 0 || ndmax <= 0 || width < 1 || width > VDM_PATLIB_COLUMNS)
            return vdm_PatLib_Fail(lib, name, SYS_ERROR_FORMAT, "Initial file check");
        if (nnodes > lib->numnodes)
            return vdm_PatLib_Fail(lib, name, SYS_ERROR_OPERATION, "Incompatible model");
        lib->records = nnodes;
    } else {
        width = vdm_PatLib_FieldInt(lib->card, 1, 5);
        if (width < 1 || width > VDM_PATLIB_COLUMNS)
            return vdm_PatLib_Fail(lib, name, SYS_ERROR_FORMAT, "Initial file check");
    }
    lib->columns = width;
    ReadTitle(lib, 1);
    ReadTitle(lib, 2);
    vdm_FileTell(&lib->file, &lib->datastart);
    lib->components = std::min(width, lib->complimit);
    if (const int code = Define(lib, name, nodes))
        return code;
    std::snprintf(lib->progress, sizeof lib->progress, nodes ? "node file %s" : "element file %s", lib->basename);
    vdm_PatLib_Interrupt(lib);
    return 0;
}

} // namespace

int vdm_PatLib_OpenNODAL(vdm_PatLib* lib)
{
    return OpenHead(lib, kNodal, 1);
}

int vdm_PatLib_OpenELEMENTAL(vdm_PatLib* lib)
{
    return OpenHead(lib, kElemental, 0);
}

int vdm_PatLib_ReadNodal(vdm_PatLib* lib, float* data, const char* name, int* flag)
{
    return ReadValues(lib, data, name, 1, flag);
}

int vdm_PatLib_ReadElemental(vdm_PatLib* lib, float* data, const char* name, int* flag)
{
    return ReadValues(lib, data, name, 0, flag);
}
