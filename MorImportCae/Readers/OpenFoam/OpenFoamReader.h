#pragma once
// OpenFOAM cases, kit-backed: the case is named by an empty marker file in its folder and
// read through the kit's OpenFOAM library (the case's "system/controlDict").
//
// Beyond the common pattern:
// - boundary patches: with either setting on, the library makes one boundary face element
//   (kit element type 14) per patch face, with the patch as its part and the boundary values
//   of every field on it; the patches are kept as parts with the boundary marker, or left
//   out of the geometry when boundary faces are not kept;
// - node results: every element result gets a node result named with " [node]": at a node
//   on boundary faces with defined values the average of those faces' values, elsewhere the
//   average of the node's cells' values (computeBoundaryConditionAwareNodeAverage).
#include "MorImportCae/Readers/Vdm/VdmFormatReader.h"

#include <cstddef>
#include <vector>

#include "LibUnstructGrid/storage/WqOArray.h"

class VdmResultInfo;
class WqRealArray;

class OpenFoamReader : public VdmFormatReader
{
public:
    OpenFoamReader() : VdmFormatReader(VdmFormat::OpenFoam) {}

    // Boundary faces stay in the geometry as their patches' parts.
    void setKeepBoundaryFaces(bool keep) { m_keepBoundaryFaces = keep; }
    bool keepBoundaryFaces() const { return m_keepBoundaryFaces; }
    // Every cell result gets a node-mapped copy named with " [node]".
    void setAddNodeResults(bool add) { m_addNodeResults = add; }
    bool addNodeResults() const { return m_addNodeResults; }

    // The library asked for boundary face elements (option 0x10000) when either setting is
    // on, then the case opened and the base initialised.
    bool Init(const WqStringArray& files, WqProgress* progress, WqError* error) override;
    // VdmReader's meta data, then one node result per element result: the next free ids in
    // order, listed by every state that lists its source.
    bool GetMetaData(QelRDatabaseInfo& info, WqProgress* progress, WqError* error) override;
    // Node results are computed here, every other result is read by VdmReader.
    bool GetResults(const QelRResultSpec& spec, QelRResult& result, WqProgress* progress, WqError* error) override;

    // The node values of an element result (values per entity d, the model's node count N):
    // the average of the cells' values at every node, replaced component by component by the
    // average of the adjacent boundary faces' defined values where there are any (undefined:
    // 1.7976931348623157e308). Nodes of no cell and no boundary face get 0. N x d values.
    bool computeBoundaryConditionAwareNodeAverage(const VdmResultInfo* info, WqRealArray& values);
    // The same average of d values per element already read (the model's element count of
    // entities).
    bool averageToNodes(const double* values, int d, WqRealArray& out);
    // The averaging itself: d values per element (the undefined value for what a boundary
    // face lacks), the kit element type of each, the elements' node lists (0-based nodes,
    // offsets of element count + 1 entries) into numNodes x d values.
    static void nodeAverage(const double* values, const std::vector<int>& types, const std::vector<int>& nodes,
                            const std::vector<int>& offsets, int numNodes, int d, double* out);

    // The option bit of the OpenFOAM library that asks for boundary face elements.
    static constexpr int BOUNDARY_FACES_OPTION = 0x10000;
    // The kit element type of boundary face elements.
    static constexpr int BOUNDARY_FACE_TYPE = 14;

    // The node results added to the meta data and the element results they come from, at
    // the same positions.
    const WqIntArray& nodeResultIds() const { return m_nodeResultIds; }
    const WqIntArray& sourceResultIds() const { return m_sourceResultIds; }

protected:
    bool ignoreLoadCases() const override { return true; }
    bool keepCaseIndices() const override { return true; }

    // The kit's parts; a part of boundary faces only carries the boundary marker. Without kept
    // boundary faces their parts are left out.
    bool getParts(QelRElementGroupInfo& group) override;
    bool getElementPartIds(QelRElementGroup& group) override;
    // Without kept boundary faces the geometry holds the cells only.
    bool getElements(QelRGeometry& geometry) override;

    // The filtered part ids of the elements (-1 for those left out) and whether each part
    // holds an element other than a boundary face. False when the kit's data do not fit.
    bool boundaryAwarePartIds(std::vector<int>& ids, std::vector<int>* cellParts);

public:
    // A run of consecutive cells whose node lists, all of one length, lie one after another
    // in the kit's store.
    struct CellRun {
        std::size_t first = 0;  // the first cell's element index (from 0)
        std::size_t count = 0;
        int length = 0;
        const int* nodes = nullptr;
        std::size_t lo = 0;  // the smallest and the largest node (from 0, within the model)
        std::size_t hi = 0;  // the run names; lo > hi when it names none
    };

protected:
    bool m_keepBoundaryFaces = true;
    bool m_addNodeResults = true;
    // The element types the node results average over, read with the first node result and
    // kept for the others (the node lists are the kit's own): the model does not change
    // between states.
    std::vector<int> m_averageTypes;
    // The cells of a large model as runs of node lists in the kit's store, sought with the
    // first node result; empty when the model has none to average over the cores by.
    std::vector<CellRun> m_cellRuns;
    bool m_cellRunsSought = false;
    bool m_cellRunsFound = false;
    WqIntArray m_nodeResultIds;
    WqIntArray m_sourceResultIds;
    // Node results averaged from an element result as it was read whole, for the node
    // result's own request (one per source, at the positions of m_sourceResultIds; empty
    // when none): the element values are then not read a second time. All of one state;
    // a request of another state drops them.
    std::vector<WqRealArray> m_readyNodeValues;
    int m_readyState = QELR_UNSET_ID;
};
