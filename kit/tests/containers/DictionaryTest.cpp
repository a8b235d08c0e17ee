/*
 * Checks the open-addressed string dictionary and its int-valued sibling against rules restated
 * here: sizes from vsy_Dictionary_Size, start slots from a byte hash, probe steps derived from the
 * start slot, reuse of deleted slots, optional case folding, sorted and slot-order iteration, and
 * behaviour when allocations fail. Helpers recompute start slots and find a name's actual slot by
 * scanning the table, so each test can compare where an entry landed with where the rule puts it.
 * A randomized run compares every edit with standard maps.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/tests/KitTestSupport.h"

namespace dictionary_test {

namespace {

class KitDictionaryTest : public KitTest
{
};

void* Obj(int i)
{
    // Distinct, non-null fake pointers that are never dereferenced; Obj(0) is 0x1000, so only an
    // explicit nullptr means no value.
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x1000 + 16 * i));
}

// The start slot of a name as the hash rule states it, in 32-bit arithmetic (exact for
// the small tables used here).
int StartSlot(const std::string& name, int size, bool nocase)
{
    // h stays below size after each step, so h * 128 + c fits easily. For "AB" with size 257: 65,
    // then (65 * 128 + 66) % 257 = 8386 % 257 = 162.
    std::int32_t h = 0;
    for (unsigned char c : name) {
        if (nocase && c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 32);
        // C++ % keeps the sign of the dividend, so a negative byte can make h negative; the final
        // absolute value folds it back.
        h = (h * 128 + static_cast<signed char>(c)) % size;
    }
    return h < 0 ? -h : h;
}

int SlotOf(const vsy_Dictionary* d, const std::string& name)
{
    // Scans every slot instead of following the probe rule, so it reports where the entry really
    // is, or -1.
    for (int s = 0; s < d->size; ++s)
        if (d->slots[s].name && name == d->slots[s].name)
            return s;
    return -1;
}

template <class D, class V, class Next>
std::vector<std::pair<std::string, V>> Drain(D* d, Next next)
{
    std::vector<std::pair<std::string, V>> seen;
    for (;;) {
        // name starts non-null so the loop ends only when NextIter really writes null; the caller
        // starts the iteration.
        const char* name = "x";
        V value{};
        next(d, &name, &value);
        if (!name)
            break;
        seen.emplace_back(name, value);
    }
    return seen;
}

std::vector<std::pair<std::string, void*>> Ordered(vsy_Dictionary* d)
{
    vsy_DictionaryInitIterOrder(d);
    return Drain<vsy_Dictionary, void*>(d, vsy_DictionaryNextIter);
}

std::vector<std::pair<std::string, void*>> InSlotOrder(vsy_Dictionary* d)
{
    vsy_DictionaryInitIter(d);
    return Drain<vsy_Dictionary, void*>(d, vsy_DictionaryNextIter);
}

TEST(KitDictionarySize, FollowsTheCandidateRule)
{
    // For 257: 515 is divisible by 5, 526 by 2, 537 by 3, 548 by 2, and 559 by none of 2..8, so
    // 559.
    EXPECT_EQ(vsy_Dictionary_Size(128), 257);
    EXPECT_EQ(vsy_Dictionary_Size(257), 559);
    EXPECT_EQ(vsy_Dictionary_Size(559), 1163);
    EXPECT_EQ(vsy_Dictionary_Size(1000), 2089);
    EXPECT_EQ(vsy_Dictionary_Size(5), 11);
    EXPECT_EQ(vsy_Dictionary_Size(11), 23);
    EXPECT_EQ(vsy_Dictionary_Size(23), 47);
    for (int n = 0; n < 5000; ++n) {
        const int size = vsy_Dictionary_Size(n);
        // The first of 2n+1, 2n+12, ... divisible by none of 2..8.
        auto fits = [](long long s) {
            for (int d = 2; d <= 8; ++d)
                if (s % d == 0)
                    return false;
            return true;
        };
        ASSERT_TRUE(fits(size)) << n;
        ASSERT_EQ((size - (2 * n + 1)) % 11, 0) << n;
        for (long long s = 2 * n + 1; s < size; s += 11)
            ASSERT_FALSE(fits(s)) << n;
    }
    // 2 * 1073741823 + 1 is exactly INT_MAX and passes, so the largest input still gets a size.
    EXPECT_EQ(vsy_Dictionary_Size(1073741823), 2147483647);
    EXPECT_EQ(vsy_Dictionary_Size(1073741824), 0); // beyond INT_MAX
}

TEST_F(KitDictionaryTest, TableSizesAndGrowth)
{
    vsy_Dictionary* d = vsy_DictionaryBegin();
    EXPECT_EQ(d->cursor, -1);
    // Def raises a request of 10 to 128 entries (the failure report below names nument= 128),
    // giving Size(128) = 257 with a threshold of 128 names.
    vsy_DictionaryDef(d, 10);
    EXPECT_EQ(d->size, 257);
    EXPECT_EQ(d->threshold, 128);
    std::vector<int> sizes;
    for (int i = 0; i < 600; ++i) {
        vsy_DictionaryInsert(d, ("name" + std::to_string(i)).c_str(), Obj(i));
        if (sizes.empty() || sizes.back() != d->size)
            sizes.push_back(d->size);
        // 128 names fit at 257; the 129th passes the threshold and growth feeds the old size back
        // in: Size(257) = 559, then 1163, then 2327.
        if (i == 127) {
            EXPECT_EQ(d->size, 257);
        }
        if (i == 128) {
            EXPECT_EQ(d->size, 559);
        }
    }
    EXPECT_EQ(sizes, (std::vector<int>{257, 559, 1163, 2327}));
    int n = 0;
    EXPECT_EQ(vsy_DictionaryCount(d, &n), 600);
    for (int i = 0; i < 600; ++i) {
        void* v = nullptr;
        vsy_DictionaryLookup(d, ("name" + std::to_string(i)).c_str(), &v);
        ASSERT_EQ(v, Obj(i));
    }
    // Def on a filled dictionary drops its entries and sizes the table for the new request.
    vsy_DictionaryDef(d, 1000);
    EXPECT_EQ(d->size, 2089);
    EXPECT_EQ(d->count, 0);
    expectNoReport();
    vsy_DictionaryEnd(d);
}

TEST_F(KitDictionaryTest, HashAndProbeSteps)
{
    vsy_Dictionary* d = vsy_DictionaryBegin();
    vsy_DictionaryDef(d, 0);
    // Bytes of 0x80 and above count negative.
    const std::string names[] = {"AB", "Node", "\xC0", "\xC0x", "", "a long name with blanks"};
    for (const std::string& name : names) {
        vsy_DictionaryInsert(d, name.c_str(), Obj(1));
        EXPECT_EQ(SlotOf(d, name), StartSlot(name, 257, false)) << name;
        // Clearing keeps each insert in an empty table, so the slot seen is the start slot with no
        // probing.
        vsy_DictionaryClear(d);
    }
    EXPECT_EQ(StartSlot("AB", 257, false), 162);
    EXPECT_EQ(StartSlot("\xC0", 257, false), 64);

    // Two names with one start slot: the second lands one step further, the step being
    // 8 - start mod 8.
    std::map<int, std::string> byStart;
    std::string first;
    std::string second;
    // Tries "k0", "k1", ... until two names share a start; with 257 possible starts this ends
    // within 258 names.
    for (int i = 0; second.empty(); ++i) {
        const std::string name = "k" + std::to_string(i);
        auto [it, added] = byStart.emplace(StartSlot(name, 257, false), name);
        if (!added) {
            first = it->second;
            second = name;
        }
    }
    const int start = StartSlot(first, 257, false);
    vsy_DictionaryInsert(d, first.c_str(), Obj(1));
    vsy_DictionaryInsert(d, second.c_str(), Obj(2));
    EXPECT_EQ(SlotOf(d, first), start);
    // For example, a start of 162 has 162 % 8 = 2, a step of 6, and puts the second name at 168;
    // steps run from 1 to 8.
    EXPECT_EQ(SlotOf(d, second), (start + 8 - start % 8) % 257);
    // The empty name starts at 0 with step 8.
    vsy_DictionaryInsert(d, "", Obj(3));
    void* v = nullptr;
    vsy_DictionaryLookup(d, "", &v);
    EXPECT_EQ(v, Obj(3));
    vsy_DictionaryEnd(d);
}

TEST_F(KitDictionaryTest, ReplaceRemoveAndReuseDeletedSlots)
{
    vsy_Dictionary* d = vsy_DictionaryBegin();
    vsy_DictionaryInsert(d, "alpha", Obj(1));
    EXPECT_EQ(d->size, 257);
    // An existing name has its value replaced in place; no second entry is added.
    vsy_DictionaryInsert(d, "alpha", Obj(2));
    int n = 0;
    EXPECT_EQ(vsy_DictionaryCount(d, &n), 1);
    void* v = nullptr;
    vsy_DictionaryLookup(d, "alpha", &v);
    EXPECT_EQ(v, Obj(2));

    const int slot = SlotOf(d, "alpha");
    vsy_DictionaryRemove(d, "alpha");
    vsy_DictionaryLookup(d, "alpha", &v);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(vsy_DictionaryCount(d, &n), 0);
    vsy_DictionaryRemove(d, "alpha"); // absent: nothing
    EXPECT_EQ(d->count, 0);
    vsy_DictionaryInsert(d, "alpha", Obj(3));
    // The probe for "alpha" meets its old, now deleted, start slot first and reuses it.
    EXPECT_EQ(SlotOf(d, "alpha"), slot);

    // A name further along a probe path stays found past a deleted slot, and the deleted
    // slot is reused only after the walk made sure that the name is not held further on.
    std::map<int, std::string> byStart;
    std::string a;
    std::string b;
    for (int i = 0; b.empty(); ++i) {
        const std::string name = "p" + std::to_string(i);
        auto [it, added] = byStart.emplace(StartSlot(name, 257, false), name);
        if (!added) {
            a = it->second;
            b = name;
        }
    }
    vsy_DictionaryInsert(d, a.c_str(), Obj(10));
    vsy_DictionaryInsert(d, b.c_str(), Obj(11));
    const int slotA = SlotOf(d, a);
    const int slotB = SlotOf(d, b);
    vsy_DictionaryRemove(d, a.c_str());
    vsy_DictionaryLookup(d, b.c_str(), &v);
    EXPECT_EQ(v, Obj(11));
    // b starts at a's deleted slot and is found further on, so it stays at slotB; a's slot stays
    // free until a takes it back. count is 2: alpha and b.
    vsy_DictionaryInsert(d, b.c_str(), Obj(12)); // held further on: replaced in place
    EXPECT_EQ(SlotOf(d, b), slotB);
    EXPECT_EQ(d->count, 2);
    vsy_DictionaryInsert(d, a.c_str(), Obj(13));
    EXPECT_EQ(SlotOf(d, a), slotA);
    expectNoReport();
    vsy_DictionaryEnd(d);
}

TEST_F(KitDictionaryTest, CaseInsensitiveNamesKeepTheirFirstSpelling)
{
    vsy_Dictionary* d = vsy_DictionaryBegin();
    // Parameter type 2 set to 1 compares names with a-z folded to upper case, hashing included, as
    // the slot check below confirms.
    vsy_DictionarySetParami(d, 2, 1);
    vsy_DictionaryInsert(d, "Node", Obj(1));
    // Equal after folding: the value becomes Obj(2) but the stored spelling stays "Node", which
    // iteration returns.
    vsy_DictionaryInsert(d, "NODE", Obj(2));
    vsy_DictionaryInsert(d, "node_\xE9", Obj(3));
    int n = 0;
    // The name with a high byte after "node_" is a separate entry, hence 2.
    EXPECT_EQ(vsy_DictionaryCount(d, &n), 2);
    void* v = nullptr;
    vsy_DictionaryLookup(d, "nOdE", &v);
    EXPECT_EQ(v, Obj(2));
    vsy_DictionaryLookup(d, "NODE_\xE9", &v);
    EXPECT_EQ(v, Obj(3));
    vsy_DictionaryLookup(d, "NODE_\xC9", &v); // only a-z fold
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(SlotOf(d, "Node"), StartSlot("NODE", 257, true));
    const auto all = Ordered(d);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].first, "Node");
    // Removal folds too, so "NODE" removes the entry spelled "Node".
    vsy_DictionaryRemove(d, "NODE");
    EXPECT_EQ(vsy_DictionaryCount(d, &n), 1);

    vsy_DictionarySetParami(d, 3, 1);
    expectReport("vsy_DictionarySetParami", SYS_ERROR_ENUM, "type= 3");
    vsy_DictionaryEnd(d);
}

TEST_F(KitDictionaryTest, OrderedAndSlotOrderIteration)
{
    vsy_Dictionary* d = vsy_DictionaryBegin();
    // Empty: the end at once, in both orders.
    EXPECT_TRUE(Ordered(d).empty());
    EXPECT_TRUE(InSlotOrder(d).empty());
    const char* name = "x";
    void* v = Obj(1);
    vsy_DictionaryNextIter(d, &name, &v); // never started
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(v, nullptr);

    vsy_DictionaryInsert(d, "b", Obj(1));
    vsy_DictionaryInsert(d, "B", Obj(2));
    vsy_DictionaryInsert(d, "a", Obj(3));
    vsy_DictionaryInsert(d, "\x80z", Obj(4));
    vsy_DictionaryInsert(d, "zz", Obj(5));
    const auto ordered = Ordered(d);
    std::vector<std::string> names;
    for (const auto& e : ordered)
        names.push_back(e.first);
    // Sorting compares bytes as unsigned, so upper case precedes lower and the name led by 0x80
    // comes last, though that byte counts negative when hashing.
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "b", "zz", "\x80z"}));
    EXPECT_EQ(ordered[0].second, Obj(2));
    EXPECT_EQ(d->ordnames, nullptr); // released at the end

    // Slot order gives every name once, ascending by slot.
    const auto slotted = InSlotOrder(d);
    ASSERT_EQ(slotted.size(), 5u);
    for (std::size_t i = 1; i < slotted.size(); ++i)
        EXPECT_LT(SlotOf(d, slotted[i - 1].first), SlotOf(d, slotted[i].first));

    // An ordered iteration abandoned half-way: InitIter starts a slot-order one.
    vsy_DictionaryInitIterOrder(d);
    vsy_DictionaryNextIter(d, &name, &v);
    EXPECT_EQ(InSlotOrder(d), slotted);

    // A change during an ordered iteration never reads a removed name.
    vsy_DictionaryInitIterOrder(d);
    vsy_DictionaryNextIter(d, &name, &v);
    vsy_DictionaryRemove(d, "b");
    std::vector<std::string> rest;
    for (vsy_DictionaryNextIter(d, &name, &v); name; vsy_DictionaryNextIter(d, &name, &v))
        rest.push_back(name);
    EXPECT_EQ(rest, (std::vector<std::string>{"a", "zz", "\x80z"}));
    vsy_DictionaryEnd(d);
}

// Filled by the ForEach callback, which receives values only; cleared before use.
std::vector<void*> g_values;
void Collect(void* value)
{
    g_values.push_back(value);
}

TEST_F(KitDictionaryTest, ForEachSkipsNullValues)
{
    vsy_Dictionary* d = vsy_DictionaryBegin();
    vsy_DictionaryInsert(d, "one", Obj(1));
    vsy_DictionaryInsert(d, "none", nullptr);
    vsy_DictionaryInsert(d, "two", Obj(2));
    vsy_DictionaryRemove(d, "one");
    g_values.clear();
    // "one" is removed and "none" holds null, so only Obj(2) is visited, while Count still
    // includes the null-valued name.
    vsy_DictionaryForEach(d, Collect);
    EXPECT_EQ(g_values, (std::vector<void*>{Obj(2)}));
    int n = 0;
    EXPECT_EQ(vsy_DictionaryCount(d, &n), 2);
    vsy_DictionaryEnd(d);
}

TEST_F(KitDictionaryTest, LookupWithoutTableAllocatesNothing)
{
    vsy_Dictionary* d = vsy_DictionaryBegin();
    vsy_IntDict* id = vsy_IntDictBegin();
    const std::size_t before = allocationCount();
    void* v = Obj(1);
    // With no table yet, a lookup writes the empty result (null, or 0 for IntDict) and allocates
    // nothing.
    vsy_DictionaryLookup(d, "x", &v);
    EXPECT_EQ(v, nullptr);
    int i = 5;
    vsy_IntDictLookup(id, "x", &i);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(allocationCount(), before);
    EXPECT_EQ(d->slots, nullptr);
    EXPECT_EQ(id->slots, nullptr);
    // Removal defines a table.
    vsy_DictionaryRemove(d, "x");
    EXPECT_EQ(d->size, 257);
    // Lookups never allocate, case-insensitive ones included.
    vsy_DictionarySetParami(d, 2, 1);
    vsy_DictionaryInsert(d, "Grid", Obj(1));
    const std::size_t after = allocationCount();
    for (int k = 0; k < 100; ++k)
        vsy_DictionaryLookup(d, "GRID", &v);
    EXPECT_EQ(allocationCount(), after);
    vsy_DictionaryEnd(d);
    vsy_IntDictEnd(id);
}

TEST_F(KitDictionaryTest, IntDictRefusesZeroAndIterates)
{
    vsy_IntDict* d = vsy_IntDictBegin();
    // 0 is what a lookup gives for a missing name, so a stored 0 could not be told from a miss;
    // Insert refuses it and stores nothing.
    vsy_IntDictInsert(d, "zero", 0);
    expectReport("vsy_IntDictInsert", SYS_ERROR_VALUE, "name= zero, value= 0");
    EXPECT_EQ(vsy_ObjectError(d), SYS_ERROR_VALUE);
    int v = 7;
    vsy_IntDictLookup(d, "zero", &v);
    EXPECT_EQ(v, 0);
    vsy_IntDictInsert(d, "b", 2);
    vsy_IntDictInsert(d, "a", 1);
    vsy_IntDictInsert(d, "c", -3);
    // Re-inserting "a" replaces 1 with 11, and the ordered walk gives each name with its current
    // value.
    vsy_IntDictInsert(d, "a", 11);
    int n = 0;
    EXPECT_EQ(vsy_IntDictCount(d, &n), 3);
    vsy_IntDictInitIterOrder(d);
    const auto ordered = Drain<vsy_IntDict, int>(d, vsy_IntDictNextIter);
    EXPECT_EQ(ordered, (std::vector<std::pair<std::string, int>>{{"a", 11}, {"b", 2}, {"c", -3}}));
    vsy_IntDictInitIter(d);
    EXPECT_EQ((Drain<vsy_IntDict, int>(d, vsy_IntDictNextIter).size()), 3u);
    // Clear keeps the 257-slot table; 129 names then pass the threshold of 128 and grow it to 559,
    // as for Dictionary.
    vsy_IntDictClear(d);
    EXPECT_EQ(vsy_IntDictCount(d, &n), 0);
    EXPECT_EQ(d->size, 257);
    vsy_IntDictLookup(d, "a", &v);
    EXPECT_EQ(v, 0);
    for (int i = 1; i <= 129; ++i)
        vsy_IntDictInsert(d, ("n" + std::to_string(i)).c_str(), i);
    EXPECT_EQ(d->size, 559);
    expectNoReport();
    vsy_IntDictEnd(d);
}

TEST_F(KitDictionaryTest, MemoryFailures)
{
    vsy_Dictionary* d = vsy_DictionaryBegin();
    failAllocation(1);
    // One failed allocation yields two reports: vsy_Dictionary_Alloc with no detail, then
    // vsy_DictionaryDef naming the raised nument; slots stays null.
    vsy_DictionaryDef(d, 10);
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[0].name, "vsy_Dictionary_Alloc");
    EXPECT_EQ(reports()[0].detail, "");
    EXPECT_EQ(reports()[1].name, "vsy_DictionaryDef");
    EXPECT_EQ(reports()[1].detail, "nument= 128");
    clearReports();
    EXPECT_EQ(d->slots, nullptr);

    // The next insert defines the table; a failed name copy stores nothing.
    failAllocation(2);
    vsy_DictionaryInsert(d, "abc", Obj(1));
    expectReport("vsy_DictionaryInsert", SYS_ERROR_MEMORY, "name= abc");
    EXPECT_EQ(d->count, 0);
    EXPECT_EQ(vsy_ObjectError(d), SYS_ERROR_MEMORY);

    // A failed growth keeps the table, which goes on working; a later insert grows it.
    for (int i = 0; i < 128; ++i)
        vsy_DictionaryInsert(d, ("n" + std::to_string(i)).c_str(), Obj(i));
    failAllocation(2); // the 129th name's copy succeeds, the new table fails
    vsy_DictionaryInsert(d, "n128", Obj(128));
    expectReport("vsy_Dictionary_Expand", SYS_ERROR_MEMORY, "");
    // The 129th name was stored before growth failed, so size stays 257 with count past the
    // threshold; the next insert retries growth, succeeds, and all 130 names stay found.
    EXPECT_EQ(d->size, 257);
    EXPECT_EQ(d->count, 129);
    vsy_DictionaryInsert(d, "n129", Obj(129));
    EXPECT_EQ(d->size, 559);
    for (int i = 0; i < 130; ++i) {
        void* v = nullptr;
        vsy_DictionaryLookup(d, ("n" + std::to_string(i)).c_str(), &v);
        ASSERT_EQ(v, Obj(i));
    }
    vsy_DictionaryEnd(d);
    clearReports();

    // Whatever allocation fails, nothing leaks and nothing held is lost.
    EXPECT_TRUE(forEachAllocationFailure([] {
        vsy_IntDict* id = vsy_IntDictBegin();
        // Begin itself may be the failing allocation, leaving nothing to test.
        if (!id)
            return;
        for (int i = 1; i <= 300; ++i)
            vsy_IntDictInsert(id, ("k" + std::to_string(i)).c_str(), i);
        vsy_IntDictInitIterOrder(id);
        const char* name = nullptr;
        int v = 0;
        int given = 0;
        for (vsy_IntDictNextIter(id, &name, &v); name; vsy_IntDictNextIter(id, &name, &v))
            ++given;
        // Whichever step failed, the ordered walk must give exactly as many names as count holds.
        EXPECT_EQ(given, id->count);
        vsy_IntDictEnd(id);
    }));
    clearReports();

    failAllocation(1);
    // Begin returns null when its own record cannot be allocated and reports under the type name.
    EXPECT_EQ(vsy_DictionaryBegin(), nullptr);
    expectReport("Dictionary", SYS_ERROR_MEMORY, "Creation Failure");
    failAllocation(1);
    EXPECT_EQ(vsy_IntDictBegin(), nullptr);
    expectReport("IntDict", SYS_ERROR_MEMORY, "Creation Failure");
}

// Folds only a-z, as the dictionary does, to build the model's key.
std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return s;
}

TEST_F(KitDictionaryTest, AgreesWithStandardMapsUnderRandomEdits)
{
    for (int nocase = 0; nocase <= 1; ++nocase) {
        std::mt19937 rng(11 + nocase);
        vsy_Dictionary* d = vsy_DictionaryBegin();
        vsy_DictionarySetParami(d, 2, nocase);
        // key (folded when ignoring case) -> (first spelling, value)
        std::unordered_map<std::string, std::pair<std::string, void*>> model;
        // Three case pairs plus one high byte; rng() % 7 never picks the terminating null.
        const char letters[] = "aAbBcC\x81";
        int maxSize = 0;
        for (int step = 0; step < 40000; ++step) {
            std::string name;
            const int length = static_cast<int>(rng() % 4);
            for (int k = 0; k < length; ++k)
                name += letters[rng() % 7];
            // Short prefixes and suffixes below 400 make names repeat, so inserts often replace,
            // removals often hit and case variants collide when folding.
            name += std::to_string(rng() % 400);
            const std::string key = nocase ? Upper(name) : name;
            const int op = static_cast<int>(rng() % 10);
            // About half the steps insert, three in ten remove and two in ten look up.
            if (op < 5) {
                vsy_DictionaryInsert(d, name.c_str(), Obj(step));
                auto it = model.find(key);
                if (it == model.end())
                    model.emplace(key, std::make_pair(name, Obj(step)));
                else
                    it->second.second = Obj(step);
            } else if (op < 8) {
                vsy_DictionaryRemove(d, name.c_str());
                model.erase(key);
            } else {
                void* v = Obj(1);
                vsy_DictionaryLookup(d, name.c_str(), &v);
                auto it = model.find(key);
                ASSERT_EQ(v, it == model.end() ? nullptr : it->second.second);
            }
            ASSERT_EQ(d->count, static_cast<int>(model.size()));
            // Deleted slots never crowd out the never-used ones.
            ASSERT_LE(d->count + d->deleted, d->size * 3 / 4 + 1);
            maxSize = std::max(maxSize, d->size);
            if (step % 2000 == 0) {
                std::map<std::string, void*> sorted;
                for (const auto& e : model)
                    sorted.emplace(e.second.first, e.second.second);
                const std::vector<std::pair<std::string, void*>> expected(sorted.begin(), sorted.end());
                ASSERT_EQ(Ordered(d), expected);
            }
        }
        // Churn does not inflate the table: growth follows the number of names held.
        EXPECT_LE(maxSize, 2 * vsy_Dictionary_Size(static_cast<int>(model.size()) + 400));
        expectNoReport();
        vsy_DictionaryEnd(d);
    }
}

} // namespace

} // namespace dictionary_test
