#pragma once
// The model of an output database: the root assembly, its instances with their nodes, elements,
// sets and section assignments, section categories and section points.
//
// The objects are small handles into the open database: copying them is cheap, and they stay
// valid until the database is closed or the API is finalised. Reading them from several threads
// at once is safe; nothing changes an open database.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/odbapi/odbEnum.h"
#include "platform/odbapi/odbSequence.h"

namespace odbapi {
namespace detail {
struct EntityRecord;
struct NodeStore;
struct ElementStore;
struct SetRecord;
struct SectionCategoryRecord;
struct SectionAssignmentRecord;
} // namespace detail
} // namespace odbapi

class odb_Part;
class odb_Union;

// A point through the thickness or across the section of an element; number -1 stands for
// "no section point" (the whole field).
class odb_SectionPoint
{
public:
    odb_SectionPoint() = default;
    odb_SectionPoint(int number, const odb_String& description) : m_number(number), m_description(description) {}

    int number() const { return m_number; }
    const odb_String& description() const { return m_description; }
    bool operator==(const odb_SectionPoint& other) const
    {
        return m_number == other.m_number && m_description == other.m_description;
    }

private:
    int m_number = -1;
    odb_String m_description;
};

typedef odb_Sequence<odb_SectionPoint> odb_SequenceSectionPoint;

// The section category of an element: a name, a description and the section points at which
// its results are stored.
class odb_SectionCategory
{
public:
    odb_SectionCategory() = default;

    odb_String name() const;
    odb_String description() const;
    const odb_SequenceSectionPoint& sectionPoints() const;
    const odb_SectionPoint& sectionPoints(int index) const;

    // Adds a section point (categories of a database being written only).
    odb_SectionPoint SectionPoint(int number, const odb_String& description);

private:
    friend class odbapi::detail::Builder;
    explicit odb_SectionCategory(const odbapi::detail::SectionCategoryRecord* record) : m_record(record) {}

    const odbapi::detail::SectionCategoryRecord* m_record = nullptr;
};

// A node: its label, three single-precision coordinates and the two integers by which the
// database identifies it: the instance it belongs to (its position in the root assembly's
// instance repository, -1 for the root assembly) and its position there. A node of the root
// assembly that stands for a node of an instance carries that node's pair.
class odb_Node
{
public:
    odb_Node() = default;
    odb_Node(int label, const float* coordinates, int sourceInstance = -1, int sourcePosition = -1)
        : m_label(label), m_coordinates{coordinates[0], coordinates[1], coordinates[2]},
          m_sourceInstance(sourceInstance), m_sourcePosition(sourcePosition)
    {
    }

    int label() const { return m_label; }
    const float* coordinates() const { return m_coordinates; }
    int sourceInstance() const { return m_sourceInstance; }
    int sourcePosition() const { return m_sourcePosition; }

private:
    int m_label = 0;
    float m_coordinates[3] = {0.0f, 0.0f, 0.0f};
    int m_sourceInstance = -1;
    int m_sourcePosition = -1;
};

// Nodes of an instance, of a set or of a part of them, in sequence order.
class odb_SequenceNode
{
public:
    odb_SequenceNode() = default;

    int size() const { return m_size; }
    odb_Node node(int index) const;
    odb_Node operator[](int index) const { return node(index); }

private:
    friend class odbapi::detail::Builder;
    struct Segment
    {
        const odbapi::detail::NodeStore* store;
        const std::vector<int>* indices; // positions in the store; null: every node in store order
        int count;
    };
    std::vector<Segment> m_segments;
    int m_size = 0;
};

// An element of an instance (or of the root assembly).
class odb_Element
{
public:
    odb_Element() = default;

    int label() const;
    // The element type name (for example "C3D8R").
    odb_String type() const;
    // The code of the element's geometry (1 point, 2 plot, 3 to 9 lines, 10 to 13 faces, 14 to 19
    // solids: tetrahedra, wedges, hexahedra, linear then quadratic).
    int geometry() const;
    // The position of the element in its instance's element sequence.
    int index() const { return m_index; }
    int numberOfNodes() const;
    // The node labels in the element's node order; count receives their number.
    const int* connectivity(int& count) const;
    odb_SectionCategory sectionCategory() const;
    // For elements of the root assembly: the instance of each node, in the order of the
    // connectivity (empty: a node of the root assembly); an empty sequence for elements of an
    // instance.
    odb_SequenceString instanceNames() const;

private:
    friend class odbapi::detail::Builder;
    odb_Element(const odbapi::detail::ElementStore* store, int index) : m_store(store), m_index(index) {}

    const odbapi::detail::ElementStore* m_store = nullptr;
    int m_index = 0;
};

// The element storage of an instance, from which element sequences are built by index.
class odb_Mesh
{
public:
    odb_Mesh() = default;
    int numElements() const;

private:
    friend class odbapi::detail::Builder;
    friend class odb_SequenceElement;
    explicit odb_Mesh(const odbapi::detail::ElementStore* store) : m_store(store) {}

    const odbapi::detail::ElementStore* m_store = nullptr;
};

// Elements in sequence order.
class odb_SequenceElement
{
public:
    odb_SequenceElement() = default;
    // The elements at the given positions of the mesh, in that order; an index outside the mesh
    // throws nex_Exception.
    odb_SequenceElement(const odb_SequenceInt& indices, const odb_Mesh& mesh);

    int size() const { return m_size; }
    int numElements() const { return m_size; }
    odb_Element element(int index) const;
    odb_Element operator[](int index) const { return element(index); }

private:
    friend class odbapi::detail::Builder;
    struct Segment
    {
        const odbapi::detail::ElementStore* store;
        const std::vector<int>* indices; // positions in the store; null: every element in order
        int count;
    };
    std::vector<Segment> m_segments;
    std::shared_ptr<const std::vector<int>> m_ownIndices; // for sequences built from indices
    int m_size = 0;
};

typedef odb_Sequence<odb_Enum::odb_ElementFaceEnum> odb_SequenceElementFace;

// A named set of elements, nodes or element faces, of one instance or (in the root assembly) of
// several.
class odb_Set
{
public:
    odb_Set() = default;

    odb_String name() const;
    // Internal sets are made by the pre-processor (for example the regions of section
    // assignments); the set repositories list them only when asked to.
    bool isInternal() const;
    const odb_SequenceString& instanceNames() const;
    // All members, instance after instance in the order of instanceNames.
    odb_SequenceElement elements() const;
    odb_SequenceNode nodes() const;
    odb_SequenceElementFace faces() const;
    // The members that belong to one instance (empty when the set has none there).
    odb_SequenceElement elements(const odb_String& instanceName) const;
    odb_SequenceNode nodes(const odb_String& instanceName) const;
    odb_SequenceElementFace faces(const odb_String& instanceName) const;

private:
    friend class odbapi::detail::Builder;
    explicit odb_Set(const odbapi::detail::SetRecord* record) : m_record(record) {}

    const odbapi::detail::SetRecord* m_record = nullptr;
};

typedef odb_Repository<odb_Set> odb_SetRepository;
typedef odb_RepositoryIT<odb_Set> odb_SetRepositoryIT;

// The assignment of a section to the elements of a set.
class odb_SectionAssignment
{
public:
    odb_SectionAssignment() = default;

    const odb_Set& region() const;
    odb_String sectionName() const;

private:
    friend class odbapi::detail::Builder;
    explicit odb_SectionAssignment(const odbapi::detail::SectionAssignmentRecord* record) : m_record(record) {}

    const odbapi::detail::SectionAssignmentRecord* m_record = nullptr;
};

typedef odb_Sequence<odb_SectionAssignment> odb_SequenceSectionAssignment;

// A value that is a number or a text.
class odb_Union
{
public:
    odb_Union() = default;
    explicit odb_Union(double value) : m_isFloat(true), m_value(value) {}
    explicit odb_Union(const odb_String& text) : m_text(text) {}
    // The value as a float; throws nex_Exception when the union holds a text.
    float getFloat() const;
    const odb_String& getString() const { return m_text; }

private:
    bool m_isFloat = false;
    double m_value = 0.0;
    odb_String m_text;
};

// A datum coordinate system of the root assembly: its type, origin and the unit vectors of its
// axes.
class odb_DatumCsys
{
public:
    odb_String name() const { return m_name; }
    odb_Enum::odb_DatumCsysTypeEnum type() const { return m_type; }
    const float* origin() const { return m_origin; }
    const float* xAxis() const { return m_axes[0]; }
    const float* yAxis() const { return m_axes[1]; }
    const float* zAxis() const { return m_axes[2]; }

private:
    friend class odbapi::detail::Builder;

    odb_String m_name;
    odb_Enum::odb_DatumCsysTypeEnum m_type = odb_Enum::CARTESIAN;
    float m_origin[3] = {0.0f, 0.0f, 0.0f};
    float m_axes[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
};

typedef odb_Repository<odb_DatumCsys> odb_DatumCsysRepository;

// The beam section orientation of the elements of a set: method 0 gives the approximate
// n1 direction as a vector.
class odb_BeamOrientation
{
public:
    int method() const { return m_method; }
    const float* vector() const { return m_vector; }
    const odb_Set& region() const { return m_region; }

private:
    friend class odbapi::detail::Builder;
    int m_method = 0;
    float m_vector[3] = {0.0f, 0.0f, 0.0f};
    odb_Set m_region;
};

typedef odb_Sequence<odb_BeamOrientation> odb_SequenceBeamOrientation;

// The material orientation of the elements of a set: a local coordinate system, turned by
// the angle (degrees) about its axis (0, 1 or 2).
class odb_MaterialOrientation
{
public:
    const odb_Set& region() const { return m_region; }
    const odb_DatumCsys& localCsys() const { return m_localCsys; }
    int axis() const { return m_axis; }
    float angle() const { return m_angle; }

private:
    friend class odbapi::detail::Builder;
    odb_Set m_region;
    odb_DatumCsys m_localCsys;
    int m_axis = 0;
    float m_angle = 0.0f;
};

typedef odb_Sequence<odb_MaterialOrientation> odb_SequenceMaterialOrientation;

// A segment of the profile of an analytic surface: its type ("START", "LINE", "CIRCLE",
// "PARABOLA") and rows of (x, y) points (the end point, then the centre or middle point).
class odb_AnalyticSurfaceSegment
{
public:
    odb_String type() const { return m_type; }
    const odb_SequenceSequenceFloat& data() const { return m_data; }

private:
    friend class odbapi::detail::Builder;
    odb_String m_type;
    odb_SequenceSequenceFloat m_data;
};

typedef odb_Sequence<odb_AnalyticSurfaceSegment> odb_SequenceAnalyticSurfaceSegment;

// The analytic rigid surface of an instance: its type ("SEGMENTS", "CYLINDER",
// "REVOLUTION", ...), fillet radius, profile segments and local coordinate data (three rows
// of three values).
class odb_AnalyticSurface
{
public:
    odb_String name() const { return m_name; }
    odb_String type() const { return m_type; }
    float filletRadius() const { return m_filletRadius; }
    const odb_SequenceAnalyticSurfaceSegment& segments() const { return m_segments; }
    const odb_SequenceSequenceFloat& localCoordData() const { return m_localCoordData; }

private:
    friend class odbapi::detail::Builder;
    odb_String m_name;
    odb_String m_type;
    float m_filletRadius = 0.0f;
    odb_SequenceAnalyticSurfaceSegment m_segments;
    odb_SequenceSequenceFloat m_localCoordData;
};

// Element control parameters of written elements; only the default is used.
class odb_ElemCtrlParams
{
};

// Nodes, elements and sets: what instances and the root assembly have in common.
class odb_DiscreteEntity
{
public:
    odb_DiscreteEntity() = default;

    odb_String name() const;
    // The dimension of the space the entity is embedded in (odb_Enum::odb_DimensionEnum).
    odb_Enum::odb_DimensionEnum embeddedSpace() const;
    odb_SequenceNode nodes() const;
    odb_SequenceElement elements() const;
    // With includeInternal false the internal sets are left out.
    const odb_SetRepository& elementSets(bool includeInternal = false) const;
    const odb_SetRepository& nodeSets(bool includeInternal = false) const;
    const odb_SetRepository& surfaces(bool includeInternal = false) const;
    // The element or node of a label; throws nex_Exception when the entity has none.
    odb_Element getElementFromLabel(int label) const;
    odb_Node getNodeFromLabel(int label) const;

protected:
    friend class odbapi::detail::Builder;
    explicit odb_DiscreteEntity(const odbapi::detail::EntityRecord* record) : m_record(record) {}

    const odbapi::detail::EntityRecord* m_record = nullptr;
};

class odb_Instance : public odb_DiscreteEntity
{
public:
    odb_Instance() = default;

    const odb_SequenceSectionAssignment& sectionAssignments() const;
    const odb_Mesh& mesh() const;
    const odb_SequenceBeamOrientation& beamOrientations() const;
    const odb_SequenceMaterialOrientation& materialOrientations() const;
    bool hasAnalyticSurface() const;
    // Throws nex_Exception when the instance has none.
    const odb_AnalyticSurface& analyticSurface() const;

    // New sets of the instance's labels, in any open database (one open for reading keeps them
    // in memory only); a label the instance lacks throws nex_Exception with "Invalid node
    // label" or "Invalid element label".
    odb_Set& NodeSet(const odb_String& name, const odb_SequenceInt& labels, bool unsorted, bool internal);
    odb_Set& ElementSet(const odb_String& name, const odb_SequenceInt& labels, bool internal);

private:
    friend class odbapi::detail::Builder;
    using odb_DiscreteEntity::odb_DiscreteEntity;
};

typedef odb_Repository<odb_Instance> odb_InstanceRepository;
typedef odb_RepositoryIT<odb_Instance> odb_InstanceRepositoryIT;

class odb_Assembly : public odb_DiscreteEntity
{
public:
    odb_Assembly() = default;

    const odb_InstanceRepository& instances() const;
    const odb_SequenceSectionAssignment& sectionAssignments() const;
    const odb_DatumCsysRepository& datumCsyses() const;

    // Sets over the labels of the named instances (an empty name: the root assembly's own nodes
    // or elements) are made in any open database, as the instance's sets are. The other
    // operations write a database being written, and throw odb_Exception in one open for
    // reading.
    odb_Instance& Instance(const odb_String& name, const odb_Part& part, const odb_SequenceSequenceFloat& transform);
    odb_Set& NodeSet(const odb_String& name, const odb_SequenceString& instanceNames,
                     const odb_SequenceSequenceInt& labels, bool unsorted, bool internal);
    odb_Set& ElementSet(const odb_String& name, const odb_SequenceString& instanceNames,
                        const odb_SequenceSequenceInt& labels, bool internal);
    void addNodes(const odb_SequenceInt& labels, const odb_SequenceSequenceFloat& coordinates,
                  const odb_String& nodeSetName);
    void addElements(const odb_SequenceInt& labels, const odb_SequenceSequenceInt& connectivity,
                     const odb_Sequence<odb_SequenceString>& instanceNames, const odb_String& type,
                     const odb_String& elementSetName, const odb_SectionCategory& category,
                     const odb_ElemCtrlParams& parameters);
    odb_DatumCsys& DatumCsysByThreePoints(const odb_String& name, odb_Enum::odb_DatumCsysTypeEnum type,
                                          const float origin[3], const float point1[3], const float point2[3]);

private:
    friend class odbapi::detail::Builder;
    using odb_DiscreteEntity::odb_DiscreteEntity;
};

// A part of a database being written: its nodes and elements, which every instance of it made
// afterwards (odb_Assembly::Instance) has as its own.
class odb_Part
{
public:
    odb_Part() = default;
    odb_String name() const;

    // Adds nodes (two or three coordinates each; a missing third is 0) and, with a name, puts
    // them in a node set of that name. A label the part has already throws nex_Exception.
    void addNodes(const odb_SequenceInt& labels, const odb_SequenceSequenceFloat& coordinates,
                  const odb_String& nodeSetName);
    // Adds elements of one type (every node label a node of the part) with their section
    // category and, with a name, puts them in an element set of that name.
    void addElements(const odb_SequenceInt& labels, const odb_SequenceSequenceInt& connectivity,
                     const odb_String& type, const odb_String& elementSetName, const odb_SectionCategory& category,
                     const odb_ElemCtrlParams& parameters);

private:
    friend class odbapi::detail::Builder;
    explicit odb_Part(const odbapi::detail::EntityRecord* record) : m_record(record) {}

    const odbapi::detail::EntityRecord* m_record = nullptr;
};
