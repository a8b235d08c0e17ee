// The field list of a CGNS result dataset.
#include "kit/formats/cgns/vdm_CGNSVLibField.h"

#include "kit/system/vsy_Error.h"

vdm_CGNSVLibField* vdm_CGNSVLibFieldBegin()
{
    vdm_CGNSVLibField* list = static_cast<vdm_CGNSVLibField*>(vsy_Malloc(sizeof(vdm_CGNSVLibField)));
    if (!list) {
        vsy_ErrorReport("CGNSVLibField", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    *list = vdm_CGNSVLibField{};
    list->entries = static_cast<vdm_CGNSVLibFieldEntry*>(vsy_MallocArray(10, sizeof(vdm_CGNSVLibFieldEntry)));
    if (!list->entries) {
        // The half-made list is freed here, so the caller only ever gets a null or a complete
        // list.
        vsy_Free(list);
        vsy_ErrorReport("CGNSVLibField", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    list->capacity = 10;
    return list;
}

void vdm_CGNSVLibFieldEnd(vdm_CGNSVLibField* list)
{
    // A null list is accepted, such as the result of a failed Begin.
    if (!list)
        return;
    vsy_Free(list->entries);
    vsy_Free(list);
}

void vdm_CGNSVLibFieldDef(vdm_CGNSVLibField* list, int numcomp, int state, int a, int b)
{
    list->numcomp = numcomp;
    list->state = state;
    list->a = a;
    list->b = b;
}

void vdm_CGNSVLibFieldInq(vdm_CGNSVLibField* list, int* numcomp, int* state, int* a, int* b)
{
    *numcomp = list->numcomp;
    *state = list->state;
    *a = list->a;
    *b = list->b;
}

void vdm_CGNSVLibFieldAdd(vdm_CGNSVLibField* list, vdm_CGNSVLib* library, int zone, int solution, int field,
                          int component)
{
    // A full list doubles its room: 10, 20, 40 entries and so on.
    if (list->count == list->capacity) {
        const std::int64_t capacity = 2 * list->capacity;
        void* grown = vsy_ReallocArray(list->entries, capacity, sizeof(vdm_CGNSVLibFieldEntry));
        // The entry is dropped and count stays as it was; ierr stays set, since no later Add
        // clears it.
        if (!grown) {
            list->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReport("vdm_CGNSVLibFieldAdd", SYS_ERROR_MEMORY, "Entries");
            return;
        }
        list->entries = static_cast<vdm_CGNSVLibFieldEntry*>(grown);
        list->capacity = capacity;
    }
    list->entries[list->count++] = vdm_CGNSVLibFieldEntry{library, zone, solution, field, component};
}

void vdm_CGNSVLibFieldInit(vdm_CGNSVLibField* list)
{
    // Only the cursor is reset, so Next also reaches entries added after this call.
    list->cursor = 0;
}

void vdm_CGNSVLibFieldNext(vdm_CGNSVLibField* list, vdm_CGNSVLib** library, int* zone, int* solution, int* field,
                           int* component)
{
    // At the end only the library is set to null and the other outputs keep their values, so
    // callers must test the library.
    if (list->cursor >= list->count) {
        *library = nullptr;
        return;
    }
    const vdm_CGNSVLibFieldEntry& e = list->entries[list->cursor++];
    *library = e.library;
    *zone = e.zone;
    *solution = e.solution;
    *field = e.field;
    *component = e.component;
}
