// The surface of a part for the surface-only export: every element face that no other
// element of the part shares becomes one surface element, only the nodes these faces use
// are written, and the part's results are re-indexed onto the faces and their nodes.
#include <limits>
#include <map>
#include <new>

#include "LibCore/gznAssert.h"
#include "LibCore/gznObject.h"
#include "LibUnstructGrid/fem/WqODataFEMElements.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabaseExport.h"
#include "LibUnstructQelm/WqOQelmDatabaseExport_p.h"

namespace {

constexpr int kPolyhedron = 20;
constexpr int kHexahedron20 = 10;

// One element group of the surface element block while it is built.
class GroupData : public gzn::Object
{
public:
    int count = 0;
    WqIntArray connectivity;
    WqIntArray ids;
    WqIntArray elementIndices;
    WqIntArray polyhedronNodeCounts;
    WqIntArray polyhedronFaceCounts;
    WqIntArray polyhedronFaceLocalNodes;
    WqIntArray polyhedronFaceNodeCounts;
};

// The face definitions list corner and mid-side nodes alternately; the output types list
// the corners first.
const int kOrder6[6] = {0, 2, 4, 1, 3, 5};
const int kOrder8[8] = {0, 2, 4, 6, 1, 3, 5, 7};
const int kOrder8Hex20Ends[8] = {2, 4, 6, 0, 3, 5, 7, 1};

} // namespace

void QelmDbExpPartSkin::Reset(WqDataFEMPart* part)
{
    m_part = part;
    m_computed = false;
    // Lists are emptied and their memory given back: the next part may be much smaller,
    // and a large part's lists must not outlive it.
    std::vector<int>().swap(m_usedNodes);
    std::vector<int>().swap(m_faceElement);
    std::vector<int>().swap(m_faceElementNodes);
    std::vector<unsigned char>().swap(m_localFace);
    std::vector<int>().swap(m_faceConnectivity);
    std::vector<size_t>().swap(m_faceStart);
    std::vector<unsigned char>().swap(m_faceNodeCount);
}

bool QelmDbExpPartSkin::AddFace(const WqIntArray& faceNodes, int element, int localFace)
{
    const int w = faceNodes.GetCount();
    const WqDataFEMElements* elements = m_part->GetElements();
    const int type = elements->GetElementType(element);
    m_faceStart.push_back(m_faceConnectivity.size());
    m_faceNodeCount.push_back(static_cast<unsigned char>(w));
    m_faceElement.push_back(element);
    m_localFace.push_back(static_cast<unsigned char>(localFace));
    const int* order = nullptr;
    if (type != kPolyhedron && w > 4)
    {
        if (w == 6)
            order = kOrder6;
        else if (w == 8)
            order = (type == kHexahedron20 && (localFace == 0 || localFace == 5)) ? kOrder8Hex20Ends : kOrder8;
    }
    for (int k = 0; k < w; ++k)
    {
        const int node = faceNodes[order ? order[k] : k];
        m_faceConnectivity.push_back(node);
        m_faceElementNodes.push_back(elements->FindNodeEntry(element, node));
    }
    return true;
}

bool QelmDbExpPartSkin::Compute()
{
    if (m_computed)
        return true;
    if (!m_part)
        return false;
    WqDataFEMElements* elements = m_part->GetElements();
    if (!elements)
    {
        m_computed = true;
        return true;
    }
    try
    {
        elements->ComputeNeighbourInformation();
        const int count = elements->GetNumElements();
        WqIntArray faceNodes;
        for (int e = 0; e < count; ++e)
        {
            const int faces = elements->GetNumFaces(e);
            for (int f = 0; f < faces; ++f)
            {
                int neighbour = -1;
                if (!elements->GetFaceNeighbour(e, f, neighbour))
                {
                    // The database keeps no neighbours for a part without volume elements:
                    // every face of such a part (a shell's own face) is free.
                    if (!elements->HasNoVolumeElements())
                        continue;
                    neighbour = -1;
                }
                if (neighbour >= 0)
                    continue;
                if (elements->GetFaceNodes(e, f, faceNodes) && faceNodes.GetCount() > 0)
                    AddFace(faceNodes, e, f);
            }
        }

        // Number the used nodes in order of first use. The part's node count bounds the
        // indices; a face node outside it cannot be numbered and fails the surface.
        const int numNodes = m_part->GetNumNodes();
        std::vector<int> surfaceIndex(static_cast<size_t>(numNodes > 0 ? numNodes : 0), -1);
        for (int& node : m_faceConnectivity)
        {
            if (node < 0 || node >= numNodes)
                return false;
            int& index = surfaceIndex[static_cast<size_t>(node)];
            if (index < 0)
            {
                index = static_cast<int>(m_usedNodes.size());
                m_usedNodes.push_back(node);
            }
            node = index;
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    m_computed = true;
    return true;
}

int QelmDbExpPartSkin::SurfaceElementType(int w, int elementType)
{
    if (w == 1)
        return 17;
    if (w == 2)
        return 0;
    if (w == 3)
        return 2;
    if (w == 4)
        return 4;
    if (elementType == kPolyhedron)
        return kPolyhedron;
    if (w == 6)
        return 3;
    if (w == 8)
        return 5;
    GZN_FAIL("Unhandled element type!");
    return 21;
}

bool QelmDbExpPartSkin::FillElementBlock(QelmElementBlock* block)
{
    if (!Compute())
        return false;
    const WqDataFEMElements* elements = m_part->GetElements();
    const int faces = GetNumFaces();
    std::vector<int> faceType(static_cast<size_t>(faces));
    std::map<int, gzn::ref<GroupData>> groups;
    std::map<int, int64_t> nodeRefs;
    for (int i = 0; i < faces; ++i)
    {
        const int w = m_faceNodeCount[static_cast<size_t>(i)];
        const int type = SurfaceElementType(w, elements->GetElementType(m_faceElement[static_cast<size_t>(i)]));
        // A face of a size no output type takes cannot be written as an element: rather
        // than a group the block's readers would refuse, the surface fails.
        if (type == 21)
            return false;
        faceType[static_cast<size_t>(i)] = type;
        gzn::ref<GroupData>& group = groups[type];
        if (!group.p())
            group = gzn::ref<GroupData>(new GroupData);
        ++group->count;
        nodeRefs[type] += w;
    }
    // Every list is sized once.
    for (std::map<int, gzn::ref<GroupData>>::iterator it = groups.begin(); it != groups.end(); ++it)
    {
        GroupData& data = *it->second;
        const int64_t refs = nodeRefs[it->first];
        if (refs > std::numeric_limits<int>::max() || !data.connectivity.Alloc(static_cast<int>(refs)) ||
            !data.elementIndices.Alloc(data.count))
            return false;
        if (it->first == kPolyhedron &&
            (!data.polyhedronNodeCounts.Alloc(data.count) || !data.polyhedronFaceCounts.Alloc(data.count) ||
             !data.polyhedronFaceLocalNodes.Alloc(static_cast<int>(refs)) ||
             !data.polyhedronFaceNodeCounts.Alloc(data.count)))
            return false;
    }
    for (int i = 0; i < faces; ++i)
    {
        const int w = m_faceNodeCount[static_cast<size_t>(i)];
        const int type = faceType[static_cast<size_t>(i)];
        GroupData& group = *groups[type];
        group.elementIndices.Add(i);
        const size_t start = m_faceStart[static_cast<size_t>(i)];
        if (!group.connectivity.AddValuesNoGrow(m_faceConnectivity.data() + start, w))
            return false;
        if (type == kPolyhedron)
        {
            group.polyhedronNodeCounts.Add(w);
            group.polyhedronFaceCounts.Add(1);
            for (int k = 0; k < w; ++k)
                group.polyhedronFaceLocalNodes.Add(k);
            group.polyhedronFaceNodeCounts.Add(w);
        }
    }
    for (std::map<int, gzn::ref<GroupData>>::const_iterator it = groups.begin(); it != groups.end(); ++it)
    {
        QelmElementBlockGroup* group = new (std::nothrow) QelmElementBlockGroup;
        if (!group)
            return false;
        const GroupData& data = *it->second;
        group->type = it->first;
        group->count = data.count;
        group->connectivity = data.connectivity;
        group->elementIndices = data.elementIndices;
        group->polyhedronElementNodeCounts = data.polyhedronNodeCounts;
        group->polyhedronFaceCounts = data.polyhedronFaceCounts;
        group->polyhedronFaceLocalNodes = data.polyhedronFaceLocalNodes;
        group->polyhedronFaceNodeCounts = data.polyhedronFaceNodeCounts;
        if (!block->AddElementGroup(group))
            return false;
    }
    return true;
}

bool QelmDbExpPartSkin::FillNodeBlock(QelmNodeBlock* block, const WqIntArray* nodeIds)
{
    if (!Compute())
        return false;
    const WqNodes* nodes = m_part->GetNodes();
    const WqVectorArray* coordinates = nodes ? nodes->GetCoordinates() : nullptr;
    const int count = GetNumUsedNodes();
    if (count > 0 && !coordinates)
        return false;
    // A surface without nodes (a part of beams or points) gives an empty node block.
    if (count == 0)
        return true;
    if (!block->Reserve(count, false))
        return false;
    for (int i = 0; i < count; ++i)
    {
        const int node = m_usedNodes[static_cast<size_t>(i)];
        const WqVector& v = (*coordinates)[node];
        const int id = nodeIds && node < nodeIds->GetCount() ? (*nodeIds)[node] : -1;
        if (!block->AddNode(QelmDbExpToFloat(v.x), QelmDbExpToFloat(v.y), QelmDbExpToFloat(v.z), id))
            return false;
    }
    return true;
}

bool QelmDbExpPartSkin::GetIndexMap(WqIntArray* result, int mapping)
{
    if (!Compute())
        return false;
    const WqDataFEMElements* elements = m_part->GetElements();
    switch (mapping)
    {
    case 1:
        if (!m_usedNodes.empty())
            return result->SetValues(m_usedNodes.data(), GetNumUsedNodes(), 0);
        return true;
    case 2:
        if (!m_faceElement.empty())
            return result->SetValues(m_faceElement.data(), GetNumFaces(), 0);
        return true;
    case 3:
        if (!m_faceElementNodes.empty())
            return result->SetValues(m_faceElementNodes.data(), static_cast<int>(m_faceElementNodes.size()), 0);
        return true;
    case 4:
    {
        const int faces = GetNumFaces();
        if (faces == 0)
            return true;
        if (!result->Alloc(faces, -1, true))
            return false;
        for (int i = 0; i < faces; ++i)
            (*result)[i] = elements->GetFaceStart(m_faceElement[static_cast<size_t>(i)]) +
                           m_localFace[static_cast<size_t>(i)];
        return true;
    }
    default:
        return true;
    }
}
