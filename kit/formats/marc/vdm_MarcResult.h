#pragma once
// The records behind the Marc library's result datasets. The scan groups the element post
// codes of the post-code block into quantities, keeps one block record per element result
// block of an increment and one quantity record per nodal quantity, and gives every result
// dataset a position table: where its values lie in each file of the job. Reading a dataset
// seeks there (vdm_MarcLibRead.cpp).
#include <cstdint>

struct vdm_Dataset;

// Dataset codes of the position table: element results by stored values per point, nodal
// results, rigid-body histories (the dataset's identifier; no position table).
enum {
    VDM_MARCPOS_ELEM6 = -1,
    VDM_MARCPOS_ELEM1 = -2,
    VDM_MARCPOS_ELEM3 = -3,
    VDM_MARCPOS_ELEM8 = -4,
    VDM_MARCPOS_NODAL = 3000,
    VDM_MARCPOS_RIGIDX = -100,
    VDM_MARCPOS_RIGIDFORCE = -200,
    VDM_MARCPOS_RIGIDMOMENT = -300,
    VDM_MARCPOS_RIGIDTIME = -400,
    VDM_MARCPOS_RIGIDROT = -500,
    VDM_MARCPOS_RIGIDD = -600
};

enum { VDM_MARCPOS_SECTIONS = -4 }; // section code of sectioned element results

struct vdm_MarcGroup;

// The position table of a result dataset (its user pointer).
struct vdm_MarcPos
{
    int nfiles;
    std::int64_t* pos;   // per file: -1 no data in that file
    int* code2;          // per file: the second half of a six-value nodal quantity (0 none)
    std::int64_t* pos2;
    int code;            // VDM_MARCPOS_*
    int nvals;           // values per point (element) or node
    int section;         // VDM_MARCPOS_SECTIONS or 0
    vdm_MarcGroup* group; // element results: the post-code group read
};

vdm_MarcPos* vdm_MarcPosBegin(int nfiles, int code, int nvals, int section);
vdm_MarcPos* vdm_MarcPosCopy(const vdm_MarcPos* pos);
void vdm_MarcPosEnd(vdm_MarcPos* pos);

// One code of a post-code group.
struct vdm_MarcGroupEntry
{
    int column;  // position of the code in the file's post-code list
    int slot;    // index of its layer among the group's layers
    int raw;     // the code as read, layer included
    int number;  // order of appearance in the group
    int cache;   // per element type of a file with type records: its column there (-2 unknown)
};

// The codes of the post-code block that share a base code.
struct vdm_MarcGroup
{
    int base;
    int rtype;
    int nqual;
    int qual[2];
    char label[32];
    int nvals;     // values per point of the quantity
    int stored;    // values per point of its datasets
    int first;     // position of its first code in the block
    int complex;
    char name[49]; // the first code's name in the file
    int layer0;    // some code has layer 0
    int nlayers;   // distinct layers in first-seen order
    int* layers;
    int minlayer, maxlayer;
    int nentries;
    vdm_MarcGroupEntry* entries;
    int capacity;
};

// One element result block of an increment.
struct vdm_MarcBlock
{
    std::int64_t position;
    int block;     // 52300 rows per the model header, 52301 per the element-type records
    int inc, subinc;
    int loadselect, timekind;
    int file;      // index of the file it lies in
    float times[4];
    char title[81];
};

// One nodal quantity of a nodal result block (the code, or the partner code of a pair).
struct vdm_MarcNodalQ
{
    int key;
    int rtype;
    int nqual;
    int qual[2];
    char label[32];
    int nvals;
    char name[49];
    int complexkind; // 4 real and imaginary, 5 magnitude and phase
    vdm_MarcPos* pos; // until a dataset takes it
};

// Float attributes of the increment's time values by kind: 0 "Time"; 1 "LoadFactor";
// 2 "Frequency" and "GeneralizedMass"; 3 "Frequency"; other kinds none.
void vdm_MarcLib_SetTimeAttrs(int kind, const float* times, vdm_Dataset* dataset);
