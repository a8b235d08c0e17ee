#pragma once
// The model: the container of one finite-element model of the reader kit. It holds the
// connectivity, the grid-function table derived from it, the unit system, the global
// property and, in hash tables keyed by identifier, the coordinate systems, properties,
// cases, curves, sets, element data and analytic surfaces that a format library or the
// library manager creates. Readers look objects up through it by object type
// (kit/model/objects/vis_Object.h codes).
//
// Ownership: whatever is attached belongs to the model and is ended by vis_ModelDelete,
// except a connectivity attached with vis_ModelSetObjectBorrowed: a format library that
// keeps its own connectivity lends it to the model (and to the readers that go on using it
// after the model is gone), so the model never ends it. vis_ModelEnd frees the record and,
// when the model made it, its own grid-function table; nothing else (call vis_ModelDelete
// first).
//
// Tables held (object type: objects):
//   2100 vis_CoordSys, 2330 restraint cases, 2320 load cases, 2340 initial-condition
//   cases, 2550 multipoint-constraint cases, 2310 material properties, 2300 element
//   properties, 2560 curves, 2600 contact pairs, 2113 / 2114 / 2116 node, element and
//   element face or edge sets (vis_IdTran), 2540 vis_ElemDat by element-data key (key 2:
//   thicknesses per element node), 2660 analytic surfaces; the list 2280 of solution
//   properties. vis_ModelDelete ends every object of them with its kind's end operation.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.

struct vis_Connect;
struct vis_GProp;
struct vis_GridFun;
struct vis_Units;
struct vsy_HashTable;
struct vsy_List;

struct vis_Model
{
    int ierr;
    int param;             // the model integer (vis_ModelSetParam)
    vis_Connect* connect;  // 2080
    int attached;          // 1: the grid-function table is the caller's
    vis_GridFun* gridfun;  // 2070
    vis_Units* units;      // 2640
    vis_GProp* gprop;      // 2674
    vsy_HashTable* csys;   // 2100
    vsy_HashTable* rcase;  // 2330
    vsy_HashTable* lcase;  // 2320
    vsy_HashTable* icase;  // 2340
    vsy_HashTable* mcase;  // 2550
    vsy_HashTable* mprop;  // 2310
    vsy_HashTable* eprop;  // 2300
    vsy_HashTable* tcurve; // 2560
    vsy_HashTable* cpair;  // 2600
    vsy_List* sprop;       // 2280
    vsy_HashTable* nodesets; // 2113
    vsy_HashTable* elemsets; // 2114
    vsy_HashTable* entsets;  // 2116
    vsy_HashTable* elemdat;  // 2540
    vsy_HashTable* asurf;    // 2660
    int borrowed;            // 1: the connectivity is lent, never ended here
};

vis_Model* vis_ModelBegin();
void vis_Model_Construct(vis_Model* model);
// Clears the flag, ends the grid-function table the model made itself and frees the
// record.
void vis_ModelEnd(vis_Model* model);

// 2080: stores the connectivity (it belongs to the model from now on) and, unless the
// caller attached a table, fills the model's own grid-function table from it (made on
// first use); 2070: ends the model's own table, stores the caller's table; 2640, 2674: the
// unit system, the global property. Other types: SYS_ERROR_OBJECTTYPE "objecttype= %d".
void vis_ModelSetObject(vis_Model* model, int objecttype, void* object);
// As vis_ModelSetObject for a connectivity (2080 only) that stays its lender's: the model
// reads it but never ends it.
void vis_ModelSetObjectBorrowed(vis_Model* model, int objecttype, void* object);
void vis_ModelGetObject(vis_Model* model, int objecttype, void** object);
// The tables of the types above; SYS_ERROR_OBJECTTYPE "type= %d" for others (the output
// stays untouched). The model takes a table as it is; an absent one reads as null.
void vis_ModelSetHashTable(vis_Model* model, int type, vsy_HashTable* table);
void vis_ModelGetHashTable(vis_Model* model, int type, vsy_HashTable** table);
// Type 2280 only.
void vis_ModelSetList(vis_Model* model, int type, vsy_List* list);
void vis_ModelGetList(vis_Model* model, int type, vsy_List** list);
void vis_ModelSetParam(vis_Model* model, int value);
void vis_ModelGetParam(vis_Model* model, int* value);

// Ends everything the model holds (a borrowed connectivity excepted) and clears each
// reference; the model may be filled again.
void vis_ModelDelete(vis_Model* model);

// The thicknesses at the nodes of an element (one double per node): the element data of
// key 2 when it holds a non-zero first value for the element, else zeros.
// Without connectivity: SYS_ERROR_NULLOBJECT "Connect object".
void vis_ModelElemThickness(vis_Model* model, int element, double* thickness);
