/*
 * Checks four integer-keyed hash tables: IntHash (int values with an empty value), HashTable
 * (pointer values, key 0 counted by zeroflag and kept out of the slot bound), and the vector-keyed
 * IntVHash and VHashTable. Helpers restate the start-slot rules and locate keys by scanning slots,
 * so the tests compare where entries land with linear probing from the start slot. Other tests
 * cover deleted slots that keep probe paths intact, growth sizes, sorted and slot-order iteration,
 * and the reports for refused values and failed allocations. Randomized runs compare each table
 * with a standard map.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/tests/KitTestSupport.h"

namespace int_hash_test {

namespace {

class KitIntHashTest : public KitTest
{
};

void* Obj(int i)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x1000 + 16 * i));
}

// Start slots as the hash rules state them.
int StartOf(int key, int size)
{
    // The 64-bit product cannot overflow for any int key; absolute value then remainder give
    // 0..size-1, e.g. key 1 in 11 slots starts at 10.
    const long long p = static_cast<long long>(key) * 2654435761LL;
    return static_cast<int>((p < 0 ? -p : p) % size);
}

int VectorStartOf(const std::vector<int>& key, int size)
{
    // Splits each int into four bytes, lowest first, each as signed char: 1 gives 1, 0, 0, 0 and
    // -1 four bytes of -1.
    std::vector<signed char> bytes;
    for (int k : key)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<signed char>((static_cast<unsigned>(k) >> (8 * i)) & 0xFF));
    // For {1, 2} with 11: the first word is 16777216 % 11 = 5, then 642 % 11 = 4, 512 % 11 = 6,
    // 768 % 11 = 9, 1152 % 11 = 8.
    const unsigned word = static_cast<unsigned>(((bytes[0] * 256 + bytes[1]) * 256 + bytes[2]) * 256LL + bytes[3]);
    int h = static_cast<int>(word) % size;
    for (std::size_t i = 4; i < bytes.size(); ++i)
        h = (h * 128 + bytes[i]) % size;
    h = h < 0 ? -h : h;
    // A hash of 0 moves to 1, so slot 0 is never a start.
    return h == 0 ? 1 : h;
}

template <class T>
int SlotOfKey(const T* t, int key)
{
    // Works for any table with size and slots[].key; a query for key 0 always gives -1.
    for (int s = 0; s < t->size; ++s)
        if (t->slots[s].key == key && key != 0)
            return s;
    return -1;
}

std::vector<std::pair<int, int>> Drain(vsy_IntHash* t)
{
    std::vector<std::pair<int, int>> seen;
    for (;;) {
        // key and value start at 99 so the end must really be written: value equal to emptyvalue,
        // key 0.
        int key = 99;
        int value = 99;
        vsy_IntHashNextIter(t, &key, &value);
        if (value == t->emptyvalue) {
            EXPECT_EQ(key, 0);
            break;
        }
        seen.emplace_back(key, value);
    }
    return seen;
}

std::vector<std::pair<int, void*>> Drain(vsy_HashTable* t, bool zeroKeyFirst)
{
    std::vector<std::pair<int, void*>> seen;
    for (int i = 0;; ++i) {
        int key = 99;
        void* value = Obj(99);
        vsy_HashTableNextIter(t, &key, &value);
        // The end is a null value with key 0; with zeroKeyFirst the first result is kept even if
        // null, since the key-0 entry comes first and may hold null.
        if (!value && !(i == 0 && zeroKeyFirst)) {
            EXPECT_EQ(key, 0);
            break;
        }
        seen.emplace_back(key, value);
    }
    return seen;
}

TEST_F(KitIntHashTest, IntHashSizesAndGrowth)
{
    vsy_IntHash* t = vsy_IntHashBegin();
    EXPECT_EQ(t->keycounter, 1);
    // The request of 3 is raised to 5 (the HashTableDef(1) report names nument= 5), giving 2 * 5 +
    // 1 = 11.
    vsy_IntHashDef(t, 3);
    EXPECT_EQ(t->size, 11);
    std::vector<int> sizes = {t->size};
    for (int k = 1; k <= 70; ++k) {
        vsy_IntHashInsert(t, k * 7, k);
        // Five keys fit in 11 slots; the sixth grows the table.
        if (k == 5) {
            EXPECT_EQ(t->size, 11);
        }
        if (k == 6) {
            EXPECT_EQ(t->size, 17);
        }
        if (sizes.back() != t->size)
            sizes.push_back(t->size);
    }
    // Each step is s + s / 2 made odd: 11 + 5 = 16 becomes 17, 17 + 8 = 25, 55 + 27 = 82 becomes
    // 83.
    EXPECT_EQ(sizes, (std::vector<int>{11, 17, 25, 37, 55, 83, 125, 187}));
    // Def empties the table and sizes it 2 * 100 + 1 = 201.
    vsy_IntHashDef(t, 100);
    EXPECT_EQ(t->size, 201);
    EXPECT_EQ(t->count, 0);
    expectNoReport();
    vsy_IntHashEnd(t);
}

TEST_F(KitIntHashTest, IntHashProbesLinearlyFromTheMultiplicativeHash)
{
    vsy_IntHash* t = vsy_IntHashBegin();
    vsy_IntHashDef(t, 0);
    EXPECT_EQ(StartOf(1, 11), 2654435761LL % 11);
    // Keys with one start slot fill consecutive slots, wrapping at the end.
    std::vector<int> same;
    // Keys from -50 upward, skipping 0, until three start at slot 10, the last of 11.
    for (int k = -50; same.size() < 3; ++k)
        if (k != 0 && StartOf(k, 11) == 10)
            same.push_back(k);
    for (int k : same)
        vsy_IntHashInsert(t, k, 5);
    EXPECT_EQ(SlotOfKey(t, same[0]), 10);
    EXPECT_EQ(SlotOfKey(t, same[1]), 0);
    EXPECT_EQ(SlotOfKey(t, same[2]), 1);
    vsy_IntHashEnd(t);
}

TEST_F(KitIntHashTest, IntHashValuesKeysAndEmptyValue)
{
    vsy_IntHash* t = vsy_IntHashBegin();
    int v = 9;
    vsy_IntHashLookup(t, 4, &v); // no table
    EXPECT_EQ(v, 0);
    vsy_IntHashInsert(t, 4, 40);
    EXPECT_EQ(t->size, 11);
    vsy_IntHashInsert(t, 4, 41);
    int n = 0;
    EXPECT_EQ(vsy_IntHashCount(t, &n), 1);
    vsy_IntHashLookup(t, 4, &v);
    EXPECT_EQ(v, 41);
    // 0 is the default miss result, so storing it is refused and the object error set.
    vsy_IntHashInsert(t, 5, 0);
    expectReport("vsy_IntHashInsert", SYS_ERROR_VALUE, "key= 5, value= 0");
    EXPECT_EQ(vsy_ObjectError(t), SYS_ERROR_VALUE);

    // Key 0 is an ordinary key.
    vsy_IntHashInsert(t, 0, 7);
    vsy_IntHashLookup(t, 0, &v);
    EXPECT_EQ(v, 7);
    vsy_IntHashInitIter(t);
    auto all = Drain(t);
    EXPECT_EQ(all.size(), 2u);
    vsy_IntHashInitIterOrder(t);
    // Ordered iteration sorts by key, so key 0 comes before 4.
    EXPECT_EQ(Drain(t), (std::vector<std::pair<int, int>>{{0, 7}, {4, 41}}));

    // Parameter type 2 is unknown to IntHash.
    vsy_IntHashSetParami(t, 2, 0);
    expectReport("vsy_IntHashSetParami", SYS_ERROR_ENUM, "type= 2");
    vsy_IntHashEnd(t);

    // With the empty value -1 (set before the first insert) 0 is a value like any other.
    t = vsy_IntHashBegin();
    // Parameter type 1 sets the empty value: -1 becomes both the miss result and the refused
    // value.
    vsy_IntHashSetParami(t, 1, -1);
    vsy_IntHashInsert(t, 3, 0);
    vsy_IntHashLookup(t, 3, &v);
    EXPECT_EQ(v, 0);
    vsy_IntHashLookup(t, 8, &v);
    EXPECT_EQ(v, -1);
    vsy_IntHashInsert(t, 8, -1);
    expectReport("vsy_IntHashInsert", SYS_ERROR_VALUE, "key= 8, value= -1");
    // Clear keeps the chosen empty value, so a miss still gives -1.
    vsy_IntHashClear(t);
    EXPECT_EQ(t->count, 0);
    vsy_IntHashLookup(t, 3, &v);
    EXPECT_EQ(v, -1);
    vsy_IntHashEnd(t);
}

TEST_F(KitIntHashTest, IntHashEmptyKeyAndName)
{
    vsy_IntHash* t = vsy_IntHashBegin();
    int key = 0;
    // EmptyKey counts up from keycounter to the first key not held and stores it there: with 1, 2
    // and 4 held it gives 3; once 3 is held, the search passes 3 and 4 and gives 5.
    vsy_IntHashEmptyKey(t, &key);
    EXPECT_EQ(key, 1);
    vsy_IntHashInsert(t, 1, 10);
    vsy_IntHashInsert(t, 2, 20);
    vsy_IntHashInsert(t, 4, 40);
    vsy_IntHashEmptyKey(t, &key);
    EXPECT_EQ(key, 3);
    EXPECT_EQ(t->keycounter, 3);
    vsy_IntHashInsert(t, 3, 30);
    vsy_IntHashEmptyKey(t, &key);
    EXPECT_EQ(key, 5);
    // The counter survives Def and Clear.
    vsy_IntHashDef(t, 0);
    EXPECT_EQ(t->keycounter, 5);
    // Past INT_MAX the search goes on from 1.
    t->keycounter = INT_MAX;
    // With INT_MAX and 1 held, the search starting at INT_MAX moves to 1 and gives 2.
    vsy_IntHashInsert(t, INT_MAX, 1);
    vsy_IntHashInsert(t, 1, 1);
    vsy_IntHashEmptyKey(t, &key);
    EXPECT_EQ(key, 2);

    char name[81];
    std::memset(name, 'x', sizeof name);
    // An unset name reads back as empty, overwriting the buffer.
    vsy_IntHashGetName(t, name);
    EXPECT_STREQ(name, "");
    vsy_IntHashSetName(t, "element map");
    vsy_IntHashGetName(t, name);
    EXPECT_STREQ(name, "element map");
    const std::string longName(100, 'n');
    // Names keep 80 characters, so the 81-byte buffer fits the longest with its terminator; Def
    // leaves the name alone.
    vsy_IntHashSetName(t, longName.c_str());
    vsy_IntHashGetName(t, name);
    EXPECT_EQ(std::string(name), longName.substr(0, 80));
    vsy_IntHashDef(t, 0);
    vsy_IntHashGetName(t, name);
    EXPECT_EQ(std::string(name).size(), 80u);
    vsy_IntHashEnd(t);
}

TEST_F(KitIntHashTest, OrderedIterations)
{
    vsy_IntHash* t = vsy_IntHashBegin();
    vsy_IntHashInitIterOrder(t);
    EXPECT_TRUE(Drain(t).empty());
    vsy_IntHashInsert(t, 5, 50);
    vsy_IntHashInsert(t, -2, 20);
    vsy_IntHashInsert(t, 9, 90);
    vsy_IntHashInitIterOrder(t);
    // Negative keys sort first; ordkeys is released when the ordered walk ends.
    EXPECT_EQ(Drain(t), (std::vector<std::pair<int, int>>{{-2, 20}, {5, 50}, {9, 90}}));
    EXPECT_EQ(t->ordkeys, nullptr);
    // An abandoned ordered iteration: InitIter gives slot order.
    vsy_IntHashInitIterOrder(t);
    int key = 0;
    int value = 0;
    vsy_IntHashNextIter(t, &key, &value);
    vsy_IntHashInitIter(t);
    const auto slotted = Drain(t);
    ASSERT_EQ(slotted.size(), 3u);
    for (std::size_t i = 1; i < slotted.size(); ++i)
        EXPECT_LT(SlotOfKey(t, slotted[i - 1].first), SlotOfKey(t, slotted[i].first));
    vsy_IntHashEnd(t);

    vsy_HashTable* h = vsy_HashTableBegin();
    vsy_HashTableInsert(h, 7, Obj(7));
    vsy_HashTableInsert(h, -3, Obj(3));
    vsy_HashTableInsert(h, 0, Obj(0));
    int n = 0;
    EXPECT_EQ(vsy_HashTableCount(h, &n), 3);
    vsy_HashTableInitIterOrder(h);
    // Key 0 comes first, ahead of -3, then the other keys ascending.
    EXPECT_EQ(Drain(h, true), (std::vector<std::pair<int, void*>>{{0, Obj(0)}, {-3, Obj(3)}, {7, Obj(7)}}));
    vsy_HashTableInitIter(h);
    EXPECT_EQ(Drain(h, true).front(), (std::pair<int, void*>{0, Obj(0)}));
    // After 7 is removed, -3 and 0 remain and MaxKey gives 0.
    vsy_HashTableMaxKey(h, &n);
    EXPECT_EQ(n, 7);
    vsy_HashTableRemove(h, 7);
    vsy_HashTableMaxKey(h, &n);
    EXPECT_EQ(n, 0);
    // Only the key-0 entry: an ordered iteration gives it and ends.
    vsy_HashTableRemove(h, -3);
    vsy_HashTableInitIterOrder(h);
    EXPECT_EQ(Drain(h, true), (std::vector<std::pair<int, void*>>{{0, Obj(0)}}));
    vsy_HashTableEnd(h);
}

std::vector<void*> g_values;
void Collect(void* value)
{
    g_values.push_back(value);
}

TEST_F(KitIntHashTest, HashTableKeyZeroAndDeletedSlots)
{
    vsy_HashTable* h = vsy_HashTableBegin();
    void* v = Obj(1);
    vsy_HashTableLookup(h, 0, &v);
    EXPECT_EQ(v, nullptr);
    vsy_HashTableRemove(h, 0); // defines the table, changes nothing else
    EXPECT_EQ(h->size, 11);
    EXPECT_EQ(h->count, 0);
    vsy_HashTableInsert(h, 0, Obj(100));
    vsy_HashTableInsert(h, 0, Obj(101));
    EXPECT_EQ(h->count, 1);
    vsy_HashTableLookup(h, 0, &v);
    EXPECT_EQ(v, Obj(101));
    vsy_HashTableRemove(h, 0);
    vsy_HashTableRemove(h, 0);
    EXPECT_EQ(h->count, 0);
    vsy_HashTableLookup(h, 0, &v);
    EXPECT_EQ(v, nullptr);

    // Three keys on one probe path; removing the first keeps the others found, and a new
    // key on the path takes the deleted slot.
    std::vector<int> same;
    // Four positive keys starting at slot 3, so the first three fill slots 3, 4 and 5.
    for (int k = 1; same.size() < 4; ++k)
        if (StartOf(k, 11) == 3)
            same.push_back(k);
    for (int i = 0; i < 3; ++i)
        vsy_HashTableInsert(h, same[i], Obj(same[i]));
    EXPECT_EQ(SlotOfKey(h, same[0]), 3);
    // Slot 3 is marked deleted rather than emptied, so walks for same[1] and same[2] still pass
    // it.
    vsy_HashTableRemove(h, same[0]);
    EXPECT_EQ(h->count, 2);
    EXPECT_EQ(h->deleted, 1);
    vsy_HashTableLookup(h, same[0], &v);
    EXPECT_EQ(v, nullptr);
    vsy_HashTableLookup(h, same[2], &v);
    EXPECT_EQ(v, Obj(same[2]));
    vsy_HashTableInsert(h, same[2], Obj(1)); // held further on: replaced there
    EXPECT_EQ(SlotOfKey(h, same[2]), 5);
    // The new key meets deleted slot 3 first, finds no match further on and reuses it, bringing
    // deleted back to 0.
    vsy_HashTableInsert(h, same[3], Obj(same[3]));
    EXPECT_EQ(SlotOfKey(h, same[3]), 3);
    EXPECT_EQ(h->deleted, 0);

    // ForEach: the key-0 value first (even null), then non-null slot values.
    vsy_HashTableInsert(h, 0, nullptr);
    vsy_HashTableInsert(h, 9, nullptr);
    g_values.clear();
    vsy_HashTableForEach(h, Collect);
    // Key 0's null counts, key 9's null is skipped, leaving the three same[] values after it.
    ASSERT_EQ(g_values.size(), 4u);
    EXPECT_EQ(g_values[0], nullptr);
    vsy_HashTableClear(h);
    EXPECT_EQ(h->count, 0);
    // Clear forgets key 0 as well.
    EXPECT_EQ(h->zeroflag, 0);
    vsy_HashTableEnd(h);
}

TEST_F(KitIntHashTest, HashTableGrowthAndReports)
{
    vsy_HashTable* h = vsy_HashTableBegin();
    // The request of 2 is raised to 5, giving 11.
    vsy_HashTableDef(h, 2);
    EXPECT_EQ(h->size, 11);
    // Key 0 counts towards the threshold.
    vsy_HashTableInsert(h, 0, Obj(0));
    for (int k = 1; k <= 4; ++k)
        vsy_HashTableInsert(h, k, Obj(k));
    EXPECT_EQ(h->size, 11);
    vsy_HashTableInsert(h, 5, Obj(5));
    EXPECT_EQ(h->size, 17);
    for (int k = 0; k <= 5; ++k) {
        void* v = nullptr;
        vsy_HashTableLookup(h, k, &v);
        EXPECT_EQ(v, Obj(k));
    }
    failAllocation(1);
    // Growth from 17 is tried during these inserts and fails; the table keeps working and a later
    // insert grows it to 25.
    for (int k = 6; k <= 9; ++k)
        vsy_HashTableInsert(h, k, Obj(k));
    expectReport("vsy_HashTable_Expand", SYS_ERROR_MEMORY, "");
    EXPECT_EQ(h->size, 25);
    failAllocation(1);
    // A failed Def leaves no table and no entries; the report names the raised request, 5.
    vsy_HashTableDef(h, 1);
    expectReport("vsy_HashTableDef", SYS_ERROR_MEMORY, "nument= 5");
    EXPECT_EQ(h->slots, nullptr);
    EXPECT_EQ(h->count, 0);
    // A request of INT_MAX is reported as a memory failure with no failure armed.
    vsy_HashTableDef(h, INT_MAX);
    expectReport("vsy_HashTableDef", SYS_ERROR_MEMORY, "nument= 2147483647");
    vsy_HashTableEnd(h);

    failAllocation(1);
    // Each Begin returns null when its record allocation fails and reports its type name.
    EXPECT_EQ(vsy_HashTableBegin(), nullptr);
    expectReport("HashTable", SYS_ERROR_MEMORY, "Creation Failure");
    failAllocation(1);
    EXPECT_EQ(vsy_IntHashBegin(), nullptr);
    expectReport("IntHash", SYS_ERROR_MEMORY, "Creation Failure");
    failAllocation(1);
    EXPECT_EQ(vsy_IntVHashBegin(), nullptr);
    expectReport("IntVHash", SYS_ERROR_MEMORY, "Creation Failure");
    failAllocation(1);
    EXPECT_EQ(vsy_VHashTableBegin(), nullptr);
    expectReport("VHashTable", SYS_ERROR_MEMORY, "Creation Failure");
}

TEST_F(KitIntHashTest, AgreeWithStandardMapsUnderRandomEdits)
{
    std::mt19937 rng(5);
    vsy_IntHash* ih = vsy_IntHashBegin();
    vsy_HashTable* h = vsy_HashTableBegin();
    std::unordered_map<int, int> intModel;
    std::unordered_map<int, void*> model;
    for (int step = 1; step <= 60000; ++step) {
        // Keys from a small range (collisions, key 0) and from the whole int range.
        const int key = rng() % 4 ? static_cast<int>(rng() % 2001) - 1000 : static_cast<int>(rng());
        const int op = static_cast<int>(rng() % 10);
        // Four in ten steps insert into both tables, three in ten remove from HashTable and its
        // model only, the rest look up in both.
        if (op < 4) {
            vsy_IntHashInsert(ih, key, step);
            intModel[key] = step;
            vsy_HashTableInsert(h, key, Obj(step));
            model[key] = Obj(step);
        } else if (op < 7) {
            vsy_HashTableRemove(h, key);
            model.erase(key);
        } else {
            int iv = 0;
            vsy_IntHashLookup(ih, key, &iv);
            auto it = intModel.find(key);
            ASSERT_EQ(iv, it == intModel.end() ? 0 : it->second);
            void* v = nullptr;
            vsy_HashTableLookup(h, key, &v);
            auto jt = model.find(key);
            ASSERT_EQ(v, jt == model.end() ? nullptr : jt->second);
        }
        ASSERT_EQ(h->count, static_cast<int>(model.size()));
        // Key 0 takes no slot, so zeroflag is subtracted before comparing slot use with the load
        // bound.
        ASSERT_LE(h->count - h->zeroflag + h->deleted, h->size * 3 / 4 + 1);
        if (step % 5000 == 0) {
            ASSERT_EQ(ih->count, static_cast<int>(intModel.size()));
            vsy_IntHashInitIterOrder(ih);
            const std::map<int, int> sortedInt(intModel.begin(), intModel.end());
            ASSERT_EQ(Drain(ih), (std::vector<std::pair<int, int>>(sortedInt.begin(), sortedInt.end())));
            vsy_HashTableInitIterOrder(h);
            std::vector<std::pair<int, void*>> expected;
            // HashTable order: key 0 first, then the other keys ascending.
            if (model.count(0))
                expected.emplace_back(0, model[0]);
            const std::map<int, void*> sorted(model.begin(), model.end());
            for (const auto& e : sorted)
                if (e.first != 0)
                    expected.push_back(e);
            ASSERT_EQ(Drain(h, model.count(0) > 0), expected);
        }
    }
    expectNoReport();
    vsy_IntHashEnd(ih);
    vsy_HashTableEnd(h);
}

TEST_F(KitIntHashTest, IntVHashZeroKeyAndProbing)
{
    vsy_IntVHash* t = vsy_IntVHashBegin();
    const int zero[2] = {0, 0};
    int v = 9;
    vsy_IntVHashLookup(t, zero, &v);
    EXPECT_EQ(v, 0);
    // Def(2, 0) sets key length 2 and 11 slots.
    vsy_IntVHashDef(t, 2, 0);
    EXPECT_EQ(t->size, 11);
    vsy_IntVHashLookup(t, zero, &v);
    EXPECT_EQ(v, 0);
    vsy_IntVHashInsert(t, zero, 77);
    vsy_IntVHashLookup(t, zero, &v);
    EXPECT_EQ(v, 77);
    EXPECT_EQ(t->count, 1);

    // Keys sharing a start: an entry whose value is 0 still passes the walk on.
    std::vector<std::array<int, 2>> same;
    for (int a = 1; same.size() < 3; ++a)
        if (VectorStartOf({a, -a}, 11) == 4)
            same.push_back({a, -a});
    // All three start at slot 4; the first stores 0, yet the others are still placed past it, so a
    // slot's use does not depend on its value.
    vsy_IntVHashInsert(t, same[0].data(), 0);
    vsy_IntVHashInsert(t, same[1].data(), 21);
    vsy_IntVHashInsert(t, same[2].data(), 22);
    // Each slot is keylen + 1 ints, value first then key: slots[4 * 3 + 1] is slot 4's first key
    // int and slots[5 * 3] is slot 5's value.
    EXPECT_EQ(t->slots[4 * 3 + 1], same[0][0]);
    EXPECT_EQ(t->slots[5 * 3], 21);
    vsy_IntVHashLookup(t, same[2].data(), &v);
    EXPECT_EQ(v, 22);
    vsy_IntVHashLookup(t, same[0].data(), &v);
    EXPECT_EQ(v, 0);
    // The zero key plus three slot entries.
    EXPECT_EQ(t->count, 4);

    // Iteration: the zero key first, then the slots.
    vsy_IntVHashInitIter(t);
    int key[2] = {5, 5};
    vsy_IntVHashNextIter(t, key, &v);
    EXPECT_EQ(key[0], 0);
    EXPECT_EQ(v, 77);
    int given = 0;
    for (;;) {
        vsy_IntVHashNextIter(t, key, &v);
        if (key[0] == 0 && key[1] == 0)
            break;
        ++given;
    }
    EXPECT_EQ(given, 3);
    EXPECT_EQ(v, 0);

    // A key wrapping past the last slot goes on at slot 1, never slot 0.
    vsy_IntVHashClear(t);
    EXPECT_EQ(t->count, 0);
    std::vector<std::array<int, 2>> last;
    // Tries a = 1, 2, ... for two keys {a, 3} starting at slot 10.
    for (int a = 1; last.size() < 2; ++a)
        if (VectorStartOf({a, 3}, 11) == 10)
            last.push_back({a, 3});
    vsy_IntVHashInsert(t, last[0].data(), 1);
    vsy_IntVHashInsert(t, last[1].data(), 2);
    EXPECT_EQ(t->slots[10 * 3 + 1], last[0][0]);
    EXPECT_EQ(t->slots[1 * 3 + 1], last[1][0]);
    vsy_IntVHashEnd(t);

    // Without Def: key length 1; growth 11 -> 17.
    t = vsy_IntVHashBegin();
    for (int k = 1; k <= 6; ++k)
        vsy_IntVHashInsert(t, &k, k * 10);
    EXPECT_EQ(t->keylen, 1);
    EXPECT_EQ(t->size, 17);
    for (int k = 1; k <= 6; ++k) {
        vsy_IntVHashLookup(t, &k, &v);
        EXPECT_EQ(v, k * 10);
    }
    expectNoReport();
    vsy_IntVHashEnd(t);
}

TEST_F(KitIntHashTest, VectorHashFollowsTheByteRule)
{
    // Slot of a single entry in an empty table of 11 (VHashTable) / 11 (IntVHash).
    const std::vector<std::vector<int>> keys = {{1, 2}, {-1, 7}, {0x7F00FF80, -5, 3}, {256, 0}, {0, 1, 0}};
    for (const auto& key : keys) {
        vsy_VHashTable* t = vsy_VHashTableBegin();
        // A table is defined per key length; its one entry is found by scanning for the single
        // non-null value.
        vsy_VHashTableDef(t, static_cast<int>(key.size()), 0);
        vsy_VHashTableInsert(t, key.data(), Obj(1));
        int found = -1;
        for (int s = 0; s < t->size; ++s)
            if (t->slots[s].value)
                found = s;
        EXPECT_EQ(found, VectorStartOf(key, 11)) << key[0];
        vsy_VHashTableEnd(t);
    }
    EXPECT_EQ(VectorStartOf({1, 2}, 11), 8);
}

TEST_F(KitIntHashTest, VHashTableDefInsertRemove)
{
    vsy_VHashTable* t = vsy_VHashTableBegin();
    const int key[3] = {5, 6, 7};
    vsy_VHashTableInsert(t, key, Obj(1));
    // Without Def VHashTable has no key length: Def reports size= 0 and the insert fails as
    // SYS_ERROR_SEVERE, showing the first key int.
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[0].name, "vsy_VHashTableDef");
    EXPECT_EQ(reports()[0].code, SYS_ERROR_VALUE);
    EXPECT_EQ(reports()[0].detail, "size= 0");
    EXPECT_EQ(reports()[1].name, "vsy_VHashTableInsert");
    EXPECT_EQ(reports()[1].code, SYS_ERROR_SEVERE);
    EXPECT_EQ(reports()[1].detail, "Slot search, key= [5...]");
    clearReports();

    vsy_VHashTableDef(t, 3, 0);
    EXPECT_EQ(t->size, 11);
    vsy_VHashTableInsert(t, key, Obj(1));
    // Changing the key length while entries are held is refused and the table is kept.
    vsy_VHashTableDef(t, 4, 100);
    expectReport("vsy_VHashTableDef", SYS_ERROR_VALUE, "size= 4");
    EXPECT_EQ(t->size, 11);
    EXPECT_EQ(t->count, 1);
    // A null value is refused and the old value kept.
    vsy_VHashTableInsert(t, key, nullptr);
    expectReport("vsy_VHashTableInsert", SYS_ERROR_VALUE, "Null value, key= [5...]");
    void* v = nullptr;
    vsy_VHashTableLookup(t, key, &v);
    EXPECT_EQ(v, Obj(1));

    // Def with length 2 empties the table; the walk ends at once with a zero key and null.
    vsy_VHashTableDef(t, 2, 0);
    int out[2] = {9, 9};
    vsy_VHashTableInitIter(t);
    vsy_VHashTableNextIter(t, out, &v);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(v, nullptr);

    std::vector<int> sizes = {t->size};
    for (int a = 1; a <= 30; ++a) {
        const int k[2] = {a, a * 3};
        vsy_VHashTableInsert(t, k, Obj(a));
        if (sizes.back() != t->size)
            sizes.push_back(t->size);
    }
    EXPECT_EQ(sizes, (std::vector<int>{11, 23, 47, 139}));
    const int k7[2] = {7, 21};
    // Removing an absent key again changes nothing.
    vsy_VHashTableRemove(t, k7);
    vsy_VHashTableRemove(t, k7);
    EXPECT_EQ(t->count, 29);
    vsy_VHashTableLookup(t, k7, &v);
    EXPECT_EQ(v, nullptr);
    g_values.clear();
    vsy_VHashTableForEach(t, Collect);
    EXPECT_EQ(g_values.size(), 29u);
    vsy_VHashTableInitIter(t);
    int given = 0;
    // Every key was {a, 3a} with value Obj(a), so each pair checks key and value together.
    for (vsy_VHashTableNextIter(t, out, &v); v; vsy_VHashTableNextIter(t, out, &v)) {
        EXPECT_EQ(out[1], out[0] * 3);
        EXPECT_EQ(v, Obj(out[0]));
        ++given;
    }
    EXPECT_EQ(given, 29);
    vsy_VHashTableClear(t);
    EXPECT_EQ(t->count, 0);
    expectNoReport();
    vsy_VHashTableEnd(t);
}

TEST_F(KitIntHashTest, VectorTablesAgreeWithAMapUnderRandomEdits)
{
    std::mt19937 rng(3);
    vsy_IntVHash* iv = vsy_IntVHashBegin();
    vsy_IntVHashDef(iv, 3, 0);
    vsy_VHashTable* vt = vsy_VHashTableBegin();
    vsy_VHashTableDef(vt, 3, 0);
    std::map<std::array<int, 3>, int> intModel;
    std::map<std::array<int, 3>, void*> model;
    for (int step = 1; step <= 40000; ++step) {
        std::array<int, 3> key;
        for (int& k : key)
            k = rng() % 3 ? static_cast<int>(rng() % 7) - 3 : static_cast<int>(rng());
        const int op = static_cast<int>(rng() % 10);
        if (op < 4) {
            vsy_IntVHashInsert(iv, key.data(), step);
            intModel[key] = step;
            vsy_VHashTableInsert(vt, key.data(), Obj(step));
            model[key] = Obj(step);
        } else if (op < 6) {
            vsy_VHashTableRemove(vt, key.data());
            model.erase(key);
        } else {
            int v = 0;
            vsy_IntVHashLookup(iv, key.data(), &v);
            auto it = intModel.find(key);
            ASSERT_EQ(v, it == intModel.end() ? 0 : it->second);
            void* p = nullptr;
            vsy_VHashTableLookup(vt, key.data(), &p);
            auto jt = model.find(key);
            ASSERT_EQ(p, jt == model.end() ? nullptr : jt->second);
        }
        ASSERT_EQ(vt->count, static_cast<int>(model.size()));
        ASSERT_LE(vt->count + vt->deleted, vt->size * 3 / 4 + 1);
        if (step % 5000 == 0) {
            ASSERT_EQ(iv->count, static_cast<int>(intModel.size()));
            std::map<std::array<int, 3>, int> seen;
            vsy_IntVHashInitIter(iv);
            for (std::size_t i = 0; i < intModel.size(); ++i) {
                std::array<int, 3> k;
                int v = 0;
                vsy_IntVHashNextIter(iv, k.data(), &v);
                seen[k] = v;
            }
            ASSERT_EQ(seen, intModel);
            std::map<std::array<int, 3>, void*> seenP;
            vsy_VHashTableInitIter(vt);
            std::array<int, 3> k;
            void* p = nullptr;
            // The VHashTable walk ends on a null value, which no stored entry holds.
            for (vsy_VHashTableNextIter(vt, k.data(), &p); p; vsy_VHashTableNextIter(vt, k.data(), &p))
                seenP[k] = p;
            ASSERT_EQ(seenP, model);
        }
    }
    expectNoReport();
    vsy_IntVHashEnd(iv);
    vsy_VHashTableEnd(vt);
}

TEST_F(KitIntHashTest, FailedAllocationsLeakNothing)
{
    EXPECT_TRUE(forEachAllocationFailure([] {
        vsy_IntHash* ih = vsy_IntHashBegin();
        vsy_HashTable* h = vsy_HashTableBegin();
        vsy_IntVHash* iv = vsy_IntVHashBegin();
        vsy_VHashTable* vt = vsy_VHashTableBegin();
        // Only tables whose Begin succeeded are used; every End is then called, with null when
        // Begin failed.
        if (vt)
            vsy_VHashTableDef(vt, 2, 0);
        for (int k = 1; k <= 60; ++k) {
            const int key[2] = {k, -k};
            if (ih)
                vsy_IntHashInsert(ih, k, k);
            if (h)
                vsy_HashTableInsert(h, k, Obj(k));
            if (iv)
                vsy_IntVHashInsert(iv, key, k);
            if (vt)
                vsy_VHashTableInsert(vt, key, Obj(k));
        }
        if (ih) {
            vsy_IntHashSetName(ih, "ids");
            vsy_IntHashInitIterOrder(ih);
            // Whichever allocation failed, the ordered walk gives as many entries as count holds.
            EXPECT_EQ(Drain(ih).size(), static_cast<std::size_t>(ih->count));
        }
        vsy_IntHashEnd(ih);
        vsy_HashTableEnd(h);
        vsy_IntVHashEnd(iv);
        vsy_VHashTableEnd(vt);
    }));
    clearReports();
}

} // namespace

} // namespace int_hash_test
