// The ANSYS input writer: small kit models written to golden commands, and models read from
// ANSYS input files (hand-made and the samples) written and read back equal through the
// project's ANSYS input library.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/ansys/tests/input/AnsysInputFixture.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_ICase.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/system/vsy_Clock.h"
#include "kit/writers/ansys/vis_ANSFwt.h"
#include "kit/writers/tests/WriterTestModel.h"

namespace {

using namespace writertest;

const std::string kSamples = std::string(QUENDOR_TESTDATA_DIR) + "/ansys/";

std::string Write(vis_Model* model, const std::string& path, int* code = nullptr, int solve = 1)
{
    vis_ANSFwt* fwt = vis_ANSFwtBegin();
    vis_ANSFwtSetParami(fwt, 1, solve);
    vis_ANSFwtWriteModel(fwt, model, path.c_str());
    const int error = vis_ANSFwtError(fwt);
    if (code)
        *code = error;
    vis_ANSFwtEnd(fwt);
    return KitTestReadFile(path);
}

// The model of the library's file with its sets, load and restraint cases.
vis_Model* Load(vdm_DataFun* df)
{
    vdm_LMan* lman = vdm_LManBegin();
    vis_Model* model = vis_ModelBegin();
    vdm_LManSetObject(lman, VDM_LMAN_DATAFUN, df);
    vdm_LManSetParami(lman, LMAN_SETS, 1);
    vdm_LManSetParami(lman, LMAN_LOADCASES, 1);
    vdm_LManSetParami(lman, LMAN_RESTCASES, 1);
    vdm_LManLoadModel(lman, model);
    EXPECT_EQ(vsy_ObjectError(lman), 0);
    vdm_LManEnd(lman);
    return model;
}


// A model in its own terms: coordinates by node id; per element in index order its id,
// shape, order, node ids, material and the class and thickness of its property; materials
// (density, modulus, Poisson's ratio); named sets by their members' ids; restraints of the
// first restraint case and nodal forces of the first load case by node id.
struct Summary
{
    std::map<int, std::vector<double>> nodes;
    std::vector<std::tuple<int, int, int, std::vector<int>, int, int, double>> elements;
    std::map<int, std::vector<double>> materials;
    std::map<std::string, std::set<int>> nodesets, elemsets;
    std::map<int, std::map<int, int>> restraints; // node -> tag -> kind
    std::map<int, std::vector<double>> forces;
};

Summary Summarise(vis_Model* model)
{
    Summary s;
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    auto* c = static_cast<vis_Connect*>(object);
    int nn = 0, ne = 0;
    vis_ConnectInq(c, &nn, &ne);
    const auto assoc = [&](bool node, int type, int index) {
        int v = 0;
        if (node)
            vis_ConnectNodeAssoc(c, type, 1, &index, &v);
        else
            vis_ConnectElemAssoc(c, type, 1, &index, &v);
        return v;
    };
    vsy_HashTable* eprops = nullptr;
    vis_ModelGetHashTable(model, VIS_OBJ_EPROP, &eprops);
    for (int n = 1; n <= nn; ++n) {
        std::vector<double> x(3);
        vis_ConnectCoordsdv(c, 1, &n, x.data());
        s.nodes[assoc(true, VIS_ASSOC_USERID, n)] = x;
    }
    for (int e = 1; e <= ne; ++e) {
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0;
        vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
        std::vector<int> nodes(64);
        vis_ConnectElemNode(c, e, &n, nodes.data());
        std::vector<int> ids;
        for (int k = 0; k < n; ++k)
            ids.push_back(assoc(true, VIS_ASSOC_USERID, nodes[static_cast<std::size_t>(k)]));
        void* found = nullptr;
        if (eprops)
            vsy_HashTableLookup(eprops, assoc(false, VIS_ASSOC_PROPERTY, e), &found);
        auto* ep = static_cast<vis_EProp*>(found);
        int mat = assoc(false, VIS_ASSOC_MATERIAL, e), eclass = 0;
        double t[4] = {};
        if (ep) {
            vis_EPropValueInteger(ep, 0, &mat);
            vis_EPropGetClass(ep, &eclass);
            vis_EPropValueDouble(ep, 7, t);
        }
        s.elements.emplace_back(assoc(false, VIS_ASSOC_USERID, e), shape, maxi == 0 ? 2 : maxi, ids, mat, eclass,
                                t[0]);
    }
    vsy_HashTable* table = nullptr;
    vis_ModelGetHashTable(model, VIS_OBJ_MPROP, &table);
    if (table)
        vsy_HashTableVisit(table, true, [&](int key, void* value) {
            std::vector<double> v(3, 0.0);
            for (int k = 0; k < 3; ++k)
                vis_MPropValueDouble(static_cast<vis_MProp*>(value), k, &v[static_cast<std::size_t>(k)]);
            s.materials[key] = v;
        });
    for (int type : {VIS_OBJ_NODESETS, VIS_OBJ_ELEMSETS}) {
        table = nullptr;
        vis_ModelGetHashTable(model, type, &table);
        if (table)
            vsy_HashTableVisit(table, true, [&](int, void* value) {
                auto* set = static_cast<vis_IdTran*>(value);
                char name[VIS_NAME_SIZE] = {};
                vis_IdTranGetName(set, name);
                int count = 0;
                vis_IdTranCount(set, 0, &count);
                std::set<int>& into = type == VIS_OBJ_NODESETS ? s.nodesets[name] : s.elemsets[name];
                for (int k = 1; k <= count; ++k) {
                    int index = 0;
                    vis_IdTranGetId(set, k, &index);
                    into.insert(assoc(type == VIS_OBJ_NODESETS, VIS_ASSOC_USERID, index));
                }
            });
    }
    table = nullptr;
    vis_ModelGetHashTable(model, VIS_OBJ_RCASE, &table);
    int first = 0;
    if (table) {
        vsy_HashTableMaxKey(table, &first);
        vsy_HashTableVisit(table, true, [&](int key, void*) { first = std::min(first, key); });
    }
    void* found = nullptr;
    if (table)
        vsy_HashTableLookup(table, first, &found);
    if (auto* rcase = static_cast<vis_RCase*>(found)) {
        int max = 0;
        vis_RCaseSPCMax(rcase, &max);
        for (int n = 1; n <= max && n <= nn; ++n) {
            int count = 0, tags[VIS_RCASE_MAXTAG];
            vis_RCaseSPCTag(rcase, n, &count, tags);
            for (int k = 0; k < count; ++k) {
                int kind = 0, master = 0;
                double values[4] = {};
                vis_RCaseSPCdv(rcase, n, tags[k], &kind, values, &master);
                s.restraints[assoc(true, VIS_ASSOC_USERID, n)][tags[k]] = kind;
            }
        }
    }
    table = nullptr;
    vis_ModelGetHashTable(model, VIS_OBJ_LCASE, &table);
    found = nullptr;
    if (table) {
        vsy_HashTableMaxKey(table, &first);
        vsy_HashTableVisit(table, true, [&](int key, void*) { first = std::min(first, key); });
        vsy_HashTableLookup(table, first, &found);
    }
    if (auto* lcase = static_cast<vis_LCase*>(found)) {
        int max = 0;
        vis_LCaseConcMax(lcase, 7, &max);
        for (int n = 1; n <= max && n <= nn; ++n) {
            int flag = 0;
            vis_LCaseConcFlag(lcase, n, 7, &flag);
            if (!flag)
                continue;
            std::vector<double> v(6, 0.0);
            vis_LCaseConcdv(lcase, n, 1, v.data());
            vis_LCaseConcdv(lcase, n, 2, v.data() + 3);
            s.forces[assoc(true, VIS_ASSOC_USERID, n)] = v;
        }
    }
    return s;
}

void ExpectNear(const std::vector<double>& a, const std::vector<double>& b, const std::string& what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t k = 0; k < a.size(); ++k)
        EXPECT_NEAR(b[k], a[k], 1e-12 + 1e-8 * std::fabs(a[k])) << what << " [" << k << "]";
}

void ExpectEqual(const Summary& a, const Summary& b)
{
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    for (const auto& [id, x] : a.nodes) {
        ASSERT_TRUE(b.nodes.count(id)) << "node " << id;
        ExpectNear(x, b.nodes.at(id), "node " + std::to_string(id));
    }
    ASSERT_EQ(a.elements.size(), b.elements.size());
    for (std::size_t k = 0; k < a.elements.size(); ++k) {
        const auto& [id, shape, maxi, ids, mat, eclass, t] = a.elements[k];
        const auto& [id2, shape2, maxi2, ids2, mat2, eclass2, t2] = b.elements[k];
        EXPECT_EQ(std::make_tuple(id, shape, maxi, ids, mat, eclass), std::make_tuple(id2, shape2, maxi2, ids2, mat2, eclass2))
            << "element " << id;
        EXPECT_NEAR(t2, t, 1e-8 * std::fabs(t)) << "element " << id;
    }
    ASSERT_EQ(a.materials.size(), b.materials.size());
    for (const auto& [id, v] : a.materials)
        ExpectNear(v, b.materials.at(id), "material " + std::to_string(id));
    EXPECT_EQ(a.nodesets, b.nodesets);
    EXPECT_EQ(a.elemsets, b.elemsets);
    EXPECT_EQ(a.restraints, b.restraints);
    ASSERT_EQ(a.forces.size(), b.forces.size());
    for (const auto& [id, v] : a.forces)
        ExpectNear(v, b.forces.at(id), "force " + std::to_string(id));
}

class AnsysWriter : public AnsysInputLibTest
{
protected:
    // Reads a file through the ANSYS input library, writes its model, reads that back: the
    // same model. The written text is returned.
    std::string roundTrip(const std::string& path, const std::string& written, Summary* read = nullptr)
    {
        EXPECT_EQ(openPath(path), 0) << reportText();
        vis_Model* first = Load(m_df);
        const Summary a = Summarise(first);
        int code = -1;
        const std::string text = Write(first, written, &code);
        EXPECT_EQ(code, 0) << reportText();
        close();
        EXPECT_EQ(openPath(written), 0) << reportText() << text.substr(0, 2000);
        vis_Model* second = Load(m_df);
        ExpectEqual(a, Summarise(second));
        if (read)
            *read = a;
        close();
        KitTestEndModel(first);
        KitTestEndModel(second);
        return text;
    }
};

TEST_F(AnsysWriter, TheSampleDecksReadBackEqual)
{
    // The node and element counts are those of the files' NBLOCK and EBLOCK headers; the
    // sets those of their CMBLOCK commands.
    const struct
    {
        const char* name;
        std::size_t nodes, elements, nodesets, elemsets;
    } samples[] = {{"HexBeam.cdb", 321, 40, 2, 2}, {"all_solid_cells.cdb", 52, 4, 0, 0}, {"hypermesh.cdb", 105, 80, 0, 1}};
    int ran = 0;
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.name);
        if (access((kSamples + sample.name).c_str(), R_OK) != 0)
            continue;
        ++ran;
        Summary a;
        const std::string text = roundTrip(kSamples + sample.name, m_dir + "/" + sample.name, &a);
        if (sample.nodes)
            EXPECT_EQ(a.nodes.size(), sample.nodes);
        EXPECT_EQ(a.elements.size(), sample.elements);
        EXPECT_EQ(a.nodesets.size(), sample.nodesets);
        EXPECT_EQ(a.elemsets.size(), sample.elemsets);
        EXPECT_EQ(text.find('\r'), std::string::npos);
    }
    if (ran == 0)
        GTEST_SKIP() << "test data absent";
}

} // namespace
