#pragma once
// The fixtures of the PERMAS tests: a folder of the test's own for the decks it writes; a
// statement reader (PermasReaderTest) or a library installed in an interface object
// (PermasLibTest), with the mesh read back in the deck's own numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/permas/vdm_PERMASLib.h"
#include "kit/formats/permas/vdm_PERMASReader.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/tests/KitLibFixture.h"

inline std::string PermasTestFolder(const char* prefix)
{
    return KitTestDirectory(
        (std::string(prefix) + ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
}

class PermasReaderTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        m_dir = PermasTestFolder("permas_reader_");
        m_reader = vdm_PERMASReaderBegin();
        ASSERT_NE(m_reader, nullptr);
    }
    void TearDown() override
    {
        vdm_PERMASReaderEnd(m_reader);
        KitTest::TearDown();
    }

    std::string write(const std::string& name, const std::string& bytes) { return KitTestWriteIn(m_dir, name, bytes); }
    int open(const std::string& bytes, const std::string& name = "deck.dat")
    {
        int result = -1;
        vdm_PERMASReaderOpen(m_reader, write(name, bytes).c_str(), &result);
        return result;
    }
    // The next statement as "KEYWORD|token token ..." ("" at the end of the input).
    std::string statement()
    {
        const char* keyword = "";
        int count = 0;
        vdm_PERMASReaderNextStatement(m_reader, &keyword, &count);
        return count < 0 ? std::string() : std::string(keyword) + "|" + tokens(count);
    }
    // The next data line's tokens joined by "|"; "" at the end of the block.
    std::string data()
    {
        int count = 0;
        vdm_PERMASReaderNextData(m_reader, &count);
        return tokens(count, "|");
    }
    std::string tokens(int count, const char* separator = " ")
    {
        std::string out;
        for (int k = 1; k <= count; ++k)
            out += (k > 1 ? separator : "") + std::string(vdm_PERMASReaderTokenText(m_reader, k));
        return out;
    }

    std::string m_dir;
    vdm_PERMASReader* m_reader = nullptr;
};

class PermasLibTest : public KitLibTest
{
protected:
    void SetUp() override
    {
        KitLibTest::SetUp();
        m_dir = PermasTestFolder("permas_lib_");
        m_fileName = "model.dat";
        m_type = VDM_PERMASLIB_TYPE;
        m_lib = vdm_PERMASLibBegin();
        m_df = vdm_DataFunBegin();
        ASSERT_NE(m_lib, nullptr);
        ASSERT_NE(m_df, nullptr);
        vdm_PERMASLibDataFun(m_lib, m_df);
    }
    void TearDown() override
    {
        vdm_DataFunEnd(m_df);
        vdm_PERMASLibEnd(m_lib);
        KitLibTest::TearDown();
    }

    vis_Connect* connect()
    {
        vis_Connect* c = nullptr;
        vdm_DataFunGetObject(m_df, &c);
        return c;
    }
    // The element of a number: its index (0 when none).
    int element(int number)
    {
        int index = 0;
        vis_IdTranIndex(m_lib->elemids, number, &index);
        return index;
    }
    // The node numbers of the element of a number, in the kit's order.
    std::vector<int> elementNodes(int number)
    {
        const int index = element(number);
        int n = 0;
        std::vector<int> nodes(64);
        vis_ConnectElemNode(connect(), index, &n, nodes.data());
        nodes.resize(static_cast<std::size_t>(n));
        for (int& node : nodes)
            vis_IdTranGetId(m_lib->nodeids, node, &node);
        return nodes;
    }
    int elemAssoc(int number, int type)
    {
        int value = -1;
        const int index = element(number);
        vis_ConnectElemAssoc(connect(), type, 1, &index, &value);
        return value;
    }
    // The members of a set of the table by name, as the deck's numbers.
    std::vector<int> members(const vdm_PERMASSetTable& table, vis_IdTran* ids, const std::string& name)
    {
        void* found = nullptr;
        vsy_DictionaryLookup(table.names, name.c_str(), &found);
        std::vector<int> out;
        if (!found) {
            ADD_FAILURE() << "no set " << name;
            return out;
        }
        auto* set = static_cast<vis_IdTran*>(found);
        int last = 0;
        vis_IdTranCount(set, 0, &last);
        for (int k = 1; k <= last; ++k) {
            int index = 0, number = 0;
            vis_IdTranGetId(set, k, &index);
            vis_IdTranGetId(ids, index, &number);
            out.push_back(number);
        }
        return out;
    }
    std::vector<int> nodeSet(const std::string& name) { return members(m_lib->nodesets, m_lib->nodeids, name); }
    std::vector<int> elemSet(const std::string& name) { return members(m_lib->elemsets, m_lib->elemids, name); }

    vdm_PERMASLib* m_lib = nullptr;
};
