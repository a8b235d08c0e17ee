// The result handles: accessors over the records of an open database, and field-output subsets.
#include "platform/odbapi/odbRecords_p.h"

#include <unordered_set>

namespace odbapi {
namespace detail {

namespace {

template <class T>
const T* dataOrNull(const std::vector<T>& values)
{
    return values.empty() ? nullptr : values.data();
}

} // namespace

// Wraps each of the record's blocks in order as a handle that points into record->blocks, so the
// record must outlive the field and every copy of it. The locations come from the caller, not from
// the record, and record must not be null because it is read without a check.
odb_FieldOutput Builder::field(const FieldRecord* record, const odb_SequenceFieldLocation& locations)
{
    odb_FieldOutput field;
    field.m_record = record;
    field.m_locations = locations;
    for (const std::unique_ptr<BulkBlockRecord>& block : record->blocks)
        append(field.m_blocks, Builder::block(block.get()));
    return field;
}

// Copies the shared pointer to the owned blocks rather than the blocks themselves. A subset of a
// subset therefore keeps alive the blocks that an earlier region subset made, even after the field
// it was cut from is gone.
odb_FieldOutput Builder::subset(const odb_FieldOutput& field, const odb_SequenceFieldLocation& locations,
                                const odb_SequenceFieldBulkData& blocks)
{
    odb_FieldOutput result;
    result.m_record = field.m_record;
    result.m_locations = locations;
    result.m_blocks = blocks;
    result.m_owned = field.m_owned;
    return result;
}

// Creates the owner list only on first use. The handle is appended before the move; the raw
// pointer stays valid because moving the unique_ptr does not move the block. When m_owned is
// already shared with the field this one was cut from, the new block joins that shared list.
void Builder::own(odb_FieldOutput& field, std::unique_ptr<BulkBlockRecord> block)
{
    if (!field.m_owned)
        field.m_owned = std::make_shared<std::vector<std::unique_ptr<BulkBlockRecord>>>();
    append(field.m_blocks, Builder::block(block.get()));
    field.m_owned->push_back(std::move(block));
}

namespace {

// The values of a block whose labels the set holds, in the block's order; null when none is.
std::unique_ptr<BulkBlockRecord> filtered(const BulkBlockRecord& block, const std::unordered_set<int>& labels,
                                          bool byNode)
{
    // A node set filters by nodeLabels and any other kind by elementLabels. A block with no labels
    // of that kind gives null, so an element-set subset drops a block that has only node labels.
    const std::vector<int>& own = byNode ? block.nodeLabels : block.elementLabels;
    if (own.empty())
        return nullptr;
    auto result = std::make_unique<BulkBlockRecord>();
    BulkBlockRecord& r = *result;
    r.position = block.position;
    r.dataType = block.dataType;
    r.precision = block.precision;
    r.width = block.width;
    r.orientationWidth = block.orientationWidth;
    r.sectionPoint = block.sectionPoint;
    r.instance = block.instance;
    // Value i of the block occupies entries [i*w, (i+1)*w) of each value array and [i*ow,
    // (i+1)*ow) of each orientation array. For example, with width 3, value 2 is entries 6, 7 and
    // 8.
    const std::size_t w = static_cast<std::size_t>(block.width);
    const std::size_t ow = static_cast<std::size_t>(block.orientationWidth);
    // Skips any array the block does not have. The result's copy of that array then stays empty,
    // and dataOrNull reports it as null.
    auto copy = [](auto& to, const auto& from, std::size_t i, std::size_t n) {
        if (!from.empty())
            to.insert(to.end(), from.begin() + static_cast<std::ptrdiff_t>(i * n),
                      from.begin() + static_cast<std::ptrdiff_t>((i + 1) * n));
    };
    // numberOfElements grows when a kept value's element label differs from the previously kept
    // one. Kept labels 5,5,5,5,9,9,9,9 give length 8 and two elements. This count is right only
    // while each element's values are consecutive in the block.
    int lastElement = 0;
    bool first = true;
    for (std::size_t i = 0; i < own.size(); ++i)
    {
        if (!labels.count(own[i]))
            continue;
        copy(r.data, block.data, i, w);
        copy(r.dataDouble, block.dataDouble, i, w);
        copy(r.conjugate, block.conjugate, i, w);
        copy(r.conjugateDouble, block.conjugateDouble, i, w);
        copy(r.orientations, block.orientations, i, ow);
        copy(r.orientationsDouble, block.orientationsDouble, i, ow);
        copy(r.nodeLabels, block.nodeLabels, i, 1);
        copy(r.elementLabels, block.elementLabels, i, 1);
        copy(r.integrationPoints, block.integrationPoints, i, 1);
        copy(r.faces, block.faces, i, 1);
        // The values of one element are consecutive.
        if (!block.elementLabels.empty() && (first || block.elementLabels[i] != lastElement))
            ++r.numberOfElements;
        lastElement = block.elementLabels.empty() ? 0 : block.elementLabels[i];
        first = false;
        ++r.length;
    }
    // When no label of the block is in the set, the result is null, so getSubset(region) never
    // adds an empty block.
    if (r.length == 0)
        return nullptr;
    return result;
}

} // namespace

} // namespace detail
} // namespace odbapi

using odbapi::detail::Builder;
using odbapi::detail::checked;
using odbapi::detail::dataOrNull;

// ---------------------------------------------------------------------------------------------
// Bulk data blocks.

odb_Enum::odb_ResultPositionEnum odb_FieldBulkData::position() const
{
    // Every block accessor reads through checked, so an empty handle throws nex_Exception naming a
    // bulk data block instead of dereferencing null.
    return static_cast<odb_Enum::odb_ResultPositionEnum>(checked(m_record, "bulk data block").position);
}

odb_Enum::odb_DataTypeEnum odb_FieldBulkData::type() const
{
    return static_cast<odb_Enum::odb_DataTypeEnum>(checked(m_record, "bulk data block").dataType);
}

odb_Enum::odb_PrecisionEnum odb_FieldBulkData::precision() const
{
    return static_cast<odb_Enum::odb_PrecisionEnum>(checked(m_record, "bulk data block").precision);
}

int odb_FieldBulkData::length() const
{
    return checked(m_record, "bulk data block").length;
}

int odb_FieldBulkData::width() const
{
    return checked(m_record, "bulk data block").width;
}

int odb_FieldBulkData::numberOfElements() const
{
    return checked(m_record, "bulk data block").numberOfElements;
}

int odb_FieldBulkData::valuesPerElement() const
{
    const odbapi::detail::BulkBlockRecord& block = checked(m_record, "bulk data block");
    // The average number of values per element, found by integer division. Length 8 over 2
    // elements gives 4. A block that counts no elements, such as a nodal one, gives 0 rather than
    // dividing by zero.
    return block.numberOfElements > 0 ? block.length / block.numberOfElements : 0;
}

int odb_FieldBulkData::orientationWidth() const
{
    return checked(m_record, "bulk data block").orientationWidth;
}

// Each pointer accessor returns null when the block lacks that array. Otherwise the pointer refers
// to the record's vector and holds width entries per value, or orientationWidth entries for the
// coordinate systems.
const float* odb_FieldBulkData::data() const
{
    return dataOrNull(checked(m_record, "bulk data block").data);
}

const float* odb_FieldBulkData::conjugateData() const
{
    return dataOrNull(checked(m_record, "bulk data block").conjugate);
}

const double* odb_FieldBulkData::conjugateDataDouble() const
{
    return dataOrNull(checked(m_record, "bulk data block").conjugateDouble);
}

const double* odb_FieldBulkData::dataDouble() const
{
    return dataOrNull(checked(m_record, "bulk data block").dataDouble);
}

const float* odb_FieldBulkData::localCoordSystem() const
{
    return dataOrNull(checked(m_record, "bulk data block").orientations);
}

const double* odb_FieldBulkData::localCoordSystemDouble() const
{
    return dataOrNull(checked(m_record, "bulk data block").orientationsDouble);
}

const int* odb_FieldBulkData::nodeLabels() const
{
    return dataOrNull(checked(m_record, "bulk data block").nodeLabels);
}

const int* odb_FieldBulkData::elementLabels() const
{
    return dataOrNull(checked(m_record, "bulk data block").elementLabels);
}

const int* odb_FieldBulkData::integrationPoints() const
{
    return dataOrNull(checked(m_record, "bulk data block").integrationPoints);
}

const odb_Enum::odb_ElementFaceEnum* odb_FieldBulkData::faces() const
{
    return dataOrNull(checked(m_record, "bulk data block").faces);
}

const odb_SectionPoint& odb_FieldBulkData::sectionPoint() const
{
    return checked(m_record, "bulk data block").sectionPoint;
}

const odb_Instance& odb_FieldBulkData::instance() const
{
    return checked(m_record, "bulk data block").instance;
}

// ---------------------------------------------------------------------------------------------
// Field outputs.

odb_String odb_FieldOutput::name() const
{
    // name, isComplex, description and type accept an empty handle and give an empty or undefined
    // answer. componentLabels and validInvariants instead throw for one.
    return m_record ? odb_String(m_record->name) : odb_String();
}

bool odb_FieldOutput::isComplex() const
{
    return m_record && m_record->complex;
}

odb_String odb_FieldOutput::description() const
{
    return m_record ? odb_String(m_record->description) : odb_String();
}

odb_Enum::odb_DataTypeEnum odb_FieldOutput::type() const
{
    return static_cast<odb_Enum::odb_DataTypeEnum>(m_record ? m_record->dataType : odb_Enum::UNDEFINED_DATATYPE);
}

const odb_SequenceString& odb_FieldOutput::componentLabels() const
{
    return checked(m_record, "field output").componentLabels;
}

const odb_Sequence<odb_InvariantEnum>& odb_FieldOutput::validInvariants() const
{
    return checked(m_record, "field output").invariants;
}

odb_FieldOutput odb_FieldOutput::getSubset(odb_Enum::odb_ResultPositionEnum position, bool, bool) const
{
    // Keeps, in their order, the locations whose position is exactly the requested one.
    odb_SequenceFieldLocation locations;
    for (int i = 0; i < m_locations.size(); ++i)
    {
        if (m_locations[i].position() == position)
            Builder::append(locations, m_locations[i]);
    }
    // Element-nodal values of a field stored at integration points are extrapolated ones: the
    // subset has them at the integration points' section points.
    for (int i = 0; i < m_locations.size() && locations.size() == 0 && position == odb_Enum::ELEMENT_NODAL; ++i)
    {
        // The loop condition stops at the first integration-point location appended. It runs only
        // when no location was found directly at ELEMENT_NODAL.
        if (m_locations[i].position() == odb_Enum::INTEGRATION_POINT)
            Builder::append(locations, odb_FieldLocation(position, m_locations[i].sectionPoints()));
    }
    // Blocks are chosen by their own stored position. Here, unlike for the locations, no
    // integration-point block stands in for an element-nodal one.
    odb_SequenceFieldBulkData blocks;
    for (int i = 0; i < m_blocks.size(); ++i)
    {
        if (m_blocks[i].position() == position)
            Builder::append(blocks, m_blocks[i]);
    }
    // The subset keeps the source's record and owned blocks, so its name, type and labels match
    // the source's.
    return Builder::subset(*this, locations, blocks);
}

odb_FieldOutput odb_FieldOutput::getSubset(const odb_SectionPoint& sectionPoint) const
{
    // Blocks match when their section point numbers are equal; the locations are kept unchanged.
    odb_SequenceFieldBulkData blocks;
    for (int i = 0; i < m_blocks.size(); ++i)
    {
        if (m_blocks[i].sectionPoint().number() == sectionPoint.number())
            Builder::append(blocks, m_blocks[i]);
    }
    return Builder::subset(*this, m_locations, blocks);
}

odb_FieldOutput odb_FieldOutput::getSubset(const odb_Set& region) const
{
    // An element set or a surface filters by element labels; a surface's faces play no part in the
    // filtering.
    const odbapi::detail::SetRecord& set = checked(Builder::record(region), "set");
    const bool byNode = set.kind == odbapi::detail::NODE_SET;
    // Starts with the source's locations and no blocks. Each block kept below is a new filtered
    // copy owned by the result.
    odb_FieldOutput result = Builder::subset(*this, m_locations, odb_SequenceFieldBulkData());
    for (int i = 0; i < m_blocks.size(); ++i)
    {
        const odbapi::detail::BulkBlockRecord& block = checked(Builder::record(m_blocks[i]), "bulk data block");
        const odbapi::detail::EntityRecord* entity = Builder::record(block.instance);
        std::unordered_set<int> labels;
        for (const odbapi::detail::SetMembers& members : set.members)
        {
            // A block belongs to a set member when their entities have the same name. A block
            // whose instance handle has no record gathers no labels and is skipped.
            if (!entity || members.entity->name != entity->name)
                continue;
            for (int index : members.indices)
                labels.insert(byNode ? members.entity->nodes.labels[static_cast<std::size_t>(index)]
                                     : members.entity->elements.labels[static_cast<std::size_t>(index)]);
        }
        if (labels.empty())
            continue;
        std::unique_ptr<odbapi::detail::BulkBlockRecord> kept = odbapi::detail::filtered(block, labels, byNode);
        if (kept)
            Builder::own(result, std::move(kept));
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Frames and steps.

odb_String odb_Frame::description() const
{
    // Every frame accessor throws nex_Exception for an empty handle. The references returned, such
    // as fieldOutputs, point into the frame's record.
    return checked(m_record, "frame").description;
}

float odb_Frame::frameValue() const
{
    return checked(m_record, "frame").frameValue;
}

odb_Enum::odb_DomainEnum odb_Frame::domain() const
{
    return static_cast<odb_Enum::odb_DomainEnum>(checked(m_record, "frame").domain);
}

int odb_Frame::incrementNumber() const
{
    return checked(m_record, "frame").incrementNumber;
}

int odb_Frame::frameId() const
{
    return checked(m_record, "frame").frameId;
}

float odb_Frame::frequency() const
{
    return checked(m_record, "frame").frequency;
}

int odb_Frame::cyclicModeNumber() const
{
    return checked(m_record, "frame").cyclicModeNumber;
}

bool odb_Frame::isImaginary() const
{
    return checked(m_record, "frame").imaginary;
}

odb_LoadCase odb_Frame::loadCase() const
{
    // The load case is built from the frame's stored name; an empty string is passed on as it is.
    return odb_LoadCase(checked(m_record, "frame").loadCase);
}

const odb_FieldOutputRepository& odb_Frame::fieldOutputs() const
{
    return checked(m_record, "frame").fieldOutputs;
}

odb_String odb_Step::name() const
{
    // Every step accessor reads through checked, so an empty step handle throws nex_Exception.
    // frames and historyRegions give references into the step's record, which stay usable while
    // the database is open.
    return checked(m_record, "step").name;
}

odb_String odb_Step::description() const
{
    return checked(m_record, "step").description;
}

odb_String odb_Step::procedure() const
{
    return checked(m_record, "step").procedure;
}

odb_Enum::odb_DomainEnum odb_Step::domain() const
{
    return static_cast<odb_Enum::odb_DomainEnum>(checked(m_record, "step").domain);
}

double odb_Step::timePeriod() const
{
    return checked(m_record, "step").timePeriod;
}

double odb_Step::totalTime() const
{
    return checked(m_record, "step").totalTime;
}

bool odb_Step::nlgeom() const
{
    return checked(m_record, "step").nlgeom;
}

const odb_SequenceFrame& odb_Step::frames() const
{
    return checked(m_record, "step").frames;
}

const odb_HistoryRegionRepository& odb_Step::historyRegions() const
{
    return checked(m_record, "step").historyRegions;
}
