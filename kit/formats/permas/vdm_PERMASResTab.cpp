// The result table of a PERMAS result dataset.
#include "kit/formats/permas/vdm_PERMASResTab.h"

#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"

vdm_PERMASResTab* vdm_PERMASResTabBegin()
{
    auto* table = static_cast<vdm_PERMASResTab*>(vsy_Malloc(sizeof(vdm_PERMASResTab)));
    // Value-initialising zeroes every field, so a new table has no entries and capacity 0.
    if (table)
        *table = vdm_PERMASResTab{};
    return table;
}

int vdm_PERMASResTabAppend(vdm_PERMASResTab* table, const vdm_PERMASResEntry* entry)
{
    if (table->numentries == table->capacity) {
        // Capacity grows 0, 4, 8, 16 and so on; if the reallocation fails, the old array, count
        // and capacity are left as they were.
        const int capacity = table->capacity ? 2 * table->capacity : 4;
        void* grown = vsy_Realloc(table->entries, static_cast<std::size_t>(capacity) * sizeof(vdm_PERMASResEntry));
        if (!grown)
            return SYS_ERROR_MEMORY;
        table->entries = static_cast<vdm_PERMASResEntry*>(grown);
        table->capacity = capacity;
    }
    // The entry is copied by value. Its file, eltype and row pointers are shared with the caller's
    // entry, not duplicated.
    table->entries[table->numentries++] = *entry;
    return 0;
}

void vdm_PERMASResTabEnd(vdm_PERMASResTab* table)
{
    if (!table)
        return;
    if (table->counts)
        vis_IdTranEnd(table->counts);
    vsy_Free(table->systems);
    vsy_Free(table->entries);
    vsy_Free(table);
}

// Takes void* so it can serve as a generic free callback for the table.
void vdm_PERMASResTabFree(void* table)
{
    vdm_PERMASResTabEnd(static_cast<vdm_PERMASResTab*>(table));
}
