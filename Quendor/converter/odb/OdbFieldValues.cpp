// Field values of the direct output-database route: the values of one result of one frame are
// copied from the database's bulk data blocks into one list per part, rotated from local
// coordinate systems into the global one, and written as one result-values block per part.
//
// The copying runs as one parallel loop per bulk data block, over its nodal values or its
// elements. Each iteration writes only the slots of its own node or element, so nothing is
// locked; the value lists are sized before the loop and the shared tables are only read. What
// does not depend on the iteration (data type, width, local systems) is checked once per block
// on the calling thread, and a block whose labels repeat runs on the calling thread, so the
// values never depend on how the work was split.
#include "MorQelm/writer/blocks/Block.h"
#include "MorQelm/writer/blocks/ResultBlock.h"
#include "MorQelm/writer/blocks/ResultValuesBlock.h"
#include "Quendor/converter/ConsoleLines.h"
#include "Quendor/converter/odb/OdbExportSession.h"
#include "Quendor/converter/odb/OdbStages.h"
#include "platform/odbapi/odbApi.h"
#include "platform/odbapi/odbLocalSystem.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using mor::qelm::ResultBlock;

const float UNDEFINED_VALUE = FLT_MAX; // 3.4028235e38, the format's undefined value

int componentsOf(int resultType)
{
    switch (resultType)
    {
    case ResultBlock::VECTOR:
    case ResultBlock::DISPLACEMENT:
        return 3;
    case ResultBlock::TENSOR:
        return 6;
    default:
        return 1;
    }
}

mor::qelm::ResultValuesBlock::ResultValueDimension dimensionOf(int components)
{
    return components == 6   ? mor::qelm::ResultValuesBlock::DIM_TENSOR
           : components == 3 ? mor::qelm::ResultValuesBlock::DIM_VECTOR
                             : mor::qelm::ResultValuesBlock::DIM_SCALAR;
}

bool isTensorType(int dataType)
{
    return dataType >= odb_Enum::TENSOR_3D_FULL && dataType <= odb_Enum::TENSOR_2D_SURFACE;
}

// The arrays of one bulk data block, in single precision.
struct OdbBulkBlockView
{
    const float* values = nullptr;      // width floats per value
    const int* nodeLabels = nullptr;    // one per value
    const int* elementLabels = nullptr; // one per value
    const float* localSystem = nullptr; // orientationWidth floats per value, or none
    int valuesPerElement = 0;
    int orientationWidth = 0;
    int width = 0;
    std::string instanceName;
    int count = 0;        // values
    int elementCount = 0; // elements the values belong to
    std::vector<float> valuesCopy;      // of double-precision blocks
    std::vector<float> localSystemCopy; // of double-precision blocks
};

template <class Real>
const float* singlePrecision(const Real* source, std::size_t count, std::vector<float>& copy)
{
    copy.assign(source, source + count);
    return copy.data();
}

void makeView(const odb_FieldBulkData& block, OdbBulkBlockView& view)
{
    view.count = std::max(block.length(), 0);
    view.width = block.width();
    view.elementCount = std::max(block.numberOfElements(), 0);
    view.valuesPerElement = view.elementCount > 0 ? block.valuesPerElement() : 0;
    view.orientationWidth = block.orientationWidth();
    view.instanceName = block.instance().name().cStr();
    view.nodeLabels = block.nodeLabels();
    view.elementLabels = block.elementLabels();
    const std::size_t values = static_cast<std::size_t>(view.count) * static_cast<std::size_t>(std::max(view.width, 0));
    view.values = block.data();
    if (!view.values && block.dataDouble())
        view.values = singlePrecision(block.dataDouble(), values, view.valuesCopy);
    const std::size_t orientations =
        static_cast<std::size_t>(view.count) * static_cast<std::size_t>(std::max(view.orientationWidth, 0));
    view.localSystem = view.orientationWidth > 0 ? block.localCoordSystem() : nullptr;
    if (!view.localSystem && view.orientationWidth > 0 && block.localCoordSystemDouble())
        view.localSystem = singlePrecision(block.localCoordSystemDouble(), orientations, view.localSystemCopy);
}

// True when a label occurs twice among labels[0], labels[stride], ... (items of them): two
// iterations would then write the same slots.
bool labelsRepeat(const int* labels, int items, int stride)
{
    bool increasing = true;
    for (int i = 1; i < items && increasing; ++i)
        increasing = labels[static_cast<std::size_t>(i - 1) * stride] < labels[static_cast<std::size_t>(i) * stride];
    if (increasing)
        return false;
    std::vector<int> sorted(static_cast<std::size_t>(items));
    for (int i = 0; i < items; ++i)
        sorted[static_cast<std::size_t>(i)] = labels[static_cast<std::size_t>(i) * stride];
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

// The loop body over the values (nodal mapping) or the elements (element mappings) of one bulk
// data block. Copies share the tables and lists; each writes only its own items' slots.
struct GetOdbResultValues
{
    std::vector<std::vector<float>>* valueLists = nullptr; // by part index
    const std::map<int, std::vector<int>>* nodeTable = nullptr;
    const std::map<int, int>* elementTable = nullptr;
    const std::map<int, OdbPartRecord>* parts = nullptr;
    const OdbBulkBlockView* view = nullptr;
    int dataType = 0;
    bool strainShear = false; // the field is a strain whose shear terms are engineering ones
    int resultType = 0;
    int mapping = 0;
    bool rotate = false;      // the values are given in local systems of quaternions
    std::atomic<long long>* skipped = nullptr;

    void operator()(const tbb::blocked_range<int>& range) const;

    // The part's value list, or null when the part is not one of the session's.
    std::vector<float>* listOf(const OdbPartRecord& part) const
    {
        if (part.partIndex < 0 || static_cast<std::size_t>(part.partIndex) >= valueLists->size())
            return nullptr;
        return &(*valueLists)[static_cast<std::size_t>(part.partIndex)];
    }

    // Writes the components of a node's value into every part that uses the node.
    void writeNode(int label, const float* components, int count) const
    {
        const auto node = nodeTable->find(label);
        if (node == nodeTable->end())
            return; // a node of no element: no part has a place for it
        for (int partId : node->second)
        {
            const auto part = parts->find(partId);
            if (part == parts->end())
                continue;
            const auto index = part->second.nodeIndexByLabel.find(label);
            std::vector<float>* list = listOf(part->second);
            if (index == part->second.nodeIndexByLabel.end() || !list)
                continue;
            const std::size_t slot = static_cast<std::size_t>(index->second) * static_cast<std::size_t>(count);
            if (slot + static_cast<std::size_t>(count) > list->size())
                continue;
            std::copy(components, components + count, list->data() + slot);
        }
    }

    void rotation(std::int64_t value, float r[3][3]) const
    {
        odbQuaternionMatrix(view->localSystem + value * view->orientationWidth, view->orientationWidth, r);
    }

    // Runs write(value, slot floats) for each value of each element in [begin, end) that has a
    // slot in its element; values without one are counted as skipped. Element-nodal values
    // that name their nodes go to the slot of their node (a node the element holds twice
    // takes its values in turn); a value of a node that is not the element's has no slot.
    // Values without node labels follow the element's node order.
    template <class Write>
    void forElementValues(int begin, int end, Write write) const
    {
        const int k = view->valuesPerElement;
        const int components = componentsOf(resultType);
        const bool byLabel = mapping == ResultBlock::ELEMENT_NODE_MAPPING && view->nodeLabels != nullptr;
        std::vector<char> used;
        long long surplus = 0;
        for (int i = begin; i < end; ++i)
        {
            const std::int64_t first = static_cast<std::int64_t>(i) * k;
            const int label = view->elementLabels[first];
            const auto element = elementTable->find(label);
            if (element == elementTable->end())
                continue; // an element of no part
            const auto part = parts->find(element->second);
            if (part == parts->end())
                continue;
            const OdbPartRecord& record = part->second;
            const auto index = record.elementIndexByLabel.find(label);
            std::vector<float>* list = listOf(record);
            if (index == record.elementIndexByLabel.end() || !list)
                continue;
            std::int64_t base = index->second;
            std::int64_t slots = 1;
            if (mapping == ResultBlock::ELEMENT_NODE_MAPPING)
            {
                const std::size_t e = static_cast<std::size_t>(index->second);
                if (e >= record.elementNodeOffsets.size())
                {
                    surplus += k;
                    continue;
                }
                base = record.elementNodeOffsets[e];
                const std::int64_t next =
                    e + 1 < record.elementNodeOffsets.size() ? record.elementNodeOffsets[e + 1] : record.connectivityCount;
                slots = next - base;
            }
            if (byLabel)
                used.assign(static_cast<std::size_t>(std::max<std::int64_t>(slots, 0)), 0);
            for (int m = 0; m < k; ++m)
            {
                std::int64_t at = m;
                if (byLabel)
                {
                    const int node = view->nodeLabels[first + m];
                    at = 0;
                    while (at < slots &&
                           (used[static_cast<std::size_t>(at)] || base + at < 0 ||
                            base + at >= static_cast<std::int64_t>(record.elementNodeLabels.size()) ||
                            record.elementNodeLabels[static_cast<std::size_t>(base + at)] != node))
                        ++at;
                    if (at < slots)
                        used[static_cast<std::size_t>(at)] = 1;
                }
                const std::int64_t slot = (base + at) * components;
                if (at >= slots || base + at < 0 || slot + components > static_cast<std::int64_t>(list->size()))
                {
                    ++surplus;
                    continue;
                }
                write(first + m, list->data() + slot);
            }
        }
        if (surplus > 0)
            skipped->fetch_add(surplus, std::memory_order_relaxed);
    }
};

const float* valueAt(const OdbBulkBlockView& view, std::int64_t value)
{
    return view.values + value * view.width;
}

// Nodal values (mapping nodes), for each value v of the range.
struct NodalScalarExtractor
{
    const GetOdbResultValues& body;
    void operator()(int begin, int end) const
    {
        for (int v = begin; v < end; ++v)
            body.writeNode(body.view->nodeLabels[v], valueAt(*body.view, v), 1);
    }
};

struct NodalVectorExtractor
{
    const GetOdbResultValues& body;
    void operator()(int begin, int end) const
    {
        const OdbBulkBlockView& view = *body.view;
        for (int v = begin; v < end; ++v)
        {
            const float* c = valueAt(view, v);
            float vector[3] = {c[0], c[1], view.width == 3 ? c[2] : 0.0f};
            if (body.rotate)
            {
                float r[3][3];
                body.rotation(v, r);
                odbRotateVector(r, vector);
            }
            body.writeNode(view.nodeLabels[v], vector, 3);
        }
    }
};

struct NodalTensorExtractor
{
    const GetOdbResultValues& body;
    void operator()(int begin, int end) const
    {
        const OdbBulkBlockView& view = *body.view;
        for (int v = begin; v < end; ++v)
        {
            const float* c = valueAt(view, v);
            // XX, YY, ZZ, XY, YZ, XZ; the values give XX, YY, ZZ, XY, XZ, YZ.
            float tensor[6] = {c[0], c[1], c[2], c[3], 0.0f, 0.0f};
            if (view.width == 6)
            {
                tensor[4] = c[5];
                tensor[5] = c[4];
            }
            if (body.rotate)
            {
                float r[3][3];
                body.rotation(v, r);
                odbRotateTensor(r, tensor);
            }
            body.writeNode(view.nodeLabels[v], tensor, 6);
        }
    }
};

// Element values (mappings elements and element nodes), for each element of the range.
struct ElementScalarExtractor
{
    const GetOdbResultValues& body;
    void operator()(int begin, int end) const
    {
        const OdbBulkBlockView& view = *body.view;
        body.forElementValues(begin, end, [&](std::int64_t value, float* slot) { *slot = valueAt(view, value)[0]; });
    }
};

struct ElementVectorExtractor
{
    const GetOdbResultValues& body;
    void operator()(int begin, int end) const
    {
        const OdbBulkBlockView& view = *body.view;
        body.forElementValues(begin, end, [&](std::int64_t value, float* slot) {
            const float* c = valueAt(view, value);
            // Components that the width does not give are 0.
            float vector[3] = {c[0], view.width >= 2 ? c[1] : 0.0f, view.width >= 3 ? c[2] : 0.0f};
            if (body.rotate)
            {
                float r[3][3];
                body.rotation(value, r);
                odbRotateVector(r, vector);
            }
            std::copy(vector, vector + 3, slot);
        });
    }
};

struct ElementTensorExtractor
{
    const GetOdbResultValues& body;
    void operator()(int begin, int end) const
    {
        const OdbBulkBlockView& view = *body.view;
        body.forElementValues(begin, end, [&](std::int64_t value, float* slot) {
            const float* c = valueAt(view, value);
            // XX, YY, ZZ, XY, YZ, XZ. Width 3 is a plane-stress tensor (XX, YY, XY); other
            // widths give XX, YY, ZZ, XY, XZ, YZ in that order as far as they go, the rest 0.
            float tensor[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
            if (view.width == 3)
            {
                tensor[0] = c[0];
                tensor[1] = c[1];
                tensor[3] = c[2];
            }
            else
            {
                static const int slotOfComponent[6] = {0, 1, 2, 3, 5, 4};
                for (int i = 0; i < std::min(view.width, 6); ++i)
                    tensor[slotOfComponent[i]] = c[i];
            }
            if (body.rotate)
            {
                float r[3][3];
                body.rotation(value, r);
                // Engineering shear strains are twice the tensor's terms.
                if (body.strainShear)
                    for (int i = 3; i < 6; ++i)
                        tensor[i] *= 0.5f;
                odbRotateTensor(r, tensor);
                if (body.strainShear)
                    for (int i = 3; i < 6; ++i)
                        tensor[i] *= 2.0f;
            }
            std::copy(tensor, tensor + 6, slot);
        });
    }
};

void GetOdbResultValues::operator()(const tbb::blocked_range<int>& range) const
{
    const int begin = range.begin();
    const int end = range.end();
    if (mapping == ResultBlock::NODE_MAPPING)
    {
        if (resultType == ResultBlock::SCALAR)
            NodalScalarExtractor{*this}(begin, end);
        else if (resultType == ResultBlock::VECTOR || resultType == ResultBlock::DISPLACEMENT)
            NodalVectorExtractor{*this}(begin, end);
        else
            NodalTensorExtractor{*this}(begin, end);
    }
    else
    {
        if (resultType == ResultBlock::SCALAR)
            ElementScalarExtractor{*this}(begin, end);
        else if (resultType == ResultBlock::VECTOR || resultType == ResultBlock::DISPLACEMENT)
            ElementVectorExtractor{*this}(begin, end);
        else
            ElementTensorExtractor{*this}(begin, end);
    }
}

bool refuse(const char* line)
{
    printLine(line);
    return false;
}

// What the extractor of the body needs of its block: prints why a block cannot be extracted
// (once per block) and answers false then. Decides whether the values are rotated.
bool checkOdbBlock(OdbExportSession& session, GetOdbResultValues& body)
{
    const OdbBulkBlockView& view = *body.view;
    const bool nodal = body.mapping == ResultBlock::NODE_MAPPING;
    const bool hasLocalSystem = view.localSystem != nullptr;
    if (body.resultType == ResultBlock::SCALAR)
    {
        if (body.dataType != odb_Enum::SCALAR)
            return refuse("Field is not a scalar");
        if (hasLocalSystem)
            return refuse(nodal ? "Rotation of nodal scalar results is not supported."
                                : "Rotation of element scalar results is not supported.");
        if (view.width != 1)
            return refuse("This is a scalar field, expected 1 component");
    }
    else if (body.resultType == ResultBlock::VECTOR || body.resultType == ResultBlock::DISPLACEMENT)
    {
        if (body.dataType != odb_Enum::VECTOR)
            return refuse("Field is not a vector");
        if (nodal && view.width != 2 && view.width != 3)
            return refuse("This is a vector field, expected 2 or 3 components");
    }
    else if (body.resultType == ResultBlock::TENSOR)
    {
        if (!isTensorType(body.dataType))
            return refuse("Field is not a tensor");
        if (nodal && view.width != 4 && view.width != 6)
            return refuse("This is a tensor field, expected 4 or 6 components");
    }
    else
    {
        printLine("Unsupported result type");
        printLine("Unsupported result mapping");
        return false;
    }
    if (view.count > 0 && (!view.values || view.width <= 0))
        return false;
    if (nodal ? view.count > 0 && !view.nodeLabels : view.elementCount > 0 && (!view.elementLabels || view.valuesPerElement <= 0))
        return false; // nothing tells where the values belong
    // Only quaternions (four floats) and rotations about z (two) are local systems that can be
    // turned into the global one; values in others are written as they are and listed.
    body.rotate = hasLocalSystem && (view.orientationWidth == 4 || view.orientationWidth == 2);
    if (hasLocalSystem && !body.rotate)
        session.unsupportedOrientationWidths.insert(view.orientationWidth);
    return true;
}

} // namespace

void odbQuaternionMatrix(const float* quaternion, int orientationWidth, float r[3][3])
{
    odb_localSystemMatrix(quaternion, orientationWidth, r);
}

void odbRotateVector(const float r[3][3], float vector[3])
{
    odb_localVectorToGlobal(r, vector);
}

void odbRotateTensor(const float r[3][3], float tensor[6])
{
    // The tensor turns with the vectors of the same local system (R T R^T): the tensor v v^T
    // of a vector v becomes (R v)(R v)^T.
    float t[3][3] = {{tensor[0], tensor[3], tensor[5]},
                     {tensor[3], tensor[1], tensor[4]},
                     {tensor[5], tensor[4], tensor[2]}};
    odb_localTensorToGlobal(r, t);
    tensor[0] = t[0][0];
    tensor[1] = t[1][1];
    tensor[2] = t[2][2];
    tensor[3] = t[0][1];
    tensor[4] = t[1][2];
    tensor[5] = t[0][2];
}

bool exportOdbFieldValues(OdbExportSession& session, const odb_FieldOutput& subset, int position,
                          const odb_SectionPoint& sectionPoint, int stateId, mor::qelm::ResultBlock& resultBlock)
{
    (void)position; // the subset is taken at it already
    const int type = resultBlock.resultType();
    const int mapping = resultBlock.resultMapping();
    const int components = componentsOf(type);
    const float initial = type == ResultBlock::DISPLACEMENT ? 0.0f : UNDEFINED_VALUE;

    // One value list and one result-values block per part, in increasing part id.
    std::vector<std::vector<float>> lists(session.parts.size());
    std::vector<mor::PtrRef<mor::qelm::ResultValuesBlock>> blocks;
    blocks.reserve(session.parts.size());
    for (const auto& entry : session.parts)
    {
        const OdbPartRecord& part = entry.second;
        mor::PtrRef<mor::qelm::ResultValuesBlock> block(
            new mor::qelm::ResultValuesBlock(session.nextResultValuesBlockId, dimensionOf(components), false));
        ++session.nextResultValuesBlockId;
        std::size_t items = 0;
        if (mapping == ResultBlock::NODE_MAPPING)
        {
            block->setMapToBlockId(part.partId, mor::qelm::Block::NODES);
            items = static_cast<std::size_t>(part.nodeCount);
        }
        else if (mapping == ResultBlock::ELEMENT_MAPPING)
        {
            block->setMapToBlockId(part.partId, mor::qelm::Block::ELEMENTS);
            items = static_cast<std::size_t>(part.elementCount);
        }
        else if (mapping == ResultBlock::ELEMENT_NODE_MAPPING)
        {
            block->setMapToBlockId(part.partId, mor::qelm::Block::ELEMENTS);
            items = static_cast<std::size_t>(part.connectivityCount);
        }
        if (part.partIndex >= 0 && static_cast<std::size_t>(part.partIndex) < lists.size())
            lists[static_cast<std::size_t>(part.partIndex)].assign(items * static_cast<std::size_t>(components),
                                                                   initial);
        blocks.push_back(block);
    }

    const odb_FieldOutput data = sectionPoint.number() < 0 ? subset : subset.getSubset(sectionPoint);
    const odb_SequenceFieldBulkData& bulkBlocks = data.bulkDataBlocks();
    const std::string fieldName = data.name().cStr();
    std::atomic<long long> skipped(0);
    for (int b = 0; b < bulkBlocks.size(); ++b)
    {
        OdbBulkBlockView view;
        makeView(bulkBlocks[b], view);
        const mor::Str instanceName(view.instanceName.c_str());
        const auto elementTable = session.elementPartsByInstance.find(instanceName);
        const auto nodeTable = session.nodePartsByInstance.find(instanceName);
        // Values of an instance without parts, or of the root assembly, have no place.
        if (elementTable == session.elementPartsByInstance.end() || nodeTable == session.nodePartsByInstance.end())
            continue;
        if (view.instanceName.empty() && view.count + view.elementCount > 0)
            continue;

        int end = 0;
        if (mapping == ResultBlock::NODE_MAPPING)
            end = view.count;
        else if (mapping == ResultBlock::ELEMENT_MAPPING || mapping == ResultBlock::ELEMENT_NODE_MAPPING)
            end = view.elementCount;
        else
        {
            printLine("Result mapping " + std::to_string(mapping) + " is not supported");
            return false;
        }

        GetOdbResultValues body;
        body.valueLists = &lists;
        body.nodeTable = &nodeTable->second;
        body.elementTable = &elementTable->second;
        body.parts = &session.parts;
        body.view = &view;
        body.dataType = data.type();
        body.strainShear = fieldName == "E" || fieldName == "LE" || fieldName == "PE";
        body.resultType = type;
        body.mapping = mapping;
        body.skipped = &skipped;
        if (!checkOdbBlock(session, body) || end <= 0)
            continue;
        // Values of one element never exceed the block's values.
        if (mapping != ResultBlock::NODE_MAPPING &&
            static_cast<std::int64_t>(view.elementCount) * view.valuesPerElement > view.count)
            continue;

        const bool repeated = mapping == ResultBlock::NODE_MAPPING
                                  ? labelsRepeat(view.nodeLabels, end, 1)
                                  : labelsRepeat(view.elementLabels, end, view.valuesPerElement);
        if (session.parallel && !repeated)
            tbb::parallel_for(tbb::blocked_range<int>(0, end, 1), body, tbb::auto_partitioner());
        else
            body(tbb::blocked_range<int>(0, end));
    }
    session.skippedElementValues += skipped.load();

    // Written blocks and lists are let go at once, so that at most one part's values are held twice.
    std::size_t index = 0;
    for (const auto& entry : session.parts)
    {
        mor::PtrRef<mor::qelm::ResultValuesBlock> block = blocks[index];
        blocks[index++].reset();
        const int partIndex = entry.second.partIndex;
        if (partIndex < 0 || static_cast<std::size_t>(partIndex) >= lists.size())
            continue;
        std::vector<float>& list = lists[static_cast<std::size_t>(partIndex)];
        if (list.empty())
            continue;
        const bool set = block->setResultValues(list, std::vector<int>());
        std::vector<float>().swap(list);
        if (!set || !session.database->writeBlock(block.get()) ||
            !resultBlock.addResultValuesBlock(block->blockId(), stateId))
            return false;
        session.resultBlocksWithValues.insert(resultBlock.blockId());
    }
    return true;
}
