// Loading one result dataset of the attached library into a result state.
//
// The dataset is read whole into one buffer sized by its own length; the entities are then
// walked with a running position into that buffer, each entity taking points x sections x
// parts x rows words. The whole walk is checked against the buffer before the first value
// reaches the state, so a dataset whose counts (entity indices, section words, element
// sizes) ask for more words than it holds fails with SYS_ERROR_FORMAT and leaves no values
// half set and no storage laid out from counts the data cannot back. With an entity index,
// the entities it does not list take one section whatever their section words say.
#include "kit/manager/vdm_LMan.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_NameUtil.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/elements/results/vdm_DatasetName.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/manager/vdm_LManInternal.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "platform/os/qpConsole.h"

namespace {

const char* const kName = "vdm_LManLoadState";

// A dataset buffer freed when it goes out of scope.
struct Data : vdm_LManData
{
    Data() = default;
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
    ~Data() { vdm_LMan_Free(this); }
};

void Fail(vdm_LMan* lman, int code, const char* detail)
{
    vdm_LMan_Fail(&lman->ierr, kName, code, detail);
}

void FormatFail(vdm_LMan* lman, const Data& ds)
{
    vdm_LMan_FormatFail(&lman->ierr, &ds, kName);
}

// Reads the dataset whole into a buffer of its own length (vdm_LMan_Read).
bool Read(vdm_LMan* lman, Data* ds, int accept)
{
    return vdm_LMan_Read(lman->datafun, ds, accept, kName, "Malloc dataset", &lman->ierr);
}

// ---------------------------------------------------------------- attributes

// The attribute of that name, or null.
vdm_Attribute* Attribute(vdm_Dataset* ds, const char* name)
{
    int index = -1, count = 0;
    vdm_DatasetSearchAttribute(ds, name, 1, &index, &count);
    if (count < 1)
        return nullptr;
    vdm_Attribute* att = nullptr;
    vdm_DatasetGetAttribute(ds, index, &att);
    return att;
}

// The text of a text attribute; false when there is none.
bool AttText(vdm_Dataset* ds, const char* name, char* text)
{
    vdm_Attribute* att = Attribute(ds, name);
    if (!att || att->type != VDM_ATT_TEXT)
        return false;
    vdm_AttributeGetValue(att, text);
    return true;
}

// Takes every result value that the dataset carries as an attribute into the result
// property, by the value's kind. False when the property failed (it reported).
bool TakeValues(vdm_LMan* lman, vdm_Dataset* ds, vis_RProp* rprop)
{
    for (int type = 0; type < VIS_RPROP_NVALUE; ++type) {
        char name[VDM_ATTRIBUTE_NAME];
        vis_RPropValueName(rprop, type, name);
        vdm_Attribute* att = Attribute(ds, name);
        if (!att)
            continue;
        int length = 0, kind = 0;
        vis_RPropValueParams(rprop, type, &length, &kind);
        union {
            double d[VDM_ATTRIBUTE_VALUE / sizeof(double) + 1];
            float f[VDM_ATTRIBUTE_VALUE / sizeof(float) + 1];
            int i[VDM_ATTRIBUTE_VALUE / sizeof(int) + 1];
            char c[VDM_ATTRIBUTE_VALUE + 8];
        } value;
        std::memset(&value, 0, sizeof value);
        vdm_AttributeGetValue(att, &value);
        if (kind == 3 && att->type == VDM_ATT_TEXT) {
            vis_RPropSetValuec(rprop, type, value.c);
        } else if (kind == 2 && (att->type == VDM_ATT_FLOAT || att->type == VDM_ATT_DOUBLE ||
                                 att->type == VDM_ATT_INTEGER)) {
            float reals[VDM_ATTRIBUTE_VALUE / sizeof(float) + 1] = {};
            for (int k = 0; k < att->length && k < length; ++k) {
                if (att->type == VDM_ATT_FLOAT)
                    reals[k] = value.f[k];
                else if (att->type == VDM_ATT_DOUBLE)
                    vsy_DoubleToFloat(&value.d[k], &reals[k], 1);
                else
                    reals[k] = static_cast<float>(value.i[k]);
            }
            vis_RPropSetValuefv(rprop, type, reals);
        } else if (kind == 1 && att->type == VDM_ATT_INTEGER) {
            vis_RPropSetValueiv(rprop, type, value.i);
        }
        if (const int code = vsy_ObjectError(rprop)) {
            lman->ierr = code;
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- the entity walk

// The state refused an operation (it reported): the manager takes its code.
bool StateFailed(vdm_LMan* lman, vis_State* state)
{
    const int code = vsy_ObjectError(state);
    if (code)
        lman->ierr = code;
    return code != 0;
}

// Finds and reads the dataset a "Link.*" attribute names. 0: no such attribute, 1 read,
// -1 failed (reported).
int ReadLink(vdm_LMan* lman, vdm_Library* library, vdm_Dataset* ds, const char* attname, Data* link)
{
    char text[VDM_ATTRIBUTE_VALUE];
    if (!AttText(ds, attname, text))
        return 0;
    const int index = vdm_LMan_Find(library, text);
    if (index < 0) {
        lman->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(kName, SYS_ERROR_VALUE, "Dataset not found= %s", text);
        return -1;
    }
    vdm_LMan_Inq(library, index, link);
    return Read(lman, link, VDM_LMAN_INTS) ? 1 : -1;
}

struct Walk
{
    int nument = 0;        // entities of the state
    int parenttype = 0;
    int childtype = 0;
    int rows = 0;
    int parts = 1;         // 2 for complex data
    vis_GridFun* gridfun = nullptr;
    const int* index = nullptr; // entity index dataset, or null
    int indexrows = 0;
    int count = 0;         // entities walked
    const int* packed = nullptr; // section words by entity - 1, or null

    // Entity k (0-based) of the walk: its number, its face or edge number (0 none) and its
    // words; false when the entity or face number lies outside the mesh.
    bool entity(int k, int* id, int* no, std::int64_t* n) const
    {
        *id = index ? index[static_cast<std::int64_t>(k) * indexrows] : k + 1;
        *no = index && indexrows == 2 ? index[static_cast<std::int64_t>(k) * 2 + 1] : 0;
        if (*id < 1 || *id > nument)
            return false;
        int points = 1;
        if (indexrows == 2) {
            // Faces and edges are numbered by the element they belong to.
            if (*no < 1 || *no > vis_GridFun_ElemNum(gridfun, parenttype, *id))
                return false;
        }
        if (childtype == 12) {
            points = vis_GridFun_NumEIP(gridfun, *id);
        } else if (childtype == 1) {
            if (parenttype == 2 || parenttype == 3)
                points = *no > 0 ? vis_GridFun_EntNodeCount(gridfun, parenttype, *id, *no) : 0;
            else
                points = vis_GridFun_NumElemNode(gridfun, *id);
        }
        const std::int64_t sections = packed ? (packed[*id - 1] & 0xFFFFFF) : 1;
        *n = static_cast<std::int64_t>(points) * sections * parts * rows;
        return true;
    }
};

// Allocates n ints, reporting a failure.
bool MakeInts(vdm_LMan* lman, vdm_LManInts* ints, std::int64_t n)
{
    if (ints->alloc(n))
        return true;
    Fail(lman, SYS_ERROR_MEMORY, "Malloc dataset");
    return false;
}

// The section words (and layer words) that the state takes when an entity index lists the
// entities with values. The listed entities keep the file's words; the others carry no
// values, so they take no sections either (word 0: one section, a 0 layer word). Without
// this a single section word of an unlisted entity could lay out up to 16,777,215
// sections of storage that no word of the dataset backs. False after a memory report.
bool ListedSections(vdm_LMan* lman, const Walk& walk, const Data& layers, vdm_LManInts* outPacked,
                    vdm_LManInts* outLayers)
{
    const int n = walk.nument;
    vdm_LManInts listed;
    if (!MakeInts(lman, &listed, n) || !MakeInts(lman, outPacked, n))
        return false;
    vsy_IntFill(listed.p, n, 0);
    vsy_IntFill(outPacked->p, n, 0);
    for (int k = 0; k < walk.count; ++k) {
        const int id = walk.index[static_cast<std::int64_t>(k) * walk.indexrows]; // checked by the walk
        listed.p[id - 1] = 1;
        outPacked->p[id - 1] = walk.packed[id - 1];
    }
    if (!layers.data)
        return true;
    // One layer word per section, entity after entity (a word 0 counts one section).
    auto sections = [](int packed) -> std::int64_t { return packed ? (packed & 0xFFFFFF) : 1; };
    std::int64_t total = 0;
    for (int i = 0; i < n; ++i)
        total += listed.p[i] ? sections(walk.packed[i]) : 1;
    if (!MakeInts(lman, outLayers, total))
        return false;
    const int* from = layers.ints();
    std::int64_t in = 0, out = 0; // in stays within the layers: checked before the walk
    for (int i = 0; i < n; ++i) {
        const std::int64_t count = sections(walk.packed[i]);
        if (listed.p[i]) {
            vsy_IntCopy(from + in, outLayers->p + out, count);
            out += count;
        } else {
            outLayers->p[out++] = 0;
        }
        in += count;
    }
    return true;
}

void PrintNoData(int id, int j, int points, int sections)
{
    char line[128];
    const int length = std::snprintf(line, sizeof line, "NODATA, ind= %d, j= %d, nix= %d, nsec= %d\n", id, j,
                                     points, sections);
    if (length > 0)
        qplatform::writeStdout(line, static_cast<std::size_t>(length), false);
}

// Undefined-value handling of one entity's n words. Without the print parameter the first
// word decides; with it every word is examined, markers become 0 and the entity is
// defined once any word is.
template <typename Word>
bool Defined(Word* words, std::int64_t n, bool print, int id, int points, int sections)
{
    const Word marker = static_cast<Word>(~static_cast<Word>(0));
    if (!print)
        return words[0] != marker;
    bool defined = false, marked = false;
    for (std::int64_t j = 0; j < n; ++j) {
        if (words[j] == marker) {
            words[j] = 0;
            if (defined)
                PrintNoData(id, static_cast<int>(j), points, sections);
            marked = true;
        } else {
            if (!defined && marked)
                PrintNoData(id, static_cast<int>(j), points, sections);
            defined = true;
        }
    }
    return defined;
}

// Sets the walked entities' values from the buffer. Word is the buffer's word (32 or 64
// bits); the positions have been checked.
template <typename Word>
bool SetValues(vdm_LMan* lman, vis_State* state, const Walk& walk, Word* words, bool integers)
{
    const bool nodata = lman->param[LMAN_NODATA] != 0;
    const bool print = nodata && lman->param[LMAN_NODATAPRINT] != 0;
    std::int64_t pos = 0;
    for (int k = 0; k < walk.count; ++k) {
        int id = 0, no = 0;
        std::int64_t n = 0;
        walk.entity(k, &id, &no, &n);
        if (n == 0)
            continue;
        Word* w = words + pos;
        pos += n;
        if (nodata) {
            const int sections = walk.packed ? (walk.packed[id - 1] & 0xFFFFFF) : 1;
            const int points = static_cast<int>(n / (static_cast<std::int64_t>(sections) * walk.parts * walk.rows));
            if (!Defined(w, n, print, id, points, sections))
                continue;
        }
        if constexpr (sizeof(Word) == sizeof(float)) {
            float* values = reinterpret_cast<float*>(w);
            if (integers) {
                for (std::int64_t j = 0; j < n; ++j) {
                    int integer;
                    std::memcpy(&integer, &w[j], sizeof integer);
                    values[j] = static_cast<float>(integer);
                }
            }
            if (walk.indexrows == 2)
                vis_StateSetDataElemEnt(state, id, no, values);
            else
                vis_StateSetData(state, id, values);
        } else {
            const double* values = reinterpret_cast<const double*>(w);
            if (walk.indexrows == 2)
                vis_StateSetDataElemEntdv(state, id, no, values);
            else
                vis_StateSetDatadv(state, id, values);
        }
        if (StateFailed(lman, state))
            return false;
    }
    return true;
}

} // namespace

void vdm_LManLoadState(vdm_LMan* lman, vis_State* state, vis_RProp* rprop)
{
    if (!lman)
        return;
    if (!state) {
        Fail(lman, SYS_ERROR_NULLOBJECT, "State object");
        return;
    }
    if (!rprop) {
        Fail(lman, SYS_ERROR_NULLOBJECT, "RProp object");
        return;
    }
    if (!lman->datafun) {
        Fail(lman, SYS_ERROR_NULLOBJECT, "DataFun object");
        return;
    }
    // Failures of the state and the result property are taken from their flags below.
    vsy_ObjectError(state);
    vsy_ObjectError(rprop);
    vdm_Library* library = nullptr;
    if (!vdm_LMan_Library(lman, kName, &library))
        return;

    // The entity count from the library.
    const int parenttype = rprop->parenttype;
    const int childtype = rprop->childtype;
    int nument = 0;
    if (parenttype == 1 || parenttype == 2 || parenttype == 3 || parenttype == 4) {
        vdm_DataFunGetNumEntities(lman->datafun, parenttype == 1 ? 1 : 4, &nument);
        if (const int code = vdm_DataFunError(lman->datafun)) {
            lman->ierr = code;
            return;
        }
    }
    // Element points, faces and edges are reached through the state's mesh.
    vis_GridFun* gridfun = state->gridfun;
    if ((childtype == 1 || childtype == 12 || parenttype == 2 || parenttype == 3) && !gridfun) {
        Fail(lman, SYS_ERROR_NULLOBJECT, "GridFun object");
        return;
    }

    // The dataset: by its library index once known, else by its name.
    char dsname[VIS_RPROP_NAME];
    vis_RPropGetDatasetName(rprop, dsname);
    int index = -1;
    vis_RPropGetDataset(rprop, &index);
    vdm_Dataset* ds = nullptr;
    if (index < 0)
        index = vdm_LMan_Find(library, dsname);
    if (index >= 0 && index < library->numslots)
        vdm_LibraryGetDataset(library, index, &ds);
    if (!ds) {
        vsy_ObjectError(library);
        lman->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(kName, SYS_ERROR_VALUE, "Dataset not found= %s", dsname);
        return;
    }
    Data data;
    vdm_LMan_Inq(library, index, &data);
    int enttype = 0, subtype = 0;
    vdm_DatasetGetEntType(ds, &enttype, &subtype);
    if (enttype != parenttype || subtype != childtype) {
        Fail(lman, SYS_ERROR_OPERATION, "Non matching entity types");
        return;
    }
    if (ds->hist) {
        Fail(lman, SYS_ERROR_OPERATION, "History dataset");
        return;
    }
    if (parenttype == 13 || parenttype == 14)
        nument = data.columns;
    vis_RPropSetDatasetName(rprop, data.name);
    if (const int code = vsy_ObjectError(rprop)) {
        lman->ierr = code;
        return;
    }

    // The data type: by "DataType", else a scalar or a vector by the rows.
    char text[VDM_ATTRIBUTE_VALUE];
    int datatype = -1;
    vdm_DatasetGetDataType(ds, text, &datatype);
    if (text[0] == '\0') {
        if (data.columns != nument || (data.rows != 1 && data.rows != 3))
            return;
        datatype = data.rows == 1 ? VIS_SCALAR : VIS_VECTOR;
    }
    if (datatype == VIS_SCALARS)
        datatype = VIS_SCALARS + data.rows;
    else if (datatype == VIS_VECTOR && data.rows == 6)
        datatype = VIS_SIXDOF;
    // The state takes its values per point from the data type: rows that differ would make
    // it read other entities' words or past the buffer.
    int nvals = 0;
    vis_DataTypeNumVals(datatype, &nvals);
    if (datatype < 0 || nvals != data.rows) {
        FormatFail(lman, data);
        return;
    }

    if (!TakeValues(lman, ds, rprop))
        return;
    if (rprop->domain == 0)
        rprop->domain = Attribute(ds, "Frequency") ? 2 : 1;

    // Link datasets: the entities that carry data, their section words, their layers.
    Data linkindex, linksection, linklayers;
    int found = ReadLink(lman, library, ds, "Link.Index", &linkindex);
    if (found < 0)
        return;
    if (found && ((linkindex.rows != 1 && linkindex.rows != 2) ||
                  static_cast<std::int64_t>(linkindex.rows) * linkindex.columns > linkindex.length)) {
        FormatFail(lman, linkindex);
        return;
    }
    found = ReadLink(lman, library, ds, "Link.Section", &linksection);
    if (found < 0)
        return;
    if (found && linksection.length < nument) {
        FormatFail(lman, linksection);
        return;
    }
    if (found) {
        found = ReadLink(lman, library, ds, "Link.Layers", &linklayers);
        if (found < 0)
            return;
        // The state takes one layer word per section of every entity.
        std::int64_t words = 0;
        for (int i = 0; found && i < nument; ++i) {
            const int packed = linksection.ints()[i];
            words += packed ? (packed & 0xFFFFFF) : 1;
        }
        if (found && words > linklayers.length) {
            FormatFail(lman, linklayers);
            return;
        }
    }

    // The walk over the entities that carry data, checked whole against the dataset's
    // length before the state is touched.
    const int type = data.datatype;
    const bool complex = type == SYS_COMPLEX || type == SYS_DOUBLECOMPLEX;
    const bool words32 = type == SYS_INTEGER || type == SYS_FLOAT || type == SYS_COMPLEX;
    if (!words32 && type != SYS_DOUBLE && type != SYS_DOUBLECOMPLEX) {
        FormatFail(lman, data);
        return;
    }
    const std::int64_t perValue = complex ? 2 : 1;
    if (data.length < 0 || data.length > INT64_MAX / perValue) {
        FormatFail(lman, data);
        return;
    }
    const std::int64_t words = data.length * perValue;
    Walk walk;
    walk.nument = nument;
    walk.parenttype = parenttype;
    walk.childtype = childtype;
    walk.rows = data.rows;
    walk.parts = complex ? 2 : 1;
    walk.gridfun = gridfun;
    walk.index = linkindex.data ? linkindex.ints() : nullptr;
    walk.indexrows = linkindex.data ? linkindex.rows : 0;
    walk.count = linkindex.data ? linkindex.columns : nument;
    walk.packed = linksection.data ? linksection.ints() : nullptr;
    std::int64_t pos = 0;
    for (int k = 0; k < walk.count; ++k) {
        int id = 0, no = 0;
        std::int64_t n = 0;
        if (!walk.entity(k, &id, &no, &n)) { // only indices from the index dataset can be off
            FormatFail(lman, linkindex);
            return;
        }
        if (n > words - pos) {
            FormatFail(lman, data);
            return;
        }
        pos += n;
    }

    // With an entity index, only the listed entities' sections shape the storage.
    vdm_LManInts listedPacked, listedLayers;
    const int* sectwords = walk.packed;
    const int* layerwords = linklayers.data ? linklayers.ints() : nullptr;
    if (walk.packed && walk.index) {
        if (!ListedSections(lman, walk, linklayers, &listedPacked, &listedLayers))
            return;
        sectwords = listedPacked.p;
        layerwords = listedLayers.p;
    }

    // The state. Defined before its precision is set: a state reused from a load of the
    // other precision keeps its storage until then, and would refuse the precision.
    const int precision = lman->param[LMAN_STATEPRECISION];
    const bool single = precision == 2 || (precision == 0 && (type == SYS_FLOAT || type == SYS_COMPLEX ||
                                                               type == SYS_INTEGER));
    vis_StateDef(state, nument, parenttype, childtype, datatype);
    if (StateFailed(lman, state))
        return;
    vis_StatePre(state, single ? 2 : 4);
    if (complex) {
        vis_StateSetComplexMode(state, VDM_COMPLEX_REALIMAGINARY);
        int mode = 0;
        vdm_DatasetGetComplex(ds, &mode);
        vis_StateSetMagPhase(state, mode == VDM_COMPLEX_MAGNITUDEPHASE ? 1 : 0);
    } else if (type == SYS_INTEGER) {
        vis_StateSetInteger(state, 1);
    }
    if (StateFailed(lman, state))
        return;
    if (linksection.data) {
        vis_StateSetDataSectLayPos(state, sectwords, layerwords);
        if (StateFailed(lman, state))
            return;
    }
    for (int k = 0; walk.indexrows == 2 && k < walk.count; ++k) {
        vis_StateSetDataEnt(state, walk.index[2 * static_cast<std::int64_t>(k)], 1,
                            &walk.index[2 * static_cast<std::int64_t>(k) + 1]);
        if (StateFailed(lman, state))
            return;
    }

    // Read the values with undefined values marked, and restore the library's mode whatever
    // the read gave.
    const bool mode = lman->param[LMAN_NODATA] != 0 && vdm_DataFunIsSet(lman->datafun, VDM_DATAFUN_SETMODE);
    if (mode) {
        vdm_DataFunSetMode(lman->datafun, 1, 1);
        if (const int code = vdm_DataFunError(lman->datafun)) {
            lman->ierr = code;
            return;
        }
    }
    const bool read = Read(lman, &data, VDM_LMAN_INTS | VDM_LMAN_REALS | VDM_LMAN_COMPLEX);
    if (mode) {
        vdm_DataFunSetMode(lman->datafun, 1, 0);
        const int code = vdm_DataFunError(lman->datafun);
        if (read && code)
            lman->ierr = code;
        if (code)
            return;
    }
    if (!read)
        return;
    const bool ok = words32 ? SetValues(lman, state, walk, static_cast<std::uint32_t*>(data.data), type == SYS_INTEGER)
                            : SetValues(lman, state, walk, static_cast<std::uint64_t*>(data.data), false);
    if (!ok)
        return;

    // Coordinate systems and strain type.
    vis_StateSetSystem(state, 0);
    if (AttText(ds, "Link.Cid", text)) {
        vis_StateSetSystem(state, std::strcmp(text, "EMT.CID.E") == 0 ? 3 : 1);
        char type0[VDM_DATASET_NAME], unknown[VDM_DATASET_NAME], extra[VDM_DATASET_NAME];
        int hist, rtype, ncomp, comps[VDM_DATASET_MAXCOMP], iflag, section, entity = 0, child, i, j, k;
        vdm_DatasetNameDecompose(text, type0, &hist, &rtype, &ncomp, VDM_DATASET_MAXCOMP, comps, unknown, &iflag,
                                 &section, extra, &entity, &child, &i, &j, &k);
        if (entity != parenttype)
            vis_StateSetSystemType(state, entity);
    }
    if (Attribute(ds, "Link.RotAng"))
        vis_StateSetSystem(state, 2);
    if (AttText(ds, "StrainType", text))
        vis_StateSetStrainType(state, std::strcmp(text, "Engineering") == 0 ? 1 : 0);
    StateFailed(lman, state);
}
