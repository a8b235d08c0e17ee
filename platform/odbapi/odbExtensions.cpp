// The material and section extensions: filling them from an open database, and the handles
// they hand out.
#include "platform/odbapi/odbExtensions.h"
#include "platform/odbapi/odbRecords_p.h"

using namespace odbapi::detail;

// Rejects an extension whose own apiType differs from the argument before anything is cast, so the
// static_casts below see only the matching extension class. Each call assigns fresh, empty
// containers before filling them, so extending the same extension twice replaces its entries
// rather than adding to them. The handles inserted point at records the database owns.
void odb_Odb::extendApi(int apiType, odb_ApiExtension& extension)
{
    if (apiType != extension.apiType())
        throw nex_Exception(odb_String("The extension does not fit API type " + std::to_string(apiType) + "."));
    const DatabaseRecord& db = *m_record;
    if (apiType == 0)
    {
        // apiType 0 passed the check above, and kmaO_ApiExtension is the class that answers 0.
        kmaO_MaterialContainer& materials = Builder::materials(static_cast<kmaO_ApiExtension&>(extension));
        materials = kmaO_MaterialContainer("material");
        for (const auto& material : db.materials)
            Builder::insert(materials, material->name, Builder::material(material.get()));
        return;
    }
    kseO_ApiExtension& sectionExtension = static_cast<kseO_ApiExtension&>(extension);
    // A database being written takes new sections through the extension.
    Builder::database(sectionExtension) = m_record->readOnly ? nullptr : m_record.get();
    kseO_SectionContainer& sections = Builder::sections(sectionExtension);
    sections = kseO_SectionContainer("section");
    for (const auto& section : db.sections)
        Builder::insert(sections, section->name, Builder::section(section.get()));
    kbpO_ProfileContainer& profiles = Builder::profiles(sectionExtension);
    profiles = kbpO_ProfileContainer("profile");
    for (const auto& profile : db.profiles)
        Builder::insert(profiles, profile->name, Builder::profile(profile.get()));
}

// ---------------------------------------------------------------------------------------------
// Materials.

namespace {

// A function-local static outlives every call, so table() can return a reference even when the
// behaviour has no record.
const odb_SequenceSequenceDouble& emptyTable()
{
    static const odb_SequenceSequenceDouble empty;
    return empty;
}

// A null unique_ptr yields a handle with a null record, which is how a missing behaviour ends up
// with hasValue() false.
kmaO_Behaviour behaviourOf(const std::unique_ptr<BehaviourRecord>& record)
{
    return Builder::behaviour(record.get());
}

} // namespace

odb_String kmaO_Behaviour::type() const
{
    // An absent behaviour gives an empty type instead of failing, unlike the material accessors,
    // which go through checked.
    return m_record ? odb_String(m_record->type) : odb_String();
}

const odb_SequenceSequenceDouble& kmaO_Behaviour::table() const
{
    return m_record ? m_record->table : emptyTable();
}

bool kmaO_Behaviour::temperatureDependency() const
{
    // A null record gives false, so an absent behaviour counts as temperature-independent.
    return m_record && m_record->temperatureDependent;
}

odb_String kmaO_Material::name() const
{
    return checked(m_record, "material").name;
}

kmaO_Elastic kmaO_Material::elastic() const
{
    return kmaO_Elastic(behaviourOf(checked(m_record, "material").elastic));
}

kmaO_Density kmaO_Material::density() const
{
    return kmaO_Density(behaviourOf(checked(m_record, "material").density));
}

kmaO_SpecificHeat kmaO_Material::specificHeat() const
{
    return kmaO_SpecificHeat(behaviourOf(checked(m_record, "material").specificHeat));
}

kmaO_Conductivity kmaO_Material::conductivity() const
{
    return kmaO_Conductivity(behaviourOf(checked(m_record, "material").conductivity));
}

// ---------------------------------------------------------------------------------------------
// Sections and profiles.

odb_Section::odb_Section(const odb_Section& section, const char* kind) : m_record(section.m_record)
{
    // The stored kind must equal the one the typed class passes. For example, taking a section of
    // kind "BeamSection" as a kseO_MembraneSection throws "The section \"X\" is a BeamSection, not
    // a MembraneSection.".
    const SectionRecord& record = checked(m_record, "section");
    if (record.kind != kind)
        throw nex_Exception(odb_String("The section \"" + record.name + "\" is a " + record.kind + ", not a " + kind +
                                       "."));
}

odb_String odb_Section::name() const
{
    return checked(m_record, "section").name;
}

odb_String odb_Section::subTypeIdentifier() const
{
    return checked(m_record, "section").kind;
}

odb_String kseO_HomogeneousSolidSection::material() const
{
    // No null check is needed here: a typed section can only be made through the kind-checking
    // constructor, which has already run checked on the record.
    return m_record->material;
}

odb_String kseO_BeamSection::material() const
{
    return m_record->material;
}

odb_String kseO_BeamSection::profile() const
{
    return m_record->profile;
}

const odb_SequenceSequenceDouble& kseO_BeamSection::outputPts() const
{
    return m_record->outputPoints;
}

odb_String kseO_MembraneSection::material() const
{
    return m_record->material;
}

double kseO_MembraneSection::thickness() const
{
    return m_record->thickness;
}

odb_String kseO_GeometryShellSection::thicknessType() const
{
    return m_record->thicknessType;
}

odb_String kseO_HomogeneousShellSection::material() const
{
    return m_record->material;
}

double kseO_HomogeneousShellSection::thickness() const
{
    return m_record->thickness;
}

int kseO_HomogeneousShellSection::numIntPts() const
{
    return m_record->numIntPts;
}

const kseO_SequenceSectionLayer& kseO_CompositeShellSection::layup() const
{
    return m_record->layup;
}

bool kseO_CompositeShellSection::symmetric() const
{
    return m_record->symmetric;
}

const kseO_SequenceSectionLayer& kseO_CompositeSolidSection::layup() const
{
    return m_record->layup;
}

kbpO_Profile::kbpO_Profile(const kbpO_Profile& profile, const char* kind) : m_record(profile.m_record)
{
    // Same kind rule as for sections, with "profile" in the message.
    const ProfileRecord& record = checked(m_record, "profile");
    if (record.kind != kind)
        throw nex_Exception(odb_String("The profile \"" + record.name + "\" is a " + record.kind + ", not a " + kind +
                                       "."));
}

odb_String kbpO_Profile::name() const
{
    return checked(m_record, "profile").name;
}

odb_String kbpO_Profile::subTypeIdentifier() const
{
    return checked(m_record, "profile").kind;
}

// Looks through the profile's name/value pairs in order and returns the first one with this name.
// A name the profile does not list gives 0.0; for example, t3() of a box profile that stores only
// t1 returns 0.
double kbpO_Profile::dimension(const char* name) const
{
    for (const auto& dimension : m_record->dimensions)
    {
        if (dimension.first == name)
            return dimension.second;
    }
    return 0.0;
}

bool kbpO_BoxProfile::uniformThickness() const
{
    // Like the other typed getters, this reads the record directly, because the kind check in the
    // constructor has already validated it.
    return m_record->uniformThickness;
}

const odb_SequenceSequenceDouble& kbpO_ArbitraryProfile::table() const
{
    return m_record->table;
}
