/*
 * Checks the process-wide reader settings and how pushReaderSettings hands them to a reader
 * according to its class. The tests cover the defaults, the mapping of element-type filter codes
 * to bits, the kit options that reach VDM-backed readers, and the options of the Marc, PTC and
 * OpenFOAM readers. The small subclasses add only CreateInstance (and, for the kit reader, a file
 * test), so the real reader classes can be built on the stack.
 */
#include "MorImportCae/DataSourceCae.h"
#include "MorImportCae/ReaderSettings.h"
#include "MorImportCae/Readers/Vdm/MarcReader.h"
#include "MorImportCae/Readers/OpenFoam/OpenFoamReader.h"
#include "MorImportCae/Readers/Ptc/PtcReader.h"
#include "MorImportCae/Readers/Vdm/VdmReader.h"
#include "MorImportCae/tests/ImportTestSupport.h"

#include <gtest/gtest.h>

namespace reader_settings_test {

using mor::imp::cae::ReaderSettings;
using mor::imp::cae::elementTypeFilterFlag;
using mor::imp::cae::pushReaderSettings;

namespace {

class TestKitReader : public VdmReader
{
public:
    WqFEMReader* CreateInstance() override { return new TestKitReader; }
    // Claims no file, so this reader exists only to receive settings.
    bool isInterfaceFile(const std::wstring&) override { return false; }
};
class TestMarcReader : public MarcReader
{
public:
    WqFEMReader* CreateInstance() override { return new TestMarcReader; }
};
class TestPtcReader : public PtcReader
{
public:
    WqFEMReader* CreateInstance() override { return new TestPtcReader; }
};
class TestFoamReader : public OpenFoamReader
{
public:
    WqFEMReader* CreateInstance() override { return new TestFoamReader; }
};

TEST(ReaderSettings, Defaults)
{
    ReaderSettings s;
    EXPECT_FALSE(s.marc().addNodalStress);
    EXPECT_FALSE(s.ptc().createMissingTets);
    EXPECT_TRUE(s.openFoam().readPolyhedra);
    EXPECT_TRUE(s.openFoam().addNodeResults);
    EXPECT_TRUE(s.elementTypeFilter().empty());
    EXPECT_FALSE(s.uniqueResultNames());
    EXPECT_FALSE(s.kitSwitchB());
    // The two kit switches differ in their defaults: A starts on and B starts off.
    EXPECT_TRUE(s.kitSwitchA());
}

TEST(ReaderSettings, ProcessWideInstanceIsOne)
{
    // Two calls give the same address, so every caller changes one shared object.
    EXPECT_EQ(&mor::imp::cae::DataSourceCae::readerSettings(), &mor::imp::cae::DataSourceCae::readerSettings());
}

TEST(ReaderSettings, ElementTypeFilterBits)
{
    const struct
    {
        int code;
        unsigned int bit;
    } rows[] = {{0, 0x1},    {1, 0x2},    {2, 0x4},     {3, 0x10},    {4, 0x20},   {5, 0x40},
                {6, 0x80},   {7, 0x100},  {8, 0x200},   {9, 0x400},   {10, 0x800}, {11, 0x1000},
                {12, 0x2000}, {13, 0x4000}, {14, 0x8000}, {-1, 0x8000}, {1000, 0x8000}};
    // Codes 0 to 2 take bits 0x1 to 0x4; code 3 jumps to 0x10 and the bits go on doubling from
    // there. Code 14, any negative code and any code past 14 all map to 0x8000.
    for (const auto& row : rows)
        EXPECT_EQ(elementTypeFilterFlag(row.code), row.bit) << row.code;
}

TEST(ReaderSettings, KitReaderGetsFilterNamesAndSwitches)
{
    ReaderSettings s;
    s.setElementTypeFilter({3, 12, 14});
    s.setUniqueResultNames(true);
    s.setKitSwitchA(false);
    s.setKitSwitchB(true);
    TestKitReader reader;
    // The bit 0x1 is missing from the expected mask below, which shows that a push replaces the
    // reader's filter rather than adding to it.
    reader.addElementTypeFilter(0x1);  // cleared before the settings' bits are added
    pushReaderSettings(s, &reader);
    // Codes 3, 12 and 14 give 0x10, 0x2000 and 0x8000, ORed into one mask.
    EXPECT_EQ(reader.elementTypeFilter(), 0x10u | 0x2000u | 0x8000u);
    EXPECT_TRUE(reader.uniqueResultNames());
    // Switch B set to true shows up as useDefinedStatus, and switch A set to false shows up as
    // transformToGlobal being false.
    EXPECT_TRUE(reader.useDefinedStatus());
    EXPECT_FALSE(reader.transformToGlobal());
}

TEST(ReaderSettings, ReaderSpecificOptionsByClass)
{
    ReaderSettings s;
    s.setMarc({true});
    s.setPtc({true});
    s.setOpenFoam({false, false});
    s.setUniqueResultNames(true);

    TestMarcReader marc;
    pushReaderSettings(s, &marc);
    EXPECT_TRUE(marc.addNodalStress());
    // The shared unique-names option reaches Marc readers too, not only kit-backed ones.
    EXPECT_TRUE(marc.uniqueResultNames());

    // A PTC reader is kit-backed: it gets its own option and the kit options.
    TestPtcReader ptc;
    pushReaderSettings(s, &ptc);
    EXPECT_TRUE(ptc.createMissingTets());
    EXPECT_TRUE(ptc.uniqueResultNames());

    TestFoamReader foam;
    pushReaderSettings(s, &foam);
    EXPECT_FALSE(foam.keepBoundaryFaces());
    EXPECT_FALSE(foam.addNodeResults());
    EXPECT_TRUE(foam.uniqueResultNames());
}

TEST(ReaderSettings, NativeReaderAndNullReceiveNothing)
{
    ReaderSettings s;
    s.setUniqueResultNames(true);
    importtest::SuffixReader native(L".stl");
    // A reader of no known class receives nothing, and a null reader is accepted; the test only
    // checks that neither call crashes.
    pushReaderSettings(s, &native);  // nothing to receive, nothing breaks
    pushReaderSettings(s, nullptr);
    SUCCEED();
}

} // namespace

} // namespace reader_settings_test
