#pragma once
// The record that the d3plot library attaches to every dataset it defines (the dataset's
// user pointer): where the dataset's words lie in the family and how its reader turns them
// into the dataset's values. The library owns the records and frees them at Close.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

// Reading methods (the record's kind).
enum {
    VDM_D3DVAR_ELEMENT = 2000,   // element results of a state
    VDM_D3DVAR_NODEVECTOR = -9,  // three values per node (complex: the pair of halves)
    VDM_D3DVAR_NODEVALUES = -3,  // rows values per node
    VDM_D3DVAR_DELETION = -11,   // element deletion flags
    VDM_D3DVAR_AIRBAG = -12,     // airbag particles of the older layout
    VDM_D3DVAR_WELDSTEP = -13,   // spot-weld values of one step, from the scan's cache
    VDM_D3DVAR_CONTACT = -14,    // contact forces of one output time, from the text file
    VDM_D3DVAR_HISTELEM = 2100,  // element history: a time-history database or the spot welds
    VDM_D3DVAR_HISTNODE = 3100,  // node history of a time-history database
    VDM_D3DVAR_HISTELEMNODE = 4003 // element-node history of a time-history database
};

struct vdm_D3DVar
{
    int ierr;
    int member;            // family member of the state's block
    std::int64_t offset;   // byte offset of the block in that member
    std::int64_t words;    // words of the block for one state
    int kind;              // reading method
    int extra;             // -4 when the result has sections, else 0; the surface of a
                           // time-history shell result (-1 bottom, -2 top)
    int parameter;         // solid record word selector of history results; the step of a
                           // spot-weld step dataset
    int rtype;             // kit result type
    int comp1, comp2;      // kit component codes, -1 for none
    int rows;              // values per entity or per section
    int column;            // first value of the particle records delivered; the value of a
                           // weld line (1 axial, 2 shear, 3 length) or of a contact node
                           // entry (1 the forces, 4 the pressure)
    int strainsections;    // 1: sections from the strain section table
    std::int64_t textpos;  // position in a force text file: a contact group's first line
    int complex;           // the library's complex data type at definition (0 or 6)
};

// A new record: every field 0, both components -1; null when memory runs out ("D3DVar",
// "Creation Failure").
vdm_D3DVar* vdm_D3DVarBegin();
void vdm_D3DVarEnd(vdm_D3DVar* var);
