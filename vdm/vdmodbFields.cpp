// The field-output kinds of the dataset read: node, element, element-node, integration-point,
// rotation-angle, face, edge and element-status values of one frame, fetched from the database
// at read time and written in kit entity and component order (vdmodbValues.h).
//
// Every entity owns a run of slots: a whole read takes an element's start from the offset table
// (vdm_odbReadDataset prepares it) and a node's from its position; a column read packs the runs
// of the selected entities in the order the read meets them. Nothing is written for an entity
// without a run, nor outside the run of the entity it belongs to, nor beyond the buffer.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/formats/abaqus/vdm_ABAVar.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/elements/results/vdm_DatasetName.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/system/vsy_Error.h"
#include "platform/odbapi/odbApi.h"
#include "platform/odbapi/odbLocalSystem.h"
#include "vdm/vdmodbFields.h"
#include "vdm/vdmodbResults.h"
#include "vdm/vdmodbState.h"
#include "vdm/vdmodbValues.h"

namespace {

// The routine name given in error reports from this read.
const char* const kRead = "vdm_ABALibReadDataset";
// Divisor of packed section-translation values. The remainder is an element's number of sections.
const int kPackedNumber = 16777216;

// Element position index 0 centroid, 1 integration point, 2 element nodal.
const odb_Enum::odb_ResultPositionEnum kPositions[3] = {odb_Enum::CENTROID, odb_Enum::INTEGRATION_POINT,
                                                        odb_Enum::ELEMENT_NODAL};

// The source arrays of a block: by precision, and by complex mode the data, the data with
// their conjugates, or the conjugates alone; rotation kinds take the local systems.
struct Source
{
    // In a present source exactly one of f and d is set, pointing into the block's arrays. After
    // TurnToGlobal they point into own and ownConjugates instead.
    const float* f = nullptr;
    const float* fc = nullptr;
    const double* d = nullptr;
    const double* dc = nullptr;
    std::vector<double> own, ownConjugates; // values turned into the global system
    // A turned copy holds whole values: 3 components for a vector, 6 (11, 22, 33, 12, 13, 23)
    // for a tensor, whatever the block's width; 0 and -1 while the block's own width and tensor
    // class hold.
    int turnedWidth = 0;
    int turnedClass = -1;
    // Conjugate arrays alone do not make a source present.
    bool present() const { return f || d; }
    // After turning, the width is 3 or 6 and the class is 3 for vectors or 0 for tensors, whatever
    // the block says.
    int Width(const odb_FieldBulkData& block) const { return turnedWidth > 0 ? turnedWidth : block.width(); }
    int TensorClass(int blockClass) const { return turnedClass >= 0 ? turnedClass : blockClass; }
};

// Rotation kinds read only the local-system array, and only when the orientation width is 4 or 2;
// otherwise the source stays empty. Other kinds choose float or double by block precision. Modes
// other than 0, 1 and RealImaginary read conjugates alone. RealImaginary reads data plus
// conjugates. conjugateRead false always reads plain data.
Source Arrays(const odb_FieldBulkData& block, int complexMode, bool rotations, bool conjugateRead = true)
{
    Source s;
    const bool dbl = block.precision() != 0;
    if (rotations) {
        if (block.orientationWidth() == 4 || block.orientationWidth() == 2) {
            if (dbl)
                s.d = block.localCoordSystemDouble();
            else
                s.f = block.localCoordSystem();
        }
        return s;
    }
    const bool conjOnly = conjugateRead && complexMode != 0 && complexMode != 1 &&
                          complexMode != VDM_ODB_COMPLEX_REALIMAGINARY;
    if (dbl) {
        s.d = conjOnly ? block.conjugateDataDouble() : block.dataDouble();
        if (complexMode == VDM_ODB_COMPLEX_REALIMAGINARY && conjugateRead)
            s.dc = block.conjugateDataDouble();
    } else {
        s.f = conjOnly ? block.conjugateData() : block.data();
        if (complexMode == VDM_ODB_COMPLEX_REALIMAGINARY && conjugateRead)
            s.fc = block.conjugateData();
    }
    return s;
}

// Wraps vdm_odb_TensorClass for use in expressions.
int TensorClassOf(int type)
{
    int c = 0;
    vdm_odb_TensorClass(type, &c);
    return c;
}

// Section kind of an output name: 1 section forces or strains, 2 moments or curvatures.
int SectionKind(const char* name, bool withStrains)
{
    // With withStrains false, as for faces, edges and status, only SF and SM count.
    if (std::strcmp(name, "SF") == 0 || (withStrains && std::strcmp(name, "SE") == 0))
        return 1;
    if (std::strcmp(name, "SM") == 0 || (withStrains && std::strcmp(name, "SK") == 0))
        return 2;
    return 0;
}

// The state of one dataset read. The buffer is fb or db by the precision option, with cap slots.
// In a column read (ncols > 0), count[c - 1] is the start of column c's run and must be negative
// until first met, and count[ncols] is the next free slot.
struct Read
{
    vdm_ABALib* lib;
    vdm_odbState* st;
    vdm_ABAVar* var;
    vdm_Dataset* dataset;
    int kind;
    int rows;
    int reals;       // slots per entity or sub-entity (twice the rows for complex data types)
    int complexMode;
    bool undefined;  // the undefined-values mode of this read
    float* fb;
    double* db;
    std::int64_t cap; // slots of the buffer
    int ncols;
    std::int64_t* count;
    vis_IdTran* link;     // "Link.Index" translation, or null
    vis_IdTran* selected; // column read: the selected entities
    vis_IdTran* sections; // "Link.Section" translation, or null
    vis_Group* sectgroup; // its flagged section points
    bool turn;            // values given in local systems are turned into the global system
    char base[VDM_ABAVAR_NAMELEN];

    bool whole() const { return ncols == 0; }

    // The undefined marker is every bit set, a NaN pattern. It is tested by its bits because NaN
    // never compares equal.
    bool IsUndef(std::int64_t slot) const
    {
        if (db) {
            std::uint64_t bits;
            std::memcpy(&bits, db + slot, sizeof bits);
            return bits == ~std::uint64_t{0};
        }
        std::uint32_t bits;
        std::memcpy(&bits, fb + slot, sizeof bits);
        return bits == 0xFFFFFFFFu;
    }
    void Zero(std::int64_t slot) const
    {
        if (db)
            db[slot] = 0.0;
        else
            fb[slot] = 0.0f;
    }
    void Set(std::int64_t slot, double v) const
    {
        if (db)
            db[slot] = v;
        else
            fb[slot] = static_cast<float>(v);
    }
    double Get(std::int64_t slot) const { return db ? db[slot] : static_cast<double>(fb[slot]); }
    // The run's slots that hold the undefined marker become 0.
    void Reset(std::int64_t offset, std::int64_t run) const
    {
        for (std::int64_t s = offset; s < offset + run; ++s) {
            if (IsUndef(s))
                Zero(s);
        }
    }
    // Example: cap 100 and offset 96 with run 6 do not fit.
    bool Fits(std::int64_t offset, std::int64_t run) const { return offset >= 0 && run >= 0 && offset + run <= cap; }

    // The start of an entity's run: from the whole read's start (-1 none), or the column's
    // packed run; -1 when the entity has no run.
    std::int64_t Run(int entity, std::int64_t wholeOffset, std::int64_t run) const
    {
        // A whole read places runs where the caller says and turns undefined markers there into 0.
        // A column read places an entity's run at the next free slot the first time the entity is
        // met and zeroes it. Example: 2 columns with 6 slots each get 0 and 6, and count[2]
        // becomes 12.
        if (whole()) {
            if (!Fits(wholeOffset, run))
                return -1;
            if (undefined)
                Reset(wholeOffset, run);
            return wholeOffset;
        }
        int column = 0;
        // Without a selection the column stays 0, so no entity has a run.
        if (selected)
            vis_IdTranIndex(selected, entity, &column);
        if (column < 1 || column > ncols)
            return -1;
        // A reference, so the first placement is stored in count for later blocks and names.
        std::int64_t& offset = count[column - 1];
        if (offset >= 0)
            return Fits(offset, run) ? offset : -1;
        const std::int64_t next = count[ncols];
        if (!Fits(next, run))
            return -1;
        for (std::int64_t s = next; s < next + run; ++s)
            Zero(s);
        offset = next;
        count[ncols] = next + run;
        return next;
    }

    // Start of an element in a whole read (doubled in mode RealImaginary); -1 when none.
    std::int64_t ElemOffset(int element) const
    {
        // Without a link the element number is its index. The index must lie within the offsets
        // table and have a non-negative offset. Example: offset 30 becomes 60 under RealImaginary.
        int index = element;
        if (link)
            vis_IdTranIndex(link, element, &index);
        if (index < 1 || !st->offsets)
            return -1;
        int last = 0;
        vis_IdTranCount(st->offsets, 0, &last);
        if (index > last)
            return -1;
        int offset = -1;
        vis_IdTranGetId(st->offsets, index, &offset);
        if (offset < 0)
            return -1;
        return complexMode == VDM_ODB_COMPLEX_REALIMAGINARY ? 2 * static_cast<std::int64_t>(offset) : offset;
    }

    // Position of a node in the dataset (its number, or its index in the link); 0 none.
    int NodePosition(int node) const
    {
        // Without a link, numbers 1 to numnodes are positions. With one, an unknown node gets
        // index 0.
        if (!link)
            return node >= 1 && node <= lib->numnodes ? node : 0;
        int index = 0;
        vis_IdTranIndex(link, node, &index);
        return index;
    }

    // Number of sections of an element's run and the section index of a block's section
    // point (0: the dataset has no slot for it).
    void Section(int element, int point, int* number, int* index) const
    {
        *number = 1;
        *index = 1;
        // Only records whose i5 is -4, and that have both a section translation and its group,
        // hold more than one section.
        if (var->i5 != -4 || !sections || !sectgroup)
            return;
        int packed = 0;
        vis_IdTranGetId(sections, element, &packed);
        *number = packed % kPackedNumber;
        if (*number < 1)
            *number = 1;
        int n = 0, maxno = 0;
        vis_GroupNumEntFlag(sectgroup, element, &n, &maxno);
        int k = 0;
        // The index counts the flagged section points up to the block's point. Example: flags at
        // 1, 3 and 5 give point 5 index 3, while a point before the first flagged one gives 0.
        for (int s = 1; s <= maxno && s <= point; ++s) {
            int flag = 0;
            vis_GroupGetEntFlag(sectgroup, element, s, &flag);
            if (flag)
                ++k;
        }
        *index = k;
    }
};

// All components of a value equal the most negative finite number of their precision.
bool AllUndefined(const Source& s, std::int64_t start, int width)
{
    // Compares with the most negative finite value of the source's precision. A width of 0 is
    // never undefined.
    for (int i = 0; i < width; ++i) {
        if (s.d ? s.d[start + i] != -1.7976931348623157e308 : s.f[start + i] != -3.4028235e38f)
            return false;
    }
    return width > 0;
}

// A block's values given in local systems, turned into the global system as the direct route
// turns them (odbLocalSystem.h): vectors of 2 or 3 components and symmetric tensors of 3
// (XX, YY, XY), 4 (XX, YY, ZZ, XY) or 6 (XX, YY, ZZ, XY, XZ, YZ), the engineering shears of
// the strains "E", "LE" and "PE" halved before and doubled after. A system that is not turned
// about z gives a planar value parts out of its plane, so the turned copy holds whole values
// (3 vector components; the 6 tensor components XX, YY, ZZ, XY, XZ, YZ) and replaces the
// source arrays. Values every component of which is undefined stay undefined; a block of any
// other kind or without local systems stays as it is.
void TurnToGlobal(const odb_FieldBulkData& block, const char* name, Source& s)
{
    const int type = block.type();
    const int width = block.width();
    const bool vector = type == odb_Enum::VECTOR && (width == 2 || width == 3);
    const bool tensor =
        type >= odb_Enum::TENSOR_3D_FULL && type <= odb_Enum::TENSOR_2D_SURFACE && (width == 3 || width == 4 || width == 6);
    const int ow = block.orientationWidth();
    // Blocks without a local system (orientation width other than 4 or 2), other kinds or an empty
    // source stay untouched.
    if ((!vector && !tensor) || (ow != 4 && ow != 2) || !s.present())
        return;
    const bool dbl = block.precision() != 0;
    const double* qd = dbl ? block.localCoordSystemDouble() : nullptr;
    const float* qf = dbl ? nullptr : block.localCoordSystem();
    const std::int64_t n = block.length();
    if ((!qd && !qf) || n <= 0)
        return;
    const bool engineering =
        std::strcmp(name, "E") == 0 || std::strcmp(name, "LE") == 0 || std::strcmp(name, "PE") == 0;
    // XX, YY, ZZ, XY, XZ, YZ positions of the width's components (-1: not given).
    static const int kSurface[6] = {0, 1, -1, 2, -1, -1}, kPlanar[6] = {0, 1, 2, 3, -1, -1},
                     kFull[6] = {0, 1, 2, 3, 4, 5};
    // Example: width 4 (XX, YY, ZZ, XY) maps to given 0, 1, 2, 3 with XZ and YZ at 0.
    const int* at = width == 3 ? kSurface : width == 4 ? kPlanar : kFull;
    const int whole = vector ? 3 : 6;
    auto turn = [&](const float* f, const double* d, std::vector<double>& out) {
        out.assign(static_cast<std::size_t>(n * whole), 0.0);
        for (std::int64_t v = 0; v < n; ++v) {
            double* c = out.data() + v * whole;
            bool undefined = true;
            // The loop stops at the first defined component, so a value is undefined only when all
            // of its components are.
            for (int i = 0; i < width && undefined; ++i)
                undefined = d ? d[v * width + i] == -1.7976931348623157e308 : f[v * width + i] == -3.4028235e38f;
            if (undefined) {
                std::fill(c, c + whole, d ? -1.7976931348623157e308 : static_cast<double>(-3.4028235e38f));
                continue;
            }
            double given[6] = {0, 0, 0, 0, 0, 0};
            for (int i = 0; i < width; ++i)
                given[i] = d ? d[v * width + i] : static_cast<double>(f[v * width + i]);
            double q[4] = {0, 0, 0, 0};
            for (int i = 0; i < ow; ++i)
                q[i] = qd ? qd[v * ow + i] : static_cast<double>(qf[v * ow + i]);
            double r[3][3];
            // Builds the rotation matrix from the ow quaternion components of this value.
            odb_localSystemMatrix(q, ow, r);
            if (vector) {
                // A 2-component vector gets z = 0 before turning.
                double x[3] = {given[0], given[1], width == 3 ? given[2] : 0.0};
                odb_localVectorToGlobal(r, x);
                for (int i = 0; i < 3; ++i)
                    c[i] = x[i];
                continue;
            }
            double g[6];
            for (int i = 0; i < 6; ++i)
                g[i] = at[i] >= 0 ? given[at[i]] : 0.0;
            // Example: an E shear of 0.02 enters the tensor as 0.01 and leaves doubled again
            // through the division below.
            const double shear = engineering ? 0.5 : 1.0;
            double t[3][3] = {{g[0], shear * g[3], shear * g[4]},
                              {shear * g[3], g[1], shear * g[5]},
                              {shear * g[4], shear * g[5], g[2]}};
            odb_localTensorToGlobal(r, t);
            const double turned[6] = {t[0][0], t[1][1], t[2][2], t[0][1] / shear, t[0][2] / shear, t[1][2] / shear};
            for (int i = 0; i < 6; ++i)
                c[i] = turned[i];
        }
    };
    turn(s.f, s.d, s.own);
    if (s.fc || s.dc)
        turn(s.fc, s.dc, s.ownConjugates);
    // The turned copy is always double, and conjugates are replaced only when they were read.
    s.d = s.own.data();
    s.f = nullptr;
    s.dc = s.fc || s.dc ? s.ownConjugates.data() : nullptr;
    s.fc = nullptr;
    s.turnedWidth = whole;
    s.turnedClass = vector ? 3 : 0;
}

// The source arrays of a value read, turned into the global system when the read turns them
// (never for section forces and moments, which stay in their sections' systems).
Source Values(const Read& r, const odb_FieldBulkData& block, const char* name, int sectionKind)
{
    // Section forces and moments (sectionKind nonzero) are never turned.
    Source s = Arrays(block, r.complexMode, false);
    if (r.turn && sectionKind == 0)
        TurnToGlobal(block, name, s);
    return s;
}

// The kit element of a block value's label (0 when none).
int KitElem(vdm_odbState* st, int part, int label)
{
    return vdm_odb_ElemIndex(st, part, label);
}

// first is the 1-based component the value starts at within its row set. For non-section values
// the write is dropped when first lies beyond the run, and clipped to the rows. Example: 6 rows,
// first 4 and width 6 write 3 components. Section values need 8 rows from first.
void CopyGeneric(const Read& r, const Source& s, std::int64_t start, int first, int width, std::int64_t offset,
                 int sectionKind, int combine)
{
    float* fb = r.fb ? r.fb + offset : nullptr;
    double* db = r.db ? r.db + offset : nullptr;
    const int rows = r.rows;
    // The first slot and the components written must stay inside the run.
    const int ri = r.complexMode == VDM_ODB_COMPLEX_REALIMAGINARY ? 2 : 1;
    if (sectionKind == 0 && ((first - 1) * ri >= r.reals || first < 1))
        return;
    int w = width;
    if (sectionKind == 0 && first - 1 + w > rows)
        w = rows - (first - 1);
    if (sectionKind != 0 && r.reals - (first - 1) * ri < 8 * ri)
        return;
    // The source's precision picks the copier. The buffer's precision is carried by fb or db.
    if (s.d)
        vdm_odb_CopyValuesD(s.d, s.dc, start, first, rows, w, fb, db, sectionKind, combine, r.complexMode);
    else
        vdm_odb_CopyValuesF(s.f, s.fc, start, first, rows, w, fb, db, sectionKind, combine, r.complexMode);
}

void CopyElem(const Read& r, const Source& s, std::int64_t start, int sectionIndex, std::int64_t base, int sub,
              int tensorClass, int first, int width, int sectionKind)
{
    // Section values need at least 8 rows. Otherwise nothing is written.
    if (sectionKind != 0 && r.rows < 8)
        return;
    if (s.d)
        vdm_odb_CopyElemValuesD(s.d, s.dc, start, r.var->i5, sectionIndex, r.fb, r.db, base, sub, tensorClass, first,
                                r.rows, width, sectionKind, r.complexMode);
    else
        vdm_odb_CopyElemValuesF(s.f, s.fc, start, r.var->i5, sectionIndex, r.fb, r.db, base, sub, tensorClass, first,
                                r.rows, width, sectionKind, r.complexMode);
}

// The rotation angles (degrees) of a local system stored with a value: those of its direction
// cosines (rows the local axes, the transpose of the quaternion's rotation), which the kit's
// transformation takes the angles for, so that the values reach the global system as the
// direct route turns them (a system turned 90 degrees about z gives 0, 0, -90).
void Angles(const Source& s, std::int64_t start, int width, std::int64_t slot, const Read& r)
{
    // Reads width quaternion components of the value at start.
    double q[4];
    for (int i = 0; i < width; ++i)
        q[i] = s.d ? s.d[start + i] : static_cast<double>(s.f[start + i]);
    double m[9], cosines[9];
    vdm_odb_QuatToMatrix(width, q, m);
    // Transposes the quaternion's matrix into direction cosines, with rows as the local axes.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            cosines[3 * i + j] = m[3 * j + i];
    double v[3];
    vsy_RotMatToVec(cosines, v);
    for (int i = 0; i < 3; ++i) {
        // Converts radians to degrees and flushes values within 1e-20 of zero to exactly 0. Three
        // slots are written from slot.
        double a = v[i] * 180.0 / 3.141592653589793;
        if (a >= -1e-20 && a <= 1e-20)
            a = 0.0;
        r.Set(slot + i, a);
    }
}

bool IsRotation(int kind)
{
    return kind == VDM_ODB_KIND_ROTELEM || kind == VDM_ODB_KIND_ROTELEMNODE || kind == VDM_ODB_KIND_ROTINTPOINT;
}

// The field outputs a name's values come from: the whole output, or (column read with
// column sets) its subsets on the selected parts' sets.
template <typename F>
void VisitParts(const Read& r, const odb_FieldOutput& field, int entityType, F&& visit)
{
    // A whole read, an entity type without columns, a selection of the whole model or one without
    // part flags visits the full output. Otherwise only flagged parts with a set are visited, each
    // through its subset, so other parts give no values.
    vdm_odbState* st = vdm_odb_State(r.lib);
    // The selection of an earlier column read stays in the state: a whole read ignores it.
    const vdm_odbColumns* c = r.whole() ? nullptr : vdm_odb_Columns(st, entityType);
    if (!c || c->whole || !c->flags) {
        visit(field);
        return;
    }
    for (int p = 0; p < st->numparts; ++p) {
        if (!c->flags[p] || !c->sets[p])
            continue;
        const odb_FieldOutput subset = field.getSubset(*static_cast<const odb_Set*>(c->sets[p]));
        visit(subset);
    }
}

// ---- Element positions.

void ElementBlocks(Read& r, const odb_FieldOutput& field, const char* name, int position, int first, int sectionKind,
                   int& signedKind)
{
    // perKind 0 gives one run per element, 1 gives a run per element node and 12 a run per
    // integration point, chosen by the dataset kind.
    vdm_ABALib* lib = r.lib;
    vdm_odbState* st = r.st;
    const bool rotations = IsRotation(r.kind);
    const int perKind = r.kind == VDM_ODB_KIND_ELEM || r.kind == VDM_ODB_KIND_ROTELEM ? 0
                        : r.kind == VDM_ODB_KIND_ELEMNODE || r.kind == VDM_ODB_KIND_ROTELEMNODE ? 1
                                                                                                : 12;
    const bool ipCentroid = (lib->options & VDM_ODB_OPT_INTPOINTCENTROID) != 0;
    const odb_SequenceFieldBulkData& blocks = field.bulkDataBlocks();
    std::vector<int> nodes;
    std::vector<char> used;
    for (int b = 0; b < blocks.size(); ++b) {
        const odb_FieldBulkData& block = blocks[b];
        // Nodal blocks never feed element datasets.
        if (block.position() == odb_Enum::NODAL)
            continue;
        const int* labels = block.elementLabels();
        const int length = block.length();
        if (!labels || length <= 0)
            continue;
        int point = 1, shell = 0, beam = 0;
        // A shell block makes signedKind positive and a beam block negative. The value persists
        // into later blocks of the same name, and ReadElements resets it per name.
        vdm_odb_BlockSectionInfo(lib, block, &point, &shell, &beam);
        if (shell)
            signedKind = sectionKind;
        else if (beam)
            signedKind = -sectionKind;
        const Source s = rotations ? Arrays(block, r.complexMode, true) : Values(r, block, name, sectionKind);
        if (!s.present())
            continue;
        const int tensorClass = s.TensorClass(TensorClassOf(block.type()));
        // Rotations read orientation width quaternion components; other values use the turned or
        // block width.
        const int width = rotations ? block.orientationWidth() : s.Width(block);
        const int part = vdm_odb_PartNumber(st, block.instance().name().cStr());
        // An empty instance name marks an assembly-level block, whose nodes come from the
        // assembly's own elements.
        const bool assemblyLevel = block.instance().name().cStr()[0] == '\0';
        const int reals = r.reals;
        if (perKind == 0) {
            for (int v = 0; v < length; ++v) {
                const int e = KitElem(st, part, labels[v]);
                if (e < 1)
                    continue;
                int nsec = 1, sidx = 1;
                r.Section(e, point, &nsec, &sidx);
                if (sidx < 1 || sidx > nsec)
                    continue;
                // An element's run holds nsec sections of reals slots. Example: 3 sections and 6
                // slots give a run of 18, and section 2 writes from off + 6. Angles take 3 slots
                // per section.
                const std::int64_t off = r.Run(e, r.whole() ? r.ElemOffset(e) : -1, static_cast<std::int64_t>(nsec) * reals);
                if (off < 0)
                    continue;
                const std::int64_t start = static_cast<std::int64_t>(v) * width;
                if (rotations)
                    Angles(s, start, width, off + 3LL * (sidx - 1), r);
                else
                    CopyElem(r, s, start, sidx, off + static_cast<std::int64_t>(sidx - 1) * reals, 1, tensorClass,
                             first, width, signedKind);
            }
            continue;
        }
        const int nel = block.numberOfElements();
        // Blocks whose length is not a multiple of their element count are skipped. Each element
        // holds m consecutive values.
        if (nel <= 0 || length % nel != 0)
            continue;
        const int m = length / nel;
        if (perKind == 1) {
            // Centroid values, and integration-point values under the centroid option, are copied
            // to every node of the element.
            const bool oneValue = position == odb_Enum::CENTROID ||
                                  (position == odb_Enum::INTEGRATION_POINT && ipCentroid);
            for (int el = 0; el < nel; ++el) {
                const int v0 = el * m;
                // The element is taken from the label of its first value.
                const int e = KitElem(st, part, labels[v0]);
                if (e < 1)
                    continue;
                int n = 0;
                vis_ConnectElemNum(lib->connect, 1, e, &n);
                if (n < 1)
                    continue;
                int nsec = 1, sidx = 1;
                r.Section(e, point, &nsec, &sidx);
                if (sidx < 1 || sidx > nsec)
                    continue;
                // The run holds n node values per section. Example: 2 sections, 4 nodes and 6
                // slots give 48, with section 2 starting at off + 24.
                const std::int64_t off =
                    r.Run(e, r.whole() ? r.ElemOffset(e) : -1, static_cast<std::int64_t>(nsec) * n * reals);
                if (off < 0)
                    continue;
                if (oneValue) {
                    const std::int64_t start = static_cast<std::int64_t>(v0) * width;
                    for (int k = 1; k <= n; ++k) {
                        if (rotations)
                            Angles(s, start, width, off + 3LL * (sidx - 1) * n + 3LL * (k - 1), r);
                        else
                            CopyElem(r, s, start, sidx, off + static_cast<std::int64_t>(n) * (sidx - 1) * reals, k,
                                     tensorClass, first, width, signedKind);
                    }
                    continue;
                }
                // The kit's connectivity gives slot order. used lets a node listed twice be
                // matched once per occurrence.
                nodes.assign(static_cast<std::size_t>(n), 0);
                vis_ConnectElemNode(lib->connect, e, &n, nodes.data());
                used.assign(static_cast<std::size_t>(n), 0);
                const int* nodeLabels = block.nodeLabels();
                odb_Element assemblyElement;
                int count = 0;
                const int* conn = nullptr;
                odb_SequenceString names;
                if (assemblyLevel) {
                    assemblyElement = static_cast<odb_Odb*>(lib->odb)->rootAssembly().getElementFromLabel(labels[v0]);
                    conn = assemblyElement.connectivity(count);
                    names = assemblyElement.instanceNames();
                }
                for (int j = 0; j < m; ++j) {
                    const int v = v0 + j;
                    int node = 0;
                    if (!assemblyLevel) {
                        if (nodeLabels)
                            node = vdm_odb_NodeIndex(st, part, nodeLabels[v]);
                    } else if (conn && j < count) {
                        const char* inst = j < names.size() ? names[j].cStr() : "";
                        node = vdm_odb_NodeIndex(st, vdm_odb_PartNumber(st, inst), conn[j]);
                    }
                    if (node < 1)
                        continue;
                    // The first unused connectivity position of the node gives its slot, k + 1.
                    int k = 0;
                    while (k < n && (nodes[static_cast<std::size_t>(k)] != node || used[static_cast<std::size_t>(k)]))
                        ++k;
                    if (k == n)
                        continue;
                    used[static_cast<std::size_t>(k)] = 1;
                    // The run holds n node values per section; the element's values are placed by
                    // its own node count.
                    const std::int64_t start = static_cast<std::int64_t>(v) * width;
                    if (rotations)
                        Angles(s, start, width, off + 3LL * k + 3LL * n * (sidx - 1), r);
                    else
                        CopyElem(r, s, start, sidx, off + static_cast<std::int64_t>(n) * (sidx - 1) * reals, k + 1,
                                 tensorClass, first, width, signedKind);
                }
            }
            continue;
        }
        // Integration points: p values per element, in the kit's integration-point order.
        int at = 0;
        // Integration-point values of one element are consecutive, so each step consumes one
        // element's run of equal labels.
        while (at < length) {
            const int e = KitElem(st, part, labels[at]);
            int p = 0;
            if (e >= 1)
                vis_ConnectNumEIP(lib->connect, e, &p);
            if (p < 1)
                p = 1;
            // A block that holds fewer values of the element than its integration points stops at
            // its own values.
            int own = 0;
            // Example: p 4 with labels 10, 10, 10, 11 gives element 10 three values.
            while (at + own < length && own < p && labels[at + own] == labels[at])
                ++own;
            // At least one value is consumed, so the loop always advances, even for unknown
            // elements.
            if (own < 1)
                own = 1;
            if (e >= 1) {
                int nsec = 1, sidx = 1;
                r.Section(e, point, &nsec, &sidx);
                const std::int64_t run = static_cast<std::int64_t>(nsec) * p * reals;
                const std::int64_t off =
                    sidx >= 1 && sidx <= nsec ? r.Run(e, r.whole() ? r.ElemOffset(e) : -1, run) : -1;
                if (off >= 0) {
                    for (int i = 1; i <= own; ++i) {
                        const std::int64_t start = static_cast<std::int64_t>(at + i - 1) * width;
                        if (rotations)
                            Angles(s, start, width, off + 3LL * p * (sidx - 1) + 3LL * (i - 1), r);
                        else
                            CopyElem(r, s, start, sidx, off + static_cast<std::int64_t>(p) * (sidx - 1) * reals, i,
                                     tensorClass, first, width, signedKind);
                    }
                }
            }
            at += own;
        }
    }
}

// The record's range limits which element positions are read, 0 centroid to 2 element nodal, and
// integration-point datasets read only integration-point blocks.
void ReadElements(Read& r, const odb_FieldOutputRepository& outputs)
{
    vdm_ABALib* lib = r.lib;
    const int numnames = r.var->numnames;
    int range[2] = {2, 0};
    vdm_ABAVarGetRange(r.var, &range[0], &range[1]);
    const bool ipDataset = r.kind == VDM_ODB_KIND_INTPOINT || r.kind == VDM_ODB_KIND_ROTINTPOINT;
    const bool skipIp = (lib->options & VDM_ODB_OPT_SKIPINTPOINTS) != 0;
    for (int i = 1; i <= numnames; ++i) {
        char name[VDM_ABAVAR_NAMELEN] = "";
        int first = 1, contributed = 0, combine = 0;
        vdm_ABAVarGetName(r.var, i, name, &first, &contributed, &combine);
        // A name the frame does not hold (the bare keyword of a contact output) gives no values.
        if (!name[0] || !outputs.isMember(odb_String(name)))
            continue;
        const int sectionKind = SectionKind(name, true);
        // Starts at the name's section kind and flips sign when a block shows a shell or beam.
        int signedKind = sectionKind;
        const odb_FieldOutput& field = outputs.get(odb_String(name));
        VisitParts(r, field, 4, [&](const odb_FieldOutput& visited) {
            int present[3] = {0, 0, 0}, needed = 0;
            vdm_odb_ScanPositions(lib, visited, range, present, &needed);
            if (ipDataset) {
                // Integration-point values come from the integration-point blocks only.
                if (!skipIp && range[0] <= 1 && range[1] >= 1 && present[1]) {
                    const odb_FieldOutput subset = visited.getSubset(odb_Enum::INTEGRATION_POINT, false, true);
                    ElementBlocks(r, subset, name, odb_Enum::INTEGRATION_POINT, first, sectionKind, signedKind);
                }
                return;
            }
            // Each present position in the range is read in turn. Integration points are read only
            // when some element has them without the position that replaces them, and only when
            // they are not skipped.
            for (int j = range[0] < 0 ? 0 : range[0]; j <= range[1] && j <= 2; ++j) {
                if (!present[j])
                    continue;
                if (j == 1 && (skipIp || !needed))
                    continue;
                odb_FieldOutput subset;
                // Integration points are read through the subset of the position that replaces
                // them, and reach ElementBlocks as element nodal unless the centroid option holds.
                vdm_odb_PositionSubset(lib, visited, kPositions[j], subset);
                ElementBlocks(r, subset, name, kPositions[j] == odb_Enum::INTEGRATION_POINT && !(lib->options & VDM_ODB_OPT_INTPOINTCENTROID)
                                             ? odb_Enum::ELEMENT_NODAL
                                             : kPositions[j],
                              first, sectionKind, signedKind);
            }
        });
    }
}

// ---- Nodes.

void DisplayBodies(Read& r);

void ReadNodes(Read& r, const odb_FieldOutputRepository& outputs)
{
    vdm_odbState* st = r.st;
    for (int i = 1; i <= r.var->numnames; ++i) {
        char name[VDM_ABAVAR_NAMELEN] = "";
        int first = 1, contributed = 0, combine = 0;
        vdm_ABAVarGetName(r.var, i, name, &first, &contributed, &combine);
        if (!name[0] || !outputs.isMember(odb_String(name)))
            continue;
        const int sectionKind = SectionKind(name, true);
        const odb_FieldOutput& field = outputs.get(odb_String(name));
        VisitParts(r, field, 1, [&](const odb_FieldOutput& visited) {
            const odb_SequenceFieldBulkData& blocks = visited.bulkDataBlocks();
            for (int b = 0; b < blocks.size(); ++b) {
                const odb_FieldBulkData& block = blocks[b];
                if (block.position() != odb_Enum::NODAL)
                    continue;
                const Source s = Values(r, block, name, sectionKind);
                const int* labels = block.nodeLabels();
                if (!s.present() || !labels)
                    continue;
                const int width = s.Width(block);
                const int part = vdm_odb_PartNumber(st, block.instance().name().cStr());
                for (int v = 0; v < block.length(); ++v) {
                    const int node = vdm_odb_NodeIndex(st, part, labels[v]);
                    const int position = node >= 1 ? r.NodePosition(node) : 0;
                    if (position < 1)
                        continue;
                    const std::int64_t start = static_cast<std::int64_t>(v) * width;
                    // In undefined mode with a nonzero combine, values that are entirely undefined
                    // are skipped and leave their slots as they are.
                    if (r.undefined && combine != 0 && AllUndefined(s, start, width))
                        continue;
                    // A whole read places a node at (position − 1) × reals. Example: position 5
                    // with 3 slots starts at 12.
                    const std::int64_t off =
                        r.Run(node, static_cast<std::int64_t>(position - 1) * r.reals, r.reals);
                    if (off < 0)
                        continue;
                    CopyGeneric(r, s, start, first, width, off, sectionKind, combine);
                }
            }
        });
    }
    int id = 0;
    vdm_DatasetGetId(r.dataset, &id);
    // Only dataset id 1 in a whole read moves display bodies, because it needs every reference
    // node's values.
    if (id == 1 && r.whole())
        DisplayBodies(r);
}

// One frame (columns e, m, n) of three points: e along A-B, n normal to the plane through C.
void Frame3(const double* a, const double* b, const double* c, double* frame, double* nlen)
{
    // e runs from A to B, n = e × AC and m = n × e, each normalized unless zero. nlen is n's
    // length before normalizing, so it is 0 for colinear points. The frame is stored with e, m and
    // n as columns of a row-major matrix.
    double e[3], ac[3], n[3], m[3];
    for (int i = 0; i < 3; ++i) {
        e[i] = b[i] - a[i];
        ac[i] = c[i] - a[i];
    }
    vsy_VecCross(e, ac, n);
    vsy_VecCross(n, e, m);
    *nlen = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double* v : {e, m, n}) {
        const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (len != 0.0) {
            for (int i = 0; i < 3; ++i)
                v[i] /= len;
        }
    }
    for (int i = 0; i < 3; ++i) {
        frame[3 * i + 0] = e[i];
        frame[3 * i + 1] = m[i];
        frame[3 * i + 2] = n[i];
    }
}

// Rigid motion of display bodies: their nodes follow the reference nodes.
void DisplayBodies(Read& r)
{
    // Needs at least 3 slots per node for displacements.
    vdm_ABALib* lib = r.lib;
    vdm_odbState* st = r.st;
    const int per = r.reals;
    if (per < 3)
        return;
    for (int p = 0; p < st->numparts; ++p) {
        const vdm_odbPart& part = st->parts[p];
        if (part.displaybody != 1 || part.refnodes[0] < 1)
            continue;
        int refpos[3];
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            refpos[k] = part.refnodes[k] >= 1 ? r.NodePosition(part.refnodes[k]) : 0;
            // A reference node outside the dataset or the buffer skips the part.
            if (part.refnodes[k] >= 1 && (refpos[k] < 1 || !r.Fits(static_cast<std::int64_t>(refpos[k] - 1) * per, per)))
                ok = false;
        }
        if (!ok || refpos[0] < 1)
            continue;
        double u[3][3] = {};
        for (int k = 0; k < 3; ++k) {
            if (refpos[k] < 1)
                continue;
            for (int c = 0; c < 3; ++c)
                u[k][c] = r.Get(static_cast<std::int64_t>(refpos[k] - 1) * per + c);
        }
        double a[3];
        vis_ConnectCoordsdv(lib->connect, 1, &part.refnodes[0], a);
        double rot[9];
        // With fewer than three reference nodes the rotation comes from the rotation vector in
        // slots 3 to 5 of the first, which needs 6 slots. Otherwise it comes from the frames of
        // the reference nodes before and after displacement.
        if (part.refnodes[1] < 1 || part.refnodes[2] < 1) {
            if (per < 6)
                continue;
            double v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = r.Get(static_cast<std::int64_t>(refpos[0] - 1) * per + 3 + c);
            vsy_RotVecToMat(v, rot);
        } else {
            double b[3], c3[3];
            vis_ConnectCoordsdv(lib->connect, 1, &part.refnodes[1], b);
            vis_ConnectCoordsdv(lib->connect, 1, &part.refnodes[2], c3);
            double f0[9], f1[9], len0 = 0, len1 = 0;
            Frame3(a, b, c3, f0, &len0);
            double a1[3], b1[3], c1[3];
            for (int c = 0; c < 3; ++c) {
                a1[c] = a[c] + u[0][c];
                b1[c] = b[c] + u[1][c];
                c1[c] = c3[c] + u[2][c];
            }
            Frame3(a1, b1, c1, f1, &len1);
            if (len1 == 0.0) {
                lib->ierr = SYS_ERROR_COMPUTE;
                vsy_ErrorReport(kRead, SYS_ERROR_COMPUTE, "Colinear reference nodes detected");
                continue;
            }
            // Combines the displaced and original frames through vsy_MatMultTrans into the rigid
            // rotation.
            vsy_MatMultTrans(f1, f0, rot);
        }
        for (int label = 1; label <= part.numnodes; ++label) {
            int local = 0;
            vis_IdTranIndex(part.nodelabels, label, &local);
            if (local < 1)
                continue;
            const int node = part.firstnode + local - 1;
            const int position = r.NodePosition(node);
            if (position < 1)
                continue;
            const std::int64_t off = static_cast<std::int64_t>(position - 1) * per;
            if (!r.Fits(off, per))
                continue;
            double x[3];
            vis_ConnectCoordsdv(lib->connect, 1, &node, x);
            double d[3];
            for (int i = 0; i < 3; ++i)
                d[i] = x[i] - a[i];
            // Every slot of a body node is zeroed before its displacement is set, so slots beyond
            // 3 end as 0.
            for (int s = 0; s < per; ++s)
                r.Zero(off + s);
            for (int i = 0; i < 3; ++i) {
                double value = u[0][i];
                for (int j = 0; j < 3; ++j)
                    value += (rot[3 * i + j] - (i == j ? 1.0 : 0.0)) * d[j];
                r.Set(off + i, value);
            }
        }
    }
}

// ---- Faces, edges and element status.

void ReadFaces(Read& r, const odb_FieldOutputRepository& outputs)
{
    // Faces want entity kind 3 and edges 2, as vdm_odb_FaceCode reports. Values are packed in the
    // order met, without column selection. The read stops once the buffer is full.
    vdm_ABALib* lib = r.lib;
    vdm_odbState* st = r.st;
    const int wanted = r.kind == VDM_ODB_KIND_FACE ? 3 : 2;
    std::int64_t written = 0;
    for (int i = 1; i <= r.var->numnames; ++i) {
        char name[VDM_ABAVAR_NAMELEN] = "";
        int first = 1, contributed = 0, combine = 0;
        vdm_ABAVarGetName(r.var, i, name, &first, &contributed, &combine);
        if (!name[0] || !outputs.isMember(odb_String(name)))
            continue;
        const int sectionKind = SectionKind(name, false);
        const odb_FieldOutput& field = outputs.get(odb_String(name));
        const odb_SequenceFieldBulkData& blocks = field.bulkDataBlocks();
        for (int b = 0; b < blocks.size(); ++b) {
            const odb_FieldBulkData& block = blocks[b];
            if (block.position() != odb_Enum::ELEMENT_FACE)
                continue;
            const Source s = Values(r, block, name, sectionKind);
            const int* labels = block.elementLabels();
            const odb_Enum::odb_ElementFaceEnum* faces = block.faces();
            if (!s.present() || !labels || !faces)
                continue;
            const int width = s.Width(block);
            const int part = vdm_odb_PartNumber(st, block.instance().name().cStr());
            for (int v = 0; v < block.length(); ++v) {
                const int e = KitElem(st, part, labels[v]);
                if (e < 1)
                    continue;
                int number = 0, entkind = 0;
                vdm_odb_FaceCode(lib, static_cast<int>(faces[v]), e, &number, &entkind);
                if (number == 0 || entkind != wanted)
                    continue;
                const std::int64_t start = static_cast<std::int64_t>(v) * width;
                if (r.undefined && combine != 0 && AllUndefined(s, start, width))
                    continue;
                // Example: the third value written with 6 slots starts at 12.
                const std::int64_t off = written * r.reals;
                if (!r.Fits(off, r.reals))
                    return;
                ++written;
                if (r.undefined)
                    r.Reset(off, r.reals);
                CopyGeneric(r, s, start, first, width, off, sectionKind, combine);
            }
        }
    }
}

void ReadStatus(Read& r, const odb_FieldOutputRepository& outputs)
{
    vdm_odbState* st = r.st;
    // Only the dataset named DELETED.E inverts its status values and is never turned.
    const bool deleted = std::strcmp(r.base, "DELETED.E") == 0;
    std::vector<double> inverted;
    std::vector<float> invertedf;
    for (int i = 1; i <= r.var->numnames; ++i) {
        char name[VDM_ABAVAR_NAMELEN] = "";
        int first = 1, contributed = 0, combine = 0;
        vdm_ABAVarGetName(r.var, i, name, &first, &contributed, &combine);
        if (!name[0] || !outputs.isMember(odb_String(name)))
            continue;
        const int sectionKind = SectionKind(name, false);
        const odb_FieldOutput& field = outputs.get(odb_String(name));
        VisitParts(r, field, 4, [&](const odb_FieldOutput& visited) {
            const odb_SequenceFieldBulkData& blocks = visited.bulkDataBlocks();
            for (int b = 0; b < blocks.size(); ++b) {
                const odb_FieldBulkData& block = blocks[b];
                if (block.position() == odb_Enum::NODAL)
                    continue;
                // Status reads plain data in mode 0, never conjugates.
                Source s = Arrays(block, 0, false, false);
                if (!deleted && r.turn && sectionKind == 0)
                    TurnToGlobal(block, name, s);
                const int* labels = block.elementLabels();
                if (!s.present() || !labels)
                    continue;
                const int width = s.Width(block);
                const int length = block.length();
                const std::int64_t values = static_cast<std::int64_t>(length) * width;
                if (deleted) {
                    // The status 0 of a deleted element becomes 1; the database's values stay.
                    if (s.d) {
                        inverted.resize(static_cast<std::size_t>(values));
                        for (std::int64_t k = 0; k < values; ++k)
                            inverted[static_cast<std::size_t>(k)] = s.d[k] == 0.0 ? 1.0 : 0.0;
                        s.d = inverted.data();
                    } else {
                        invertedf.resize(static_cast<std::size_t>(values));
                        for (std::int64_t k = 0; k < values; ++k)
                            invertedf[static_cast<std::size_t>(k)] = s.f[k] == 0.0f ? 1.0f : 0.0f;
                        s.f = invertedf.data();
                    }
                }
                const int part = vdm_odb_PartNumber(st, block.instance().name().cStr());
                for (int v = 0; v < length; ++v) {
                    const int e = KitElem(st, part, labels[v]);
                    if (e < 1)
                        continue;
                    const std::int64_t start = static_cast<std::int64_t>(v) * width;
                    if (combine != 0 && AllUndefined(s, start, width))
                        continue;
                    const std::int64_t off = r.Run(e, r.whole() ? r.ElemOffset(e) : -1, r.reals);
                    if (off < 0)
                        continue;
                    // Status values use tensor class 3, section 1 and sub-entity 1 of the
                    // element's run.
                    CopyElem(r, s, start, 1, off, 1, 3, first, width, sectionKind);
                }
            }
        });
    }
}

} // namespace

void vdm_odb_TensorClass(int type, int* tensorClass)
{
    // Scalars and vectors map to class 3, surface tensors to 1, planar tensors to 2, and every
    // other type to 0.
    switch (type) {
    case odb_Enum::SCALAR:
    case odb_Enum::VECTOR:
        *tensorClass = 3;
        break;
    case odb_Enum::TENSOR_3D_SURFACE:
    case odb_Enum::TENSOR_2D_SURFACE:
        *tensorClass = 1;
        break;
    case odb_Enum::TENSOR_3D_PLANAR:
    case odb_Enum::TENSOR_2D_PLANAR:
        *tensorClass = 2;
        break;
    default:
        *tensorClass = 0;
        break;
    }
}

void vdm_odb_QuatToMatrix(int width, const double* q, double* m)
{
    double r[3][3];
    // Copies the local system's matrix row-major into m.
    odb_localSystemMatrix(q, width, r);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[3 * i + j] = r[i][j];
}

void vdm_odb_BlockSectionInfo(vdm_ABALib* lib, const odb_FieldBulkData& block, int* point, int* shell, int* beam)
{
    vdm_odbState* st = vdm_odb_State(lib);
    // Section point numbers below 1 count as point 1.
    const int number = block.sectionPoint().number();
    *point = number > 0 ? number : 1;
    *shell = 0;
    *beam = 0;
    const int* labels = block.elementLabels();
    if (!labels || block.length() <= 0)
        return;
    // Shell or beam is judged from the first element of the block only, by element family 2 or 4.
    const int e = vdm_odb_ElemIndex(st, vdm_odb_PartNumber(st, block.instance().name().cStr()), labels[0]);
    if (e < 1)
        return;
    int family = 0;
    vis_ConnectElemAssoc(lib->connect, 0, 1, &e, &family);
    *shell = family == 2 ? 1 : 0;
    *beam = family == 4 ? 1 : 0;
}

void vdm_odb_ScanPositions(vdm_ABALib* lib, const odb_FieldOutput& field, const int range[2], int present[3],
                           int* needed)
{
    vdm_odbState* st = vdm_odb_State(lib);
    present[0] = present[1] = present[2] = 0;
    *needed = 0;
    // Sized numelems + 1 because elements are numbered from 1. Bit j marks values at position j.
    std::vector<unsigned char> flags(static_cast<std::size_t>(lib->numelems) + 1, 0);
    for (int j = range[0] < 0 ? 0 : range[0]; j <= range[1] && j <= 2; ++j) {
        if (j == 1 && (lib->options & VDM_ODB_OPT_SKIPINTPOINTS))
            continue;
        const odb_FieldOutput subset = field.getSubset(kPositions[j], false, true);
        const odb_SequenceFieldBulkData& blocks = subset.bulkDataBlocks();
        for (int b = 0; b < blocks.size(); ++b) {
            const odb_FieldBulkData& block = blocks[b];
            const int* labels = block.elementLabels();
            if (block.position() == odb_Enum::NODAL || !labels)
                continue;
            const int part = vdm_odb_PartNumber(st, block.instance().name().cStr());
            for (int v = 0; v < block.length(); ++v) {
                const int e = vdm_odb_ElemIndex(st, part, labels[v]);
                if (e >= 1 && e <= lib->numelems)
                    flags[static_cast<std::size_t>(e)] |= static_cast<unsigned char>(1 << j);
            }
        }
    }
    const bool ipCentroid = (lib->options & VDM_ODB_OPT_INTPOINTCENTROID) != 0;
    for (int e = 1; e <= lib->numelems; ++e) {
        const unsigned char f = flags[static_cast<std::size_t>(e)];
        // needed is set when some element has integration-point values but lacks the position that
        // replaces them: centroid under the option, element nodal otherwise.
        if ((f & 2) && ((ipCentroid && !(f & 1)) || (!ipCentroid && !(f & 4))))
            *needed = 1;
        for (int k = 0; k < 3; ++k) {
            if (f & (1 << k))
                present[k] = 1;
        }
    }
}

void vdm_odb_PositionSubset(vdm_ABALib* lib, const odb_FieldOutput& field, int position, odb_FieldOutput& result)
{
    odb_Enum::odb_ResultPositionEnum p = static_cast<odb_Enum::odb_ResultPositionEnum>(position);
    // Integration points are replaced by centroid under the option, and by element nodal
    // otherwise.
    if (p == odb_Enum::INTEGRATION_POINT)
        p = (lib->options & VDM_ODB_OPT_INTPOINTCENTROID) ? odb_Enum::CENTROID : odb_Enum::ELEMENT_NODAL;
    result = field.getSubset(p, false, true);
}

void vdm_odb_ReadFieldValues(vdm_ABALib* lib, vdm_Dataset* dataset, vdm_ABAVar* var, int kind, void* data,
                             std::int64_t reals, int ncols, std::int64_t* count, vis_IdTran* link,
                             vis_IdTran* sections, vis_Group* sectgroup, int complexMode, int undefined)
{
    vdm_odbState* st = vdm_odb_State(lib);
    const odb_Odb* odb = static_cast<const odb_Odb*>(lib->odb);
    char name[VDM_DATASETNAME_MAX] = "";
    std::int64_t length = 0;
    int rows = 0, entities = 0, datatype = 0;
    vdm_DatasetInq(dataset, name, &length, &rows, &entities, &datatype);
    Read r{};
    r.lib = lib;
    r.st = st;
    r.var = var;
    r.dataset = dataset;
    r.kind = kind;
    r.rows = rows;
    // Complex data types and RealImaginary hold two slots per row. Example: 6 rows give 12.
    r.reals = complexMode == VDM_ODB_COMPLEX_REALIMAGINARY || datatype == SYS_COMPLEX || datatype == SYS_DOUBLECOMPLEX
                  ? 2 * rows
                  : rows;
    r.complexMode = complexMode;
    r.undefined = undefined != 0;
    // The buffer's precision follows the library option, not the dataset's data type.
    if (lib->options & VDM_ODB_OPT_DOUBLE)
        r.db = static_cast<double*>(data);
    else
        r.fb = static_cast<float*>(data);
    r.cap = reals;
    r.ncols = ncols;
    r.count = count;
    r.link = link;
    r.sections = sections;
    r.sectgroup = sectgroup;
    // Values in local systems are turned when read unless the dataset leaves that to a
    // rotation-angle companion or names the systems it is given in.
    int found = 0, index = -1;
    vdm_DatasetSearchAttribute(dataset, "Link.RotAng", 1, &index, &found);
    r.turn = found == 0;
    vdm_DatasetSearchAttribute(dataset, "Link.Cid", 1, &index, &found);
    r.turn = r.turn && found == 0;
    int entity = 0, subtype = 0;
    vdm_DatasetGetEntType(dataset, &entity, &subtype);
    const vdm_odbColumns* c = vdm_odb_Columns(st, entity == 1 ? 1 : 4);
    // The selection applies only to column reads. A whole read keeps it null.
    r.selected = ncols > 0 && c ? c->selected : nullptr;
    // The base name: the dataset's name without its indices.
    std::size_t b = 0;
    // Copies up to the first ':' or the buffer's end, so "X:1" gives "X".
    for (; name[b] && name[b] != ':' && b + 1 < sizeof r.base; ++b)
        r.base[b] = name[b];
    r.base[b] = '\0';

    // The step of the record's number, then its frame.
    const odb_StepRepository& steps = odb->steps();
    odb_StepRepositoryIT it(steps);
    it.first();
    // Advances the step iterator i1 − 1 times. A number past the last step reads nothing.
    for (int s = 1; s < var->i1 && !it.isDone(); ++s)
        it.next();
    if (it.isDone())
        return;
    const odb_Step& step = steps[it.currentKey()];
    const odb_SequenceFrame& frames = step.frames();
    // A frame index outside the step's frames reads nothing and leaves the buffer as it is.
    if (var->index < 0 || var->index >= frames.size())
        return;
    const odb_Frame& frame = frames.get(var->index);
    const odb_FieldOutputRepository& outputs = frame.fieldOutputs();
    // Node, face or edge, and whole-element kinds have their own readers. Every other kind,
    // rotation angles included, goes to ReadElements.
    switch (kind) {
    case VDM_ODB_KIND_NODE:
        ReadNodes(r, outputs);
        break;
    case VDM_ODB_KIND_FACE:
    case VDM_ODB_KIND_EDGE:
        ReadFaces(r, outputs);
        break;
    case VDM_ODB_KIND_WHOLEELEM:
        ReadStatus(r, outputs);
        break;
    default:
        ReadElements(r, outputs);
        break;
    }
}
