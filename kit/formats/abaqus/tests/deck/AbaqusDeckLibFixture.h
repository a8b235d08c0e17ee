#pragma once
// The fixture of the deck library's tests: a library installed in an interface object, a
// folder of the test's own for the decks it writes, and the model read back in the deck's
// own terms (user ids, set names, log entries as text) for compact expectations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/abaqus/deck/vdm_ABAFil.h"
#include "kit/formats/abaqus/deck/vdm_ABAFilKeyword.h"
#include "kit/formats/abaqus/tests/deck/AbaqusDeckFixture.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/tests/KitLibFixture.h"

class AbaqusDeckLibTest : public KitLibTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        m_dir = KitTestDirectory(
            ("abaqus_decklib_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())).c_str());
        m_fil = vdm_ABAFilBegin();
        ASSERT_NE(m_fil, nullptr);
        m_df = vdm_DataFunBegin();
        m_type = VDM_ABAFIL_TYPE;
        m_fileName = "deck.inp";
        vdm_ABAFilDataFun(m_fil, m_df);
    }
    void TearDown() override
    {
        vdm_DataFunEnd(m_df);
        vdm_ABAFilEnd(m_fil);
        KitTest::TearDown();
    }

    // Opens the deck, which must fail with the error and report the detail first; closes.
    void expectRefused(const std::string& deck, int error, const std::string& detail)
    {
        EXPECT_EQ(open(deck), error);
        EXPECT_FALSE(reports().empty());
        if (!reports().empty()) {
            EXPECT_EQ(reports()[0].detail, detail);
        }
        clearReports();
        close();
    }
    // Opens and closes the deck of the path with each allocation failing in turn, in a
    // library of its own: true when every run freed all it made.
    bool readsUnderEachAllocationFailure(const std::string& path)
    {
        return forEachAllocationFailure([&] {
            vdm_ABAFil* fil = vdm_ABAFilBegin();
            vdm_DataFun* df = vdm_DataFunBegin();
            if (fil && df) {
                vdm_ABAFilDataFun(fil, df);
                vdm_DataFunOpen(df, 0, path.c_str(), VDM_ABAFIL_TYPE);
                vdm_DataFunError(df);
                vdm_DataFunClose(df);
                vdm_DataFunError(df);
            }
            vdm_DataFunEnd(df);
            vdm_ABAFilEnd(fil);
        });
    }

    // Log entries, one a line: "code line keyword" and, when given, " name" and "=value".
    std::string log()
    {
        std::string out;
        for (int n = 1;; ++n) {
            int code = 0, line = 0;
            const char *card = nullptr, *file = nullptr, *keyword = nullptr, *pname = nullptr, *pvalue = nullptr;
            if (!vdm_ABAFil_LogEntry(m_fil, n, &code, &line, &card, &file, &keyword, &pname, &pvalue))
                break;
            out += std::to_string(code) + " " + std::to_string(line) + " " + keyword;
            if (*pname)
                out += std::string(" ") + pname;
            if (*pvalue)
                out += std::string("=") + pvalue;
            out += "\n";
        }
        return out;
    }

    vis_Connect* connect() { return m_fil->connect; }
    int numNodes() { return m_fil->numnodes; }
    int numElems() { return m_fil->numelems; }

    int nodeIndex(int userid)
    {
        int index = 0;
        vis_ConnectNodeIndex(connect(), userid, &index);
        return index;
    }
    int elemIndex(int userid)
    {
        int index = 0;
        vis_ConnectElemIndex(connect(), userid, &index);
        return index;
    }
    // The coordinates of a node by user id (empty when there is none).
    std::vector<double> node(int userid)
    {
        const int index = nodeIndex(userid);
        if (index == 0)
            return {};
        std::vector<double> x(3);
        vis_ConnectCoordsdv(connect(), 1, &index, x.data());
        return x;
    }
    // The node user ids of an element by user id, in the kit's order.
    std::vector<int> element(int userid)
    {
        const int index = elemIndex(userid);
        if (index == 0)
            return {};
        int n = 0;
        std::vector<int> nodes(64);
        vis_ConnectElemNode(connect(), index, &n, nodes.data());
        nodes.resize(static_cast<std::size_t>(n));
        for (int& v : nodes) {
            int id = 0;
            if (v > 0)
                vis_ConnectNodeAssoc(connect(), VIS_ASSOC_USERID, 1, &v, &id);
            v = id;
        }
        return nodes;
    }
    int elemAssoc(int userid, int type)
    {
        int index = elemIndex(userid), value = 0;
        vis_ConnectElemAssoc(connect(), type, 1, &index, &value);
        return value;
    }
    // shape, maxi, maxj, maxk of an element by user id.
    std::vector<int> topology(int userid)
    {
        std::vector<int> t(4, -9);
        vis_ConnectTopology(connect(), elemIndex(userid), &t[0], &t[1], &t[2], &t[3]);
        return t;
    }
    // The model indices of a set's entries in set order; {-1} when there is no set of the name
    // in the dictionary (by default the node or element sets by name).
    std::vector<int> setIndices(const std::string& name, bool elements, vsy_Dictionary* dictionary = nullptr)
    {
        void* found = nullptr;
        if (!dictionary)
            dictionary = elements ? m_fil->elemsetnames : m_fil->nodesetnames;
        vsy_DictionaryLookup(dictionary, name.c_str(), &found);
        if (!found)
            return {-1};
        auto* idtran = static_cast<vis_IdTran*>(found);
        int n = 0;
        vis_IdTranCount(idtran, 0, &n);
        std::vector<int> indices(static_cast<std::size_t>(n));
        for (int k = 1; k <= n; ++k)
            vis_IdTranGetId(idtran, k, &indices[static_cast<std::size_t>(k - 1)]);
        return indices;
    }
    // The user ids of a set's entries in set order; {-1} when there is no set of the name.
    std::vector<int> set(const std::string& name, bool elements)
    {
        std::vector<int> ids = setIndices(name, elements);
        if (ids == std::vector<int>{-1})
            return ids;
        for (int& index : ids) {
            int id = 0;
            if (elements)
                vis_ConnectElemAssoc(connect(), VIS_ASSOC_USERID, 1, &index, &id);
            else
                vis_ConnectNodeAssoc(connect(), VIS_ASSOC_USERID, 1, &index, &id);
            index = id;
        }
        return ids;
    }
    std::vector<int> elset(const std::string& name) { return set(name, true); }
    std::vector<int> nset(const std::string& name) { return set(name, false); }

    // Named and numbered objects of the model: an element property by number, the property
    // number of an element by user id, a material, a system and a curve (null for none).
    vis_EProp* property(int number)
    {
        void* found = nullptr;
        vsy_HashTableLookup(m_fil->eprops, number, &found);
        return static_cast<vis_EProp*>(found);
    }
    int propertyOf(int userid) { return elemAssoc(userid, VIS_ASSOC_PROPERTY); }
    vis_MProp* material(const std::string& name)
    {
        void* found = nullptr;
        vsy_DictionaryLookup(m_fil->mpropnames, name.c_str(), &found);
        return static_cast<vis_MProp*>(found);
    }
    vis_CoordSys* system(const std::string& name)
    {
        void* found = nullptr;
        vsy_DictionaryLookup(m_fil->csysnames, name.c_str(), &found);
        return static_cast<vis_CoordSys*>(found);
    }
    vis_TCurve* curve(int number)
    {
        void* found = nullptr;
        vsy_HashTableLookup(m_fil->tcurves, number, &found);
        return static_cast<vis_TCurve*>(found);
    }
    // The stored values of a type (empty unless stored as values: flag 1), and the flag.
    static int flag(vis_EProp* p, int type)
    {
        int f = 0;
        vis_EPropValueFlag(p, type, &f);
        return f;
    }
    static int flag(vis_MProp* m, int type)
    {
        int f = 0;
        vis_MPropValueFlag(m, type, &f);
        return f;
    }
    static std::vector<double> reals(vis_EProp* p, int type)
    {
        int nval = 0, rows = 0, datatype = 0;
        vis_EPropValueParams(p, type, &nval, &rows, &datatype);
        if (flag(p, type) != 1 || nval * rows <= 0)
            return {};
        std::vector<double> v(static_cast<std::size_t>(nval * rows));
        vis_EPropValueDouble(p, type, v.data());
        return v;
    }
    static std::vector<int> ints(vis_EProp* p, int type)
    {
        int nval = 0, rows = 0, datatype = 0;
        vis_EPropValueParams(p, type, &nval, &rows, &datatype);
        if (flag(p, type) != 1 || nval * rows <= 0)
            return {};
        std::vector<int> v(static_cast<std::size_t>(nval * rows));
        vis_EPropValueInteger(p, type, v.data());
        return v;
    }
    static std::vector<double> reals(vis_MProp* m, int type)
    {
        int count = 0, datatype = 0;
        vis_MPropGetParams(m, type, &count, &datatype);
        if (flag(m, type) != 1 || count <= 0)
            return {};
        std::vector<double> v(static_cast<std::size_t>(count));
        vis_MPropValueDouble(m, type, v.data());
        return v;
    }
    // The curve number of a value given by a curve (0 for none).
    static int curveOf(vis_EProp* p, int type)
    {
        int id = 0;
        if (flag(p, type) == 2)
            vis_EPropValueId(p, type, &id);
        return id;
    }
    static int curveOf(vis_MProp* m, int type)
    {
        int id = 0;
        if (flag(m, type) == 2)
            vis_MPropValueId(m, type, &id);
        return id;
    }
    // A curve's abscissae and, point after point, its values.
    static std::pair<std::vector<double>, std::vector<double>> points(vis_TCurve* c)
    {
        std::pair<std::vector<double>, std::vector<double>> out;
        if (!c)
            return out;
        out.first.assign(c->x, c->x + c->npts);
        out.second.assign(c->y, c->y + static_cast<std::ptrdiff_t>(c->npts) * c->nval);
        return out;
    }
    static std::string name(vis_EProp* p)
    {
        char text[VIS_NAME_SIZE] = "";
        vis_EPropGetName(p, text);
        return text;
    }

    vdm_ABAFil* m_fil = nullptr;
};
