#pragma once

#include <cstdint>
#include <vector>

#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/base/WqElementType.h"
#include "LibUnstructGrid/base/WqRefCountClass.h"
#include "LibUnstructGrid/base/WqVector.h"

class WqFEMElementExpansions;
class WqIntHashBuckets;

// Largest number of faces a polyhedron may have: face index 255 means "no face", and
// the face counts are stored in single bytes.
constexpr int WQ_MAX_POLYHEDRON_FACES = 254;
// Largest number of nodes of one polyhedron face (stored in a single byte).
constexpr int WQ_MAX_POLYHEDRON_FACE_NODES = 255;
// Largest number of distinct nodes of one polyhedron (local numbers are single bytes).
constexpr int WQ_MAX_POLYHEDRON_NODES = 256;

// Connectivity of one part: elements of one or of mixed types as a flat list of node
// indices with a start offset per element, optional ids, source indices, user-property
// lists, polyhedron face data and, on request, the neighbour of every face of every
// volume element.
class WqDataFEMElements : public WqRefCountClass
{
public:
    WqDataFEMElements();
    WqDataFEMElements(bool perElementTypes, bool withIds, bool withSourceIndices, int userPropertyListCount);
    ~WqDataFEMElements() override;

    virtual void Reset();
    virtual WqDataFEMElements* Clone() const;
    bool CopyFrom(const WqDataFEMElements& source);

    // Sizing.
    bool Allocate(int elementCount, int nodeIndexCount, bool perElementTypes, bool withIds,
                  bool withSourceIndices, int userPropertyListCount, bool setCounts);
    // False (and an empty object) when memory is short.
    bool SetNumElements(int count);

    // Setters.
    void SetElementType(int element, int type);
    void SetSingleElementType(int type);
    void SetElementStart(int element, int offset);
    void SetElementNodes(int element, int count, const int* nodeIndices);
    bool AddUserPropertyList(const WqIntArray& list);
    void SetUserProperty(int listIndex, int element, int value);
    // Takes ownership of the beam expansion data, deleting the one held before.
    void SetElementExpansion(WqFEMElementExpansions* pExpansions);

    // Polyhedron data.
    void ResizePolyhedronData(int polyhedronCount);
    void SetPolyhedronIndex(int element, int index);
    void SetPolyhedronIndices(const std::vector<int>& indices);
    void SetPolyhedronFaceCounts(const std::vector<uint8_t>& counts);
    void SetPolyhedronFaceNodes(const std::vector<uint8_t>& localNodes);
    void SetPolyhedronFaceNodeCounts(const std::vector<uint8_t>& counts);
    // Appends one polyhedron for an element whose node list is already set: faceCount
    // faces, faceNodeCounts[f] local node numbers each, all in localNodes. Refuses (false,
    // nothing changed) more than 254 faces, a face of more than 255 nodes, a face without
    // nodes or a local number outside the element's node list (at most 256 nodes).
    bool AddPolyhedron(int element, int faceCount, const int* faceNodeCounts, const int* localNodes);
    // Fills the per-polyhedron offsets and the edge lists. Answers false (and leaves the
    // polyhedron faces unusable) when the data is inconsistent.
    bool ComputePolyhedronOffsets();

    // Queries.
    int GetNumElements() const { return m_elementStarts.GetCount(); }
    int GetNumNodeIndices() const { return m_nodeIndices.GetCount(); }
    int GetNumElementNodes(int element) const;
    const int* GetElementNodes(int element) const;
    int GetElementType(int element) const;
    int GetSingleElementType() const { return m_singleType; }
    bool HasPerElementTypes() const { return m_pElementTypes != nullptr; }
    int GetNumFaces(int element) const;
    bool HasVolumeElements() const;
    int FindElementIndex(int id) const;
    int FindNodeEntry(int element, int nodeIndex) const;
    bool GetFaceNodes(int element, int faceIndex, WqIntArray& out) const;
    const uint8_t* GetPolyhedronFace(int element, int faceIndex, int& nodeCount) const;
    int GetFaceStart(int element) const;
    bool GetFaceNeighbour(int element, int faceIndex, int& neighbourElement, int* pNeighbourFace = nullptr) const;
    int GetNumUserPropertyLists() const;
    WqIntArray* GetUserPropertyList(int index) const { return m_pUserProps[index]; }
    WqFEMElementExpansions* GetElementExpansion() const { return m_pExpansions; }

    WqIntArray& GetNodeIndices() { return m_nodeIndices; }
    const WqIntArray& GetNodeIndices() const { return m_nodeIndices; }
    WqIntArray& GetElementStarts() { return m_elementStarts; }
    const WqIntArray& GetElementStarts() const { return m_elementStarts; }
    WqIntArray* GetElementIds() const { return m_pElementIds; }
    WqIntArray* GetSourceIndices() const { return m_pSourceIndices; }
    WqIntArray* GetElementTypes() const { return m_pElementTypes; }
    WqIntArray* GetFaceNeighbours() const { return m_pFaceNeighbours; }
    WqIntArray* GetFaceStarts() const { return m_pFaceStarts; }
    bool HasNoVolumeElements() const { return m_noVolumeElements; }
    int GetModificationCount() const { return m_modificationCount; }

    const std::vector<int>& GetPolyhedronIndices() const { return m_polyhedronIndex; }
    const std::vector<uint8_t>& GetPolyhedronFaceCounts() const { return m_facesPerPolyhedron; }
    const std::vector<uint8_t>& GetPolyhedronFaceNodes() const { return m_polyhedronFaceNodes; }
    const std::vector<int>& GetPolyhedronFaceNodeStarts() const { return m_polyhedronFaceNodeStarts; }
    const std::vector<uint8_t>& GetPolyhedronFaceNodeCounts() const { return m_nodesPerPolyhedronFace; }
    const std::vector<int>& GetPolyhedronFaceStarts() const { return m_polyhedronFaceStarts; }
    const std::vector<uint8_t>& GetPolyhedronEdgeCounts() const { return m_edgesPerPolyhedron; }
    const std::vector<uint8_t>& GetPolyhedronEdgeNodes() const { return m_polyhedronEdgeNodes; }
    const std::vector<int>& GetPolyhedronEdgeStarts() const { return m_polyhedronEdgeStarts; }

    // Face neighbours of every face of every volume element (parallel over hash buckets).
    void ComputeNeighbourInformation();

    // Used by the bucket scan: the global node indices of face k of element e, written to
    // out (room for 255); the node count, or -1 when the face cannot be resolved.
    int CollectFaceNodes(int element, int faceIndex, int* out) const;

private:
    friend class WqProcessHashBucketsFunctor;

    WqDataFEMElements(const WqDataFEMElements&) = delete;
    WqDataFEMElements& operator=(const WqDataFEMElements&) = delete;

    void ResetContents();
    void ClearPolyhedronData();
    int PolyhedronOf(int element) const;

    WqIntArray m_nodeIndices;
    WqIntArray m_elementStarts;
    WqIntArray* m_pElementIds = nullptr;
    WqIntArray* m_pSourceIndices = nullptr;
    WqIntArray* m_pElementTypes = nullptr;
    int m_singleType = 22;
    WqIntArray* m_pFaceNeighbours = nullptr;
    WqIntArray* m_pFaceStarts = nullptr;
    bool m_noVolumeElements = false;
    WqIntArray* m_pUserProps[3] = {nullptr, nullptr, nullptr};
    int m_modificationCount = 0;
    WqFEMElementExpansions* m_pExpansions = nullptr;

    std::vector<int> m_polyhedronIndex;
    std::vector<uint8_t> m_facesPerPolyhedron;
    std::vector<uint8_t> m_polyhedronFaceNodes;
    std::vector<int> m_polyhedronFaceNodeStarts;
    std::vector<uint8_t> m_nodesPerPolyhedronFace;
    std::vector<int> m_polyhedronFaceStarts;
    std::vector<uint8_t> m_edgesPerPolyhedron;
    std::vector<uint8_t> m_polyhedronEdgeNodes;
    std::vector<int> m_polyhedronEdgeStarts;
    // True once the offsets were computed from consistent data; polyhedron faces are
    // only resolved then.
    bool m_polyhedronOffsetsValid = false;
};

// The body of the parallel bucket scan: each bucket is matched by exactly one task and
// writes only the neighbour entries of its own faces.
class WqProcessHashBucketsFunctor
{
public:
    WqProcessHashBucketsFunctor(const WqDataFEMElements* pElements, const WqIntHashBuckets* pBuckets, int* pNeighbours);
    template <class Range> void operator()(const Range& range) const { ProcessBuckets(range.begin(), range.end()); }
    void ProcessBuckets(int first, int last) const;

private:
    const WqDataFEMElements* m_pElements;
    const WqIntHashBuckets* m_pBuckets;
    int* m_pNeighbours;
};

// Node coordinates of one part with optional ids and source indices.
class WqNodes : public WqRefCountClass
{
public:
    WqNodes(bool withIds = false, bool withSourceIndices = false);
    ~WqNodes() override;

    virtual bool Resize(int count);

    void SetCoordinates(WqVectorArray* pCoordinates);
    bool SetCoordinatesFrom(const WqVectorArray& coordinates);
    void SetIds(WqIntArray* pIds);
    void SetSourceIndices(WqIntArray* pSourceIndices);
    void CopyFrom(const WqNodes& other);
    int FindNodeIndex(int id) const;
    void ComputeBoundingBox();
    // Marks the coordinates as changed after writing them in place.
    void CoordinatesChanged();

    int GetNumNodes() const { return m_pCoordinates ? m_pCoordinates->GetCount() : 0; }
    WqVectorArray* GetCoordinates() const { return m_pCoordinates; }
    WqIntArray* GetIds() const { return m_pIds; }
    WqIntArray* GetSourceIndices() const { return m_pSourceIndices; }
    bool IsBoundingBoxStale() const { return m_boundingBoxStale; }
    // The box, computed first when stale.
    void GetBoundingBox(WqVector& minimum, WqVector& maximum);
    int GetModificationCount() const { return m_modificationCount; }

private:
    WqNodes(const WqNodes&) = delete;
    WqNodes& operator=(const WqNodes&) = delete;

    WqVectorArray* m_pCoordinates;
    WqIntArray* m_pIds = nullptr;
    WqIntArray* m_pSourceIndices = nullptr;
    bool m_boundingBoxStale = true;
    WqVector m_boxMin;
    WqVector m_boxMax;
    int m_modificationCount = 0;
};
