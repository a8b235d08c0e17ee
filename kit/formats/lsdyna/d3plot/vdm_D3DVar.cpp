/*
 * Creates and frees the d3plot dataset record. Creation zeroes every field, sets both component
 * codes to -1, and reports and returns null when allocation fails.
 */
#include "kit/formats/lsdyna/d3plot/vdm_D3DVar.h"

#include "kit/system/vsy_Error.h"

vdm_D3DVar* vdm_D3DVarBegin()
{
    vdm_D3DVar* var = static_cast<vdm_D3DVar*>(vsy_Malloc(sizeof(vdm_D3DVar)));
    if (!var) {
        vsy_ErrorReport("D3DVar", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    *var = vdm_D3DVar{};
    var->comp1 = -1;
    var->comp2 = -1;
    return var;
}

void vdm_D3DVarEnd(vdm_D3DVar* var)
{
    vsy_Free(var);
}
