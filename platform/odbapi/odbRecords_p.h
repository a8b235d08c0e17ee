#pragma once
// What an open database holds, as the fixture reader fills it. The API classes are handles into
// these records; Builder is the one place that makes handles and fills repositories.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/odbapi/odbDatabase.h"
#include "platform/odbapi/odbExtensions.h"

namespace odbapi {
namespace detail {

struct SectionCategoryRecord
{
    std::string name;
    std::string description;
    odb_SequenceSectionPoint points;
    bool writable = false; // made by a database being written: it takes section points
};

struct DatabaseRecord;

struct NodeStore
{
    std::vector<int> labels;
    std::vector<float> coordinates; // three per node
    std::unordered_map<int, int> indexByLabel;
    // The instance position of the store's entity (-1: the root assembly), and, for the root
    // assembly, the identifying pair of each node (two per node; empty: every node its own).
    int entity = -1;
    std::vector<int> identities;
};

struct ElementType
{
    std::string name;
    int geometry = 0;
    int nodeCount = 0;
    const SectionCategoryRecord* category = nullptr;
};

struct ElementStore
{
    std::vector<int> labels;
    std::vector<int> typeOfElement;               // index into types, per element
    std::vector<std::int64_t> connectivityStart;  // per element, and one past the last
    std::vector<int> connectivity;                // node labels
    std::vector<ElementType> types;
    std::unordered_map<int, int> indexByLabel;
    // Root assembly only: the instance of each connectivity entry, an index into
    // instanceNames (0 is the empty name of the root assembly itself).
    std::vector<int> nodeInstance;
    std::vector<std::string> instanceNames;
};

enum SetKind
{
    ELEMENT_SET,
    NODE_SET,
    SURFACE_SET
};

struct SetMembers
{
    const struct EntityRecord* entity = nullptr;
    std::vector<int> indices; // element or node positions in the entity's stores
    odb_SequenceElementFace faces; // surfaces: the face code of each element
};

struct SetRecord
{
    std::string name;
    bool internal = false;
    SetKind kind = ELEMENT_SET;
    std::vector<SetMembers> members; // one entry per instance, in the order of instanceNames
    odb_SequenceString instanceNames;
};

struct SectionAssignmentRecord
{
    odb_Set region;
    std::string sectionName;
};

struct EntityRecord
{
    std::string name;
    int embeddedSpace = odb_Enum::THREE_D;
    NodeStore nodes;
    ElementStore elements;
    odb_Mesh mesh;
    std::vector<std::unique_ptr<SetRecord>> sets;
    std::vector<std::unique_ptr<SectionAssignmentRecord>> assignmentRecords;
    // Each kind of set twice: without and with the internal sets.
    odb_SetRepository elementSets{"element set"};
    odb_SetRepository allElementSets{"element set"};
    odb_SetRepository nodeSets{"node set"};
    odb_SetRepository allNodeSets{"node set"};
    odb_SetRepository surfaces{"surface"};
    odb_SetRepository allSurfaces{"surface"};
    odb_SequenceSectionAssignment sectionAssignments;
    odb_SequenceBeamOrientation beamOrientations;
    odb_SequenceMaterialOrientation materialOrientations;
    bool hasAnalyticSurface = false;
    odb_AnalyticSurface analyticSurface;
    // The database's answer to whether internal sets are listed without being asked for.
    const bool* internalSetsRead = nullptr;
    // Of the root assembly only.
    odb_InstanceRepository instances{"instance"};
    odb_DatumCsysRepository datumCsyses{"datum coordinate system"};
    // The handles of the sets created through the API (their records are in `sets`).
    std::deque<odb_Set> createdSets;
    // The database being written that the entity belongs to (null in a database open for
    // reading, which takes no nodes, elements or instances).
    DatabaseRecord* database = nullptr;
};

struct ConstraintRecord
{
    std::string name;
    std::string subType;
    bool displayBody = false;
    bool hasValue = true;
    std::string instanceName;
    int referenceLabels[3] = {-1, -1, -1};
    std::string referenceInstances[3];
};

struct BulkBlockRecord
{
    int position = odb_Enum::UNDEFINED_POSITION;
    int dataType = odb_Enum::SCALAR;
    int precision = odb_Enum::SINGLE_PRECISION;
    int length = 0;
    int width = 1;
    int numberOfElements = 0;
    int orientationWidth = 0;
    std::vector<float> data;
    std::vector<double> dataDouble;
    std::vector<float> conjugate; // the imaginary parts of a complex field's values
    std::vector<double> conjugateDouble;
    std::vector<float> orientations;
    std::vector<double> orientationsDouble;
    std::vector<int> nodeLabels;
    std::vector<int> elementLabels;
    std::vector<int> integrationPoints;
    std::vector<odb_Enum::odb_ElementFaceEnum> faces;
    odb_SectionPoint sectionPoint;
    odb_Instance instance;
};

struct FieldRecord
{
    std::string name;
    std::string description;
    int dataType = odb_Enum::SCALAR;
    bool complex = false;
    odb_SequenceString componentLabels;
    odb_Sequence<odb_InvariantEnum> invariants;
    std::vector<std::unique_ptr<BulkBlockRecord>> blocks;
    // Of a field being written: its database and frame, and its locations as its blocks give
    // them.
    DatabaseRecord* database = nullptr;
    struct FrameRecord* frame = nullptr;
    odb_SequenceFieldLocation locations;
};

struct FrameRecord
{
    int frameId = 0;
    std::string description;
    float frameValue = 0.0f;
    int domain = odb_Enum::TIME;
    int incrementNumber = 0;
    float frequency = 0.0f;
    int cyclicModeNumber = -1;
    bool imaginary = false;
    std::string loadCase;
    std::vector<std::unique_ptr<FieldRecord>> fieldRecords;
    odb_FieldOutputRepository fieldOutputs;
    DatabaseRecord* database = nullptr; // of a frame being written
};

struct StepRecord
{
    std::string name;
    std::string description;
    std::string procedure;
    int domain = odb_Enum::TIME;
    double timePeriod = 0.0;
    double totalTime = 0.0;
    bool nlgeom = false;
    std::vector<std::unique_ptr<FrameRecord>> frameRecords;
    odb_SequenceFrame frames;
    odb_HistoryRegionRepository historyRegions{"history region"};
    // The name of the field output drawn as the deformation (empty: none).
    std::string defaultDeformedField;
    DatabaseRecord* database = nullptr;   // of a step being written
    std::deque<odb_Frame> frameHandles;   // the frames made through the API
};

// A behaviour of a material: its type text and its table.
struct BehaviourRecord
{
    std::string type;
    bool temperatureDependent = false;
    odb_SequenceSequenceDouble table;
};

struct MaterialRecord
{
    std::string name;
    // Null: the material lacks the behaviour.
    std::unique_ptr<BehaviourRecord> elastic;
    std::unique_ptr<BehaviourRecord> density;
    std::unique_ptr<BehaviourRecord> specificHeat;
    std::unique_ptr<BehaviourRecord> conductivity;
};

// A section of any kind; each kind uses the fields it has.
struct SectionRecord
{
    std::string name;
    std::string kind; // the typeIdentifier() of its class
    std::string material;
    double thickness = 0.0;
    int numIntPts = 0;
    std::string thicknessType;
    bool symmetric = false;
    kseO_SequenceSectionLayer layup;
    std::string profile;
    odb_SequenceSequenceDouble outputPoints;
};

struct ProfileRecord
{
    std::string name;
    std::string kind; // the typeIdentifier() of its class
    std::vector<std::pair<std::string, double>> dimensions;
    bool uniformThickness = false;
    odb_SequenceSequenceDouble table;
};

struct DatabaseRecord
{
    std::string path;
    std::string name;
    bool readOnly = true;
    bool upgradeRequired = false;
    // Set once the database is opened with its internal sets: from then on the set
    // repositories list them without being asked for.
    bool internalSetsRead = false;
    std::string title;
    odb_JobData jobData;
    std::vector<std::unique_ptr<SectionCategoryRecord>> categoryRecords;
    odb_SectionCategoryRepository sectionCategories{"section category"};
    const SectionCategoryRecord* defaultCategory = nullptr;
    std::vector<std::unique_ptr<EntityRecord>> instanceRecords;
    EntityRecord assemblyRecord;
    EntityRecord assemblyLevelInstance; // the (empty-named) instance of values of the root assembly
    odb_Assembly rootAssembly;
    std::vector<std::unique_ptr<StepRecord>> stepRecords;
    odb_StepRepository steps{"step"};
    std::vector<std::unique_ptr<ConstraintRecord>> constraintRecords;
    odb_ConstraintRepository constraints{"constraint"};
    bool hasSectorDefinition = false;
    odb_SectorDefinition sectorDefinition;
    // The extensions' objects, in the order the fixture gives them.
    std::vector<std::unique_ptr<MaterialRecord>> materials;
    std::vector<std::unique_ptr<SectionRecord>> sections;
    std::vector<std::unique_ptr<ProfileRecord>> profiles;
    // A database being written: its parts (not saved: a fixture holds the instances made of
    // them) and the handles the writing operations hand out.
    std::vector<std::unique_ptr<EntityRecord>> partRecords;
    std::deque<odb_Part> partHandles;
    std::deque<odb_Instance> instanceHandles;
    std::deque<odb_SectionCategory> categoryHandles;
    std::deque<odb_Step> stepHandles;
    std::deque<odb_DatumCsys> csysHandles;
};

// A new database record of the path: its name, an empty root assembly and the default
// section category.
std::unique_ptr<DatabaseRecord> newDatabaseRecord(const std::string& path);
// The fixture text of a database (the format of README.md), which readFixture reads back.
std::string writeFixture(const DatabaseRecord& db);

[[noreturn]] void throwNoObject(const char* what);

// The record behind a handle; a handle that was made empty throws nex_Exception.
template <class Record>
const Record& checked(const Record* record, const char* what)
{
    if (!record)
        throwNoObject(what);
    return *record;
}

// Makes handles and fills the repositories and sequences of the records.
class Builder
{
public:
    template <class T>
    static bool insert(odb_Repository<T>& repository, const std::string& key, const T& value)
    {
        return repository.insert(odb_String(key), value);
    }
    template <class T>
    static void replace(odb_Repository<T>& repository, const std::string& key, const T& value)
    {
        repository.replace(odb_String(key), value);
    }
    template <class T>
    static void append(odb_Sequence<T>& sequence, const T& value)
    {
        sequence.m_items.push_back(value);
    }

    static odb_SectionCategory category(const SectionCategoryRecord* record) { return odb_SectionCategory(record); }
    static odb_Set set(const SetRecord* record) { return odb_Set(record); }
    static const SetRecord* record(const odb_Set& set) { return set.m_record; }
    // The record behind an entity handle, to be changed by the API's writing operations (the
    // records of an open database are its own and never const).
    static EntityRecord& changeable(const odb_DiscreteEntity& entity)
    {
        return const_cast<EntityRecord&>(checked(entity.m_record, "instance"));
    }
    static odb_SectionAssignment assignment(const SectionAssignmentRecord* record)
    {
        return odb_SectionAssignment(record);
    }
    static odb_Instance instance(const EntityRecord* record) { return odb_Instance(record); }
    static odb_Part part(const EntityRecord* record) { return odb_Part(record); }
    static EntityRecord& changeable(const odb_Part& part)
    {
        return const_cast<EntityRecord&>(checked(part.m_record, "part"));
    }
    static const SectionCategoryRecord* record(const odb_SectionCategory& category) { return category.m_record; }
    static const FieldRecord* record(const odb_FieldOutput& field) { return field.m_record; }
    static const StepRecord* record(const odb_Step& step) { return step.m_record; }
    static const FrameRecord* record(const odb_Frame& frame) { return frame.m_record; }
    static DatabaseRecord*& database(kseO_ApiExtension& extension) { return extension.m_database; }
    static odb_Assembly assembly(const EntityRecord* record) { return odb_Assembly(record); }
    static odb_Mesh mesh(const ElementStore* store) { return odb_Mesh(store); }
    static odb_Element element(const ElementStore* store, int index) { return odb_Element(store, index); }
    // The node at a position of a store, with its identifying pair.
    static odb_Node node(const NodeStore* store, int position)
    {
        const std::size_t p = static_cast<std::size_t>(position);
        if (!store->identities.empty())
            return odb_Node(store->labels[p], &store->coordinates[3 * p], store->identities[2 * p],
                            store->identities[2 * p + 1]);
        return odb_Node(store->labels[p], &store->coordinates[3 * p], store->entity, position);
    }
    static odb_Constraint constraint(const ConstraintRecord* record) { return odb_Constraint(record); }
    static odb_DatumCsys datumCsys(const std::string& name, int type, const float* values)
    {
        odb_DatumCsys csys;
        csys.m_name = name;
        csys.m_type = static_cast<odb_Enum::odb_DatumCsysTypeEnum>(type);
        for (int k = 0; k < 3; ++k)
        {
            csys.m_origin[k] = values[k];
            for (int a = 0; a < 3; ++a)
                csys.m_axes[a][k] = values[3 + 3 * a + k];
        }
        return csys;
    }
    static void setSectorDefinition(odb_SectorDefinition& sector, int numSectors, const float* points)
    {
        sector.m_numSectors = numSectors;
        for (int p = 0; p < 2; ++p)
        {
            odb_SequenceFloat point;
            for (int k = 0; k < 3; ++k)
                point.append(points[3 * p + k]);
            sector.m_symmetryAxis.append(point);
        }
    }
    static odb_BeamOrientation beamOrientation(int method, const float* vector, const odb_Set& region)
    {
        odb_BeamOrientation orientation;
        orientation.m_method = method;
        for (int k = 0; k < 3; ++k)
            orientation.m_vector[k] = vector[k];
        orientation.m_region = region;
        return orientation;
    }
    static odb_MaterialOrientation materialOrientation(const odb_Set& region, const odb_DatumCsys& csys, int axis,
                                                       float angle)
    {
        odb_MaterialOrientation orientation;
        orientation.m_region = region;
        orientation.m_localCsys = csys;
        orientation.m_axis = axis;
        orientation.m_angle = angle;
        return orientation;
    }
    static odb_AnalyticSurfaceSegment segment(const std::string& type, const odb_SequenceSequenceFloat& data)
    {
        odb_AnalyticSurfaceSegment segment;
        segment.m_type = odb_String(type);
        segment.m_data = data;
        return segment;
    }
    static void setAnalyticSurface(odb_AnalyticSurface& surface, const std::string& name, const std::string& type,
                                   float filletRadius, const odb_SequenceSequenceFloat& localCoordData)
    {
        surface.m_name = odb_String(name);
        surface.m_type = odb_String(type);
        surface.m_filletRadius = filletRadius;
        surface.m_localCoordData = localCoordData;
    }
    static void appendSegment(odb_AnalyticSurface& surface, const odb_AnalyticSurfaceSegment& segment)
    {
        surface.m_segments.append(segment);
    }
    static odb_FieldBulkData block(const BulkBlockRecord* record) { return odb_FieldBulkData(record); }
    static kmaO_Behaviour behaviour(const BehaviourRecord* record) { return kmaO_Behaviour(record); }
    static kmaO_Material material(const MaterialRecord* record) { return kmaO_Material(record); }
    static odb_Section section(const SectionRecord* record) { return odb_Section(record); }
    static kbpO_Profile profile(const ProfileRecord* record) { return kbpO_Profile(record); }
    static kseO_SectionLayer layer(double thickness, int numIntPts, const std::string& material,
                                   const odb_Union& angle)
    {
        kseO_SectionLayer layer;
        layer.m_thickness = thickness;
        layer.m_numIntPts = numIntPts;
        layer.m_material = odb_String(material);
        layer.m_orientAngle = angle;
        return layer;
    }
    static kmaO_MaterialContainer& materials(kmaO_ApiExtension& extension) { return extension.m_materials; }
    static kseO_SectionContainer& sections(kseO_ApiExtension& extension) { return extension.m_sections; }
    static kbpO_ProfileContainer& profiles(kseO_ApiExtension& extension) { return extension.m_profiles; }
    static odb_Frame frame(const FrameRecord* record) { return odb_Frame(record); }
    static odb_HistoryPoint historyPoint(int position, const odb_Instance& instance, int node, int element, int ip,
                                         int sectionPoint)
    {
        odb_HistoryPoint point;
        point.m_position = static_cast<odb_Enum::odb_ResultPositionEnum>(position);
        point.m_instance = instance;
        point.m_nodeLabel = node;
        point.m_elementLabel = element;
        point.m_ipNumber = ip;
        point.m_sectionPointNumber = sectionPoint;
        return point;
    }
    static void setHistoryPoint(odb_HistoryRegion& region, const odb_HistoryPoint& point) { region.m_point = point; }
    static odb_HistoryOutputRepository& historyOutputs(odb_HistoryRegion& region) { return region.m_outputs; }
    // An output of (time, value) pairs; conjugate pairs only for a complex output.
    static odb_HistoryOutput historyOutput(const std::string& name, const std::string& description,
                                           const std::vector<float>& pairs, const std::vector<float>& conjugatePairs)
    {
        odb_HistoryOutput output;
        output.m_name = odb_String(name);
        output.m_description = odb_String(description);
        auto fill = [](odb_SequenceSequenceFloat& target, const std::vector<float>& source) {
            for (std::size_t i = 0; i + 1 < source.size(); i += 2) {
                odb_SequenceFloat pair;
                pair.append(source[i]);
                pair.append(source[i + 1]);
                target.append(pair);
            }
        };
        fill(output.m_data, pairs);
        fill(output.m_conjugateData, conjugatePairs);
        return output;
    }
    static odb_Step step(const StepRecord* record) { return odb_Step(record); }
    static const EntityRecord* record(const odb_DiscreteEntity& entity) { return entity.m_record; }

    // The whole field output as a frame holds it.
    static odb_FieldOutput field(const FieldRecord* record, const odb_SequenceFieldLocation& locations);
    // A subset of a field output: the same field with other locations and blocks.
    static odb_FieldOutput subset(const odb_FieldOutput& field, const odb_SequenceFieldLocation& locations,
                                  const odb_SequenceFieldBulkData& blocks);
    // The blocks that a subset made of its own are kept alive by every copy of it.
    static void own(odb_FieldOutput& field, std::unique_ptr<BulkBlockRecord> block);
    static const BulkBlockRecord* record(const odb_FieldBulkData& block) { return block.m_record; }

    // Sequences over the stores: every item, or the items at the given positions.
    static odb_SequenceNode nodes(const NodeStore* store, const std::vector<int>* indices);
    static odb_SequenceElement elements(const ElementStore* store, const std::vector<int>* indices);
    static void appendNodes(odb_SequenceNode& sequence, const NodeStore* store, const std::vector<int>* indices);
    static void appendElements(odb_SequenceElement& sequence, const ElementStore* store,
                               const std::vector<int>* indices);

    static odb_Odb* database(std::unique_ptr<DatabaseRecord> record) { return new odb_Odb(std::move(record)); }
    static DatabaseRecord& record(odb_Odb& odb) { return *odb.m_record; }
};


// Reads a whole fixture (the bytes of the file at path); throws nex_Exception with the file
// name, the line and what is wrong when it is not a valid fixture.
std::unique_ptr<DatabaseRecord> readFixture(const std::string& path, const std::string& bytes);

// What the first line of a fixture says.
struct FixtureHeader
{
    int version = 0;
    bool upgradeRequired = false;
    std::size_t firstLineLength = 0; // bytes up to the line end (without CR and LF)
    std::size_t bodyStart = 0;       // where the second line begins
};

// Reads the first line of a file's bytes; throws nex_Exception when they are not those of a
// fixture of a version this build reads.
FixtureHeader readFixtureHeader(const std::string& path, const char* bytes, std::size_t count, bool complete);

} // namespace detail
} // namespace odbapi
