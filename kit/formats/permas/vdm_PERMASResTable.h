#pragma once
// The PERMAS result containers: the first parameter of a $DATA statement names one of 95
// containers, each with a list of rows; a row defines one kind of result dataset that a
// block of the container feeds (result type and qualifiers, name text, location, number of
// components, which columns of a node's or point's group of values fill which components,
// an element type filter and flags). Seven containers select one row by the block's COLUMN
// parameter instead of using every row. No container has more than VDM_PERMAS_MAXROWS rows.

enum { VDM_PERMAS_NUMCONTAINERS = 95, VDM_PERMAS_NUMRESROWS = 199, VDM_PERMAS_MAXROWS = 30 };

// Row locations.
enum { VDM_PERMASRES_NODE = 1, VDM_PERMASRES_ELEM = 2, VDM_PERMASRES_ELEMNODE = 3 };

// Row flags: values at corner nodes only (mid-side values interpolated), and a number of
// value layers that varies by element.
enum { VDM_PERMASRES_CORNERS = 1, VDM_PERMASRES_LAYERS = 2 };

struct vdm_PERMASResRow
{
    short rtype;       // kit result type
    short nqual;       // qualifier codes in qual (the rest -1)
    int qual[3];
    const char* name;  // name text, "" for none
    short location;    // VDM_PERMASRES_NODE, _ELEM or _ELEMNODE
    short ncomp;       // components of the dataset
    short ncol;        // columns the row reads
    short cols[9];     // 1-based column numbers in a node's or point's group of values
    short targets[9];  // the 1-based component each column fills
    const char* eltype; // null: any block; a type name: blocks of that ELTYPE; "!": fallback
    short flag;
};

struct vdm_PERMASContainer
{
    const char* name;
    short first;    // its first row in vdm_PERMAS_ResRows
    short count;    // its number of rows
    short bycolumn; // 1: COLUMN selects the row
};

extern const vdm_PERMASResRow vdm_PERMAS_ResRows[VDM_PERMAS_NUMRESROWS];
extern const vdm_PERMASContainer vdm_PERMAS_Containers[VDM_PERMAS_NUMCONTAINERS];
