#pragma once
// Codes of the output-database API. The numbers are the ones the converter relies on (data
// types, result positions, dimensions, domains); fixtures may write either the name or the
// number.

// The string mode argument of the file operations; only 0 is used.
typedef int SMABasStringMode;

struct odb_Enum
{
    // Data type of a field output.
    enum odb_DataTypeEnum
    {
        BOOLEAN = 0,
        INTEGER = 1,
        SCALAR = 2,
        VECTOR = 3,
        MATRIX = 4,
        TENSOR_3D_FULL = 5,
        TENSOR_3D_PLANAR = 6,
        TENSOR_3D_SURFACE = 7,
        TENSOR_2D_PLANAR = 8,
        TENSOR_2D_SURFACE = 9,
        QUATERNION_3D = 10,
        QUATERNION_2D = 11,
        UNDEFINED_DATATYPE = 12
    };

    // Where the values of a field output sit.
    enum odb_ResultPositionEnum
    {
        UNDEFINED_POSITION = 0,
        NODAL = 1,
        ELEMENT_NODAL = 2,
        INTEGRATION_POINT = 3,
        CENTROID = 4,
        ELEMENT_FACE = 5,
        ELEMENT_FACE_INTEGRATION_POINT = 6,
        SURFACE_INTEGRATION_POINT = 7,
        WHOLE_ELEMENT = 8,
        WHOLE_REGION = 9,
        WHOLE_PART_INSTANCE = 10,
        WHOLE_MODEL = 11,
        GENERAL_PARTICLE = 12,
        SURFACE_FACET = 13,
        SURFACE_NODAL = 14,
        NUM_OUTPUT_POSITION = 15
    };

    // The space an instance is embedded in.
    enum odb_DimensionEnum
    {
        THREE_D = 0,
        TWO_D_PLANAR = 1,
        AXISYMMETRIC = 2,
        UNKNOWN_DIMENSION = 3
    };

    // What the frame values of a step measure.
    enum odb_DomainEnum
    {
        TIME = 0,
        FREQUENCY = 1,
        MODAL = 2
    };

    // Precision of the values of a bulk data block.
    enum odb_PrecisionEnum
    {
        SINGLE_PRECISION = 0,
        DOUBLE_PRECISION = 1
    };

    // Type of a datum coordinate system.
    enum odb_DatumCsysTypeEnum
    {
        CARTESIAN = 1,
        CYLINDRICAL = 2,
        SPHERICAL = 3
    };

    // Face of an element that a face value or a surface refers to. Fixtures give the number,
    // which is passed on as it stands: every int is a value of the type.
    enum odb_ElementFaceEnum : int
    {
        FACE_UNKNOWN = 0
    };
};

// Invariants a field output offers.
enum odb_InvariantEnum
{
    MAGNITUDE = 0,
    MISES = 1,
    TRESCA = 2,
    PRESS = 3,
    INV3 = 4,
    MAX_PRINCIPAL = 5,
    MID_PRINCIPAL = 6,
    MIN_PRINCIPAL = 7,
    MAX_INPLANE_PRINCIPAL = 8,
    MIN_INPLANE_PRINCIPAL = 9,
    OUTOFPLANE_PRINCIPAL = 10
};
