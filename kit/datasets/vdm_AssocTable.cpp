// The association table of nodes and elements: for each association type 0 .. 44 the
// node and element dataset names and the descriptions written with them (the spellings are
// those stored files carry).
#include "kit/datasets/vdm_LibraryDef.h"

namespace {

// One row per association type, indexed by the type; a null field means the table holds nothing
// for that side. Rows 24 to 30 have names but no node description, and rows 31, 32 and 37 to 40
// are entirely null.
struct AssocRow
{
    // Node dataset name, e.g. "NID.N" for type 10.
    const char* nodeName;
    // Description written with the node dataset. It is null for types 24 to 30, even though those
    // types have a node name.
    const char* nodeDesc;
    // Element dataset name. It differs from the node name beyond the suffix for types 0, 4, 8, 10
    // to 14 and 25, e.g. "EID.E" against "NID.N" for type 10.
    const char* elemName;
    // Description written with the element dataset. Among the listed rows it is present exactly
    // where the element name is.
    const char* elemDesc;
};

// type: node dataset, node description, element dataset, element description
const AssocRow AssocRows[VDM_ASSOC_MAX] = {
    {"NODE.TYPE.N", "Node Type", "ELEM.TYPE.E", "Element Type"}, // 0
    {"MID.N", "Node Material Identifier", "MID.E", "Element Material Identifier"}, // 1
    {"PID.N", "Node Property Identifier", "PID.E", "Element Property Identifier"}, // 2
    {"PARTID.N", "Node Part Identifier", "PARTID.E", "Element Part Identifier"}, // 3
    {"DOF.CID.N", "Node Dof Coordinate System Idenfifier", "ERS.CID.E", "Element Coordinate System Idenfifier"}, // 4
    {"COLORID.N", "Node Color Identifier", "COLORID.E", "Element Color Identifier"}, // 5
    {"IBLANK.N", "Node IBlanking", "IBLANK.E", "Element IBlanking"}, // 6
    {"SPCFLAGS.N", "Node SPC Flags", "SPCFLAGS.E", "Element SPC Flags"}, // 7
    {"NODE.TYPE.EXT.N", "Node External Type", "ELEM.TYPE.EXT.E", "Element External Type"}, // 8
    {"CREFID.N", "Node Location Local Reference System Identifier", "CREFID.E", "Element Location Local Reference System Identifier"}, // 9
    {"NID.N", "Node User Identifier", "EID.E", "Element User Identifier"}, // 10
    {"NODE.TECH.N", "Node Technology", "ELEM.TECH.E", "Element Technology"}, // 11
    {"NODE.SPEC.N", "Node Special Type", "ELEM.SPEC.E", "Element Special Type"}, // 12
    {"NODE.CMATID.N", "Node Material Coordinate System Identifier", "EMT.CID.E", "Element Material Coordinate System Identifier"}, // 13
    {"NODE.CMATFLAG.N", "Node Material Coordinate System Flag", "EMT.FLAG.E", "Element Material Coordinate System Flag"}, // 14
    {"MISCID0.N", "Node Miscellaneous Identifier 0", "MISCID0.E", "Element Miscellaneous Identifier 0"}, // 15
    {"MISCID1.N", "Node Miscellaneous Identifier 1", "MISCID1.E", "Element Miscellaneous Identifier 1"}, // 16
    {"MISCID2.N", "Node Miscellaneous Identifier 2", "MISCID2.E", "Element Miscellaneous Identifier 2"}, // 17
    {"MISCID3.N", "Node Miscellaneous Identifier 3", "MISCID3.E", "Element Miscellaneous Identifier 3"}, // 18
    {"MISCID4.N", "Node Miscellaneous Identifier 4", "MISCID4.E", "Element Miscellaneous Identifier 4"}, // 19
    {"MISCID5.N", "Node Miscellaneous Identifier 5", "MISCID5.E", "Element Miscellaneous Identifier 5"}, // 20
    {"MISCID6.N", "Node Miscellaneous Identifier 6", "MISCID6.E", "Element Miscellaneous Identifier 6"}, // 21
    {"MISCID7.N", "Node Miscellaneous Identifier 7", "MISCID7.E", "Element Miscellaneous Identifier 7"}, // 22
    {"MISCID8.N", "Node Miscellaneous Identifier 8", "MISCID8.E", "Element Miscellaneous Identifier 8"}, // 23
    {"QUALFLAG.N", nullptr, "QUALFLAG.E", "Element Quality Flag"}, // 24
    {"NODE.TWOD.N", nullptr, "ELEM.TWOD.E", "Element 2D Type"}, // 25
    {"ENDA.TOPO.N", nullptr, "ENDA.TOPO.E", "Element End A Topology"}, // 26
    {"ENDB.TOPO.N", nullptr, "ENDB.TOPO.E", "Element End B Topology"}, // 27
    {"ENDA.CON.N", nullptr, "ENDA.CON.E", "Element End A Connection"}, // 28
    {"ENDB.CON.N", nullptr, "ENDB.CON.E", "Element End B Connection"}, // 29
    {"ORIENT.N", nullptr, "ORIENT.E", "Element Orientation Node Identifier"}, // 30
    {nullptr, nullptr, nullptr, nullptr}, // 31
    {nullptr, nullptr, nullptr, nullptr}, // 32
    {"GEOVERT.N", "Node Geometry Vertex", "GEOVERT.E", "Element Geometry Vertex"}, // 33
    {"GEOEDGE.N", "Node Geometry Edge", "GEOEDGE.E", "Element Geometry Edge"}, // 34
    {"GEOFACE.N", "Node Geometry Face", "GEOFACE.E", "Element Geometry Face"}, // 35
    {"GEOBODY.N", "Node Geometry Body", "GEOBODY.E", "Element Geometry Body"}, // 36
    {nullptr, nullptr, nullptr, nullptr}, // 37
    {nullptr, nullptr, nullptr, nullptr}, // 38
    {nullptr, nullptr, nullptr, nullptr}, // 39
    {nullptr, nullptr, nullptr, nullptr}, // 40
    {"PINFLAGS.N", "Node Pin Flags", "PINFLAGS.E", "Element Pin Flags"}, // 41
    {"DOMAIN.N", "Node Domain", "DOMAIN.E", "Element Domain"}, // 42
    {"SEID.N", "Node Superelemet Identifier", "SEID.E", "Element Superelement Identifier"}, // 43
    {"SYMMID.N", "Node Symmetry Group Identifier", "SYMMID.E", "Element Symmetry Group Identifier"}, // 44
};

// Bounds the type by VDM_ASSOC_MAX, the array's row count, so a negative type or one past the last
// row yields null without indexing the array.
bool InTable(int type)
{
    return type >= 0 && type < VDM_ASSOC_MAX;
}

} // namespace

// Returns string literals with static storage, which callers must neither free nor change.
// Example: type 3 gives "PARTID.N", while type 31 and type -1 both give null.
const char* vdm_AssocNodeName(int type)
{
    return InTable(type) ? AssocRows[type].nodeName : nullptr;
}

// Type 24 gives null here although vdm_AssocNodeName(24) gives "QUALFLAG.N", so a null description
// does not mean the type is unused.
const char* vdm_AssocNodeDesc(int type)
{
    return InTable(type) ? AssocRows[type].nodeDesc : nullptr;
}

// Example: type 13 gives "EMT.CID.E" while its node name is "NODE.CMATID.N".
const char* vdm_AssocElemName(int type)
{
    return InTable(type) ? AssocRows[type].elemName : nullptr;
}

// Null for types 31, 32 and 37 to 40 and for out-of-range types, the same cases in which
// vdm_AssocElemName gives null.
const char* vdm_AssocElemDesc(int type)
{
    return InTable(type) ? AssocRows[type].elemDesc : nullptr;
}
