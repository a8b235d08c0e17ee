#pragma once
// The results of an output database: steps, their frames, the field outputs of a frame with
// their locations and bulk data blocks, and the history outputs of a step.
//
// Like the model objects these are handles into the open database (see odbModel.h).
#include <memory>
#include <vector>

#include "platform/odbapi/odbModel.h"

namespace odbapi {
namespace detail {
struct BulkBlockRecord;
struct FieldRecord;
struct FrameRecord;
struct StepRecord;
} // namespace detail
} // namespace odbapi

class odb_LoadCase
{
public:
    odb_LoadCase() = default;
    explicit odb_LoadCase(const odb_String& name) : m_name(name) {}
    const odb_String& name() const { return m_name; }

private:
    odb_String m_name;
};

// A position at which a field output has values, with the section points it has there.
class odb_FieldLocation
{
public:
    odb_FieldLocation() = default;
    odb_FieldLocation(odb_Enum::odb_ResultPositionEnum position, const odb_SequenceSectionPoint& sectionPoints)
        : m_position(position), m_sectionPoints(sectionPoints)
    {
    }

    odb_Enum::odb_ResultPositionEnum position() const { return m_position; }
    const odb_SequenceSectionPoint& sectionPoints() const { return m_sectionPoints; }
    const odb_SectionPoint& sectionPoint(int index) const { return m_sectionPoints[index]; }

private:
    odb_Enum::odb_ResultPositionEnum m_position = odb_Enum::UNDEFINED_POSITION;
    odb_SequenceSectionPoint m_sectionPoints;
};

typedef odb_Sequence<odb_FieldLocation> odb_SequenceFieldLocation;

// One block of a field output's values: values of one instance, one position and one section
// point. Arrays are handed out as pointers into the database (null when the block has none);
// each holds one entry (or width, or orientationWidth entries) per value.
class odb_FieldBulkData
{
public:
    odb_FieldBulkData() = default;

    odb_Enum::odb_ResultPositionEnum position() const;
    odb_Enum::odb_DataTypeEnum type() const;
    odb_Enum::odb_PrecisionEnum precision() const;
    // Number of values.
    int length() const;
    // Components per value.
    int width() const;
    // Number of elements the values belong to (0 for nodal values); the values of one element
    // are consecutive, valuesPerElement() of them.
    int numberOfElements() const;
    int valuesPerElement() const;
    // Floats per value of the local coordinate systems: 4 (a quaternion x, y, z, w), 2 (a
    // rotation about z: z, w) or 0 (the values are in the global system).
    int orientationWidth() const;

    // Values, width per value: data() in single precision, dataDouble() in double precision
    // (the other one is null).
    const float* data() const;
    const double* dataDouble() const;
    // Conjugate (imaginary) parts of complex values, width per value, in the block's precision
    // (null for a field that is not complex).
    const float* conjugateData() const;
    const double* conjugateDataDouble() const;
    const float* localCoordSystem() const;
    const double* localCoordSystemDouble() const;
    const int* nodeLabels() const;
    const int* elementLabels() const;
    const int* integrationPoints() const;
    const odb_Enum::odb_ElementFaceEnum* faces() const;

    const odb_SectionPoint& sectionPoint() const;
    // The instance of the values; its name is empty for values of the root assembly.
    const odb_Instance& instance() const;

private:
    friend class odbapi::detail::Builder;
    explicit odb_FieldBulkData(const odbapi::detail::BulkBlockRecord* record) : m_record(record) {}

    const odbapi::detail::BulkBlockRecord* m_record = nullptr;
};

typedef odb_Sequence<odb_FieldBulkData> odb_SequenceFieldBulkData;

// A field output of a frame, or a subset of one. A default-made field output has an empty name
// and no values.
class odb_FieldOutput
{
public:
    odb_FieldOutput() = default;

    odb_String name() const;
    odb_String description() const;
    odb_Enum::odb_DataTypeEnum type() const;
    const odb_SequenceString& componentLabels() const;
    const odb_Sequence<odb_InvariantEnum>& validInvariants() const;
    bool isComplex() const;
    const odb_SequenceFieldLocation& locations() const { return m_locations; }
    const odb_SequenceFieldBulkData& bulkDataBlocks() const { return m_blocks; }

    // The values at one position: the blocks of that position (the API converts nothing: a
    // fixture holds the blocks a subset at a position returns). The two flags are accepted
    // and not used.
    odb_FieldOutput getSubset(odb_Enum::odb_ResultPositionEnum position, bool extrapolate = false,
                              bool computeAverage = true) const;
    // The values at one section point: the blocks of that section point number.
    odb_FieldOutput getSubset(const odb_SectionPoint& sectionPoint) const;
    // The values on a set: of an element set the values of its elements, of a node set the
    // values at its nodes (nodal and element-nodal values), each block of an instance keeping
    // the values of that instance's members in the block's own order.
    odb_FieldOutput getSubset(const odb_Set& region) const;

    // Adds values of a field being written: one row per node of a node set (NODAL), per element
    // of an element set (CENTROID, INTEGRATION_POINT, WHOLE_ELEMENT) or per element node
    // (ELEMENT_NODAL), every row of the same width; one block per instance of the set, at the
    // section point (number -1: none). Conjugate rows, when given, make the field complex.
    // The field's handles in its frame's repository show the new values; this one too.
    void addData(odb_Enum::odb_ResultPositionEnum position, const odb_Set& region,
                 const odb_SequenceSequenceFloat& data, const odb_SectionPoint& sectionPoint,
                 const odb_SequenceSequenceFloat& conjugateData);

private:
    friend class odbapi::detail::Builder;

    const odbapi::detail::FieldRecord* m_record = nullptr;
    odb_SequenceFieldLocation m_locations;
    odb_SequenceFieldBulkData m_blocks;
    // Blocks made for this subset (a subset on a set), shared by its copies.
    std::shared_ptr<std::vector<std::unique_ptr<odbapi::detail::BulkBlockRecord>>> m_owned;
};

class odb_FieldOutputRepository : public odb_Repository<odb_FieldOutput>
{
public:
    odb_FieldOutputRepository() : odb_Repository<odb_FieldOutput>("field output") {}
    // The names of the field outputs, in repository order.
    odb_SequenceString getFieldOutputNames() const { return keys(); }
};

typedef odb_RepositoryIT<odb_FieldOutput> odb_FieldOutputRepositoryIT;

class odb_Frame
{
public:
    odb_Frame() = default;

    odb_String description() const;
    float frameValue() const;
    odb_Enum::odb_DomainEnum domain() const;
    int incrementNumber() const;
    // The position of the frame in its step, from 0.
    int frameId() const;
    float frequency() const;
    // Negative: no cyclic mode.
    int cyclicModeNumber() const;
    bool isImaginary() const;
    odb_LoadCase loadCase() const;
    const odb_FieldOutputRepository& fieldOutputs() const;

    // A new field output of a frame being written.
    odb_FieldOutput& FieldOutput(const odb_String& name, const odb_String& description,
                                 odb_Enum::odb_DataTypeEnum type, const odb_SequenceString& componentLabels,
                                 const odb_Sequence<odb_InvariantEnum>& validInvariants, bool isEngineeringTensor);

private:
    friend class odbapi::detail::Builder;
    explicit odb_Frame(const odbapi::detail::FrameRecord* record) : m_record(record) {}

    const odbapi::detail::FrameRecord* m_record = nullptr;
};

typedef odb_Sequence<odb_Frame> odb_SequenceFrame;

// History outputs of a step: regions (a point of the model: a node, an integration point of an
// element, a whole element or the whole model) and the outputs written there.
class odb_HistoryPoint
{
public:
    odb_Enum::odb_ResultPositionEnum position() const { return m_position; }
    // The instance of the point (its name is empty for the root assembly).
    const odb_Instance& instance() const { return m_instance; }
    // -1 where the position has none.
    int nodeLabel() const { return m_nodeLabel; }
    int elementLabel() const { return m_elementLabel; }
    int ipNumber() const { return m_ipNumber; }
    int sectionPointNumber() const { return m_sectionPointNumber; }

private:
    friend class odbapi::detail::Builder;

    odb_Enum::odb_ResultPositionEnum m_position = odb_Enum::UNDEFINED_POSITION;
    odb_Instance m_instance;
    int m_nodeLabel = -1;
    int m_elementLabel = -1;
    int m_ipNumber = -1;
    int m_sectionPointNumber = -1;
};

class odb_HistoryOutput
{
public:
    odb_String name() const { return m_name; }
    odb_String description() const { return m_description; }
    // (time, value) pairs in increment order; the conjugate (imaginary) pairs of a complex
    // output, empty for a real one.
    const odb_SequenceSequenceFloat& data() const { return m_data; }
    const odb_SequenceSequenceFloat& conjugateData() const { return m_conjugateData; }

private:
    friend class odbapi::detail::Builder;

    odb_String m_name;
    odb_String m_description;
    odb_SequenceSequenceFloat m_data;
    odb_SequenceSequenceFloat m_conjugateData;
};

typedef odb_Repository<odb_HistoryOutput> odb_HistoryOutputRepository;

class odb_HistoryRegion
{
public:
    const odb_HistoryPoint& historyPoint() const { return m_point; }
    const odb_HistoryOutputRepository& historyOutputs() const { return m_outputs; }

private:
    friend class odbapi::detail::Builder;

    odb_HistoryPoint m_point;
    odb_HistoryOutputRepository m_outputs{"history output"};
};

typedef odb_Repository<odb_HistoryRegion> odb_HistoryRegionRepository;

class odb_Step
{
public:
    odb_Step() = default;

    odb_String name() const;
    odb_String description() const;
    odb_String procedure() const;
    odb_Enum::odb_DomainEnum domain() const;
    double timePeriod() const;
    double totalTime() const;
    bool nlgeom() const;
    const odb_SequenceFrame& frames() const;
    const odb_HistoryRegionRepository& historyRegions() const;

    // A new frame of a step being written (its id: the number of frames before it).
    odb_Frame& Frame(int incrementNumber, float frameValue, const odb_String& description);
    void setDefaultDeformedField(const odb_FieldOutput& field);

private:
    friend class odbapi::detail::Builder;
    explicit odb_Step(const odbapi::detail::StepRecord* record) : m_record(record) {}

    const odbapi::detail::StepRecord* m_record = nullptr;
};

typedef odb_Repository<odb_Step> odb_StepRepository;
typedef odb_RepositoryIT<odb_Step> odb_StepRepositoryIT;
