// Loading the global property: its four value streams, each published as a count followed
// by that many values ("GLOB.FLAG.T", "GLOB.INT.T", "GLOB.T" with the count stored as a
// real, and the optional text words "GLOB.HOL.T").
#include <cmath>

#include "kit/datasets/vdm_Library.h"
#include "kit/system/vsy_Error.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/manager/vdm_LManInternal.h"
#include "kit/model/objects/vis_GProp.h"

namespace {

const char* const kName = "vdm_LManLoadGProp";

using Data = vdm_LManHeld;

// The count at the start of a stream, or -1 (reported) when the stream does not hold it
// and the values it announces.
std::int64_t Count(const Data& ds, bool real, int* ierr)
{
    if (!vdm_LMan_Span(&ds, 0, 1, kName, ierr))
        return -1;
    std::int64_t count = 0;
    if (real) {
        const double v = ds.doubles()[0] + 0.5;
        count = v >= 0.0 && v < 9.0e18 ? static_cast<std::int64_t>(v) : -1;
    } else {
        count = ds.ints()[0];
    }
    if (!vdm_LMan_Span(&ds, 1, count, kName, ierr))
        return -1;
    return count;
}

} // namespace

void vdm_LManLoadGProp(vdm_DataFun* datafun, vdm_Library* library, vis_GProp* gprop, int index)
{
    int* ierr = &gprop->ierr;
    if (index < 0)
        return;
    // The three counted streams are read together; without one of them nothing is loaded.
    if (vdm_LMan_Find(library, "GLOB.FLAG.T") < 0 || vdm_LMan_Find(library, "GLOB.INT.T") < 0)
        return;
    Data reals, flags, ints, text;
    vdm_LMan_Inq(library, index, &reals);
    if (!vdm_LMan_Read(datafun, &reals, 1 << 4, kName, "ptr_glob", ierr) ||
        vdm_LMan_FindRead(datafun, library, "GLOB.FLAG.T", VDM_LMAN_INTS, kName, "ptr_glob", &flags, ierr) < 0 ||
        vdm_LMan_FindRead(datafun, library, "GLOB.INT.T", VDM_LMAN_INTS, kName, "ptr_glob", &ints, ierr) < 0 ||
        vdm_LMan_FindRead(datafun, library, "GLOB.HOL.T", VDM_LMAN_TEXT, kName, "ptr_glob", &text, ierr) < 0)
        return;
    const std::int64_t nflags = Count(flags, false, ierr);
    const std::int64_t nints = nflags < 0 ? -1 : Count(ints, false, ierr);
    const std::int64_t nreals = nints < 0 ? -1 : Count(reals, true, ierr);
    const std::int64_t nwords = nreals < 0 || text.index < 0 ? 0 : Count(text, false, ierr);
    if (nreals < 0 || nwords < 0)
        return;
    vis_GPropStreamLoad(gprop, 0, nflags, flags.ints() + 1);
    vis_GPropStreamLoad(gprop, 1, nints, ints.ints() + 1);
    vis_GPropStreamLoad(gprop, 2, nreals, reals.doubles() + 1);
    if (text.index >= 0)
        vis_GPropStreamLoad(gprop, 3, nwords, text.ints() + 1);
}
