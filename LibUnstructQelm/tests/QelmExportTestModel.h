#pragma once
// Generated databases for the export tests and the export benchmark: a database whose
// AddState builds the state in memory (geometry shared by geometry id, results with values
// that tell state, part and item apart), counting loads and the most states held at once.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "LibUnstructGrid/fem/WqODataFEMElements.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
#include "LibUnstructGrid/fem/WqODataState.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructGrid/database/WqOStateSpec.h"

namespace qelmexp {

// Result ids of the generated databases.
enum : int {
    SCALAR_NODE = 1,     // node scalar: state * 1000 + part * 100 + node
    VECTOR_NODE = 2,     // node vector: (node, part, state)
    SCALAR_DERIVED = 3,  // derived from the tensor, and the base of SCALAR_CHILD: block, no values
    TENSOR = 4,
    SCALAR_CHILD = 5,    // derived from SCALAR_DERIVED, base of nothing: no block
    SCALAR_ELEMENT = 6,  // element scalar: element index + 0.5
    DISPLACEMENT = 20,   // node displacements: (0, 0, node / 10)
    VISIBILITY = 30,     // element flags: 1 for even elements
    TRANSFORMATION = 40, // per part a translation by the part index
};

// One part of a generated geometry.
struct PartMesh
{
    int id = -1;
    std::string name;
    std::vector<WqVector> nodes;
    std::vector<int> nodeIds;  // empty: no ids
    std::vector<int> types;    // one type per element; all equal and singleType: one type
    std::vector<std::vector<int>> elements;
    std::vector<int> elementIds;  // empty: no ids (a list shorter than the elements is kept short)
    bool singleType = true;
    // Per element of type 20: its faces as local node numbers.
    std::map<int, std::vector<std::vector<int>>> polyhedronFaces;
};

inline WqDataFEMPart* BuildPart(const PartMesh& mesh)
{
    WqDataFEMPart* part = new WqDataFEMPart;
    part->SetId(mesh.id);
    WqNodes* nodes = new WqNodes(!mesh.nodeIds.empty());
    nodes->AddRef();
    nodes->Resize(static_cast<int>(mesh.nodes.size()));
    for (size_t i = 0; i < mesh.nodes.size(); ++i)
        (*nodes->GetCoordinates())[static_cast<int>(i)] = mesh.nodes[i];
    for (size_t i = 0; i < mesh.nodeIds.size(); ++i)
        (*nodes->GetIds())[static_cast<int>(i)] = mesh.nodeIds[i];
    part->SetNodes(nodes);
    nodes->Release();

    int total = 0;
    for (const std::vector<int>& e : mesh.elements)
        total += static_cast<int>(e.size());
    WqDataFEMElements* elements = new WqDataFEMElements;
    elements->AddRef();
    const int count = static_cast<int>(mesh.elements.size());
    elements->Allocate(count, total, !mesh.singleType, !mesh.elementIds.empty(), false, 0, true);
    if (!mesh.elementIds.empty())
    {
        WqIntArray* ids = elements->GetElementIds();
        ids->SetValues(mesh.elementIds.data(), static_cast<int>(mesh.elementIds.size()));
        ids->SetCount(static_cast<int>(mesh.elementIds.size()));
    }
    if (mesh.singleType)
        elements->SetSingleElementType(mesh.types.empty() ? 21 : mesh.types[0]);
    int start = 0;
    for (int e = 0; e < count; ++e)
    {
        if (!mesh.singleType)
            elements->SetElementType(e, mesh.types[static_cast<size_t>(e)]);
        elements->SetElementStart(e, start);
        const std::vector<int>& n = mesh.elements[static_cast<size_t>(e)];
        elements->SetElementNodes(e, static_cast<int>(n.size()), n.data());
        start += static_cast<int>(n.size());
    }
    if (!mesh.polyhedronFaces.empty())
    {
        for (const auto& poly : mesh.polyhedronFaces)
        {
            std::vector<int> counts, local;
            for (const std::vector<int>& face : poly.second)
            {
                counts.push_back(static_cast<int>(face.size()));
                local.insert(local.end(), face.begin(), face.end());
            }
            elements->AddPolyhedron(poly.first, static_cast<int>(counts.size()), counts.data(), local.data());
        }
        elements->ComputePolyhedronOffsets();
    }
    part->SetElements(elements);
    elements->Release();
    return part;
}

// Lattice node (i, j, k) of an (nx+1) x (ny+1) x (nz+1) lattice.
inline int LatticeNode(int i, int j, int k, int nx, int ny) { return i + (nx + 1) * (j + (ny + 1) * k); }

// A block of nx x ny x nz hexahedra with unit cells starting at x0.
inline PartMesh HexBlock(int id, int nx, int ny, int nz, double x0 = 0.0)
{
    PartMesh m;
    m.id = id;
    m.name = "Block " + std::to_string(id);
    m.nodes.reserve(static_cast<size_t>((nx + 1) * (ny + 1) * (nz + 1)));
    for (int k = 0; k <= nz; ++k)
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i)
                m.nodes.push_back(WqVector(x0 + i, j, k));
    m.types.assign(static_cast<size_t>(nx * ny * nz), 9);
    m.elements.reserve(static_cast<size_t>(nx * ny * nz));
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                m.elements.push_back({LatticeNode(i, j, k, nx, ny), LatticeNode(i + 1, j, k, nx, ny),
                                      LatticeNode(i + 1, j + 1, k, nx, ny), LatticeNode(i, j + 1, k, nx, ny),
                                      LatticeNode(i, j, k + 1, nx, ny), LatticeNode(i + 1, j, k + 1, nx, ny),
                                      LatticeNode(i + 1, j + 1, k + 1, nx, ny), LatticeNode(i, j + 1, k + 1, nx, ny)});
    return m;
}

// Builds the state of an id from a per-state list of geometries, each a geometry id and its
// parts. Geometries with one id are built once per load (as a reader would) with equal ids.
class TestDatabase : public WqDatabase
{
public:
    TestDatabase() : WqDatabase(nullptr) {}

    // Geometry id and parts of the one model of each state; results on every part.
    std::map<int, int> stateGeometry;                 // state id -> geometry id
    std::map<int, std::vector<PartMesh>> geometries;  // geometry id -> parts
    std::set<int> failingStates;                      // AddState fails for these
    std::set<int> resultsTooShort;                    // states whose node scalar misses a value
    int loads = 0;
    int mostStatesHeld = 0;
    std::vector<WqStateSpec> specs;  // copies of the list pointers seen (valid during the call)
    std::vector<int> scalarCounts;   // scalar ids asked for, per load (-1: list absent)
    std::function<void(int)> onLoad;  // called with the state id at the start of each load
    bool floatTensors = false;        // tensors held as floats, as a reader of floats gives them

    bool AddState(int stateId, const WqStateSpec& spec, bool, WqProgress* = nullptr, WqError* = nullptr) override
    {
        ++loads;
        if (onLoad)
            onLoad(stateId);
        scalarCounts.push_back(spec.m_pScalarResults ? spec.m_pScalarResults->GetCount() : -1);
        if (failingStates.count(stateId))
            return false;
        if (GetStates().FindById(stateId))
            return true;
        WqDataState* state = new WqDataState;
        state->SetId(stateId);
        std::map<int, int>::const_iterator g = stateGeometry.find(stateId);
        if (g != stateGeometry.end())
        {
            WqDataFEMModel* model = new WqDataFEMModel;
            model->SetId(1);
            WqDataFEMGeometry* geometry = new WqDataFEMGeometry;
            geometry->SetId(g->second);
            const std::vector<PartMesh>& parts = geometries[g->second];
            for (const PartMesh& mesh : parts)
                geometry->AddPart(BuildPart(mesh));
            model->SetGeometry(geometry);
            AddResults(stateId, spec, model, parts);
            state->AddModel(model);
        }
        GetStates().Add(state);
        if (GetNumStates() > mostStatesHeld)
            mostStatesHeld = GetNumStates();
        return true;
    }

    void AddResults(int stateId, const WqStateSpec& spec, WqDataFEMModel* model, const std::vector<PartMesh>& parts)
    {
        const int numParts = static_cast<int>(parts.size());
        if (spec.m_pTensorResults && spec.m_pTensorResults->Find(WqResultID(TENSOR, -1)) >= 0)
        {
            WqDataTensorResult* r = new WqDataTensorResult;
            r->SetResultID(WqResultID(TENSOR, -1));
            r->RemovePartsFrom(numParts);
            for (int p = 0; p < numParts; ++p)
            {
                WqDataPartTensorResult* pr = new WqDataPartTensorResult;
                pr->SetTensorType(2);
                const int n = static_cast<int>(parts[static_cast<size_t>(p)].elements.size());
                if (floatTensors)
                {
                    WqFloatArray* floats = new WqFloatArray;
                    floats->Alloc(6 * n, -1, true);
                    for (int i = 0; i < 6 * n; ++i)
                        (*floats)[i] = static_cast<float>(i);
                    pr->SetFloatValues(floats);
                    r->SetPart(p, pr);
                    continue;
                }
                WqRealArray* values = new WqRealArray;
                values->Alloc(6 * n, -1, true);
                for (int i = 0; i < 6 * n; ++i)
                    (*values)[i] = i;
                pr->SetValues(values);
                r->SetPart(p, pr);
            }
            model->AddTensorResult(r);
        }
        if (spec.m_pDisplacementResults && spec.m_pDisplacementResults->Find(DISPLACEMENT) >= 0)
        {
            WqDataDisplacements* r = new WqDataDisplacements;
            r->SetId(DISPLACEMENT);
            r->RemovePartsFrom(numParts);
            for (int p = 0; p < numParts; ++p)
            {
                WqDataPartDisplacements* pr = new WqDataPartDisplacements;
                WqNodes* nodes = new WqNodes;
                const int n = static_cast<int>(parts[static_cast<size_t>(p)].nodes.size());
                nodes->Resize(n);
                for (int i = 0; i < n; ++i)
                    (*nodes->GetCoordinates())[i] = WqVector(0, 0, i / 10.0);
                pr->SetNodes(nodes);
                r->SetPart(p, pr);
            }
            model->AddDisplacements(r);
        }
        if (spec.m_pVisibilityResults && spec.m_pVisibilityResults->Find(VISIBILITY) >= 0)
        {
            WqDataVisibilityResult* r = new WqDataVisibilityResult;
            r->SetId(VISIBILITY);
            r->RemovePartsFrom(numParts);
            for (int p = 0; p < numParts; ++p)
            {
                WqDataPartVisibilityResult* pr = new WqDataPartVisibilityResult;
                const int n = static_cast<int>(parts[static_cast<size_t>(p)].elements.size());
                for (int i = 0; i < n; ++i)
                    pr->GetValues()->Add(i % 2 == 0 ? 1 : 0);
                r->SetPart(p, pr);
            }
            model->AddVisibilityResult(r);
        }
        if (spec.m_pTransformations && spec.m_pTransformations->Find(TRANSFORMATION) >= 0)
        {
            WqDataTransformations* r = new WqDataTransformations;
            r->SetId(TRANSFORMATION);
            r->SetNumParts(numParts);
            for (int p = 0; p < numParts; ++p)
            {
                WqMatrix4 m;
                m.GetRowPtr(3)[0] = p;
                r->SetMatrix(p, m);
            }
            model->AddTransformations(r);
        }
        if (spec.m_pScalarResults && spec.m_pScalarResults->Find(WqResultID(SCALAR_NODE, -1)) >= 0)
        {
            WqDataScalarResult* r = new WqDataScalarResult;
            r->SetResultID(WqResultID(SCALAR_NODE, -1));
            r->RemovePartsFrom(numParts);
            for (int p = 0; p < numParts; ++p)
            {
                WqDataPartScalarResult* pr = new WqDataPartScalarResult;
                pr->SetMapping(1);
                int n = static_cast<int>(parts[static_cast<size_t>(p)].nodes.size());
                if (resultsTooShort.count(stateId) && n > 0)
                    --n;
                WqRealArray values;
                values.Alloc(n, -1, true);
                for (int i = 0; i < n; ++i)
                    values[i] = stateId * 1000.0 + p * 100.0 + i;
                pr->CopyValues(values);
                r->SetPart(p, pr);
            }
            model->AddScalarResult(r);
        }
        if (spec.m_pScalarResults && spec.m_pScalarResults->Find(WqResultID(SCALAR_ELEMENT, -1)) >= 0)
        {
            WqDataScalarResult* r = new WqDataScalarResult;
            r->SetResultID(WqResultID(SCALAR_ELEMENT, -1));
            r->RemovePartsFrom(numParts);
            for (int p = 0; p < numParts; ++p)
            {
                WqDataPartScalarResult* pr = new WqDataPartScalarResult;
                pr->SetMapping(2);
                const int n = static_cast<int>(parts[static_cast<size_t>(p)].elements.size());
                WqRealArray values;
                values.Alloc(n, -1, true);
                for (int i = 0; i < n; ++i)
                    values[i] = i + 0.5;
                pr->CopyValues(values);
                r->SetPart(p, pr);
            }
            model->AddScalarResult(r);
        }
        if (spec.m_pScalarResults && spec.m_pScalarResults->Find(WqResultID(SCALAR_DERIVED, -1)) >= 0)
        {
            // A derived result with values: the export must still not write them.
            WqDataScalarResult* r = new WqDataScalarResult;
            r->SetResultID(WqResultID(SCALAR_DERIVED, -1));
            r->RemovePartsFrom(numParts);
            for (int p = 0; p < numParts; ++p)
            {
                WqDataPartScalarResult* pr = new WqDataPartScalarResult;
                pr->SetMapping(1);
                WqRealArray values;
                values.Alloc(static_cast<int>(parts[static_cast<size_t>(p)].nodes.size()), -1, true);
                values.SetAll(7.0);
                pr->CopyValues(values);
                r->SetPart(p, pr);
            }
            model->AddScalarResult(r);
        }
        if (spec.m_pVectorResults && spec.m_pVectorResults->Find(WqResultID(VECTOR_NODE, -1)) >= 0)
        {
            WqDataVectorResult* r = new WqDataVectorResult;
            r->SetResultID(WqResultID(VECTOR_NODE, -1));
            r->RemovePartsFrom(numParts);
            for (int p = 0; p < numParts; ++p)
            {
                WqDataPartVectorResult* pr = new WqDataPartVectorResult;
                pr->SetMapping(1);
                const int n = static_cast<int>(parts[static_cast<size_t>(p)].nodes.size());
                WqVectorArray* values = new WqVectorArray;
                values->Alloc(n, -1, true);
                for (int i = 0; i < n; ++i)
                    (*values)[i] = WqVector(i, p, stateId);
                // An undefined component (beyond the float range) on the first vector.
                if (n > 0)
                    (*values)[0].z = WQ_UNDEFINED_VALUE;
                pr->SetValues(values);
                r->SetPart(p, pr);
            }
            model->AddVectorResult(r);
        }
    }
};

// Meta data: one model, one geometry layout with the given parts, the given states, and
// the results SCALAR_NODE, VECTOR_NODE, SCALAR_DERIVED (derived from TENSOR, base of
// SCALAR_CHILD), TENSOR, SCALAR_CHILD and SCALAR_ELEMENT.
inline void FillMetaData(WqDatabaseMetaData* md, const std::vector<PartMesh>& layout)
{
    WqDataFEMModelInfo* model = new WqDataFEMModelInfo;
    model->SetId(1);
    model->SetAvailable(true);
    md->GetModelInfos().Add(model);
    WqDataFEMGeometryInfo* geometry = new WqDataFEMGeometryInfo;
    for (const PartMesh& p : layout)
    {
        WqDataFEMPartInfo* part = new WqDataFEMPartInfo;
        part->SetId(p.id);
        part->SetName(WqString(std::wstring(p.name.begin(), p.name.end()).c_str()));
        geometry->GetParts().Add(part);
    }
    md->GetGeometryInfos().Add(geometry);

    auto addResult = [md](int kind, int id, const wchar_t* name, int mapping, int base, int baseType) {
        WqDataResultInfo* info = new WqDataResultInfo;
        info->SetId(id);
        info->SetName(WqString(name));
        info->SetType(kind);
        info->SetMapping(mapping);
        info->SetSourceResultId(base);
        info->SetSourceResultType(baseType);
        md->GetResultInfos(kind)->Add(info);
    };
    addResult(1, SCALAR_NODE, L"Temperature", 1, -1, 0);
    addResult(2, VECTOR_NODE, L"Velocity", 1, -1, 0);
    addResult(1, SCALAR_DERIVED, L"Von Mises", 1, TENSOR, 5);
    addResult(5, TENSOR, L"Stress", 2, -1, 0);
    addResult(1, SCALAR_CHILD, L"Half Von Mises", 1, SCALAR_DERIVED, 1);
    addResult(1, SCALAR_ELEMENT, L"Thickness", 2, -1, 0);
}

// Adds the displacement, visibility and transformation results to the meta data.
inline void FillMoreMetaData(WqDatabaseMetaData* md)
{
    WqDataResultInfo* d = new WqDataResultInfo;
    d->SetId(DISPLACEMENT);
    d->SetName(WqString(L"Displacement"));
    d->SetType(3);
    d->SetMapping(1);
    md->GetDisplacementResultInfos().Add(d);
    WqDataResultInfo* v = new WqDataResultInfo;
    v->SetId(VISIBILITY);
    v->SetName(WqString(L"Erosion"));
    v->SetType(4);
    v->SetMapping(2);
    md->GetVisibilityResultInfos().Add(v);
    WqDataTransformationInfo* t = new WqDataTransformationInfo;
    t->SetId(TRANSFORMATION);
    t->SetName(WqString(L"Motion"));
    md->GetTransformationInfos().Add(t);
}

inline WqDataStateInfo* AddStateInfo(WqDatabaseMetaData* md, int id, const wchar_t* name, double ref, int parent = -1,
                                     bool group = false)
{
    WqDataStateInfo* info = new WqDataStateInfo;
    info->SetId(id);
    info->SetName(WqString(name));
    info->SetReferenceValue(ref);
    info->SetGroupId(parent);
    info->SetGroup(group);
    md->GetStateInfos().Add(info);
    return info;
}

} // namespace qelmexp
