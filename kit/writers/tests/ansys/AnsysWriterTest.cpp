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

namespace ansys_writer_test {

namespace {

using namespace writertest;

// Writes kit models to ANSYS command files with vis_ANSFwt and checks the text, either section by
// section against exact commands or by reading the written file back through the fixture's ANSYS
// input library. Write runs one writer per call and returns the text that reached the file. Load
// fills a model from the fixture's open data function, and Summarise reduces it to plain maps
// keyed by user ids, so ExpectEqual can compare two models whose internal numbering differs.
// MakeModel, Table, AddEProp and AddStep build small models in place, and Section cuts one titled
// block out of the text. A read must sit between openPath and close, as roundTrip does for both
// files; kSamples is the folder of the sample decks.
const std::string kSamples = std::string(QUENDOR_TESTDATA_DIR) + "/ansys/";

// Parameter 1 carries the solve flag: the tests show that 1 adds /PREP7, /NOPR and the solution
// commands, and 0 leaves them out. The error is taken before the writer ends, and the file's text
// is returned even when the write failed. The failure test expects an empty string for a model
// without a grid function.
std::string Write(vis_Model* model, const std::string& path, int* code = nullptr, int solve = 1)
{
    vis_ANSFwt* fwt = vis_ANSFwtBegin();
    vis_ANSFwtSetParami(fwt, 1, solve);
    vis_ANSFwtWriteModel(fwt, model, path.c_str());
    // The error is read only once; the failure test shows that a second read returns 0, so the
    // code would be lost if it were queried again.
    const int error = vis_ANSFwtError(fwt);
    if (code)
        *code = error;
    vis_ANSFwtEnd(fwt);
    return KitTestReadFile(path);
}

// The model of the library's file with its sets, load and restraint cases.
vis_Model* Load(vdm_DataFun* df)
{
    // The manager reads through the data function the fixture opened. The three flags make it also
    // build sets, load cases and restraint cases, which Summarise reads back.
    vdm_LMan* lman = vdm_LManBegin();
    vis_Model* model = vis_ModelBegin();
    vdm_LManSetObject(lman, VDM_LMAN_DATAFUN, df);
    vdm_LManSetParami(lman, LMAN_SETS, 1);
    vdm_LManSetParami(lman, LMAN_LOADCASES, 1);
    vdm_LManSetParami(lman, LMAN_RESTCASES, 1);
    vdm_LManLoadModel(lman, model);
    // The load error is checked while the manager still exists. A failure only records an
    // expectation, so the partly filled model is still returned and the caller must end it.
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
    // Tuple order: user id, shape, order (2 where the topology reports 0), node user ids, material
    // id, property class, and the four double values the property holds at index 7.
    std::vector<std::tuple<int, int, int, std::vector<int>, int, int, std::vector<double>>> elements;
    std::map<int, std::vector<double>> materials;
    std::map<std::string, std::set<int>> nodesets, elemsets;
    std::map<int, std::map<int, int>> restraints; // node -> tag -> kind
    // Six values per node: three from concentrated type 1, then three from type 2, as Summarise
    // fills them.
    std::map<int, std::vector<double>> forces;
    // Equations of the first constraint case: number -> (constant, terms (node id, tag,
    // coefficient)).
    std::map<int, std::pair<double, std::vector<std::tuple<int, int, double>>>> equations;
};

// Every index is turned into a user id through assoc, so two models built from different files
// compare equal when their ids and values agree. A table the model lacks leaves its maps empty
// instead of failing.
Summary Summarise(vis_Model* model)
{
    Summary s;
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    auto* c = static_cast<vis_Connect*>(object);
    int nn = 0, ne = 0;
    vis_ConnectInq(c, &nn, &ne);
    // Reads one association of a single node or element index. v starts at 0, so an unset
    // association comes back as 0.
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
    // Nodes are visited by index 1..nn and stored by user id. A repeated user id would overwrite
    // the earlier coordinates in the map.
    for (int n = 1; n <= nn; ++n) {
        std::vector<double> x(3);
        vis_ConnectCoordsdv(c, 1, &n, x.data());
        s.nodes[assoc(true, VIS_ASSOC_USERID, n)] = x;
    }
    for (int e = 1; e <= ne; ++e) {
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0;
        vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
        // 64 slots are reserved for the element's node indices; ElemNode sets n to the count it
        // filled.
        std::vector<int> nodes(64);
        vis_ConnectElemNode(c, e, &n, nodes.data());
        std::vector<int> ids;
        for (int k = 0; k < n; ++k)
            ids.push_back(assoc(true, VIS_ASSOC_USERID, nodes[static_cast<std::size_t>(k)]));
        // The property is found by the element's property association. With no EPROP table or no
        // entry, ep stays null, and the element keeps its material association, class 0 and four
        // zero values.
        void* found = nullptr;
        if (eprops)
            vsy_HashTableLookup(eprops, assoc(false, VIS_ASSOC_PROPERTY, e), &found);
        auto* ep = static_cast<vis_EProp*>(found);
        // The element's material association is only the default. When a property exists, its
        // integer value at index 0 replaces it, matching what AddEProp stores there.
        int mat = assoc(false, VIS_ASSOC_MATERIAL, e), eclass = 0;
        double t[4] = {};
        if (ep) {
            vis_EPropValueInteger(ep, 0, &mat);
            vis_EPropGetClass(ep, &eclass);
            vis_EPropValueDouble(ep, 7, t);
        }
        // An order of 0 is recorded as 2, the value these tests give corner-only elements, so such
        // an element compares equal to one that reports 2.
        s.elements.emplace_back(assoc(false, VIS_ASSOC_USERID, e), shape, maxi == 0 ? 2 : maxi, ids, mat, eclass,
                                std::vector<double>(t, t + 4));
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
    // Node and element sets share one loop. type picks both the map that receives the name and
    // whether the members are mapped as nodes or as elements. Two sets of one name merge into a
    // single id set.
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
                // IdTran members are 1-based indices, and each one is converted to its user id
                // before insertion.
                for (int k = 1; k <= count; ++k) {
                    int index = 0;
                    vis_IdTranGetId(set, k, &index);
                    into.insert(assoc(type == VIS_OBJ_NODESETS, VIS_ASSOC_USERID, index));
                }
            });
    }
    // The first restraint case is the one with the smallest key. first starts at the largest key
    // and each visited key can only lower it: keys 2 and 5 give 5, then min(5, 2) = 2.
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
        // Nodes are scanned up to the case's highest SPC node, capped at the model's node count
        // before assoc maps them.
        for (int n = 1; n <= max && n <= nn; ++n) {
            int count = 0, tags[VIS_RCASE_MAXTAG];
            vis_RCaseSPCTag(rcase, n, &count, tags);
            for (int k = 0; k < count; ++k) {
                int kind = 0, master = 0;
                double values[4] = {};
                // Only the kind is recorded per node and tag; the values and the master read here
                // do not enter the Summary.
                vis_RCaseSPCdv(rcase, n, tags[k], &kind, values, &master);
                s.restraints[assoc(true, VIS_ASSOC_USERID, n)][tags[k]] = kind;
            }
        }
    }
    table = nullptr;
    vis_ModelGetHashTable(model, VIS_OBJ_LCASE, &table);
    found = nullptr;
    // first is reused from the restraint case. MaxKey sets it again before the minimum pass, so
    // the search starts from this table's own largest key.
    if (table) {
        vsy_HashTableMaxKey(table, &first);
        vsy_HashTableVisit(table, true, [&](int key, void*) { first = std::min(first, key); });
        vsy_HashTableLookup(table, first, &found);
    }
    if (auto* lcase = static_cast<vis_LCase*>(found)) {
        int max = 0;
        // Only nodes whose flag is set for the same type that ConcMax was asked about are kept.
        // The values of types 1 and 2 fill the six slots.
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
    table = nullptr;
    vis_ModelGetHashTable(model, VIS_OBJ_MCASE, &table);
    found = nullptr;
    if (table) {
        vsy_HashTableMaxKey(table, &first);
        vsy_HashTableVisit(table, true, [&](int key, void*) { first = std::min(first, key); });
        vsy_HashTableLookup(table, first, &found);
    }
    if (auto* mcase = static_cast<vis_MCase*>(found)) {
        int maxindex = 0, maxterms = 0, nrhs = 0;
        vis_MCaseMax(mcase, &maxindex, &maxterms, &nrhs);
        // The buffers hold maxterms + 1 entries. An index with no terms is skipped, so gaps in the
        // numbering leave no empty equations.
        std::vector<int> nodes(static_cast<std::size_t>(maxterms) + 1), tags(nodes.size());
        std::vector<double> coefficients(nodes.size());
        for (int index = 1; index <= maxindex; ++index) {
            int n = 0;
            double rhs = 0.0;
            vis_MCaseMPCdv(mcase, index, &n, nodes.data(), tags.data(), coefficients.data(), &rhs);
            if (n == 0)
                continue;
            auto& e = s.equations[index];
            e.first = rhs;
            // Terms keep the order the case returns them in. Equations therefore compare equal
            // only when the terms come back in the same order with exactly equal coefficients.
            for (int k = 0; k < n; ++k)
                e.second.emplace_back(assoc(true, VIS_ASSOC_USERID, nodes[static_cast<std::size_t>(k)]),
                                      tags[static_cast<std::size_t>(k)], coefficients[static_cast<std::size_t>(k)]);
        }
    }
    return s;
}

// The tolerance is 1e-12 absolute plus 1e-8 of the expected value: about 1e-5 for 1000, and only
// 1e-12 for 0. An ASSERT here returns from this helper, not from the calling test.
void ExpectNear(const std::vector<double>& a, const std::vector<double>& b, const std::string& what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t k = 0; k < a.size(); ++k)
        EXPECT_NEAR(b[k], a[k], 1e-12 + 1e-8 * std::fabs(a[k])) << what << " [" << k << "]";
}

// Nodes, materials and forces are matched by id with ExpectNear. Elements are matched by position,
// so both models must list their elements in the same order. Sets, restraints and equations must
// be exactly equal, including the doubles in the equations.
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
        ExpectNear(t, t2, "thickness of element " + std::to_string(id));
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
    EXPECT_EQ(a.equations, b.equations);
}


// A model of n nodes (user id = index, node k at (k, k / 2, 0)) and the elements (user id
// = 10 + index), with empty property and material tables.
struct Elem
{
    // feature becomes the element's class association and pid its property association; shape and
    // maxi go to the topology.
    int shape, maxi, feature, pid;
    std::vector<int> nodes;
    // spec and planar become element associations 12 and 25, and only when nonzero.
    int spec = 0, planar = 0;
};

// Node k lies at (k, k/2, 0), so node 3 is at (3, 1.5, 0), as the expected N lines show.
// SetElemNode gets no length, so each Elem must carry as many node ids as its shape and order
// take. The empty EPROP and MPROP tables let later inserts go through Table without creating them.
vis_Model* MakeModel(int n, const std::vector<Elem>& elems)
{
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectDef(c, n, static_cast<int>(elems.size()));
    for (int k = 1; k <= n; ++k) {
        const double x[3] = {double(k), k / 2.0, 0.0};
        vis_ConnectSetCoordsdv(c, k, x);
        vis_ConnectSetNodeAssoc(c, VIS_ASSOC_USERID, k, k);
    }
    for (int e = 1; e <= static_cast<int>(elems.size()); ++e) {
        const Elem& x = elems[static_cast<std::size_t>(e - 1)];
        vis_ConnectSetTopology(c, e, x.shape, x.maxi, 0, 0);
        vis_ConnectSetElemNode(c, e, x.nodes.data());
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, e, x.feature);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_PROPERTY, e, x.pid);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, e, 10 + e);
        if (x.spec)
            vis_ConnectSetElemAssoc(c, 12, e, x.spec);
        if (x.planar)
            vis_ConnectSetElemAssoc(c, 25, e, x.planar);
    }
    // One check after all the definitions catches an error from any of the calls before it.
    EXPECT_EQ(vis_ConnectError(c), 0);
    vis_Model* model = vis_ModelBegin();
    vis_ModelSetObject(model, VIS_OBJ_CONNECT, c);
    vis_ModelSetHashTable(model, VIS_OBJ_EPROP, vsy_HashTableBegin());
    vis_ModelSetHashTable(model, VIS_OBJ_MPROP, vsy_HashTableBegin());
    return model;
}

// Returns the model's table of this type, creating and installing an empty one on first use, so
// later calls with the same type add to the same table.
vsy_HashTable* Table(vis_Model* model, int type)
{
    vsy_HashTable* table = nullptr;
    vis_ModelGetHashTable(model, type, &table);
    if (!table) {
        table = vsy_HashTableBegin();
        vis_ModelSetHashTable(model, type, table);
    }
    return table;
}

// Defines a property of the given class and stores it under pid in the EPROP table. A material of
// 0 writes no material value, as for springs and rigid links.
vis_EProp* AddEProp(vis_Model* model, int pid, int eclass, int material)
{
    vis_EProp* ep = vis_EPropBegin();
    vis_EPropDef(ep, eclass);
    if (material)
        vis_EPropSetValuei(ep, 0, material);
    vsy_HashTableInsert(Table(model, VIS_OBJ_EPROP), pid, ep);
    return ep;
}

// The model's grid function; ElemDat and LCase objects are given it before their element data or
// face loads are set.
void* GridFun(vis_Model* model)
{
    void* gridfun = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &gridfun);
    return gridfun;
}

// Each step is inserted at count + 1, so the writer meets the steps in the order a test adds them.
// The list is created with the first step.
vis_SProp* AddStep(vis_Model* model, int sclass)
{
    vsy_List* list = nullptr;
    vis_ModelGetList(model, VIS_OBJ_SPROP, &list);
    if (!list) {
        list = vsy_ListBegin();
        vis_ModelSetList(model, VIS_OBJ_SPROP, list);
    }
    vis_SProp* sp = vis_SPropBegin();
    vis_SPropDef(sp, sclass);
    int count = 0;
    vsy_ListCount(list, &count);
    vsy_ListInsert(list, count + 1, sp);
    return sp;
}

// The text between a section's title line and the next title line (or the end).
std::string Section(const std::string& text, const std::string& title)
{
    // The title must match exactly, with its four-character mark, seven spaces and a newline. The
    // body ends at the next "C***", so a section whose text contained that mark would be cut
    // short. A missing title returns "<no title>", so a failing EXPECT shows which section was
    // absent.
    const std::string head = "C***       " + title + "\n";
    const std::size_t at = text.find(head);
    if (at == std::string::npos)
        return "<no " + title + ">";
    const std::size_t from = at + head.size();
    const std::size_t to = text.find("C***", from);
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The /COM line the writer puts at the top of every file, built from the library's version text in
// a 64-byte buffer.
std::string VersionLine()
{
    char text[64] = {};
    vsy_VersionText(text);
    return std::string("/COM, ") + text + "\n";
}

class AnsysWriter : public AnsysInputLibTest
{
protected:
    // Reads a file through the ANSYS input library, writes its model, reads that back: the
    // same model. The written text is returned.
    std::string roundTrip(const std::string& path, const std::string& written, Summary* read = nullptr)
    {
        // reportText adds the library's reports to the failure message when the source file will
        // not open.
        EXPECT_EQ(openPath(path), 0) << reportText();
        // Load reads through m_df, the data function for the file openPath just opened.
        vis_Model* first = Load(m_df);
        const Summary a = Summarise(first);
        int code = -1;
        const std::string text = Write(first, written, &code);
        EXPECT_EQ(code, 0) << reportText();
        // close pairs with the openPath above before the written file is opened through the same
        // fixture members.
        close();
        // On failure, the first 2000 characters of the written text are printed to show what the
        // reader met.
        EXPECT_EQ(openPath(written), 0) << reportText() << text.substr(0, 2000);
        vis_Model* second = Load(m_df);
        // The source model's Summary is the reference. The model read from the written file must
        // match it value for value.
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
        // A sample that cannot be read is skipped. The whole test is skipped only when none of the
        // three ran.
        if (access((kSamples + sample.name).c_str(), R_OK) != 0)
            continue;
        ++ran;
        Summary a;
        const std::string text = roundTrip(kSamples + sample.name, m_dir + "/" + sample.name, &a);
        // A zero node count would skip this check; each listed sample gives a nonzero count.
        if (sample.nodes)
            EXPECT_EQ(a.nodes.size(), sample.nodes);
        EXPECT_EQ(a.elements.size(), sample.elements);
        EXPECT_EQ(a.nodesets.size(), sample.nodesets);
        EXPECT_EQ(a.elemsets.size(), sample.elemsets);
        // The written text must use bare newlines, with no carriage returns.
        EXPECT_EQ(text.find('\r'), std::string::npos);
    }
    if (ran == 0)
        GTEST_SKIP() << "test data absent";
}

// Element types chosen by feature, shape and order, shared ET numbers, degenerate bricks,
// keyoptions inline, sections for shells of one thickness, a real set for corner
// thicknesses that differ from the property, continuation lines and rigid links.
TEST_F(AnsysWriter, ElementTypesRealSetsElementsAndRigids)
{
    // Node ids 1..20 for the 20-node brick, element 19.
    std::vector<int> twenty(20);
    for (int k = 0; k < 20; ++k)
        twenty[static_cast<std::size_t>(k)] = k + 1;
    vis_Model* model = MakeModel(20, {
        {VIS_SHAPE_HEX, 2, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8}},      // 11
        {VIS_SHAPE_HEX, 2, 1, 1, {2, 3, 4, 5, 6, 7, 8, 9}},      // 12
        {VIS_SHAPE_TET, 2, 1, 1, {1, 2, 3, 4}},                  // 13: a degenerate SOLID185
        {VIS_SHAPE_QUAD, 3, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}, 0, 1}, // 14: plane strain
        {VIS_SHAPE_QUAD, 2, 3, 3, {1, 2, 3, 4}},                 // 15: membrane
        {VIS_SHAPE_LINE, 2, 9, 4, {1, 2}},                       // 16: spring of two orders
        {VIS_SHAPE_QUAD, 2, 2, 5, {5, 6, 7, 8}},                 // 17: shell of one thickness
        {VIS_SHAPE_QUAD, 2, 2, 5, {9, 10, 11, 12}},              // 18: corner thicknesses
        {VIS_SHAPE_HEX, 3, 1, 1, twenty},                        // 19: 20 nodes
        {VIS_SHAPE_POINT, 5, 10, 6, {1, 2, 3, 4, 5}},            // 20: rigid link
    });
    // Properties 1 and 2 share class 1 and material 7. Elements 11 to 13 share ET 1, while element
    // 14, with its planar association, gets ET 2 with options written on the ET line.
    AddEProp(model, 1, 1, 7);
    AddEProp(model, 2, 1, 7);
    const double thin[4] = {0.1, 0.1, 0.1, 0.1}, half[4] = {0.5, 0.5, 0.5, 0.5};
    // Property 3 has four equal values of 0.1 and comes out as section 3 (SECDATA,.1,7) instead of
    // a real set.
    vis_EPropSetValuedv(AddEProp(model, 3, 2, 7), 7, thin);
    vis_EProp* spring = AddEProp(model, 4, 9, 0);
    vis_EPropSetValuei(spring, 49, 1);
    vis_EPropSetValuei(spring, 50, 2);
    vis_EPropSetValuedv(AddEProp(model, 5, 2, 8), 7, half);
    // Rigid element 20 has five nodes. With 5 at value 83 and the five masks at 86, it is written
    // as four CERIG lines from node 1 to nodes 2..5 with UXYZ, and as no EN line.
    vis_EProp* rigid = AddEProp(model, 6, 10, 0);
    vis_EPropSetValuei(rigid, 83, 5);
    const int masks[5] = {63, 7, 7, 7, 7};
    vis_EPropSetValueiv(rigid, 86, masks);
    // Four corner values are given per element, set on element index 8 (user id 18). They differ
    // from property 5's 0.5, so the writer adds real set 7 and writes element 18 with REAL,7 and
    // SECNUM,0.
    vis_ElemDat* thickness = vis_ElemDatBegin();
    vis_ElemDatPre(thickness, 4);
    vis_ElemDatSetObject(thickness, VIS_OBJ_GRIDFUN, GridFun(model));
    vis_ElemDatDef(thickness, 10, 4, 1, 0);
    const double corners[4] = {0.5, 0.5, 0.6, 0.6};
    vis_ElemDatSetDatadv(thickness, 8, 1, corners);
    vsy_HashTableInsert(Table(model, VIS_OBJ_ELEMDAT), 2, thickness);

    int code = -1;
    const std::string text = Write(model, m_dir + "/elements.cdb", &code);
    EXPECT_EQ(code, 0) << reportText();
    // ET numbers follow first use in element order, one per distinct form. Tetrahedron 13 reuses
    // ET 1 as a brick with nodes 1,2,3,3,4,4,4,4.
    EXPECT_EQ(Section(text, "Element Types"),
              "ET,1,SOLID185\nET,2,PLANE183,0,0,2\nET,3,SHELL181,1\nET,4,SHELL181\nET,5,SOLID186\n");
    EXPECT_EQ(Section(text, "Real Constants"), "R,7,.5,.5,.6,.6\n");
    // TYPE, MAT, SECNUM and REAL are written only when they change from the previous element, so
    // 12 and 13 follow 11 with no commands. The 20 nodes of element 19 take eight on the EN line,
    // then EMORE lines of eight and four.
    EXPECT_EQ(Section(text, "Elements"), "TYPE,1\nMAT,7\n"
                                         "EN,11,1,2,3,4,5,6,7,8\n"
                                         "EN,12,2,3,4,5,6,7,8,9\n"
                                         "EN,13,1,2,3,3,4,4,4,4\n"
                                         "TYPE,2\nEN,14,1,2,3,4,5,6,7,8\n"
                                         "TYPE,3\nSECNUM,3\nREAL,0\nEN,15,1,2,3,4\n"
                                         "TYPE,4\nMAT,8\nSECNUM,5\nEN,17,5,6,7,8\n"
                                         "REAL,7\nSECNUM,0\nEN,18,9,10,11,12\n"
                                         "TYPE,5\nMAT,7\nREAL,0\nEN,19,1,2,3,4,5,6,7,8\nEMORE,9,10,11,12,13,14,15,16\n"
                                         "EMORE,17,18,19,20\n");
    EXPECT_EQ(Section(text, "Rigids"), "CERIG,1,2,UXYZ\nCERIG,1,3,UXYZ\nCERIG,1,4,UXYZ\nCERIG,1,5,UXYZ\n");
    EXPECT_EQ(Section(text, "Element properties"),
              "SECTYPE,3,SHELL\nSECDATA,.1,7,\nSECTYPE,5,SHELL\nSECDATA,.5,8,\n");
    KitTestEndModel(model);
}

// Systems written as LOCAL with id + 1000 up to 10, nodes with angles only where their
// system turns them, components as ranges eight items a line, materials with temperature
// tables, layered shells and a beam section with its shear stiffness.
TEST_F(AnsysWriter, SystemsNodesSectionsMaterialsAndComponents)
{
    // A single beam on nodes 1 and 2 with property 3. The other nodes up to 12 exist for the node
    // sets.
    vis_Model* model = MakeModel(12, {{VIS_SHAPE_LINE, 2, 4, 3, {1, 2}}});
    vsy_HashTable* systems = Table(model, VIS_OBJ_COORDSYS);
    const struct
    {
        int id, type;
        double angle; // about z, degrees
    } defs[] = {{5, 1, 0.0}, {12, 2, 0.0}, {7, 3, 0.0}, {13, 1, 90.0}};
    for (const auto& d : defs) {
        vis_CoordSys* cs = vis_CoordSysBegin();
        vis_CoordSysDef(cs, d.type);
        // Turned by the angle about z: local x along (cos, sin, 0).
        const double a = d.angle * 3.14159265358979323846 / 180.0;
        const double origin[3] = {1.0, 2.0, 0.0};
        const double axes[9] = {std::round(std::cos(a)), std::round(std::sin(a)), 0.0,
                                -std::round(std::sin(a)), std::round(std::cos(a)), 0.0, 0.0, 0.0, 1.0};
        vis_CoordSysSetOriginVectorsdv(cs, origin, axes);
        vis_CoordSysSetId(cs, d.id);
        vsy_HashTableInsert(systems, d.id, cs);
    }
    // Every node is written under CSYS,0 in global coordinates. Only node 3, whose system 13 turns
    // it, gets angles on its N line.
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    auto* c = static_cast<vis_Connect*>(object);
    vis_ConnectSetNodeAssoc(c, 4, 2, 5);  // its axes are the global ones: no angles
    vis_ConnectSetNodeAssoc(c, 4, 3, 13); // turned by 90 degrees about z

    // RANGES holds 1, 2, 3, 7, 9 and 10 and is written as 1, -3, 7, 9, -10: a negative entry
    // closes a range started by the entry before it, so six ids take five fields.
    vsy_HashTable* nodesets = Table(model, VIS_OBJ_NODESETS);
    vis_IdTran* ranges = vis_IdTranBegin();
    for (int id : {1, 2, 3, 7, 9, 10})
        vis_IdTranAddId(ranges, id);
    vis_IdTranSetName(ranges, "RANGES");
    vsy_HashTableInsert(nodesets, 1, ranges);
    // The unnamed set is written as NODE_SET2 after its table key. Its nine ids keep their
    // insertion order, eight to a line, so 12 starts a second line.
    vis_IdTran* singles = vis_IdTranBegin();
    for (int id : {1, 3, 5, 7, 9, 11, 2, 4, 12})
        vis_IdTranAddId(singles, id);
    vsy_HashTableInsert(nodesets, 2, singles);

    // Material 1: E by a curve of temperatures 20 .. 160 (eight points), nu a value.
    vis_MProp* steel = vis_MPropBegin();
    vis_MPropDef(steel, 0);
    vis_MPropSetValueId(steel, 1, 4);
    vis_MPropSetValued(steel, 2, 0.3);
    vsy_HashTableInsert(Table(model, VIS_OBJ_MPROP), 1, steel);
    vis_TCurve* curve = vis_TCurveBegin();
    vis_TCurveDef(curve, 0, 1);
    double x[8], y[8];
    // Temperatures 20, 40, ..., 160 and values 1000 down to 993. Eight points are split six to a
    // line, so each second MPTEMP or MPDATA line starts at location 7.
    for (int k = 0; k < 8; ++k) {
        x[k] = 20.0 * (k + 1);
        y[k] = 1000.0 - k;
    }
    vis_TCurveSetPWLineardv(curve, 8, x, y);
    vsy_HashTableInsert(Table(model, VIS_OBJ_FPROP), 4, curve);
    // Material 2 for the beam's shear stiffness.
    vis_MProp* iso = vis_MPropBegin();
    vis_MPropDef(iso, 0);
    vis_MPropSetValued(iso, 1, 210000.0);
    vis_MPropSetValued(iso, 2, 0.3);
    vsy_HashTableInsert(Table(model, VIS_OBJ_MPROP), 2, iso);

    // A layered shell of three layers (integration points 3, 0, 3).
    vis_EProp* layered = AddEProp(model, 1, 2, 0);
    // The layers are parallel arrays of thickness, angle, material and integration points, three
    // each. They come out as one SECDATA line per layer, and the layer with 0 points writes no
    // count.
    vis_EPropSetValuei(layered, 89, 2);
    vis_EPropSetValuei(layered, 96, 3);
    const double t[3] = {0.1, 0.2, 0.3}, angles[3] = {0.0, 45.0, 90.0};
    const int mats[3] = {1, 2, 1}, points[3] = {3, 0, 3};
    vis_EPropSetValuedv(layered, 97, t);
    vis_EPropSetValuedv(layered, 98, angles);
    vis_EPropSetValueiv(layered, 99, mats);
    vis_EPropSetValueiv(layered, 100, points);
    // A beam of general section with a shear factor.
    vis_EProp* beam = AddEProp(model, 3, 4, 2);
    vis_EPropSetValued(beam, 14, 2.0);
    vis_EPropSetValued(beam, 19, 0.5);

    const std::string text = Write(model, m_dir + "/model.cdb");
    EXPECT_EQ(Section(text, "Coordinate systems"), "LOCAL,1005,0,1.,2.,0.,0.,0.,0.\n"
                                                   "LOCAL,13,0,1.,2.,0.,90.,0.,0.\n"
                                                   "LOCAL,12,1,1.,2.,0.,0.,0.,0.\n");
    const std::string nodes = Section(text, "Nodes");
    // Only the first three node lines are checked, and found anywhere in the section, so the lines
    // for nodes 4..12 may follow.
    EXPECT_NE(nodes.find("CSYS,0\nN,1, 1.000000000E+00, 5.000000000E-01, 0.000000000E+00\n"
                         "N,2, 2.000000000E+00, 1.000000000E+00, 0.000000000E+00\n"
                         "N,3, 3.000000000E+00, 1.500000000E+00, 0.000000000E+00,90.,0.,0.\n"),
              std::string::npos)
        << nodes;
    EXPECT_EQ(Section(text, "Node sets"), "CMBLOCK,NODE_SET2,NODE,9\n(8i10)\n"
                                          "         1         3         5         7         9        11         2         4\n"
                                          "        12\n"
                                          "CMBLOCK,RANGES,NODE,5\n(8i10)\n"
                                          "         1        -3         7         9       -10\n");
    EXPECT_EQ(Section(text, "Material properties"), "MP,EX,2,2.1E+5\n"
                                                    "MP,NUXY,2,.3\n"
                                                    "MPTEMP\n"
                                                    "MPTEMP,1,20.,40.,60.,80.,100.,120.\n"
                                                    "MPTEMP,7,140.,160.\n"
                                                    "MPDATA,EX,1,1,1000.,999.,998.,997.,996.,995.\n"
                                                    "MPDATA,EX,1,7,994.,993.\n"
                                                    "MP,NUXY,1,.3\n");
    // G = 210000 / 2.6 = 80769.23..., times the area 2 and the factor 0.5.
    EXPECT_EQ(Section(text, "Element properties"), "SECTYPE,3,BEAM,ASEC\n"
                                                   "SECDATA,2.,1.0E-37,0.,1.0E-37,0.,0.,0.,0.,0.,0.\n"
                                                   "SECCONTROL,80769.2307692308,,,\n"
                                                   "SECTYPE,1,SHELL\n"
                                                   "SECDATA,.1,1,0.,3\n\n"
                                                   "SECDATA,.2,2,45.\n"
                                                   "SECDATA,.3,1,90.,3\n\n");
    KitTestEndModel(model);
}

// The case sections of a structural static step: restraints (ALL, empty fields, prescribed
// values), constraint equations three terms a line, nodal forces and temperatures, face
// pressures in ANSYS face order (also on a tetrahedron written as a brick), tractions as
// consistent nodal forces between FCUM commands and gravity with its sign turned.
TEST_F(AnsysWriter, RestraintsConstraintsAndLoads)
{
    vis_Model* model = MakeModel(16, {
        {VIS_SHAPE_HEX, 2, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8}},           // 11
        {VIS_SHAPE_TET, 2, 1, 1, {1, 2, 3, 5}},                       // 12
        {VIS_SHAPE_QUAD, 3, 2, 2, {9, 10, 11, 12, 13, 14, 15, 16}},   // 13: a flat 2 x 2 shell
    });
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    auto* c = static_cast<vis_Connect*>(object);
    // Shell nodes 9..16 are moved onto a 2 x 2 square at z = 0, corners first and then midsides,
    // so the face area is 4.
    const double shell[8][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}};
    for (int k = 0; k < 8; ++k)
        vis_ConnectSetCoordsdv(c, 9 + k, shell[k]);
    // Shell property 2 with the single value 0.1 at index 7.
    vis_EPropSetValued(AddEProp(model, 2, 2, 0), 7, 0.1);

    vis_RCase* rcase = vis_RCaseBegin();
    // Node 1 fixed in all six tags gives D,1,ALL. Node 2, fixed in tags 1 and 3, gives one D line
    // with UZ in a later field. Node 3 gets the value 0.5 in tag 2.
    for (int tag = 1; tag <= 6; ++tag)
        vis_RCaseSetSPCdv(rcase, 1, tag, VIS_RCASE_FIXED, nullptr, 0);
    vis_RCaseSetSPCdv(rcase, 2, 1, VIS_RCASE_FIXED, nullptr, 0);
    vis_RCaseSetSPCdv(rcase, 2, 3, VIS_RCASE_FIXED, nullptr, 0);
    const double half[2] = {0.5, 0.0};
    vis_RCaseSetSPCdv(rcase, 3, 2, VIS_RCASE_VALUE, half, 0);
    vsy_HashTableInsert(Table(model, VIS_OBJ_RCASE), 1, rcase);

    // Equation 1 has five terms and constant 0. The writer puts three terms on the first CE line,
    // ending with a comma, and the other two on a second CE line with the same number.
    vis_MCase* mcase = vis_MCaseBegin();
    const int cnodes[5] = {1, 2, 3, 4, 5}, ctags[5] = {1, 1, 2, 3, 1};
    const double coefficients[5] = {1.0, -1.0, 0.5, 2.0, -0.25};
    vis_MCaseSetMPCdv(mcase, 1, 5, cnodes, ctags, coefficients, 0.0);
    vsy_HashTableInsert(Table(model, VIS_OBJ_MCASE), 1, mcase);

    vis_LCase* lcase = vis_LCaseBegin();
    vis_LCaseSetObject(lcase, VIS_OBJ_GRIDFUN, GridFun(model));
    const double force[3] = {1.0, 0.0, -2.0}, temperature = 20.0;
    // Node 5's force writes FX 1 and FZ -2 and leaves out the zero FY. Node 6's type 4 value
    // appears as BF,6,TEMP,20.
    vis_LCaseSetConcdv(lcase, 5, 1, force);
    vis_LCaseSetConcdv(lcase, 6, 4, &temperature);
    const double uniform[4] = {1.5, 1.5, 1.5, 1.5}, varying[4] = {1.0, 2.0, 3.0, 4.0}, two[3] = {2.0, 2.0, 2.0};
    // Brick face 3 gets a uniform 1.5 and face 4 the corner values 1 to 4, which come out
    // reordered as 4, 1, 2, 3. The tetrahedron's face 1 gets 2.
    vis_LCaseSetDistdv(lcase, 3, 1, 3, 2, uniform);
    vis_LCaseSetDistdv(lcase, 3, 1, 4, 2, varying);
    vis_LCaseSetDistdv(lcase, 3, 2, 1, 2, two);
    // Shell element 3 (user 13) gets 24 values, three per node, with z = 1 at all eight nodes: a
    // unit traction over the area-4 face, so a total of 4.
    std::vector<double> up(24, 0.0);
    for (int k = 0; k < 8; ++k)
        up[3 * static_cast<std::size_t>(k) + 2] = 1.0;
    vis_LCaseSetDistdv(lcase, 3, 3, 1, 1, up.data());
    const double gravity[3] = {0.0, 0.0, -9.81}, zero[3] = {};
    vis_LCaseSetAcceldv(lcase, gravity, zero, zero, zero);
    vsy_HashTableInsert(Table(model, VIS_OBJ_LCASE), 1, lcase);

    // Value 8 is set to the key the restraint case was stored under, and the list at value 3 names
    // load case key 1.
    vis_SProp* step = AddStep(model, 1);
    vis_SPropSetValuei(step, 8, 1);
    vis_SPropSetValuei(step, 18, 1);
    vis_SPropSetValuei(step, 2, 1);
    const int loads[1] = {1};
    vis_SPropSetValueiv(step, 3, loads);

    const std::string text = Write(model, m_dir + "/cases.cdb");
    EXPECT_EQ(Section(text, "Restraints"), "D,1,ALL,0.\nD,2,UX,0.,,,,UZ\nD,3,UY,.5\n");
    EXPECT_EQ(Section(text, "Linear multi-point constraints"), "CE,1,0.,1,UX,1.,2,UX,-1.,3,UY,.5,\n"
                                                               "CE,1,0.,4,UZ,2.,5,UX,-.25\n");
    // Kit face 3 of the brick is ANSYS face 2 (nodes I J N M), kit face 4 ANSYS face 4; the
    // tetrahedron's first face is face 1 of its brick; the shell's quadratic face spreads
    // the total 4 as -1/12 to each corner and 1/3 to each midside node.
    const std::string third = "-3.3333333333E-1", four = "1.33333333333333";
    // No title follows Loads, so the step's ERESX, OUTRES, SOLVE and FINISH lines belong to this
    // section.
    EXPECT_EQ(Section(text, "Loads"), "F,5,FX,1.\nF,5,FZ,-2.\nBF,6,TEMP,20.\n"
                                      "SFE,11,2,PRES,0,1.5\n"
                                      "SFE,11,4,PRES,0,4.,1.,2.,3.\n"
                                      "SFE,12,1,PRES,0,2.\n"
                                      "FCUM,ADD\n"
                                      "F,9,FZ," + third + "\nF,10,FZ," + third + "\nF,11,FZ," + third + "\nF,12,FZ," + third +
                                      "\nF,13,FZ," + four + "\nF,14,FZ," + four + "\nF,15,FZ," + four + "\nF,16,FZ," + four +
                                      "\nFCUM,REPL\n"
                                      "ACEL,0.,0.,9.81\n"
                                      "ERESX,DEFA\nOUTRES,ALL,NONE\nSOLVE\nFINISH\n");
    KitTestEndModel(model);
}

// The whole file of one brick without solution properties: with the solve flag the
// preprocessor commands, without it none.
TEST_F(AnsysWriter, TheFileOfABrickWithAndWithoutTheSolveFlag)
{
    // The expected body lists OneHexModel's eight unit-cube nodes and its element 7. With no
    // steps, nothing follows the elements.
    vis_Model* model = OneHexModel();
    const std::string body = "C***       Nodes\nCSYS,0\n"
                             "N,1, 0.000000000E+00, 0.000000000E+00, 0.000000000E+00\n"
                             "N,2, 1.000000000E+00, 0.000000000E+00, 0.000000000E+00\n"
                             "N,3, 1.000000000E+00, 1.000000000E+00, 0.000000000E+00\n"
                             "N,4, 0.000000000E+00, 1.000000000E+00, 0.000000000E+00\n"
                             "N,5, 0.000000000E+00, 0.000000000E+00, 1.000000000E+00\n"
                             "N,6, 1.000000000E+00, 0.000000000E+00, 1.000000000E+00\n"
                             "N,7, 1.000000000E+00, 1.000000000E+00, 1.000000000E+00\n"
                             "N,8, 0.000000000E+00, 1.000000000E+00, 1.000000000E+00\n"
                             "C***       Element Types\nET,1,SOLID185\n"
                             "C***       Real Constants\n"
                             "C***       Elements\nTYPE,1\nEN,7,1,2,3,4,5,6,7,8\n";
    int code = -1;
    // With solve 1, /PREP7 and /NOPR follow the version line; with 0, both are absent and the body
    // is the same.
    EXPECT_EQ(Write(model, m_dir + "/solve.cdb", &code), VersionLine() + "/PREP7\n/NOPR\n" + body);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Write(model, m_dir + "/nosolve.cdb", &code, 0), VersionLine() + body);
    EXPECT_EQ(code, 0);
    KitTestEndModel(model);
}

// Solution steps: options by class, PSTRES before a buckling step, a restraint case written
// once, a load case written again after the five delete commands, output requests, and no
// solution commands without the solve flag.
TEST_F(AnsysWriter, SolutionSteps)
{
    vis_Model* model = OneHexModel();
    // The restraint case is stored under key 2 and the load case under key 3. Each static step
    // gives those keys at values 8 and 3.
    vis_RCase* rcase = vis_RCaseBegin();
    vis_RCaseSetSPCdv(rcase, 1, 1, VIS_RCASE_FIXED, nullptr, 0);
    vsy_HashTableInsert(Table(model, VIS_OBJ_RCASE), 2, rcase);
    vis_LCase* lcase = vis_LCaseBegin();
    const double force[3] = {0.0, 5.0, 0.0};
    vis_LCaseSetConcdv(lcase, 7, 1, force);
    vsy_HashTableInsert(Table(model, VIS_OBJ_LCASE), 3, lcase);
    // stored is given to both output lists, 31 and 33, each with the count 2 at 30 and 32. They
    // produce the extra OUTRES and OUTPR lines of both static steps.
    const int loads[1] = {3}, stored[2] = {1, 35};
    // Two static steps are added. Only the first has a title and subtitle, and these are written
    // in the preprocessor header, not in the steps.
    for (int k = 0; k < 2; ++k) {
        vis_SProp* s = AddStep(model, 1);
        if (k == 0) {
            vis_SPropSetValuec(s, 19, "a title");
            vis_SPropSetValuec(s, 20, "a subtitle");
        }
        vis_SPropSetValuei(s, 8, 2);
        vis_SPropSetValuei(s, 2, 1);
        vis_SPropSetValueiv(s, 3, loads);
        vis_SPropSetValuei(s, 30, 2);
        vis_SPropSetValueiv(s, 31, stored);
        vis_SPropSetValuei(s, 32, 2);
        vis_SPropSetValueiv(s, 33, stored);
    }
    // The buckling step follows the second static step, which is therefore written with PSTRES,ON.
    // Its 5 and 1.0 appear in BUCOPT and MXPAND.
    vis_SProp* buckle = AddStep(model, 3);
    vis_SPropSetValuei(buckle, 1, 5);
    vis_SPropSetValued(buckle, 13, 1.0);
    // A class 2 step with 10 at value 1, written as the modal step with 10 modes.
    vis_SPropSetValuei(AddStep(model, 2), 1, 10);
    // A class 5 step with 4 and 0.5, written as CMSOPT,FIX, 4, 0.500000.
    vis_SProp* substructure = AddStep(model, 5);
    vis_SPropSetValuei(substructure, 1, 4);
    vis_SPropSetValued(substructure, 11, 0.5);

    const std::string loadcase = "C***       Loads\nF,7,FY,5.\n";
    const std::string steps = "/SOLUTION\nANTYPE,STATIC\n"
                              "C***       Restraints\nD,1,UX,0.\n" + loadcase +
                              "ERESX,DEFA\nOUTRES,ALL,NONE\nOUTRES,NSOL,ALL\nOUTRES,STRS,ALL\nOUTRES,MISC,ALL\n"
                              "OUTPR,NSOL,ALL\nOUTPR,ESOL,ALL\nSOLVE\nFINISH\n"
                              "/SOLUTION\nANTYPE,STATIC\nPSTRES,ON\n"
                              "FDELE,ALL,ALL\nSFEDELE,ALL,ALL,ALL\nBFDELE,ALL,ALL\nBFEDELE,ALL,ALL\nLSCLEAR,INER\n" + loadcase +
                              "ERESX,DEFA\nOUTRES,ALL,NONE\nOUTRES,NSOL,ALL\nOUTRES,STRS,ALL\nOUTRES,MISC,ALL\n"
                              "OUTPR,NSOL,ALL\nOUTPR,ESOL,ALL\nSOLVE\nFINISH\n"
                              "/SOLUTION\nANTYPE,BUCKLE\nBUCOPT,SUBSP,5, 1.000000000E+00,\nMXPAND,5,,,YES\n"
                              "ERESX,DEFA\nOUTRES,ALL,NONE\nSOLVE\nFINISH\n"
                              "/SOLUTION\nANTYPE,MODAL\nMODOPT,LANB,10,,,,ON\nMXPAND,10,,,YES\n"
                              "ERESX,DEFA\nOUTRES,ALL,NONE\nSOLVE\nFINISH\n"
                              "/SOLUTION\nANTYPE,SUBSTR\nCMSOPT,FIX, 4, 0.500000\n"
                              "ERESX,DEFA\nOUTRES,ALL,NONE\nSOLVE\nFINISH\n";
    std::string text = Write(model, m_dir + "/steps.cdb");
    // 51 is the length of the four header lines after the version line: 7 + 6 + 17 + 21 for
    // /PREP7, /NOPR, /TITLE and /STITLE.
    EXPECT_EQ(text.substr(0, VersionLine().size() + 51), VersionLine() + "/PREP7\n/NOPR\n/TITLE, ,a title\n/STITLE, ,a subtitle\n");
    const std::size_t at = text.find("C***       Solution Steps\n");
    ASSERT_NE(at, std::string::npos) << text;
    // 26 skips the title line: four marks, seven spaces, the 14 letters of the title and its
    // newline.
    EXPECT_EQ(text.substr(at + 26), steps);

    // Without the solve flag, the analysis type lines stay and the preprocessor and solve commands
    // are gone.
    text = Write(model, m_dir + "/steps0.cdb", nullptr, 0);
    for (const char* command : {"/PREP7", "/NOPR", "/SOLUTION", "SOLVE", "FINISH"})
        EXPECT_EQ(text.find(command), std::string::npos) << command;
    EXPECT_NE(text.find("ANTYPE,SUBSTR\n"), std::string::npos);
    KitTestEndModel(model);
}

// A thermal model: the ALL form for a fixed temperature, no BF commands, and in a
// substructure step an M command for a prescribed value.
TEST_F(AnsysWriter, ThermalAndSubstructureSteps)
{
    vis_Model* model = OneHexModel();
    // Tag 7 fixed on node 2 and tag 7 given 0.25 on node 3; the expected lines are D,2,ALL and
    // D,3,TEMP.
    vis_RCase* thermal = vis_RCaseBegin();
    vis_RCaseSetSPCdv(thermal, 2, 7, VIS_RCASE_FIXED, nullptr, 0);
    const double value[2] = {0.25, 0.0};
    vis_RCaseSetSPCdv(thermal, 3, 7, VIS_RCASE_VALUE, value, 0);
    vsy_HashTableInsert(Table(model, VIS_OBJ_RCASE), 1, thermal);
    vis_LCase* lcase = vis_LCaseBegin();
    const double temperature = 80.0;
    // A type 4 value of 80 on node 4. In this thermal model no BF line is written, so the Loads
    // section is empty.
    vis_LCaseSetConcdv(lcase, 4, 4, &temperature);
    vsy_HashTableInsert(Table(model, VIS_OBJ_LCASE), 1, lcase);
    const int loads[1] = {1};
    // Two steps of classes 1 and 5 with 2 at value 0, which leads to the SOLID70 element type.
    // Only the class 1 step names restraint case 1.
    for (int sclass : {1, 5}) {
        vis_SProp* s = AddStep(model, sclass);
        vis_SPropSetValuei(s, 0, 2);
        vis_SPropSetValuei(s, 8, sclass == 1 ? 1 : 0);
        vis_SPropSetValuei(s, 2, 1);
        vis_SPropSetValueiv(s, 3, loads);
    }
    std::string text = Write(model, m_dir + "/thermal.cdb");
    EXPECT_NE(text.find("ET,1,SOLID70\n"), std::string::npos) << text;
    EXPECT_NE(text.find("C***       Restraints\nD,2,ALL,0.\nD,3,TEMP,.25\nC***       Loads\nERESX"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("BF,"), std::string::npos);

    KitTestEndModel(model);

    // A prescribed value in a structural substructure step.
    model = OneHexModel();
    vis_RCase* rcase = vis_RCaseBegin();
    vis_RCaseSetSPCdv(rcase, 3, 2, VIS_RCASE_VALUE, value, 0);
    vsy_HashTableInsert(Table(model, VIS_OBJ_RCASE), 1, rcase);
    vis_SPropSetValuei(AddStep(model, 5), 8, 1);
    text = Write(model, m_dir + "/substructure.cdb");
    EXPECT_NE(text.find("ANTYPE,SUBSTR\nCMSOPT,FIX, 1, 0.000000\nC***       Restraints\nM,3,UY\nERESX"), std::string::npos)
        << text;
    KitTestEndModel(model);
}

// Failures: a path that cannot be opened, a model without grid functions (the file made and
// left empty), a full disk, an unknown parameter, and an element no form of its type holds,
// which is left out with a report.
TEST_F(AnsysWriter, FailuresSetTheErrorCode)
{
    vis_Model* empty = vis_ModelBegin();
    int code = 0;
    // The parent folder does not exist: SYS_ERROR_FILE and report 6 with the path.
    Write(empty, m_dir + "/no/such/folder/x.cdb", &code);
    EXPECT_EQ(code, SYS_ERROR_FILE);
    EXPECT_EQ(takeReports(), "vis_ANSFwtWriteModel|6|path= " + m_dir + "/no/such/folder/x.cdb\n");
    // An empty model has no grid function: the file is created but stays empty, with
    // SYS_ERROR_NULLOBJECT and report 5 naming GridFun.
    EXPECT_EQ(Write(empty, m_dir + "/empty.cdb", &code), "");
    EXPECT_EQ(code, SYS_ERROR_NULLOBJECT);
    EXPECT_EQ(takeReports(), "vis_ANSFwtWriteModel|5|GridFun\n");
    vis_ModelEnd(empty);

    vis_ANSFwt* fwt = vis_ANSFwtBegin();
    // Parameter type 2 is refused with SYS_ERROR_ENUM. Reading the error clears it, so the second
    // read returns 0.
    vis_ANSFwtSetParami(fwt, 2, 0);
    EXPECT_EQ(vis_ANSFwtError(fwt), SYS_ERROR_ENUM);
    EXPECT_EQ(vis_ANSFwtError(fwt), 0);
    EXPECT_EQ(takeReports(), "vis_ANSFwtSetParami|2|type= 2\n");
    vis_ANSFwtEnd(fwt);

    // /dev/full opens but fails every write, so the error comes from writing rather than opening.
    // The block is skipped where the device cannot be written.
    if (access("/dev/full", W_OK) == 0) {
        vis_Model* cube = OneHexModel();
        vis_ANSFwt* full = vis_ANSFwtBegin();
        vis_ANSFwtWriteModel(full, cube, "/dev/full");
        EXPECT_EQ(vis_ANSFwtError(full), SYS_ERROR_FILE);
        vis_ANSFwtEnd(full);
        EXPECT_EQ(takeReports(), "vis_ANSFwtWriteModel|6|path= /dev/full\n");
        KitTestEndModel(cube);
    }

    // A solid line has no brick form: it is left out, the brick is written.
    vis_Model* model = MakeModel(9, {{VIS_SHAPE_LINE, 2, 1, 1, {1, 2}}, {VIS_SHAPE_HEX, 2, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8}}});
    const std::string text = Write(model, m_dir + "/line.cdb", &code);
    // The code is SYS_ERROR_OPERATION, yet the file is still written: element 11 is left out and
    // brick 12 appears under TYPE,1.
    EXPECT_EQ(code, SYS_ERROR_OPERATION);
    EXPECT_EQ(takeReports(), "vis_ANSFwtWriteModel|8|element= 11, type= SOLID185\n");
    EXPECT_EQ(Section(text, "Elements"), "TYPE,1\nEN,12,1,2,3,4,5,6,7,8\n");
    KitTestEndModel(model);
}

// The input library's model-writing slot writes to the file a deferred open named; the file
// reads back as the model.
TEST_F(AnsysWriter, TheLibraryWritesTheModelItsDeferredOpenNamed)
{
    vis_Model* model = OneHexModel();
    // The ANSYS file interface is bound to a data function. Status 2 is set before the open names
    // the path, and WriteModel then writes the model to that path.
    vdm_ANSFil* fil = vdm_ANSFilBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    vdm_ANSFilDataFun(fil, df);
    vdm_DataFunSetStatus(df, 2);
    const std::string path = m_dir + "/deferred.cdb";
    vdm_DataFunOpen(df, 0, path.c_str(), VDM_ANSFIL_TYPE);
    vdm_DataFunWriteModel(df, model);
    EXPECT_EQ(vdm_DataFunError(df), 0) << reportText();
    // Both library objects are ended before the path is opened for reading through the fixture.
    vdm_DataFunEnd(df);
    vdm_ANSFilEnd(fil);
    ASSERT_EQ(openPath(path), 0) << reportText();
    vis_Model* back = Load(m_df);
    // Only the nodes, the element's node ids and its shape are compared, not properties or
    // materials.
    const Summary a = Summarise(model), b = Summarise(back);
    EXPECT_EQ(a.nodes, b.nodes);
    ASSERT_EQ(b.elements.size(), 1u);
    EXPECT_EQ(std::get<3>(a.elements[0]), std::get<3>(b.elements[0]));
    EXPECT_EQ(std::get<1>(b.elements[0]), VIS_SHAPE_HEX);
    close();
    KitTestEndModel(back);
    KitTestEndModel(model);
}

// N commands of n nodes stacked in layers of four: node k at ((k-1) % 2, (k-1) / 2 % 2,
// (k-1) / 4), so that nodes 1 to 8 make a unit brick.
std::string BlockNodes(int n)
{
    std::string out;
    // For n = 12, node 9 lies at (0, 0, 2) and node 12 at (1, 1, 2). Node 3 is at (0, 1, 0) and
    // node 4 at (1, 1, 0), so the decks list brick corners as 1, 2, 4, 3, 5, 6, 8, 7.
    for (int k = 1; k <= n; ++k)
        out += "N," + std::to_string(k) + "," + std::to_string((k - 1) % 2) + "," + std::to_string(((k - 1) / 2) % 2) +
               "," + std::to_string((k - 1) / 4) + "\n";
    return out;
}

// A hand-made deck: bricks (one of them a degenerate tetrahedron), shells with a section,
// an isotropic material, components, restraints, nodal forces and a constraint equation.
TEST_F(AnsysWriter, AHandMadeDeckReadsBackEqual)
{
    std::string deck = "/PREP7\nET,1,SOLID185\nET,2,SHELL181\n";
    deck += BlockNodes(12);
    // Element 2 repeats nodes 8 and 9 to form a tetrahedron. Element 4 uses real set 3 with
    // corners 0.2, 0.2, 0.3, 0.3. BASE spans nodes 1..4 through the -4 entry, and SKIN holds
    // element 3.
    deck += "TYPE,1\nMAT,1\n"
            "EN,1,1,2,4,3,5,6,8,7\n"
            "EN,2,5,6,8,8,9,9,9,9\n"
            "TYPE,2\nSECNUM,2\n"
            "EN,3,9,10,12,11\n"
            "REAL,3\nSECNUM,0\nEN,4,5,6,8,7\n"
            "R,3,0.2,0.2,0.3,0.3\n"
            "SECTYPE,2,SHELL\nSECDATA,0.5,1\n"
            "MP,EX,1,2.1e5\nMP,NUXY,1,0.3\nMP,DENS,1,7.85e-9\n"
            "CMBLOCK,BASE,NODE,2\n(8i10)\n         1        -4\n"
            "CMBLOCK,SKIN,ELEM,1\n(8i10)\n         3\n"
            "/SOLU\nANTYPE,STATIC\n"
            "D,1,ALL,0\nD,2,UX,0,,,,UZ\nD,3,UY,0\n"
            "F,12,FZ,-100\nF,11,FX,2.5\n"
            "CE,1,0,9,UX,1,10,UX,-1\n"
            "SOLVE\nFINISH\n";
    // write stores the deck under the fixture and returns the path that roundTrip reads.
    const std::string path = write("hand.cdb", deck);
    Summary a;
    const std::string text = roundTrip(path, m_dir + "/hand_written.cdb", &a);
    // Three restrained nodes and two loaded nodes, as in the deck's D and F lines.
    EXPECT_EQ(a.restraints.size(), 3u);
    EXPECT_EQ(a.forces.size(), 2u);
    EXPECT_EQ(a.nodesets.at("BASE"), (std::set<int>{1, 2, 3, 4}));
    EXPECT_EQ(a.elemsets.at("SKIN"), (std::set<int>{3}));
    // The element given with repeated nodes reads back as a tetrahedron and is written back with
    // its brick node list.
    EXPECT_EQ(std::get<1>(a.elements[1]), VIS_SHAPE_TET);
    EXPECT_EQ(std::get<5>(a.elements[2]), 2); // the shell's property
    // Compared exactly, not with ExpectNear. The written text carries the set as R,4 with the same
    // values.
    EXPECT_EQ(std::get<6>(a.elements[3]), (std::vector<double>{0.2, 0.2, 0.3, 0.3})) << text;
    EXPECT_NE(text.find("R,4,.2,.2,.3,.3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("D,1,ALL,0.\nD,2,UX,0.,,,,UZ\nD,3,UY,0.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("CMBLOCK,BASE,NODE,2\n(8i10)\n         1        -4\n"), std::string::npos) << text;
    EXPECT_NE(text.find("EN,2,5,6,8,8,9,9,9,9\n"), std::string::npos) << text;
}

// Constraint equations read from a deck (one of five terms, given on two CE lines, and one
// on a node whose equation a later CE line of the same number extends) are held in the
// model's constraint case, named by its solution step, written back as CE commands three
// terms a line and read back equal.
TEST_F(AnsysWriter, ConstraintEquationsAreWrittenBackAndReadBackEqual)
{
    std::string deck = "/PREP7\nET,1,SOLID185\n";
    deck += BlockNodes(8);
    // Equation 2 is given on two CE lines with the same number and constant, and the reader joins
    // them into five terms.
    deck += "TYPE,1\nMAT,1\nEN,1,1,2,4,3,5,6,8,7\n"
            "/SOLU\nANTYPE,STATIC\n"
            "CE,1,0,5,UX,1,6,UX,-1\n"
            "CE,2,2.5,1,UX,1,2,UY,-2,3,UZ,0.5\n"
            "CE,2,2.5,4,ROTX,3,7,UX,-0.25\n"
            "SOLVE\nFINISH\n";
    Summary a;
    const std::string text = roundTrip(write("equations.cdb", deck), m_dir + "/equations_written.cdb", &a);
    using Term = std::tuple<int, int, double>;
    EXPECT_EQ(a.equations.size(), 2u);
    EXPECT_EQ(a.equations[1], std::make_pair(0.0, std::vector<Term>{{5, 1, 1.0}, {6, 1, -1.0}}));
    // The ROTX term on node 4 reads back as tag 4 with coefficient 3, and the terms keep the
    // deck's order.
    EXPECT_EQ(a.equations[2],
              std::make_pair(2.5, std::vector<Term>{{1, 1, 1.0}, {2, 2, -2.0}, {3, 3, 0.5}, {4, 4, 3.0}, {7, 1, -0.25}}));
    // The terms are written back three to a line, with a trailing comma on the first line. The
    // section runs on into the step's solution commands.
    EXPECT_EQ(Section(text, "Linear multi-point constraints"), "CE,1,0.,5,UX,1.,6,UX,-1.\n"
                                                               "CE,2,2.5,1,UX,1.,2,UY,-2.,3,UZ,.5,\n"
                                                               "CE,2,2.5,4,ROTX,3.,7,UX,-.25\n"
                                                               "ERESX,DEFA\nOUTRES,ALL,NONE\nSOLVE\nFINISH\n");
}

// Initial conditions, an RBE3 link with weights, masses, a beam with an orientation node,
// spring and gap real sets, and the thermal loads of a thermal model.
TEST_F(AnsysWriter, InitialConditionsRbe3MassesBeamsAndThermalLoads)
{
    vis_Model* model = MakeModel(9, {
        {VIS_SHAPE_POINT, 4, 10, 1, {1, 2, 3, 4}, 1}, // 11: RBE3
        {VIS_SHAPE_POINT, 1, 13, 2, {5}},             // 12: point mass
        {VIS_SHAPE_POINT, 1, 13, 3, {6}},             // 13: mass with inertia
        {VIS_SHAPE_LINE, 2, 4, 4, {1, 2}},            // 14: beam
        {VIS_SHAPE_LINE, 2, 9, 5, {2, 3}, 1},         // 15: axial spring
        {VIS_SHAPE_LINE, 2, 7, 6, {3, 4}},            // 16: gap
    });
    // Three nodes with masks 7, 63, 63 and three weights. The first node becomes the RBE3 master
    // (RBE3,1,UXYZ) and nodes 2 to 4 fill the RBE3SLV array.
    vis_EProp* rbe3 = AddEProp(model, 1, 10, 0);
    vis_EPropSetValuei(rbe3, 83, 3);
    const int masks[3] = {7, 63, 63};
    const double weights[3] = {1.0, 2.0, 0.5};
    vis_EPropSetValueiv(rbe3, 86, masks);
    vis_EPropSetValuedv(rbe3, 84, weights);
    // The point mass of 2.5 and the mass with inertia 1, 1, 1, .1, .2, .3 become real sets 7 and
    // 8, written in element order.
    vis_EPropSetValued(AddEProp(model, 2, 13, 0), 51, 2.5);
    vis_EProp* inertia = AddEProp(model, 3, 13, 0);
    const double m[3] = {1.0, 1.0, 1.0}, j[3] = {0.1, 0.2, 0.3};
    vis_EPropSetValuedv(inertia, 51, m);
    vis_EPropSetValuedv(inertia, 53, j);
    AddEProp(model, 4, 4, 1);
    vis_EProp* spring = AddEProp(model, 5, 9, 0);
    // The spring and gap values come out as real sets 9 and 10, and their ET lines are COMBIN14
    // and CONTAC52.
    vis_EPropSetValued(spring, 47, 1000.0);
    vis_EPropSetValued(spring, 48, 0.5);
    vis_EProp* gap = AddEProp(model, 6, 7, 0);
    vis_EPropSetValued(gap, 36, 100.0);
    vis_EPropSetValued(gap, 34, 10.0);
    vis_EPropSetValued(gap, 37, 50.0);
    vis_EPropSetValued(gap, 38, 7.0);
    // The beam's local y along global z.
    vis_ElemDat* vectors = vis_ElemDatBegin();
    vis_ElemDatPre(vectors, 4);
    vis_ElemDatSetObject(vectors, VIS_OBJ_GRIDFUN, GridFun(model));
    // Vector data on element 4 (user 14), with its association 4 set to -4. The writer adds node
    // 10 at node 1 plus (0, 0, 1) = (1, 0.5, 1) and writes EN,14,1,2,10.
    vis_ElemDatDef(vectors, 6, 4, 0, 1);
    const double up[3] = {0, 0, 1};
    vis_ElemDatSetDatadv(vectors, 4, 1, up);
    vsy_HashTableInsert(Table(model, VIS_OBJ_ELEMDAT), 28, vectors);
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    vis_ConnectSetElemAssoc(static_cast<vis_Connect*>(object), 4, 4, -4);

    // Node 1 gets temperature 20 on tag 7, node 2 displacements on tags 1 and 3 and a velocity of
    // -1 on tag 3. Each IC line pairs a displacement with its velocity: UX .5,0. and UZ 0.,-1.
    vis_ICase* icase = vis_ICaseBegin();
    const int ttag[1] = {7}, dtags[2] = {1, 3}, vtags[1] = {3};
    const double t0[1] = {20.0}, d0[2] = {0.5, 0.0}, v0[1] = {-1.0};
    vis_ICaseSetSPVdv(icase, 1, 1, 1, ttag, t0);
    vis_ICaseSetSPVdv(icase, 2, 1, 2, dtags, d0);
    vis_ICaseSetSPVdv(icase, 2, 2, 1, vtags, v0);
    vsy_HashTableInsert(Table(model, VIS_OBJ_ICASE), 4, icase);
    // A class 4 step whose value 10 is the key the initial case was stored under.
    vis_SPropSetValuei(AddStep(model, 4), 10, 4);

    const std::string text = Write(model, m_dir + "/misc.cdb");
    EXPECT_EQ(Section(text, "Element Types"), "ET,1,MASS21,0,0,2\nET,2,MASS21\nET,3,BEAM188\nET,4,COMBIN14\n"
                                              "ET,5,CONTAC52,0,0,1\n");
    // Sets above the highest property id 6.
    EXPECT_EQ(Section(text, "Real Constants"), "R,7,2.5\nR,8,1.,1.,1.,.1,.2,.3\nR,9,1000.,.5\nR,10,100.,10.,0.,7.,.5\n");
    const std::string elements = Section(text, "Elements");
    EXPECT_NE(elements.find("N,10, 1.000000000E+00, 5.000000000E-01, 1.000000000E+00\nEN,14,1,2,10\n"),
              std::string::npos)
        << elements;
    EXPECT_EQ(Section(text, "Rigids"), "*DIM,RBE3SLV,ARRAY,3\n*SET,RBE3SLV(1),2\n*SET,RBE3SLV(2),3\n*SET,RBE3SLV(3),4\n"
                                       "*DIM,RBE3WGT,ARRAY,3\n*SET,RBE3WGT(1),2.000000e+00\n"
                                       "*SET,RBE3WGT(2),5.000000e-01\n*SET,RBE3WGT(3),5.000000e-01\n"
                                       "RBE3,1,UXYZ,RBE3SLV,RBE3WGT\n");
    EXPECT_NE(text.find("C***       Initial Conditions\nIC,1,TEMP,20.\nIC,2,UX,.5,0.\nIC,2,UZ,0.,-1.\n"),
              std::string::npos)
        << text;
    KitTestEndModel(model);

    // A thermal brick: heat flux, convection, nodal heat and heat generation.
    model = OneHexModel();
    vis_LCase* lcase = vis_LCaseBegin();
    vis_LCaseSetObject(lcase, VIS_OBJ_GRIDFUN, GridFun(model));
    // Face 3 of element 1 gets a flux of 3 and a list alternating 10 and 300. The expected lines
    // put both on ANSYS face 2, the convection as two SFE lines, 300 then 10.
    const double flux[4] = {3.0, 3.0, 3.0, 3.0}, film[8] = {10.0, 300.0, 10.0, 300.0, 10.0, 300.0, 10.0, 300.0};
    vis_LCaseSetDistdv(lcase, 3, 1, 3, 5, flux);
    vis_LCaseSetDistdv(lcase, 3, 1, 3, 6, film);
    const double heat = 4.0;
    // Nodal heat 4 on node 2, and heat generation of 6 at all eight nodes of element 1, written
    // once as BFE,7,HGEN,6.
    vis_LCaseSetConcdv(lcase, 2, 3, &heat);
    std::vector<double> hgen(8, 6.0);
    vis_LCaseSetElemdv(lcase, 1, 2, hgen.data());
    vsy_HashTableInsert(Table(model, VIS_OBJ_LCASE), 1, lcase);
    vis_SProp* step = AddStep(model, 1);
    vis_SPropSetValuei(step, 0, 2);
    vis_SPropSetValuei(step, 2, 1);
    const int loads[1] = {1};
    vis_SPropSetValueiv(step, 3, loads);
    const std::string thermal = Write(model, m_dir + "/heat.cdb");
    EXPECT_NE(thermal.find("C***       Loads\nF,2,HEAT,4.\nSFE,7,2,HFLUX,,3.\nSFE,7,2,CONV,1,300.\nSFE,7,2,CONV,2,10.\n"
                           "BFE,7,HGEN,6.\n"),
              std::string::npos)
        << thermal;
    KitTestEndModel(model);
}

// A brick after a shell of a section: the brick must not take the shell's section.
TEST_F(AnsysWriter, ASolidAfterAShellTakesNoSection)
{
    std::string deck = "/PREP7\nET,1,SOLID185\nET,2,SHELL181\n";
    deck += BlockNodes(8);
    // The deck gives the shell SECNUM 2 and resets it to 0 before the brick. ET numbers are given
    // again by first use, so the written shell is TYPE 1, the brick TYPE 2, and the brick must
    // come after SECNUM,0.
    deck += "MAT,1\nTYPE,2\nSECNUM,2\nEN,1,1,2,4,3\nTYPE,1\nSECNUM,0\nEN,2,1,2,4,3,5,6,8,7\n"
            "SECTYPE,2,SHELL\nSECDATA,0.5,1\nMP,EX,1,2.1e5\n";
    const std::string text = roundTrip(write("order.cdb", deck), m_dir + "/order_written.cdb");
    EXPECT_NE(text.find("TYPE,1\nMAT,1\nSECNUM,2\nREAL,0\nEN,1,1,2,4,3\nTYPE,2\nSECNUM,0\nEN,2,"), std::string::npos) << text;
}

} // namespace

} // namespace ansys_writer_test
