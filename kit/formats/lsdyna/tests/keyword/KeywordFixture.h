/*
 * Gives each test its own folder, where the test writes the deck text it then opens, and wraps the
 * C calls of the keyword reader in small helpers that return plain values. Each helper starts its
 * out value at a sentinel such as -1, -99 or -9, so a call that leaves it unset shows in the
 * expectation. KeywordCardTest drives one card reader from SetUp to TearDown. KeywordLibTest
 * begins a D3DFil and a DataFun and binds them, so the DataFun calls reach the keyword library.
 * Its queries look up the library's connectivity through m_fil->connect and turn user ids into the
 * kit's indices and back.
 */
#pragma once
// The fixtures of the keyword-deck tests: a folder of the test's own for the decks it writes;
// a card reader (KeywordCardTest) or a library installed in an interface object
// (KeywordLibTest), with the model read back in the deck's own terms (user ids) for compact
// expectations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/lsdyna/keyword/vdm_D3DFil.h"
#include "kit/formats/lsdyna/keyword/vdm_D3DFilCard.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/tests/KitLibFixture.h"

// The folder name is the prefix followed by the running test's name, so the prefix "lsdyna_card_"
// and a test named Reads give lsdyna_card_Reads. Call it only while a test runs, since gtest has
// no current test info outside one.
inline std::string KeywordTestFolder(const char* prefix)
{
    return KitTestDirectory(
        (std::string(prefix) + ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
}

class KeywordCardTest : public KitTest
{
protected:
    // The base is set up first, then the folder and the card. A failed ASSERT_NE returns from
    // SetUp only.
    void SetUp() override
    {
        KitTest::SetUp();
        m_dir = KeywordTestFolder("lsdyna_card_");
        m_card = vdm_D3DFilCardBegin();
        ASSERT_NE(m_card, nullptr);
    }
    void TearDown() override
    {
        // The card ends before the base tears down, the reverse of SetUp.
        vdm_D3DFilCardEnd(m_card);
        KitTest::TearDown();
    }

    // Returns the path of the written file, which open() takes as it is.
    std::string write(const std::string& name, const std::string& bytes) { return KitTestWriteIn(m_dir, name, bytes); }
    // Opens a deck of these bytes (or a file written before); the open's code.
    int openText(const std::string& bytes, const std::string& name = "deck.k") { return open(write(name, bytes)); }
    int open(const std::string& path)
    {
        int code = -1;
        vdm_D3DFilCardOpen(m_card, path.c_str(), &code);
        return code;
    }
    int keyword()
    {
        int status = -1;
        vdm_D3DFilCardKeyword(m_card, &status);
        return status;
    }
    std::string keywordText()
    {
        // The text is copied up to its first null into the returned string.
        char text[VDM_D3DFILCARD_KEYLEN];
        vdm_D3DFilCardGetKeyword(m_card, text);
        return text;
    }
    int read(int mode = VDM_D3DFILCARD_FIELDS)
    {
        int status = -1;
        vdm_D3DFilCardRead(m_card, mode, &status);
        return status;
    }
    void format(const std::vector<int>& widths, const std::vector<int>& types)
    {
        // The count comes from widths alone, so types needs at least as many entries as widths.
        vdm_D3DFilCardFormat(m_card, static_cast<int>(widths.size()), widths.data(), types.data());
    }
    int count()
    {
        int n = -1;
        vdm_D3DFilCardGetCount(m_card, &n);
        return n;
    }
    int integer(int i)
    {
        int v = -99;
        vdm_D3DFilCardGetInt(m_card, i, &v);
        return v;
    }
    double real(int i)
    {
        double v = -99.0;
        vdm_D3DFilCardGetReal(m_card, i, &v);
        return v;
    }
    std::string text(int i)
    {
        char t[VDM_D3DFILCARD_LINE];
        vdm_D3DFilCardGetText(m_card, i, t);
        return t;
    }
    std::string line(int n = 0)
    {
        char t[VDM_D3DFILCARD_LINE];
        vdm_D3DFilCardGetLine(m_card, n, t);
        return t;
    }
    int lineNumber()
    {
        int n = -1;
        vdm_D3DFilCardGetLineNumber(m_card, &n);
        return n;
    }
    std::string fileName()
    {
        char t[VDM_D3DFILCARD_PATH];
        vdm_D3DFilCardGetFileName(m_card, t);
        return t;
    }
    int include(const std::string& name)
    {
        int result = -1;
        vdm_D3DFilCardInclude(m_card, name.c_str(), &result);
        return result;
    }

    std::string m_dir;
    vdm_D3DFilCard* m_card = nullptr;
};

class KeywordLibTest : public KitLibTest
{
protected:
    // m_df, m_type and m_fileName are not declared here. They are assigned for the base fixture's
    // helpers.
    void SetUp() override
    {
        KitTest::SetUp();
        m_dir = KeywordTestFolder("lsdyna_keyword_");
        m_fil = vdm_D3DFilBegin();
        ASSERT_NE(m_fil, nullptr);
        m_df = vdm_DataFunBegin();
        m_type = VDM_D3DFIL_TYPE;
        m_fileName = "deck.k";
        // Binds the library to the DataFun, so every vdm_DataFun call below is served by the
        // D3DFil object.
        vdm_D3DFilDataFun(m_fil, m_df);
    }
    void TearDown() override
    {
        // The DataFun ends before the D3DFil it was bound to.
        vdm_DataFunEnd(m_df);
        vdm_D3DFilEnd(m_fil);
        KitTest::TearDown();
    }

    // The line numbers of the unhandled entries.
    std::vector<int> unhandled()
    {
        // Type -1 gives the count of unhandled entries and type -2 fills their line numbers. With
        // a count of 0 or less the second call is skipped and the result is empty.
        int n = -1;
        vdm_DataFunGetInteger(m_df, -1, &n);
        std::vector<int> lines(static_cast<std::size_t>(n > 0 ? n : 0));
        if (n > 0)
            vdm_DataFunGetInteger(m_df, -2, lines.data());
        return lines;
    }

    vis_Connect* connect() { return m_fil->connect; }
    int numNodes() { return m_fil->numnodes; }
    int numElems() { return m_fil->numelems; }
    int nodeIndex(int userid)
    {
        // The index stays 0 for a user id the connectivity does not know, and node() relies on
        // that.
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
        // One node index in, three coordinates out.
        vis_ConnectCoordsdv(connect(), 1, &index, x.data());
        return x;
    }
    // The node user ids of the element of an index, in the kit's order.
    std::vector<int> elementAt(int index)
    {
        int n = 0;
        // Has room for 64 node indices. It is then cut to the n the element reports.
        std::vector<int> nodes(64);
        vis_ConnectElemNode(connect(), index, &n, nodes.data());
        nodes.resize(static_cast<std::size_t>(n));
        // Each positive node index is replaced by its user id. Any other entry becomes 0.
        for (int& v : nodes) {
            int id = 0;
            if (v > 0)
                vis_ConnectNodeAssoc(connect(), VIS_ASSOC_USERID, 1, &v, &id);
            v = id;
        }
        return nodes;
    }
    std::vector<int> element(int userid) { return elementAt(elemIndex(userid)); }
    // shape, maxi of the element of an index.
    std::vector<int> topologyAt(int index)
    {
        // Only the first two of the four outputs are returned.
        std::vector<int> t(4, -9);
        vis_ConnectTopology(connect(), index, &t[0], &t[1], &t[2], &t[3]);
        return {t[0], t[1]};
    }
    int assocAt(int index, int type)
    {
        int value = 0;
        // One element, one value of the given association type, and 0 if nothing is written.
        vis_ConnectElemAssoc(connect(), type, 1, &index, &value);
        return value;
    }

    vdm_D3DFil* m_fil = nullptr;
};
