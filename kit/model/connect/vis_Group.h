#pragma once
// Group: a flag set over the entities of a model, one flag per node or element, or, for a
// group of element faces, element edges or face edges, one flag per sub-entity (face or
// edge number) of each entity. Format libraries collect set members in groups, connectivity
// and result states restrict operations to flagged entities, and id translations convert
// sets between both representations (vis_IdTranGroup, vis_GroupIdTran).
//
// Storage by layout (the width: flag bits kept per entity):
//   1   no child type: one bit per entity (entity i is bit i & 7 of byte i >> 3);
//   8   element faces, or face edges: one byte per entity, sub-entity n is bit n - 1;
//   16  element edges: one 16-bit word per entity;
//   32  chunk lists, once a sub-entity number beyond the width is set: per entity a chain
//       of chunks of 32 flags (the k-th chunk holds sub-entities 32k + 1 .. 32k + 32).
// The flag word of an entity is its bit, byte or word, or in chunk lists the bits of its
// first chunk that is not zero. A group converts to chunk lists only once and returns only
// through vis_GroupDef.
//
// Entity types: 1 node, 2 edge, 3 face, 4 element; child 0 means one flag per entity.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.

struct vis_IdTran;

struct vis_Group
{
    int ierr;
    int nument;
    int capacity; // entities the storage holds (slots 0..capacity)
    int parenttype;
    int childtype;
    int width; // 1, 8, 16 or 32 (chunk lists)
    int maxno; // highest sub-entity number set so far, at least the width
    unsigned char* bits;   // width 1: bit array; width 8: one byte per entity
    unsigned short* words; // width 16
    int* heads;            // width 32: first chunk of each entity, 0 for none
    int* chunks;           // width 32: slot c holds (flag bits, next chunk) at 2c, 2c + 1
    int nchunk;            // chunks in use (slots 1..nchunk)
    int chunkcap;          // chunks with room
    int cursor;            // the entity last visited by the iteration
    int length;            // bytes of the flag array (of the head array in chunk lists)
    char* name;            // 81 characters once set
    int ident;
    int userint;
    int type; // the set's "Type" attribute
    int spec; // the set's "Spec" attribute
};

vis_Group* vis_GroupBegin();
void vis_Group_Construct(vis_Group* group);
void vis_Group_Destruct(vis_Group* group);
void vis_GroupEnd(vis_Group* group);
// nument entities, all clear. A child type equal to the parent type means none; an element
// takes face or edge children, a face takes edge children. After a type error the group has
// no storage (reads give 0) until it is defined again.
void vis_GroupDef(vis_Group* group, int nument, int parenttype, int childtype);
void vis_GroupInq(vis_Group* group, int* nument, int* parenttype, int* childtype);
// Every flag of entities 1..nument cleared / set.
void vis_GroupClear(vis_Group* group);
void vis_GroupAll(vis_Group* group);
// The flag word of an entity; setting raises nument to the index. Width 1 keeps 1 for any
// non-zero value, widths 8 and 16 their low bits. Reading above nument gives 0.
void vis_GroupSetIndex(vis_Group* group, int index, int value);
void vis_GroupGetIndex(vis_Group* group, int index, int* value);
// The flag of sub-entity no of an entity (no from 1).
void vis_GroupSetEntFlag(vis_Group* group, int index, int no, int flag);
void vis_GroupGetEntFlag(vis_Group* group, int index, int no, int* flag);
// The number of flagged sub-entities of an entity and the highest flagged number.
void vis_GroupNumEntFlag(vis_Group* group, int index, int* num, int* maxno);
// The number of flagged sub-entities among 1..no (all of them when no exceeds the width
// outside chunk lists).
void vis_GroupNthEntFlag(vis_Group* group, int index, int no, int* num);
// Entities whose flag word is not 0 and, with a child type, all flagged sub-entities (0
// without a child type).
void vis_GroupCount(vis_Group* group, int* numflagged, int* numsub);
// Visits the flagged entities ascending; index 0 after the last.
void vis_GroupInitIter(vis_Group* group);
void vis_GroupNextIter(vis_Group* group, int* index, int* value);
// The next flagged entity after *cursor (which moves to it); index 0 and value 0 at the end.
// The iteration of vis_GroupNextIter with a cursor of the caller's.
void vis_Group_Next(vis_Group* group, int* cursor, int* index, int* value);
// Size, types, flags, "Type", "Spec", identifying number and name (when src has one).
void vis_GroupCopy(vis_Group* group, vis_Group* src);
// Flags the entities (with a child type: the faces or edges) of an id translation's
// entries, reading each non-zero id as an entity index. The group is not cleared first.
void vis_GroupIdTran(vis_Group* group, vis_IdTran* idtran);

// Quick tests for loops over many entities; no reports. A null group flags everything.
// The flag word (bytes and words read as signed); 0 outside 1..nument.
int vis_GroupIndexFlag(vis_Group* group, int index);
int vis_GroupEntFlag(vis_Group* group, int index, int no);
// The entity's bit in a group of width 1 (in other widths: whether its flag word is set).
int vis_GroupBit(vis_Group* group, int index);
// 1 with err SYS_ERROR_NULLOBJECT for a null group, 1 with SYS_ERROR_VALUE when a given
// (non-zero) count or type differs from the group's; else 0 (err untouched).
int vis_GroupCheck(vis_Group* group, int nument, int parenttype, int childtype, int* err);

// At most 80 characters; GetName gives an empty text when none was set (buffer of 81).
void vis_GroupSetName(vis_Group* group, const char* name);
void vis_GroupGetName(vis_Group* group, char* name);
void vis_GroupSetIdent(vis_Group* group, int ident);
void vis_GroupGetIdent(vis_Group* group, int* ident);
void vis_GroupSetType(vis_Group* group, int type);
void vis_GroupGetType(vis_Group* group, int* type);
void vis_GroupSetSpec(vis_Group* group, int spec);
void vis_GroupGetSpec(vis_Group* group, int* spec);
void vis_GroupSetUserInt(vis_Group* group, int value);
