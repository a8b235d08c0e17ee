// Column selection sets: a column read asks the database only for the values of the requested
// entities, through one ODB set per instance that holds exactly them (vdmodbFields.h).
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"
#include "platform/odbapi/odbApi.h"
#include "vdm/vdmodbFields.h"
#include "vdm/vdmodbState.h"

namespace {

// Each part's set is deleted; deleting a null slot does nothing. Then the array itself is freed
// and cleared.
void EndSets(vdm_odbColumns* c)
{
    if (!c->sets)
        return;
    for (int p = 0; p < c->numparts; ++p)
        delete static_cast<odb_Set*>(c->sets[p]);
    delete[] c->sets;
    c->sets = nullptr;
}

// This is null-safe and frees only what exists, so it also serves to undo a half-made record.
void EndColumns(vdm_odbColumns* c)
{
    if (!c)
        return;
    EndSets(c);
    delete[] c->flags;
    if (c->selected)
        vis_IdTranEnd(c->selected);
    delete c;
}

} // namespace

vdm_odbColumns* vdm_odb_Columns(vdm_odbState* st, int entityType)
{
    if (!st)
        return nullptr;
    // Node columns (type 1) use slot 1 and every other entity type uses slot 0, so element, face
    // and other reads share one record.
    return static_cast<vdm_odbColumns*>(st->columns[entityType == 1 ? 1 : 0]);
}

void vdm_odb_EndColumns(vdm_odbState* st)
{
    // Both slots are ended and then cleared, so a later column read starts a fresh record.
    for (void*& c : st->columns) {
        EndColumns(static_cast<vdm_odbColumns*>(c));
        c = nullptr;
    }
}

int vdm_odb_ColumnSets(vdm_ABALib* lib, int entityType, int ncols, const int* cols, vis_IdTran* link)
{
    vdm_odbState* st = vdm_odb_State(lib);
    const bool nodes = entityType == 1;
    // The requested entities that the dataset holds, 0 for the others.
    std::vector<int> work(static_cast<std::size_t>(ncols), 0);
    bool any = false;
    for (int k = 0; k < ncols; ++k) {
        const int entity = cols[k];
        bool valid = true;
        // A link decides validity by a positive index. Without one, element type 4 and nodes are
        // range-checked, and other types pass as given.
        if (link) {
            int index = 0;
            vis_IdTranIndex(link, entity, &index);
            valid = index > 0;
        } else if (entityType == 4) {
            valid = entity >= 1 && entity <= lib->numelems;
        } else if (nodes) {
            valid = entity >= 1 && entity <= lib->numnodes;
        }
        if (valid) {
            work[static_cast<std::size_t>(k)] = entity;
            any = true;
        }
    }
    // Returns 0 when no requested entity is valid or an allocation fails. Otherwise it returns 1,
    // and the record's sets or its whole flag tell what to read.
    if (!any)
        return 0;
    void*& slot = st->columns[nodes ? 1 : 0];
    vdm_odbColumns* c = static_cast<vdm_odbColumns*>(slot);
    if (!c) {
        c = new (std::nothrow) vdm_odbColumns{};
        // Flags and sets start zeroed, and whatever was made before a failure is freed by
        // EndColumns.
        if (!c || !(c->selected = vis_IdTranBegin()) || !(c->flags = new (std::nothrow) int[st->numparts]()) ||
            !(c->sets = new (std::nothrow) void*[st->numparts]())) {
            EndColumns(c);
            lib->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReport("vdm_ABALibReadDataset", SYS_ERROR_MEMORY, "Column sets");
            return 0;
        }
        c->numparts = st->numparts;
        slot = c;
    } else {
        // The same list as before: its sets serve again.
        int last = 0;
        vis_IdTranCount(c->selected, 0, &last);
        // Example: with 100 nodes, a request for 5 and 9999 is stored as {5, 0}. The same request
        // again matches id by id, and the earlier sets are kept.
        bool same = last == ncols;
        for (int k = 0; same && k < ncols; ++k) {
            int id = 0;
            vis_IdTranGetId(c->selected, k + 1, &id);
            same = id == work[static_cast<std::size_t>(k)];
        }
        if (same)
            return 1;
    }
    // The new list is stored first. Then every set and flag of the previous list is dropped.
    vis_IdTranDef(c->selected, ncols);
    for (int k = 0; k < ncols; ++k)
        vis_IdTranSetId(c->selected, k + 1, work[static_cast<std::size_t>(k)]);
    for (int p = 0; p < c->numparts; ++p) {
        c->flags[p] = 0;
        delete static_cast<odb_Set*>(c->sets[p]);
        c->sets[p] = nullptr;
    }
    c->whole = 0;

    // The labels of each instance, in list order; an entity of the root assembly reads the
    // whole output.
    std::vector<odb_SequenceInt> labels(static_cast<std::size_t>(st->numparts));
    std::vector<char> has(static_cast<std::size_t>(st->numparts), 0);
    for (int k = 0; k < ncols; ++k) {
        const int entity = work[static_cast<std::size_t>(k)];
        // Zeros and ids beyond the model's range are skipped here. A linked id that passed
        // validation can still be dropped by this check.
        if (entity < 1 || entity > (nodes ? lib->numnodes : lib->numelems))
            continue;
        int part = 0, local = 0;
        // Each entity's part and its index within that part come from the state's vectors for
        // nodes or for elements.
        vsy_IntVecGet(nodes ? st->nodepart : st->elempart, entity, &part);
        vsy_IntVecGet(nodes ? st->nodelocal : st->elemlocal, entity, &local);
        if (part < 1 || part > st->numparts)
            continue;
        c->flags[part - 1] = 1;
        // One entity of the root-assembly part ends the build: the whole output is read and no set
        // is made.
        if (part == st->numparts) {
            c->whole = 1;
            return 1;
        }
        int label = 0;
        // The local index is turned into the instance's own node or element label.
        vis_IdTranGetId(nodes ? st->parts[part - 1].nodelabels : st->parts[part - 1].elemlabels, local, &label);
        labels[static_cast<std::size_t>(part - 1)].append(label);
        has[static_cast<std::size_t>(part - 1)] = 1;
    }
    odb_Odb* odb = static_cast<odb_Odb*>(lib->odb);
    odb_Assembly& assembly = odb->rootAssembly();
    // The last part, the root assembly, gets no set. A part's flag is set again only when its set
    // is made.
    for (int p = 0; p + 1 < st->numparts; ++p) {
        c->flags[p] = 0;
        if (!has[static_cast<std::size_t>(p)])
            continue;
        odb_SequenceString names;
        names.append(odb_String(st->parts[p].name));
        odb_SequenceSequenceInt lists;
        lists.append(labels[static_cast<std::size_t>(p)]);
        char name[32];
        // The counter lives in the state, so every set name is new within the assembly; the third
        // set made is "zph-3".
        std::snprintf(name, sizeof name, "zph-%d", ++st->columnsets);
        try {
            const odb_Set& set = nodes ? assembly.NodeSet(odb_String(name), names, lists, false, false)
                                       : assembly.ElementSet(odb_String(name), names, lists, false);
            // The set is copied to the heap and owned by the record. It is deleted by EndSets or
            // when the list changes.
            c->sets[p] = new odb_Set(set);
            c->flags[p] = 1;
            c->whole = 0;
        } catch (const nex_Exception& e) {
            // A label the database rejects: the whole field output is read (the columns still
            // pick the requested entities). Any other failure leaves this part unread.
            const odb_String text = e.text();
            // After a rejected label the loop stops, so later parts get no set. Other API errors
            // leave only this part unread; exceptions of other types pass out of this function.
            if (std::strstr(text.cStr(), nodes ? "Invalid node label" : "Invalid element label")) {
                c->whole = 1;
                break;
            }
        }
    }
    return 1;
}
