#pragma once
// The source list of a CGNS result dataset: where in the file its values live. A CGNS file may
// split one result over several zones and solutions, and one vector or tensor result over
// several scalar fields; the list holds one entry per place (the library that owns the file,
// zone, solution, field and component), in the order they were found, and the four integers
// that define the dataset's values as those of a kit result state (entity count, parent and
// child entity type, data type). A read walks the entries after an iteration reset.
//
//   vdm_CGNSVLibSource* s = vdm_CGNSVLibSourceBegin();
//   vdm_CGNSVLibSourceDef(s, nument, parenttype, childtype, datatype);
//   vdm_CGNSVLibSourceAppend(s, lib, zone, solution, field, component);   // per place
//   ...
//   vdm_CGNSVLibSourceInitIter(s);
//   for (;;) {
//       vdm_CGNSVLibSourceNextIter(s, &lib, &zone, &solution, &field, &component);
//       if (zone == 0) break;
//       ...
//   }
//   vdm_CGNSVLibSourceEnd(s);
//
// The list does not own the libraries it points to.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.

struct vdm_CGNSVLib;
struct vsy_IntVec;

struct vdm_CGNSVLibSource
{
    int ierr;
    int cursor; // 0 before a walk, then the number of the entry last returned
    int count;
    int nument;
    int parenttype;
    int childtype;
    int datatype;
    vsy_IntVec* zones;      // entries 1 .. count
    vsy_IntVec* solutions;
    vsy_IntVec* fields;
    vsy_IntVec* components;
    vdm_CGNSVLib** libraries; // entries 0 .. count - 1
};

// A new list without entries; null when memory runs out.
vdm_CGNSVLibSource* vdm_CGNSVLibSourceBegin();
void vdm_CGNSVLibSourceEnd(vdm_CGNSVLibSource* source);
void vdm_CGNSVLibSourceDef(vdm_CGNSVLibSource* source, int nument, int parenttype, int childtype, int datatype);
// The four defining integers, as of a kit result state.
void vis_StateInq(vdm_CGNSVLibSource* source, int* nument, int* parenttype, int* childtype, int* datatype);
// Appends an entry (its number is the new count); SYS_ERROR_MEMORY in the list's flag when it
// cannot grow (the entry is not added).
void vdm_CGNSVLibSourceAppend(vdm_CGNSVLibSource* source, vdm_CGNSVLib* library, int zone, int solution, int field,
                              int component);
// The iteration reset: the next walk starts at the first entry.
void vdm_CGNSVLibSourceInitIter(vdm_CGNSVLibSource* source);
// The next entry; past the last one the library is null and zone, solution and field are 0
// (the component is left as it was).
void vdm_CGNSVLibSourceNextIter(vdm_CGNSVLibSource* source, vdm_CGNSVLib** library, int* zone, int* solution,
                                int* field, int* component);
