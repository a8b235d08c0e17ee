/*
 * Lookups into the constant element-type table. Each one guards the type with
 * WqIsValidElementType, so a type outside 0..22 yields null, 0, false or the "Unknown" name
 * instead of a read past the table. Face lookups also bound the face index by the type's face
 * count.
 */
#include "LibUnstructGrid/base/WqElementType.h"

const WqFEMElementTypeInfo* WqGetElementTypeInfo(int type)
{
    return WqIsValidElementType(type) ? &WqFEMElementTypeTable[type] : nullptr;
}

WqString WqGetElementTypeName(int type)
{
    if (!WqIsValidElementType(type))
        type = WQFEM_ELEM_UNKNOWN;
    // An out-of-range type falls back to the WQFEM_ELEM_UNKNOWN record's name.
    return WqString(WqFEMElementTypeTable[type].name);
}

int WqGetElementTypeFromName(const WqString& name)
{
    // Exact, case-sensitive comparison of the units with the (ASCII) table names; a
    // null string equals no name.
    if (name.IsNull())
        return WQFEM_ELEM_UNKNOWN;
    const wchar_t* text = name.GetPtr();
    for (int t = 0; t < WQFEM_ELEM_TYPE_COUNT; ++t) {
        const char* n = WqFEMElementTypeTable[t].name;
        int i = 0;
        // Each wide unit is compared with a table byte widened through unsigned char, stopping at
        // the name's end or the first mismatch. A match also requires the text to end there, so a
        // name that is only a prefix of the text is rejected. The first match in table order wins.
        while (n[i] != 0 && text[i] == static_cast<wchar_t>(static_cast<unsigned char>(n[i])))
            ++i;
        if (n[i] == 0 && text[i] == 0)
            return t;
    }
    return WQFEM_ELEM_UNKNOWN;
}

int WqGetElementNodeCount(int type)
{
    return WqIsValidElementType(type) ? WqFEMElementTypeTable[type].nodeCount : 0;
}

int WqGetElementFaceCount(int type)
{
    return WqIsValidElementType(type) ? WqFEMElementTypeTable[type].faceCount : 0;
}

bool WqIsVolumeElementType(int type)
{
    return WqIsValidElementType(type) && WqFEMElementTypeTable[type].volume != 0;
}

const WqFEMFaceRecord* WqGetElementFace(int type, int face)
{
    if (!WqIsValidElementType(type))
        return nullptr;
    const WqFEMElementTypeInfo& info = WqFEMElementTypeTable[type];
    // A type whose faces pointer is null yields null for every face index.
    if (face < 0 || face >= info.faceCount || !info.faces)
        return nullptr;
    return &info.faces[face];
}

int WqGetElementFaceNodeCount(int type, int face)
{
    const WqFEMFaceRecord* f = WqGetElementFace(type, face);
    return f ? f->nodeCount : 0;
}

const unsigned char* WqGetElementFaceNodes(int type, int face)
{
    const WqFEMFaceRecord* f = WqGetElementFace(type, face);
    return f ? f->nodes : nullptr;
}
