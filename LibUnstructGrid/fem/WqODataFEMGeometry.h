/*
 * Declarations for the finite-element data of a state. A part bundles its elements, nodes and
 * surface with a change counter for each of the three, five source-reference slots and an optional
 * auxiliary object that it owns. A geometry keeps an ordered list of parts, and each part points
 * back to its geometry through a plain pointer set with SetGeometry. A model pairs one geometry
 * with seven separate lists, one for each result kind; each entry is reached either by its
 * position in the list or by its id. None of the three classes can be copied, and all three derive
 * from WqRefCountClass.
 */
#pragma once

// The finite-element content of one state: per model a geometry (a list of parts) and the
// results loaded on it. A part result and its part share an index.

#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/storage/WqOPtrArray.h"
#include "LibUnstructGrid/base/WqRefCountClass.h"
#include "LibUnstructGrid/base/WqValueTypes.h"

class WqDataFEMElements;
class WqNodes;
class WqIFS;
class WqDataFEMGeometry;
class WqDataDisplacements;
class WqDataScalarResult;
class WqDataVectorResult;
class WqDataTensorResult;
class WqDataElementResult;
class WqDataTransformations;
class WqDataVisibilityResult;

// Data a holder attaches to a part; deleted with it.
class WqDataFEMPartAuxiliary
{
public:
    // The destructor is virtual, so deleting a derived auxiliary object through this base pointer,
    // as SetAuxiliary does with the object it replaces, runs the derived destructor.
    virtual ~WqDataFEMPartAuxiliary() {}
};

// One piece of a geometry. The elements, nodes and surface are held as separate pointers, and each
// has its own change counter that a holder can compare against a value it saw earlier.
class WqDataFEMPart : public WqRefCountClass
{
public:
    WqDataFEMPart();
    ~WqDataFEMPart() override;

    void SetId(int id) { m_id = id; }
    int GetId() const { return m_id; }
    WqDataFEMGeometry* GetGeometry() const { return m_pGeometry; }
    // Only stores the pointer; this inline setter does no reference counting on the geometry.
    void SetGeometry(WqDataFEMGeometry* pGeometry) { m_pGeometry = pGeometry; }

    void SetElements(WqDataFEMElements* pElements);
    void SetNodes(WqNodes* pNodes);
    void SetSurface(WqIFS* pSurface);
    WqDataFEMElements* GetElements() const { return m_pElements; }
    WqNodes* GetNodes() const { return m_pNodes; }
    WqIFS* GetSurface() const { return m_pSurface; }
    // All three counters start at 0, and the class has no inline method that changes them.
    int GetNodesChangeCount() const { return m_nodesChangeCount; }
    int GetElementsChangeCount() const { return m_elementsChangeCount; }
    int GetSurfaceChangeCount() const { return m_surfaceChangeCount; }

    int GetNumElements() const;
    int GetNumNodes() const;
    // (geometry id, part id); the geometry id is -1 for a part without geometry.
    WqIntPair GetPartID() const;

    // The five indices that tie the part to the reader-side groups it was built from.
    int GetSourceReference(int index) const { return m_sourceReference[index]; }
    // index must lie in 0 to 4, the size of m_sourceReference; neither this accessor nor
    // GetSourceReference checks it.
    void SetSourceReference(int index, int value) { m_sourceReference[index] = value; }
    void ResetSourceReference();

    WqDataFEMPartAuxiliary* GetAuxiliary() const { return m_pAuxiliary; }
    // Takes ownership; the previous object is deleted.
    void SetAuxiliary(WqDataFEMPartAuxiliary* pAuxiliary);

private:
    WqDataFEMPart(const WqDataFEMPart&) = delete;
    WqDataFEMPart& operator=(const WqDataFEMPart&) = delete;

    // -1 marks a part whose id has not been set yet.
    int m_id = -1;
    WqDataFEMGeometry* m_pGeometry = nullptr;
    void* m_pSpare = nullptr;
    WqDataFEMElements* m_pElements = nullptr;
    WqNodes* m_pNodes = nullptr;
    WqIFS* m_pSurface = nullptr;
    // Every slot starts at -1, the same value the constructor-free default gives an unset id.
    int m_sourceReference[5] = {-1, -1, -1, -1, -1};
    int m_nodesChangeCount = 0;
    int m_elementsChangeCount = 0;
    int m_surfaceChangeCount = 0;
    WqDataFEMPartAuxiliary* m_pAuxiliary = nullptr;
    int m_sparePair[2] = {-1, -1};
};

// Holds the parts of one model in order. The position of a part in m_parts is what state-level
// results pair their part results with, so removing or reordering parts shifts that pairing.
class WqDataFEMGeometry : public WqRefCountClass
{
public:
    WqDataFEMGeometry() {}
    ~WqDataFEMGeometry() override;

    void SetId(int id) { m_id = id; }
    int GetId() const { return m_id; }

    int AddPart(WqDataFEMPart* pPart);
    void SetPart(int index, WqDataFEMPart* pPart);
    int GetNumParts() const { return m_parts.GetCount(); }
    // Takes a position in the list, not an id; FindPartIndex turns a part id set with SetId into
    // such a position.
    WqDataFEMPart* GetPart(int index) const { return m_parts[index]; }
    int FindPartIndex(int partId) const;
    // Drops every part from the given position to the end, which shortens the list that result
    // part indices are matched against.
    void RemovePartsFrom(int index);

private:
    WqDataFEMGeometry(const WqDataFEMGeometry&) = delete;
    WqDataFEMGeometry& operator=(const WqDataFEMGeometry&) = delete;

    int m_id = -1;
    WqAIP<WqDataFEMPart*, WqARC> m_parts;
};

// The results of one model on one state. Displacements, transformations and visibility results are
// looked up by an int id, while scalar, vector, tensor and element results are looked up by a
// WqResultID. Every kind offers the same set of calls: Add, a count, access by position, Find and
// FindIndex by id, and removal either by position or by id.
class WqDataFEMModel : public WqRefCountClass
{
public:
    WqDataFEMModel();
    ~WqDataFEMModel() override;

    void SetId(int id) { m_id = id; }
    int GetId() const { return m_id; }
    void SetGeometry(WqDataFEMGeometry* pGeometry);
    WqDataFEMGeometry* GetGeometry() const { return m_pGeometry; }
    int FindPartIndex(int partId) const;

    int AddDisplacements(WqDataDisplacements* p);
    int GetNumDisplacements() const { return m_displacements.GetCount(); }
    WqDataDisplacements* GetDisplacements(int index) const { return m_displacements[index]; }
    WqDataDisplacements* FindDisplacements(int id) const;
    int FindDisplacementsIndex(int id) const;
    bool RemoveDisplacementsAt(int index);
    bool RemoveDisplacements(int id);

    int AddScalarResult(WqDataScalarResult* p);
    int GetNumScalarResults() const { return m_scalarResults.GetCount(); }
    WqDataScalarResult* GetScalarResult(int index) const { return m_scalarResults[index]; }
    WqDataScalarResult* FindScalarResult(const WqResultID& id) const;
    int FindScalarResultIndex(const WqResultID& id) const;
    bool RemoveScalarResultAt(int index);
    bool RemoveScalarResult(const WqResultID& id);

    int AddVectorResult(WqDataVectorResult* p);
    int GetNumVectorResults() const { return m_vectorResults.GetCount(); }
    WqDataVectorResult* GetVectorResult(int index) const { return m_vectorResults[index]; }
    WqDataVectorResult* FindVectorResult(const WqResultID& id) const;
    int FindVectorResultIndex(const WqResultID& id) const;
    bool RemoveVectorResultAt(int index);
    bool RemoveVectorResult(const WqResultID& id);

    int AddTensorResult(WqDataTensorResult* p);
    int GetNumTensorResults() const { return m_tensorResults.GetCount(); }
    WqDataTensorResult* GetTensorResult(int index) const { return m_tensorResults[index]; }
    WqDataTensorResult* FindTensorResult(const WqResultID& id) const;
    int FindTensorResultIndex(const WqResultID& id) const;
    bool RemoveTensorResultAt(int index);
    bool RemoveTensorResult(const WqResultID& id);

    int AddElementResult(WqDataElementResult* p);
    int GetNumElementResults() const { return m_elementResults.GetCount(); }
    WqDataElementResult* GetElementResult(int index) const { return m_elementResults[index]; }
    WqDataElementResult* FindElementResult(const WqResultID& id) const;
    int FindElementResultIndex(const WqResultID& id) const;
    bool RemoveElementResultAt(int index);
    bool RemoveElementResult(const WqResultID& id);

    int AddTransformations(WqDataTransformations* p);
    int GetNumTransformations() const { return m_transformations.GetCount(); }
    WqDataTransformations* GetTransformations(int index) const { return m_transformations[index]; }
    WqDataTransformations* FindTransformations(int id) const;
    int FindTransformationsIndex(int id) const;
    bool RemoveTransformationsAt(int index);
    bool RemoveTransformations(int id);

    int AddVisibilityResult(WqDataVisibilityResult* p);
    int GetNumVisibilityResults() const { return m_visibilityResults.GetCount(); }
    WqDataVisibilityResult* GetVisibilityResult(int index) const { return m_visibilityResults[index]; }
    WqDataVisibilityResult* FindVisibilityResult(int id) const;
    int FindVisibilityResultIndex(int id) const;
    bool RemoveVisibilityResultAt(int index);
    bool RemoveVisibilityResult(int id);

    int DeleteUnreferencedItems(const WqResultIDArray& scalarIds, const WqResultIDArray& vectorIds);
    void SetDisplacementScaleFactor(double factor, int displacementId, const WqResultID& vectorResultId);

private:
    WqDataFEMModel(const WqDataFEMModel&) = delete;
    WqDataFEMModel& operator=(const WqDataFEMModel&) = delete;

    int m_id = -1;
    // The geometry whose parts the results are indexed against: part result i of any result kind
    // belongs to part i of this geometry.
    WqDataFEMGeometry* m_pGeometry = nullptr;
    WqAIP<WqDataDisplacements*, WqARC> m_displacements;
    WqAIP<WqDataScalarResult*, WqARC> m_scalarResults;
    WqAIP<WqDataVectorResult*, WqARC> m_vectorResults;
    WqAIP<WqDataTensorResult*, WqARC> m_tensorResults;
    WqAIP<WqDataElementResult*, WqARC> m_elementResults;
    WqAIP<WqDataTransformations*, WqARC> m_transformations;
    WqAIP<WqDataVisibilityResult*, WqARC> m_visibilityResults;
};
