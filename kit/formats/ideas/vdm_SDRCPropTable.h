#pragma once
// The tables of the universal file's auxiliary model datasets: the property codes of the
// physical property tables (datasets 2437, 2448, 2470) with the element-property value each
// fills, and the 41 material property names of the material datasets (1710, 1714, 1716)
// with the material type each implies and the material value it fills. Value slots are
// the kit's (kit/model/objects/vis_EProp.h, vis_MProp.h).

enum {
    VDM_SDRCPROP_NUMCODES = 12,
    VDM_SDRCMATERIAL_NUMNAMES = 41
};

struct vdm_SDRCPropCode
{
    int code;
    int slot;           // element-property value (code 52: 12, and 13 for its second value)
    int zerostakefirst; // values of 0 take the first value
    int neednonzero;    // stored only when a value is not 0
};

struct vdm_SDRCMaterialName
{
    const char* name;
    int type;      // material type: 0 isotropic, 2 orthotropic, 3 anisotropic
    int slot;      // material value
    int component; // 1 .. 3: the entry of the value's vector; 0 the whole value
    int count;     // values the file gives
    int row;       // 1 .. 6: the row of the packed symmetric matrix; 0 otherwise
};

extern const vdm_SDRCPropCode vdm_SDRCPropCodes[VDM_SDRCPROP_NUMCODES];
extern const vdm_SDRCMaterialName vdm_SDRCMaterialNames[VDM_SDRCMATERIAL_NUMNAMES];

// The row of a property code; null for a code the table does not list.
const vdm_SDRCPropCode* vdm_SDRCPropCodeOf(int code);
// The row of a material property name (compared exactly); null for another name.
const vdm_SDRCMaterialName* vdm_SDRCMaterialNameOf(const char* name);
