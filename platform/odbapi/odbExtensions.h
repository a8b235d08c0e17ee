#pragma once
// Extensions of the API that give the materials and the sections (with their beam profiles)
// of a database (odb_Odb::extendApi). Like the other objects of the API, the materials,
// behaviours, sections and profiles handed out are small handles into the open database.
#include <deque>
#include <vector>

#include "platform/odbapi/odbDatabase.h"

namespace odbapi {
namespace detail {
struct BehaviourRecord;
struct MaterialRecord;
struct SectionRecord;
struct ProfileRecord;
struct DatabaseRecord;
} // namespace detail
} // namespace odbapi

typedef odb_Sequence<double> odb_SequenceDouble;
typedef odb_Sequence<odb_SequenceDouble> odb_SequenceSequenceDouble;

class odb_ApiExtension
{
public:
    virtual ~odb_ApiExtension() = default;
    // The API type that extendApi expects with this extension (0 materials, 1 sections).
    virtual int apiType() const = 0;
};

// True when the object can be taken as a To (its kind is To's): the check before the typed
// copy of a section or profile (whose constructor throws nex_Exception for another kind).
template <class To, class From>
bool nex_canDynamicCastRef(const From& object)
{
    return object.subTypeIdentifier() == To::typeIdentifier();
}

// ---------------------------------------------------------------------------------------------
// Materials.

// A behaviour of a material: its type text (elastic and conductivity behaviours), its table
// (one row per temperature point: the constants, then the temperature when the behaviour
// depends on it). An absent behaviour has no value, an empty type and an empty table.
class kmaO_Behaviour
{
public:
    kmaO_Behaviour() = default;
    virtual ~kmaO_Behaviour() = default;

    // True when the material has this behaviour.
    virtual bool hasValue() const { return m_record != nullptr; }
    odb_String type() const;
    const odb_SequenceSequenceDouble& table() const;
    bool temperatureDependency() const;

protected:
    friend class odbapi::detail::Builder;
    explicit kmaO_Behaviour(const odbapi::detail::BehaviourRecord* record) : m_record(record) {}

    const odbapi::detail::BehaviourRecord* m_record = nullptr;
};

class kmaO_Elastic : public kmaO_Behaviour
{
public:
    kmaO_Elastic() = default;
    explicit kmaO_Elastic(const kmaO_Behaviour& behaviour) : kmaO_Behaviour(behaviour) {}
};

class kmaO_Density : public kmaO_Behaviour
{
public:
    kmaO_Density() = default;
    explicit kmaO_Density(const kmaO_Behaviour& behaviour) : kmaO_Behaviour(behaviour) {}
};

class kmaO_SpecificHeat : public kmaO_Behaviour
{
public:
    kmaO_SpecificHeat() = default;
    explicit kmaO_SpecificHeat(const kmaO_Behaviour& behaviour) : kmaO_Behaviour(behaviour) {}
};

class kmaO_Conductivity : public kmaO_Behaviour
{
public:
    kmaO_Conductivity() = default;
    explicit kmaO_Conductivity(const kmaO_Behaviour& behaviour) : kmaO_Behaviour(behaviour) {}
};

class kmaO_Material
{
public:
    kmaO_Material() = default;

    odb_String name() const;
    kmaO_Elastic elastic() const;
    kmaO_Density density() const;
    kmaO_SpecificHeat specificHeat() const;
    kmaO_Conductivity conductivity() const;

private:
    friend class odbapi::detail::Builder;
    explicit kmaO_Material(const odbapi::detail::MaterialRecord* record) : m_record(record) {}

    const odbapi::detail::MaterialRecord* m_record = nullptr;
};

typedef odb_Repository<kmaO_Material> kmaO_MaterialContainer;
typedef odb_RepositoryIT<kmaO_Material> kmaO_MaterialContainerIT;

class kmaO_ApiExtension : public odb_ApiExtension
{
public:
    int apiType() const override { return 0; }
    const kmaO_MaterialContainer& materials() const { return m_materials; }

private:
    friend class odbapi::detail::Builder;
    kmaO_MaterialContainer m_materials{"material"};
};

// ---------------------------------------------------------------------------------------------
// Sections.

// A section of any kind; the typed classes below are copies of it, made for its kind only.
class odb_Section
{
public:
    odb_Section() = default;

    odb_String name() const;
    // The section's kind: the typeIdentifier() of its class.
    odb_String subTypeIdentifier() const;

protected:
    friend class odbapi::detail::Builder;
    explicit odb_Section(const odbapi::detail::SectionRecord* record) : m_record(record) {}
    // This section as one of the kind; throws nex_Exception for a section of another kind.
    odb_Section(const odb_Section& section, const char* kind);

    const odbapi::detail::SectionRecord* m_record = nullptr;
};

// One layer of a composite section.
class kseO_SectionLayer
{
public:
    kseO_SectionLayer() = default;
    // A layer as a section being written gives it: its thickness, material, orientation angle
    // and number of integration points; the rest is accepted and not kept.
    kseO_SectionLayer(double thickness, const odb_String& material, const odb_Union& orientAngle, int numIntPts,
                      const odb_String& axis, double angle, const odb_String& additionalRotationType,
                      const odb_String& additionalRotationField, const odb_DatumCsys& orientation,
                      const odb_String& plyName)
        : m_thickness(thickness), m_numIntPts(numIntPts), m_material(material), m_orientAngle(orientAngle)
    {
    }
    double thickness() const { return m_thickness; }
    int numIntPts() const { return m_numIntPts; }
    odb_String material() const { return m_material; }
    // The orientation angle: a number (degrees) or the name of an orientation.
    const odb_Union& orientAngle() const { return m_orientAngle; }

private:
    friend class odbapi::detail::Builder;
    double m_thickness = 0.0;
    int m_numIntPts = 0;
    odb_String m_material;
    odb_Union m_orientAngle;
};

typedef odb_Sequence<kseO_SectionLayer> kseO_SequenceSectionLayer;

class kseO_HomogeneousSolidSection : public odb_Section
{
public:
    explicit kseO_HomogeneousSolidSection(const odb_Section& section) : odb_Section(section, "HomogeneousSolidSection") {}
    static odb_String typeIdentifier() { return odb_String("HomogeneousSolidSection"); }
    odb_String material() const;
};

class kseO_BeamSection : public odb_Section
{
public:
    explicit kseO_BeamSection(const odb_Section& section) : odb_Section(section, "BeamSection") {}
    static odb_String typeIdentifier() { return odb_String("BeamSection"); }
    odb_String material() const;
    // The name of the section's beam profile.
    odb_String profile() const;
    // The output points, rows of (y, z).
    const odb_SequenceSequenceDouble& outputPts() const;
};

class kseO_MembraneSection : public odb_Section
{
public:
    explicit kseO_MembraneSection(const odb_Section& section) : odb_Section(section, "MembraneSection") {}
    static odb_String typeIdentifier() { return odb_String("MembraneSection"); }
    odb_String material() const;
    double thickness() const;
};

// Shells whose thickness the section gives: how it is given ("UNIFORM", "ANALYTICAL_FIELD",
// "DISCRETE_FIELD", "NODAL_ANALYTICAL_FIELD", "NODAL_DISCRETE_FIELD", ...).
class kseO_GeometryShellSection : public odb_Section
{
public:
    odb_String thicknessType() const;

protected:
    kseO_GeometryShellSection(const odb_Section& section, const char* kind) : odb_Section(section, kind) {}
};

class kseO_HomogeneousShellSection : public kseO_GeometryShellSection
{
public:
    explicit kseO_HomogeneousShellSection(const odb_Section& section)
        : kseO_GeometryShellSection(section, "HomogeneousShellSection")
    {
    }
    static odb_String typeIdentifier() { return odb_String("HomogeneousShellSection"); }
    odb_String material() const;
    double thickness() const;
    int numIntPts() const;
};

class kseO_CompositeShellSection : public kseO_GeometryShellSection
{
public:
    explicit kseO_CompositeShellSection(const odb_Section& section)
        : kseO_GeometryShellSection(section, "CompositeShellSection")
    {
    }
    static odb_String typeIdentifier() { return odb_String("CompositeShellSection"); }
    const kseO_SequenceSectionLayer& layup() const;
    // True when the layup is symmetric about the middle surface (the layers given are one half).
    bool symmetric() const;
};

class kseO_CompositeSolidSection : public odb_Section
{
public:
    explicit kseO_CompositeSolidSection(const odb_Section& section) : odb_Section(section, "CompositeSolidSection") {}
    static odb_String typeIdentifier() { return odb_String("CompositeSolidSection"); }
    const kseO_SequenceSectionLayer& layup() const;
};

typedef odb_Repository<odb_Section> kseO_SectionContainer;
typedef odb_RepositoryIT<odb_Section> kseO_SectionContainerIT;

// ---------------------------------------------------------------------------------------------
// Beam profiles: the shape of a beam's cross-section and its dimensions.

class kbpO_Profile
{
public:
    kbpO_Profile() = default;

    odb_String name() const;
    odb_String subTypeIdentifier() const;

protected:
    friend class odbapi::detail::Builder;
    explicit kbpO_Profile(const odbapi::detail::ProfileRecord* record) : m_record(record) {}
    // This profile as one of the kind; throws nex_Exception for a profile of another kind.
    kbpO_Profile(const kbpO_Profile& profile, const char* kind);
    // A dimension of the profile by its name (0 when the profile does not give it).
    double dimension(const char* name) const;

    const odbapi::detail::ProfileRecord* m_record = nullptr;
};

#define KBPO_PROFILE_KIND(Class, Kind)                                                                                 \
    explicit Class(const kbpO_Profile& profile) : kbpO_Profile(profile, Kind) {}                                       \
    static odb_String typeIdentifier() { return odb_String(Kind); }

class kbpO_BoxProfile : public kbpO_Profile
{
public:
    KBPO_PROFILE_KIND(kbpO_BoxProfile, "BoxProfile")
    double a() const { return dimension("a"); }
    double b() const { return dimension("b"); }
    // True when every wall has thickness t1.
    bool uniformThickness() const;
    double t1() const { return dimension("t1"); }
    double t2() const { return dimension("t2"); }
    double t3() const { return dimension("t3"); }
    double t4() const { return dimension("t4"); }
};

class kbpO_PipeProfile : public kbpO_Profile
{
public:
    KBPO_PROFILE_KIND(kbpO_PipeProfile, "PipeProfile")
    double r() const { return dimension("r"); }
    double t() const { return dimension("t"); }
};

class kbpO_CircularProfile : public kbpO_Profile
{
public:
    KBPO_PROFILE_KIND(kbpO_CircularProfile, "CircularProfile")
    double r() const { return dimension("r"); }
};

class kbpO_RectangularProfile : public kbpO_Profile
{
public:
    KBPO_PROFILE_KIND(kbpO_RectangularProfile, "RectangularProfile")
    double a() const { return dimension("a"); }
    double b() const { return dimension("b"); }
};

class kbpO_HexagonalProfile : public kbpO_Profile
{
public:
    KBPO_PROFILE_KIND(kbpO_HexagonalProfile, "HexagonalProfile")
    double r() const { return dimension("r"); }
    double t() const { return dimension("t"); }
};

class kbpO_TrapezoidalProfile : public kbpO_Profile
{
public:
    KBPO_PROFILE_KIND(kbpO_TrapezoidalProfile, "TrapezoidalProfile")
    double a() const { return dimension("a"); }
    double b() const { return dimension("b"); }
    double c() const { return dimension("c"); }
};

class kbpO_IProfile : public kbpO_Profile
{
public:
    KBPO_PROFILE_KIND(kbpO_IProfile, "IProfile")
    double l() const { return dimension("l"); }
    double h() const { return dimension("h"); }
    double b1() const { return dimension("b1"); }
    double b2() const { return dimension("b2"); }
    double t1() const { return dimension("t1"); }
    double t2() const { return dimension("t2"); }
    double t3() const { return dimension("t3"); }
};

class kbpO_LProfile : public kbpO_Profile
{
public:
    KBPO_PROFILE_KIND(kbpO_LProfile, "LProfile")
    double a() const { return dimension("a"); }
    double b() const { return dimension("b"); }
    double t1() const { return dimension("t1"); }
    double t2() const { return dimension("t2"); }
};

class kbpO_TProfile : public kbpO_Profile
{
public:
    KBPO_PROFILE_KIND(kbpO_TProfile, "TProfile")
    double b() const { return dimension("b"); }
    double h() const { return dimension("h"); }
    double l() const { return dimension("l"); }
    double tf() const { return dimension("tf"); }
    double tw() const { return dimension("tw"); }
};

class kbpO_GeneralizedProfile : public kbpO_Profile
{
public:
    KBPO_PROFILE_KIND(kbpO_GeneralizedProfile, "GeneralizedProfile")
    double area() const { return dimension("area"); }
    double i11() const { return dimension("i11"); }
    double i12() const { return dimension("i12"); }
    double i22() const { return dimension("i22"); }
    double j() const { return dimension("j"); }
    double gammaO() const { return dimension("gammaO"); }
    double gammaW() const { return dimension("gammaW"); }
};

// A thin-walled profile of straight segments: row 0 (y, z) of the first point, row k (y, z, t)
// the next point and the thickness of the segment that ends there.
class kbpO_ArbitraryProfile : public kbpO_Profile
{
public:
    KBPO_PROFILE_KIND(kbpO_ArbitraryProfile, "ArbitraryProfile")
    const odb_SequenceSequenceDouble& table() const;
};

#undef KBPO_PROFILE_KIND

typedef odb_Repository<kbpO_Profile> kbpO_ProfileContainer;

class kseO_ApiExtension : public odb_ApiExtension
{
public:
    int apiType() const override { return 1; }
    const kseO_SectionContainer& sections() const { return m_sections; }
    const kbpO_ProfileContainer& profiles() const { return m_profiles; }

    // New sections of a database being written (extended with this extension before); a
    // name the database has already throws nex_Exception.
    odb_Section& HomogeneousSolidSection(const odb_String& name, const odb_String& material, float thickness);
    odb_Section& HomogeneousShellSection(const odb_String& name, double thickness, const odb_String& numIntPts,
                                         int integrationRule, const odb_String& thicknessType, bool preIntegrate,
                                         const odb_String& poissonDefinition, double poisson,
                                         const odb_String& integrationMethod, const odb_String& temperature,
                                         const odb_String& idealization, const odb_Union& nodalThicknessField,
                                         const odb_Union& thicknessField, bool useDensity, double density,
                                         const odb_String& thicknessModulus, const odb_String& rebarLayers);
    odb_Section& CompositeShellSection(const odb_String& name, const kseO_SequenceSectionLayer& layup,
                                       bool symmetric, const odb_String& layupName,
                                       const odb_String& thicknessType, bool preIntegrate,
                                       const odb_String& poissonDefinition, double poisson,
                                       const odb_String& integrationMethod, const odb_String& temperature,
                                       const odb_String& idealization, const odb_Union& nodalThicknessField,
                                       const odb_Union& thicknessField, bool useDensity, double density,
                                       const odb_String& thicknessModulus, const odb_String& rebarLayers);

private:
    friend class odbapi::detail::Builder;
    kseO_SectionContainer m_sections{"section"};
    kbpO_ProfileContainer m_profiles{"profile"};
    odbapi::detail::DatabaseRecord* m_database = nullptr;
    std::deque<odb_Section> m_made;
};
