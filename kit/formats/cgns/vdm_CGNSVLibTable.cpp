// The CGNS library's constant tables: element types, boundary-condition types, point-set
// types, the zone types that names stand for, the result types of field names and the node
// labels of the CGNS standard as the CGNS library of version 3.4 knows them.
#include <cstring>

#include "kit/formats/cgns/vdm_CGNSVLib.h"
#include "kit/formats/cgns/vdm_CGNSVLibInternal.h"

namespace {

// CGNS type, kit shape, maxi, maxj, maxk, node-order variant, nodes.
const vdm_CGNSVLibElemRow ElemRows[VDM_CGNSVLIB_NUMELEMROWS] = {
    {2, 0, 1, 0, 0, 0, 1},    // NODE
    {3, 1, 0, 0, 0, 0, 2},    // BAR_2
    {4, 1, 3, 0, 0, 1, 3},    // BAR_3
    {5, 2, 0, 0, 0, 0, 3},    // TRI_3
    {6, 2, 3, 0, 0, 1, 6},    // TRI_6
    {7, 3, 0, 0, 0, 0, 4},    // QUAD_4
    {8, 3, 3, 0, 0, 1, 8},    // QUAD_8
    {9, 3, 3, 3, 0, 2, 9},    // QUAD_9
    {10, 4, 0, 0, 0, 0, 4},   // TETRA_4
    {11, 4, 3, 0, 0, 1, 10},  // TETRA_10
    {12, 5, 0, 0, 0, 0, 5},   // PYRA_5
    {21, 5, 3, 0, 0, 0, 13},  // PYRA_13
    {13, 5, 3, 3, 3, 1, 14},  // PYRA_14
    {14, 6, 0, 0, 0, 0, 6},   // PENTA_6
    {15, 6, 3, 0, 0, 1, 15},  // PENTA_15
    {16, 6, 3, 3, 3, 2, 18},  // PENTA_18
    {17, 7, 0, 0, 0, 0, 8},   // HEXA_8
    {18, 7, 3, 0, 0, 1, 20},  // HEXA_20
    {19, 7, 3, 3, 3, 2, 27},  // HEXA_27
    {20, -2, 0, 0, 0, 0, 0},  // MIXED
    {22, 8, 0, 0, 0, 0, 0},   // NGON_n
    {23, 9, 0, 0, 0, 0, 0},   // NFACE_n
};

// The highest CGNS element type (HEXA_125); types above NFACE_n up to it are the higher-order
// elements of the library's own enumeration.
constexpr int kHighestType = 56;

const vdm_CGNSVLibBCRow BCRows[VDM_CGNSVLIB_NUMBCROWS] = {
    {0, "BCTypeNull", 2, {2, 0}},
    {1, "BCTypeUserDefined", 14, {18, 8, 11, 12, 15, 37, 38, 39, 40, 41, 42, 43, 44, 45}},
    {2, "BCAxisymmetricWedge", 1, {17}},
    {3, "BCDegenerateLine", 1, {19}},
    {4, "BCDegeneratePoint", 1, {35}},
    {5, "BCDirichlet", 1, {20}},
    {6, "BCExtrapolate", 1, {36}},
    {7, "BCFarfield", 2, {21, 9}},
    {8, "BCGeneral", 1, {23}},
    {9, "BCInflow", 4, {10, 4, 13, 46}},
    {10, "BCInflowSubsonic", 1, {24}},
    {11, "BCInflowSupersonic", 1, {26}},
    {12, "BCNeumann", 1, {22}},
    {13, "BCOutflow", 3, {16, 5, 47}},
    {14, "BCOutflowSubsonic", 1, {25}},
    {15, "BCOutflowSupersonic", 1, {27}},
    {16, "BCSymmetryPlane", 1, {7}},
    {17, "BCSymmetryPolar", 1, {29}},
    {18, "BCTunnelInflow", 1, {28}},
    {19, "BCTunnelOutflow", 1, {30}},
    {20, "BCWall", 4, {3, 6, 1, 14}},
    {21, "BCWallInviscid", 1, {34}},
    {22, "BCWallViscous", 1, {31}},
    {23, "BCWallViscousHeatFlux", 1, {32}},
    {24, "BCWallViscousIsothermal", 1, {33}},
};

const vdm_CGNSVLibBCRow BCDefault = {-1, "BCTypeUnknown", 1, {0}};

struct PointSetRow
{
    int type;
    const char* name;
};
const PointSetRow PointSetRows[] = {
    {2, "PointList"}, {4, "PointRange"}, {3, "PointListDonor"}, {5, "PointRangeDonor"}, {7, "ElementList"},
    {6, "ElementRange"},
};

struct ZoneNameRow
{
    const char* text;
    int zonetype;
};
const ZoneNameRow ZoneNameRows[] = {
    {"wall", 3},   {"far-field", 9},      {"symmetry", 7}, {"pressure-outlet", 5},
    {"outlet", 16}, {"pressure-inlet", 4}, {"inlet", 10},   {"velocity-inlet", 10},
};


// Result type, number of qualifiers, qualifier, second qualifier, two zero words, name text,
// field name, written with underscores.
const vdm_CGNSVLibFieldRow FieldRows[VDM_CGNSVLIB_NUMFIELDROWS] = {
    {15, 0, -1, -1, 0, 0, "", "Temperature", 0},
    {15, 1, 40, -1, 0, 0, "", "TemperatureStagnation", 0},
    {13, 0, -1, -1, 0, 0, "", "Entropy", 0},
    {88, 0, -1, -1, 0, 0, "", "Enthalpy", 0},
    {88, 1, 40, -1, 0, 0, "", "EnthalpyStagnation", 0},
    {100, 1, 40, -1, 0, 0, "", "EnergyStagnation", 0},
    {100, 1, 81, -1, 0, 0, "", "EnergyInternal", 0},
    {153, 0, -1, -1, 0, 0, "", "SkinFriction", 0},
    {168, 0, -1, -1, 0, 0, "", "TurbulentDistance", 0},
    {85, 0, -1, -1, 0, 0, "", "TurbulentEnergyKinetic", 0},
    {35, 1, 39, -1, 0, 0, "", "ReynoldsStress", 0},
    {86, 0, -1, -1, 0, 0, "", "TurbulentDissipationRate", 0},
    {159, 0, -1, -1, 0, 0, "", "ViscosityEddy", 0},
    {167, 0, -1, -1, 0, 0, "", "Prandtl", 0},
    {19, 0, -1, -1, 0, 0, "", "Pressure", 0},
    {71, 0, -1, -1, 0, 0, "", "CoefPressure", 0},
    {19, 1, 40, -1, 0, 0, "", "PressureStagnation", 0},
    {46, 1, 40, -1, 0, 0, "", "EnergyStagnationDensity", 0},
    {19, 1, 84, -1, 0, 0, "", "PressureDynamic", 0},
    {8, 0, -1, -1, 0, 0, "", "Density", 0},
    {4, 0, -1, -1, 0, 0, "", "Velocity", 0},
    {33, 0, -1, -1, 0, 0, "", "Momentum", 0},
    {154, 0, -1, -1, 0, 0, "", "Vorticity", 0},
    {97, 0, -1, -1, 0, 0, "", "EnergyKinetic", 0},
    {89, 0, -1, -1, 0, 0, "", "SpecificHeatVolume", 0},
    {11, 0, -1, -1, 0, 0, "", "Mach", 0},
    {12, 0, -1, -1, 0, 0, "", "StreamFunction", 0},
    {19, 1, 29, -1, 0, 0, "", "Total_Pressure", 1},
    {15, 1, 29, -1, 0, 0, "", "Total_Temperature", 1},
    {85, 0, -1, -1, 0, 0, "", "Turbulence_Kinetic_Energy", 1},
    {86, 0, -1, -1, 0, 0, "", "Turbulence_Eddy_Dissipation", 1},
    {159, 0, -1, -1, 0, 0, "", "Eddy_Viscosity", 1},
    {11, 0, -1, -1, 0, 0, "", "Mach_Number", 1},
    {4, 0, -1, -1, 0, 0, "", "VEL", 0},
    {19, 0, -1, -1, 0, 0, "", "PRES", 0},
    {123, 0, -1, -1, 0, 0, "", "YPLS", 0},
};

// Every node label the CGNS library of version 3.4 reads or writes, in byte order: a node of
// another label in a file of a later version is of a type that version defined after.
const char* const KnownLabels[VDM_CGNSVLIB_NUMLABELS] = {
    "\"int\"", "\"int[1+...+IndexDimension]\"", "\"int[IndexDimension]\"", "AdditionalExponents_t",
    "AdditionalFamilyName_t", "AdditionalUnits_t", "ArbitraryGridMotion_t", "AreaType_t", "Area_t",
    "AverageInterfaceType_t", "AverageInterface_t", "Axisymmetry_t", "BCDataSet_t", "BCData_t", "BCProperty_t",
    "BC_t", "BaseIterativeData_t", "CGNSBase_t", "CGNSLibraryVersion_t", "ChemicalKineticsModel_t",
    "ConvergenceHistory_t", "DataArray_t", "DataClass_t", "DataConversion_t", "Descriptor_t",
    "DimensionalExponents_t", "DimensionalUnits_t", "DiscreteData_t", "EMConductivityModel_t",
    "EMElectricFieldModel_t", "EMMagneticFieldModel_t", "Elements_t", "FamilyBCDataSet_t", "FamilyBC_t",
    "FamilyName_t", "Family_t", "FlowEquationSet_t", "FlowSolution_t", "GasModel_t", "GeometryEntity_t",
    "GeometryFile_t", "GeometryFormat_t", "GeometryReference_t", "GoverningEquations_t", "Gravity_t",
    "GridConnectivity1to1_t", "GridConnectivityProperty_t", "GridConnectivityType_t", "GridConnectivity_t",
    "GridCoordinates_t", "GridLocation_t", "IndexArray_t", "IndexRange_t", "IntegralData_t", "Model_t", "Ordinal_t",
    "OversetHoles_t", "Periodic_t", "ReferenceState_t", "RigidGridMotion_t", "Rind_t", "RotatingCoordinates_t",
    "SimulationType_t", "StructuredDonor_t", "ThermalConductivityModel_t", "ThermalRelaxationModel_t",
    "TurbulenceClosureModel_t", "TurbulenceClosure_t", "TurbulenceModel_t", "UnstructuredDonor_t",
    "UserDefinedData_t", "ViscosityModel_t", "WallFunctionType_t", "WallFunction_t", "ZoneBC_t",
    "ZoneGridConnectivity_t", "ZoneIterativeData_t", "ZoneSubRegion_t", "ZoneType_t", "Zone_t",
};

} // namespace

const vdm_CGNSVLibElemRow* vdm_CGNSVLibElemRowOf(int type)
{
    for (const vdm_CGNSVLibElemRow& row : ElemRows)
        if (row.type == type)
            return &row;
    return nullptr;
}

const vdm_CGNSVLibElemRow* vdm_CGNSVLibElemRowAt(int index)
{
    return index >= 0 && index < VDM_CGNSVLIB_NUMELEMROWS ? &ElemRows[index] : nullptr;
}

const vdm_CGNSVLibBCRow* vdm_CGNSVLibBCRowOf(int bctype)
{
    return bctype >= 0 && bctype < VDM_CGNSVLIB_NUMBCROWS ? &BCRows[bctype] : &BCDefault;
}

const char* vdm_CGNSVLibPointSetName(int type)
{
    for (const PointSetRow& row : PointSetRows)
        if (row.type == type)
            return row.name;
    return nullptr;
}

int vdm_CGNSVLib_ZoneTypeFromName(const char* name)
{
    if (!name)
        return 0;
    for (const ZoneNameRow& row : ZoneNameRows)
        if (std::strstr(name, row.text))
            return row.zonetype;
    return 0;
}

const vdm_CGNSVLibElemRow* vdm_CGNSVLib_ElemType(int type, float version, vdm_CGNSVLibElemRow* polygon)
{
    // Files before 3.0 give polygons in mixed sections as NGON_n plus their node count.
    // From 3.0 the types above NFACE_n up to the highest one are higher-order elements with
    // node counts of their own: read as polygons they would misplace every node after them.
    const bool before3 = version < 2.9995f;
    if ((before3 && type > 22) || (!before3 && type > kHighestType)) {
        *polygon = vdm_CGNSVLibElemRow{type, 8, type - 22, 0, 0, 0, type - 22};
        return polygon;
    }
    if (!before3 && type > 23)
        return nullptr;
    return vdm_CGNSVLibElemRowOf(type);
}

const vdm_CGNSVLibFieldRow* vdm_CGNSVLibFieldRowOf(const char* name)
{
    if (!name)
        return nullptr;
    for (const vdm_CGNSVLibFieldRow& row : FieldRows)
        if (std::strcmp(row.name, name) == 0)
            return &row;
    return nullptr;
}

const vdm_CGNSVLibFieldRow* vdm_CGNSVLibFieldRowAt(int index)
{
    return index >= 0 && index < VDM_CGNSVLIB_NUMFIELDROWS ? &FieldRows[index] : nullptr;
}

bool vdm_CGNSVLib_LabelKnown(const char* label)
{
    if (!label)
        return false;
    for (const char* known : KnownLabels)
        if (std::strcmp(known, label) == 0)
            return true;
    return false;
}

const char* vdm_CGNSVLib_LabelAt(int index)
{
    return index >= 0 && index < VDM_CGNSVLIB_NUMLABELS ? KnownLabels[index] : nullptr;
}
