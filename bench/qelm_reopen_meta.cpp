// bench-deps: LibUnstructQelm
// Reopening a written Qelm file and reading its meta data must cost time linear in the
// number of (state, result) entries the file lists. Writes files of s states with r results
// each (every result with an entry per state; the values blocks themselves are not needed
// for the meta data), opens each through the Qelm data interface, reads its meta data and
// prints the time per entry; a flat column means linear cost.
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"
#include "LibUnstructQelm/reader/WqOQelmInterface.h"
#include "LibCore/xml/gznXmlNamespace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Elapsed seconds from a to b.
double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

bool WriteFile(const std::string& path, int states, int results)
{
    QelmAccess access;
    if (!access.Open(WqString(path.c_str()), WQZIP_ACCESS_CREATE))
        return false;
    gzn::ref<gzn::XmlDocument> mainDoc = access.CreateMainDocument(WqString("bench"), WqString("bench"), 1, nullptr);
    access.WriteMainDocument(*mainDoc);
    {
        QelmDatabase db(&access);
        if (!db.Create(WqString("Db"), 1, WqString("")))
            return false;
        // One counter numbers every block: geometry 1, geometry info 2, state info 3, and the
        // result blocks 4 up to results + 3.
        int blockId = 1;
        QelmGeometryBlock* g = new QelmGeometryBlock(&db, blockId++);
        g->AddRef();
        QelmGeometryState* gs = new QelmGeometryState(1, 1);
        QelmBlockRef ref;
        ref.partId = 1;
        ref.blockId = 1;
        gs->AddBlockRef(0, ref);
        g->AddStateGeometry(gs);
        g->WriteBlock();
        g->Release();
        QelmGeometryInfoBlock* gi = new QelmGeometryInfoBlock(&db, blockId++);
        gi->AddRef();
        gi->SetGeometryCount(1);
        QelmPartInfo part;
        part.partId = 1;
        part.partName = WqString("Part");
        gi->AddPartInfo(0, part);
        gi->WriteBlock();
        gi->Release();
        QelmStateInfoBlock* si = new QelmStateInfoBlock(&db, blockId++);
        si->AddRef();
        // States get ids 1 to states, named Step 1 onward.
        for (int s = 0; s < states; ++s) {
            QelmStateInfo* info = new QelmStateInfo();
            info->id = s + 1;
            info->name = WqString::Format("Step %d", s + 1);
            si->AddStateInfo(info);
        }
        si->WriteBlock();
        si->Release();
        for (int r = 0; r < results; ++r) {
            QelmResultBlock* b = new QelmResultBlock(&db, blockId++);
            b->AddRef();
            b->SetName(WqString::Format("Result %d", r));
            // Result types alternate between 1 and 2 with r.
            b->SetResultType(1 + r % 2);
            b->SetResultID(WqResultID(r, -1));
            b->SetResultMapping(1);
            // Every result gets one entry per state, so the file lists states * results entries.
            // Each entry names a values block 100000 + s that is not written.
            for (int s = 0; s < states; ++s) {
                QelmResultStateEntry* entry = new QelmResultStateEntry();
                entry->stateId = s + 1;
                entry->ids.Add(100000 + s);
                b->AddStateResult(entry);
            }
            b->WriteBlock();
            b->Release();
        }
        db.WriteTOC();
    }
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = doc->createRootElement("Case", -1, gzn::String(gzn::XML_NAMESPACE_URI));
    root->setAttributeInt("ID", 0);
    root->setAttributeString("Name", "Case");
    root->setAttributeInt("DatabaseID", 1);
    root->setAttributeString("Folder", "Case0");
    root->setAttributeString("FullDatabase", "True");
    access.AddCase(doc.p(), false);
    return access.Close();
}

} // namespace

int main(int argc, char** argv)
{
    // The defaults run 500, 1000, 2000 and 4000 states with 20 results, from 10000 to 80000
    // entries; a non-numeric first argument gives zero rounds.
    const int maxStates = argc > 1 ? std::atoi(argv[1]) : 4000;
    const int results = argc > 2 ? std::atoi(argv[2]) : 20;
    char t[] = "/tmp/qelm_reopen_XXXXXX";
    const std::string dir = mkdtemp(t);
    std::printf("%8s %8s %12s %14s\n", "states", "results", "open ms", "meta ns/entry");
    for (int states = maxStates / 8; states <= maxStates && states > 0; states *= 2) {
        const std::string path = dir + "/b.qelm";
        // Every round writes to the same path.
        if (!WriteFile(path, states, results))
            return 1;
        WqDataQelmInterface qi;
        WqStringArray names;
        names.Add(WqString(path.c_str()));
        auto t0 = std::chrono::steady_clock::now();
        // Open is timed on its own and reported whole in milliseconds; only the metadata read is
        // divided per entry.
        if (!qi.Open(names, nullptr, nullptr))
            return 1;
        auto t1 = std::chrono::steady_clock::now();
        WqDatabaseMetaData* meta = new WqDatabaseMetaData();
        meta->AddRef();
        if (!qi.GetMetaData(meta, nullptr, nullptr))
            return 1;
        auto t2 = std::chrono::steady_clock::now();
        // The entry count is multiplied as double, so a large states * results cannot overflow
        // int.
        std::printf("%8d %8d %12.1f %14.1f\n", states, results, 1e3 * Seconds(t0, t1),
                    1e9 * Seconds(t1, t2) / (static_cast<double>(states) * results));
        // The metadata is released in every round.
        meta->Release();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
