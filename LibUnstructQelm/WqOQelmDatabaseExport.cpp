// The order of an export (container, main document, database folder, state-info block,
// states one at a time, final blocks, case, table of contents, close) and its failure
// handling: every failing step ends the export and discards the unfinished file.
#include "LibUnstructQelm/WqOQelmDatabaseExport.h"

#include <cfloat>
#include <cmath>
#include <new>
#include <set>
#include <string>

#include "LibCore/xml/gznXmlDocument.h"
#include "LibCore/xml/gznXmlElement.h"
#include "LibCore/xml/gznXmlNamespace.h"
#include "LibUnstructGrid/base/WqNumeric.h"
#include "LibUnstructGrid/fem/WqODataFEMElements.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
#include "LibUnstructGrid/fem/WqODataState.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructGrid/database/WqOStateSpec.h"
#include "LibUnstructGrid/reader/WqODataInterface.h"
#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"
#include "platform/os/qpProcess.h"
#include "LibUnstructQelm/WqOQelmDatabaseExport_p.h"
#include "platform/os/qpConsole.h"

// Narrows a double to the float that the block records hold, such as a state's reference value;
// how the narrowing treats out-of-range values is left to WqNarrowToFloat.
float QelmDbExpToFloat(double value)
{
    return WqNarrowToFloat(value);
}

// Writes one progress line to standard output through the platform console. WriteState uses it for
// each state and for each part it writes.
void QelmDbExpPrintLine(const std::string& line)
{
    qplatform::writeStdout(line.data(), line.size(), true);
}

// The logger is looked up once per exporter. The four result-id lists are allocated here and then
// reused by MakeStateSpec for every state, so the specs passed to AddState point at lists that
// outlive each call. The destructor deletes them.
QelmDatabaseExport::QelmDatabaseExport()
{
    m_logger = gzn::LogManager::instance()->logger(gzn::String("mor.gzn.unstruct.qelm"));
    m_stateScalars = new WqResultIDArray;
    m_stateVectors = new WqResultIDArray;
    m_stateTensors = new WqResultIDArray;
    m_stateElements = new WqResultIDArray;
}

QelmDatabaseExport::~QelmDatabaseExport()
{
    // Export already deletes and clears the folder when it finishes. Deleting it again here covers
    // an exporter destroyed while still holding one; deleting a null pointer does nothing.
    delete m_database;
    m_database = nullptr;
    delete m_stateScalars;
    delete m_stateVectors;
    delete m_stateTensors;
    delete m_stateElements;
}

void QelmDatabaseExport::LogError(const gzn::String& message, const gzn::CodeLocation& location) const
{
    // Messages are dropped when there is no logger or when its level does not reach errors.
    if (m_logger && m_logger->level() >= gzn::Logger::LEVEL_ERROR)
        m_logger->error(message, location);
}

// ---------------------------------------------------------------------------------------
// Container, main document, database folder

QelmAccess* QelmDatabaseExport::CreateAccess(const WqString& fileName)
{
    // The nothrow allocation turns an allocation failure into the same logged null result as a
    // failed open, instead of an exception. Deleting a null pointer here is harmless.
    QelmAccess* access = new (std::nothrow) QelmAccess;
    if (!access || !access->Open(fileName, WQZIP_ACCESS_CREATE))
    {
        delete access;
        LogError(gzn::String("Cannot open Qelm file"), GZN_CODE_LOCATION);
        return nullptr;
    }
    // Signature and password settings are copied from the exporter's options before any content is
    // written to the container.
    access->SetCreateDigitalSignature(m_digitalSignature);
    access->SetSignatureKey(m_signatureKey);
    if (m_passwordProtection)
    {
        // A password that cannot be set ends the export before anything has been written. The
        // access is deleted and the caller sees null.
        if (!access->SetPassword(m_password))
        {
            LogError(gzn::String("Could not set ZIP archive password"), GZN_CODE_LOCATION);
            delete access;
            return nullptr;
        }
    }
    // The level comes from the export options; the other two arguments are fixed for every export.
    access->SetCompressionSettings(m_compressionLevel, 7, 65536);
    return access;
}

gzn::ref<gzn::XmlDocument> QelmDatabaseExport::WriteMainDocument(QelmAccess* access)
{
    // An empty reference means failure: ExportStates checks p(). A failed create or header write
    // returns it without a log message of its own.
    gzn::ref<gzn::XmlDocument> document = gzn::XmlDocument::create();
    if (!document.p() || !QelmMainDocumentWriteHeader(*document, m_exportApplication, m_vendorName,
                                                  QELM_EXPORT_VENDOR_ID, nullptr, false))
        return gzn::ref<gzn::XmlDocument>();
    // A main document that cannot be stored leaves a file without its description: that
    // is a failed export, not a warning.
    if (!access->WriteXmlFile(WqString(L"Qel.xml"), *document, false))
    {
        LogError(gzn::String("Error writing the main document"), GZN_CODE_LOCATION);
        return gzn::ref<gzn::XmlDocument>();
    }
    return document;
}

QelmDatabase* QelmDatabaseExport::CreateQelmDatabase(QelmAccess* access, WqDatabase* database)
{
    // The folder number is asked of the container, and Create records it as the folder's id, which
    // WriteCase later writes as DatabaseID.
    const int number = access->GetNextFolderNumber(WqString(L""), WqString(L"Database"));
    const WqString name = database->GetName();
    WqString sourceName(L"");
    // The source name is the database's first file name, or stays empty when it has none.
    if (database->GetFileNames().GetCount() > 0)
        sourceName = database->GetFileNames().GetAt(0);
    QelmDatabase* folder = new (std::nothrow) QelmDatabase(access);
    if (folder)
    {
        // The text/binary choice is set on the folder before Create, so every data file written
        // through it takes the same form.
        folder->SetWriteAsciiData(m_textDataFiles);
        if (folder->Create(name, number, sourceName))
            return folder;
    }
    // A folder whose Create failed is deleted here. Allocation failure and creation failure share
    // one log message.
    delete folder;
    LogError(gzn::String("Qelm database creation failed"), GZN_CODE_LOCATION);
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// State list, state-info block, geometry-info block, state specifications

void QelmDatabaseExport::AddStateGroupIds(const WqDatabaseMetaData* metaData, WqIntArray& stateIds)
{
    // Groups are few; the list of ids is searched for each (count of states times groups
    // met, never per element of the model).
    std::map<int, bool> present;
    // Every given id is marked first, so a group id that the caller already listed is not appended
    // a second time.
    for (int i = 0; i < stateIds.GetCount(); ++i)
        present[stateIds[i]] = true;
    // Only the first given entries are scanned, so appended group ids are not looked up for groups
    // of their own. For example, states 3 and 4 in group 10, with 10 itself in group 20, yield 3,
    // 4, 10 but not 20.
    const int given = stateIds.GetCount();
    for (int i = 0; i < given; ++i)
    {
        const WqDataStateInfo* info = metaData->FindStateInfo(stateIds[i]);
        // States without metadata, or whose group id is negative, belong to no group.
        if (!info || info->GetGroupId() < 0)
            continue;
        if (present.count(info->GetGroupId()))
            continue;
        present[info->GetGroupId()] = true;
        stateIds.Add(info->GetGroupId());
    }
}

bool QelmDatabaseExport::WriteStateInfoBlock(const WqIntArray& stateIds, const WqDatabaseMetaData* metaData)
{
    // The holder owns the new block, which has id 1. A failed allocation leaves the holder empty,
    // and ok starts false.
    QelmDbExpBlockRef<QelmStateInfoBlock> block(new (std::nothrow) QelmStateInfoBlock(m_database, 1));
    bool ok = static_cast<bool>(block);
    for (int i = 0; ok && i < stateIds.GetCount(); ++i)
    {
        const WqDataStateInfo* info = metaData->FindStateInfo(stateIds[i]);
        // Export checked only the caller's ids. Group ids added by AddStateGroupIds are looked up
        // here for the first time, and an unknown one fails the block.
        if (!info)
        {
            ok = false;
            break;
        }
        QelmStateInfo* record = new (std::nothrow) QelmStateInfo;
        if (!record)
        {
            ok = false;
            break;
        }
        record->id = stateIds[i];
        record->name = info->GetName();
        record->refValue = QelmDbExpToFloat(info->GetReferenceValue());
        record->refType = info->GetReferenceType();
        record->parentId = info->GetGroupId();
        record->group = info->IsGroup();
        // These three flags are written as false for every state, whatever the source holds.
        record->polygonModel = false;
        record->visiblePartsOnly = false;
        record->firstOrderNodesOnly = false;
        ok = block->AddStateInfo(record);
    }
    // The block is written only when every record was added. A single log message covers any
    // failure of the loop or the write.
    if (ok)
        ok = block->WriteBlock();
    if (!ok)
        LogError(gzn::String("State info block write error"), GZN_CODE_LOCATION);
    return ok;
}

QelmGeometryInfoBlock* QelmDatabaseExport::CreateGeometryInfoBlock(const WqDatabaseMetaData* metaData)
{
    // The block is created with id 1. ExportStates wraps the result with a second argument of
    // false, unlike blocks built in place, so the reference taken by AddRef is the one that holder
    // ends with.
    QelmGeometryInfoBlock* block = new (std::nothrow) QelmGeometryInfoBlock(m_database, 1);
    if (!block)
        return nullptr;
    block->AddRef();
    // The count follows the model infos, not the geometry infos. With 3 models and 2 geometry
    // infos, model 2 gets no info and keeps an empty part list.
    const int count = metaData->GetModelInfos().GetCount();
    block->SetGeometryCount(count);
    const WqDataFEMGeometryInfoINPArray& infos = metaData->GetGeometryInfos();
    for (int i = 0; i < count; ++i)
    {
        // A model without a geometry description keeps an empty part list.
        const WqDataFEMGeometryInfo* info = i < infos.GetCount() ? infos.Get(i) : nullptr;
        if (!info)
            continue;
        std::vector<QelmPartInfo> parts;
        const WqDataFEMPartInfoINPArray& list = info->GetParts();
        parts.reserve(static_cast<size_t>(list.GetCount()));
        for (int p = 0; p < list.GetCount(); ++p)
        {
            const WqDataFEMPartInfo* part = list.Get(p);
            if (!part)
                continue;
            QelmPartInfo record;
            record.partId = part->GetId();
            record.partName = part->GetName();
            // Any non-zero part flag counts as a boundary condition.
            record.boundaryCondition = part->GetFlag() != 0;
            parts.push_back(record);
        }
        block->SetGeometryInfo(i, parts);
    }
    return block;
}

namespace {

// Keeps the ids of a result-id list that the state info names for that kind, less the derived
// results that are not written (a vector's components and magnitude): loading them would only
// cost time and memory.
void CopyFilteredResultIds(const WqResultIDArray* source, const WqIntArray* stateList, const WqDatabaseMetaData* metaData,
                           int kind, WqResultIDArray* target)
{
    // An id is kept when no per-state list is given or the list names it. A result with no
    // metadata is kept too, because only a found info that IsResultExported rejects drops it.
    // Example: source 5, 7, 9 with a state list of 5 and 9 yields 5 and 9, unless 9's info is not
    // exported.
    target->Clear();
    for (int i = 0; i < source->GetCount(); ++i)
    {
        const WqResultID id = source->GetAt(i);
        if (stateList && stateList->Find(id.resultId) < 0)
            continue;
        const WqDataResultInfo* info = metaData ? metaData->FindResultInfo(kind, id.resultId) : nullptr;
        if (info && !IsResultExported(info, metaData))
            continue;
        target->Add(id);
    }
}

// With a null state list every id is copied; MakeStateSpec uses this for visibility and
// transformations.
void CopyFilteredIds(const WqIntArray* source, const WqIntArray* stateList, WqIntArray* target)
{
    target->SetCount(0);
    for (int i = 0; i < source->GetCount(); ++i)
        if (!stateList || stateList->Find((*source)[i]) >= 0)
            target->Add((*source)[i]);
}

} // namespace

void QelmDatabaseExport::MakeStateSpec(const WqDataStateInfo* stateInfo, const WqDatabaseMetaData* metaData,
                                       const WqStateSpec& spec, WqStateSpec& result)
{
    // Every member list is emptied on each call, so nothing from the previous state reaches the
    // next state's spec.
    m_stateScalars->Clear();
    m_stateVectors->Clear();
    m_stateTensors->Clear();
    m_stateElements->Clear();
    m_stateDisplacements.SetCount(0);
    m_stateTransformations.SetCount(0);
    m_stateVisibility.SetCount(0);
    result = WqStateSpec();
    // A group's spec points every kind at an empty list rather than leaving it null, so no results
    // are loaded for it.
    if (stateInfo && stateInfo->IsGroup())
    {
        // A group is loaded with its geometry and no results.
        result.m_pScalarResults = m_stateScalars;
        result.m_pVectorResults = m_stateVectors;
        result.m_pTensorResults = m_stateTensors;
        result.m_pElementResults = m_stateElements;
        result.m_pDisplacementResults = &m_stateDisplacements;
        result.m_pTransformations = &m_stateTransformations;
        result.m_pVisibilityResults = &m_stateVisibility;
        return;
    }
    // A kind that the caller's spec leaves null stays null in the result. The result points into
    // this object's lists, so it is valid only until the next MakeStateSpec.
    if (spec.m_pScalarResults)
    {
        CopyFilteredResultIds(spec.m_pScalarResults, stateInfo ? stateInfo->GetScalarResultIds() : nullptr,
                              metaData, WQ_RESTYPE_SCALAR, m_stateScalars);
        result.m_pScalarResults = m_stateScalars;
    }
    if (spec.m_pVectorResults)
    {
        CopyFilteredResultIds(spec.m_pVectorResults, stateInfo ? stateInfo->GetVectorResultIds() : nullptr,
                              metaData, WQ_RESTYPE_VECTOR, m_stateVectors);
        result.m_pVectorResults = m_stateVectors;
    }
    if (spec.m_pTensorResults)
    {
        CopyFilteredResultIds(spec.m_pTensorResults, stateInfo ? stateInfo->GetTensorResultIds() : nullptr,
                              metaData, WQ_RESTYPE_TENSOR, m_stateTensors);
        result.m_pTensorResults = m_stateTensors;
    }
    if (spec.m_pElementResults)
    {
        CopyFilteredResultIds(spec.m_pElementResults, stateInfo ? stateInfo->GetElementResultIds() : nullptr,
                              metaData, WQ_RESTYPE_ELEMENT, m_stateElements);
        result.m_pElementResults = m_stateElements;
    }
    if (spec.m_pDisplacementResults)
    {
        CopyFilteredIds(spec.m_pDisplacementResults,
                        stateInfo ? stateInfo->GetDisplacementResultIds() : nullptr, &m_stateDisplacements);
        result.m_pDisplacementResults = &m_stateDisplacements;
    }
    if (spec.m_pVisibilityResults)
    {
        // Visibility and transformation ids are not narrowed per state: each state gets the
        // caller's full list.
        CopyFilteredIds(spec.m_pVisibilityResults, nullptr, &m_stateVisibility);
        result.m_pVisibilityResults = &m_stateVisibility;
    }
    if (spec.m_pTransformations)
    {
        CopyFilteredIds(spec.m_pTransformations, nullptr, &m_stateTransformations);
        result.m_pTransformations = &m_stateTransformations;
    }
}

// ---------------------------------------------------------------------------------------
// The export

bool QelmDatabaseExport::ExportDatabase(WqDatabase* database, const WqString& fileName)
{
    // ExportDatabase exports every state with every result id the metadata lists, through the same
    // Export path as a caller-built spec.
    if (!database || !database->GetMetaData())
    {
        LogError(gzn::String("No database to export"), GZN_CODE_LOCATION);
        return false;
    }
    const WqDatabaseMetaData* metaData = database->GetMetaData();
    WqIntArray stateIds;
    metaData->GetStateIds(stateIds);
    WqResultIDArray scalars, vectors, tensors, elements;
    CollectResultIds(metaData, 1, scalars);
    CollectResultIds(metaData, 2, vectors);
    CollectResultIds(metaData, 5, tensors);
    CollectResultIds(metaData, 6, elements);
    WqIntArray displacements, visibility, transformations;
    metaData->GetDisplacementResultIds(displacements);
    metaData->GetVisibilityResultIds(visibility);
    metaData->GetTransformationIds(transformations);
    // The spec holds pointers to these locals, which stay alive until Export returns.
    WqStateSpec spec;
    spec.m_pScalarResults = &scalars;
    spec.m_pVectorResults = &vectors;
    spec.m_pTensorResults = &tensors;
    spec.m_pElementResults = &elements;
    spec.m_pDisplacementResults = &displacements;
    spec.m_pVisibilityResults = &visibility;
    spec.m_pTransformations = &transformations;
    return Export(stateIds, spec, database, fileName);
}

bool QelmDatabaseExport::Export(const WqIntArray& stateIds, const WqStateSpec& spec, WqDatabase* database,
                                const WqString& fileName)
{
    // Export repeats the check because callers may reach it directly.
    if (!database || !database->GetMetaData())
    {
        LogError(gzn::String("No database to export"), GZN_CODE_LOCATION);
        return false;
    }
    const WqDatabaseMetaData* metaData = database->GetMetaData();
    // Every listed state must be known before anything is created.
    for (int i = 0; i < stateIds.GetCount(); ++i)
    {
        if (!metaData->FindStateInfo(stateIds[i]))
        {
            LogError(gzn::String("Unknown state (ID %1)").arg(stateIds[i]), GZN_CODE_LOCATION);
            return false;
        }
    }

    // The container writes the archive under a temporary name beside the output and gives it
    // the output's name only when it closes successfully: a failed run leaves the output's name
    // as it was before.
    QelmAccess* access = CreateAccess(fileName);
    // Only std::bad_alloc is caught; it becomes a logged failure like any other failed step.
    bool ok = access != nullptr;
    if (ok)
    {
        try
        {
            ok = ExportStates(stateIds, spec, database, metaData, access);
        }
        catch (const std::bad_alloc&)
        {
            LogError(gzn::String("Out of memory while exporting"), GZN_CODE_LOCATION);
            ok = false;
        }
    }
    // The folder is deleted before the container closes, whatever the outcome, and cleared so the
    // block writers' shared pointer never outlives an export.
    delete m_database;
    m_database = nullptr;

    // Close is attempted only after a successful export. Any failure, including a failed close,
    // ends in Abandon, and access is null only when CreateAccess failed.
    if (ok && !access->Close())
    {
        LogError(gzn::String("Error closing Qelm file"), GZN_CODE_LOCATION);
        ok = false;
    }
    if (access && !ok)
        access->Abandon();
    delete access;
    return ok;
}

bool QelmDatabaseExport::ExportStates(const WqIntArray& stateIds, const WqStateSpec& spec, WqDatabase* database,
                                      const WqDatabaseMetaData* metaData, QelmAccess* access)
{
    // 2. Main document.
    gzn::ref<gzn::XmlDocument> mainDocument = WriteMainDocument(access);
    if (!mainDocument.p())
        return false;

    // 3. Database folder.
    m_database = CreateQelmDatabase(access, database);
    if (!m_database)
        return false;

    // 4. The state list: the given states, then the groups they belong to.
    WqIntArray stateList(stateIds);
    AddStateGroupIds(metaData, stateList);

    // 5. State-info block.
    if (!WriteStateInfoBlock(stateList, metaData))
        return false;

    // 6. Geometry-info block (written at the end).
    QelmDbExpBlockRef<QelmGeometryInfoBlock> geometryInfo(CreateGeometryInfoBlock(metaData), false);
    if (!geometryInfo)
        return false;

    // 7. Result blocks.
    QelmDbExpResultBlocksToExport resultBlocks;
    // Block id counters and the sets flag are reset for each export before CreateResultBlocks, so
    // a reused exporter starts again from id 1.
    m_nextGeometryBlockId = 1;
    m_nextResultValuesBlockId = 1;
    m_nextTransformationValuesBlockId = 1;
    m_nextSetBlockId = 1;
    m_setsWritten = false;
    CreateResultBlocks(metaData, spec, resultBlocks);

    // 8. Geometry block and the states loaded before the export.
    QelmDbExpBlockRef<QelmGeometryBlock> geometryBlock(new (std::nothrow) QelmGeometryBlock(m_database, 1));
    if (!geometryBlock)
        return false;
    // Each state's geometry record gets one slot per model the metadata lists.
    geometryBlock->SetGeometryCountPerState(metaData->GetModelInfos().GetCount());
    WqIntArray loadedBefore;
    // Loaded before means the state was already in the database. Such a state keeps its loading
    // settings, is not dropped after it is written, and its values are not taken over.
    for (int i = 0; i < database->GetNumStates(); ++i)
        if (database->GetState(i))
            loadedBefore.Add(database->GetState(i)->GetId());

    // 9. The states, one at a time.
    std::map<WqIntPair, int> writtenGeometries;
    m_partsWritten.clear();
    m_partsWithoutElements.clear();
    // A geometry that the states share is built once: each state the export drops keeps it
    // for the next, until the export ends.
    struct KeptGeometries
    {
        WqDatabase* database;
        ~KeptGeometries() { database->ReleaseKeptGeometries(); }
    } kept{database};
    // Each state is told the id of the next one (-1 for the last), so the database can keep the
    // geometry they share.
    const int total = stateList.GetCount();
    for (int n = 0; n < total; ++n)
    {
        if (!WriteState(stateList[n], n + 1, total, spec, database, metaData, loadedBefore, geometryBlock.get(),
                        resultBlocks, writtenGeometries, n + 1 < total ? stateList[n + 1] : -1))
            return false;
    }

    // 10. Parts that no state wrote with elements leave the geometry info; a part that some
    // state wrote stays, whatever the other states held.
    for (const auto& entry : m_partsWithoutElements)
    {
        // Example: parts 1, 2 and 3 of model 0. State A writes 1 and 2 with elements, state B has
        // 2 empty, and every state has 3 empty: 2 stays and 3 leaves. A part never met empty stays
        // without a check.
        const int t = entry.first;
        if (t >= geometryInfo->GetGeometryCount())
            continue;
        const std::set<int>& written = m_partsWritten[t];
        // The part list is copied because SetGeometryInfo replaces it.
        const std::vector<QelmPartInfo> parts = geometryInfo->GetGeometryInfo(t);
        std::vector<QelmPartInfo> kept;
        kept.reserve(parts.size());
        for (const QelmPartInfo& p : parts)
            if (!entry.second.count(p.partId) || written.count(p.partId))
                kept.push_back(p);
        geometryInfo->SetGeometryInfo(t, kept);
    }

    // 11. Final blocks.
    if (!geometryInfo->WriteBlock())
    {
        LogError(gzn::String("Geometry info block write error"), GZN_CODE_LOCATION);
        return false;
    }
    if (!resultBlocks.writeAll())
    {
        LogError(gzn::String("Result blocks write error"), GZN_CODE_LOCATION);
        return false;
    }
    if (!geometryBlock->WriteBlock())
    {
        LogError(gzn::String("Geometry block write error"), GZN_CODE_LOCATION);
        return false;
    }

    // 12. The case; 13. the table of contents.
    if (!WriteCase(access))
        return false;
    if (!m_database->WriteTOC())
    {
        LogError(gzn::String("Error writing the table of contents"), GZN_CODE_LOCATION);
        return false;
    }
    return true;
}

bool QelmDatabaseExport::WriteCase(QelmAccess* access)
{
    // One case is written, with arg(1, 3, '0') padding 1 to three digits so the folder reads
    // "Case001". A missing document or root element is reported as a failed case.
    gzn::ref<gzn::XmlDocument> document = gzn::XmlDocument::create();
    gzn::XmlElement* root =
        document.p() ? document->createRootElement(gzn::String("Case"), 1, gzn::String(gzn::XML_NAMESPACE_URI)) : nullptr;
    if (root)
    {
        root->setAttributeString(gzn::String("Name"), gzn::String("Database %1").arg(1));
        root->setAttributeInt(gzn::String("DatabaseID"), m_database->GetID());
        root->setAttributeString(gzn::String("Folder"), gzn::String("Case%1").arg(1, 3, L'0'));
        root->setAttributeString(gzn::String("FullDatabase"), gzn::String("True"));
    }
    if (!root || !access->AddCase(document.p(), false))
    {
        LogError(gzn::String("Error writing the case"), GZN_CODE_LOCATION);
        return false;
    }
    return true;
}

bool QelmDatabaseExport::WriteState(int stateId, int position, int total, const WqStateSpec& spec,
                                    WqDatabase* database, const WqDatabaseMetaData* metaData,
                                    const WqIntArray& loadedBefore, QelmGeometryBlock* geometryBlock,
                                    QelmDbExpResultBlocksToExport& map,
                                    std::map<WqIntPair, int>& writtenGeometries, int laterStateId)
{
    const WqDataStateInfo* info = metaData->FindStateInfo(stateId);
    if (!info)
    {
        LogError(gzn::String("Unknown state (ID %1)").arg(stateId), GZN_CODE_LOCATION);
        return false;
    }
    // Group states are announced by position only, since they carry no results.
    if (info->IsGroup())
        QelmDbExpPrintLine("Exporting state " + std::to_string(position) + " out of " + std::to_string(total) +
                           " [this is a state group without results] ");
    else
        QelmDbExpPrintLine("Exporting state (ID " + std::to_string(stateId) + ") : " + std::to_string(position) +
                           " out of " + std::to_string(total));

    WqStateSpec stateSpec;
    MakeStateSpec(info, metaData, spec, stateSpec);
    // This flag decides whether the export changes loading settings, takes over values and drops
    // the state afterwards.
    const bool wasLoaded = loadedBefore.Find(stateId) >= 0;
    // Node averages serve those who view the database; the export writes every result as it
    // is. A state loaded only for the export (and released after it) is loaded without them,
    // and its values may stay in single precision where the reader has them so.
    WqDataInterface* source = database->GetInterface();
    // The interface's settings are saved before the override and restored right after AddState,
    // whether it succeeded or not.
    const bool averaging = source && source->GetAveraging();
    const bool singlePrecision = source && source->GetSinglePrecisionResults();
    if (source && !wasLoaded)
    {
        source->SetAveraging(false);
        source->SetSinglePrecisionResults(true);
    }
    const bool added = database->AddState(stateId, stateSpec, false, nullptr, nullptr);
    if (source)
    {
        source->SetAveraging(averaging);
        source->SetSinglePrecisionResults(singlePrecision);
    }
    // After a failed load, only a state that the export itself loaded is removed; a state loaded
    // before keeps its place.
    if (!added)
    {
        LogError(gzn::String("Error loading state (ID %1)").arg(stateId), GZN_CODE_LOCATION);
        if (!wasLoaded)
            database->GetStates().RemoveById(stateId);
        return false;
    }
    WqDataState* state = database->GetStates().FindById(stateId);
    if (!state)
    {
        LogError(gzn::String("Error loading state (ID %1)").arg(stateId), GZN_CODE_LOCATION);
        return false;
    }
    // Keep the state alive while it is written, and drop the database's hold on it
    // afterwards when the export loaded it, whatever the outcome. Such a state's result
    // values are written once and then dropped: the blocks may take them over.
    state->AddRef();
    bool ok = true;
    m_takeStateValues = !wasLoaded;

    const int numModels = state->GetNumModels();
    // A null record clears ok, so the loop below never dereferences it.
    QelmGeometryState* record = new (std::nothrow) QelmGeometryState(stateId, numModels);
    if (!record || !geometryBlock->AddStateGeometry(record))
        ok = false;
    // A first pass records each model's geometry id before any part is written.
    for (int m = 0; ok && m < numModels; ++m)
    {
        const WqDataFEMModel* model = state->GetModelAt(m);
        if (model && model->GetGeometry())
            record->SetAPIGeometryID(m, model->GetGeometry()->GetId());
    }

    for (int m = 0; ok && m < numModels; ++m)
    {
        const WqDataFEMModel* model = state->GetModelAt(m);
        if (!model || !model->GetGeometry())
            continue;
        const WqDataFEMGeometry* geometry = model->GetGeometry();
        // t is the model's index within the state. m_partsWritten and m_partsWithoutElements are
        // keyed by it, and step 10 reads them.
        const int t = state->FindModelIndex(model->GetId());
        if (t < 0)
        {
            ok = false;
            break;
        }
        const int numParts = geometry->GetNumParts();
        for (int i = 0; ok && i < numParts; ++i)
        {
            WqDataFEMPart* part = geometry->GetPart(i);
            if (!part)
                continue;
            // Empty parts are noted and never written; step 10 decides whether they stay in the
            // geometry info.
            if (part->GetNumElements() <= 0)
            {
                m_partsWithoutElements[t].insert(part->GetId());
                continue;
            }
            m_partsWritten[t].insert(part->GetId());
            m_partData.Reset(part);
            const WqIntPair key = part->GetPartID();
            QelmBlockRef ref;
            ref.partId = part->GetId();
            ref.blockType = QELM_BLOCK_ELEMENTS;
            // A part whose id pair was written by an earlier state reuses that block id, so
            // geometry shared between states is written once.
            std::map<WqIntPair, int>::const_iterator found = writtenGeometries.find(key);
            if (found != writtenGeometries.end() && found->second >= 0)
            {
                ref.blockId = found->second;
            }
            else
            {
                QelmDbExpPrintLine("\tWriting part " + std::to_string(i + 1) + " out of " + std::to_string(numParts));
                // A surface export writes the nodes and faces prepared in m_partData. Otherwise
                // the part's nodes are written first and then its elements.
                if (m_surfaceOnly)
                {
                    ok = WriteSurfaceBlocks();
                }
                else
                {
                    if (!WriteNodes(part->GetNodes()))
                    {
                        LogError(gzn::String("Error writing nodes to Qelm file"), GZN_CODE_LOCATION);
                        ok = false;
                    }
                    else if (!WriteElementsGrouped(part))
                    {
                        LogError(gzn::String("Error writing elements to Qelm file"), GZN_CODE_LOCATION);
                        ok = false;
                    }
                }
                // The counter advances for every part referenced, new or reused. State 1 writing
                // parts A and B uses ids 1 and 2 and leaves 3; state 2 reusing both leaves 5.
                ref.blockId = m_nextGeometryBlockId;
                writtenGeometries[key] = ref.blockId;
            }
            if (!ok)
                break;
            record->AddBlockRef(t, ref);
            ++m_nextGeometryBlockId;
            // Result values are written only after the part's block reference is recorded; a
            // failure ends the part loop through ok.
            ok = WritePartResultValues(part->GetId(), stateSpec, metaData, model, record, state, map);
        }
    }
    // The part data is reset so it holds no part of a state that is about to be released.
    m_partData.Reset(nullptr);
    // The element sets follow the first state's geometry. A surface holds faces, not the
    // elements that the sets name, so a surface export writes no sets.
    if (ok && !info->IsGroup() && !m_setsWritten && !m_surfaceOnly)
    {
        m_setsWritten = true;
        ok = WriteElementSets(database, metaData, state, writtenGeometries);
    }
    m_takeStateValues = false;
    if (!wasLoaded)
        database->KeepGeometriesFor(ok ? state : nullptr, laterStateId);
    // This balances the AddRef above. For a state the export loaded, RemoveById then drops the
    // database's own hold.
    state->Release();
    if (!wasLoaded)
    {
        database->GetStates().RemoveById(stateId);
        // Where large blocks are mapped on their own, the dropped state's smaller arrays leave
        // holes in the heap that the next state fills only after its largest result is
        // loaded: given back, they do not add to its peak. (A process that keeps freed memory
        // for reuse keeps them: the next state's results take them again.)
        qplatform::releaseFreeMemory();
    }
    return ok;
}

bool QelmDatabaseExport::WriteSurfaceBlocks()
{
    // The node and element blocks share the current geometry block id, and the element block names
    // that id as its node block. Each holder is scoped, so its block is released before the next
    // one is built.
    const int id = m_nextGeometryBlockId;
    bool ok = true;
    {
        QelmDbExpBlockRef<QelmNodeBlock> nodes(new (std::nothrow) QelmNodeBlock(m_database, id));
        ok = nodes && m_partData.FillNodeBlock(nodes.get(), nullptr) && nodes->WriteBlock();
    }
    if (!ok)
    {
        LogError(gzn::String("Error writing nodes to Qelm file"), GZN_CODE_LOCATION);
        return false;
    }
    {
        QelmDbExpBlockRef<QelmElementBlock> elements(new (std::nothrow) QelmElementBlock(m_database, id));
        if (elements)
        {
            elements->SetNodeBlockID(id);
            elements->SetMapToNodeIDs(false);
        }
        ok = elements && m_partData.FillElementBlock(elements.get()) && elements->WriteBlock();
    }
    if (!ok)
        LogError(gzn::String("Error writing elements to Qelm file"), GZN_CODE_LOCATION);
    return ok;
}
