// The H3D library's properties and materials: the file's shell and solid properties and its
// materials of kinds 1, 2, 8 and 9, block by block through the reader library, built by the
// property and material builders the Nastran libraries share; the elements of a property's
// groups take its id.
#include "kit/formats/h3d/vdm_H3DLib.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/nastran/vdm_NASFilMat.h"
#include "kit/formats/nastran/vdm_NASFilProp.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/system/vsy_Error.h"
#include "platform/h3d/h3dReader.h"

namespace {

// The arrays of one block, sized by its counts.
struct Arrays
{
    int* ids = nullptr;
    int* nameIds = nullptr;
    int* ints = nullptr;
    float* reals = nullptr;
    int* groupProps = nullptr;
    int* groupPools = nullptr;
    int* groupCounts = nullptr;
    int* groupIds = nullptr;

    // Frees all eight buffers, so returning from inside a block loop still releases that block's
    // arrays.
    ~Arrays()
    {
        vsy_Free(ids);
        vsy_Free(nameIds);
        vsy_Free(ints);
        vsy_Free(reals);
        vsy_Free(groupProps);
        vsy_Free(groupPools);
        vsy_Free(groupCounts);
        vsy_Free(groupIds);
    }
    // Each count is raised to at least 1 before allocating. ids and nameIds get n slots, ints gets
    // n*ni and reals gets n*nr, stored row by row. For example, n=3 shells with ni=4 gives 12
    // ints. The result is false if any buffer is missing; whatever was allocated is freed later by
    // the destructor.
    bool make(int n, int ni, int nr, int groups, std::int64_t groupIds_)
    {
        const std::int64_t m = n > 0 ? n : 1;
        ids = static_cast<int*>(vsy_MallocArray(m, sizeof(int)));
        nameIds = static_cast<int*>(vsy_MallocArray(m, sizeof(int)));
        ints = static_cast<int*>(vsy_MallocArray(m * (ni > 0 ? ni : 1), sizeof(int)));
        reals = static_cast<float*>(vsy_MallocArray(m * (nr > 0 ? nr : 1), sizeof(float)));
        groupProps = static_cast<int*>(vsy_MallocArray(groups > 0 ? groups : 1, sizeof(int)));
        groupPools = static_cast<int*>(vsy_MallocArray(groups > 0 ? groups : 1, sizeof(int)));
        groupCounts = static_cast<int*>(vsy_MallocArray(groups > 0 ? groups : 1, sizeof(int)));
        groupIds = static_cast<int*>(vsy_MallocArray(groupIds_ > 0 ? groupIds_ : 1, sizeof(int)));
        return ids && nameIds && ints && reals && groupProps && groupPools && groupCounts && groupIds;
    }
};

// A null lookup becomes an empty string, so callers can always pass the result to the name
// setters.
const char* NameOf(vdm_H3DLib* lib, int nameId)
{
    const char* name = Hyper3DLookupString(lib->file->handle, nameId);
    return name ? name : "";
}

// The elements of a block's groups take their group's property id.
void MarkGroups(vdm_H3DLib* lib, int groups, const int* props, const int* pools, const int* counts, const int* ids,
                std::int64_t total)
{
    // at walks the flattened groupIds across groups in order. With counts {2,3}, group 0 takes
    // ids[0..1] and group 1 takes ids[2..4]. The at < total test keeps reads inside groupIds even
    // if the counts add up to more.
    std::int64_t at = 0;
    for (int g = 0; g < groups; ++g) {
        for (int k = 0; k < counts[g] && at < total; ++k, ++at) {
            // An element is found by its pool and id together. index starts at 0, so a missing
            // element is left unassigned.
            const int key[2] = {pools[g], ids[at]};
            int index = 0;
            vsy_IntVHashLookup(lib->file->elemMap, key, &index);
            if (index > 0)
                vis_ConnectSetElemAssoc(lib->connect, VIS_ASSOC_PROPERTY, index, props[g]);
        }
    }
}

// Hands the property of the key to the property table under its id (the dictionary keeps
// owning it) and names it.
void Publish(vdm_H3DLib* lib, const char* card, int pid, const char* name)
{
    // The property is looked up under the card name and pid. If the builder stored nothing there,
    // the entry is skipped without an error.
    vis_EProp* prop = nullptr;
    vdm_NASFil_PropLookup(lib->epropNames, card, 0, pid, &prop);
    if (!prop)
        return;
    vis_EPropSetId(prop, pid);
    vis_EPropSetName(prop, name);
    vsy_HashTableInsert(lib->eprops, pid, prop);
    // An insert failure shows up only through the table's error code, which is raised through
    // vdm_H3DLib_Fail.
    if (const int code = vsy_ObjectError(lib->eprops))
        vdm_H3DLib_Fail(lib, code, "Property id= %d", pid);
}

// Reads all shell blocks when shells is true, otherwise all solid blocks. If the block count
// cannot be read, 0 is returned and nothing is defined. Each shell row has 4 ints and 6 reals;
// each solid row has 1 of each.
int Properties(vdm_H3DLib* lib, bool shells)
{
    H3DHandle* h = lib->file->handle;
    int blocks = 0;
    if (!(shells ? Hyper3DCountPropShellBlocks(h, &blocks) : Hyper3DCountPropSolidBlocks(h, &blocks)))
        return 0;
    const int ni = shells ? 4 : 1, nr = shells ? 6 : 1;
    // The loop ends as soon as lib->ierr is set, including by Publish.
    for (int b = 0; b < blocks && !lib->ierr; ++b) {
        int n = 0, groups = 0;
        std::int64_t groupIds = 0;
        // A block whose counts cannot be read, or which has no entries, is skipped rather than
        // treated as an error.
        if (!(shells ? Hyper3DCountPropShells(h, b, &n, &groups, &groupIds)
                     : Hyper3DCountPropSolids(h, b, &n, &groups, &groupIds)) ||
            n <= 0)
            continue;
        Arrays a;
        if (!a.make(n, ni, nr, groups, groupIds))
            return vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "Properties");
        bool read = false;
        int numGroups = 0;
        if (shells) {
            // The block is given each buffer with its capacity (groups, groupIds). The reader
            // reports back how many groups it filled in numGroups.
            H3DPropShellBlock out = {a.ids, a.nameIds, a.ints, a.reals, 0, a.groupProps, a.groupPools, a.groupCounts, groups,
                                     a.groupIds, groupIds};
            read = Hyper3DReadPropShellBlock(h, b, &out);
            numGroups = out.numGroups;
        } else {
            H3DPropSolidBlock out = {a.ids, a.nameIds, a.ints, a.reals, 0, a.groupProps, a.groupPools, a.groupCounts, groups,
                                     a.groupIds, groupIds};
            read = Hyper3DReadPropSolidBlock(h, b, &out);
            numGroups = out.numGroups;
        }
        if (!read)
            continue;
        for (int e = 0; e < n && !lib->ierr; ++e) {
            const int pid = a.ids[e];
            // Row offsets are computed in 64 bits, so e*ni cannot overflow int on large blocks.
            const int* iv = a.ints + static_cast<std::int64_t>(e) * ni;
            const float* rv = a.reals + static_cast<std::int64_t>(e) * nr;
            const char* name = NameOf(lib, a.nameIds[e]);
            int code = 0;
            if (shells) {
                // The four ints and first four reals come first, then two fixed 1s, then the last
                // two reals.
                code = vdm_NASFil_DefPSHELL(lib->epropNames, pid, iv[0], iv[1], iv[2], iv[3], rv[0], rv[1], rv[2],
                                            rv[3], 1, 1, rv[4], rv[5]);
                if (code == 0)
                    Publish(lib, "PSHELL", pid, name);
            } else {
                // The property's name stands in for the card name.
                code = vdm_NASFil_DefProperty(lib->epropNames, name, pid, iv[0], iv[0] != 0, iv[0], 0.0, rv[0]);
                if (code == 0)
                    Publish(lib, name, pid, name);
            }
            if (code != 0)
                return vdm_H3DLib_Fail(lib, code, "Property id= %d", pid);
        }
        // The group count reported by the reader is used, with the groupIds capacity as the bound.
        if (numGroups > 0)
            MarkGroups(lib, numGroups, a.groupProps, a.groupPools, a.groupCounts, a.groupIds, groupIds);
    }
    return lib->ierr;
}

// kind selects the reader: 1, 2 or 8 each have their own calls, and every other value takes the
// kind-9 calls. If the block count cannot be read, 0 is returned.
int Materials(vdm_H3DLib* lib, int kind)
{
    H3DHandle* h = lib->file->handle;
    int blocks = 0;
    bool ok = false;
    switch (kind) {
    case 1: ok = Hyper3DCountMaterial1Blocks(h, &blocks); break;
    case 2: ok = Hyper3DCountMaterial2Blocks(h, &blocks); break;
    case 8: ok = Hyper3DCountMaterial8Blocks(h, &blocks); break;
    default: ok = Hyper3DCountMaterial9Blocks(h, &blocks); break;
    }
    if (!ok)
        return 0;
    // Reals per material row: 10, 33, 15 or 23, depending on kind.
    const int width = kind == 1 ? 10 : kind == 2 ? 33 : kind == 8 ? 15 : 23;
    for (int b = 0; b < blocks && !lib->ierr; ++b) {
        int n = 0;
        switch (kind) {
        case 1: ok = Hyper3DCountMaterial1s(h, b, &n); break;
        case 2: ok = Hyper3DCountMaterial2s(h, b, &n); break;
        case 8: ok = Hyper3DCountMaterial8s(h, b, &n); break;
        default: ok = Hyper3DCountMaterial9s(h, b, &n); break;
        }
        if (!ok || n <= 0)
            continue;
        Arrays a;
        // Materials use no ints or groups, so those buffers get one slot each.
        if (!a.make(n, 0, width, 0, 0))
            return vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "Materials");
        H3DMaterialBlock out = {a.ids, a.nameIds, a.reals};
        switch (kind) {
        case 1: ok = Hyper3DReadMaterial1Block(h, b, &out); break;
        case 2: ok = Hyper3DReadMaterial2Block(h, b, &out); break;
        case 8: ok = Hyper3DReadMaterial8Block(h, b, &out); break;
        default: ok = Hyper3DReadMaterial9Block(h, b, &out); break;
        }
        if (!ok)
            continue;
        for (int e = 0; e < n && !lib->ierr; ++e) {
            const int mid = a.ids[e];
            // v is sized for the widest row (33), and only the first width entries are filled.
            double v[33];
            for (int k = 0; k < width; ++k)
                v[k] = a.reals[static_cast<std::int64_t>(e) * width + k];
            int code = 0;
            if (kind == 1) {
                // Kind 1 passes the row start plus the seven values from v[3] to v[9].
                code = vdm_NASFil_MatIsotropic(lib->mprops, mid, v, v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
            } else if (kind == 2) {
                // Kind 2 passes the row start, v[21], the six values from v[22], then v[28] to
                // v[32].
                code = vdm_NASFil_MatAniso(lib->mprops, mid, v, v[21], v + 22, v[28], v[29], v[30], v[31], v[32]);
            } else if (kind == 8) {
                // Kind 8 passes four three-value runs from v[0], v[3], v[6] and v[9], then v[12]
                // to v[14].
                code = vdm_NASFil_MatOrthotropic(lib->mprops, mid, v, v + 3, v + 6, v + 9, v[12], v[13], v[14]);
            } else {
                // The 21 coefficients and two further values; the rest zeros.
                const double zeros[6] = {0, 0, 0, 0, 0, 0};
                // Kind 9 rows have only 23 values, so the six-value slot gets zeros and v[22] goes
                // where kind 2 passes v[29].
                code = vdm_NASFil_MatAniso(lib->mprops, mid, v, v[21], zeros, 0.0, v[22], 0.0, 0.0, 0.0);
            }
            if (code != 0)
                return vdm_H3DLib_Fail(lib, code, "Material id= %d", mid);
            // The name is set only if the builder stored a material under mid.
            void* found = nullptr;
            vsy_HashTableLookup(lib->mprops, mid, &found);
            if (found)
                vis_MPropSetName(static_cast<vis_MProp*>(found), NameOf(lib, a.nameIds[e]));
        }
    }
    // Returns lib->ierr, which is 0 unless an earlier failure stopped the loops.
    return lib->ierr;
}

} // namespace

// Order: shell properties, solid properties, then materials of kinds 1, 2, 8 and 9. The first
// nonzero code ends the sequence and is returned.
int vdm_H3DLib_Properties(vdm_H3DLib* lib)
{
    if (int code = Properties(lib, true))
        return code;
    if (int code = Properties(lib, false))
        return code;
    for (int kind : {1, 2, 8, 9})
        if (int code = Materials(lib, kind))
            return code;
    return 0;
}
