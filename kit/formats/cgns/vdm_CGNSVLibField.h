#pragma once
// The field list of a CGNS result dataset (its user pointer): the (library, zone, solution,
// field, component) entries whose values together make the dataset, in the order they were
// added, with the dataset's number of components, its state number and two further integers.
// A position dataset of a moving grid lists (library, zone, 0, 0, 0) per zone.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

struct vdm_CGNSVLib;

struct vdm_CGNSVLibFieldEntry
{
    vdm_CGNSVLib* library;
    int zone;
    int solution;
    int field;
    int component;
};

struct vdm_CGNSVLibField
{
    int ierr;
    int numcomp;
    int state;
    int a;
    int b;
    std::int64_t cursor;
    std::int64_t count;
    std::int64_t capacity;
    vdm_CGNSVLibFieldEntry* entries;
};

// An empty list with room for ten entries; null when memory runs out (reported as
// "CGNSVLibField", "Creation Failure").
vdm_CGNSVLibField* vdm_CGNSVLibFieldBegin();
void vdm_CGNSVLibFieldEnd(vdm_CGNSVLibField* list);
void vdm_CGNSVLibFieldDef(vdm_CGNSVLibField* list, int numcomp, int state, int a, int b);
void vdm_CGNSVLibFieldInq(vdm_CGNSVLibField* list, int* numcomp, int* state, int* a, int* b);
// Appends one entry; without memory the list is unchanged and its flag SYS_ERROR_MEMORY.
void vdm_CGNSVLibFieldAdd(vdm_CGNSVLibField* list, vdm_CGNSVLib* library, int zone, int solution, int field,
                          int component);
// Iteration from the first entry; Next gives a null library after the last.
void vdm_CGNSVLibFieldInit(vdm_CGNSVLibField* list);
void vdm_CGNSVLibFieldNext(vdm_CGNSVLibField* list, vdm_CGNSVLib** library, int* zone, int* solution, int* field,
                           int* component);
