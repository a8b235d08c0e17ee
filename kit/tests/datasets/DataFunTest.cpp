/*
 * Tests vdm_DataFun, a table of function slots tied to an owner object, through which callers
 * reach a format library. Set installs a function only into slots whose type matches it, and
 * SetNoop fills a slot with a do-nothing default of that type. Each vdm_DataFun call forwards to
 * its slot with the owner, and reports an operation error when the slot is empty. Error prefers
 * the owner's answer from slot 14 over the table's own flag. Owner and its helpers count calls,
 * and KitTestLib drives open, inquiry, reading and closing end to end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/tests/KitTestLibrary.h"
#include "kit/tests/KitTestSupport.h"

namespace data_fun_test {

namespace {

class KitDataFunTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        df = vdm_DataFunBegin();
        ASSERT_NE(df, nullptr);
    }
    void TearDown() override
    {
        vdm_DataFunEnd(df);
        KitTest::TearDown();
    }
    vdm_DataFun* df = nullptr;
};

// ierr is what vsy_ObjectError reads and clears for an Owner, as ErrorPrefersTheOwnersCode shows;
// the two counters record slot calls.
struct Owner
{
    int ierr = 0;
    int closed = 0;
    int errorCalls = 0;
};

// Always answers 6, counting each call.
int ErrorSix(void* owner)
{
    ++static_cast<Owner*>(owner)->errorCalls;
    return 6;
}

int ErrorOfOwner(void* owner)
{
    ++static_cast<Owner*>(owner)->errorCalls;
    return vsy_ObjectError(owner);
}

void CloseOwner(void* owner)
{
    ++static_cast<Owner*>(owner)->closed;
}

// A do-nothing function of the (void*, int) slot type, used to fill slots of that type.
void SetOptionsOwner(void*, int) {}

TEST_F(KitDataFunTest, SlotsOutsideTheTableAndFunctionsOfAnotherTypeAreRefused)
{
    vdm_DataFunSet(df, VDM_DATAFUN_CLOSE, CloseOwner);
    // Slots 0, 34 and -1 are outside the table; both a function and null are refused there.
    for (int slot : {0, 34, -1}) {
        vdm_DataFunSet(df, slot, CloseOwner);
        expectReport("vdm_DataFunSet", SYS_ERROR_ENUM, ("type= " + std::to_string(slot)).c_str());
        vdm_DataFunSet(df, slot, nullptr);
        expectReport("vdm_DataFunSet", SYS_ERROR_ENUM, ("type= " + std::to_string(slot)).c_str());
    }
    // A function is installed only in a slot of its own type.
    vdm_DataFunSet(df, VDM_DATAFUN_OPEN, CloseOwner);
    expectReport("vdm_DataFunSet", SYS_ERROR_VALUE, "slot= 3");
    vdm_DataFunSet(df, VDM_DATAFUN_CLOSE, SetOptionsOwner);
    expectReport("vdm_DataFunSet", SYS_ERROR_VALUE, "slot= 4");
    // Slot 12 has no default of its own, so SetNoop is refused there.
    vdm_DataFunSetNoop(df, 12);
    expectReport("vdm_DataFunSet", SYS_ERROR_VALUE, "slot= 12");
    // Functions of one type go into every slot of that type.
    vdm_DataFunSet(df, VDM_DATAFUN_UPDATE, CloseOwner);
    vdm_DataFunSet(df, VDM_DATAFUN_CLOSEGROUP, CloseOwner);
    vdm_DataFunSet(df, VDM_DATAFUN_SETSTATUS, SetOptionsOwner);
    expectNoReport();
    for (int slot = 0; slot < VDM_DATAFUN_SLOTS; ++slot)
        EXPECT_EQ(vdm_DataFunIsSet(df, slot), slot == 4 || slot == 10 || slot == 32 || slot == 11) << slot;
}

TEST_F(KitDataFunTest, ErrorPrefersTheOwnersCode)
{
    Owner owner;
    vdm_DataFunSetObj(df, &owner);
    void* got = nullptr;
    vdm_DataFunGetObj(df, &got);
    EXPECT_EQ(got, &owner);

    // Slot 14 answering 6: 6, the interface object's own flag untouched.
    vdm_DataFunSet(df, VDM_DATAFUN_ERROR, ErrorSix);
    // The table's own flag is set by hand to watch whether Error reads or clears it.
    df->ierr = SYS_ERROR_ENUM;
    EXPECT_EQ(vdm_DataFunError(df), 6);
    EXPECT_EQ(df->ierr, SYS_ERROR_ENUM);

    // Slot 14 answering 0: the own flag, cleared on reading.
    vdm_DataFunSet(df, VDM_DATAFUN_ERROR, ErrorOfOwner);
    // The owner answers 0, so the table's flag is returned and cleared, and the next call gives 0.
    EXPECT_EQ(vdm_DataFunError(df), SYS_ERROR_ENUM);
    EXPECT_EQ(vdm_DataFunError(df), 0);
    owner.ierr = SYS_ERROR_FILE;
    df->ierr = SYS_ERROR_ENUM;
    // The owner's code wins and vsy_ObjectError clears it, while the table's flag waits for the
    // next call. That makes 5 calls in all: 1 to ErrorSix and 4 to ErrorOfOwner.
    EXPECT_EQ(vdm_DataFunError(df), SYS_ERROR_FILE);
    EXPECT_EQ(owner.ierr, 0);
    EXPECT_EQ(vdm_DataFunError(df), SYS_ERROR_ENUM);
    EXPECT_EQ(owner.errorCalls, 5);

    // Without slot 14 only the own flag counts.
    vdm_DataFunSet(df, VDM_DATAFUN_ERROR, nullptr);
    owner.ierr = SYS_ERROR_FILE;
    // The table's flag was already read, so the owner's FILE code is not consulted.
    EXPECT_EQ(vdm_DataFunError(df), 0);
    expectNoReport();
}

TEST_F(KitDataFunTest, ClearKeepsTheOwnerAndEmptiesEverySlot)
{
    KitTestLib* lib = KitTestLibBegin();
    // KitTestLibDataFun fills the slots and makes the library the owner.
    KitTestLibDataFun(lib, df);
    EXPECT_TRUE(vdm_DataFunIsSet(df, VDM_DATAFUN_OPEN));
    // Clear empties every slot but keeps the owner pointer.
    vdm_DataFun_Clear(df);
    void* owner = nullptr;
    vdm_DataFunGetObj(df, &owner);
    EXPECT_EQ(owner, lib);
    for (int slot = 0; slot < VDM_DATAFUN_SLOTS; ++slot)
        EXPECT_FALSE(vdm_DataFunIsSet(df, slot)) << slot;
    KitTestLibEnd(lib);
}

TEST_F(KitDataFunTest, EverySlotHasANoopOfItsOwnType)
{
    Owner owner;
    vdm_DataFunSetObj(df, &owner);
    // Every slot except 12 gets its default.
    for (int slot = 1; slot < VDM_DATAFUN_SLOTS; ++slot)
        if (slot != 12)
            vdm_DataFunSetNoop(df, slot);
    int count = 7;
    char text[VDM_DATASET_NAME] = "t";
    std::int64_t length = 0;
    vdm_Library* library = nullptr;
    vis_Connect* connect = nullptr;
    vdm_DataFunSetMode(df, 1, 1);
    vdm_DataFunSetOptions(df, 0x402000);
    vdm_DataFunOpen(df, 0, "file", 1);
    vdm_DataFunDefDataset(df, "X.N", 3, 3, 1, SYS_FLOAT, &count);
    vdm_DataFunGetNumEntities(df, 1, &count);
    vdm_DataFunGetLibrary(df, &library);
    vdm_DataFunWriteDataset(df, 0, text);
    vdm_DataFunReadDataset(df, 0, text);
    vdm_DataFunUpdate(df);
    vdm_DataFunSetStatus(df, 2);
    vdm_DataFunAppend(df, "more", 1);
    vdm_DataFunWriteModel(df, nullptr);
    vdm_DataFunWriteState(df, nullptr, nullptr);
    vdm_DataFunSetParams(df, 1, 2, 3, 4);
    vdm_DataFunSetConnect(df, nullptr);
    vdm_DataFunGetObject(df, &connect);
    vdm_DataFunLibDataset(df, 3, -1);
    vdm_DataFunDefAttribute(df, 0, "A", 1, 1, &count);
    vdm_DataFunSetAttVal(df, 0, 0, text);
    vdm_DataFunGetAttValue(df, 0, 0, text);
    vdm_DataFunGetNumDatasets(df, &count);
    vdm_DataFunGetNumAttributes(df, 0, &count);
    vdm_DataFunInqDataset(df, 0, text, &length, &count, &count, &count);
    vdm_DataFunInqAttribute(df, 0, 0, text, &count, &count);
    vdm_DataFunGetInteger(df, 1, &count);
    vdm_DataFunGetString(df, 2, text);
    vdm_DataFunOpenGroup(df, "Results");
    vdm_DataFunCloseGroup(df);
    vdm_DataFunReadDatasetCols(df, 0, 1, &count, text, &length);
    // The defaults leave every output untouched (count 7, text "t") and raise no error.
    EXPECT_EQ(count, 7);
    EXPECT_STREQ(text, "t");
    EXPECT_EQ(vdm_DataFunError(df), 0);
    // The shared default of slot 30 answers no domains.
    vdm_DataFunNumDomains(df, 0, 0, &count);
    EXPECT_EQ(count, 0);
    expectNoReport();
}

TEST_F(KitDataFunTest, AnEmptySlotIsReportedWhenCalled)
{
    Owner owner;
    vdm_DataFunSetObj(df, &owner);
    vdm_DataFunSet(df, VDM_DATAFUN_ERROR, ErrorOfOwner);
    int index = -1;
    // An empty slot reports its caller and slot number, leaves the output at -1, and sets the
    // table's flag.
    vdm_DataFunDefDataset(df, "X.N", 3, 3, 1, SYS_FLOAT, &index);
    expectReport("vdm_DataFunDefDataset", SYS_ERROR_OPERATION, "Operation not installed, slot= 5");
    EXPECT_EQ(index, -1);
    EXPECT_EQ(vdm_DataFunError(df), SYS_ERROR_OPERATION);
    vdm_DataFunOpen(df, 0, "f", 1);
    expectReport("vdm_DataFunOpen", SYS_ERROR_OPERATION, "Operation not installed, slot= 3");
    vdm_DataFunSet(df, VDM_DATAFUN_CLOSE, CloseOwner);
    vdm_DataFunClose(df);
    EXPECT_EQ(owner.closed, 1);
    expectNoReport();
}

TEST_F(KitDataFunTest, AFormatLibraryThroughItsInterfaceObject)
{
    KitTestLib* lib = KitTestLibBegin();
    lib->numNodes = 4;
    lib->numElems = 1;
    // build publishes X.N with id 1020 and three states, D.N:1 to D.N:3, each with two text
    // attributes.
    lib->build = [](KitTestLib* l) {
        const float x[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
        vdm_Dataset* ds = KitTestLibPublish(l, "X.N", 3, 4, SYS_FLOAT, x);
        vdm_DatasetSetId(ds, 1020);
        for (int state = 1; state <= 3; ++state) {
            const double d[12] = {0.1 * state, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.2 * state};
            ds = KitTestLibPublish(l, ("D.N:" + std::to_string(state)).c_str(), 3, 4, SYS_DOUBLE, d);
            KitTestLibAddText(ds, "DataType", "Vector");
            KitTestLibAddText(ds, "Contents", "Displacement");
        }
    };
    KitTestLibDataFun(lib, df);
    vdm_DataFunSetMode(df, 1, 1);
    vdm_DataFunSetOptions(df, 0x402000);
    vdm_DataFunSetParams(df, 1, 5, 0, 0);
    vdm_DataFunOpen(df, 0, "plate.test", 99);
    ASSERT_EQ(vdm_DataFunError(df), 0);
    // Mode, options and params reach the library's fields, with the second param landing in
    // params[1].
    EXPECT_EQ(lib->mode1, 1);
    EXPECT_EQ(lib->options, 0x402000);
    EXPECT_EQ(lib->params[1], 5);

    int nodes = 0, elems = 0, datasets = 0, open = 0, domains = -1;
    vdm_DataFunGetNumEntities(df, 1, &nodes);
    vdm_DataFunGetNumEntities(df, 4, &elems);
    vdm_DataFunGetNumDatasets(df, &datasets);
    vdm_DataFunGetInteger(df, 1, &open);
    vdm_DataFunNumDomains(df, 0, 0, &domains);
    EXPECT_EQ(nodes, 4);
    EXPECT_EQ(elems, 1);
    // Four datasets: X.N plus the three states.
    EXPECT_EQ(datasets, 4);
    EXPECT_EQ(open, 1);
    EXPECT_EQ(domains, 0);
    char text[VDM_DATASET_NAME];
    vdm_DataFunGetString(df, 2, text);
    EXPECT_STREQ(text, "plate.test");

    // Find the last state through the library, inquire and read it.
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(df, &library);
    ASSERT_NE(library, nullptr);
    int index = -1, count = 0;
    vdm_LibrarySearch(library, "D.N:H", 1, &index, &count);
    ASSERT_EQ(count, 1);
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0, natt = 0;
    vdm_DataFunInqDataset(df, index, text, &length, &rows, &columns, &type);
    EXPECT_STREQ(text, "D.N:3");
    // The length counts values: 3 components times 4 nodes is 12.
    EXPECT_EQ(length, 12);
    EXPECT_EQ(type, SYS_DOUBLE);
    vdm_DataFunGetNumAttributes(df, index, &natt);
    EXPECT_EQ(natt, 2);
    int attlen = 0, atttype = 0;
    // Attribute index 1 is the second one added, "Contents".
    vdm_DataFunInqAttribute(df, index, 1, text, &attlen, &atttype);
    EXPECT_STREQ(text, "Contents");
    char value[VDM_ATTRIBUTE_VALUE];
    vdm_DataFunGetAttValue(df, index, 1, value);
    EXPECT_STREQ(value, "Displacement");
    std::vector<double> d(static_cast<std::size_t>(length));
    vdm_DataFunReadDataset(df, index, d.data());
    EXPECT_EQ(vdm_DataFunError(df), 0);
    // State 3 scales the first and last entries: 0.1 * 3 and 0.2 * 3.
    EXPECT_DOUBLE_EQ(d[0], 0.3);
    EXPECT_DOUBLE_EQ(d[11], 0.6);
    // connect starts non-null, so the check proves GetObject writes null.
    vis_Connect* connect = reinterpret_cast<vis_Connect*>(&d);
    vdm_DataFunGetObject(df, &connect);
    EXPECT_EQ(connect, nullptr);
    vdm_DataFunLibDataset(df, 3, -1); // back to the top library
    expectNoReport();

    // Failures of the library come back through the interface object.
    vdm_DataFunReadDataset(df, 4, d.data());
    expectReport("KitTestLibReadDataset", SYS_ERROR_VALUE, "idst= 4");
    EXPECT_EQ(vdm_DataFunError(df), SYS_ERROR_VALUE);
    EXPECT_EQ(vdm_DataFunError(df), 0);
    vdm_DataFunGetNumEntities(df, 2, &nodes);
    expectReport("KitTestLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= 2");
    EXPECT_EQ(vdm_DataFunError(df), SYS_ERROR_ENUM);
    vdm_DataFunOpen(df, 2, "plate.test", 99);
    expectReport("KitTestLibOpen", SYS_ERROR_OPERATION, "Multiple domains not supported");
    EXPECT_EQ(vdm_DataFunError(df), SYS_ERROR_OPERATION);
    vdm_DataFunWriteDataset(df, 0, d.data());
    // KitTestLib leaves slot 8 empty, so writing reports from the interface itself.
    expectReport("vdm_DataFunWriteDataset", SYS_ERROR_OPERATION, "Operation not installed, slot= 8");
    EXPECT_EQ(vdm_DataFunError(df), SYS_ERROR_OPERATION);

    vdm_DataFunClose(df);
    // After Close the library pointer is null, so a second Close is refused by the library.
    vdm_DataFunGetLibrary(df, &library);
    EXPECT_EQ(library, nullptr);
    vdm_DataFunClose(df);
    expectReport("KitTestLibClose", SYS_ERROR_OPERATION, "Library not open");
    EXPECT_EQ(vdm_DataFunError(df), SYS_ERROR_OPERATION);
    KitTestLibEnd(lib);
}

TEST_F(KitDataFunTest, CreationFailureIsReported)
{
    // Begin returns null and reports a creation failure under the class name.
    failAllocation(1);
    EXPECT_EQ(vdm_DataFunBegin(), nullptr);
    expectReport("DataFun", SYS_ERROR_MEMORY, "Creation Failure");
}

} // namespace

} // namespace data_fun_test
