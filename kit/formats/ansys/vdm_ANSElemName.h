#pragma once
// The element routine's name (such as "SOLID185") as an element's associations 31 and 32
// ("ELEM.TYPE.HOL.E"): its first and its second four characters, shared by the ANSYS readers.
struct vis_Connect;

void vdm_ANSLib_SetElemName(vis_Connect* connect, int index, int routine);
