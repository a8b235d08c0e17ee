#pragma once
// The locator record of a Nastran result dataset: where the dataset's values lie in the file
// (the IDENT record of its data part, and further ones of the same state) and how the reader
// takes them (kind code, section mode, start word, values per location, value form and the
// other matching fields the scanners set). One per dataset, attached as its user pointer and
// ended with the library's model (vdm_NASLib_FreeModel). The key set, id translation and
// object belong to XDB databases; OUTPUT2 scanners leave them empty.
#include <cstdint>

struct vis_IdTran;
struct vsy_VHashTable;

struct vdm_NASLoc
{
    std::int64_t position; // the IDENT record of the data part
    int kind;              // the table's kind code
    int section;           // -4 element sections, else 0 (or the random histories' part code)
    int curvature;         // shell strains as membrane strain and curvature
    int start;             // the descriptor's start word
    int count;             // values per location
    int selector;          // the key special kinds compare while reading
    int form;              // value form 0 to 6
    int random;            // random output type 0 to 5
    int vonmises;          // von Mises variant 0, 1 or 2
    int indexflag;         // covers only the entities of an index dataset
    int resultkind;        // the descriptor's result-kind index (-1 at creation)
    int elemloc;           // element dataset of the element scanner
    int parts;             // history datasets: data parts of the group
    int steps;             // element history datasets: steps
    int numpos;            // further positions held
    int cappos;            // and their room
    std::int64_t* positions;
    vsy_VHashTable* keys;  // (a, b, c) -> object, created on first use
    int keyiter;           // 0: the next key is the locator's own
    vis_IdTran* idtran;    // owned
    void* object;          // the own key's object, owned (vsy_Free)
};

// Every member 0 except the result kind (-1); null when memory runs out.
vdm_NASLoc* vdm_NASLocBegin();
// Frees the further positions, the key set, the id translation and the object, then the
// locator.
void vdm_NASLocEnd(vdm_NASLoc* loc);
void vdm_NASLocDef(vdm_NASLoc* loc, std::int64_t position, int kind, int section, int curvature, int start, int count,
                   int form);
void vdm_NASLocInq(vdm_NASLoc* loc, std::int64_t* position, int* kind, int* section, int* curvature, int* start,
                   int* count, int* form);
// Appends a further IDENT position (room for 10 more at a time); 1 when memory ran out.
int vdm_NASLocAddPos(vdm_NASLoc* loc, std::int64_t position);
// Further positions + 1.
int vdm_NASLocNumPos(vdm_NASLoc* loc);
// Position i: 0 the main one, i > 0 the i-th further one (-1 outside).
std::int64_t vdm_NASLocGetPos(vdm_NASLoc* loc, int i);
// Adds (a, b, c) with its object to the key set, unless it is the locator's own key
// (curvature flag, start word, low half of the position) or already present.
void vdm_NASLocAddKey(vdm_NASLoc* loc, int a, int b, int c, void* object);
// The keys: first the locator's own with its object, then those of the key set; zeros and
// null at the end.
void vdm_NASLocInitKeys(vdm_NASLoc* loc);
void vdm_NASLocNextKey(vdm_NASLoc* loc, int* a, int* b, int* c, void** object);
// The id translation and the own key's object (both owned from then on).
void vdm_NASLocSetIdTran(vdm_NASLoc* loc, vis_IdTran* idtran);
void vdm_NASLocSetObject(vdm_NASLoc* loc, void* object);
// For vdm_LibraryFreeUserPtr.
void vdm_NASLocEndObject(void* loc);
