// The sections of an output database: solid, shell, membrane, composite and beam sections
// become kit element properties under section ids 1, 2, ... in the database's order, with
// their materials, thicknesses, layups and beam cross-sections. Section ids are also part ids:
// the connectivity names each part after its section.
#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/system/vsy_Error.h"
#include "platform/odbapi/odbApi.h"
#include "vdm/vdmodbState.h"

namespace {

// Element property classes.
enum { kSolid = 1, kShell = 2, kMembrane = 3, kBeam = 4 };

// Element property value types.
enum {
    kMaterial = 0,
    kThickness = 7,
    kArea = 14,
    kInertiaY = 15,
    kInertiaZ = 16,
    kInertiaYZ = 17,
    kTorsion = 18,
    kOffsetY = 23,
    kWarping = 25,
    kRecoveryC = 30, // C, D, E, F: 30 .. 33
    kSectionType = 81,
    kDimensions = 82,
    kWallType = 89,
    kLayers = 96,
    kLayerThickness = 97,
    kLayerAngle = 98,
    kLayerMaterial = 99,
    kLayerPoints = 100,
    kRotation = 104,
    kSegments = 118,
    kSegmentThickness = 119,
    kSegmentPoints = 120
};

// Beam section types.
enum {
    kGeneral = 0,
    kBox = 2,
    kAngle = 3,
    kI = 4,
    kCircle = 5,
    kPipe = 6,
    kRectangle = 8,
    kTrapezoid = 9,
    kHexagon = 10,
    kT = 11,
    kArbitrary = 23
};

// Dimensions per beam end; the second end follows the first.
enum { kEndDimensions = 20 };

// Shell wall types.
enum { kHomogeneousWall = 0, kCompositeWall = 2 };

// Kit memory of count elements, released with the scope.
template <typename T> struct Block
{
    T* values = nullptr;
    Block() = default;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() { vsy_Free(values); }
    bool allocate(std::int64_t count)
    {
        values = static_cast<T*>(vsy_MallocArray(count > 0 ? count : 1, sizeof(T)));
        return values != nullptr;
    }
};

// The id of the material of a name; 0 when the database defines no such material.
int MaterialId(vdm_odbState* st, const odb_String& name)
{
    void* found = nullptr;
    vsy_DictionaryLookup(st->mpropsbyname, name.cStr(), &found);
    int id = 0;
    if (found)
        vis_MPropGetId(static_cast<vis_MProp*>(found), &id);
    return id;
}

// Value 0: the id of the section's material, when the database defines it.
void SetMaterial(vdm_odbState* st, vis_EProp* eprop, const odb_String& name)
{
    if (const int id = MaterialId(st, name))
        vis_EPropSetValuei(eprop, kMaterial, id);
}

// A new element property of the class for the section under the next section id; named after
// the section unless named is false. Null (failure reported) when it cannot be made or kept.
vis_EProp* NewSection(vdm_ABALib* lib, vdm_odbState* st, const char* name, int eclass, bool named)
{
    vis_EProp* eprop = vis_EPropBegin();
    if (!eprop) {
        vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Sections");
        return nullptr;
    }
    if (vdm_odb_Keep(st->eprops, st->numeprops + 1, eprop, [](void* p) { vis_EPropEnd(static_cast<vis_EProp*>(p)); })) {
        vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Sections");
        return nullptr;
    }
    const int id = ++st->numeprops;
    vis_EPropDef(eprop, eclass);
    if (named)
        vis_EPropSetName(eprop, name);
    vis_EPropSetId(eprop, id);
    vsy_DictionaryInsert(st->epropsbyname, name, eprop);
    vis_ConnectSetPartName(lib->connect, id, name);
    if (vsy_ObjectError(st->epropsbyname) || vsy_ObjectError(eprop) || vsy_ObjectError(lib->connect)) {
        vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Sections");
        return nullptr;
    }
    return eprop;
}

// The layers of a composite section (mirrored when symmetric): values 96 to 100.
int SetLayers(vdm_ABALib* lib, vdm_odbState* st, vis_EProp* eprop, const kseO_SequenceSectionLayer& layup,
              bool symmetric)
{
    const int m = layup.size();
    if (symmetric && m > INT_MAX / 2)
        return vdm_odb_Fail(lib, SYS_ERROR_VALUE, "Sections: too many layers");
    const int layers = symmetric ? 2 * m : m;
    vis_EPropSetValuei(eprop, kLayers, layers);
    if (layers == 0)
        return 0;
    Block<int> materials, points;
    Block<double> thicknesses, angles;
    if (!materials.allocate(layers) || !points.allocate(layers) || !thicknesses.allocate(layers) ||
        !angles.allocate(layers))
        return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Sections");
    for (int i = 0; i < m; ++i) {
        const kseO_SectionLayer& layer = layup.constGet(i);
        double angle = 0.0;
        try {
            angle = layer.orientAngle().getFloat();
        } catch (const nex_Exception&) {
            // An angle given by the name of an orientation: none here.
        }
        for (const int at : {i, symmetric ? layers - 1 - i : i}) {
            materials.values[at] = MaterialId(st, layer.material());
            points.values[at] = layer.numIntPts();
            thicknesses.values[at] = layer.thickness();
            angles.values[at] = angle;
        }
    }
    vis_EPropSetValueiv(eprop, kLayerMaterial, materials.values);
    vis_EPropSetValueiv(eprop, kLayerPoints, points.values);
    vis_EPropSetValuedv(eprop, kLayerThickness, thicknesses.values);
    vis_EPropSetValuedv(eprop, kLayerAngle, angles.values);
    return 0;
}

// The output points of a beam section: the first four are the stress recovery points C to F,
// the same at both ends.
void SetOutputPoints(vis_EProp* eprop, const odb_SequenceSequenceDouble& points)
{
    for (int p = 0; p < points.size() && p < 4; ++p) {
        const odb_SequenceDouble& point = points.get(p);
        const double y = point.size() > 0 ? point.get(0) : 0.0;
        const double z = point.size() > 1 ? point.get(1) : 0.0;
        const double both[4] = {y, z, y, z};
        vis_EPropSetValuedv(eprop, kRecoveryC + p, both);
    }
}

// Value k of row r of a profile's table; 0 past the row's end.
double RowValue(const odb_SequenceSequenceDouble& table, int r, int k)
{
    const odb_SequenceDouble& row = table.get(r);
    return k < row.size() ? row.get(k) : 0.0;
}

// The thin-walled segments of an arbitrary profile, the same at both ends: the segment count
// (the points less one), each segment's thickness and the points. A table without rows has no
// segments.
int SetSegments(vdm_ABALib* lib, vis_EProp* eprop, const odb_SequenceSequenceDouble& table)
{
    const int n = table.size();
    if (n == 0)
        return 0;
    const int segments = n - 1;
    vis_EPropSetValuei(eprop, kSegments, segments);
    Block<double> thicknesses, points;
    if (!thicknesses.allocate(2 * static_cast<std::int64_t>(segments)) ||
        !points.allocate(4 * static_cast<std::int64_t>(n)))
        return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Beam profiles");
    for (int r = 0; r < n; ++r) {
        const std::int64_t at = 2 * static_cast<std::int64_t>(r);
        points.values[at] = points.values[at + 2 * n] = RowValue(table, r, 0);
        points.values[at + 1] = points.values[at + 1 + 2 * n] = RowValue(table, r, 1);
        if (r > 0)
            thicknesses.values[r - 1] = thicknesses.values[r - 1 + segments] = RowValue(table, r, 2);
    }
    if (segments > 0)
        vis_EPropSetValuedv(eprop, kSegmentThickness, thicknesses.values);
    vis_EPropSetValuedv(eprop, kSegmentPoints, points.values);
    return 0;
}

// The six section properties of a general beam section, the same at both ends.
void SetGeneral(vis_EProp* eprop, double area, double i11, double i22, double i12, double j, double gammaW)
{
    vis_EPropSetValuei(eprop, kSectionType, kGeneral);
    vis_EPropSetValued(eprop, kArea, area);
    vis_EPropSetValued(eprop, kInertiaY, i11);
    vis_EPropSetValued(eprop, kInertiaZ, i22);
    vis_EPropSetValued(eprop, kInertiaYZ, i12);
    vis_EPropSetValued(eprop, kTorsion, j);
    vis_EPropSetValued(eprop, kWarping, gammaW);
}

template <typename Profile> bool IsKind(const kbpO_Profile& profile)
{
    return profile.subTypeIdentifier() == Profile::typeIdentifier() && nex_canDynamicCastRef<Profile>(profile);
}

} // namespace

int vdm_odb_SetBeamProfile(vdm_ABALib* lib, vis_EProp* eprop, const kbpO_Profile& profile)
{
    double d[2 * kEndDimensions] = {};
    int count = 0;
    const auto put = [&](std::initializer_list<double> values) {
        for (const double v : values) {
            d[count] = d[count + kEndDimensions] = v;
            ++count;
        }
    };
    int type = kGeneral;
    double offset = 0.0, rotation = 0.0;
    const odb_SequenceSequenceDouble* segments = nullptr;
    if (IsKind<kbpO_CircularProfile>(profile)) {
        type = kCircle;
        put({kbpO_CircularProfile(profile).r()});
    } else if (IsKind<kbpO_BoxProfile>(profile)) {
        const kbpO_BoxProfile box(profile);
        type = kBox;
        if (box.uniformThickness())
            put({box.a(), box.b(), box.t1(), box.t1(), box.t1(), box.t1()});
        else
            put({box.a(), box.b(), box.t4(), box.t2(), box.t3(), box.t1()});
    } else if (IsKind<kbpO_GeneralizedProfile>(profile)) {
        const kbpO_GeneralizedProfile general(profile);
        SetGeneral(eprop, general.area(), general.i11(), general.i22(), general.i12(), general.j(), general.gammaW());
        return 0;
    } else if (IsKind<kbpO_IProfile>(profile)) {
        const kbpO_IProfile i(profile);
        // Without one flange the I is a T; without the bottom one it stands upside down.
        if (i.t1() == 0.0 && i.b1() == 0.0) {
            type = kT;
            put({i.b2(), i.h(), i.t2(), i.t3()});
        } else if (i.t2() == 0.0 && i.b2() == 0.0) {
            type = kT;
            rotation = 180.0;
            put({i.b1(), i.h(), i.t1(), i.t3()});
        } else {
            type = kI;
            put({i.b1(), i.b2(), i.h(), i.t1(), i.t2(), i.t3()});
        }
        offset = i.h() / 2.0 - i.l();
    } else if (IsKind<kbpO_PipeProfile>(profile)) {
        const kbpO_PipeProfile pipe(profile);
        type = kPipe;
        put({pipe.r(), pipe.t()});
    } else if (IsKind<kbpO_RectangularProfile>(profile)) {
        const kbpO_RectangularProfile rectangle(profile);
        type = kRectangle;
        put({rectangle.a(), rectangle.b()});
    } else if (IsKind<kbpO_TrapezoidalProfile>(profile)) {
        const kbpO_TrapezoidalProfile trapezoid(profile);
        type = kTrapezoid;
        put({trapezoid.a(), trapezoid.c(), trapezoid.b()});
    } else if (IsKind<kbpO_ArbitraryProfile>(profile)) {
        type = kArbitrary;
        segments = &kbpO_ArbitraryProfile(profile).table();
    } else if (IsKind<kbpO_HexagonalProfile>(profile)) {
        const kbpO_HexagonalProfile hexagon(profile);
        type = kHexagon;
        put({hexagon.r(), hexagon.t()});
    } else if (IsKind<kbpO_LProfile>(profile)) {
        const kbpO_LProfile angle(profile);
        type = kAngle;
        put({angle.a(), angle.b(), angle.t1(), angle.t2()});
    } else if (IsKind<kbpO_TProfile>(profile)) {
        const kbpO_TProfile t(profile);
        type = kT;
        put({t.b(), t.h(), t.tf(), t.tw()});
        offset = t.h() / 2.0 - t.l();
    } else {
        // A profile of a kind this bridge does not know: a general section without properties.
        SetGeneral(eprop, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
        return 0;
    }
    vis_EPropSetValuei(eprop, kSectionType, type);
    vis_EPropSetValuedv(eprop, kDimensions, d);
    if (rotation != 0.0)
        vis_EPropSetValued(eprop, kRotation, rotation);
    if (offset != 0.0)
        vis_EPropSetValued(eprop, kOffsetY, offset);
    if (segments)
        return SetSegments(lib, eprop, *segments);
    return 0;
}

int vdm_odb_ReadSections(vdm_ABALib* lib, odb_Odb& odb)
{
    vdm_odbState* st = vdm_odb_State(lib);
    kseO_ApiExtension extension;
    odb.extendApi(1, extension);
    const kbpO_ProfileContainer profiles = extension.profiles();
    kseO_SectionContainerIT it(extension.sections());
    for (it.first(); !it.isDone(); it.next()) {
        const char* name = it.currentKey().cStr();
        const odb_Section& section = it.currentValue();
        const odb_String kind = section.subTypeIdentifier();
        vis_EProp* eprop = nullptr;
        int code = 0;
        if (kind == kseO_HomogeneousSolidSection::typeIdentifier() &&
            nex_canDynamicCastRef<kseO_HomogeneousSolidSection>(section)) {
            const kseO_HomogeneousSolidSection solid(section);
            if (!(eprop = NewSection(lib, st, name, kSolid, true)))
                return lib->ierr;
            SetMaterial(st, eprop, solid.material());
        } else if (kind == kseO_BeamSection::typeIdentifier() && nex_canDynamicCastRef<kseO_BeamSection>(section)) {
            const kseO_BeamSection beam(section);
            if (!(eprop = NewSection(lib, st, name, kBeam, true)))
                return lib->ierr;
            const odb_String profile = beam.profile();
            if (profiles.isMember(profile))
                code = vdm_odb_SetBeamProfile(lib, eprop, profiles.constGet(profile));
            SetMaterial(st, eprop, beam.material());
            SetOutputPoints(eprop, beam.outputPts());
        } else if (kind == kseO_MembraneSection::typeIdentifier() &&
                   nex_canDynamicCastRef<kseO_MembraneSection>(section)) {
            const kseO_MembraneSection membrane(section);
            if (!(eprop = NewSection(lib, st, name, kMembrane, true)))
                return lib->ierr;
            SetMaterial(st, eprop, membrane.material());
            vis_EPropSetValued(eprop, kThickness, membrane.thickness());
        } else if (kind == kseO_HomogeneousShellSection::typeIdentifier() &&
                   nex_canDynamicCastRef<kseO_HomogeneousShellSection>(section)) {
            const kseO_HomogeneousShellSection shell(section);
            if (!(eprop = NewSection(lib, st, name, kShell, true)))
                return lib->ierr;
            SetMaterial(st, eprop, shell.material());
            vis_EPropSetValuei(eprop, kLayers, 1);
            vis_EPropSetValuei(eprop, kLayerPoints, shell.numIntPts());
            // A thickness given per node or by a field is not the section's.
            if (std::strcmp(shell.thicknessType().cStr(), "UNIFORM") == 0)
                vis_EPropSetValued(eprop, kThickness, shell.thickness());
            vis_EPropSetValuei(eprop, kWallType, kHomogeneousWall);
        } else if (kind == kseO_CompositeShellSection::typeIdentifier() &&
                   nex_canDynamicCastRef<kseO_CompositeShellSection>(section)) {
            const kseO_CompositeShellSection shell(section);
            if (!(eprop = NewSection(lib, st, name, kShell, false)))
                return lib->ierr;
            vis_EPropSetValuei(eprop, kWallType, kCompositeWall);
            code = SetLayers(lib, st, eprop, shell.layup(), shell.symmetric());
        } else if (kind == kseO_CompositeSolidSection::typeIdentifier() &&
                   nex_canDynamicCastRef<kseO_CompositeSolidSection>(section)) {
            const kseO_CompositeSolidSection solid(section);
            if (!(eprop = NewSection(lib, st, name, kSolid, false)))
                return lib->ierr;
            vis_EPropSetValuei(eprop, kWallType, kCompositeWall);
            code = SetLayers(lib, st, eprop, solid.layup(), false);
        } else {
            // Sections of other kinds (connectors, surfaces, ...) take no id.
            continue;
        }
        if (code)
            return code;
        // The kit reported what it refused; only memory ends the open.
        if (vsy_ObjectError(eprop) == SYS_ERROR_MEMORY)
            return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Sections");
    }
    return 0;
}
