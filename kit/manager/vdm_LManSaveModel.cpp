// The model-saving body of the library manager: every object of a vis_Model written as
// standard datasets through the interface object. The mesh and the model parameters are
// written here; the families that a format library can also publish (units, coordinate
// systems, the global property, sets, properties, surfaces, curves, cases and contact
// pairs) are laid out by the model definers (kit/datasets/vdm_LibraryDef.h) into a scratch
// library and their values served from the objects (vdm_DatasetReadModel), so that the
// saved datasets are exactly those the library manager loads back.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_ModelLayout.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/system/vsy_Text.h"

namespace {

using i64 = std::int64_t;

// Defines a dataset, gives it "Model" and "Description" and writes it.
int Put(vdm_DataFun* df, const char* name, i64 length, int rows, int columns, int type, int group,
        const char* description, const void* values)
{
    // Writes a whole model into the interface object's library as standard datasets inside a
    // "Model" group: first the two 200-word parameter datasets, then each family of objects and
    // the mesh, each family in the group named for its object type. Families are not written field
    // by field: a definer lays out their datasets in a scratch memory library, Selected picks and
    // orders them, and Replay asks vdm_DatasetReadModel for each dataset's values and filters and
    // reshapes the datasets with Saved and SavedShape before writing them. Mesh datasets are
    // instead read from the connect object through vdm_DatasetReadConnect and written by Put.
    // lman->ierr is shared by every step: the first failure is kept, and each later step checks it
    // and does nothing.
    int index = -1;
    vdm_DataFunDefDataset(df, name, length, rows, columns, type, &index);
    vdm_LManSaveDesc(df, index, group, description);
    vdm_DataFunWriteDataset(df, index, values);
    // Callers use the index to add more attributes such as Structure or Link.Index; no error is
    // checked here, and failures stay in the interface object until Going reads them.
    return index;
}

// Everything the server needs of the model.
struct Objects
{
    vis_Connect* connect = nullptr;
    // A table can be null when the model has none of that type; Has and Lookup treat null as
    // empty, and vdm_DatasetReadModel receives the pointers as they are.
    vsy_HashTable *csys = nullptr, *nodesets = nullptr, *elemsets = nullptr, *entsets = nullptr, *mprop = nullptr,
                  *eprop = nullptr, *tcurve = nullptr, *rcase = nullptr, *icase = nullptr, *lcase = nullptr,
                  *mcase = nullptr, *asurf = nullptr, *cpair = nullptr, *elemdat = nullptr;
    vsy_List* sprop = nullptr;
    vis_GProp* gprop = nullptr;
    vis_Units* units = nullptr;
};

bool Has(vsy_HashTable* table)
{
    // A null table counts as empty, so callers need not check for null before asking.
    int count = 0;
    if (table)
        vsy_HashTableCount(table, &count);
    return count > 0;
}

// The keys of a table in its iteration order (ascending with `ordered`).
std::vector<int> Keys(vsy_HashTable* table, bool ordered)
{
    std::vector<int> keys;
    if (!table)
        return keys;
    // ordered walks the keys in ascending order and is used for contact pairs; otherwise the
    // table's own order is used.
    if (ordered)
        vsy_HashTableInitIterOrder(table);
    else
        vsy_HashTableInitIter(table);
    int key = 0;
    void* value = nullptr;
    // The walk ends when the iterator hands back a null value.
    for (vsy_HashTableNextIter(table, &key, &value); value; vsy_HashTableNextIter(table, &key, &value))
        keys.push_back(key);
    return keys;
}

// Whether an attribute the definers give a dataset is saved. The saved layout differs from
// the one a format library publishes in three places: the values, masters, table ids and
// dot types of a restraint case and the table ids of loads carry no index link (the case's
// type flags and load values carry it); distributed loads carry no "Structure"; a set
// carries no check sum of the definers' (they add theirs after the set's own user values,
// so a set's own "CheckSum" value, as a loaded set holds it, stays).
bool Saved(int id, const char* attname, int a, int natt)
{
    const bool link = std::strcmp(attname, "Link.Index") == 0;
    switch (id) {
    case 1111: // REST.DISP.N
    case 1114: // REST.MAST.N
    case 1120: // REST.TID.N
    case 1121: // REST.DOT.N
    case 1117: // REST.ELEM.DISP.N
        return !link;
    case 1019: // SET.ELEM.T
    case 1021: // SET.NODE.T
    case 1024: // SET.ELEM.FACE.T, SET.ELEM.EDGE.T
        // The definers' check sum is recognised as an attribute named CheckSum in the last
        // position; a CheckSum anywhere else is the set's own and is kept. Example: with natt 5,
        // CheckSum at a = 4 is dropped and CheckSum at a = 2 is saved.
        return a != natt - 1 || std::strcmp(attname, "CheckSum") != 0;
    default:
        break;
    }
    int part = 0;
    // Load datasets are recognised by id through vdm_LoadKindById, which also reports the part of
    // the load the dataset holds.
    if (const vdm_LoadKind* k = vdm_LoadKindById(id, &part)) {
        if (part == VDM_LOADKIND_TIDS)
            return !link;
        // Only classes 2 and 3 lose Structure; loads of any other class keep it.
        if (part == VDM_LOADKIND_VALUES && (k->loadclass == 2 || k->loadclass == 3))
            return std::strcmp(attname, "Structure") != 0;
    }
    return true;
}

// The node loads of a complex case are saved as doubles, the real and imaginary parts of
// each value side by side in rows twice the kind's (the bytes of the complex pairs).
void SavedShape(int id, i64* length, int* rows, int* type)
{
    int part = 0;
    const vdm_LoadKind* k = vdm_LoadKindById(id, &part);
    // Example: a complex node-load dataset of length 10 with 2 rows is saved as SYS_DOUBLE with
    // length 20 and 4 rows, and the bytes are unchanged.
    if (k && k->loadclass == 1 && part == VDM_LOADKIND_VALUES && *type == SYS_DOUBLECOMPLEX) {
        *length *= 2;
        *rows *= 2;
        *type = SYS_DOUBLE;
    }
}

// The block of its case a dataset of a case belongs to, by its identifier; each block is a
// case group of its own. Restraint cases: 0 the name, 1 the nodes, 2 the elements. Initial
// conditions: 0 the values, 1 the rates. Load cases, written block by block over all cases:
// 0 the name and the node loads, 1 the accelerations, 2 the distributed loads, 3 the
// element loads. Multipoint constraints and contact pairs: one block, 0.
int CaseBlock(int id)
{
    switch (id) {
    case 1112: case 1110: case 1113: case 1111: case 1114: case 1120: case 1121:
        return 1; // REST.INDEX.T, REST.COMP.N, REST.TAG.T, REST.DISP.N, REST.MAST.N, REST.TID.N, REST.DOT.N
    case 1118: case 1116: case 1119: case 1117:
        return 2; // REST.ELEM.INDEX.T, REST.ELEM.COMP.E, REST.ELEM.TAG.T, REST.ELEM.DISP.N
    case 1193: case 1194: case 1195:
        return 1; // INIT.DOFDOT.N, INIT.DOFDOT.INDX.T, INIT.DOFDOT.TAG.T
    case 1123:
        return 1; // LOAD.ACCL.T
    default:
        break;
    }
    int part = 0;
    if (const vdm_LoadKind* k = vdm_LoadKindById(id, &part))
        return k->loadclass == 1 ? 0 : k->loadclass == 4 ? 3 : 2;
    return 0;
}

// The place of a distributed load's datasets among those of its case: by kind, then edges
// before faces (0 for every other dataset).
int DistributedRank(int id)
{
    int part = 0;
    const vdm_LoadKind* k = vdm_LoadKindById(id, &part);
    // Example: kind 3 gives 6 for class 2 and 7 for class 3, so the two are adjacent and ordered
    // by class within the kind.
    return k && (k->loadclass == 2 || k->loadclass == 3) ? 2 * k->kind + (k->loadclass == 3) : 0;
}

int DatasetId(vdm_Library* library, int index)
{
    vdm_Dataset* d = nullptr;
    int id = 0;
    vdm_LibraryGetDataset(library, index, &d);
    vdm_DatasetGetId(d, &id);
    return id;
}

// The datasets of the scratch library that a replay of `block` writes (every one for -1),
// in the order they are written.
std::vector<int> Selected(vdm_Library* scratch, int block)
{
    int count = 0;
    vdm_LibraryGetNumDataset(scratch, &count);
    // The real-valued stream of a property family leads its group, as stored files have it.
    std::vector<int> order;
    // With block -1 every dataset is taken; otherwise the datasets whose CaseBlock differs are
    // skipped.
    for (int i = 0; i < count; ++i) {
        if (block >= 0 && CaseBlock(DatasetId(scratch, i)) != block)
            continue;
        vdm_Dataset* d = nullptr;
        vdm_LibraryGetDataset(scratch, i, &d);
        char dsname[VDM_DATASET_NAME];
        vdm_DatasetGetName(d, dsname);
        const bool lead = std::strcmp(dsname, "GLOB.T") == 0 || std::strcmp(dsname, "MATL.T") == 0 ||
                          std::strcmp(dsname, "PROP.T") == 0 || std::strcmp(dsname, "SOLN.T") == 0;
        // Each lead goes to the front, so when there are several leads the one found last comes
        // first.
        if (lead)
            order.insert(order.begin(), i);
        else
            order.push_back(i);
    }
    // The stable sort orders the datasets by DistributedRank, and datasets of equal rank keep the
    // order built above.
    std::stable_sort(order.begin(), order.end(), [scratch](int a, int b) {
        return DistributedRank(DatasetId(scratch, a)) < DistributedRank(DatasetId(scratch, b));
    });
    return order;
}

// Writes the datasets the definers put into the scratch library (those of `block` of a
// case, every one for -1), with the attributes the saved layout keeps and the values the
// server gives.
void Replay(vdm_DataFun* df, vdm_Library* scratch, const std::vector<int>& order, const Objects& o,
            const char* name, vdm_LMan* lman)
{
    for (int i : order) {
        // The loop stops at the first failure of any earlier dataset, so nothing more is written
        // after an error.
        if (lman->ierr)
            break;
        vdm_Dataset* d = nullptr;
        vdm_LibraryGetDataset(scratch, i, &d);
        char dsname[VDM_DATASET_NAME];
        i64 length = 0;
        int rows = 0, columns = 0, type = 0, id = 0, width = 0;
        vdm_DatasetInq(d, dsname, &length, &rows, &columns, &type);
        vdm_DatasetGetId(d, &id);
        vsy_DataTypeSize(type, &width);
        std::vector<unsigned char> values;
        try {
            // The buffer holds length values of the dataset's element width plus 8 spare bytes, so
            // a zero length still gives a valid pointer.
            values.assign(static_cast<std::size_t>(length) * static_cast<std::size_t>(width) + 8, 0);
        } catch (const std::bad_alloc&) {
            lman->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReportf(name, SYS_ERROR_MEMORY, "%s", dsname);
            return;
        }
        char base[VDM_DATASET_NAME];
        int number = 0, j = 0, k = 0, served = 0;
        vdm_DatasetDecodeName(d, base, &number, &j, &k);
        // The server fills values from the model objects by dataset id and decoded number, in
        // doubles when the dataset type is double or double complex; a nonzero code ends the
        // replay without defining the dataset.
        if (const int code = vdm_DatasetReadModel(o.connect, o.csys, o.nodesets, o.elemsets, o.entsets, o.mprop,
                                                  o.eprop, o.tcurve, o.rcase, o.icase, o.lcase, o.mcase, o.asurf,
                                                  o.cpair, o.sprop, o.gprop, o.units, id, number,
                                                  type == SYS_DOUBLE || type == SYS_DOUBLECOMPLEX, values.data(),
                                                  length, &served)) {
            lman->ierr = code;
            return;
        }
        int index = -1;
        // The shape is changed only after serving: the served complex pairs already lie as two
        // doubles side by side, so only length, rows and type change.
        SavedShape(id, &length, &rows, &type);
        vdm_DataFunDefDataset(df, dsname, length, rows, columns, type, &index);
        int natt = 0;
        vdm_LibraryGetNumAttributes(scratch, i, &natt);
        // Attributes are copied in their scratch order before the values are written, and those
        // Saved rejects are skipped.
        for (int a = 0; a < natt; ++a) {
            char attname[VDM_ATTRIBUTE_NAME];
            int attlength = 0, atttype = 0;
            vdm_LibraryInqAttribute(scratch, i, a, attname, &attlength, &atttype);
            if (!Saved(id, attname, a, natt))
                continue;
            // The buffer allows 8 bytes for each element of attlength plus 16 more, and at least
            // one element for text or zero-length attributes.
            std::vector<unsigned char> value(static_cast<std::size_t>(attlength > 0 ? attlength : 1) * 8 + 16, 0);
            vdm_LibraryGetAttValue(scratch, i, a, value.data());
            vdm_LManSaveAttribute(df, index, attname, attlength, atttype, value.data());
        }
        vdm_DataFunWriteDataset(df, index, values.data());
        // A library failure is copied into lman->ierr after each dataset, and the next turn of the
        // loop then stops.
        if (const int code = vdm_DataFunError(df))
            lman->ierr = code;
    }
}

// A scratch library filled by `define`, replayed into the interface object: every dataset,
// or those of a block of a case in the case's group "Case <key>" when `group` is set (no
// group when the block has nothing to write).
template <typename Define>
void Family(vdm_DataFun* df, const Objects& o, const char* name, vdm_LMan* lman, Define define, int block = -1,
            bool group = false, int key = 0)
{
    // Does nothing after a failure, so a chain of families stops at the first error.
    if (lman->ierr)
        return;
    vdm_Library* scratch = vdm_LibraryBegin();
    if (!scratch) {
        lman->ierr = SYS_ERROR_MEMORY;
        return;
    }
    // Each call gets a fresh memory library, so families and case blocks never see each other's
    // datasets.
    vdm_LibraryDef(scratch, "save", VDM_LIBRARY_MEMORY);
    define(scratch);
    const std::vector<int> order = Selected(scratch, block);
    // An empty selection opens no case group, so a block with nothing to write leaves no empty
    // group.
    if (!order.empty()) {
        vdm_LManSaveGroupCase(df, group, key);
        Replay(df, scratch, order, o, name, lman);
        vdm_LManSaveGroupEnd(df, group);
    }
    // The scratch library is ended on every path after it is created, including when Replay
    // failed.
    vdm_LibraryEnd(scratch);
}

// Records the library's first refusal; true while saving goes on.
bool Going(vdm_LMan* lman, vdm_DataFun* df)
{
    // The first nonzero code of the interface object is kept in lman->ierr, and a later code never
    // replaces it.
    const int code = vdm_DataFunError(df);
    if (code && lman->ierr == 0)
        lman->ierr = code;
    return lman->ierr == 0;
}

// A dataset of the connectivity served by the model server.
void PutConnect(vdm_DataFun* df, vis_Connect* c, int id, const char* name, i64 length, int rows, int columns,
                int type, const char* description, vdm_LMan* lman)
{
    // Skipped after any failure.
    if (lman->ierr)
        return;
    std::vector<int> ibuf;
    std::vector<float> fbuf;
    std::vector<double> dbuf;
    const void* values = nullptr;
    int code = 0;
    // Doubles and floats are read into buffers of their own type, and every other type, integer
    // and Hollerith text alike, is read into an int buffer; each buffer has one spare element.
    if (type == SYS_DOUBLE) {
        dbuf.assign(static_cast<std::size_t>(length) + 1, 0.0);
        code = vdm_DatasetReadConnect(c, id, 1, nullptr, nullptr, dbuf.data(), length);
        values = dbuf.data();
    } else if (type == SYS_FLOAT) {
        fbuf.assign(static_cast<std::size_t>(length) + 1, 0.0f);
        code = vdm_DatasetReadConnect(c, id, 0, nullptr, fbuf.data(), nullptr, length);
        values = fbuf.data();
    } else {
        ibuf.assign(static_cast<std::size_t>(length) + 1, 0);
        code = vdm_DatasetReadConnect(c, id, 0, ibuf.data(), nullptr, nullptr, length);
        values = ibuf.data();
    }
    // A read failure is recorded and no dataset is defined.
    if (code) {
        lman->ierr = code;
        return;
    }
    // Every connect dataset is described under object type 2080, the type under which
    // vdm_LManSaveModelBody finds the connect object.
    Put(df, name, length, rows, columns, type, 2080, description, values);
}

// The element data kinds that vdm_LManSaveElemDat saves, each with the dataset name and
// description it is written under, in table order; kind 28 is handled apart by SaveElemData.
const struct
{
    int kind;
    const char* name;
    const char* description;
} kElemDat[] = {{29, "EMT.VEC.E", "Element Material System Data"},
                {2, "THICKNESS.EL", "Element Node Thickness"},
                {4, "OFFSET.EL", "Element Node Offset"},
                {6, "FIBERBOT.EL", "Element Node Bottom Fiber"},
                {7, "FIBERTOP.EL", "Element Node Top Fiber"},
                {37, "OFFSET.VEC.EL", "Element Node Offset Vector"},
                {5, "NORMAL.E", "Element Normal Vector"},
                {35, "ENDA.VEC.E", "Element End A Vector"},
                {36, "ENDB.VEC.E", "Element End B Vector"}};

void* Lookup(vsy_HashTable* table, int key)
{
    void* value = nullptr;
    // A null table gives null without a lookup.
    if (table)
        vsy_HashTableLookup(table, key, &value);
    return value;
}

void SaveMesh(vdm_DataFun* df, vis_Connect* c, int precision, int libtype, vdm_LMan* lman)
{
    int nnode = 0, nelem = 0;
    vis_ConnectInq(c, &nnode, &nelem);
    // Opens the group of object type 2080, which the last line of this function closes.
    vdm_LManSaveGroupName(df, 2080);
    // Coordinates.
    const int single = precision == 2 || (precision == 0 && c->ipre == 2);
    int index = -1;
    const i64 n3 = 3LL * nnode;
    PutConnect(df, c, 1020, "X.N", n3, 3, nnode, single ? SYS_FLOAT : SYS_DOUBLE, "Node Coordinates", lman);
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(df, &library);
    // The coordinates get their Contents and DataType attributes by looking X.N up again in the
    // library.
    if (library && lman->ierr == 0) {
        int found = 0;
        vdm_LibrarySearch(library, "X.N", 1, &index, &found);
        if (found) {
            vdm_LManSaveAttribute(df, index, "Contents", 0, SYS_HOLLERITH, "Position");
            vdm_LManSaveAttribute(df, index, "DataType", 0, SYS_HOLLERITH, "Vector");
        }
    }
    // One scratch array, sized for the larger of the node and element counts, serves every
    // association saver, and each saver clears it first.
    std::vector<int> scratch(static_cast<std::size_t>(nnode > nelem ? nnode : nelem) + 1, 0);
    // The loop over node association types stops at the first failure that Going records.
    for (int t = 0; t < VDM_ASSOC_MAX && Going(lman, df); ++t)
        vdm_LManSaveNodeAssoc(df, c, vdm_AssocNodeName(t), t, scratch.data());

    // Connectivity. The element sizes go to a native file library of type 54 through the
    // library itself; the sizes dataset is written for every library type alike here.
    (void)libtype;
    PutConnect(df, c, 1036, "ELEM.SIZE.E", nelem, 1, nelem, SYS_INTEGER, "Element Connectivity Size", lman);
    i64 total = 0;
    // ELEM.NODE.EL holds all the element node lists back to back, so its length is the total from
    // vis_ConnectLngElemNode, with one column per element.
    vis_ConnectLngElemNode(c, &total);
    if (lman->ierr == 0) {
        std::vector<int> nodes(static_cast<std::size_t>(total) + 1, 0);
        if (const int code = vdm_DatasetReadConnect(c, 1004, 0, nodes.data(), nullptr, nullptr, total))
            lman->ierr = code;
        else {
            index = Put(df, "ELEM.NODE.EL", total, 1, nelem, SYS_INTEGER, 2080, "Element Connectivity", nodes.data());
            vdm_LManSaveAttribute(df, index, "Structure", 0, SYS_HOLLERITH, "ElementNode");
        }
    }
    PutConnect(df, c, 1037, "ELEM.SHAP.E", nelem, 1, nelem, SYS_INTEGER, "Element Topological Shape", lman);
    PutConnect(df, c, 1038, "ELEM.MIJK.E", 3LL * nelem, 3, nelem, SYS_INTEGER, "Element Topological Order", lman);
    int ips = 0;
    // Stops at the first element that reports integration points; ELEM.EIPS.E is written only when
    // such an element exists.
    for (int e = 1; e <= nelem && ips == 0; ++e)
        vis_ConnectNumEIP(c, e, &ips);
    if (ips)
        PutConnect(df, c, 1041, "ELEM.EIPS.E", nelem, 1, nelem, SYS_INTEGER, "Element Integration Point Size",
                   lman);
    if (Going(lman, df))
        vdm_LManSaveFaceNormals(df, c);
    if (Going(lman, df))
        vdm_LManSaveEdgeTangents(df, c);
    // Element type names take two words per element.
    PutConnect(df, c, 1008, "ELEM.TYPE.HOL.E", 2LL * nelem, 2, nelem, SYS_HOLLERITH, "Element Type Name", lman);
    for (int t = 0; t < VDM_ASSOC_MAX && Going(lman, df); ++t)
        vdm_LManSaveElemAssoc(df, c, vdm_AssocElemName(t), t, scratch.data());
    // Element edge (2) and face (3) associations are saved for each association type.
    for (int t = 0; t < VDM_ASSOC_MAX && Going(lman, df); ++t) {
        vdm_LManSaveElemEntAssoc(df, c, vdm_AssocElemName(t), 2, t);
        vdm_LManSaveElemEntAssoc(df, c, vdm_AssocElemName(t), 3, t);
    }
    int parts = 0, ijk = 0;
    vis_ConnectNumPart(c, &parts);
    vis_ConnectNumPartIJK(c, &ijk);
    // Part names take 20 words per part and IJK parts take three integers each; each pair of
    // datasets is written only when the count is above zero.
    if (parts > 0) {
        PutConnect(df, c, 1080, "PARTNAME.ID.T", parts, 1, parts, SYS_INTEGER, "Part Name Identifier", lman);
        PutConnect(df, c, 1081, "PARTNAME.T", 20LL * parts, 20, parts, SYS_HOLLERITH, "Part Name", lman);
    }
    if (ijk > 0) {
        PutConnect(df, c, 1088, "PARTIJK.ID.T", ijk, 1, ijk, SYS_INTEGER, "Part IJK Identifier", lman);
        PutConnect(df, c, 1089, "PARTIJK.T", 3LL * ijk, 3, ijk, SYS_INTEGER, "Part IJK Data", lman);
    }
    // Closes the 2080 group opened at the start, also after a failure.
    vdm_LManSaveGroupEnd(df, 1);
}

void SaveElemData(vdm_DataFun* df, vis_Connect* c, vsy_HashTable* table)
{
    // A model with no element data opens no group.
    if (!Has(table))
        return;
    vdm_LManSaveGroupName(df, 2540);
    if (auto* ers = static_cast<vis_ElemDat*>(Lookup(table, 28))) {
        // Element system directions: always single precision.
        const bool pernode = ers->childtype == 1;
        // With pernode there are three floats at each element node, otherwise three per element.
        // Example: elements with 4 and 3 nodes give 7 node slots and 21 floats, and element 2
        // starts at 12.
        const int n = ers->nument;
        i64 total = 0;
        if (pernode)
            vis_ConnectLngElemNode(c, &total);
        const i64 length = 3 * (pernode ? total : n);
        std::vector<float> values(static_cast<std::size_t>(length) + 1, 0.0f);
        i64 pos = 0;
        for (int e = 1; e <= n; ++e) {
            int nodes = 1;
            if (pernode)
                vis_ConnectNumElemNode(c, e, &nodes);
            // Elements without data, or whose block would run past the buffer, keep zeros but
            // still advance pos, so later elements stay in place.
            if (vis_ElemDat_Length(ers, e, 1) > 0 && pos + 3LL * nodes <= length)
                vis_ElemDatData(ers, e, 1, &values[static_cast<std::size_t>(pos)]);
            pos += 3LL * nodes;
        }
        // Columns are elements in both layouts; the per-node form is named ERS.VEC.EL.
        if (n > 0)
            Put(df, pernode ? "ERS.VEC.EL" : "ERS.VEC.E", length, 3, n, SYS_FLOAT, 2540, "Element System Data",
                values.data());
    }
    for (const auto& k : kElemDat)
        if (auto* ed = static_cast<vis_ElemDat*>(Lookup(table, k.kind)))
            vdm_LManSaveElemDat(df, c, ed, k.name, k.description);
    vdm_LManSaveGroupEnd(df, 1);
}

// The 200 model integers.
void Parameters(vis_Connect* c, int param, std::vector<int>& ints)
{
    // Fills the integer parameter dataset: node count, element count and dimension in words 0 to
    // 2, the model parameter in word 13, and 3 in word 10 for two-dimensional models; every other
    // word is 0.
    int nnode = 0, nelem = 0, dim = 0;
    vis_ConnectInq(c, &nnode, &nelem);
    vis_ConnectDimension(c, &dim);
    ints.assign(200, 0);
    ints[0] = nnode;
    ints[1] = nelem;
    ints[2] = dim;
    if (dim == 2)
        ints[10] = 3;
    ints[13] = param;
}

// The solution-property values kept among the model integers.
void SolutionParameters(vsy_List* list, std::vector<int>& ints)
{
    // Reads only the first two solution properties in list order.
    vis_SProp* first = nullptr;
    vis_SProp* second = nullptr;
    vsy_ListInitIter(list);
    int index = 0;
    void* object = nullptr;
    for (vsy_ListNextIter(list, &index, &object); object; vsy_ListNextIter(list, &index, &object)) {
        if (!first)
            first = static_cast<vis_SProp*>(object);
        else if (!second) {
            second = static_cast<vis_SProp*>(object);
            break;
        }
    }
    if (!first)
        return;
    int value = 0;
    vis_SPropValueInteger(first, 0, &value);
    // Word 8 takes value 0 of the first property, and word 11 takes its value 16 when that value
    // is set, or 0 otherwise.
    ints[8] = value;
    value = 0;
    int flag = 0;
    vis_SPropValueFlag(first, 16, &flag);
    if (flag)
        vis_SPropValueInteger(first, 16, &value);
    ints[11] = value;
    // Word 9 is the first property's class, replaced by the second's when the first has class 1
    // and a second exists.
    ints[9] = first->sclass;
    if (first->sclass == 1 && second)
        ints[9] = second->sclass;
}

} // namespace

void vdm_LManSaveModelBody(vis_Model* model, int precision, int casegroups, vdm_DataFun* datafun, const char* name,
                           vdm_LMan* lman)
{
    vdm_DataFun* df = datafun;
    lman->ierr = SYS_ERROR_NONE;
    vdm_DataFunError(df); // earlier failures are not this save's
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(df, &library);
    char libname[256];
    int libtype = 0;
    if (library)
        vdm_LibraryInq(library, libname, &libtype);
    // Opens the Model group that holds every group below; the last line closes it.
    vdm_DataFunOpenGroup(df, "Model");

    Objects o;
    vis_ModelGetObject(model, 2080, reinterpret_cast<void**>(&o.connect));
    // Without a connect object there is no mesh to write, so the save fails at once.
    if (!o.connect) {
        lman->ierr = SYS_ERROR_NULLOBJECT;
        vsy_ErrorReport(name, SYS_ERROR_NULLOBJECT, "Connect object");
        return;
    }
    vis_ModelGetObject(model, 2640, reinterpret_cast<void**>(&o.units));
    vis_ModelGetObject(model, 2674, reinterpret_cast<void**>(&o.gprop));
    vis_ModelGetHashTable(model, 2100, &o.csys);
    vis_ModelGetHashTable(model, 2113, &o.nodesets);
    vis_ModelGetHashTable(model, 2114, &o.elemsets);
    vis_ModelGetHashTable(model, 2116, &o.entsets);
    vis_ModelGetHashTable(model, 2310, &o.mprop);
    vis_ModelGetHashTable(model, 2300, &o.eprop);
    vis_ModelGetHashTable(model, 2660, &o.asurf);
    vis_ModelGetHashTable(model, 2560, &o.tcurve);
    vis_ModelGetHashTable(model, 2330, &o.rcase);
    vis_ModelGetHashTable(model, 2340, &o.icase);
    vis_ModelGetHashTable(model, 2550, &o.mcase);
    vis_ModelGetHashTable(model, 2320, &o.lcase);
    vis_ModelGetHashTable(model, 2600, &o.cpair);
    vis_ModelGetHashTable(model, 2540, &o.elemdat);
    vis_ModelGetList(model, 2280, &o.sprop);
    vis_Connect* c = o.connect;
    int nnode = 0, nelem = 0, param = 0;
    vis_ConnectInq(c, &nnode, &nelem);
    vis_ModelGetParam(model, &param);

    // Parameters.
    std::vector<int> ints;
    // ints is kept so that it can be rewritten once the solution properties are known.
    Parameters(c, param, ints);
    vdm_DataFunOpenGroup(df, "Parameters");
    int parindex = -1, holindex = -1;
    vdm_DataFunDefDataset(df, "PARAMETER.INT.T", 200, 1, 200, SYS_INTEGER, &parindex);
    vdm_LManSaveAttribute(df, parindex, "Model", 0, SYS_HOLLERITH, "Parameters");
    vdm_LManSaveAttribute(df, parindex, "Description", 0, SYS_HOLLERITH, "Model Integer Parameters");
    vdm_DataFunWriteDataset(df, parindex, ints.data());
    std::vector<int> words(200, 0);
    // PARAMETER.HOL.T is 200 words of text, with the label at the start and zeros after it.
    std::memcpy(words.data(), "ZPH Model", 9);
    vdm_DataFunDefDataset(df, "PARAMETER.HOL.T", 200, 1, 200, SYS_HOLLERITH, &holindex);
    vdm_LManSaveAttribute(df, holindex, "Model", 0, SYS_HOLLERITH, "Parameters");
    vdm_LManSaveAttribute(df, holindex, "Description", 0, SYS_HOLLERITH, "Model Hollerith Parameters");
    vdm_DataFunWriteDataset(df, holindex, words.data());
    vdm_LManSaveGroupEnd(df, 1);
    // A failure in either parameter dataset ends the save here.
    if (!Going(lman, df))
        return;

    // A family in its group, when the group has something to write.
    auto family = [&](bool present, int group, auto define) {
        // A family opens the group named for its object type only when it has objects and no
        // failure has happened.
        if (!present || lman->ierr)
            return;
        vdm_LManSaveGroupName(df, group);
        Family(df, o, name, lman, define);
        vdm_LManSaveGroupEnd(df, 1);
    };
    family(o.units != nullptr, 2640, [&](vdm_Library* l) { vdm_LibraryDefUnits(o.units, l); });
    family(o.gprop != nullptr, 2674, [&](vdm_Library* l) { vdm_LibraryDefGProp(o.gprop, l); });
    family(Has(o.csys), 2100, [&](vdm_Library* l) { vdm_LibraryDefCoordSys(o.csys, l, 1); });
    // The mesh comes after units, the global property and coordinate systems, and before sets,
    // properties and cases.
    if (lman->ierr == 0)
        SaveMesh(df, c, precision, libtype, lman);
    if (Going(lman, df))
        SaveElemData(df, c, o.elemdat);
    if (!Going(lman, df))
        return;
    family(Has(o.nodesets), 2113, [&](vdm_Library* l) { vdm_LibraryDefSet(o.nodesets, l, 1021); });
    family(Has(o.elemsets), 2114, [&](vdm_Library* l) { vdm_LibraryDefSet(o.elemsets, l, 1019); });
    family(Has(o.entsets), 2116, [&](vdm_Library* l) { vdm_LibraryDefSetEnt(o.entsets, l); });
    family(Has(o.mprop), 2310, [&](vdm_Library* l) { vdm_LibraryDefMProp(o.mprop, l); });
    family(Has(o.eprop), 2300, [&](vdm_Library* l) { vdm_LibraryDefEProp(o.eprop, l); });
    family(Has(o.asurf), 2660, [&](vdm_Library* l) { vdm_LibraryDefASurf(o.asurf, l); });
    int nsprop = 0;
    if (o.sprop)
        vsy_ListCount(o.sprop, &nsprop);
    family(nsprop > 0, 2280, [&](vdm_Library* l) { vdm_LibraryDefSProp(o.sprop, l); });
    // PARAMETER.INT.T is written again at its index, now with the solution words, once the
    // properties are saved.
    if (o.sprop && lman->ierr == 0) {
        SolutionParameters(o.sprop, ints);
        vdm_DataFunWriteDataset(df, parindex, ints.data());
    }
    family(Has(o.tcurve), 2560, [&](vdm_Library* l) { vdm_LibraryDefTCurve(o.tcurve, l); });

    // Cases, block by block (CaseBlock), each block in a "Case %d" group with the option:
    // case after case, or, for load cases, block after block over all cases.
    auto cases = [&](vsy_HashTable* table, int group, bool groups, bool ordered, int blocks, bool passes,
                     auto define) {
        // group names the outer group, groups allows Case groups, ordered walks the keys
        // ascending, blocks counts the CaseBlock blocks, and passes switches from case-by-case
        // order to block-by-block order.
        if (!Has(table) || lman->ierr)
            return;
        vdm_LManSaveGroupName(df, group);
        const std::vector<int> keys = Keys(table, ordered);
        const auto write = [&](int key, int block) {
            // Each (key, block) pair defines its case again in a fresh scratch library and, when
            // Case groups are on, wraps that block in "Case <key>", so one case can have several
            // groups of the same name.
            Family(df, o, name, lman, [&](vdm_Library* l) { define(l, key); }, block, groups && casegroups, key);
        };
        // Example: keys 4 and 7 with three blocks case by case give (4,0), (4,1), (4,2), (7,0),
        // (7,1), (7,2); with passes they give (4,0), (7,0), (4,1), (7,1) and so on.
        for (int outer = 0; outer < (passes ? blocks : static_cast<int>(keys.size())); ++outer)
            for (int inner = 0; inner < (passes ? static_cast<int>(keys.size()) : blocks); ++inner)
                write(keys[static_cast<std::size_t>(passes ? inner : outer)], passes ? outer : inner);
        vdm_LManSaveGroupEnd(df, 1);
    };
    cases(o.rcase, 2330, true, false, 3, false,
          [&](vdm_Library* l, int key) { vdm_LibraryDefRCase(l, o.rcase, key, nnode); });
    cases(o.icase, 2340, true, false, 2, false,
          [&](vdm_Library* l, int key) { vdm_LibraryDefICase(l, o.icase, key, nnode); });
    cases(o.mcase, 2550, true, false, 1, false, [&](vdm_Library* l, int key) { vdm_LibraryDefMCase(l, o.mcase, key); });
    // Load cases are written block after block over all cases, in four blocks.
    cases(o.lcase, 2320, true, false, 4, true,
          [&](vdm_Library* l, int key) { vdm_LibraryDefLCase(l, o.lcase, key, 6, nnode, nelem); });
    // Contact pairs are written in ascending key order and never in Case groups.
    cases(o.cpair, 2600, false, true, 1, false,
          [&](vdm_Library* l, int key) { vdm_LibraryDefCPair(l, o.cpair, key, nnode, nelem); });
    // Records any last library failure before the Model group closes.
    Going(lman, df);
    vdm_DataFunCloseGroup(df);
}

// ---------------------------------------------------------------- mesh savers

void vdm_LManSaveNodeAssoc(vdm_DataFun* datafun, vis_Connect* connect, const char* name, int type, int* scratch)
{
    // Saved only when the connect object reports some association of this type and both a name and
    // a description exist.
    int any = 0;
    vis_ConnectAnyNodeAssoc(connect, type, &any);
    if (!name || !any || !vdm_AssocNodeDesc(type))
        return;
    int nnode = 0, nelem = 0, defined = 0;
    vis_ConnectInq(connect, &nnode, &nelem);
    vis_ConnectNumber(connect, 1, &defined);
    // Associations are read only for the defined count the connect object reports, at most nnode.
    if (defined > nnode)
        defined = nnode;
    // scratch must hold at least nnode ints; it is zeroed so that nodes without a value write 0.
    for (int i = 0; i < nnode; ++i)
        scratch[i] = 0;
    if (defined > 0)
        vis_ConnectNodeAssocArray(connect, type, scratch);
    bool exists = false;
    int levels = 0;
    // levels becomes the deepest association count of any node with a nonzero first value; a zero
    // first value marks no association.
    for (int i = 1; i <= defined; ++i) {
        if (scratch[i - 1] == 0)
            continue;
        exists = true;
        int n = 0;
        vis_ConnectNumNodeAssoc(connect, type, i, &n);
        if (n > levels)
            levels = n;
    }
    if (!exists)
        return;
    // The first level goes out under the plain name, straight from scratch.
    Put(datafun, name, nnode, 1, nnode, SYS_INTEGER, 2080, vdm_AssocNodeDesc(type), scratch);
    if (levels < 2)
        return;
    // all holds level l of node i at l * nnode + i - 1. Example: with nnode 10, node 5 with 3
    // values puts them at 4, 14 and 24, and levels 1 and 2 are written as name:1 and name:2.
    std::vector<int> all(static_cast<std::size_t>(levels) * nnode, 0);
    std::vector<int> one(static_cast<std::size_t>(levels) + 1, 0);
    for (int i = 1; i <= defined; ++i) {
        int n = 0;
        vis_ConnectNumNodeAssoc(connect, type, i, &n);
        // Nodes with no values, or with more than levels, stay at zero.
        if (n < 1 || n > levels)
            continue;
        vis_ConnectAllNodeAssoc(connect, type, i, &n, one.data());
        for (int l = 0; l < n; ++l)
            all[static_cast<std::size_t>(l) * nnode + i - 1] = one[static_cast<std::size_t>(l)];
    }
    for (int l = 1; l < levels; ++l) {
        char level[VDM_DATASET_NAME];
        vsy_StringFormat(level, sizeof level, "%s:%d", name, l);
        Put(datafun, level, nnode, 1, nnode, SYS_INTEGER, 2080, vdm_AssocNodeDesc(type),
            &all[static_cast<std::size_t>(l) * nnode]);
    }
}

void vdm_LManSaveElemAssoc(vdm_DataFun* datafun, vis_Connect* connect, const char* name, int type, int* scratch)
{
    int any = 0;
    vis_ConnectAnyElemAssoc(connect, type, &any);
    if (!name || !any)
        return;
    int nnode = 0, nelem = 0, defined = 0;
    vis_ConnectInq(connect, &nnode, &nelem);
    // Mirrors the node version over the element count the connect object reports, clamped to
    // nelem.
    vis_ConnectNumber(connect, 4, &defined);
    if (defined > nelem)
        defined = nelem;
    for (int i = 0; i < nelem; ++i)
        scratch[i] = 0;
    if (defined > 0)
        vis_ConnectElemAssocArray(connect, type, scratch);
    bool exists = false;
    int levels = 0;
    for (int i = 1; i <= defined; ++i) {
        if (scratch[i - 1] == 0)
            continue;
        exists = true;
        int n = 0;
        vis_ConnectNumElemAssoc(connect, type, i, &n);
        if (n > levels)
            levels = n;
    }
    if (!exists)
        return;
    // Unlike the node version, a missing description does not stop the save; "" is written
    // instead.
    const char* description = vdm_AssocElemDesc(type) ? vdm_AssocElemDesc(type) : "";
    Put(datafun, name, nelem, 1, nelem, SYS_INTEGER, 2080, description, scratch);
    if (levels < 2)
        return;
    // all holds level l of element i at l * nelem + i - 1.
    std::vector<int> all(static_cast<std::size_t>(levels) * nelem, 0);
    std::vector<int> one(static_cast<std::size_t>(levels) + 1, 0);
    for (int i = 1; i <= defined; ++i) {
        int n = 0;
        vis_ConnectNumElemAssoc(connect, type, i, &n);
        if (n < 1 || n > levels)
            continue;
        vis_ConnectAllElemAssoc(connect, type, i, &n, one.data());
        for (int l = 0; l < n; ++l)
            all[static_cast<std::size_t>(l) * nelem + i - 1] = one[static_cast<std::size_t>(l)];
    }
    for (int l = 1; l < levels; ++l) {
        char level[VDM_DATASET_NAME];
        vsy_StringFormat(level, sizeof level, "%s:%d", name, l);
        Put(datafun, level, nelem, 1, nelem, SYS_INTEGER, 2080, description,
            &all[static_cast<std::size_t>(l) * nelem]);
    }
}

void vdm_LManSaveElemEntAssoc(vdm_DataFun* datafun, vis_Connect* connect, const char* name, int enttype, int type)
{
    int any = 0;
    vis_ConnectAnyElemEntAssoc(connect, type, enttype, &any);
    if (!name || !any)
        return;
    int defined = 0;
    vis_ConnectNumber(connect, 4, &defined);
    // Pass 1: the deepest level; pass 2: the triples of each level in walking order.
    int levels = 0;
    std::vector<std::vector<int>> triples;
    // The first pass only finds the deepest level, so that the second can size values and one
    // triple list per level.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            triples.assign(static_cast<std::size_t>(levels), {});
        std::vector<int> values(static_cast<std::size_t>(levels) + 1, 0);
        for (int e = 1; e <= defined; ++e) {
            int count = 0;
            vis_ConnectElemNum(connect, enttype, e, &count);
            for (int no = 1; no <= count; ++no) {
                int first = 0, n = 0;
                vis_ConnectElemEntAssoc(connect, type, enttype, e, no, &first);
                // A zero first value means the pair has no association, and it is skipped in both
                // passes.
                if (first == 0)
                    continue;
                vis_ConnectNumElemEntAssoc(connect, type, enttype, e, no, &n);
                if (pass == 0) {
                    if (n > levels)
                        levels = n;
                    continue;
                }
                vis_ConnectAllElemEntAssoc(connect, type, enttype, e, no, &n, values.data());
                // Zero values are skipped at each level, so a level's triples name only the pairs
                // that have a value there.
                for (int l = 0; l < n && l < levels; ++l) {
                    if (values[static_cast<std::size_t>(l)] == 0)
                        continue;
                    auto& level = triples[static_cast<std::size_t>(l)];
                    level.push_back(e);
                    level.push_back(no);
                    level.push_back(values[static_cast<std::size_t>(l)]);
                }
            }
        }
    }
    char base[VDM_DATASET_NAME];
    const std::size_t len = std::strlen(name);
    // base is name copied with a limit one below its length, and each dataset name adds the edge
    // or face suffix to it.
    vsy_StringCopyN(name, base, static_cast<int>(len >= 2 ? len - 1 : 1));
    const char* description = vdm_AssocElemDesc(type) ? vdm_AssocElemDesc(type) : "";
    for (int l = 0; l < levels; ++l) {
        const auto& level = triples[static_cast<std::size_t>(l)];
        if (level.empty())
            continue; // a level no pair reaches with a value
        char dsname[VDM_DATASET_NAME];
        // Level 0 has the bare suffix and deeper levels add ":l"; for example, level 2 of faces
        // ends in .ELEM.FACE.T:2.
        if (l == 0)
            vsy_StringFormat(dsname, sizeof dsname, "%s%s", base, enttype == 2 ? ".ELEM.EDGE.T" : ".ELEM.FACE.T");
        else
            vsy_StringFormat(dsname, sizeof dsname, "%s%s:%d", base, enttype == 2 ? ".ELEM.EDGE.T" : ".ELEM.FACE.T",
                             l);
        // Each entry is an (element, number, value) triple, so the column count is a third of the
        // list.
        const int c = static_cast<int>(level.size() / 3);
        Put(datafun, dsname, 3LL * c, 3, c, SYS_INTEGER, 2080, description, level.data());
    }
}

namespace {

// Stored face normals (enttype 3) or edge tangents (2) with their (element, number) pairs.
void SaveVectors(vdm_DataFun* df, vis_Connect* c, int enttype)
{
    int values = 0, entities = 0;
    if (enttype == 3)
        vis_ConnectInqElemNorm(c, &values, &entities);
    else
        vis_ConnectInqElemTang(c, &values, &entities);
    // With no stored vectors nothing is written.
    if (entities <= 0)
        return;
    const int pairsId = enttype == 3 ? 1086 : 1083;
    const int valuesId = enttype == 3 ? 1085 : 1082;
    std::vector<int> pairs(2 * static_cast<std::size_t>(entities), 0);
    std::vector<double> vectors(static_cast<std::size_t>(values) + 1, 0.0);
    // A failed read of either array skips both datasets and leaves lman->ierr as it was, since no
    // manager is passed here.
    if (vdm_DatasetReadConnect(c, pairsId, 1, pairs.data(), nullptr, nullptr, 2LL * entities) ||
        vdm_DatasetReadConnect(c, valuesId, 1, nullptr, nullptr, vectors.data(), values))
        return;
    const char* indexName = enttype == 3 ? "INDX.ELEM.NORM.FACE.T" : "INDX.ELEM.TANG.EDGE.T";
    Put(df, indexName, 2LL * entities, 2, entities, SYS_INTEGER, 2080,
        enttype == 3 ? "Element Face Normals Indices" : "Element Edge Tangents Indices", pairs.data());
    // The vectors dataset has values words in 3 rows with one column per (element, number) pair,
    // and it names its index dataset through Link.Index.
    const int index = Put(df, enttype == 3 ? "ELEM.NORM.FACE.EFN" : "ELEM.TANG.EDGE.EEN", values, 3, entities,
                          SYS_DOUBLE, 2080, enttype == 3 ? "Element Face Normals" : "Element Edge Tangents",
                          vectors.data());
    vdm_LManSaveAttribute(df, index, "Link.Index", 0, SYS_HOLLERITH, indexName);
}

} // namespace

void vdm_LManSaveFaceNormals(vdm_DataFun* datafun, vis_Connect* connect) { SaveVectors(datafun, connect, 3); }

void vdm_LManSaveEdgeTangents(vdm_DataFun* datafun, vis_Connect* connect) { SaveVectors(datafun, connect, 2); }

void vdm_LManSaveElemDat(vdm_DataFun* datafun, vis_Connect* connect, vis_ElemDat* elemdat, const char* name,
                         const char* description)
{
    // A precision of 2 means single-precision floats; anything else gives doubles.
    const int p = elemdat->precision == 2 ? SYS_FLOAT : SYS_DOUBLE;
    const int n = elemdat->nument;
    const int r = elemdat->nvals;
    // Element data with no entries or no values per entry writes no dataset.
    if (n <= 0 || r <= 0)
        return;
    const bool pernode = elemdat->childtype == 1;
    // total is the element count, or the element-node count when values are per node. Example: r =
    // 2 over elements with 4 and 3 nodes gives length 14.
    i64 total = n;
    if (pernode)
        vis_ConnectLngElemNode(connect, &total);
    const i64 length = static_cast<i64>(r) * total;
    std::vector<double> dvalues(p == SYS_DOUBLE ? static_cast<std::size_t>(length) + 1 : 0, 0.0);
    std::vector<float> fvalues(p == SYS_FLOAT ? static_cast<std::size_t>(length) + 1 : 0, 0.0f);
    i64 pos = 0;
    for (int e = 1; e <= n; ++e) {
        int nodes = 1;
        if (pernode)
            vis_ConnectNumElemNode(connect, e, &nodes);
        const i64 words = static_cast<i64>(r) * nodes;
        // Elements without data, or whose block would run past the buffer, stay zero, but pos
        // still advances so later elements keep their places.
        if (vis_ElemDat_Length(elemdat, e, 1) > 0 && pos + words <= length) {
            if (p == SYS_DOUBLE)
                vis_ElemDatDatadv(elemdat, e, 1, &dvalues[static_cast<std::size_t>(pos)]);
            else
                vis_ElemDatData(elemdat, e, 1, &fvalues[static_cast<std::size_t>(pos)]);
        }
        pos += words;
    }
    // Rows are the values per entry and columns are elements, whichever layout was used.
    Put(datafun, name, length, r, n, p, 2540, description,
        p == SYS_DOUBLE ? static_cast<const void*>(dvalues.data()) : static_cast<const void*>(fvalues.data()));
}
