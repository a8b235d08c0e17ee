/*
 * Fetches the routine's name into a zeroed nine-byte buffer and stores its first eight bytes, as
 * two ints, in associations 31 and 32, so short names end in zero bytes.
 */
#include "kit/formats/ansys/vdm_ANSElemName.h"

#include <cstring>

#include "kit/model/connect/vis_Connect.h"
#include "kit/writers/ansys/vis_ANSElem.h"

void vdm_ANSLib_SetElemName(vis_Connect* connect, int index, int routine)
{
    char name[9] = {};
    vis_ANSElemName(routine, name);
    int halves[2];
    std::memcpy(halves, name, 8);
    vis_ConnectSetElemAssoc(connect, 31, index, halves[0]);
    vis_ConnectSetElemAssoc(connect, 32, index, halves[1]);
}
