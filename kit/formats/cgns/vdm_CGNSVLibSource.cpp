// The source list of a CGNS result dataset.
#include "kit/formats/cgns/vdm_CGNSVLibSource.h"

#include <initializer_list>

#include "kit/containers/vsy_IntVec.h"
#include "kit/system/vsy_Error.h"

vdm_CGNSVLibSource* vdm_CGNSVLibSourceBegin()
{
    auto* source = static_cast<vdm_CGNSVLibSource*>(vsy_Malloc(sizeof(vdm_CGNSVLibSource)));
    if (!source)
        return nullptr;
    *source = vdm_CGNSVLibSource{};
    vsy_IntVec** vectors[4] = {&source->zones, &source->solutions, &source->fields, &source->components};
    for (vsy_IntVec** v : vectors) {
        *v = vsy_IntVecBegin();
        if (*v)
            vsy_IntVecDef(*v, 10);
        if (!*v || vsy_ObjectError(*v)) {
            vdm_CGNSVLibSourceEnd(source);
            return nullptr;
        }
    }
    return source;
}

void vdm_CGNSVLibSourceEnd(vdm_CGNSVLibSource* source)
{
    if (!source)
        return;
    vsy_IntVecEnd(source->zones);
    vsy_IntVecEnd(source->solutions);
    vsy_IntVecEnd(source->fields);
    vsy_IntVecEnd(source->components);
    vsy_Free(source->libraries);
    vsy_Free(source);
}

void vdm_CGNSVLibSourceDef(vdm_CGNSVLibSource* source, int nument, int parenttype, int childtype, int datatype)
{
    source->nument = nument;
    source->parenttype = parenttype;
    source->childtype = childtype;
    source->datatype = datatype;
}

void vis_StateInq(vdm_CGNSVLibSource* source, int* nument, int* parenttype, int* childtype, int* datatype)
{
    *nument = source->nument;
    *parenttype = source->parenttype;
    *childtype = source->childtype;
    *datatype = source->datatype;
}

void vdm_CGNSVLibSourceAppend(vdm_CGNSVLibSource* source, vdm_CGNSVLib* library, int zone, int solution, int field,
                              int component)
{
    // The new entry's number n is one past the count; the vectors are 1-based and the library
    // array 0-based, so with count 2 the entry goes to position 3 in each vector and libraries[2].
    const int n = source->count + 1;
    auto* libraries =
        static_cast<vdm_CGNSVLib**>(vsy_ReallocArray(source->libraries, n, sizeof(vdm_CGNSVLib*)));
    // When the array cannot grow, the flag is set and the list is left untouched.
    if (!libraries) {
        source->ierr = SYS_ERROR_MEMORY;
        return;
    }
    source->libraries = libraries;
    vsy_IntVecSet(source->zones, n, zone);
    vsy_IntVecSet(source->solutions, n, solution);
    vsy_IntVecSet(source->fields, n, field);
    vsy_IntVecSet(source->components, n, component);
    // Errors from all four vectors are checked together after every set. The count rises only when
    // all four succeed, so a failed append leaves the count unchanged, though the grown library
    // array is kept.
    int failed = 0;
    for (vsy_IntVec* v : {source->zones, source->solutions, source->fields, source->components})
        failed |= vsy_ObjectError(v);
    if (failed) {
        source->ierr = SYS_ERROR_MEMORY;
        return;
    }
    libraries[n - 1] = library;
    source->count = n;
}

void vdm_CGNSVLibSourceInitIter(vdm_CGNSVLibSource* source)
{
    // Zero makes the next NextIter call return entry 1.
    source->cursor = 0;
}

void vdm_CGNSVLibSourceNextIter(vdm_CGNSVLibSource* source, vdm_CGNSVLib** library, int* zone, int* solution,
                                int* field, int* component)
{
    // The cursor advances before the range check, so the first call after InitIter reads entry 1.
    ++source->cursor;
    if (source->cursor < 1 || source->cursor > source->count) {
        // Pinning the cursor at count + 1 keeps later calls at the end. With count 2, calls return
        // entries 1 and 2; the third call reaches 3 and ends. A fourth call reaches 4, is reset to
        // 3, and ends again.
        source->cursor = source->count + 1;
        *library = nullptr;
        *zone = *solution = *field = 0;
        return;
    }
    // k is 1-based for the vectors and k - 1 for the library array.
    const int k = source->cursor;
    *library = source->libraries[k - 1];
    vsy_IntVecGet(source->zones, k, zone);
    vsy_IntVecGet(source->solutions, k, solution);
    vsy_IntVecGet(source->fields, k, field);
    vsy_IntVecGet(source->components, k, component);
}
