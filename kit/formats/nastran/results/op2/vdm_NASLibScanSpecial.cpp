// The element tables whose results lie on entities their entries name (face pressures,
// user-material outputs, acoustic coupling), the solution values the result scanners keep
// in the model, and the scan's own index and layer datasets.
#include "kit/formats/nastran/results/op2/vdm_NASLibScanSpecial.h"

#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_CVect.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibControl.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibScan.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibio.h"
#include "kit/formats/nastran/vdm_NASFilFace.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/system/vsy_Error.h"

namespace {

// Locations 3 and 2 match the face and edge locations of vdm_NASDesc.location; the three ids are
// the datasets vdm_NASLib_ReadScanDataset answers itself: the face index lists, the edge index
// lists and the layer dataset.
enum { kEdges = 2, kFaces = 3, kIdFaceIndex = 5115, kIdEdgeIndex = 5114, kIdLayers = 5106 };

// The scan's list of faces or edges, made when first needed and emptied.
vis_IdTran* SideList(vdm_NASScan* scan, int location)
{
    // A reference to the scan's own pointer, so a list made here stays in the scan and is reused
    // by later tables instead of being made again.
    vis_IdTran*& list = location == kFaces ? scan->facelist : scan->edgelist;
    if (!list)
        list = vis_IdTranBegin();
    if (list) {
        // Emptied on each call: the prescans number their entries from 1, so entries left from an
        // earlier table would be mixed with the new ones.
        vis_IdTranDef(list, 0);
        vis_IdTranSetEntType(list, 4, location);
    }
    return list;
}

int NodeIndex(vdm_NASLib* lib, int id)
{
    int index = 0;
    // Ids of 0 or below give 0 without a lookup; callers treat 0 as no node, as the
    // acoustic-coupling match does when it ignores zero grids.
    if (id > 0)
        vis_IdTranIndex(lib->nodeids, id, &index);
    return index;
}

int ElemIndex(vdm_NASLib* lib, int id)
{
    int index = 0;
    if (id > 0)
        vis_IdTranIndex(lib->elemids, id, &index);
    // Any index outside 1 to numelems becomes 0, so every caller can test a single value for an
    // element the model lacks.
    return index >= 1 && index <= lib->numelems ? index : 0;
}

// The nodes of an element (node indices) and its topology; false when it has none or more
// than the buffer holds.
struct Element
{
    int shape = -1, maxi = 0, maxj = 0, maxk = 0, count = 0;
    // Room for twice the side-node count; GetElement refuses an element with more nodes, so
    // vis_ConnectElemNode never writes past the array.
    int nodes[VDM_NASFIL_SIDE_NODES * 2];
};

bool GetElement(vdm_NASLib* lib, int index, Element* e)
{
    int n = 0;
    vis_ConnectElemNum(lib->connect, 1, index, &n);
    // The node count is checked before the nodes are fetched, because the fetch has no size
    // argument.
    if (n < 1 || n > VDM_NASFIL_SIDE_NODES * 2)
        return false;
    vis_ConnectTopology(lib->connect, index, &e->shape, &e->maxi, &e->maxj, &e->maxk);
    vis_ConnectElemNode(lib->connect, index, &e->count, e->nodes);
    // A node count that differs from the element count reported first is treated as a failure.
    return e->count == n;
}

// The node count of face or edge `side` of an element (0 when it has none).
int SideNodes(vdm_NASLib* lib, int location, int index, int side)
{
    int shape = -1, maxi = 0, maxj = 0, n = 0;
    vis_ConnectElemTopo(lib->connect, location, index, side, &shape, &maxi, &maxj);
    // A negative shape means the element has no such face or edge.
    if (shape < 0)
        return 0;
    vis_ShapeNumNode(shape, maxi, maxj & 0xffff, 0, &n);
    return n > 0 ? n : 0;
}

// Reads and drops `count` words of the current data part; false when the part (or the
// block) ends first or a read fails.
bool SkipWords(vdm_NASLib* lib, std::int64_t count, int* status, int* err)
{
    int buf[256];
    // Reads in chunks of at most 256 words: for example, 600 words are read as 256, 256 and 88.
    while (count > 0) {
        const int n = count > 256 ? 256 : static_cast<int>(count);
        int nread = 0;
        vdm_NASLibioRead(lib->io, buf, n, 0, &nread, status, err);
        // A short read means the part or the block ended inside the words to be skipped.
        if (*err || nread < n)
            return false;
        count -= n;
        // A status other than 0 with words still to skip means the part ended early. When the last
        // chunk ends exactly at the part's end, the function returns true and the caller sees the
        // status.
        if (count > 0 && *status != 0)
            return false;
    }
    return true;
}

// Corner nodes of a shape.
int Corners(int shape)
{
    switch (shape) {
    case VIS_SHAPE_POINT: return 1;
    case VIS_SHAPE_LINE: return 2;
    case VIS_SHAPE_TRI: return 3;
    case VIS_SHAPE_QUAD: return 4;
    case VIS_SHAPE_TET: return 4;
    case VIS_SHAPE_PYR: return 5;
    case VIS_SHAPE_WED: return 6;
    case VIS_SHAPE_HEX: return 8;
    // Unknown shapes give 0; the user-material prescan then stops the part, because it cannot size
    // the block.
    default: return 0;
    }
}

vis_SProp* FirstSolution(vdm_NASLib* lib)
{
    // Returns the first property in the control's solution-property list. When that slot is empty,
    // a property of type 1 is made and inserted there. If the list reports an error, the new
    // property is ended and null is returned.
    vdm_NASControl* c = vdm_NASLib_Control(lib);
    if (!c || !c->sprops)
        return nullptr;
    void* object = nullptr;
    vsy_ListGet(c->sprops, 1, &object);
    if (object)
        return static_cast<vis_SProp*>(object);
    vis_SProp* sp = vis_SPropBegin();
    if (!sp)
        return nullptr;
    vis_SPropDef(sp, 1);
    vsy_ListInsert(c->sprops, 1, sp);
    if (vsy_ObjectError(c->sprops)) {
        vis_SPropEnd(sp);
        return nullptr;
    }
    return sp;
}

// The solution-property datasets at the sizes the properties have now: those defined
// before are resized, missing ones added.
void DefSolutionDatasets(vdm_NASLib* lib)
{
    vdm_NASControl* c = lib->control;
    if (!c || !c->sprops || !lib->library)
        return;
    vdm_Library* scratch = vdm_LibraryBegin();
    if (!scratch)
        return;
    // A scratch library holds the datasets the properties define at their present sizes; only
    // their names and sizes are used here.
    vdm_LibraryDef(scratch, "SOLN", 1);
    vdm_LibraryDefSProp(c->sprops, scratch);
    int n = 0;
    vdm_LibraryGetNumDataset(scratch, &n);
    for (int i = 0; i < n; ++i) {
        vdm_Dataset* d = nullptr;
        vdm_LibraryGetDataset(scratch, i, &d);
        if (!d)
            continue;
        char name[256] = "";
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DatasetInq(d, name, &length, &rows, &columns, &type);
        int index = -1, count = 0;
        // The library's dataset is resized only when exactly one dataset has that name; otherwise
        // a copy of the scratch dataset is added.
        vdm_LibrarySearch(lib->library, name, 1, &index, &count);
        vdm_Dataset* held = nullptr;
        if (count == 1)
            vdm_LibraryGetDataset(lib->library, index, &held);
        if (held) {
            vdm_DatasetResize(held, length, rows, columns);
            continue;
        }
        vdm_Dataset* copy = vdm_DatasetBegin();
        // When a dataset cannot be allocated, the remaining datasets are neither resized nor
        // added.
        if (!copy)
            break;
        vdm_DatasetCopy(copy, d);
        vdm_LibraryAddDataset(lib->library, copy);
    }
    vdm_LibraryEnd(scratch);
    // The library's dataset count is refreshed because copies may have been added.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
}

} // namespace

// Reads every part of the table from start and keeps only the parts of the first state. For each
// entry it finds the element face (parts with word 6 equal to 1 or 4) or edge named by two grid
// ids, and appends (element index, side) to the scan's lists with their node totals. It then
// rewinds to start and adds one descriptor per location found, for example 2 quad faces give 2
// entities of length 8.
void vdm_NASLib_FacePressurePrescan(vdm_NASLib* lib, std::int64_t start, vdm_NASClass* cls)
{
    vdm_NASScan* scan = lib->scan;
    cls->ndesc = 0;
    cls->kindcode = 0;
    vis_IdTran* faces = SideList(scan, kFaces);
    vis_IdTran* edges = SideList(scan, kEdges);
    if (!faces || !edges)
        return;
    int nfaces = 0, nedges = 0, firstw5 = 0, code = 0;
    std::int64_t facenodes = 0, edgenodes = 0;
    bool first = true, traction = false;
    int* buf = nullptr;
    int room = 0;
    vdm_NASLibioSeek(lib->io, start);
    for (;;) {
        vdm_NASIdent id;
        int status = 0, err = 0;
        vdm_NASLib_ReadIdent(lib, &id, &status, &err);
        if (err || status == 2)
            break;
        if (first) {
            first = false;
            firstw5 = id.w[5];
            // The last three digits of word 2 choose between the two sets of result kinds when the
            // descriptors are added.
            code = id.w[2] % 1000;
        }
        const bool facepart = id.w[6] == 1 || id.w[6] == 4;
        // Word 6 equal to 4 marks traction parts. These are also face parts and add a three-value
        // traction descriptor.
        if (id.w[6] == 4)
            traction = true;
        // Parts of other states name the same sides again; entries too short name none.
        if (id.w[5] != firstw5 || !vdm_NASLib_UsableNumwde(id.numwde) || id.numwde < (facepart ? 7 : 5)) {
            vdm_NASLib_SkipPart(lib, &status, &err);
            if (err || status == 2)
                break;
            continue;
        }
        const bool read = vdm_NASLib_ReadEntries(lib, id.numwde, &buf, &room, &status, &err, [&](const int* entry) {
            Element e;
            // Here the element id is the entry's first word divided by 10. The acoustic-coupling
            // entries use their first word unchanged.
            const int elem = ElemIndex(lib, entry[0] / 10);
            if (!elem || !GetElement(lib, elem, &e))
                return;
            const int location = facepart ? kFaces : kEdges;
            const int a = NodeIndex(lib, facepart ? entry[5] : entry[3]);
            const int b = NodeIndex(lib, facepart ? entry[6] : entry[4]);
            int sides = 0, side = 0;
            vis_ConnectElemNum(lib->connect, location, elem, &sides);
            // An element with a single side needs no search. With several sides,
            // vdm_NASFil_FindFaceEdge picks the side that holds both grids.
            if (sides == 1)
                side = 1;
            else if (sides > 1)
                vdm_NASFil_FindFaceEdge(a, b, facepart ? VDM_NASFIL_SIDE_FACE : VDM_NASFIL_SIDE_EDGE, e.shape, e.maxi,
                                        e.maxj, e.maxk, e.nodes, &side);
            // A side left at 0, or outside the element's side count, drops the entry, so the lists
            // hold only sides that have nodes.
            const int nodes = side >= 1 && side <= sides ? SideNodes(lib, location, elem, side) : 0;
            if (nodes <= 0)
                return;
            vis_IdTran* list = facepart ? faces : edges;
            int& count = facepart ? nfaces : nedges;
            // The running count is the list's entry number, and the index datasets later read
            // entries by that number.
            ++count;
            vis_IdTranSetId(list, count, elem);
            vis_IdTranSetEnt(list, count, side);
            (facepart ? facenodes : edgenodes) += nodes;
        });
        if (!read)
            break;
        if (err || status == 2)
            break;
    }
    vsy_Free(buf);
    // Rewinds so the table's own scan starts again at the first IDENT record; the read error of
    // the prescan is cleared so it does not carry over.
    vdm_NASLibioSeek(lib->io, start);
    lib->io->ierr = 0;
    const bool v100 = code == 100;
    auto add = [&](int kind, int start, int count, int location, int entities, std::int64_t length) {
        vdm_NASLib_AddDesc(cls, kind, start, count);
        // The descriptor just appended gets its location, entity count and length, which
        // vdm_NASLib_AddDesc leaves cleared.
        vdm_NASDesc& d = cls->desc[cls->ndesc - 1];
        d.location = location;
        d.entities = entities;
        d.length = length;
    };
    // Edges come before faces, so the descriptors appear in that order.
    if (nedges > 0)
        add(v100 ? 89 : 67, 1, 1, kEdges, nedges, edgenodes);
    if (nfaces > 0) {
        add(v100 ? 88 : 66, 1, 1, kFaces, nfaces, facenodes);
        if (traction)
            add(v100 ? 90 : 86, 7, 3, kFaces, nfaces, 3 * facenodes);
    }
    // Without any face or edge found, the table gets no descriptor and kind code 0.
    cls->kindcode = cls->ndesc > 0 ? -43 : 0;
}

void vdm_NASLib_UserMaterialPrescan(vdm_NASLib* lib, const char* name, std::int64_t start, vdm_NASClass* cls)
{
    cls->ndesc = 0;
    cls->kindcode = 0;
    // "OUMAT" tables clear intpoint; every other user-material table sets it.
    cls->intpoint = vdm_NASLib_NameIs(name, "OUMAT") ? 0 : 1;
    vsy_IntHash* materials = vsy_IntHashBegin();
    if (!materials)
        return;
    vdm_NASLibioSeek(lib->io, start);
    for (;;) {
        vdm_NASIdent id;
        int status = 0, err = 0;
        vdm_NASLib_ReadIdent(lib, &id, &status, &err);
        if (err || status == 2)
            break;
        // Element types 2 and 34 give a factor m of 4; all other element types give 1.
        const int m = id.w[3] == 2 || id.w[3] == 34 ? 4 : 1;
        for (;;) {
            int head[3] = {0, 0, 0}, nread = 0;
            // Each element block starts with three words: the element id (times 10), the material
            // and the variable count n.
            vdm_NASLibioRead(lib->io, head, 3, 0, &nread, &status, &err);
            if (err || nread < 3 || status != 0)
                break;
            // The block's size needs the element's corners: an element the model lacks
            // ends the part.
            const int elem = ElemIndex(lib, head[0] / 10);
            int shape = -1, maxi = 0, maxj = 0, maxk = 0;
            if (elem)
                vis_ConnectTopology(lib->connect, elem, &shape, &maxi, &maxj, &maxk);
            const int corners = elem ? Corners(shape) : 0;
            const int n = head[2];
            // A block is sized from the element's corners, so an element with an unknown shape
            // ends the part. A negative n, or an n at the reader's capacity or above, also ends
            // it.
            if (corners == 0 || n < 0 || n >= VDM_NASLIBIO_CAPACITY)
                break;
            const std::int64_t words =
                static_cast<std::int64_t>(corners) * (2 * static_cast<std::int64_t>(m) * (n + 1) + 1);
            if (!SkipWords(lib, words, &status, &err))
                break;
            // Each material keeps the count of variables it was first met with.
            int held = 0;
            // Materials of 0 or below are not recorded, so key 0 can mark the end of the iteration
            // below.
            if (head[1] > 0) {
                vsy_IntHashLookup(materials, head[1], &held);
                if (held == 0)
                    vsy_IntHashInsert(materials, head[1], n + 1);
            }
            // A status other than 0 after the block means the part has ended.
            if (status != 0)
                break;
        }
        // Skips whatever is left of the part and stops on a read error or at the end of the block.
        if (!vdm_NASLib_EndPart(lib, &status, &err))
            break;
    }
    vdm_NASLibioSeek(lib->io, start);
    lib->io->ierr = 0;
    // Iterates in order, so the descriptors follow the order the materials were inserted in.
    vsy_IntHashInitIterOrder(materials);
    for (;;) {
        int key = 0, value = 0;
        vsy_IntHashNextIter(materials, &key, &value);
        if (key == 0)
            break;
        // A stored value of 1 means n was 0: that material has no variables and gets no
        // descriptor.
        if (value <= 1 || cls->ndesc >= VDM_NASSCAN_MAXDESC)
            continue;
        // One descriptor per material, starting at word 2 with n values. The selector holds the
        // material number the reader compares, and the section holds the qualifier text made from
        // it.
        vdm_NASLib_AddDesc(cls, 77, 2, value - 1);
        vdm_NASDesc& d = cls->desc[cls->ndesc - 1];
        d.selector = key;
        vdm_DatasetQualifier(4, key, 0.0, d.section);
    }
    vsy_IntHashEnd(materials);
    // The kind code is set only when at least one material gave a descriptor.
    cls->kindcode = cls->ndesc > 0 ? -49 : 0;
}

void vdm_NASLib_AcousticCouplingScan(vdm_NASLib* lib, const vdm_NASIdent* ident, vdm_NASClass* cls)
{
    cls->ndesc = 0;
    vis_IdTran* faces = SideList(lib->scan, kFaces);
    const int numwde = ident->numwde;
    int status = 0, err = 0, nfaces = 0;
    // Entries shorter than 4 words cannot name an element and three grids; the part is skipped so
    // that the reader stays at a part boundary.
    if (!faces || !vdm_NASLib_UsableNumwde(numwde) || numwde < 4) {
        vdm_NASLib_SkipPart(lib, &status, &err);
        return;
    }
    int* buf = nullptr;
    int room = 0;
    const bool read = vdm_NASLib_ReadEntries(lib, numwde, &buf, &room, &status, &err, [&](const int* entry) {
        // Here the element id is the first word as it stands.
        const int elem = ElemIndex(lib, entry[0]);
        int count = 0;
        if (elem)
            vis_ConnectElemNum(lib->connect, kFaces, elem, &count);
        const int grids[3] = {NodeIndex(lib, entry[1]), NodeIndex(lib, entry[2]), NodeIndex(lib, entry[3])};
        for (int f = 1; f <= count; ++f) {
            int n = 0, nodes[VDM_NASFIL_SIDE_NODES];
            // Faces with more nodes than the buffer holds are passed over before their
            // connectivity is read into it.
            if (SideNodes(lib, kFaces, elem, f) > VDM_NASFIL_SIDE_NODES)
                continue;
            vis_ConnectElemCon(lib->connect, kFaces, elem, f, &n, nodes);
            int held = 0;
            // Counts how many of the three grids lie on the face, each grid at most once; grids of
            // index 0 never match.
            for (int g = 0; g < 3; ++g)
                for (int k = 0; k < n; ++k)
                    if (grids[g] != 0 && nodes[k] == grids[g]) {
                        ++held;
                        break;
                    }
            // All three grids on the face give a match. The first such face is recorded, and the
            // return ends the search for this entry.
            if (held > 2) {
                ++nfaces;
                vis_IdTranSetId(faces, nfaces, elem);
                vis_IdTranSetEnt(faces, nfaces, f);
                return;
            }
        }
    });
    // When no buffer could be had, nothing was read, so the whole part is skipped.
    if (!read)
        vdm_NASLib_SkipPart(lib, &status, &err);
    vsy_Free(buf);
    if (nfaces == 0)
        return;
    static const char* const variants[4][2] = {
        {"COUPLED", "FLUID"}, {"UNCOUPLED", "FLUID"}, {"COUPLED", "STRUCT"}, {"UNCOUPLED", "STRUCT"}};
    // Word 3 is the selector. For 0 to 3 it also chooses the two extra component texts, coupled or
    // uncoupled and fluid or structure; other values get no extra components.
    const int b = ident->w[3];
    vdm_NASLib_AddDesc(cls, 79, 1, 1);
    vdm_NASDesc& d = cls->desc[0];
    d.location = kFaces;
    d.entities = nfaces;
    // One value per face, so the length equals the face count.
    d.length = nfaces;
    d.selector = b;
    if (b >= 0 && b <= 3) {
        d.nextra = 2;
        d.extra[0] = variants[b][0];
        d.extra[1] = variants[b][1];
    }
}

void vdm_NASLib_ScanSolutionNumber(vdm_NASLib* lib)
{
    vdm_NASScan* scan = lib->scan;
    if (!scan)
        return;
    // Walks from this library up through its parents and takes the first nonzero solution number.
    // When none is found, scan->solution keeps its value.
    for (vdm_NASLib* l = lib; l; l = l->parent)
        if (l->control && l->control->solution != 0) {
            scan->solution = l->control->solution;
            return;
        }
}

int vdm_NASLib_ScanDesignCycle(vdm_NASLib* lib)
{
    // A design cycle is looked up only under solution 200; otherwise the result is 0. Parent
    // libraries are searched as in the solution-number lookup.
    if (!lib->scan || lib->scan->solution != 200)
        return 0;
    for (vdm_NASLib* l = lib; l; l = l->parent)
        if (l->control && l->control->hasdesigncycle)
            return l->control->designcycle;
    return 0;
}

void vdm_NASLib_SetSolution(vdm_NASLib* lib, int subcase, int approach, int soltype, int thermal)
{
    vdm_NASScan* scan = lib->scan;
    if (!scan)
        return;
    // Once a nonlinear approach (10 or 12) is met, nonlinear stays 1 for the rest of the open.
    if (approach == 10 || approach == 12)
        scan->nonlinear = 1;
    // Thermal flag 2 turns a twodkind of 3 into 4 and writes the new value into the model's global
    // property.
    if (thermal == 2 && lib->twodkind == 3) {
        lib->twodkind = 4;
        if (lib->gprop)
            vis_GPropSetValuei(lib->gprop, 1, 4);
    }
    // The analysis class is set once: thermal flag 1 gives 2, flags 0, 2 and 3 give 1.
    if (lib->analysisclass == 0 && (thermal >= 0 && thermal <= 3))
        lib->analysisclass = thermal == 1 ? 2 : 1;
    if (thermal == 1)
        lib->thermal = 1;
    // A solution type of 0 or 1 can still be replaced by a later nonzero type; 2 and above stay.
    if (lib->soltype < 2 && soltype != 0)
        lib->soltype = soltype;
    // From the second state on the subcase's own property takes the approach's type.
    if (++scan->solupdates >= 2 && lib->control && lib->control->bysubcase && soltype >= 0 && soltype <= 10) {
        void* object = nullptr;
        vsy_HashTableLookup(lib->control->bysubcase, subcase, &object);
        if (object)
            vis_SPropReDef(static_cast<vis_SProp*>(object), soltype);
    }
    // Solution types outside 1 to 10 leave the first property untouched.
    if (lib->soltype == 0 || lib->soltype > 10)
        return;
    vis_SProp* first = FirstSolution(lib);
    if (!first)
        return;
    // The first property is retyped on every call. Value 16 holds the nonlinear flag and value 0
    // the analysis class.
    vis_SPropReDef(first, lib->soltype);
    vis_SPropSetValuei(first, 16, scan->nonlinear);
    vis_SPropSetValuei(first, 0, lib->analysisclass);
    const bool once = !scan->solutiontyped;
    if (once) {
        scan->solutiontyped = 1;
        const int modes = lib->control ? lib->control->nummodes : 0;
        // Types 1 and 3 get three unit values and flag 26. Type 2 gets flags 17 and 26 and the
        // mode count when known. Type 7 gets the complex mode count held so far.
        if (lib->soltype == 1 || lib->soltype == 3) {
            vis_SPropSetValued(first, 5, 1.0);
            vis_SPropSetValued(first, 6, 1.0);
            vis_SPropSetValued(first, 7, 1.0);
            vis_SPropSetValuei(first, 26, 1);
        } else if (lib->soltype == 2) {
            vis_SPropSetValuei(first, 17, 1);
            vis_SPropSetValuei(first, 26, 1);
            if (modes > 0)
                vis_SPropSetValuei(first, 39, modes);
        } else if (lib->soltype == 7 && vdm_NASLib_ComplexModeCount(lib) > 0) {
            vis_SPropSetValuei(first, 39, vdm_NASLib_ComplexModeCount(lib));
        }
    }
    // Only the first typing adds values: later ones leave the datasets' sizes as they are.
    if (once)
        DefSolutionDatasets(lib);
}

bool vdm_NASLib_AddComplexEigen(vdm_NASLib* lib, int mode, double real, double imaginary)
{
    vdm_NASScan* scan = lib->scan;
    // Returns true with nothing stored when there is no scan or the mode is 0 or below, so callers
    // go on.
    if (!scan || mode <= 0)
        return true;
    if (!scan->cplxmodes) {
        scan->cplxmodes = vsy_IntHashBegin();
        scan->cplxeigen = vsy_DblVecBegin();
        if (!scan->cplxmodes || !scan->cplxeigen) {
            lib->ierr = SYS_ERROR_MEMORY;
            return false;
        }
        // The hash and vector are made on first use; a failure sets the library's memory error.
        vsy_IntHashDef(scan->cplxmodes, 100);
        vsy_DblVecDef(scan->cplxeigen, 200);
    }
    int entry = 0;
    vsy_IntHashLookup(scan->cplxmodes, mode, &entry);
    // A repeated mode keeps its entry and overwrites its values. For example, modes 7 then 3 take
    // entries 1 and 2, at indices 1 and 2 and then 3 and 4.
    if (entry <= 0) {
        // The entries are bounded by the block's size, which the reader has read through.
        if (scan->cplxcount >= 0x3FFFFFFF) {
            lib->ierr = SYS_ERROR_MEMORY;
            return false;
        }
        entry = ++scan->cplxcount;
        vsy_IntHashInsert(scan->cplxmodes, mode, entry);
    }
    vsy_DblVecSet(scan->cplxeigen, 2 * entry - 1, real);
    vsy_DblVecSet(scan->cplxeigen, 2 * entry, imaginary);
    if (vsy_ObjectError(scan->cplxmodes) || vsy_ObjectError(scan->cplxeigen)) {
        lib->ierr = SYS_ERROR_MEMORY;
        return false;
    }
    return true;
}

bool vdm_NASLib_ComplexEigen(vdm_NASLib* lib, int mode, double eigenvalue[2])
{
    vdm_NASScan* scan = lib->scan;
    if (!scan || !scan->cplxmodes || mode <= 0)
        return false;
    int entry = 0;
    vsy_IntHashLookup(scan->cplxmodes, mode, &entry);
    // Entries outside 1 to cplxcount are reported as not found.
    if (entry <= 0 || entry > scan->cplxcount)
        return false;
    vsy_DblVecGet(scan->cplxeigen, 2 * entry - 1, &eigenvalue[0]);
    vsy_DblVecGet(scan->cplxeigen, 2 * entry, &eigenvalue[1]);
    return true;
}

int vdm_NASLib_ComplexModeCount(vdm_NASLib* lib)
{
    return lib->scan ? lib->scan->cplxcount : 0;
}

// Returns 1 when the id is one the scan answers itself (layers, face or edge index lists) and 0
// otherwise; *code holds any error of a handled id.
int vdm_NASLib_ReadScanDataset(vdm_NASLib* lib, int id, const char* name, int ncols, const int* cols, int* values,
                               std::int64_t* offsets, std::int64_t length, int* code)
{
    *code = 0;
    vdm_NASScan* scan = lib->scan;
    if (!scan)
        return 0;
    if (id == kIdLayers) {
        int* offs = nullptr;
        if (ncols > 0) {
            // The layer reader takes int offsets; they are copied into the caller's 64-bit offsets
            // only when the read succeeded.
            offs = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(ncols) + 1, sizeof(int)));
            if (!offs) {
                *code = SYS_ERROR_MEMORY;
                return 1;
            }
        }
        *code = vdm_DatasetReadCVect(scan->layers, name, lib->numelems, ncols, cols, values, offs, length);
        if (offs && offsets && *code == 0)
            for (int i = 0; i <= ncols; ++i)
                offsets[i] = offs[i];
        vsy_Free(offs);
        return 1;
    }
    if (id != kIdFaceIndex && id != kIdEdgeIndex)
        return 0;
    void* object = nullptr;
    vsy_DictionaryLookup(scan->indexes, name, &object);
    vis_IdTran* list = static_cast<vis_IdTran*>(object);
    // A name that is not in the scan's index dictionary is a value error.
    if (!list) {
        *code = SYS_ERROR_VALUE;
        return 1;
    }
    int n = 0;
    vis_IdTranCount(list, 0, &n);
    // Pairs of element index and face (or edge) number, every entry or the selected ones.
    const int count = ncols > 0 ? ncols : n;
    for (int k = 0; k < count; ++k) {
        const int entry = ncols > 0 ? cols[k] : k + 1;
        // Each entry takes two words, so entry k needs 2k + 2 words of room. For example, cols {3,
        // 1} fill values 0 and 1 from entry 3 and values 2 and 3 from entry 1, with offsets 0, 2
        // and 4.
        if (entry < 1 || entry > n || 2 * static_cast<std::int64_t>(k) + 2 > length) {
            *code = SYS_ERROR_VALUE;
            return 1;
        }
        vis_IdTranGetId(list, entry, &values[2 * k]);
        vis_IdTranGetEnt(list, entry, &values[2 * k + 1]);
        if (offsets)
            offsets[k] = 2 * static_cast<std::int64_t>(k);
    }
    // The closing offset is written only for a selection, where offsets has ncols + 1 places.
    if (offsets && ncols > 0)
        offsets[ncols] = 2 * static_cast<std::int64_t>(ncols);
    return 1;
}
