#pragma once
// PTC Mechanica analyses, kit-backed. An analysis describes its model twice: as p-elements
// (the ".pnu" file of the study folder: elements given by their corner nodes, the p-nodes)
// and as the h-mesh (the start of the analysis's ".neu" file: linear h-elements on h-nodes,
// every h-node naming the p-nodes it belongs to). The kit's Mechanica library reads the
// analysis (nodes, p-elements, results); this reader presents the model as its h-mesh:
//
// - geometry: the p-mesh and the h-mesh are read here (text or binary, as the .neu is; a
//   binary study of the other byte order is read swapped, as the kit reads it), every
//   h-element is tied to the highest p-element common to its nodes and the h-elements form
//   one element group with their p-elements' part ids (PtcMesh.cpp);
// - optionally, holes in the tetrahedral h-mesh are closed with new tetrahedra
//   (PtcMissingTets.cpp);
// - results: the kit's values per p-element are mapped onto the h-elements: element values
//   repeated, element-node values taken at the same node ids (PtcResults.cpp).
//
// Every count read from the two files is checked against the file's size before anything
// is sized from it. Single-threaded, like the kit.
#include "MorImportCae/Readers/Vdm/VdmFormatReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "LibUnstructGrid/base/WqString.h"

class VdmResultInfo;
class WqIntArray;
class WqRealArray;

// Values by id: a hash while it is built, then, once compacted, a table over the ids' range
// where they fill at least half of it (a few bytes an id, where the hash takes a node on the
// heap each). Emplacing keeps the value an id holds already, as the hash does.
template <class V>
class PtcIdTable
{
public:
    void clear()
    {
        m_hash.clear();
        std::vector<V>().swap(m_dense);
        std::vector<bool>().swap(m_present);
    }
    void reserve(std::size_t n) { m_hash.reserve(n); }
    void emplace(int id, const V& value)
    {
        if (!m_dense.empty())
            expand();
        m_hash.emplace(id, value);
    }
    const V* find(int id) const
    {
        if (m_dense.empty()) {
            const auto it = m_hash.find(id);
            return it == m_hash.end() ? nullptr : &it->second;
        }
        const std::int64_t at = static_cast<std::int64_t>(id) - m_first;
        if (at < 0 || at >= static_cast<std::int64_t>(m_dense.size()) || !m_present[static_cast<std::size_t>(at)])
            return nullptr;
        return &m_dense[static_cast<std::size_t>(at)];
    }
    bool count(int id) const { return find(id) != nullptr; }
    void compact()
    {
        if (m_hash.empty())
            return;
        int low = m_hash.begin()->first, high = low;
        for (const auto& entry : m_hash) {
            low = std::min(low, entry.first);
            high = std::max(high, entry.first);
        }
        const std::int64_t range = static_cast<std::int64_t>(high) - low + 1;
        if (range > 2 * static_cast<std::int64_t>(m_hash.size()) + 64)
            return;
        try {
            std::vector<V> dense(static_cast<std::size_t>(range));
            std::vector<bool> present(static_cast<std::size_t>(range), false);
            for (const auto& entry : m_hash) {
                const auto at = static_cast<std::size_t>(static_cast<std::int64_t>(entry.first) - low);
                dense[at] = entry.second;
                present[at] = true;
            }
            m_dense.swap(dense);
            m_present.swap(present);
            m_first = low;
            std::unordered_map<int, V>().swap(m_hash);
        } catch (const std::bad_alloc&) {
            // The hash stays.
        }
    }

private:
    void expand()
    {
        for (std::size_t at = 0; at < m_dense.size(); ++at)
            if (m_present[at])
                m_hash.emplace(static_cast<int>(m_first + static_cast<std::int64_t>(at)), m_dense[at]);
        std::vector<V>().swap(m_dense);
        std::vector<bool>().swap(m_present);
    }

    std::unordered_map<int, V> m_hash;
    std::vector<V> m_dense;
    std::vector<bool> m_present;
    std::int64_t m_first = 0;
};

class PtcReader : public VdmFormatReader
{
public:
    PtcReader() : VdmFormatReader(VdmFormat::Ptc) {}
    ~PtcReader() override;

    // Closing holes of the tetrahedral h-mesh (the reader setting; on for a reader made
    // without settings).
    void setCreateMissingTets(bool create) { m_createMissingTets = create; }
    bool createMissingTets() const { return m_createMissingTets; }

    // Opens the kit library on the .neu, after checking the .neu and the study's .pnu; the
    // .neu's first bytes decide between the text and the binary forms of both files.
    bool Init(const WqStringArray& files, WqProgress* progress, WqError* error) override;
    // The base's Close, then the library ends; the h-mesh is kept until the next geometry.
    bool Close() override;
    // A result of one state on the h-mesh.
    bool GetResults(const QelRResultSpec& spec, QelRResult& result, WqProgress* progress, WqError* error) override;
    // Translations, or translations and rotations for six values per node.
    bool GetDisplacements(const QelRResultSpec& spec, QelRDisplacement& displacement, WqProgress* progress,
                          WqError* error) override;
    // Values of single h-elements (by id) or nodes, state by state, result by result.
    bool QueryResult(const QelRQuerySpec& spec, QelRDataValueCollection& values, WqProgress* progress,
                     WqError* error) override;

    // The .pnu of the study that holds the analysis of the .neu: the .neu's name with ".pnu"
    // for its last four characters, in the parent of the .neu's folder. Either separator is
    // taken; the path keeps the .neu's separators. Empty when the name has at most four
    // characters or the path has no two folders.
    static WqString pnuPathOf(const WqString& neuPath);
    // The grid library's element type of a record's element code and node count (21 for
    // what the h-mesh cannot hold; negative codes included).
    static int ConvertElementCode(int code, int nodeCount);
    // The node positions of face f (0 .. 3) of a tetrahedron.
    static const int kTetFaces[4][3];

    // The h-mesh of the last geometry read.
    int hElementCount() const { return static_cast<int>(m_elementTypes.size()); }
    const std::vector<int>& hElementPElementIndices() const { return m_hElementPElementIndices; }
    const std::vector<int>& hElementPElementIds() const { return m_hElementPElementIds; }
    const std::vector<int>& elementTypes() const { return m_elementTypes; }
    const std::vector<int>& elementIds() const { return m_elementIds; }
    const std::vector<int>& connectivity() const { return m_connectivity; }
    const std::vector<int>& elementOffsets() const { return m_elementOffsets; }
    const std::vector<int>& pElementIds() const { return m_pElementIds; }
    // The p-elements (indices, ascending) that hold a p-node or h-node; empty when none.
    std::vector<int> nodePElements(int nodeId) const;
    // The same list in place; false when the node has none.
    bool nodeList(int nodeId, const int*& first, int& count) const;
    // The h-node's class number; 0 for an h-node without one.
    int hNodeClass(int nodeId) const;
    // The h-element of an id (the first with it); -1 when the h-mesh has none.
    int elementIndexOfId(int id) const;
    const WqString& neuFile() const { return m_neuFile; }
    const WqString& pnuFile() const { return m_pnuFile; }
    bool neuBinary() const { return m_neuBinary; }

    // Maps the values of a result read for every kit entity onto the h-mesh, in place:
    // node results stay, element results are repeated per h-element, element-node results
    // are taken per h-element node from its p-element's values at the same node id (the
    // undefined value where the p-element lacks the node). starts, when given, holds the
    // first value of every p-element in the values (the read's own offsets); otherwise the
    // p-elements follow each other with numRows values per node. Element-face results are
    // refused. With floats given, the mapped values go there narrowed as a single-precision
    // file holds them (values is then left as read), so that the h-mesh's values, which
    // outnumber the p-mesh's, are never held in doubles.
    bool MapResultToHMesh(const VdmResultInfo* info, WqRealArray& values, const WqIntArray* starts = nullptr,
                          WqFloatArray* floats = nullptr);
    // The same for a query: the values were read for the sorted distinct p-element indices
    // `entities` (starts: each one's first value, then the end); ids are the sorted distinct
    // h-element ids. hBegins and hLengths receive every id's values in the new values.
    bool MapQueryResultToHElements(const VdmResultInfo* info, WqRealArray& values, const std::vector<int>& ids,
                                   const std::vector<int>& entities, const std::vector<int>& starts,
                                   std::vector<std::int64_t>& hBegins, std::vector<std::int64_t>& hLengths);

protected:
    bool getElements(QelRGeometry& geometry) override;
    bool getElementTypes(int* types) override;
    bool getElementNodeCounts(std::vector<int>& counts) override;
    bool getElementIds(std::vector<int>& ids) override;
    bool getElementConnectivity(std::vector<int>& nodes, std::vector<int>& offsets) override;
    bool getElementNodeOffsets(std::vector<int>& offsets) override;

    // The mesh files (PtcMesh.cpp).
    bool ReadPElementsText();
    bool ReadPElementsBinary();
    bool OpenNeuFile();
    void CloseNeuFile();
    bool ReadHNodesText();
    bool ReadHNodesBinary();
    bool ReadHElements();
    void AddPElement(int index, int id, int code, const int* nodes, int nodeCount);
    void AddHNode(int id, int classNumber, int count, const int* pNodes);
    bool AddHElement(int id, int code, const int nodes[8]);
    bool MapHElementsToPElements();
    // Empties the h-mesh arrays.
    void clearHMesh();

    // The missing tetrahedra (PtcMissingTets.cpp). Always true.
    bool AddMissingTets();

    // The element-node datasets of the kit: node indices of every p-element, their counts
    // and the node ids; false when one cannot be read or they do not fit together.
    virtual bool readElementNodeDatasets(std::vector<int>& nodes, std::vector<int>& sizes, std::vector<int>& nodeIds,
                                         std::vector<std::int64_t>& firsts);

    bool m_createMissingTets = true;
    WqString m_neuFile;
    WqString m_pnuFile;
    // The h-mesh: element i has type m_elementTypes[i], id m_elementIds[i], the node ids
    // m_connectivity[m_elementOffsets[i] .. m_elementOffsets[i + 1] - 1] and p-element
    // m_hElementPElementIndices[i].
    PtcIdTable<int> m_hNodeClasses;
    std::vector<int> m_hElementPElementIds;
    std::vector<int> m_hElementPElementIndices;
    std::vector<int> m_elementTypes;
    std::vector<int> m_connectivity;
    std::vector<int> m_elementIds;
    std::vector<int> m_elementOffsets;
    std::vector<int> m_pElementIds;
    // Node id to the p-elements that hold it: p-nodes keep lists of their own; an h-node's
    // list (the p-elements common to its p-nodes) lies in one pool, unless the h-node shares
    // its id with a p-node, whose list then stands for it.
    std::unordered_map<int, std::vector<int>> m_pNodePElements;
    PtcIdTable<std::pair<std::int64_t, int>> m_hNodePElements;
    std::vector<int> m_hNodeListPool;
    bool m_neuBinary = false;
    bool m_swap = false; // binary files of the other byte order
    std::FILE* m_neuStream = nullptr;
    std::int64_t m_neuSize = 0;
    PtcIdTable<int> m_elementIndexOfId; // id to index + 1
};
