#pragma once
// Readers of VTK XML unstructured grids: a single .vtu file, a numbered series of them, or a
// .pvd collection of .vtu files (VtuReader); multi-block .vtm files, their series and .pvd
// collections of them (VtmReader). Every file becomes one grid per part and state; numbers
// are decoded from the files on each request.

#include <cstdint>
#include <map>
#include <vector>

#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/reader/WqOFEMReader.h"

class UnstructuredGrid;
class VtkXmlElement;
class VtkXmlFile;
struct ResultInfo;

class VtuReader : public WqFEMReader {
public:
    VtuReader();
    ~VtuReader() override;

    WqFEMReader* CreateInstance() override { return new VtuReader(); }
    bool CanOpen(const WqStringArray& files) override;
    bool GetReaderInfo(WqFEMReaderInfo& info) override;
    bool Init(const WqStringArray& files, WqProgress* progress, WqError* error) override;
    bool Close() override { return true; }
    bool GetMetaData(QelRDatabaseInfo& info, WqProgress* progress, WqError* error) override;
    bool GetGeometry(const QelRGeometrySpec& spec, QelRGeometry& geometry, WqProgress* progress,
                     WqError* error) override;
    bool GetResults(const QelRResultSpec& spec, QelRResult& result, WqProgress* progress, WqError* error) override;
    bool GetDisplacements(const QelRResultSpec& spec, QelRDisplacement& displacement, WqProgress* progress,
                          WqError* error) override;

    bool addGrid(int stateId, int gridId, const WqString& fileName);
    bool addGridForStep(std::uint64_t step, int gridId, const WqString& fileName, int* stateId);
    bool addGridFromPvdDataSet(VtkXmlElement* dataSet, const WqString& directory);
    bool addResultMetaDataFromVtuInfo(QelRResultInfoPtrArray& results, const ResultInfo& info, int gridId,
                                      const WqIntArray* gridIds, int* unused);

    // The grids of a state in the order they were added (empty when the state is unknown).
    const std::vector<UnstructuredGrid*>& gridsOfState(int stateId) const;

protected:
    // Shared by the VTU and VTM readers: every Init starts the state ids again from 1.
    static int s_stateCounter;
    static int nextStateId() { return ++s_stateCounter; }

    // The open steps common to both readers: one existing file the reader's CanOpen accepts.
    bool checkInitFile(const WqStringArray& files, WqString& fileName);

    int m_referenceType = -99;
    std::map<double, int> m_stateByReference;
    std::map<int, std::vector<UnstructuredGrid*>> m_gridsByState;
    VtkXmlFile* m_pvdFile = nullptr;
    gzn::Logger* m_logger;
    int m_metaStateId = -1;

    // What defines a published result: the array's name (with its " [point]" or " [cell]"
    // suffix), its mapping and its component count; by the published id without the
    // component index (grid id x 1000000 + the result's number in that grid).
    struct PublishedArray {
        WqString name;
        int mapping = -1;
        int componentCount = -1;
    };
    std::map<int, PublishedArray> m_publishedArrays;
    // The array of the grid that a published result id names, checked against what the result
    // was published as; -1 (after an error line) when the grid has no such array.
    int localResultId(const UnstructuredGrid* grid, int resultId) const;
};

class VtmReader : public VtuReader {
public:
    WqFEMReader* CreateInstance() override { return new VtmReader(); }
    bool CanOpen(const WqStringArray& files) override;
    bool GetReaderInfo(WqFEMReaderInfo& info) override;
    bool Init(const WqStringArray& files, WqProgress* progress, WqError* error) override;
    bool GetMetaData(QelRDatabaseInfo& info, WqProgress* progress, WqError* error) override;
};
