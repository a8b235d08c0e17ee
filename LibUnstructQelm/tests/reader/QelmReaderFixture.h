/*
 * Helpers build node, element and geometry blocks in a QelmDatabase and write each one out through
 * Put. The fixture's Open runs a caller's callback inside a newly created database, writes its
 * table of contents, adds one Case document per case id and closes the archive. It then reopens
 * the same path through WqDataQelmInterface. The fields fullDatabase, extraCaseIds,
 * caseProperties, extraEntries and openCase are read only inside Open, so they must be set before
 * it is called. Geometry then queries that interface for one state and captures whatever the call
 * prints to stdout.
 */
#pragma once
// Test support of the Qelm reader tests: files written block by block through the container
// into a temporary folder and reopened through the data interface.
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "LibCore/xml/gznXmlDocument.h"
#include "LibCore/xml/gznXmlNamespace.h"
#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/beam/WqBeamCrossSection.h"
#include "LibUnstructGrid/beam/WqFEMElementExpansions.h"
#include "LibUnstructGrid/fem/WqODataFEMElements.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructGrid/fem/WqODataState.h"
#include "LibUnstructGrid/reader/WqODataInterface.h"
#include "LibUnstructGrid/storage/WqOIFS.h"
#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"
#include "LibUnstructQelm/reader/WqOQelmInterface.h"

namespace qelm_reader_test {


// Builds a WqIntArray in list order, so Ints({4, 5}) holds 4 then 5; an empty list gives an empty
// array.
inline WqIntArray Ints(std::initializer_list<int> values)
{
    WqIntArray out;
    for (int v : values)
        out.Add(v);
    return out;
}

// Copies elements 0 to GetCount()-1 into a std::vector, which EXPECT_EQ can compare and print.
inline std::vector<int> Vec(const WqIntArray& a)
{
    std::vector<int> out;
    for (int i = 0; i < a.GetCount(); ++i)
        out.push_back(a[i]);
    return out;
}

// The AddRef/Release pair brackets WriteBlock; none of the helpers that call this delete a block
// themselves.
template <class B>
void Put(B* block)
{
    block->AddRef();
    EXPECT_TRUE(block->WriteBlock());
    block->Release();
}

// A node block of n nodes at (i, 2i, 3i), with ids 101, 102, ... when asked.
inline void PutNodes(QelmDatabase& db, int id, int n, bool withIds)
{
    QelmNodeBlock* b = new QelmNodeBlock(&db, id);
    WqVectorFloatArray c;
    WqIntArray ids;
    // Node i gets id 101 + i, so with n = 3 the nodes are (0,0,0), (1,2,3) and (2,4,6), with ids
    // 101, 102 and 103.
    for (int i = 0; i < n; ++i) {
        c.Add(WqVectorFloat(static_cast<float>(i), 2.0f * i, 3.0f * i));
        ids.Add(101 + i);
    }
    // The ids are always built but passed only when withIds is set; otherwise a null pointer is
    // given.
    b->SetNodes(c, withIds ? &ids : nullptr);
    Put(b);
}

// One element group as plain data, copied field by field into a QelmElementBlockGroup by
// PutElements.
struct Group
{
    int type;
    int count;
    WqIntArray connectivity;
    WqIntArray ids;
    WqIntArray elementIndices;
};

// Groups are added in vector order. The optional extra callback gets the block, the group and its
// index after the fields are copied but before AddElementGroup, so it can change either one.
inline void PutElements(QelmDatabase& db, int id, int nodeBlock, bool mapIds, const std::vector<Group>& groups,
                 const std::function<void(QelmElementBlock*, QelmElementBlockGroup*, int)>& extra = nullptr)
{
    QelmElementBlock* b = new QelmElementBlock(&db, id);
    b->SetNodeBlockID(nodeBlock);
    b->SetMapToNodeIDs(mapIds);
    for (size_t i = 0; i < groups.size(); ++i) {
        auto* g = new QelmElementBlockGroup();
        g->type = groups[i].type;
        g->count = groups[i].count;
        g->connectivity = groups[i].connectivity;
        g->ids = groups[i].ids;
        g->elementIndices = groups[i].elementIndices;
        if (extra)
            extra(b, g, static_cast<int>(i));
        EXPECT_TRUE(b->AddElementGroup(g));
    }
    Put(b);
}

// One geometry index; each state record lists (part id, block id, block type).
inline void PutGeometry(QelmDatabase& db, const std::vector<std::vector<QelmBlockRef>>& perState)
{
    // The block id is fixed at 900, and one geometry per state is declared, which is why every
    // AddBlockRef below uses slot 0.
    QelmGeometryBlock* g = new QelmGeometryBlock(&db, 900);
    g->SetGeometryCountPerState(1);
    for (size_t s = 0; s < perState.size(); ++s) {
        // State ids are 1-based: perState[0] becomes state 1 and perState[1] becomes state 2.
        QelmGeometryState* state = new QelmGeometryState(static_cast<int>(s) + 1, 1);
        for (const QelmBlockRef& r : perState[s])
            state->AddBlockRef(0, r);
        g->AddStateGeometry(state);
    }
    Put(g);
}

// The block type defaults to QELM_BLOCK_ELEMENTS.
inline QelmBlockRef Ref(int partId, int blockId, int type = QELM_BLOCK_ELEMENTS)
{
    QelmBlockRef r;
    r.partId = partId;
    r.blockId = blockId;
    r.blockType = type;
    return r;
}

class QelmReaderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX suffix inside t, so t must be a writable array; the result
        // is copied into dir before t goes out of scope.
        char t[] = "/tmp/qelm_geom_XXXXXX";
        dir = mkdtemp(t);
    }
    void TearDown() override
    {
        // The interface is dropped before its folder is deleted; remove_all reports failure
        // through ec instead of throwing.
        qi.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Writes one database through the callback and opens the file.
    void Open(const std::function<void(QelmDatabase&)>& blocks)
    {
        const std::string path = dir + "/g.qelm";
        {
            // This scope ends qa, and db inside it, before the interface reopens the file.
            QelmAccess qa;
            // An ASSERT_TRUE in this void helper only returns from Open; the test goes on unless
            // it checks HasFatalFailure.
            ASSERT_TRUE(qa.Open(WqString(path.c_str()), WQZIP_ACCESS_CREATE));
            gzn::ref<gzn::XmlDocument> main = qa.CreateMainDocument(WqString("Quendor"), WqString("Quendor"), 1, nullptr);
            ASSERT_TRUE(qa.WriteMainDocument(*main));
            {
                QelmDatabase db(&qa);
                ASSERT_TRUE(db.Create(WqString("Model"), 1, WqString("source")));
                blocks(db);
                ASSERT_TRUE(db.WriteTOC());
            }
            // Case 0 is always written first, then extraCaseIds in order, each tied to database 1;
            // id 2 gives name "Case 2" and folder Case2.
            std::vector<int> caseIds{0};
            caseIds.insert(caseIds.end(), extraCaseIds.begin(), extraCaseIds.end());
            for (int caseId : caseIds) {
                const std::string name = "Case " + std::to_string(caseId);
                const std::string folder = "Case" + std::to_string(caseId);
                gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
                gzn::XmlElement* root = doc->createRootElement("Case", -1, gzn::String(gzn::XML_NAMESPACE_URI));
                root->setAttributeInt("ID", caseId);
                root->setAttributeString("Name", gzn::String(name.c_str()));
                root->setAttributeInt("DatabaseID", 1);
                root->setAttributeString("Folder", gzn::String(folder.c_str()));
                if (fullDatabase)
                    root->setAttributeString("FullDatabase", "true");
                auto properties = caseProperties.find(caseId);
                if (properties != caseProperties.end())
                    root->setAttributeString("Properties", gzn::String(properties->second.c_str()));
                ASSERT_TRUE(qa.AddCase(doc.p(), false));
            }
            // Runs after every case is added and before Close, so it can still add archive
            // entries.
            if (extraEntries)
                extraEntries(qa);
            ASSERT_TRUE(qa.Close());
        }
        qi.reset(new WqDataQelmInterface());
        WqStringArray names;
        // With openCase set, " | <id>" is appended, e.g. path + " | 2"; with -1 the bare path is
        // opened.
        const std::string name = openCase >= 0 ? path + " | " + std::to_string(openCase) : path;
        names.Add(WqString(name.c_str()));
        WqError error;
        ASSERT_TRUE(qi->Open(names, nullptr, &error));
    }

    // The geometry of a state; code and log text come back.
    bool Geometry(int stateId, WqDataFEMGeometry* g, int* code = nullptr, std::string* log = nullptr)
    {
        WqError error;
        // Capture wraps GetGeometry alone, so log holds only this call's output; the error code is
        // copied out even when the call succeeds.
        testing::internal::CaptureStdout();
        const bool ok = qi->GetGeometry(WqFEMGeometrySpec(7, stateId, 0), g, nullptr, &error);
        const std::string text = testing::internal::GetCapturedStdout();
        if (code)
            *code = error.GetCode();
        if (log)
            *log = text;
        return ok;
    }

    std::string dir;
    std::unique_ptr<WqDataQelmInterface> qi;
    // The case holds the whole database (its derived results are offered).
    bool fullDatabase = false;
    // Cases written after case 0 (all over the one database, folders "Case<id>"), the
    // "Properties" attribute of a case, further archive entries, and the case opened (-1:
    // the first).
    std::vector<int> extraCaseIds;
    std::map<int, std::string> caseProperties;
    std::function<void(QelmAccess&)> extraEntries;
    int openCase = -1;
};

// Takes a reference on construction and drops it on destruction, so g can be passed to Geometry
// and inspected while the holder lives.
struct GeometryHolder
{
    WqDataFEMGeometry* g = new WqDataFEMGeometry();
    GeometryHolder() { g->AddRef(); }
    ~GeometryHolder() { g->Release(); }
};


} // namespace qelm_reader_test
