#pragma once
// The Nastran bulk-data writer: a kit model as one Nastran input deck (executive and case
// control from the solution properties, then between "BEGIN BULK" and "ENDDATA" the
// parameters, grid points, elements, coordinate systems, properties, materials, loads,
// initial conditions and constraints), and one node result state appended to such a deck as
// temperature or force cards. The bulk-data library's write operations create a writer for
// one call; the converter never calls them.
//
// Ids: node and element ids are the user ids (association 10), or the 1-based indices of
// every node (element) when two share an id; an element of id 0 gets the next id above the
// highest. Property, material, system and set ids are the keys of the model's tables.
//
// Reals in the cards take eight columns (small fields) or sixteen ("*" cards), written by
// vis_FormatReal without trailing zeros; grid coordinates by vis_FormatRealExp in sixteen.
// The deck is written in binary mode: lines end in LF alone.
//
// Failures set the error code (first field) and are reported once: the file cannot be opened,
// written or closed (a full disk): SYS_ERROR_FILE "path= %s"; no grid-function table:
// SYS_ERROR_NULLOBJECT "GridFun"; no memory for the writer or its id tables:
// SYS_ERROR_MEMORY.
#include <cstdio>

struct vis_Connect;
struct vis_GProp;
struct vis_GridFun;
struct vis_Model;
struct vis_RProp;
struct vis_State;
struct vsy_HashTable;
struct vsy_IntHash;

struct vis_NASFwt
{
    int ierr;
    std::FILE* file;
    vis_GridFun* gridfun; // not owned
    int numnp, numel;
    char* path;           // owned copy of the path of the current operation
    int maxelemid, maxnodeid, maxpropid, maxmatid;
    int tempset;          // highest load-set id holding temperatures
    int sclass, atype;    // solution class (0 none) and analysis type (1 structural, 2 heat)
    int twod;             // the last nonzero formulation (element association 25)
    int nodedup, elemdup; // user ids repeat: indices are written instead
    vsy_IntHash* usage;   // element-property id -> 5 CBAR, 6 CBEAM, 8 CELAS1, 59 CBUSH
    vis_Connect* connect; // the model's objects in use, not owned
    vis_GProp* gprop;
    vsy_HashTable* csys;
    vsy_HashTable* mprops;
    vsy_HashTable* eprops;
    vsy_HashTable* elemdat;
    vsy_HashTable* lcases;
    int* nodeids;         // per node index (from 1), owned during WriteModel
    int* elemids;         // per element index (from 1)
};

vis_NASFwt* vis_NASFwtBegin();
void vis_NASFwtEnd(vis_NASFwt* fwt);
// Writes the whole deck to the path (created or truncated).
void vis_NASFwtWriteModel(vis_NASFwt* fwt, vis_Model* model, const char* path);
// Inserts the state's cards in front of the deck's final "ENDDATA" (or appends them and a new
// "ENDDATA" when the deck does not end in one); node scalars become TEMP, node vectors FORCE
// cards of the next temperature set id.
void vis_NASFwtWriteState(vis_NASFwt* fwt, vis_RProp* rprop, vis_State* state, const char* path);
