#pragma once
// Case control and parameters of an OUTPUT2 file: one solution property per subcase of the
// case control (CASECC) with the solution number, the parameters of PVT blocks as user
// values of the first one (UNITSYS sets the library's units), and the design cycle number
// of DESCYC and HISADD blocks.
struct vdm_NASLib;
struct vsy_HashTable;
struct vsy_List;

struct vdm_NASControl
{
    vsy_List* sprops;        // vis_SProp by subcase ordinal (from 1)
    vsy_HashTable* bysubcase; // the same solution properties by subcase id (not owned)
    int solution;            // the first non-zero solution number
    int lastword9;           // word 9 of the last subcase record
    int nasprt;              // parameter NASPRT
    int machineprec;         // parameter OMACHPR = YES
    int btu;                 // parameter UNITBTU = YES
    int designcycle;         // DESCYC, HISADD
    int hasdesigncycle;
};

// The library's control record, created when first asked for; null when memory runs out
// (the library's error code is then set).
vdm_NASControl* vdm_NASLib_Control(vdm_NASLib* lib);
void vdm_NASControlEnd(vdm_NASControl* control);

void vdm_NASLib_ReadCASECC(vdm_NASLib* lib, int* eof);
void vdm_NASLib_ReadPVT(vdm_NASLib* lib, int* eof);
void vdm_NASLib_ReadDESCYC(vdm_NASLib* lib, int* eof);
void vdm_NASLib_ReadHISADD(vdm_NASLib* lib, int* eof);
// The solution-property datasets (at the model build).
void vdm_NASLib_DefControl(vdm_NASLib* lib);
