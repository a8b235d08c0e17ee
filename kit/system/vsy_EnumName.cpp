/*
 * Maps an enumeration class number and a value index to a constant display name. Each class is a
 * static array of texts wrapped in an EnumClass record, which carries the array, the value its
 * first entry stands for and its length. kClasses holds these records in class order, so the class
 * number indexes it directly. vsy_EnumName checks the class against the table's length and answers
 * class 20 with the version text whatever the index. For every other class it subtracts the
 * record's first value and bounds-checks the result before reading the name.
 */
#include "kit/system/vsy_EnumName.h"

#include <cstddef>

namespace {

// An entry's position in its array is the value it names, so inserting or reordering entries
// changes the name of every later value.
const char* const kClass0[] = {
    "Black", "MagentaRed", "Magenta", "BlueMagenta", "Blue", "CyanBlue", "Cyan", "GreenCyan",
    "Green", "YellowGreen", "Yellow", "Orange", "Red", "DarkGray", "LightGray", "White"
};
const char* const kClass1[] = {
    "Right", "Left", "Bottom", "Top", "Center", "BottomRight", "TopRight", "BottomLeft",
    "TopLeft"
};
const char* const kClass2[] = {
    "Off", "On"
};
const char* const kClass3[] = {
    "X", "Y", "Z"
};
const char* const kClass4[] = {
    "Solid", "Dashdash", "Dotdot", "Dotdash", "Cylinder"
};
// Its 16 entries line up index for index with the four-character forms of kClass25, so a change
// here needs the matching change there.
const char* const kClass5[] = {
    "None", "Node", "Edge", "Face", "Element", "Point", "Line", "Surface", "Volume",
    "CoordSys", "DofTag", "Equation", "Integration Point", "Particle", "Mode", "Panel"
};
const char* const kClass6[] = {
    "Triangle", "Square", "Diamond", "Hourglass", "Cross", "Circle", "Dot", "Point", "Dash",
    "Sphere", "Cube", "Tetrahedron", "Octahedron", "Point2", "Point4"
};
const char* const kClass7[] = {
    "EFormat", "FFormat", "IFormat", "GFormat", "XFormat"
};
const char* const kClass8[] = {
    "Log", "Linear", "Round", "Cover"
};
const char* const kClass10[] = {
    "Default", "Watch", "Hand", "Crosshair", "Translation", "Rotation", "Zoom"
};
// Index for index the long forms of kClass18's 16 short names; the two arrays must keep the same
// order.
const char* const kClass11[] = {
    "Undefined element", "Solid element", "Shell element", "Membrane element", "Beam element",
    "Truss element", "Infinite element", "Gap element", "Joint element",
    "Spring and dashpot element", "Rigid element", "Constraint element", "Plot element",
    "Concentrated mass", "Interface element", "Superelement"
};
const char* const kClass12[] = {
    "0.", ".1", ".2", ".3", ".4", ".5", ".6", ".7", ".8", ".9", "1."
};
const char* const kClass13[] = {
    "Point", "Line", "Triangle", "Quadrilateral", "Tetrahedron", "Pyramid", "Pentahedron",
    "Hexahedron", "Polygon", "Polyhedron"
};
const char* const kClass14[] = {
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"
};
const char* const kClass15[] = {
    "1", "2", "3", "4", "6", "8"
};
// A one-entry class: index 0 gives "On" and any other index gives null; kClass17 is the same for
// "Off".
const char* const kClass16[] = {
    "On"
};
const char* const kClass17[] = {
    "Off"
};
const char* const kClass18[] = {
    "Undef", "Solid", "Shell", "Mem", "Beam", "Truss", "Infin", "Gap", "Joint", "ConElas",
    "Rigid", "MPC", "Plot", "ConMass", "Inter", "Super"
};
// Registered with first = 1 in kClasses, so value 1 names "Tx" and value 15 names "LagM"; value 0
// has no name.
const char* const kClass19[] = {
    "Tx", "Ty", "Tz", "Rx", "Ry", "Rz", "Temp", "Volt", "Warp", "Pres", "Vx", "Vy", "Vz",
    "Elem", "LagM"
};
const char* const kClass21[] = {
    "No", "Yes"
};
const char* const kClass22[] = {
    "solid", "fluid"
};
const char* const kClass23[] = {
    "none", "contact", "interior", "wall", "pressure-inlet", "pressure-outlet", "surf",
    "symmetry", "periodic-shadow", "pressure-farfield", "velocity-inlet", "periodic", "fan",
    "massflow-inlet", "interface", "parent", "outflow", "axis", "user-defined",
    "degenerate-line", "dirichlet", "farfield", "neumann", "general", "inflow-subsonic",
    "outflow-subsonic", "inflow-supersonic", "outflow-supersonic", "tunnel-inflow",
    "symmetry-polar", "tunnel-outflow", "wall-viscous", "wall-viscous-heatflux",
    "wall-viscous-isothermal", "wall-inviscid", "degenerate-point", "extrapolate",
    "surf-environment", "stagnation", "pressure", "baffle", "free-stream", "gasket",
    "cohesive", "patch", "opening", "inlet", "outlet"
};
const char* const kClass24[] = {
    "featype", "matlid", "propid", "partid", "csysid", "colorid", "iblank", "spcflags",
    "exttype", "crefid", "userid", "featech", "feaspec", "cmatid", "cmatflag", "miscid",
    "miscid1", "miscid2", "miscid3", "miscid4", "miscid5", "miscid6", "miscid7", "miscid8",
    "qualflag", "featwod", "endatopo", "endbtopo", "endacon", "endbcon", "orientindex",
    "extnamea", "extnameb", "geovert", "geoedge", "geoface", "geobody", "intern0", "intern1",
    "intern2", "intern3", "pinflags", "domain", "seid", "symmid"
};
// Every name is padded to four characters, which is why some end in a blank.
const char* const kClass25[] = {
    "None", "Node", "Edge", "Face", "Elem", "Pnt ", "Line", "Surf", "Vol ", "CSys", "DoF ",
    "Equ ", "IntP", "Part", "Mode", "Panl"
};

// One class's table: value v names names[v - first] for first <= v < first + count.
struct EnumClass
{
    const char* const* names;
    int first; // index of names[0]
    // Number of texts in names, taken from the array's type by Of.
    int count;
};

// N is deduced from the array itself, so count can never drift from the list of names; first
// defaults to 0 for classes that start at value 0.
template <std::size_t N>
constexpr EnumClass Of(const char* const (&names)[N], int first = 0)
{
    return {names, first, static_cast<int>(N)};
}

// Indexed by class; class 9 shares class 1's names, class 20 is the version text.
const EnumClass kClasses[] = {
    Of(kClass0),  Of(kClass1),  Of(kClass2),  Of(kClass3),  Of(kClass4),     Of(kClass5),
    Of(kClass6),  Of(kClass7),  Of(kClass8),  Of(kClass1),  Of(kClass10),    Of(kClass11),
    Of(kClass12), Of(kClass13), Of(kClass14), Of(kClass15), Of(kClass16),    Of(kClass17),
    Of(kClass18), Of(kClass19, 1), {nullptr, 0, 0}, Of(kClass21), Of(kClass22), Of(kClass23),
    Of(kClass24), Of(kClass25),
};

// Returned for class 20 whatever the index; that class's kClasses record is empty.
const char kVersion[] = "4.4.7";

} // namespace

const char* vsy_EnumName(int enumClass, int index)
{
    // The table has 26 records (classes 0..25), so any class number outside that range gives null
    // before anything is read.
    if (enumClass < 0 || enumClass >= static_cast<int>(sizeof(kClasses) / sizeof(kClasses[0])))
        return nullptr;
    // Must come before the lookup: class 20's record is {nullptr, 0, 0}, whose count of 0 would
    // make every index fail the range check below.
    if (enumClass == 20)
        return kVersion;
    const EnumClass& c = kClasses[enumClass];
    // Callers pass codes they read from files too: an index outside the table has no name
    // rather than reading past it.
    if (index < c.first || index - c.first >= c.count)
        return nullptr;
    // Example: class 19 with index 1 reads names[0] = "Tx". Index 16 gives 16 - 1 = 15, which is
    // not below count 15, so it returns null above. Index 0 is below first and also gives null.
    return c.names[index - c.first];
}
