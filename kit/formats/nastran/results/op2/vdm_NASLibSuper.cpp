// Superelements of an OUTPUT2 model. GEOM1 names the grids of each superelement (its groups)
// and, for a superelement placed in its parent, three of its grids with the three parent
// grids they coincide with. The parent gets one element per group; a member library that
// holds a superelement's own part puts, at its model build, the rigid motion that takes the
// part to its place into that element's property.
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibSuper.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/formats/nastran/vdm_NASFilProp.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/system/vsy_Error.h"

namespace {

// The element table row of superelement elements.
enum { kRowSUPER = 97 };
// Property values of the placement.
enum { kSuperTranslation = 127, kSuperPoint = 128, kSuperRotation = 129 };

struct Group
{
    int seid;
    int n, room;
    int* grids;
    int elem;   // the element that stands for it, 0 before the model build
};

} // namespace

struct vdm_NASLibSuper
{
    int numgroups, roomgroups;
    Group* groups;
    int numplaces, roomplaces;
    int* places; // 7 words a record
};

namespace {

bool Memory(vdm_NASLib* lib)
{
    lib->ierr = SYS_ERROR_MEMORY;
    std::strncpy(lib->errtext, "Superelements", sizeof lib->errtext - 1);
    return false;
}

vdm_NASLibSuper* Super(vdm_NASLib* lib)
{
    if (!lib->supers) {
        lib->supers = static_cast<vdm_NASLibSuper*>(vsy_Malloc(sizeof(vdm_NASLibSuper)));
        if (lib->supers)
            std::memset(lib->supers, 0, sizeof *lib->supers);
    }
    return lib->supers;
}

Group* Find(vdm_NASLibSuper* s, int seid)
{
    for (int g = 0; s && g < s->numgroups; ++g)
        if (s->groups[g].seid == seid)
            return &s->groups[g];
    return nullptr;
}

// The group of seid, made when missing.
Group* Make(vdm_NASLib* lib, int seid)
{
    vdm_NASLibSuper* s = Super(lib);
    if (!s) {
        Memory(lib);
        return nullptr;
    }
    if (Group* g = Find(s, seid))
        return g;
    if (s->numgroups == s->roomgroups) {
        const int more = s->roomgroups ? 2 * s->roomgroups : 8;
        Group* grown = static_cast<Group*>(vsy_ReallocArray(s->groups, more, sizeof(Group)));
        if (!grown) {
            Memory(lib);
            return nullptr;
        }
        s->groups = grown;
        s->roomgroups = more;
    }
    Group* g = &s->groups[s->numgroups++];
    std::memset(g, 0, sizeof *g);
    g->seid = seid;
    return g;
}

// The node index of a grid id in the library; 0 when none.
int NodeIndex(vdm_NASLib* lib, int grid)
{
    int index = 0;
    vis_IdTranIndex(lib->nodeids, grid, &index);
    return index;
}

} // namespace

bool vdm_NASLib_SuperGroup(vdm_NASLib* lib, int seid, bool empty)
{
    const bool existed = Find(lib->supers, seid) != nullptr;
    Group* g = Make(lib, seid);
    if (!g)
        return false;
    if (existed && empty)
        g->n = 0;
    return true;
}

bool vdm_NASLib_SuperAddGrid(vdm_NASLib* lib, int seid, int grid)
{
    Group* g = Make(lib, seid);
    if (!g)
        return false;
    if (g->n == g->room) {
        const int more = g->room ? 2 * g->room : 16;
        int* grown = static_cast<int*>(vsy_ReallocArray(g->grids, more, sizeof(int)));
        if (!grown)
            return Memory(lib);
        g->grids = grown;
        g->room = more;
    }
    g->grids[g->n++] = grid;
    return true;
}

bool vdm_NASLib_SuperAddPlace(vdm_NASLib* lib, const int record[7])
{
    if (!Find(lib->supers, record[0])) {
        for (int k = 4; k < 7; ++k)
            if (!vdm_NASLib_SuperAddGrid(lib, record[0], record[k]))
                return false;
    }
    vdm_NASLibSuper* s = Super(lib);
    if (!s)
        return Memory(lib);
    if (s->numplaces == s->roomplaces) {
        const int more = s->roomplaces ? 2 * s->roomplaces : 8;
        int* grown = static_cast<int*>(vsy_ReallocArray(s->places, 7 * static_cast<std::int64_t>(more), sizeof(int)));
        if (!grown)
            return Memory(lib);
        s->places = grown;
        s->roomplaces = more;
    }
    std::memcpy(s->places + 7 * s->numplaces, record, 7 * sizeof(int));
    ++s->numplaces;
    return true;
}

int vdm_NASLib_SuperNumGroups(const vdm_NASLib* lib)
{
    return lib->supers ? lib->supers->numgroups : 0;
}

int vdm_NASLib_SuperNumPlaces(const vdm_NASLib* lib)
{
    return lib->supers ? lib->supers->numplaces : 0;
}

void vdm_NASLib_SuperElems(vdm_NASLib* lib)
{
    vdm_NASLibSuper* s = lib->supers;
    for (int k = 0; s && k < s->numgroups && !lib->ierr; ++k) {
        Group& g = s->groups[k];
        if (g.elem != 0 || g.n == 0)
            continue;
        if (lib->numelems == 0x7FFFFFFF) {
            lib->ierr = SYS_ERROR_OVERFLOW;
            std::strncpy(lib->errtext, "Too many elements", sizeof lib->errtext - 1);
            return;
        }
        const int index = lib->numelems + 1;
        vdm_NASFil_DefElem(lib->connect, index, kRowSUPER, g.seid, 0, 0, 0, g.n, 0, 0, g.grids);
        lib->numelems = index;
        g.elem = index;
        if (const int code = vdm_NASFil_PropSUPER(lib->propdict, lib->scalarprops, lib->connect, g.seid)) {
            lib->ierr = code;
            std::strncpy(lib->errtext, "Superelements", sizeof lib->errtext - 1);
            return;
        }
    }
}

void vdm_NASLib_SuperPlace(vdm_NASLib* lib)
{
    vdm_NASLib* parent = lib->parent;
    if (!parent || parent == lib || !parent->supers || !parent->connect)
        return;
    vdm_NASLibSuper* s = parent->supers;
    const int* record = nullptr;
    for (int k = 0; k < s->numplaces && !record; ++k)
        if (s->places[7 * k] == lib->seid)
            record = s->places + 7 * k;
    const Group* g = record ? Find(s, lib->seid) : nullptr;
    if (!g || g->elem == 0)
        return;
    // The superelement's three grids here, the parent's three there.
    double mine[9], theirs[9];
    for (int k = 0; k < 3; ++k) {
        const int a = NodeIndex(lib, record[1 + k]), b = NodeIndex(parent, record[4 + k]);
        if (a <= 0 || a > lib->numnodes || b <= 0 || b > parent->numnodes)
            return;
        vis_ConnectCoordsdv(lib->connect, 1, &a, mine + 3 * k);
        vis_ConnectCoordsdv(parent->connect, 1, &b, theirs + 3 * k);
    }
    double fm[9], fp[9];
    int flag = 0;
    vsy_FrameFromPoints(fm, 0, mine, mine + 3, mine + 6, &flag);
    if (flag)
        return;
    vsy_FrameFromPoints(fp, 0, theirs, theirs + 3, theirs + 6, &flag);
    if (flag)
        return;
    // Rows of a frame are its axes in global components: a vector v of the part lies at
    // fp^T fm v in the parent.
    double rotation[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k)
                sum += fp[3 * k + i] * fm[3 * k + j];
            rotation[3 * i + j] = sum;
        }
    const double translation[3] = {theirs[0] - mine[0], theirs[1] - mine[1], theirs[2] - mine[2]};
    int pid = 0, elem = g->elem;
    vis_ConnectElemAssoc(parent->connect, VIS_ASSOC_PROPERTY, 1, &elem, &pid);
    void* held = nullptr;
    vsy_HashTableLookup(parent->eprops, pid, &held);
    vis_EProp* prop = static_cast<vis_EProp*>(held);
    if (!prop)
        return;
    vis_EPropSetValuedv(prop, kSuperTranslation, translation);
    vis_EPropSetValuedv(prop, kSuperPoint, mine);
    vis_EPropSetValuedv(prop, kSuperRotation, rotation);
}

void vdm_NASLib_SuperEnd(vdm_NASLib* lib)
{
    vdm_NASLibSuper* s = lib->supers;
    if (!s)
        return;
    for (int g = 0; g < s->numgroups; ++g)
        vsy_Free(s->groups[g].grids);
    vsy_Free(s->groups);
    vsy_Free(s->places);
    vsy_Free(s);
    lib->supers = nullptr;
}
