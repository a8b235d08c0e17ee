#pragma once
// The name tables by which the output-database bridge recognises field and history outputs.

enum { VDM_ODB_NUMVARS = 104, VDM_ODB_NUMELEMVARS = 6, VDM_ODB_NUMMODELVARS = 2, VDM_ODB_NUMSUFFIXROWS = 10 };

// A known output: its kit quantity type, values per entity (the dataset's rows), strain type,
// first component slot (1-based), contributed values, qualifier, specifier codes and combine
// mode (0 never joins another dataset; -1 joins a dataset of its name and replaces values;
// 1 larger magnitude, 2 signed rule, 3 sum, 4 larger: joins one and merges values by the rule).
struct vdm_odbVarRow
{
    const char* name;
    int type;
    int values;
    int strain;
    int first;
    int contributed;
    const char* qualifier;
    int ncomp;
    int comps[2];
    int combine;
};

// A name recognised by exact match: its quantity type and values per entity.
struct vdm_odbNameRow
{
    const char* name;
    int type;
    int values;
};

// The variable table, searched in order.
extern const vdm_odbVarRow vdm_odb_VarTable[VDM_ODB_NUMVARS];
// The field output "PDLOAD" on element faces.
extern const vdm_odbVarRow vdm_odb_PressureLoad;
// Outputs on whole elements, and history outputs of the whole model.
extern const vdm_odbNameRow vdm_odb_ElemVarTable[VDM_ODB_NUMELEMVARS];
extern const vdm_odbNameRow vdm_odb_ModelVarTable[VDM_ODB_NUMMODELVARS];
// Component suffixes of history output names: row r, suffix k.
extern const char* const vdm_odb_Suffixes[VDM_ODB_NUMSUFFIXROWS][9];
