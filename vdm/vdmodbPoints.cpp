// Small services of the open: section-point layouts of section categories, integration-point
// counts from the "IVOL" output, element face codes and coordinate systems from datum systems.
#include <cmath>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/system/vsy_Error.h"
#include "platform/odbapi/odbApi.h"
#include "vdm/vdmodbState.h"

namespace {

// Layer position codes of section points.
enum { kMiddle = 1, kNumbered = 4, kBottom = 7, kTop = 8, kLowerMiddle = 9, kUpperMiddle = 10 };

// Returns the single int that a layout entry holds for a layer position code and a number, as
// packed by vis_LayPosPack; it starts at 0 before the call fills it.
int Packed(int code, int number)
{
    int packed = 0;
    vis_LayPosPack(code, number, &packed);
    return packed;
}

bool Has(const char* text, const char* part)
{
    return std::strstr(text, part) != nullptr;
}

// The integer after "Layer = " (0 without digits; large values stop growing).
int LayerNumber(const char* text)
{
    // Callers must first check that text contains "Layer = ". strstr would otherwise give null and
    // the pointer arithmetic would read from it.
    const char* p = std::strstr(text, "Layer = ") + std::strlen("Layer = ");
    while (*p == ' ')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        // Digits stop adding once the value reaches 0x7fffffff, so the 64-bit value can overshoot
        // by at most one digit step. The clamp below then caps it: "Layer = 99999999999" gives
        // 2147483647, and with a leading '-' it gives -2147483647.
        if (value < 0x7fffffff)
            value = value * 10 + (*p - '0');
        ++p;
    }
    if (value > 0x7fffffff)
        value = 0x7fffffff;
    return static_cast<int>(negative ? -value : value);
}

// ODB face number (1..6) to kit face number, by kit shape.
const int kFaceMap[8][6] = {
    {0, 0, 0, 0, 0, 0}, // point
    {0, 0, 0, 0, 0, 0}, // line
    {1, 2, 3, 0, 0, 0}, // triangle
    {1, 2, 3, 4, 0, 0}, // quadrilateral
    {1, 2, 4, 3, 0, 0}, // tetrahedron
    {0, 0, 0, 0, 0, 0}, // pyramid
    {1, 2, 3, 5, 4, 0}, // wedge
    {1, 2, 3, 6, 4, 5}  // hexahedron
};

} // namespace

// Builds a layout array with entries[0] = n and entries[1..n] as packed position codes. It
// registers the array under the next layout id and the category's name, and writes that id to
// *layout only after both registrations succeed. It returns 0 or the failure code.
int vdm_odb_AddSectionPoints(vdm_ABALib* lib, const odb_SectionCategory& category, int* layout)
{
    vdm_odbState* st = vdm_odb_State(lib);
    *layout = 0;
    const odb_SequenceSectionPoint& points = category.sectionPoints();
    const int n = points.size();
    if (n <= 0)
        return 0;
    // The size is widened to 64 bits so that n + 1 cannot overflow int.
    int* entries = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(n) + 1, sizeof(int)));
    if (!entries)
        return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Section points");
    entries[0] = n;
    const int id = ++st->numlayouts;
    // entries is filled only after it has been kept, so the stored layout carries the writes
    // below.
    const int kept = vdm_odb_Keep(st->layouts, id, entries, vsy_Free);
    // The name is inserted before either registration result is checked. Both failures are
    // reported the same way.
    vsy_IntDictInsert(st->categories, category.name().cStr(), id);
    if (kept)
        return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Section points");
    if (vsy_ObjectError(st->categories))
        return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Section points");
    *layout = id;

    // With the option set, each point carries its position 1..n. Without it, the number is 1, or
    // the layer number parsed from a description.
    const bool numbered = (lib->options & VDM_ODB_OPT_SECTIONPOINTS) != 0;
    for (int i = 1; i <= n; ++i)
        entries[i] = Packed(kNumbered, numbered ? i : 1);
    // The descriptions are parsed only when the first one names "SNEG". Otherwise every entry
    // stays numbered, e.g. n = 3 gives (4,1) three times, or (4,1),(4,2),(4,3) with the option.
    if (!Has(points[0].description().cStr(), "SNEG"))
        return 0;
    for (int i = 1; i <= n; ++i) {
        const odb_String description = points[i - 1].description();
        const char* text = description.cStr();
        if (Has(text, "Layer = ")) {
            const int code = Has(text, "SNEG") ? kBottom : Has(text, "SPOS") ? kTop : kNumbered;
            entries[i] = Packed(code, numbered ? i : LayerNumber(text));
            continue;
        }
        // The first description with no layer, when n is 2, 3 or 5, rewrites every entry with the
        // fixed sequence and ends the call. For example, n = 3 gives (7,1),(1,1),(8,1), or
        // (7,1),(1,2),(8,3) when numbered.
        if (n == 2 || n == 3 || n == 5) {
            // Through-thickness points of a homogeneous shell: bottom, (middles,) top.
            static const int codes2[] = {kBottom, kTop};
            static const int codes3[] = {kBottom, kMiddle, kTop};
            static const int codes5[] = {kBottom, kLowerMiddle, kMiddle, kUpperMiddle, kTop};
            const int* codes = n == 2 ? codes2 : n == 3 ? codes3 : codes5;
            for (int k = 1; k <= n; ++k)
                entries[k] = Packed(codes[k - 1], numbered || k == 1 ? k : 1);
            return 0;
        }
        const int code = Has(text, "SNEG") ? kBottom : Has(text, "SPOS") ? kTop : Has(text, "Mid") ? kMiddle : kNumbered;
        entries[i] = Packed(code, numbered ? i : 1);
    }
    return 0;
}

// Visits the "IVOL" blocks at integration points in every frame of every step. It raises each
// element's integration-point count to the largest point number seen. It returns 1 when any such
// block had point numbers, even if no count changed.
int vdm_odb_CountIntPoints(vdm_ABALib* lib, odb_Odb& odb)
{
    vdm_odbState* st = vdm_odb_State(lib);
    int found = 0;
    cow_BtreeIterator<odb_String, odb_Step> steps(odb.steps());
    for (steps.First(); !steps.isDone(); steps.Next()) {
        const odb_SequenceFrame& frames = steps.value().frames();
        for (int f = 0; f < frames.size(); ++f) {
            const odb_FieldOutput& ivol = frames.get(f).fieldOutputs().get(odb_String("IVOL"));
            const odb_SequenceFieldBulkData& blocks = ivol.bulkDataBlocks();
            for (int b = 0; b < blocks.size(); ++b) {
                const odb_FieldBulkData& block = blocks[b];
                const int* points = block.integrationPoints();
                if (block.position() != odb_Enum::INTEGRATION_POINT || !points)
                    continue;
                found = 1;
                const int elements = block.numberOfElements();
                const int* labels = block.elementLabels();
                // A block without elements, or with values that its elements do not share out
                // evenly, names no element's values.
                if (elements <= 0 || !labels || block.length() % elements != 0)
                    continue;
                // The values of an element run contiguously. For example, a length of 16 over 2
                // elements gives 8 per element, and element k's label is taken at its run's first
                // value, k * 8.
                const int perElement = block.length() / elements;
                const vdm_odbPart* part = vdm_odb_PartByName(st, block.instance().name().cStr());
                if (!part)
                    continue;
                for (int k = 0; k < elements; ++k) {
                    const std::int64_t first = static_cast<std::int64_t>(k) * perElement;
                    // Parts are numbered from 1, so the part index is shifted. g <= 0 means that
                    // label has no element in that part.
                    const int g = vdm_odb_ElemIndex(st, part->index + 1, labels[first]);
                    if (g <= 0)
                        continue;
                    int count = 0;
                    vis_ConnectNumEIP(lib->connect, g, &count);
                    const int before = count;
                    // The count only grows, and it is written back only when it changed.
                    for (int j = 0; j < perElement; ++j) {
                        if (points[first + j] > count)
                            count = points[first + j];
                    }
                    if (count != before)
                        vis_ConnectSetNumEIP(lib->connect, g, count);
                }
            }
        }
    }
    return found;
}

// Out-of-range shapes or faces map to 0, as do the point, line and pyramid rows. For example,
// hexahedron face 4 maps to kit face 6, and wedge face 4 maps to 5.
int vdm_odb_FaceMap(int shape, int number)
{
    if (shape < 0 || shape > 7 || number < 1 || number > 6)
        return 0;
    return kFaceMap[shape][number - 1];
}

void vdm_odb_FaceCode(vdm_ABALib* lib, int code, int element, int* number, int* kind)
{
    int shape = -1, maxi = 0, maxj = 0, maxk = 0;
    vis_ConnectTopology(lib->connect, element, &shape, &maxi, &maxj, &maxk);
    // For codes 11..16, code 14 gives face 4. That face is 2-D for a two-dimensional model or a
    // line, and 3-D otherwise. Codes 101..104 are edges, and 1001..1003 give face 1. Any other
    // code leaves *kind unchanged.
    if (code >= 11 && code <= 16) {
        *number = code - 10;
        *kind = (lib->twodform != 0 || shape == VIS_SHAPE_LINE) ? 2 : 3;
    } else if (code >= 101 && code <= 104) {
        *number = code - 100;
        *kind = 2;
    } else if (code >= 1001 && code <= 1003) {
        *number = 1;
        *kind = (shape == VIS_SHAPE_TRI || shape == VIS_SHAPE_QUAD) ? 3 : 2;
    } else {
        *number = 0;
    }
}

void vdm_odb_AddCoordSys(vdm_ABALib* lib, const odb_DatumCsys& csys, int axis, float angle)
{
    vdm_odbState* st = vdm_odb_State(lib);
    // Converts degrees to radians, so 90 gives about 1.5708.
    const float x = static_cast<float>(angle * 3.14159265358979323846 / 180.0);
    float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // A zero angle keeps the identity. An axis outside 0..2 leaves a zero rotation vector.
    if (x != 0.0f) {
        double v[3] = {0.0, 0.0, 0.0};
        if (axis >= 0 && axis <= 2)
            v[axis] = x;
        double m[9];
        vsy_RotVecToMat(v, m);
        for (int k = 0; k < 9; ++k)
            rotation[k] = static_cast<float>(m[k]);
    }
    vis_CoordSys* cs = vis_CoordSysBegin();
    if (!cs) {
        vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Coordinate system");
        return;
    }
    const int type = csys.type();
    // Only types 1..3 are passed to vis_CoordSysDef; other types keep the system's initial form.
    if (type >= 1 && type <= 3)
        vis_CoordSysDef(cs, type);
    const float* rows[3] = {csys.xAxis(), csys.yAxis(), csys.zAxis()};
    float axes[9];
    // Row r of axes is the rotation's row r times the matrix whose rows are the datum axes. The
    // identity therefore keeps the datum axes unchanged.
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k)
            axes[3 * r + k] = rotation[3 * r] * rows[0][k] + rotation[3 * r + 1] * rows[1][k] +
                              rotation[3 * r + 2] * rows[2][k];
    }
    vis_CoordSysSetOriginVectors(cs, csys.origin(), axes);
    const int id = ++st->numsystems;
    vis_CoordSysSetId(cs, id);
    // The kept system is ended through vis_CoordSysEnd when the table releases it.
    if (vdm_odb_Keep(st->systems, id, cs, [](void* p) { vis_CoordSysEnd(static_cast<vis_CoordSys*>(p)); }))
        vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Coordinate system");
}
