// The geometry and the element sets of a reopened Qelm file: one part per part entry of the
// requested geometry index, each keeping only the nodes its connectivity uses, and element
// sets matched to those parts through the element blocks they were built from.
#include <climits>
#include <memory>
#include <new>
#include <vector>

#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/beam/WqBeamCrossSection.h"
#include "LibUnstructGrid/beam/WqFEMElementExpansions.h"
#include "LibUnstructGrid/base/WqProgress.h"
#include "LibUnstructGrid/fem/WqODataFEMElements.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructGrid/fem/WqODataState.h"
#include "LibUnstructGrid/storage/WqOIFS.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"
#include "LibUnstructQelm/reader/WqOQelmInterface.h"
#include "LibUnstructQelm/reader/WqOQelmInterface_p.h"

using namespace qelm_reader;

namespace {

// Holds a new part until it is handed over (nobody holds a reference yet); a failed build
// deletes it together with what was attached to it.
struct PartHolder
{
    // Owned pointer: null only after Release, so the destructor's delete of a handed-over part is
    // a no-op.
    WqDataFEMPart* part = nullptr;
    PartHolder() : part(new WqDataFEMPart()) {}
    // Runs on every early return and during exception unwinding, so a part that fails mid-build is
    // freed with whatever nodes, elements or surface were already set on it.
    ~PartHolder() { delete part; }
    // Hands ownership to the caller and clears the field, so the holder no longer deletes the
    // part.
    WqDataFEMPart* Release()
    {
        WqDataFEMPart* p = part;
        part = nullptr;
        return p;
    }
};

// The node block's coordinates, ids and source indices of the used nodes; order[local] is
// the node-block index of part-local node local.
WqNodes* BuildNodes(QelmNodeBlock* nodeBlock, const std::vector<int>& order)
{
    // m is the number of part-local nodes; for example, order {4, 7} gives m = 2, and local node 0
    // takes node-block node 4's coordinates and source index 4.
    const int m = static_cast<int>(order.size());
    const WqIntArray* blockIds = nodeBlock->GetIDs();
    std::unique_ptr<WqVectorArray> coordinates(new WqVectorArray());
    // An id array is made only when the node block has ids, so parts of blocks without ids get
    // nodes with no ids set.
    std::unique_ptr<WqIntArray> ids(blockIds ? new WqIntArray() : nullptr);
    std::unique_ptr<WqIntArray> sources(new WqIntArray());
    // Sizing is skipped for m == 0; if any resize fails, nullptr is returned and the unique_ptrs
    // free the arrays already made.
    if (m > 0 && (!coordinates->Resize(m, -1, true) || !sources->Resize(m, -1, true) ||
                  (ids && !ids->Resize(m, -1, true))))
        return nullptr;
    const WqVectorFloatArray& c = nodeBlock->GetCoordinates();
    for (int local = 0; local < m; ++local) {
        // k is a node-block index, so it must lie in [0, coordinate count); the callers guarantee
        // this by resolving references before numbering.
        const int k = order[static_cast<size_t>(local)];
        const WqVectorFloat& v = c[k];
        (*coordinates)[local] = WqVector(v.x, v.y, v.z);
        if (ids)
            (*ids)[local] = (*blockIds)[k];
        (*sources)[local] = k;
    }
    // The arrays are handed to the nodes object only after every entry is filled, so a failure
    // above never leaves a half-built WqNodes.
    WqNodes* nodes = new WqNodes();
    nodes->SetCoordinates(coordinates.release());
    if (ids)
        nodes->SetIds(ids.release());
    nodes->SetSourceIndices(sources.release());
    return nodes;
}

// Replaces every reference (a node index, or a node id with mapIds) by its node-block
// index; false at the first one the node block does not hold, its stored value in *bad.
bool ResolveNodeReferences(WqIntArray& references, QelmNodeBlock* nodeBlock, bool mapIds, int* bad)
{
    // n, the node block's coordinate count, is the valid index range [0, n) for both the index and
    // the id case.
    const int n = nodeBlock->GetCoordinates().GetCount();
    for (int k = 0; k < references.GetCount(); ++k) {
        const int value = references[k];
        // With mapIds the stored value is looked up as an id; any result outside [0, n), including
        // a negative one, counts as missing.
        const int index = mapIds ? nodeBlock->GetNodeIndex(value) : value;
        // Entries before the failing one have already been rewritten in place, so on false the
        // array mixes resolved and unresolved values.
        if (index < 0 || index >= n) {
            *bad = value;
            return false;
        }
        references[k] = index;
    }
    return true;
}

// Numbers the nodes the references use in node-block order and rewrites the references
// with those numbers; order receives the node-block index of every part-local node.
void RenumberAscending(WqIntArray& references, int n, std::vector<int>* order)
{
    // -1 marks a node-block index no reference uses; the array has one slot per node-block node,
    // so every reference must already be in [0, n).
    std::vector<int> local(static_cast<size_t>(n), -1);
    for (int k = 0; k < references.GetCount(); ++k)
        local[static_cast<size_t>(references[k])] = 1;
    // Walking k upward numbers used nodes by node-block order; for example, references {5, 2, 5}
    // with n = 6 give order {2, 5} and references {1, 0, 1}.
    for (int k = 0; k < n; ++k)
        if (local[static_cast<size_t>(k)] >= 0) {
            local[static_cast<size_t>(k)] = static_cast<int>(order->size());
            order->push_back(k);
        }
    for (int k = 0; k < references.GetCount(); ++k)
        references[k] = local[static_cast<size_t>(references[k])];
}

} // namespace

// =======================================================================================
// Geometry

bool WqDataQelmInterface::GetGeometry(const WqFEMGeometrySpec& spec, WqDataFEMGeometry* geometry,
                                      WqProgress* progress, WqError* error)
{
    // Each failure below goes through QELM_IF_FAIL with code 8, or code 6 for a read error; no
    // part has been touched yet.
    if (!m_database || !geometry)
        QELM_IF_FAIL(error, 8, gzn::String("No geometry block found (DB ID %1)").arg(DatabaseId()));
    QelmGeometryBlock* block = dynamic_cast<QelmGeometryBlock*>(m_database->GetGeometryBlock());
    if (!block)
        QELM_IF_FAIL(error, 8, gzn::String("No geometry block found (DB ID %1)").arg(DatabaseId()));
    if (!block->ReadBlock())
        QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
    // The state is chosen by spec.m_stateId, while the part list inside it is chosen by
    // spec.m_modelId.
    QelmGeometryState* state = block->FindStateGeometry(spec.m_stateId);
    if (!state)
        QELM_IF_FAIL(error, 8, gzn::String("Error getting state"));

    // Clears any parts from an earlier call before the new slots are added.
    geometry->RemovePartsFrom(0);
    geometry->SetId(spec.m_geometryId);
    // A geometry index the record does not have holds no parts.
    std::vector<QelmBlockRef> entries;
    if (spec.m_modelId >= 0 && spec.m_modelId < state->GetGeometryCount())
        entries = state->GetBlockRefs(spec.m_modelId);
    const int d = static_cast<int>(entries.size());
    // Null slots are added first, so SetPart(i, ...) can fill slot i; if a later entry fails, the
    // slots from that entry on stay null.
    for (int i = 0; i < d; ++i)
        geometry->AddPart(nullptr);
    WqProgress::SetText(progress, WqString(L"Getting geometry..."));

    // Parts on one node block share the work buffers and number their nodes by first use.
    bool reuse = false;
    // Reuse is decided from the first two entries only: both must be element blocks on the same
    // node block. The result then applies to every element entry of this geometry.
    if (d > 1 && entries[0].blockType == QELM_BLOCK_ELEMENTS && entries[1].blockType == QELM_BLOCK_ELEMENTS) {
        QelmElementBlock* a =
            dynamic_cast<QelmElementBlock*>(m_database->GetBlockByID(QELM_BLOCK_ELEMENTS, entries[0].blockId));
        QelmElementBlock* b =
            dynamic_cast<QelmElementBlock*>(m_database->GetBlockByID(QELM_BLOCK_ELEMENTS, entries[1].blockId));
        reuse = a && b && a->GetNodeBlockID() == b->GetNodeBlockID();
    }
    // Work buffers shared by all reuse-path parts of this call; each part resets them before use.
    std::vector<unsigned char> usedFlags;
    std::vector<int> newIndices;
    std::vector<int> usedNodes;

    for (int i = 0; i < d; ++i) {
        const QelmBlockRef& entry = entries[static_cast<size_t>(i)];
        // A negative part id in the record is replaced by the one-based entry index; for example,
        // entry 2 with partId -1 becomes part 3.
        const int partId = entry.partId < 0 ? i + 1 : entry.partId;
        WqDataFEMPart* part = nullptr;
        if (entry.blockType == QELM_BLOCK_INDEXED_FACE_SET) {
            QelmIndexedFaceSetBlock* ifs = dynamic_cast<QelmIndexedFaceSetBlock*>(
                m_database->GetBlockByID(QELM_BLOCK_INDEXED_FACE_SET, entry.blockId));
            if (!ifs)
                QELM_IF_FAIL(error, 8,
                             gzn::String("The geometry part (Idx %1, ID %2) refers to an IFS block with ID %3 which "
                                         "does not exist. (DB ID %4)")
                                 .arg(i).arg(entry.partId).arg(entry.blockId).arg(DatabaseId()));
            part = CreateFEMPart(ifs, partId, error);
        } else if (entry.blockType == QELM_BLOCK_ELEMENTS) {
            QelmElementBlock* elements =
                dynamic_cast<QelmElementBlock*>(m_database->GetBlockByID(QELM_BLOCK_ELEMENTS, entry.blockId));
            if (!elements)
                QELM_IF_FAIL(error, 8,
                             gzn::String("The geometry part (Idx %1, ID %2) refers to an element block with ID %3 "
                                         "which does not exist. (DB ID %4)")
                                 .arg(i).arg(entry.partId).arg(entry.blockId).arg(DatabaseId()));
            // The reuse path numbers nodes by first use in the connectivity; the other path
            // numbers them in node-block order.
            part = reuse ? CreateFEMPart_reuse(elements, partId, error, &usedFlags, &newIndices, &usedNodes)
                         : CreateFEMPart(elements, partId, error);
        } else {
            QELM_IF_FAIL(error, 8,
                         gzn::String("Illegal block type specified for geometry part (Idx %1 ID %2) (DB ID %3)")
                             .arg(i).arg(entry.partId).arg(DatabaseId()));
        }
        // A null part ends the call with false; the builders have already set the error code.
        if (!part)
            return false;
        geometry->SetPart(i, part);
        // For example, with d = 4, finishing entry 0 reports 25 and entry 3 reports 100.
        WqProgress::SetPercent(progress, 100 * (i + 1) / d);
    }

    // The next state loads its blocks again; face-set blocks keep theirs.
    for (int type : {static_cast<int>(QELM_BLOCK_ELEMENTS), static_cast<int>(QELM_BLOCK_NODES)}) {
        // Only element and node blocks are released, and only after every part has been built,
        // because each builder reads its node block again.
        const int n = m_database->GetNumBlocks(type);
        for (int k = 0; k < n; ++k)
            if (QelmBlock* b = m_database->GetBlock(type, k))
                b->ReleaseData();
    }
    WqProgress::SetPercent(progress, 100);
    return true;
}

// Null buffers make BuildElementPart number nodes in ascending node-block order.
WqDataFEMPart* WqDataQelmInterface::CreateFEMPart(QelmElementBlock* block, int partId, WqError* error)
{
    return BuildElementPart(block, partId, error, nullptr, nullptr, nullptr);
}

// The three buffers must be all non-null; BuildElementPart checks only usedFlags and then uses all
// three.
WqDataFEMPart* WqDataQelmInterface::CreateFEMPart_reuse(QelmElementBlock* block, int partId, WqError* error,
                                                        std::vector<unsigned char>* usedFlags,
                                                        std::vector<int>* newIndices, std::vector<int>* usedNodes)
{
    return BuildElementPart(block, partId, error, usedFlags, newIndices, usedNodes);
}

// Sets the error code, logs the text and returns nullptr, so it fits only functions or lambdas
// returning a pointer that have a variable named error in scope.
#define QELM_PART_FAIL(code, text)                                                             \
    do {                                                                                       \
        WqError::Set(error, (code));                                                           \
        QELM_IF_LOG(text);                                                                     \
        return nullptr;                                                                        \
    } while (0)

// Reads the element or face-set block and returns its node block, or nullptr with the error set.
QelmNodeBlock* WqDataQelmInterface::StartPart(QelmBlock* block, const char* kind, int sourceSlot,
                                              WqDataFEMPart* part, WqError* error)
{
    if (!block->ReadBlock())
        QELM_PART_FAIL(6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
    const int nodeBlockId = block->GetRefBlockID();  // the node block of an element or face-set block
    const int blockId = block->GetID();
    // Both source references are recorded before the node-block id is checked; GetSet later finds
    // parts through SOURCE_ELEMENT_BLOCK.
    part->SetSourceReference(sourceSlot, blockId);
    part->SetSourceReference(SOURCE_NODE_BLOCK, nodeBlockId);
    if (nodeBlockId < 0)
        QELM_PART_FAIL(8, gzn::String("%1 (block ID %2) is not associated with any node block. (DB ID %3)")
                              .arg(gzn::String(kind)).arg(blockId).arg(DatabaseId()));
    // The node block is located but not read here; each builder calls ReadBlock on it itself.
    QelmNodeBlock* nodeBlock = dynamic_cast<QelmNodeBlock*>(m_database->GetBlockByID(QELM_BLOCK_NODES, nodeBlockId));
    if (!nodeBlock)
        QELM_PART_FAIL(8, gzn::String("%1 (block ID %2) references node block (block ID %3) which does not exist. "
                                      "(DB ID %4)")
                              .arg(gzn::String(kind)).arg(blockId).arg(nodeBlockId).arg(DatabaseId()));
    return nodeBlock;
}

// All three buffers null means ascending numbering, and all three set means first-use numbering
// with caller-owned buffers.
WqDataFEMPart* WqDataQelmInterface::BuildElementPart(QelmElementBlock* block, int partId, WqError* error,
                                                     std::vector<unsigned char>* usedFlags,
                                                     std::vector<int>* newIndices, std::vector<int>* usedNodes)
{
    try {
        // From here on, any return other than holder.Release() deletes the part.
        PartHolder holder;
        WqDataFEMPart* part = holder.part;
        QelmNodeBlock* nodeBlock = StartPart(block, "Element block", SOURCE_ELEMENT_BLOCK, part, error);
        if (!nodeBlock)
            return nullptr;
        const int blockId = block->GetID();
        const int nodeBlockId = nodeBlock->GetID();
        part->SetId(partId);
        // Owned locally until SetElements, so every failure path below frees the elements object.
        std::unique_ptr<WqDataFEMElements> elements(block->CreateFEMElements());
        if (!elements)
            QELM_PART_FAIL(8, gzn::String("Error creating elements from Qelm file. Element block ID %1, node block ID %2 "
                                          "(DB ID %3)")
                                  .arg(blockId).arg(nodeBlockId).arg(DatabaseId()));
        if (!CreateFEMElementExpansions(elements.get(), block))
            QELM_PART_FAIL(8, gzn::String("Error creating element expansions from Qelm file. Element Block: %1, Node "
                                          "Block: %2")
                                  .arg(blockId).arg(nodeBlockId));
        // Null property arrays are skipped, while the rest are passed in the block's order.
        for (int k = 0; k < block->GetNumPropertyArrays(); ++k)
            if (const WqIntArray* properties = block->GetElementProperties(k))
                elements->AddUserPropertyList(*properties);  // a wrong length is dropped

        // StartPart read only the element block; coordinates are needed from here on.
        if (!nodeBlock->ReadBlock())
            QELM_PART_FAIL(6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
        const int n = nodeBlock->GetCoordinates().GetCount();
        // With an empty node block, the part gets an empty nodes object and no elements; the
        // elements made above are freed.
        if (n == 0) {
            part->SetNodes(new WqNodes());
            return holder.Release();
        }
        WqIntArray& connectivity = elements->GetNodeIndices();
        const int t = connectivity.GetCount();
        // With no connectivity, the part is returned with neither elements nor nodes set.
        if (t == 0)
            return holder.Release();

        const bool mapIds = block->GetMapToNodeIDs();
        // The macro's return nullptr leaves the lambda, which the caller then returns.
        auto badNode = [&](int value) -> WqDataFEMPart* {
            QELM_PART_FAIL(8, gzn::String(mapIds ? "Node block (block ID %1) referenced by element block (block ID %2) "
                                                   "does not contain node ID %3. (DB ID %4)"
                                                 : "Node block (block ID %1) referenced by element block (block ID %2) "
                                                   "does not contain node Idx %3. (DB ID %4)")
                                  .arg(nodeBlockId).arg(blockId).arg(value).arg(DatabaseId()));
        };
        int bad = 0;
        // Resolving first ensures every connectivity entry is a valid node-block index, which both
        // numbering paths rely on when indexing arrays of size n.
        if (!ResolveNodeReferences(connectivity, nodeBlock, mapIds, &bad))
            return badNode(bad);
        std::vector<int> order;
        if (usedFlags) {
            // Flags are reset for every part, while newIndices is only resized because an entry is
            // read only after its flag is set.
            usedFlags->assign(static_cast<size_t>(n), 0);
            newIndices->resize(static_cast<size_t>(n));
            usedNodes->clear();
            // For example, connectivity {5, 2, 5, 7} maps 5 to 0, 2 to 1 and 7 to 2, becoming {0,
            // 1, 0, 2} with usedNodes {5, 2, 7}.
            for (int k = 0; k < t; ++k) {
                const int index = connectivity[k];
                if (!(*usedFlags)[static_cast<size_t>(index)]) {
                    (*usedFlags)[static_cast<size_t>(index)] = 1;
                    (*newIndices)[static_cast<size_t>(index)] = static_cast<int>(usedNodes->size());
                    usedNodes->push_back(index);
                }
                connectivity[k] = (*newIndices)[static_cast<size_t>(index)];
            }
            // Copied because the buffer is reused by the next part.
            order = *usedNodes;
        } else {
            RenumberAscending(connectivity, n, &order);
        }
        // BuildNodes returns null only when sizing its arrays fails, which is why this is reported
        // as out of memory.
        std::unique_ptr<WqNodes> nodes(BuildNodes(nodeBlock, order));
        if (!nodes)
            QELM_PART_FAIL(6, gzn::String("Out of memory while reading block (DB ID %1)").arg(DatabaseId()));
        // Runs after numbering, since it reads only per-element node counts and the block's group
        // data.
        if (!CreatePolyhedronInformation(elements.get(), block))
            QELM_PART_FAIL(8, gzn::String("Error creating polyhedron information from Qelm file. Element Block: %1, "
                                          "Node Block: %2")
                                  .arg(blockId).arg(nodeBlockId));
        // Ownership moves to the part only once every step has succeeded.
        part->SetElements(elements.release());
        part->SetNodes(nodes.release());
        return holder.Release();
    } catch (const std::bad_alloc&) {
        QELM_PART_FAIL(6, gzn::String("Out of memory while reading block (DB ID %1)").arg(DatabaseId()));
    }
}

// Face-set parts always use ascending node numbering, even when GetGeometry chose reuse.
WqDataFEMPart* WqDataQelmInterface::CreateFEMPart(QelmIndexedFaceSetBlock* block, int partId, WqError* error)
{
    try {
        PartHolder holder;
        WqDataFEMPart* part = holder.part;
        QelmNodeBlock* nodeBlock = StartPart(block, "IFS block", SOURCE_IFS_BLOCK, part, error);
        if (!nodeBlock)
            return nullptr;
        const int blockId = block->GetID();
        const int nodeBlockId = nodeBlock->GetID();
        part->SetId(partId);
        std::unique_ptr<WqIFS> ifs(block->CreateIFS());
        if (!ifs)
            QELM_PART_FAIL(8, gzn::String("Error creating IFS from Qelm file. IFS block ID %1, node block ID %2 (DB ID %3)")
                                  .arg(blockId).arg(nodeBlockId).arg(DatabaseId()));
        if (!nodeBlock->ReadBlock())
            QELM_PART_FAIL(6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
        const int n = nodeBlock->GetCoordinates().GetCount();
        WqIntArray& references = ifs->GetConnectivity();
        const int t = references.GetCount();
        // Any empty case keeps the surface as it is, with unresolved references, and gives the
        // part an empty nodes object.
        if (n == 0 || ifs->GetFaceCount() == 0 || t == 0) {
            part->SetSurface(ifs.release());
            part->SetNodes(new WqNodes());
            return holder.Release();
        }
        const bool mapIds = block->GetMapToNodeIDs();
        int bad = 0;
        if (!ResolveNodeReferences(references, nodeBlock, mapIds, &bad))
            QELM_PART_FAIL(8, gzn::String(mapIds ? "Node block (block ID %1) referenced by IFS block (block ID %2) "
                                                   "does not contain node ID %3. (DB ID %4)"
                                                 : "Node block (block ID %1) referenced by IFS block (block ID %2) "
                                                   "does not contain node Idx %3. (DB ID %4)")
                                  .arg(nodeBlockId).arg(blockId).arg(bad).arg(DatabaseId()));
        std::vector<int> order;
        // For example, references {9, 3, 9} on a ten-node block become {1, 0, 1} with order {3,
        // 9}.
        RenumberAscending(references, n, &order);
        std::unique_ptr<WqNodes> nodes(BuildNodes(nodeBlock, order));
        if (!nodes)
            QELM_PART_FAIL(6, gzn::String("Out of memory while reading block (DB ID %1)").arg(DatabaseId()));
        part->SetSurface(ifs.release());
        part->SetNodes(nodes.release());
        return holder.Release();
    } catch (const std::bad_alloc&) {
        QELM_PART_FAIL(6, gzn::String("Out of memory while reading block (DB ID %1)").arg(DatabaseId()));
    }
}

bool WqDataQelmInterface::CreateFEMElementExpansions(WqDataFEMElements* elements, QelmElementBlock* block)
{
    const int crossSectionsId = block->GetCrossSectionsID();
    // A cross-section id of zero or less means the block has no expansions; true is returned and
    // none is attached.
    if (crossSectionsId <= 0)
        return true;
    const int numEcc = block->GetNumEccPerElement();
    const int count = elements->GetNumElements();
    // One expansion slot per element, so the group offsets below index it directly.
    std::unique_ptr<WqFEMElementExpansions> expansions(new WqFEMElementExpansions(numEcc));
    expansions->Resize(count, true);
    QelmCrossSectionsBlock* sections =
        dynamic_cast<QelmCrossSectionsBlock*>(m_database->GetBlockByID(QELM_BLOCK_CROSS_SECTIONS, crossSectionsId));
    // False here makes BuildElementPart fail the part with code 8.
    if (!sections) {
        QELM_IF_LOG(gzn::String("Could not find cross section %1. (DB ID %2)").arg(crossSectionsId).arg(DatabaseId()));
        return false;
    }
    sections->ReadBlock();  // a block that cannot be read offers the records it holds
    for (int i = 0; i < sections->GetNumCrossSections(); ++i) {
        const QelmCrossSection* record = sections->GetCrossSection(i);
        // A null record still adds an entry, keeping the record positions equal to the indices the
        // mapping uses.
        expansions->AddCrossSection(record ? WqBeamCrossSection::Create(record->type, record->values) : nullptr);
    }
    const int numShapes = expansions->GetNumCrossSections();
    // b is the running index of the group's first element; groups are laid out one after another.
    int b = 0;
    for (int g = 0; g < block->GetNumElementGroups(); ++g) {
        const QelmElementBlockGroup* group = block->GetElementGroup(g);
        const int n = group->count;
        // Groups without a mapping are left as Resize made them but still advance b.
        if (group->crossSectionMapping.GetCount() > 0) {
            // For example, numEcc = 2 and a group of 3 elements expect 6 eccentricities.
            const int64_t expected = numEcc > 0 ? static_cast<int64_t>(numEcc) * n : 0;
            if (numEcc > 0 && group->eccentricities.GetCount() != expected) {
                QELM_IF_LOG(gzn::String("Illegal number of eccentricities in Element Block (ID:%1, Group Idx: %2). "
                                        "Found: %3, expected: %4")
                                .arg(block->GetID()).arg(g + 1).arg(group->eccentricities.GetCount())
                                .arg(static_cast<long long>(expected)));
                return false;
            }
            // The mapping and the directions must hold one entry per element of the group,
            // and the group must lie inside the elements object.
            if (group->crossSectionMapping.GetCount() != n || group->directions.GetCount() != n ||
                static_cast<int64_t>(b) + n > count) {
                QELM_IF_LOG(gzn::String("Illegal number of cross section indices or directions in Element Block "
                                        "(ID:%1, Group Idx: %2). Found: %3 and %4, expected: %5")
                                .arg(block->GetID()).arg(g + 1).arg(group->crossSectionMapping.GetCount())
                                .arg(group->directions.GetCount()).arg(n));
                return false;
            }
            for (int j = 0; j < n; ++j) {
                const int element = b + j;
                const int index = group->crossSectionMapping[j];
                // A mapping value outside the loaded cross sections is stored as -1.
                expansions->SetCrossSectionIndex(element, index >= 0 && index < numShapes ? index : -1);
                const WqVectorFloat& d = group->directions[j];
                expansions->SetDirection(element, WqVector(d.x, d.y, d.z));
                for (int k = 0; k < numEcc; ++k) {
                    // Eccentricities are stored per element, then per slot; with numEcc = 2,
                    // element j = 1, slot k = 0 reads entry 2.
                    const WqVectorFloat& e = group->eccentricities[j * numEcc + k];
                    expansions->SetEccentricity(element, k, WqVector(e.x, e.y, e.z));
                }
            }
        }
        b += n;
    }
    elements->SetElementExpansion(expansions.release());
    return true;
}

bool WqDataQelmInterface::CreatePolyhedronInformation(WqDataFEMElements* elements, QelmElementBlock* block)
{
    // The elements object keeps face counts, face node counts and local node numbers in
    // single bytes: what does not fit is refused rather than cut to its low bits.
    std::vector<uint8_t> faceCounts, localNodes, faceNodeCounts;
    std::vector<int> polyhedra;
    int b = 0;
    for (int g = 0; g < block->GetNumElementGroups(); ++g) {
        const QelmElementBlockGroup* group = block->GetElementGroup(g);
        // Only groups with face counts add polyhedra; their local-node and face-node-count arrays
        // are appended without length checks against the counts.
        if (!group->polyhedronFaceCounts.IsEmpty()) {
            for (int j = 0; j < group->polyhedronFaceCounts.GetCount(); ++j) {
                const int v = group->polyhedronFaceCounts[j];
                if (v < 0 || v > WQ_MAX_POLYHEDRON_FACES)
                    return false;
                faceCounts.push_back(static_cast<uint8_t>(v));
            }
            for (int j = 0; j < group->polyhedronFaceLocalNodes.GetCount(); ++j) {
                const int v = group->polyhedronFaceLocalNodes[j];
                if (v < 0 || v >= WQ_MAX_POLYHEDRON_NODES)
                    return false;
                localNodes.push_back(static_cast<uint8_t>(v));
            }
            for (int j = 0; j < group->polyhedronFaceNodeCounts.GetCount(); ++j) {
                const int v = group->polyhedronFaceNodeCounts[j];
                if (v < 0 || v > WQ_MAX_POLYHEDRON_FACE_NODES)
                    return false;
                faceNodeCounts.push_back(static_cast<uint8_t>(v));
            }
            const bool indexed = !group->elementIndices.IsEmpty();
            // Explicit element indices are used when present; otherwise the group's elements b ..
            // b + count - 1 are used.
            for (int j = 0; j < group->count; ++j)
                polyhedra.push_back(indexed ? group->elementIndices[j] : b + j);
        }
        // b advances for every group, so polyhedra in later groups get the right offsets.
        b += group->count;
    }
    // With no polyhedra, nothing is attached and true is returned.
    if (polyhedra.empty())
        return true;
    const int count = elements->GetNumElements();
    // Every listed element must exist and have no more nodes than a single byte of local node
    // number can address.
    for (int element : polyhedra)
        if (element < 0 || element >= count || elements->GetNumElementNodes(element) > WQ_MAX_POLYHEDRON_NODES)
            return false;
    // Size first, then set the face counts, then the element-to-polyhedron links, then the face
    // data, with offsets computed last from all of them.
    elements->ResizePolyhedronData(static_cast<int>(polyhedra.size()));
    elements->SetPolyhedronFaceCounts(faceCounts);
    for (size_t j = 0; j < polyhedra.size(); ++j)
        elements->SetPolyhedronIndex(polyhedra[j], static_cast<int>(j));
    elements->SetPolyhedronFaceNodes(localNodes);
    elements->SetPolyhedronFaceNodeCounts(faceNodeCounts);
    return elements->ComputePolyhedronOffsets();
}

// =======================================================================================
// Sets

bool WqDataQelmInterface::GetSet(const WqFEMSetSpec& spec, WqDataSet* set, WqProgress* progress, WqError* error)
{
    // Every failure in this method reports code 2.
    if (!m_database || !set)
        QELM_IF_FAIL(error, 2, gzn::String("No geometry block found (DB ID %1)").arg(DatabaseId()));
    QelmBlock* geometryBlock = m_database->GetGeometryBlock();
    if (!geometryBlock)
        QELM_IF_FAIL(error, 2, gzn::String("No geometry block found (DB ID %1)").arg(DatabaseId()));
    if (!geometryBlock->ReadBlock())
        QELM_IF_FAIL(error, 2, gzn::String("GeometryBlock->ReadBlock failed. DB ID %1").arg(DatabaseId()));

    QelmSetBlock* setBlock = nullptr;
    const int numSets = m_database->GetNumBlocks(QELM_BLOCK_SET);
    // The first set block whose metadata reads and whose set id matches is used; only that block
    // is read in full.
    for (int i = 0; i < numSets && !setBlock; ++i) {
        QelmSetBlock* candidate = dynamic_cast<QelmSetBlock*>(m_database->GetBlock(QELM_BLOCK_SET, i));
        if (candidate && candidate->ReadMetaData() && candidate->GetSetID() == spec.m_setId)
            setBlock = candidate;
    }
    if (!setBlock)
        QELM_IF_FAIL(error, 2, gzn::String("Cannot find set block. DB ID %1").arg(DatabaseId()));
    if (!setBlock->ReadBlock())
        QELM_IF_FAIL(error, 2, gzn::String("Cannot read set block. DB ID %1").arg(DatabaseId()));

    set->SetId(setBlock->GetSetID());
    set->SetItemType(setBlock->GetItemType());
    const int d = setBlock->GetNumItemGroups();
    try {
        for (int g = 0; g < d; ++g) {
            WqProgress::SetStep(progress, g, d);
            const QelmSetItemGroup* group = setBlock->GetItemGroup(g);
            int geometryId = -1;
            WqDataFEMGeometry* found = nullptr;
            // The break leaves only the part loop, so when several geometries hold a part from
            // this element block, the last geometry searched is kept.
            for (int k = 0; k < spec.GetNumGeometries(); ++k) {
                WqDataFEMGeometry* geometry = spec.GetGeometry(k);
                if (!geometry)
                    continue;
                for (int p = 0; p < geometry->GetNumParts(); ++p) {
                    const WqDataFEMPart* part = geometry->GetPart(p);
                    if (part && part->GetSourceReference(SOURCE_ELEMENT_BLOCK) == group->blockId) {
                        geometryId = geometry->GetId();
                        found = geometry;
                        break;
                    }
                }
            }
            if (!found)
                QELM_IF_FAIL(error, 2, gzn::String("Cannot find FEM geometry from element block (block ID %1) (DB ID %2)")
                                           .arg(group->blockId).arg(DatabaseId()));
            int partId = -1;
            const WqDataFEMPart* matched = nullptr;
            // Takes the first part of the chosen geometry built from this element block.
            for (int p = 0; p < found->GetNumParts() && !matched; ++p) {
                const WqDataFEMPart* part = found->GetPart(p);
                if (part && part->GetSourceReference(SOURCE_ELEMENT_BLOCK) == group->blockId) {
                    partId = part->GetId();
                    matched = part;
                }
            }
            QelmElementBlock* elementBlock =
                dynamic_cast<QelmElementBlock*>(m_database->GetBlockByID(QELM_BLOCK_ELEMENTS, group->blockId));
            if (!elementBlock)
                QELM_IF_FAIL(error, 2, gzn::String("Element set (ID %1) references an element block (block ID %2) that "
                                                   "does not exist. (DB ID %3)")
                                           .arg(setBlock->GetSetID()).arg(group->blockId).arg(DatabaseId()));
            if (!elementBlock->ReadBlock())
                QELM_IF_FAIL(error, 2, gzn::String("Cannot read element block. DB ID %1").arg(DatabaseId()));
            if (partId == -1)
                QELM_IF_FAIL(error, 2, gzn::String("Could not find part for item group at Idx %1 specified in the set "
                                                   "block (block ID %2) (Geometry ID %3) (DB ID %4)")
                                           .arg(g).arg(setBlock->GetID()).arg(geometryId).arg(DatabaseId()));

            const bool byIds = setBlock->GetItemsSpecifiedAsIDs();
            WqIntArray combinedIds;
            std::unique_ptr<WqIntArrayIndex> lookup;
            // Ids of all groups are concatenated in group order, so a position in combinedIds is
            // the element's index in the block.
            if (byIds) {
                for (int k = 0; k < elementBlock->GetNumElementGroups(); ++k)
                    combinedIds.AddArray(elementBlock->GetElementGroup(k)->ids);
                // A block without ids leaves lookup null, so every item then fails as a missing
                // element.
                if (!combinedIds.IsEmpty()) {
                    lookup.reset(new WqIntArrayIndex(&combinedIds));
                    lookup->Build();
                }
            }
            // An index must name an element of the block, like an id must be one of its ids.
            const int elementCount = elementBlock->GetNumElements();
            for (int k = 0; k < group->items.GetCount(); ++k) {
                const int v = group->items[k];
                // Find's result is treated as missing unless it falls in [0, elementCount).
                const int index = byIds ? (lookup ? lookup->Find(v) : -1) : v;
                // For example, with a block of 10 elements, item index 10 or an id not in the
                // block ends the call with code 2.
                if (index < 0 || index >= elementCount)
                    QELM_IF_FAIL(error, 2, gzn::String("Set block (block ID %1) references an element (ID/Idx %2) in a "
                                                       "part (ID %3) that does not exist.")
                                               .arg(setBlock->GetID()).arg(v).arg(partId));
                // Items carry the geometry id, the part id and the element index within the block,
                // not an id.
                WqDataSetItem item;
                item.geometryId = geometryId;
                item.partId = partId;
                item.index = index;
                set->AddItem(item);
            }
        }
    } catch (const std::bad_alloc&) {
        // An allocation failure in any group fails the whole set with code 2; items from earlier
        // groups stay in the set.
        QELM_IF_FAIL(error, 2, gzn::String("Cannot read set block. DB ID %1").arg(DatabaseId()));
    }
    // Sorting happens once, after items from every group have been added.
    set->SortItems();
    WqProgress::SetStep(progress, d, d);
    return true;
}
