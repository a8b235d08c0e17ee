// The library manager object: creation, parameters and the attached interface object. The
// loaders live in vdm_LManModel.cpp, vdm_LManState.cpp and vdm_LManGProp.cpp.
#include "kit/manager/vdm_LMan.h"

#include "kit/system/vsy_Error.h"

namespace {

// Accepts the types 0 .. 19 except 4 and 10, so every accepted type indexes a used slot of
// param[20]; both the setter and the getter rely on it.
bool KnownType(int type) { return type >= 0 && type <= 19 && type != 4 && type != 10; }

} // namespace

vdm_LMan* vdm_LManBegin()
{
    vdm_LMan* lman = static_cast<vdm_LMan*>(vsy_Malloc(sizeof(vdm_LMan)));
    // A failed allocation reaches the constructor as null, which reports SYS_ERROR_MEMORY
    // "Creation Failure", so the caller gets null back.
    vdm_LMan_Construct(lman);
    return lman;
}

void vdm_LMan_Construct(vdm_LMan* lman)
{
    if (!lman) {
        vsy_ErrorReport("LMan", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    lman->ierr = SYS_ERROR_NONE;
    lman->datafun = nullptr;
    // Every slot is cleared first, including the unused 4 and 10; then seven parameter types
    // default to 1.
    for (int& p : lman->param)
        p = 0;
    lman->param[LMAN_NODATA] = 1;
    lman->param[LMAN_LOADCASES] = 1;
    lman->param[LMAN_RESTCASES] = 1;
    lman->param[LMAN_ELEMDATA] = 1;
    lman->param[LMAN_SETS] = 1;
    lman->param[LMAN_CASEGROUPS] = 1;
    lman->param[LMAN_STATEGROUPS] = 1;
}

void vdm_LMan_Destruct(vdm_LMan* lman)
{
    // Only the flag is reset: the interface object is attached, not owned, and is left alone.
    if (lman)
        lman->ierr = SYS_ERROR_NONE;
}

void vdm_LManEnd(vdm_LMan* lman)
{
    if (!lman)
        return;
    vdm_LMan_Destruct(lman);
    vsy_FreeObject(lman);
}

void vdm_LManSetObject(vdm_LMan* lman, int objecttype, void* object)
{
    if (objecttype != VDM_LMAN_DATAFUN) {
        lman->ierr = SYS_ERROR_OBJECTTYPE;
        vsy_ErrorReportf("vdm_LManSetObject", SYS_ERROR_OBJECTTYPE, "objecttype= %d", objecttype);
        return;
    }
    lman->datafun = static_cast<vdm_DataFun*>(object);
}

void vdm_LManSetParami(vdm_LMan* lman, int type, int iparam)
{
    if (!KnownType(type)) {
        lman->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_LManSetParami", SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    // A rejected precision leaves the stored value unchanged.
    if ((type == LMAN_STATEPRECISION || type == LMAN_SAVESTATEPRECISION) && iparam != 0 && iparam != 2 &&
        iparam != 4) {
        lman->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_LManSetParami", SYS_ERROR_ENUM, "iparam= %d", iparam);
        return;
    }
    lman->param[type] = iparam;
}

void vdm_LManGetParami(vdm_LMan* lman, int type, int* iparam)
{
    *iparam = KnownType(type) ? lman->param[type] : 0;
}
