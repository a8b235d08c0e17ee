#pragma once
// The Abaqus readers' output-variable record: what identifies one output variable (nine
// integers whose meaning the reader that fills them fixes), the names of the outputs that
// feed it, each with three integers, a range of two integers, a 64-bit link value and an
// object that the record does not own. The record stays until the reader's result
// datasets are built.
//
// Contact outputs get one extra name: the first name that begins with a contact keyword
// ("COPEN", "CPRESS", "CSHEAR1", "CSHEAR2", "CSLIP1", "CSLIP2") is preceded by an entry
// holding the bare keyword, with the same three integers.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

enum { VDM_ABAVAR_NAMELEN = 256, VDM_ABAVAR_NUMKEYS = 6 };

struct vdm_ABAVar
{
    int ierr;
    int i1;
    std::int64_t i2;
    int index;
    int i4, i5, i6, i7, i8, i9;
    int extra[2]; // copied by vdm_ABAVarCopy, 0 at creation

    int numnames;
    int capacity;  // name buffers allocated
    char** names;  // capacity buffers of VDM_ABAVAR_NAMELEN characters
    int* ia;       // the three integers of each name
    int* ib;
    int* ic;

    int range[2];
    std::int64_t link;
    void* object; // not owned
    int keyseen[VDM_ABAVAR_NUMKEYS]; // contact keyword already added
};

// A new record: every field 0, room for 6 names; null when memory runs out ("ABAVar",
// "Creation Failure").
vdm_ABAVar* vdm_ABAVarBegin();
void vdm_ABAVarEnd(vdm_ABAVar* var);

void vdm_ABAVarDef(vdm_ABAVar* var, int i1, std::int64_t i2, int index, int i4, int i5, int i6, int i7,
                   int i8, int i9);
void vdm_ABAVarGet(vdm_ABAVar* var, int* i1, std::int64_t* i2, int* index, int* i4, int* i5, int* i6,
                   int* i7, int* i8, int* i9);
// Sets i4 alone.
void vdm_ABAVarSetParam(vdm_ABAVar* var, int i4);

// Adds a name (its first 255 characters) with its three integers, after the bare contact
// keyword when the name is the first to begin with one. The name buffers double when full;
// a failed growth sets SYS_ERROR_MEMORY, reports it and adds nothing.
void vdm_ABAVarAddName(vdm_ABAVar* var, const char* name, int a, int b, int c);
void vdm_ABAVarGetNum(vdm_ABAVar* var, int* num);
// The i-th name (from 1) into a buffer of 256 characters, and its integers; an index
// outside 1..num leaves the outputs unchanged.
void vdm_ABAVarGetName(vdm_ABAVar* var, int i, char* name, int* a, int* b, int* c);

void vdm_ABAVarSetRange(vdm_ABAVar* var, int first, int last);
void vdm_ABAVarGetRange(vdm_ABAVar* var, int* first, int* last);
void vdm_ABAVarSetLink(vdm_ABAVar* var, std::int64_t link);
void vdm_ABAVarGetLink(vdm_ABAVar* var, std::int64_t* link);
void vdm_ABAVarSetObject(vdm_ABAVar* var, void* object);
void vdm_ABAVarGetObject(vdm_ABAVar* var, void** object);

// target: Def with the source's nine integers but the new index, the source's two extra
// integers, every source name added through vdm_ABAVarAddName, the range and the object;
// the link stays as it was. The target first takes over which contact keywords the source
// has seen, so a fresh target ends with exactly the source's names (no second bare
// keyword in front of the copied one).
void vdm_ABAVarCopy(vdm_ABAVar* target, int index, vdm_ABAVar* source);
