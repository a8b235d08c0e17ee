#pragma once
// The base of the kit-backed readers: it puts a format library of the reader kit behind the
// reader interface. A format class picks the kit library, recognises its files and opens the
// first one through the access object before it hands over to VdmReader::Init; everything
// else is done here by reading kit datasets:
//
// - the meta data: one VdmResultInfo per result dataset (one result in one state), equal
//   quantities sharing one result id, the states (ids from 1000) grouped into load cases, the
//   element sets and the result sections;
// - the geometry: one geometry (id 0) with one element group divided into the kit's parts,
//   the nodes, the elements with types, ids and connectivity (polyhedra included), the
//   element-type filter and the switch between the base mesh and remesh libraries; the unit
//   names of the model.
//
// The element data are produced by virtual operations so that a format class can replace
// single pieces of them. The model's counts come from the library and the datasets from the
// file: every dataset is checked against the counts before it is used.
//
// Single-threaded, like the kit.
#include <cstdint>
#include <string>
#include <vector>

#include "LibUnstructGrid/base/WqValueTypes.h"
#include "LibUnstructGrid/reader/WqOFEMReader.h"
#include "MorImportCae/Readers/Vdm/VdmAccess.h"

class VdmDataset;
class VdmResultInfo;
class VdmResultSectionInfoManager;
class WqRealArray;
namespace gzn {
class Logger;
}

// One state of the model. Ordered by geometry, load case, step and id.
struct VdmStateEntry
{
    int id = -1;
    int caseIndex = -1;
    int stepIndex = -1;
    int geometryId = 0; // remesh index + 1; 0 for the base mesh

    bool operator<(const VdmStateEntry& o) const;
    bool operator==(const VdmStateEntry& o) const;
};

class VdmReader : public WqFEMReader
{
public:
    VdmReader();
    ~VdmReader() override;

    // The file test of the first file.
    bool CanOpen(const WqStringArray& files) override;
    // The capability flags every kit-backed reader shares; the format class adds its texts.
    bool GetReaderInfo(WqFEMReaderInfo& info) override;
    // Called by the format class once its library has opened the first file: model sizes,
    // remesh libraries and unit names. True even when the sizes cannot be read (the geometry
    // requests then fail).
    bool Init(const WqStringArray& files, WqProgress* progress, WqError* error) override;
    // Appends result files to the open library, then initialises again.
    bool AppendFiles(const WqStringArray& files, int interfaceTypeId, WqProgress* progress, WqError* error) override;
    // Closes the library and drops every result description and section manager.
    bool Close() override;
    bool GetMetaData(QelRDatabaseInfo& info, WqProgress* progress, WqError* error) override;
    bool GetGeometry(const QelRGeometrySpec& spec, QelRGeometry& geometry, WqProgress* progress,
                     WqError* error) override;
    // The values of one result of one state (of one section when the request's section id is
    // 0 or more), read for the current mesh.
    bool GetResults(const QelRResultSpec& spec, QelRResult& result, WqProgress* progress, WqError* error) override;
    // Translations, or translations and rotations for six values per node.
    bool GetDisplacements(const QelRResultSpec& spec, QelRDisplacement& displacement, WqProgress* progress,
                          WqError* error) override;
    // One byte per element of the current mesh: 0 for the elements a deleted-element result
    // flags, 1 otherwise.
    bool GetVisibility(const QelRResultSpec& spec, QelRVisibility& visibility, WqProgress* progress,
                       WqError* error) override;
    // The elements of the set dataset of that id, as element indices of the current mesh.
    bool GetSet(int setId, QelRSet& set, WqProgress* progress, WqError* error) override;
    // Single values for the query's items, state by state, result by result. Items name
    // elements, or nodes for results read at nodes.
    bool QueryResult(const QelRQuerySpec& spec, QelRDataValueCollection& values, WqProgress* progress,
                     WqError* error) override;

    // The format's file test by name and content. Never throws; a file that cannot be read far
    // enough is refused.
    virtual bool isInterfaceFile(const std::wstring& path) = 0;

    // Reader settings, pushed before Init.
    void clearElementTypeFilter() { m_elementTypeFilter = 0; }
    // Elements whose kit element-type bit is in the filter are not read.
    void addElementTypeFilter(unsigned int bits) { m_elementTypeFilter |= bits; }
    unsigned int elementTypeFilter() const { return m_elementTypeFilter; }
    // Results that share a name get distinct names.
    void setUniqueResultNames(bool unique) { m_uniqueResultNames = unique; }
    bool uniqueResultNames() const { return m_uniqueResultNames; }
    // The two kit switches of the result reading live in the access object.
    void setUseDefinedStatus(bool on) { m_vdmAccess.setUseDefinedStatus(on); }
    bool useDefinedStatus() const { return m_vdmAccess.useDefinedStatus(); }
    void setTransformToGlobal(bool on) { m_vdmAccess.setTransformToGlobal(on); }
    bool transformToGlobal() const { return m_vdmAccess.transformToGlobal(); }

    // Lookups over the meta data built by GetMetaData.
    VdmResultInfo* findResultInfo(int stateId, int resultId) const;
    VdmResultInfo* findResultInfoByState(int stateId) const;
    // The distinct result ids of a state, ascending.
    std::vector<int> resultIdsOfState(int stateId) const;
    VdmResultSectionInfoManager* findSectionManager(int sectionLink) const;
    // The largest result id; -1 without results.
    int maxResultId() const;
    // The id of the first state with that load case and step; -1 when none.
    int stateIdOf(int caseIndex, int stepIndex) const;
    // The distinct load cases of the states, ascending.
    std::vector<int> loadCaseIds() const;

    const std::vector<VdmStateEntry>& states() const { return m_states; }
    const std::vector<VdmResultInfo*>& resultInfos() const { return m_resultInfos; }
    const std::vector<std::string>& unitNames() const { return m_unitNames; }
    VdmAccess& access() { return m_vdmAccess; }

    // The filter bit of a kit element type (0x8000 for types the filter cannot name).
    static unsigned int elementTypeFilterBit(int kitType);
    // The grid library's element type of a kit shape with its order numbers (i, j, k).
    static int elementTypeOf(int shape, int i, int j, int k);
    // The unit name of a kit unit code; empty for codes without one.
    static std::string unitNameOf(int code);

protected:
    // How the format numbers its states and names its parts.
    virtual bool useFirstIndexAsStep() const { return false; }
    virtual bool ignoreLoadCases() const { return false; }
    virtual bool keepCaseIndices() const { return false; }
    // Whether the step numbers of a remesh library restart from 1 (the steps are then made to
    // run on over the libraries), or already count over all of them.
    virtual bool remeshStepsRestart() const { return true; }
    virtual std::string getStateTypeName() const { return "Load Case"; }
    virtual std::string getPartName(const std::string& name) const { return name; }

    // Element data, one entry per element of the current mesh.
    virtual bool getParts(QelRElementGroupInfo& group);
    virtual bool getNodes(QelRGeometry& geometry);
    virtual bool getElements(QelRGeometry& geometry);
    virtual bool getElementPartIds(QelRElementGroup& group);
    virtual bool getElementTypes(int* types);
    virtual bool getElementNodeCounts(std::vector<int>& counts);
    virtual bool getElementIds(std::vector<int>& ids);
    virtual bool getElementConnectivity(std::vector<int>& nodes, std::vector<int>& offsets);
    // Whether the connectivity of a mesh without polyhedra may be read as the library's
    // dataset straight into the buffer the geometry keeps (a reader that answers
    // getElementConnectivity itself says no).
    virtual bool connectivityReadWhole() const { return false; }
    virtual bool getElementNodeOffsets(std::vector<int>& offsets);
    // The elements of the current mesh; polyhedron face nodes numbered locally when asked.
    bool getElements(QelRGeometry& geometry, bool numberFaceNodes);
    // The ELEM.NODE.EL dataset numbered from 0 in its buffer (std::malloc; null and false
    // when it does not read or fit the mesh) with the element offsets.
    bool readConnectivityWhole(int** nodes, std::size_t& length, std::vector<int>& offsets);
    bool buildPolyhedronFaces(std::vector<unsigned char>& facesPerPolyhedron, std::vector<unsigned char>& nodesPerFace,
                              std::vector<int>& faceNodes);
    // The part id of every element, -1 for the elements the filter leaves out.
    bool elementPartIdsFiltered(std::vector<int>& ids);
    void readUnits();

    // Meta data.
    bool getModelMetaData(QelRDatabaseInfo* info);
    bool getFRGeometryMetaData(QelRGeometryInfoPtrArray* geometries);
    bool getSetMetaData(QelROwnedList<QelRSetInfo>* sets);
    bool getResultMetaData(QelRResultInfoPtrArray* results);
    bool getResultSectionMetaData(QelROwnedList<QelRSectionInfo>* sections);
    bool getStateMetaData(QelROwnedList<QelRStateInfo>* states);
    bool readResultMetaData();
    bool createResultInfos(vdm_Library* library);
    bool scanDataset(const VdmDataset& dataset, int& count, int remeshIndex);
    bool scanRemeshLibrary(int entry, int& count);
    // A new description of a result dataset (owned by the caller); null when memory is short.
    VdmResultInfo* createResultInfo(const VdmDataset& dataset, int index, int remeshIndex);
    void makeResultNamesUnique();
    bool assignResultIds();
    bool renumberStateIndices();
    bool buildAllResultSections();
    bool buildResultSectionsInfo(VdmResultInfo* info);
    bool buildStates();

    // Results.
    // Rebuilds the section manager of a sectioned result when it was built for another mesh
    // than the current one.
    bool makeSectionsCurrent(VdmResultInfo* info);
    // Picks one section's values out of the values of all sections (element or element-node
    // results); entities without that section get undefined values.
    bool getResultSectionResults(const VdmResultInfo* info, int sectionId, int numRows, const WqRealArray& values,
                                 WqRealArray& out);
    // The info of a requested result id, after the substitution; substituted tells which.
    VdmResultInfo* findRequestedResultInfo(int stateId, int resultId, bool& substituted) const;

    void deleteResultInfos();
    void deleteSectionManagers();
    // Reads the sizes of the current mesh; false when they cannot be read or do not fit
    // together (the counts are then 0).
    bool readModelSizes(bool prepare);

    VdmAccess m_vdmAccess;
    std::vector<VdmStateEntry> m_states;
    std::vector<VdmResultInfo*> m_resultInfos; // owned
    int m_numNodes = 0;
    int m_numElements = 0;
    std::int64_t m_connectivityLength = 0;
    int m_numPolyhedra = 0;
    std::vector<int> m_elementShapes;
    bool m_modelSizesValid = false;
    // A requested result id (first) answered by reading another one (second); (-1, -1) when
    // not in use.
    WqResultID m_substituteResultId;
    std::vector<VdmResultSectionInfoManager*> m_sectionManagers; // owned
    bool m_displacementFromCoordinates = false;
    unsigned int m_elementTypeFilter = 0;
    bool m_uniqueResultNames = false;
    gzn::Logger* m_logger;
    std::vector<std::string> m_unitNames;
};
