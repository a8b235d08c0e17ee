// The reading side of the Qelm container: the input is a .qelm archive, opened from memory;
// the main document, its cases and databases, every database's table of contents and every
// block listed there are read, and every entry is extracted. The same bytes are then opened
// as a file through the Qelm data source (first and second case), which reads the meta data
// and loads the first state; the data interface is then asked for every result of that state
// (stored and derived), its transformations, a query of a few items and the precomputed
// items of the case.
#include "fuzz/FuzzSupport.h"

#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructGrid/fem/WqODataElementResult.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
#include "LibUnstructQelm/reader/WqOQelmInterface.h"
#include "MorCore/values/DataStateSpec.h"
#include "MorUnstructGrid/DataSourceQelm.h"
#include "MorUnstructGrid/UnstructGridModel.h"
#include "MorUnstructGrid/UnstructGridModel_p.h"
#include "LibUnstructGrid/fem/WqOFeatureExtraction.h"
#include "platform/zip/qzipArchive.h"

#include <cstring>

namespace {

template <class T>
struct Counted
{
    T* p = new T();
    Counted() { p->AddRef(); }
    ~Counted() { p->Release(); }
};

// Every result the meta data lists, got for the state on the geometry of its first index.
void readResults(WqDataQelmInterface* qelm, const WqDatabaseMetaData* meta, int stateId)
{
    Counted<WqDataFEMGeometry> geometry;
    if (!qelm->GetGeometry(WqFEMGeometrySpec(0, stateId, 0), geometry.p, nullptr, nullptr))
        return;
    auto& data = const_cast<WqDatabaseMetaData&>(*meta);
    for (int type = 1; type <= 6; ++type)
    {
        const WqDataResultInfoINPArray* infos = data.GetResultInfos(type);
        for (int i = 0; infos && i < infos->GetCount() && i < 64; ++i)
        {
            const WqDataResultInfo* info = infos->Get(i);
            if (!info)
                continue;
            WqFEMResultSpec spec;
            spec.m_stateId = stateId;
            spec.m_resultId = info->GetId();
            spec.m_sectionId = info->GetSectionIds().GetCount() > 0 ? info->GetSectionIds()[0] : -1;
            spec.SetGeometry(geometry.p);
            switch (type)
            {
            case 1: { Counted<WqDataScalarResult> r; qelm->GetScalar(spec, r.p, nullptr, nullptr); break; }
            case 2: { Counted<WqDataVectorResult> r; qelm->GetVector(spec, r.p, nullptr, nullptr); break; }
            case 3: { Counted<WqDataDisplacements> r; qelm->GetDisplacement(spec, r.p, nullptr, nullptr); break; }
            case 4: { Counted<WqDataVisibilityResult> r; qelm->GetVisibility(spec, r.p, nullptr, nullptr); break; }
            case 5: { Counted<WqDataTensorResult> r; qelm->GetTensor(spec, r.p, nullptr, nullptr); break; }
            default: { Counted<WqDataElementResult> r; qelm->GetElementResult(spec, r.p, nullptr, nullptr); break; }
            }
            if (type == 1 || type == 2 || type == 5)
            {
                // A few items of every mapping, with and without the geometry.
                for (int mapping = 1; mapping <= 4; ++mapping)
                {
                    WqFEMQuerySpec query;
                    query.m_geometryId = 0;
                    query.m_itemType = mapping;
                    query.m_resultType = type;
                    query.m_sectionId = spec.m_sectionId;
                    query.m_resultIds.Add(info->GetId());
                    query.m_stateIds.Add(stateId);
                    if (mapping % 2)
                        query.SetGeometry(geometry.p);
                    for (int item = 0; item < 3; ++item)
                    {
                        WqFEMQueryItem q;
                        q.partId = 1 + item % 2;
                        q.itemId = item == 2 ? -1 : item + 1;
                        q.itemIndex = item;
                        q.subIndex = static_cast<std::uint8_t>(item);
                        query.AddItem(q);
                    }
                    WqDataValueCollection values;
                    qelm->Query(query, &values, nullptr, nullptr);
                }
            }
        }
    }
    WqIntArray transformations;
    data.GetTransformationIds(transformations);
    for (int i = 0; i < transformations.GetCount() && i < 4; ++i)
    {
        WqFEMResultSpec spec;
        spec.m_stateId = stateId;
        spec.m_resultId = transformations[i];
        spec.SetGeometry(geometry.p);
        Counted<WqDataTransformations> r;
        qelm->GetTransformations(spec, r.p, nullptr, nullptr);
    }
}

// The precomputed items of the opened case: into a model's managers, then every item's
// surfaces (and a cutting plane's grid) for the state, a few cut surfaces and traces.
void readPrecomputed(mor::ug::DataSourceQelm* source, WqDataQelmInterface* qelm, int stateId)
{
    mor::PtrRef<mor::ug::UnstructGridModel> model(new mor::ug::UnstructGridModel);
    source->setupPrecomputedItems(model.get());
    mor::ug::VisualizationStore* store = model->priv()->store();
    for (int i = 0; i < store->cutPlanes().GetNumPlanes() && i < 8; ++i)
    {
        WqFeatureExtractionResultPtrArray results;
        WqCutPlaneGrid* grid = nullptr;
        qelm->GetCutPlane(*store->cutPlanes().GetParameters(i), stateId, &results, &grid, nullptr, nullptr);
        delete grid;
    }
    for (int i = 0; i < store->isoSurfaces().GetNumSurfaces() && i < 8; ++i)
    {
        WqFeatureExtractionResultPtrArray results;
        qelm->GetIsoSurface(*store->isoSurfaces().GetParameters(i), stateId, &results, nullptr, nullptr);
    }
    for (int i = 0; i < store->isoVolumes().GetNumVolumes() && i < 8; ++i)
    {
        WqFeatureExtractionResultPtrArray results;
        qelm->GetIsoVolume(*store->isoVolumes().GetParameters(i), stateId, &results, nullptr, nullptr);
    }
    for (int id = 0; id < 4; ++id)
    {
        Counted<WqDataPartScalarResult> scalar;
        Counted<WqDataPartVectorResult> vector;
        WqCutSurfaceResult surface(scalar.p, vector.p);
        qelm->GetCutSurface(WqCutSurfaceParameters(id), stateId, &surface, nullptr, nullptr);
        for (int trace = 0; trace < 2; ++trace)
        {
            WqParticleTraceData data;
            qelm->GetParticleTrace(id, trace, WqParticleTraceParameters(), stateId, &data, nullptr, nullptr);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    QelmZipMemFile* memory = new QelmZipMemFile;
    memory->AddRef();
    memory->GetMemFile()->bytes().assign(data, data + size);
    {
        QelmAccess access;
        if (access.Open(memory, WQZIP_ACCESS_READONLY))
        {
            int cases = 0;
            if (access.GetNumCases(&cases))
            {
                for (int i = 0; i < cases && i < 16; ++i)
                {
                    QelmInfoCase info;
                    if (access.GetCase(i, &info))
                    {
                        gzn::ref<gzn::XmlDocument> document = gzn::XmlDocument::create();
                        access.ReadXmlFile(info.documentPath, document.p());
                    }
                }
            }
            int databases = 0;
            if (access.GetNumDatabases(&databases))
            {
                for (int i = 0; i < databases && i < 4; ++i)
                {
                    QelmInfoDatabase info;
                    if (!access.GetDatabaseByID(i + 1, &info) || info.id < 0)
                        continue;
                    QelmDatabase database(&access);
                    if (!database.Parse(info.documentPath, nullptr))
                        continue;
                    for (int type = 0; type < QELM_NUM_BLOCK_TYPES; ++type)
                        for (int b = 0; b < database.GetNumBlocks(type); ++b)
                            if (QelmBlock* block = database.GetBlock(type, b))
                                block->ReadBlock();
                }
            }
            WqString digest;
            access.CreateDigitalSignature(&digest);
            access.Close();
        }
    }
    WqRefCountClass::ReleaseSafe(memory);

    // The zip layer on its own: every entry extracted (to nowhere).
    qzip::MemFile raw;
    raw.bytes().assign(data, data + size);
    qzip::Archive zip;
    if (zip.open(&raw, qzip::OpenMode::ReadOnly))
    {
        for (std::size_t i = 0; i < zip.entryCount() && zip.isOpen(); ++i)
            zip.extract(i, [](const std::uint8_t*, std::size_t) { return true; }, 65536);
        zip.close();
    }
    // Through the data source, as a written file is reopened.
    fuzz::writeScratchFile("input.qelm", std::string(reinterpret_cast<const char*>(data), size));
    for (std::uint64_t caseIndex = 0; caseIndex < 2; ++caseIndex)
    {
        mor::PtrRef<mor::ug::DataSourceQelm> source(new mor::ug::DataSourceQelm(999));
        mor::ug::Error error;
        if (!source->openCase(fuzz::scratchPath("input.qelm").c_str(), caseIndex, &error))
            continue;
        const WqDatabaseMetaData* meta = source->wqDatabase() ? source->wqDatabase()->GetMetaData() : nullptr;
        auto* qelm = source->wqDatabase() ? dynamic_cast<WqDataQelmInterface*>(source->wqDatabase()->GetInterface())
                                          : nullptr;
        int stateId = 1;
        if (meta && meta->GetStateInfos().GetCount() > 0 && meta->GetStateInfos().Get(0))
        {
            stateId = meta->GetStateInfos().Get(0)->GetId();
            source->loadState(stateId, mor::ug::DataStateSpec(), &error);
            if (qelm)
                readResults(qelm, meta, stateId);
        }
        if (qelm)
            readPrecomputed(source.get(), qelm, stateId);
        source->close();
    }
    return 0;
}
