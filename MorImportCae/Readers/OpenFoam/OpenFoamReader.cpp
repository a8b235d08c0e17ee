#include "MorImportCae/Readers/OpenFoam/OpenFoamReader.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <memory>
#include <new>
#include <vector>

#include "LibCore/gznLogManager.h"
#include "LibCore/gznTimer.h"
#include "LibUnstructGrid/reader/QelRContainers.h"
#include "MorImportCae/Readers/Vdm/VdmResultInfo.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/model/connect/vis_Connect.h"

namespace {

gzn::Logger* Logger()
{
    return gzn::LogManager::instance()->logger("mor.comp.ImportCae");
}

bool Fail(const char* message)
{
    gzn::Logger* logger = Logger();
    if (logger->level() >= gzn::Logger::LEVEL_ERROR)
        logger->error(message, GZN_CODE_LOCATION);
    return false;
}

// The node values of d values per element: listOf(e, count) gives element e's node list
// (count entries, nodes numbered from `base`). Cells first: every entry of a cell's list adds
// the cell's values, then each node takes the mean. Then boundary faces: the defined
// components of the faces at a node, averaged, replace the cells'. The nodes on boundary
// faces are few: each gets a slot of sums when its first defined value comes (the count
// array, no longer needed, maps nodes to slots).
template <typename ListOf>
void AverageAtNodes(const double* v, const std::vector<int>& types, ListOf listOf, int base, int numNodes, int d,
                    double* avg)
{
    const std::size_t n = static_cast<std::size_t>(numNodes);
    const std::size_t ne = types.size();
    const std::size_t total = n * static_cast<std::size_t>(d);
    std::fill(avg, avg + total, 0.0);
    std::vector<int> count(n, 0);
    // Runs fn(node) over the nodes (from 0, within the model) of the elements that are, or
    // are not, boundary faces.
    const auto forEachNode = [&](bool faces, auto fn) {
        for (std::size_t e = 0; e < ne; ++e) {
            if ((types[e] == OpenFoamReader::BOUNDARY_FACE_TYPE) != faces)
                continue;
            int length = 0;
            const int* list = listOf(e, length);
            for (int k = 0; k < length; ++k) {
                const std::size_t node = static_cast<std::size_t>(static_cast<long long>(list[k]) - base);
                if (node < n)
                    fn(e, node);
            }
        }
    };
    forEachNode(false, [&](std::size_t e, std::size_t node) {
        for (int c = 0; c < d; ++c)
            avg[node * d + c] += v[e * d + c];
        ++count[node];
    });
    for (std::size_t i = 0; i < n; ++i)
        if (count[i] > 0)
            for (int c = 0; c < d; ++c)
                avg[i * d + c] /= count[i];

    std::vector<int>& slot = count;
    std::fill(slot.begin(), slot.end(), -1);
    std::vector<double> sum;
    std::vector<unsigned char> defined;
    std::vector<int> faces, slotNode;
    const std::size_t dd = static_cast<std::size_t>(d);
    forEachNode(true, [&](std::size_t e, std::size_t node) {
        bool added = false;
        for (int c = 0; c < d; ++c) {
            const double x = v[e * d + c];
            if (x == DBL_MAX)
                continue;
            if (slot[node] < 0) {
                slot[node] = static_cast<int>(slotNode.size());
                slotNode.push_back(static_cast<int>(node));
                faces.push_back(0);
                sum.resize(sum.size() + dd, 0.0);
                defined.resize(defined.size() + dd, 0);
            }
            const std::size_t p = static_cast<std::size_t>(slot[node]) * dd + static_cast<std::size_t>(c);
            sum[p] += x;
            defined[p] = 1;
            added = true;
        }
        if (added)
            ++faces[static_cast<std::size_t>(slot[node])];
    });
    for (std::size_t s = 0; s < slotNode.size(); ++s)
        for (std::size_t c = 0; c < dd; ++c)
            if (defined[s * dd + c])
                avg[static_cast<std::size_t>(slotNode[s]) * dd + c] = sum[s * dd + c] / faces[s];
}

} // namespace

bool OpenFoamReader::Init(const WqStringArray& files, WqProgress*, WqError* error)
{
    gzn::Timer timer;
    if (!formatInfo().library)
        return failLibraryNotBuilt(files, error);
    if (files.GetCount() < 1 || !beginLibrary())
        return false;
    if (m_keepBoundaryFaces || m_addNodeResults)
        vdm_DataFunSetOptions(m_vdmAccess.dataFun(), BOUNDARY_FACES_OPTION);
    std::vector<int>().swap(m_averageTypes);
    std::vector<WqRealArray>().swap(m_readyNodeValues);
    m_readyState = QELR_UNSET_ID;
    gzn::Logger* logger = Logger();
    if (logger->level() >= gzn::Logger::LEVEL_INFO)
        logger->info("OpenFoamReader::Init():  m_vdmAccess.Open(VDM_OPENFOAM, ..) called...", GZN_CODE_LOCATION);
    if (!m_vdmAccess.open(formatInfo().formatCode, firstFileUtf8(files)))
        return false;
    if (logger->level() >= gzn::Logger::LEVEL_DEBUG)
        logger->debug(gzn::String("OpenFoamReader::Init():  m_vdmAccess.Open(VDM_OPENFOAM, ..)finished. Time used: %1")
                          .arg(timer.time(), 0, 'g', 6),
                      GZN_CODE_LOCATION);
    return initBase(files, error);
}

bool OpenFoamReader::GetMetaData(QelRDatabaseInfo& info, WqProgress* progress, WqError* error)
{
    if (!VdmReader::GetMetaData(info, progress, error))
        return false;
    if (!m_addNodeResults)
        return true;
    QelRResultInfoPtrArray& results = info.results;
    int next = 0;
    for (int i = 0; i < results.GetCount(); ++i)
        if (results.GetAt(i) && results.GetAt(i)->id + 1 > next)
            next = results.GetAt(i)->id + 1;
    m_nodeResultIds.Free();
    m_sourceResultIds.Free();
    try {
        const int count = results.GetCount();
        for (int i = 0; i < count; ++i) {
            const QelRResultInfo* source = results.GetAt(i);
            if (!source || source->mappingType != QELR_MAPTYPE_ELEMENTS)
                continue;
            std::unique_ptr<QelRResultInfo> node(new QelRResultInfo);
            node->id = next;
            node->mappingType = QELR_MAPTYPE_NODES;
            node->name = source->name + WqString(L" [node]");
            node->unitText = source->unitText;
            node->thirdText = source->thirdText;
            node->componentCount = source->componentCount;
            node->resultType = source->resultType;
            node->displacementFlag = source->displacementFlag;
            node->noDerivedResults = source->noDerivedResults;
            node->sectionIds = source->sectionIds;
            node->modelIds = source->modelIds;
            if (!m_sourceResultIds.Add(source->id) || !m_nodeResultIds.Add(next) || results.Add(node.get()) < 0)
                return false;
            node.release();
            ++next;
        }
        // Every state that lists a source lists its node result too.
        for (int s = 0; s < info.states.GetCount(); ++s) {
            QelRStateInfo* state = info.states.GetAt(s);
            const WqIntArray* ids = state ? state->GetResultIds() : nullptr;
            if (!ids)
                continue;
            WqIntArray extended;
            if (!extended.Alloc(ids->GetCount()))
                return false;
            for (int k = 0; k < ids->GetCount(); ++k)
                if (!extended.Add(ids->GetAt(k)))
                    return false;
            for (int r = 0; r < m_nodeResultIds.GetCount(); ++r) {
                bool listed = false;
                for (int k = 0; k < ids->GetCount() && !listed; ++k)
                    listed = ids->GetAt(k) == m_sourceResultIds[r];
                if (listed && !extended.Add(m_nodeResultIds[r]))
                    return false;
            }
            if (!state->SetResultIds(&extended))
                return false;
        }
    } catch (const std::bad_alloc&) {
        return Fail("Out of memory adding the node results");
    }
    return true;
}

bool OpenFoamReader::GetResults(const QelRResultSpec& spec, QelRResult& result, WqProgress* progress, WqError* error)
{
    int position = -1;
    if (m_addNodeResults)
        for (int i = 0; i < m_nodeResultIds.GetCount() && position < 0; ++i)
            if (m_nodeResultIds[i] == spec.resultId)
                position = i;
    if (spec.stateId != m_readyState) {
        std::vector<WqRealArray>().swap(m_readyNodeValues);
        m_readyState = spec.stateId;
    }
    if (position < 0) {
        if (!VdmReader::GetResults(spec, result, progress, error))
            return false;
        // An element result read whole, as a node result would read it, gives its node
        // result now.
        int source = -1;
        for (int i = 0; m_addNodeResults && i < m_sourceResultIds.GetCount() && source < 0; ++i)
            if (m_sourceResultIds[i] == spec.resultId)
                source = i;
        const VdmResultInfo* info = source >= 0 ? findResultInfo(spec.stateId, spec.resultId) : nullptr;
        const QelRResultGroup* group = result.GetNumGroups() == 1 ? result.GetGroup(0) : nullptr;
        const bool whole = info && group && group->GetValues() && spec.sectionId < 0 && m_substituteResultId.IsUndefined() &&
                           group->GetNumItems() == m_numElements && group->GetNumComponents() == info->numRows();
        if (whole) {
            try {
                m_readyNodeValues.resize(static_cast<std::size_t>(m_sourceResultIds.GetCount()));
                WqRealArray& ready = m_readyNodeValues[static_cast<std::size_t>(source)];
                ready.Free();
                if (!averageToNodes(group->GetValues(), info->numRows(), ready))
                    ready.Free();
            } catch (const std::bad_alloc&) {
                std::vector<WqRealArray>().swap(m_readyNodeValues);
            }
        }
        return true;
    }
    const VdmResultInfo* info = findResultInfo(spec.stateId, m_sourceResultIds[position]);
    if (!info)
        return Fail("Error getting Vdm result info");
    try {
        WqRealArray values;
        const std::size_t at = static_cast<std::size_t>(position);
        const std::size_t expected = static_cast<std::size_t>(m_numNodes) * static_cast<std::size_t>(info->numRows());
        if (at < m_readyNodeValues.size() && m_readyNodeValues[at].GetCount() > 0 &&
            static_cast<std::size_t>(m_readyNodeValues[at].GetCount()) == expected)
            values.Swap(m_readyNodeValues[at]);
        else if (!computeBoundaryConditionAwareNodeAverage(info, values))
            return false;
        const int rows = info->numRows();
        std::unique_ptr<QelRResultGroup> group(new QelRResultGroup);
        group->SetMallocData(values.ReleaseData(), m_numNodes, rows);
        if (result.AddGroup(group.get()) < 0)
            return false;
        group.release();
    } catch (const std::bad_alloc&) {
        return Fail("Out of memory computing a node result");
    }
    return true;
}

bool OpenFoamReader::computeBoundaryConditionAwareNodeAverage(const VdmResultInfo* info, WqRealArray& out)
{
    const int d = info ? info->numRows() : 0;
    const std::size_t ne = static_cast<std::size_t>(m_numElements);
    if (d < 1)
        return Fail("Error reading result");
    WqRealArray values;
    if (!m_vdmAccess.readResult(-1, info, nullptr, values, nullptr, nullptr, false, false) ||
        static_cast<std::size_t>(values.GetCount()) != ne * static_cast<std::size_t>(d))
        return Fail("Error reading result");
    return averageToNodes(values.GetData(), d, out);
}

bool OpenFoamReader::averageToNodes(const double* values, int d, WqRealArray& out)
{
    const std::size_t ne = static_cast<std::size_t>(m_numElements);
    if (m_averageTypes.size() != ne) {
        if (!m_vdmAccess.dataset("ELEM.TYPE.E").read(m_averageTypes) || m_averageTypes.size() != ne) {
            m_averageTypes.clear();
            return false;
        }
    }
    vis_Connect* connect = m_vdmAccess.connect();
    if (!connect || m_elementShapes.size() != ne)
        return Fail("Error reading result");
    const std::size_t total = static_cast<std::size_t>(m_numNodes) * static_cast<std::size_t>(d);
    if (total > static_cast<std::size_t>(INT_MAX) || !out.Alloc(static_cast<int>(total), -1, true))
        return Fail("Error reading result");
    // The kit's node lists as they stand; a polyhedron's faces give each of its nodes once,
    // as the geometry's node lists do.
    int most = 0;
    vis_ConnectMaxElemNode(connect, &most);
    std::vector<int> scratch(static_cast<std::size_t>(std::max(most, 1)));
    AverageAtNodes(
        values, m_averageTypes,
        [&](std::size_t e, int& count) -> const int* {
            const int element = static_cast<int>(e) + 1;
            int* list = nullptr;
            count = 0;
            vis_ConnectElemNodePtr(connect, element, &count, &list);
            const bool polyhedral = m_elementShapes[e] == 8 || m_elementShapes[e] == 9;
            if (!list || polyhedral) {
                count = 0;
                vis_ConnectElemNode(connect, element, &count, scratch.data());
                if (count < 0 || count > most)
                    count = 0;
                list = scratch.data();
                if (polyhedral) {
                    std::sort(list, list + count);
                    count = static_cast<int>(std::unique(list, list + count) - list);
                }
            }
            return list;
        },
        1, m_numNodes, d, out.GetData());
    return true;
}

void OpenFoamReader::nodeAverage(const double* v, const std::vector<int>& types, const std::vector<int>& nodes,
                                 const std::vector<int>& offsets, int numNodes, int d, double* avg)
{
    AverageAtNodes(
        v, types,
        [&](std::size_t e, int& count) {
            count = offsets[e + 1] - offsets[e];
            return nodes.data() + offsets[e];
        },
        0, numNodes, d, avg);
}

bool OpenFoamReader::boundaryAwarePartIds(std::vector<int>& ids, std::vector<int>* cellParts)
{
    std::vector<int> types;
    if (!m_vdmAccess.dataset("ELEM.TYPE.E").read(types) || types.size() != static_cast<std::size_t>(m_numElements))
        return false;
    ids = m_vdmAccess.elementPartIds();
    if (ids.empty())
        return true;
    if (ids.size() != types.size())
        return false;
    if (cellParts)
        for (std::size_t e = 0; e < ids.size(); ++e)
            if (types[e] != BOUNDARY_FACE_TYPE)
                cellParts->push_back(ids[e]);
    for (std::size_t e = 0; e < ids.size(); ++e) {
        const unsigned int bit = elementTypeFilterBit(types[e]);
        if (bit == 0x8000u || (bit & m_elementTypeFilter) != 0 ||
            (types[e] == BOUNDARY_FACE_TYPE && !m_keepBoundaryFaces))
            ids[e] = -1;
    }
    return true;
}

bool OpenFoamReader::getElementPartIds(QelRElementGroup& group)
{
    std::vector<int> ids;
    if (!boundaryAwarePartIds(ids, nullptr))
        return false;
    if (!ids.empty())
        group.partIds.swap(ids);
    return true;
}

bool OpenFoamReader::getParts(QelRElementGroupInfo& group)
{
    std::vector<int> ids, cellParts;
    if (!boundaryAwarePartIds(ids, &cellParts))
        return false;
    VdmSortUnique(cellParts);
    VdmSortUnique(ids);
    for (int id : ids) {
        if (id == -1)
            continue;
        const unsigned char boundary = std::binary_search(cellParts.begin(), cellParts.end(), id) ? 0 : 1;
        group.AddPart(id, m_vdmAccess.partName(id), boundary);
    }
    return true;
}

bool OpenFoamReader::getElements(QelRGeometry& geometry)
{
    if (m_keepBoundaryFaces)
        return VdmReader::getElements(geometry, true);
    if (!VdmReader::getElements(geometry, false))
        return false;
    std::vector<int> types;
    if (!m_vdmAccess.dataset("ELEM.TYPE.E").read(types) || types.size() != static_cast<std::size_t>(m_numElements))
        return false;
    std::vector<int> mask(types.size(), 0);
    bool any = false;
    for (std::size_t e = 0; e < types.size(); ++e)
        if (types[e] == BOUNDARY_FACE_TYPE)
            mask[e] = 1, any = true;
    if (geometry.GetNumElementGroups() < 1)
        return true;
    QelRElementGroup* group = geometry.GetElementGroup(0);
    if (any && (!group || !group->RemoveElements(mask.data())))
        return false;
    if (group && group->PolyhedronCount() > 0 && !group->ComputePolyhedronFaceLocalNodes())
        return Fail("Polyhedron faces do not fit their elements' nodes");
    return true;
}
