#pragma once
// The fixtures of the bulk-data tests: a folder of the test's own for the decks it writes, the
// line and field reader with the cards it collects, and the library installed in an interface
// object with a card table of the tests' own (small handlers that define grids and elements
// the way the model builders do), so that a deck reads through both passes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/nastran/bulk/vdm_NASFil.h"
#include "kit/formats/nastran/bulk/vdm_NASFilCards.h"
#include "kit/formats/nastran/bulk/vdm_NASFilio.h"
#include "kit/tests/KitLibFixture.h"
#include "kit/tests/KitTestSupport.h"

struct vis_IdTran;
struct vis_SProp;

namespace nastest {

// A card as the reader collected it.
struct Card
{
    std::string name;
    std::vector<std::string> fields;
    int line = 0; // its first line in its file
};

// Writes the bytes to <folder>/<name>, making sub-folders; the path.
std::string Write(const std::string& folder, const std::string& name, const std::string& bytes);
// A line of 80 columns from fields of the given width after the name (a field longer than its
// width is cut), with the continuation marker in columns 73-80.
std::string Fixed(const std::string& name, const std::vector<std::string>& fields, const std::string& marker = "",
                  int width = 8);
// A small-field card of any number of fields, continued by markers "+Cn".
std::string CardText(const std::string& name, const std::vector<std::string>& fields);
// A GRID card of the id at the location (in system cp when given).
std::string Grid(int id, double x, double y, double z, const std::string& cp = "");
// Grids 1 .. n at (id, id * id, 0).
std::string Grids(int n);
// The ids first .. last as fields.
std::vector<std::string> Ids(int first, int last);
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b);
// A library of its own opens the deck (with the datasets read when asked and it opened),
// closes it and ends; failures are left in the reports.
void OpenAndEnd(const std::string& deck, bool datasets);

} // namespace nastest

// The reader alone.
class NastranReaderTest : public KitTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the deck into the test's folder and opens it; the open's status.
    int open(const std::string& bytes, const std::string& name = "deck.bdf");
    // Reads bulk-data cards from the start of the open deck (or from the current line, when
    // the first line was read already) to its end; INCLUDE lines come as cards of that name,
    // and with a folder the files they name are opened from it and read in their place.
    std::vector<nastest::Card> cards(bool readFirst = true, const std::string& includes = "");
    nastest::Card collected();

    std::string m_dir;
    vdm_NASFilio* m_io = nullptr;
};

// The library, through its interface object (decks are written as "deck.bdf" unless named).
class NastranLibTest : public KitLibTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Uses the tests' card table instead of the library's (for decks that must read to the
    // end of both passes before the model builders are part of the library).
    void useTestCards();

    // Uninterpreted entries, one a line: "code line name|text".
    std::string uninterpreted();
    // The solution property at a position (null when there is none) and its values.
    vis_SProp* sprop(int position);
    int spropInt(int position, int type);
    double spropReal(int position, int type);
    std::string spropText(int position, int type);
    std::vector<int> spropInts(int position, int type, int n);
    // An element's association (-999 when unread), topology (shape, maxi, maxj, maxk) and the
    // grid ids of its nodes.
    int elemAssoc(int type, int e);
    std::vector<int> topology(int e);
    std::vector<int> nodeIds(int e);
    // The ids of a SET, of an include group (nodes or elements); empty when absent.
    std::vector<int> set(int number);
    std::vector<int> group(bool elements, int number);
    std::string groupName(bool elements, int number);
    vdm_NASFil* m_fil = nullptr;
};

// Calls of the tests' second-pass handler: its code for each card it was handed.
std::vector<int>& NastranTestSecondPassCodes();
