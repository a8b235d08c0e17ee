#include "kit/formats/abaqus/results/vdm_ABALibOdb.h"

#include "kit/system/vsy_Clock.h"
#include "kit/system/vsy_Error.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"

namespace {

// Process-wide, like the kit's error handler: the installed bridge, how often open and
// upgrade used the API, and the control word in force right after its initialisation.
vdm_ABALibOdbBridge g_bridge = {};
bool g_installed = false;
int g_uses = 0;
int g_apiWord = 0;

bool Complete(const vdm_ABALibOdbBridge& b)
{
    return b.initializeAPI && b.openGuarded && b.close && b.readDatasetGuarded && b.writeModelGuarded &&
           b.writeStateGuarded && b.upgrade;
}

bool Missing(vdm_ABALib* lib, const char* name, const char* fileName)
{
    if (g_installed)
        return false;
    lib->ierr = SYS_ERROR_OPERATION;
    vsy_ErrorReportf(name, SYS_ERROR_OPERATION, "Output database bridge not available, filename= %s",
                     fileName ? fileName : "");
    return true;
}

// Open and upgrade: the first use initialises the API and keeps the word it leaves; the
// call itself runs under the word then in force; the caller's word comes back.
template <typename Call> void FirstUse(Call call)
{
    int caller = 0;
    vsy_FPControlGet(&caller);
    if (g_uses == 0) {
        g_bridge.initializeAPI();
        vsy_FPControlGet(&g_apiWord);
    }
    ++g_uses;
    call();
    vsy_FPControlSet(caller);
}

// Every later call runs under the kept word.
template <typename Call> void Guarded(Call call)
{
    if (!g_installed)
        return;
    int caller = 0;
    vsy_FPControlGet(&caller);
    vsy_FPControlSet(g_apiWord);
    call();
    vsy_FPControlSet(caller);
}

} // namespace

void vdm_ABALibSetOdbBridge(const vdm_ABALibOdbBridge* bridge)
{
    if (!bridge) {
        g_bridge = vdm_ABALibOdbBridge{};
        g_installed = false;
        return;
    }
    if (!Complete(*bridge))
        return;
    g_bridge = *bridge;
    g_installed = true;
}

int vdm_ABALibHasOdbBridge()
{
    return g_installed ? 1 : 0;
}

int vdm_ABALibOdbUses()
{
    return g_uses;
}

void vdm_ABALib_OdbOpen(vdm_ABALib* lib, const char* name, const char* fileName, int status)
{
    if (Missing(lib, name, fileName))
        return;
    FirstUse([&] { g_bridge.openGuarded(lib, fileName, status); });
}

void vdm_ABALib_OdbUpgrade(vdm_ABALib* lib, const char* name, const char* oldName, const char* newName)
{
    if (Missing(lib, name, oldName))
        return;
    FirstUse([&] { g_bridge.upgrade(lib, oldName, newName); });
}

void vdm_ABALib_OdbClose(vdm_ABALib* lib)
{
    Guarded([&] { g_bridge.close(lib); });
}

void vdm_ABALib_OdbRead(vdm_ABALib* lib, int index, void* data, int ncols, const int* cols, std::int64_t* count)
{
    Guarded([&] { g_bridge.readDatasetGuarded(lib, index, data, ncols, cols, count); });
}

void vdm_ABALib_OdbWriteModel(vdm_ABALib* lib, vis_Model* model)
{
    Guarded([&] { g_bridge.writeModelGuarded(lib, model); });
}

void vdm_ABALib_OdbWriteState(vdm_ABALib* lib, vis_State* state, vis_RProp* rprop)
{
    Guarded([&] { g_bridge.writeStateGuarded(lib, state, rprop); });
}
