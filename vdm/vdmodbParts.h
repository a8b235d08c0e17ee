#pragma once
// The walk over the parts of an output database shared by the phases of the open: the
// instances in repository order, then the root assembly (the last part).
#include "platform/odbapi/odbApi.h"
#include "vdm/vdmodbState.h"

// Calls visit(part number, entity) for every instance in repository order, then for the root
// assembly; stops when visit returns a code other than 0, and returns it.
template <typename Visit> int vdm_odb_ForEachPart(vdm_odbState* st, odb_Assembly& assembly, Visit visit)
{
    int p = 0;
    cow_BtreeIterator<odb_String, odb_Instance> it(assembly.instances());
    for (it.First(); !it.isDone() && p < st->numparts - 1; it.Next()) {
        if (const int code = visit(++p, static_cast<const odb_DiscreteEntity&>(it.value())))
            return code;
    }
    return visit(st->numparts, static_cast<const odb_DiscreteEntity&>(assembly));
}
