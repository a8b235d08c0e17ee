#pragma once
// A set of named, typed values: the parameters a format library keeps with the objects it
// builds (the options of a contact pair, the named values of a coordinate system). Each
// name holds one value block: a kit data type code, a value count and the value bytes.
//   type 1  ints      count values, 4 bytes each    (SetValuei, SetValueiv)
//   type 4  doubles   count values, 8 bytes each    (SetValued)
//   type 5  a text    count 1, its length + 1 bytes (SetValuec; kept with its terminator)
//   type 8  a pointer count 1, 8 bytes              (SetObject; stored as a value, never
//                                                     freed)
// Codes 2 (4 bytes per value) and 10 (8 bytes per value) are kept as well when a block is
// copied from another set. The set owns copies of its names (in its dictionary, which is
// case-sensitive and made for 128 names unless vsy_PropSetDef sized it) and of the value
// bytes. Setting a name that is held replaces its type, count and value.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include "kit/containers/vsy_Dictionary.h"

struct vsy_PropSet
{
    int ierr;
    vsy_Dictionary* entries; // name -> value block
};

vsy_PropSet* vsy_PropSetBegin();
void vsy_PropSet_Construct(vsy_PropSet* propset);
void vsy_PropSet_Destruct(vsy_PropSet* propset);
void vsy_PropSetEnd(vsy_PropSet* propset);
// Makes the dictionary for nument names; called on an empty set (it forgets the names).
void vsy_PropSetDef(vsy_PropSet* propset, int nument);

void vsy_PropSetSetValuei(vsy_PropSet* propset, const char* name, int value);
void vsy_PropSetSetValueiv(vsy_PropSet* propset, const char* name, int n, const int* values);
void vsy_PropSetSetValued(vsy_PropSet* propset, const char* name, double value);
void vsy_PropSetSetValuec(vsy_PropSet* propset, const char* name, const char* text);
void vsy_PropSetSetObject(vsy_PropSet* propset, const char* name, void* object);
// The common store: replaces the name's block by one of the type and count with the value
// bytes copied from bytes. A type whose length is unknown (not 1, 2, 4, 5, 8 or 10) or a
// negative count: SYS_ERROR_VALUE "type= %d" / "count= %d"; a block that cannot be
// allocated: SYS_ERROR_MEMORY (the old value is already gone then).
void vsy_PropSet_Insert(vsy_PropSet* propset, const char* name, int type, int count, const void* bytes);

// The block's type, count and byte length; three zeros when the name is absent.
void vsy_PropSetInq(vsy_PropSet* propset, const char* name, int* type, int* count, int* length);
// Copies the value bytes (the length vsy_PropSetInq gives; a text with its terminator, a
// pointer as its 8 bytes); nothing when the name is absent.
void vsy_PropSetGetValue(vsy_PropSet* propset, const char* name, void* bytes);
void vsy_PropSetRemove(vsy_PropSet* propset, const char* name);
void vsy_PropSetClear(vsy_PropSet* propset);
// The names in the dictionary's slot order (its own copies); null at the end.
void vsy_PropSetInitIter(vsy_PropSet* propset);
void vsy_PropSetNextIter(vsy_PropSet* propset, const char** name);
// Inserts every entry of the source into this set (entries of the same name are replaced,
// the others stay).
void vsy_PropSetCopy(vsy_PropSet* propset, vsy_PropSet* source);
