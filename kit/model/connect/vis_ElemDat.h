#pragma once
// Element data: result or property values attached to element entities: whole elements
// (parent type 4), element faces (3) or element edges (2), one value set per entity or,
// with child type 1, one per node of the entity; single (precision 2) or double (4)
// precision, with real and imaginary parts. Result states keep the values of face and
// edge results here, and format libraries keep element values such as normals.
//
// Only entities that receive values take storage: a hash table keyed by (element index,
// entity number) holds one entry per entity, an entry two part arrays (real, imaginary)
// of the entry length, allocated and zeroed when a complex mode first needs them. Entries
// and part arrays are cut from large blocks (a model's shells take an entry each in
// several tables), all freed together when the entries are discarded. The
// entity number is always 1 for element parents and the face or edge number (from 1)
// otherwise.
//
// Entry length: the values per point of the data type (Scalar 1, Vector 3, Tensor 6,
// GeneralTensor 9, ElementResult 8, SixDof 6, 10 + n: n), times the node count of the
// entity with child type 1 (the element's topology, grid-function slot 2, or the face's or
// edge's, slot 10).
//
// Complex modes: 1 the real part, 3 the imaginary part, 5 both as (real, imaginary) pairs.
// Values set in another mode are refused; reads in another mode give zeros.
//
// Lifecycle: Begin -> (Pre, SetObject, SetComplexMode) -> Def -> set and read -> Clear or
// Def again (both discard every entry) -> End. Def keeps precision, grid functions and
// complex mode. The grid-function table (object type 2070) is attached, never owned.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.

struct vis_GridFun;
struct vsy_VHashTable;

struct vis_ElemDat
{
    int ierr;
    int precision;   // 2 single, 4 double
    int nument;      // raised by every set of a higher element index
    int parenttype;  // 2 edge, 3 face, 4 element; 0 until defined
    int childtype;   // 0 none, 1 element node
    int datatype;
    int complexmode; // 1, 3 or 5 (others are stored but neither set nor read)
    int imagflag;    // 1 once mode 3 or 5 was selected
    vis_GridFun* gridfun;
    int nvalues;     // values per part over all entries
    int nentries;
    float param;     // 30.0, kept for callers
    vsy_VHashTable* table;
    int nvals;       // values per point of the data type
    void* blocks;    // the storage of the entries and their values, freed with them
};

vis_ElemDat* vis_ElemDatBegin();
void vis_ElemDat_Construct(vis_ElemDat* elemdat);
void vis_ElemDat_Destruct(vis_ElemDat* elemdat);
void vis_ElemDatEnd(vis_ElemDat* elemdat);
// Discards every entry and defines the object; nument above 0, parent type 2..4, child
// type 0..1, data types 0..3, 5, 9, 11..266.
void vis_ElemDatDef(vis_ElemDat* elemdat, int nument, int parenttype, int childtype, int datatype);
// 2 or 4. Refused while entries are stored in the other precision (their arrays are of
// the precision in force when they were made).
void vis_ElemDatPre(vis_ElemDat* elemdat, int ipre);
void vis_ElemDatSetComplexMode(vis_ElemDat* elemdat, int complexmode);
// Object type 2070: the grid-function table.
void vis_ElemDatSetObject(vis_ElemDat* elemdat, int objecttype, void* object);
void vis_ElemDatGetObject(vis_ElemDat* elemdat, int objecttype, void** object);
// One entity's values, converted to the stored precision: the entry length of values
// (twice that in mode 5, interleaved pairs). Element index from 1; face or edge number
// within the element's count (slot 8); a grid-function table must be attached.
void vis_ElemDatSetData(vis_ElemDat* elemdat, int index, int no, const float* values);
void vis_ElemDatSetDatadv(vis_ElemDat* elemdat, int index, int no, const double* values);
// One entity's values in the output precision; an entity without entry, or a part never
// stored, reads as zeros. Nothing is written when the entity cannot be addressed.
void vis_ElemDatData(vis_ElemDat* elemdat, int index, int no, float* values);
void vis_ElemDatDatadv(vis_ElemDat* elemdat, int index, int no, double* values);
// 1 when the entity has an entry.
void vis_ElemDatHasData(vis_ElemDat* elemdat, int index, int no, int* flag);
// Discards every entry; the definition stays.
void vis_ElemDatClear(vis_ElemDat* elemdat);

// The entry length of an entity (0 when it cannot be addressed: no definition, an index
// below 1, an entity number outside the element's count or a missing grid-function table
// for child type 1). Reports nothing.
int vis_ElemDat_Length(vis_ElemDat* elemdat, int index, int no);
