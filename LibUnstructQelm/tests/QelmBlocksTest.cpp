/*
 * Round-trip tests of each block kind. A test builds blocks on a new database and writes each one
 * with WriteBlock. It then writes the table with WriteTOC, parses the folder into a second
 * database and reads the blocks back for comparison. Some tests also inspect the raw XML or check
 * which data files exist. The suite runs twice: with binary ".dat" data files and with ASCII
 * ".txt" data files. A final test closes the container and reopens it read-only.
 */
#include "QelmBlockTestSupport.h"

#include <cfloat>
#include <cmath>

namespace qelm_blocks_test {

// Round trips in both encodings of the data files.
class QelmBlockRoundTrip : public QelmDbTest, public ::testing::WithParamInterface<bool> {
protected:
    // The parameter goes to SetWriteAsciiData, so true selects ".txt" data files and false selects
    // ".dat".
    void SetUp() override
    {
        QelmDbTest::SetUp();
        NewDb(GetParam());
    }
    // Writes the table, parses the folder and loads the block of that type and id.
    template <class T>
    T* ReadBack(int type, int id)
    {
        // The table has to be written before Reparse, because the parser finds blocks only through
        // the folder's Database.xml. The checks use EXPECT rather than ASSERT, so a null block is
        // still returned and each caller asserts on it.
        EXPECT_TRUE(db->WriteTOC());
        Reparse();
        EXPECT_TRUE(parsedOk);
        T* b = static_cast<T*>(parsed->GetBlockByID(type, id));
        EXPECT_NE(b, nullptr);
        if (b) {
            EXPECT_TRUE(b->ReadBlock());
        }
        return b;
    }
};

// false runs first (binary), then true (ASCII).
INSTANTIATE_TEST_SUITE_P(Encodings, QelmBlockRoundTrip, ::testing::Values(false, true));

TEST_P(QelmBlockRoundTrip, DefaultBlocksOfEveryType)
{
    // These are the block type codes this test passes to CreateBlock. Each must give a block whose
    // GetType reports the same code, and the block must write and read back with default content.
    const int types[] = {0, 1, 2, 3, 4, 5, 8, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22};
    for (int t : types) {
        BlockRef<QelmBlock> b(QelmBlock::CreateBlock(t, db.get(), 1));
        ASSERT_NE(b.get(), nullptr) << t;
        EXPECT_EQ(b->GetType(), t);
        if (t == QELM_BLOCK_POSITION_RESULT_VALUES)  // written only with its element block
            static_cast<QelmPositionResultValuesBlock*>(b.get())->SetMapToBlockID(1);
        EXPECT_TRUE(b->WriteBlock()) << t;
    }
    // Blocks are written one by one, but the parsed database can see them only after the table is
    // written.
    ASSERT_TRUE(db->WriteTOC());
    Reparse();
    ASSERT_TRUE(parsedOk);
    for (int t : types) {
        QelmBlock* b = parsed->GetBlockByID(t, 1);
        ASSERT_NE(b, nullptr) << t;
        EXPECT_TRUE(b->ReadBlock()) << t;
        EXPECT_TRUE(b->IsDataLoaded());
    }
    // From here the checks look at the defaults of freshly created blocks after one round trip,
    // cast by the type code used above.
    auto* r = static_cast<QelmResultBlock*>(parsed->GetBlockByID(5, 1));
    EXPECT_EQ(r->GetResultType(), 1);
    EXPECT_EQ(r->GetResultMapping(), 99);
    EXPECT_EQ(r->GetBaseResultType(), 1);  // written "None", read back as scalar
    EXPECT_EQ(r->GetDefaultScaleFactor(), 1.0f);
    auto* s = static_cast<QelmSetBlock*>(parsed->GetBlockByID(11, 1));
    EXPECT_EQ(s->GetTotalNumItems(), 2147483647);  // a new set block writes the largest int
    auto* tv = static_cast<QelmTransformationResultValuesBlock*>(parsed->GetBlockByID(14, 1));
    // A new transformation block reads back with this map-to type and with 1.0 on its matrix
    // diagonal entry [2][2].
    EXPECT_EQ(tv->GetMapToBlockType(), 999999);
    EXPECT_EQ(tv->GetMatrix().GetRowPtr(2)[2], 1.0);
    auto* gi = static_cast<QelmGeometryInfoBlock*>(parsed->GetBlockByID(18, 1));
    EXPECT_EQ(gi->GetGeometryCount(), 0);
    auto* rv = static_cast<QelmResultValuesBlock*>(parsed->GetBlockByID(4, 1));
    EXPECT_EQ(rv->GetNumValues(), 0);
    auto* item = static_cast<QelmPrecomputedItemBlock*>(parsed->GetBlockByID(16, 1));
    EXPECT_EQ(item->GetItemType(), 5);
    EXPECT_EQ(item->GetNumStates(), 0);
    auto* plane = static_cast<QelmPrecomputedCuttingPlaneBlock*>(parsed->GetBlockByID(19, 1));
    EXPECT_EQ(plane->GetNormal().z, 1.0);  // a new block's normal is written
    EXPECT_EQ(plane->GetSurfaceColor(), gzn::Color3ub(255, 255, 255));
    EXPECT_EQ(Narrow(plane->GetDrawStyle()), "surface");
    auto* group = static_cast<QelmPrecomputedParticleTraceGroupBlock*>(parsed->GetBlockByID(21, 1));
    EXPECT_EQ(group->GetGroupID(), -1);
    auto* pos = static_cast<QelmPositionResultValuesBlock*>(parsed->GetBlockByID(17, 1));
    EXPECT_EQ(pos->GetDimension(), 1);
    EXPECT_EQ(pos->GetPositions().GetCount(), 0);
    EXPECT_EQ(pos->GetVectorColor(), gzn::Color3ub(255, 255, 255));
}

TEST_P(QelmBlockRoundTrip, PrecomputedItems)
{
    // part(base, ...) fills four consecutive block ids. For example, part(10, ...) gives ifs 10,
    // node 11, fringes 12 and vector 13, which is why the part read back later has
    // vectorResultBlockId 13.
    auto part = [](int base, int mapping, gzn::Color3ub color) {
        auto* p = new QelmPrecomputedPart();
        p->ifsBlockId = base;
        p->nodeBlockId = base + 1;
        p->fringesResultBlockId = base + 2;
        p->fringesResultMapping = mapping;
        p->vectorResultBlockId = base + 3;
        p->surfaceColor = color;
        return p;
    };
    // The particle-trace item has one state (id 3) with one part, and its grid node id is set only
    // to show that the grid is dropped.
    BlockRef<QelmPrecomputedItemBlock> trace(new QelmPrecomputedItemBlock(db.get(), 1));
    trace->SetItemType(QELM_PRECOMPUTED_PARTICLE_TRACE);
    trace->SetItemID(6);
    trace->SetCaseID(2);
    auto* ts = new QelmPrecomputedState();
    ts->stateId = 3;
    ts->particleTrace.positionNodeBlockId = 40;
    ts->particleTrace.vectorResultBlockId = 0;
    ts->grid.nodeBlockId = 50;  // not a cut plane: the grid is not written
    ASSERT_TRUE(ts->AddPart(part(10, 2, gzn::Color3ub(1, 2, 3))));
    ASSERT_TRUE(trace->AddState(ts));
    ASSERT_TRUE(trace->WriteBlock());

    // This state's stateId is never set. The cut item is later queried with the unrelated id 77
    // and still returns this grid.
    BlockRef<QelmPrecomputedItemBlock> cut(new QelmPrecomputedItemBlock(db.get(), 2));
    cut->SetItemType(QELM_PRECOMPUTED_CUT_PLANE);
    auto* cs = new QelmPrecomputedState();
    cs->grid.nodeBlockId = 7;
    cs->grid.numI = 4;
    cs->grid.numJ = 5;
    cs->grid.vectorResultBlockId = 9;
    cut->AddState(cs);
    ASSERT_TRUE(cut->WriteBlock());

    // Every field is set to a value different from its default, so each one shows up in the round
    // trip.
    BlockRef<QelmPrecomputedCuttingPlaneBlock> plane(new QelmPrecomputedCuttingPlaneBlock(db.get(), 1));
    plane->SetCaseID(1);
    plane->SetCuttingPlaneID(4);
    plane->SetPoint(WqVector(0.5, -1, 2));
    plane->SetNormal(WqVector(1, 0, 0));
    plane->SetMapScalarResultID(11);
    plane->SetMapVectorResultID(12);
    plane->SetGridSpacing(0.125);
    plane->SetSurfaceVisible(false);
    plane->SetSurfaceColor(gzn::Color3ub(128, 0, 255));
    plane->SetOpacity(0.25f);
    plane->SetSpecularIntensity(0.75f);
    plane->SetUseClipping(true);
    plane->SetGridLinesVisible(true);
    plane->SetDrawStyle(WqString("wireframe"));
    // State 1 gets parts with bases 20 and 30, and state 2 gets bases 40 and 50. Only state 2 gets
    // a grid, so the XML should hold exactly one Grid element.
    for (int state : {1, 2}) {
        auto* s = new QelmPrecomputedState();
        s->stateId = state;
        s->AddPart(part(20 * state, 1, gzn::Color3ub(10, 20, 30)));
        s->AddPart(part(20 * state + 10, 4, gzn::Color3ub(0, 0, 0)));
        if (state == 2) {
            s->grid.nodeBlockId = 8;
            s->grid.numI = 3;
            s->grid.numJ = 2;
        }
        plane->AddState(s);
    }
    ASSERT_TRUE(plane->WriteBlock());

    BlockRef<QelmPrecomputedIsosurfaceBlock> iso(new QelmPrecomputedIsosurfaceBlock(db.get(), 1));
    iso->SetCaseID(1);
    iso->SetIsosurfaceID(3);
    iso->SetIsoValue(1.5e-3);
    iso->SetIsoScalarResultID(5);
    iso->SetMapScalarResultID(6);
    iso->SetMapVectorResultID(7);
    iso->SetSurfaceColor(gzn::Color3ub(0, 128, 0));
    iso->SetDrawStyle(WqString("points"));
    auto* is = new QelmPrecomputedState();
    is->stateId = 9;
    is->AddPart(part(30, 3, gzn::Color3ub(1, 1, 1)));
    iso->AddState(is);
    ASSERT_TRUE(iso->WriteBlock());

    // The isovolume is left without a case id and without states, and DBL_MAX and FLT_MAX test
    // extreme values. The read-back checks expect case id -1, specular intensity 0.5 and zero
    // states.
    BlockRef<QelmPrecomputedIsovolumeBlock> vol(new QelmPrecomputedIsovolumeBlock(db.get(), 1));
    vol->SetIsovolumeID(2);
    vol->SetMinIsoValue(-1.0);
    vol->SetMaxIsoValue(DBL_MAX);
    vol->SetIsoScalarResultID(5);
    vol->SetOpacity(FLT_MAX);
    vol->SetTextureName(WqString("steel.jpg"));
    vol->SetEnvironmentMapping(true);
    ASSERT_TRUE(vol->WriteBlock());

    // The two traces get positions 100/101 and time stamps 200/201. The second trace is checked
    // after reading.
    BlockRef<QelmPrecomputedParticleTraceGroupBlock> group(new QelmPrecomputedParticleTraceGroupBlock(db.get(), 1));
    group->SetCaseID(1);
    group->SetGroupID(0);
    group->SetVectorResultID(8);
    group->SetMapScalarResultID(9);
    for (int i = 0; i < 2; ++i) {
        auto* t = new QelmParticleTrace();
        t->positionsBlockId = 100 + i;
        t->timeStampsBlockId = 200 + i;
        group->AddTrace(t);
    }
    ASSERT_TRUE(group->WriteBlock());

    // Entries are named by database folder, block-kind folder, kind name and a four-digit block
    // id.
    const std::string traceXml = Raw("Database001\\PrecomputedItem\\PrecomputedItem0001.xml");
    EXPECT_NE(traceXml.find("ItemType=\"ParticleTrace\""), std::string::npos) << traceXml;
    EXPECT_NE(traceXml.find("<ParticleTrace PositionNodeBlockID=\"40\" VectorResultBlockID=\"0\""), std::string::npos) << traceXml;
    EXPECT_EQ(traceXml.find("<Grid"), std::string::npos);
    const std::string planeXml = Raw("Database001\\PrecomputedCuttingPlane\\PrecomputedCuttingPlane0001.xml");
    EXPECT_NE(planeXml.find("Point=\"0.5 -1 2\" Normal=\"1 0 0\""), std::string::npos) << planeXml;
    // Colour bytes are written as fractions of 255: 128 becomes 0.501961, 0 becomes 0 and 255
    // becomes 1. The read-back turns them into 128, 0, 255 again.
    EXPECT_NE(planeXml.find("SurfaceColor=\"0.501961 0 1\""), std::string::npos) << planeXml;
    // Equal first and last positions mean the tag appears at most once.
    EXPECT_EQ(planeXml.find("<Grid"), planeXml.rfind("<Grid"));  // only the state that has one

    // ReadBack also rewrites the table and reparses, so every block below is taken from that same
    // parsed database.
    auto* tb = ReadBack<QelmPrecomputedItemBlock>(QELM_BLOCK_PRECOMPUTED_ITEM, 1);
    ASSERT_TRUE(tb);
    EXPECT_EQ(tb->GetItemType(), QELM_PRECOMPUTED_PARTICLE_TRACE);
    EXPECT_EQ(tb->GetItemID(), 6);
    EXPECT_EQ(tb->GetCaseID(), 2);
    QelmPrecomputedState* st = tb->FindState(3);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(tb->FindState(4), nullptr);
    EXPECT_EQ(st->particleTrace.positionNodeBlockId, 40);
    // Fields that were never set come back as -1.
    EXPECT_EQ(st->particleTrace.timeResultBlockId, -1);
    EXPECT_EQ(st->particleTrace.vectorResultBlockId, 0);
    EXPECT_EQ(st->grid.nodeBlockId, -1);
    ASSERT_EQ(st->GetNumParts(), 1);
    EXPECT_EQ(st->GetPart(0)->vectorResultBlockId, 13);
    EXPECT_EQ(st->GetPart(0)->fringesResultMapping, 2);
    // GetPart is by index, and the state has a single part.
    EXPECT_EQ(st->GetPart(1), nullptr);

    auto* cb = static_cast<QelmPrecomputedItemBlock*>(parsed->GetBlockByID(QELM_BLOCK_PRECOMPUTED_ITEM, 2));
    ASSERT_TRUE(cb->ReadBlock());
    ASSERT_NE(cb->FindState(77), nullptr);  // one record of state -1 serves every state
    EXPECT_EQ(cb->FindState(77)->grid.numJ, 5);
    EXPECT_EQ(cb->FindState(77)->grid.vectorResultBlockId, 9);
    EXPECT_EQ(cb->FindState(77)->grid.computedResultBlockId, -1);

    auto* pb = static_cast<QelmPrecomputedCuttingPlaneBlock*>(parsed->GetBlockByID(QELM_BLOCK_PRECOMPUTED_CUTTING_PLANE, 1));
    ASSERT_TRUE(pb->ReadBlock());
    EXPECT_EQ(pb->GetCaseID(), 1);
    EXPECT_EQ(pb->GetCuttingPlaneID(), 4);
    EXPECT_EQ(pb->GetPoint().x, 0.5);
    EXPECT_EQ(pb->GetPoint().y, -1.0);
    EXPECT_EQ(pb->GetNormal().x, 1.0);
    EXPECT_EQ(pb->GetNormal().z, 0.0);
    EXPECT_EQ(pb->GetMapScalarResultID(), 11);
    EXPECT_EQ(pb->GetMapVectorResultID(), 12);
    EXPECT_EQ(pb->GetGridSpacing(), 0.125);
    EXPECT_FALSE(pb->GetSurfaceVisible());
    EXPECT_EQ(pb->GetSurfaceColor(), gzn::Color3ub(128, 0, 255));
    EXPECT_EQ(pb->GetOpacity(), 0.25f);
    EXPECT_EQ(pb->GetSpecularIntensity(), 0.75f);
    EXPECT_TRUE(pb->GetUseClipping());
    EXPECT_TRUE(pb->GetGridLinesVisible());
    EXPECT_EQ(Narrow(pb->GetDrawStyle()), "wireframe");
    // The plane's states carry explicit ids, so unlike the cut item, an unknown id such as 77
    // finds nothing.
    ASSERT_EQ(pb->GetNumStates(), 2);
    EXPECT_EQ(pb->FindState(77), nullptr);
    const QelmPrecomputedState* p1 = pb->FindState(1);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->grid.nodeBlockId, -1);
    ASSERT_EQ(p1->GetNumParts(), 2);
    EXPECT_EQ(p1->GetPart(0)->surfaceColor, gzn::Color3ub(10, 20, 30));
    EXPECT_EQ(p1->GetPart(1)->surfaceColor, gzn::Color3ub(0, 0, 0));
    EXPECT_EQ(p1->GetPart(1)->fringesResultMapping, 4);
    // The second part of state 1 was built from base 30 (20 * 1 + 10).
    EXPECT_EQ(p1->GetPart(1)->ifsBlockId, 30);
    // GetState takes an index, not an id: index 1 is the state with id 2, and index 2 is past the
    // end.
    const QelmPrecomputedState* p2 = pb->GetState(1);
    EXPECT_EQ(p2->grid.nodeBlockId, 8);
    EXPECT_EQ(p2->grid.numI, 3);
    EXPECT_EQ(p2->grid.scalarResultBlockId, -1);
    EXPECT_EQ(pb->GetState(2), nullptr);

    auto* ib = static_cast<QelmPrecomputedIsosurfaceBlock*>(parsed->GetBlockByID(QELM_BLOCK_PRECOMPUTED_ISOSURFACE, 1));
    ASSERT_TRUE(ib->ReadBlock());
    EXPECT_EQ(ib->GetIsosurfaceID(), 3);
    EXPECT_EQ(ib->GetIsoValue(), 1.5e-3);
    EXPECT_EQ(ib->GetIsoScalarResultID(), 5);
    EXPECT_EQ(ib->GetMapScalarResultID(), 6);
    EXPECT_EQ(ib->GetMapVectorResultID(), 7);
    EXPECT_TRUE(ib->GetSurfaceVisible());
    EXPECT_EQ(ib->GetSurfaceColor(), gzn::Color3ub(0, 128, 0));
    EXPECT_EQ(Narrow(ib->GetDrawStyle()), "points");
    ASSERT_NE(ib->FindState(9), nullptr);
    EXPECT_EQ(ib->FindState(9)->GetPart(0)->fringesResultMapping, 3);
    EXPECT_EQ(ib->FindState(9)->GetPart(0)->surfaceColor, gzn::Color3ub(255, 255, 255));  // no colour on iso parts

    auto* vb = static_cast<QelmPrecomputedIsovolumeBlock*>(parsed->GetBlockByID(QELM_BLOCK_PRECOMPUTED_ISOVOLUME, 1));
    ASSERT_TRUE(vb->ReadBlock());
    EXPECT_EQ(vb->GetIsovolumeID(), 2);
    // The case id was never set on the isovolume, so it reads back as -1.
    EXPECT_EQ(vb->GetCaseID(), -1);
    EXPECT_EQ(vb->GetMinIsoValue(), -1.0);
    EXPECT_EQ(vb->GetMaxIsoValue(), DBL_MAX);
    EXPECT_EQ(vb->GetOpacity(), FLT_MAX);
    EXPECT_EQ(vb->GetSpecularIntensity(), 0.5f);
    EXPECT_EQ(Narrow(vb->GetTextureName()), "steel.jpg");
    EXPECT_TRUE(vb->GetEnvironmentMapping());
    EXPECT_EQ(vb->GetNumStates(), 0);

    auto* gb = static_cast<QelmPrecomputedParticleTraceGroupBlock*>(
        parsed->GetBlockByID(QELM_BLOCK_PRECOMPUTED_PARTICLE_TRACE_GROUP, 1));
    ASSERT_TRUE(gb->ReadBlock());
    EXPECT_EQ(gb->GetGroupID(), 0);
    EXPECT_EQ(gb->GetVectorResultID(), 8);
    EXPECT_EQ(gb->GetMapScalarResultID(), 9);
    ASSERT_EQ(gb->GetNumTraces(), 2);
    EXPECT_EQ(gb->GetTrace(1)->positionsBlockId, 101);
    EXPECT_EQ(gb->GetTrace(1)->timeStampsBlockId, 201);
    EXPECT_EQ(gb->GetTrace(1)->mapScalarsBlockId, -1);
    EXPECT_EQ(gb->GetTrace(2), nullptr);
    // ReleaseData empties the traces, and a second ReadBlock loads them from the container again.
    gb->ReleaseData();
    EXPECT_EQ(gb->GetNumTraces(), 0);
    ASSERT_TRUE(gb->ReadBlock());  // loads again after a release
    EXPECT_EQ(gb->GetNumTraces(), 2);
}

TEST_P(QelmBlockRoundTrip, CrossSectionsPositionResultsAndPlots)
{
    // The box section has two named parameters. The pipe section has three names but two values,
    // with FLT_MAX as its first value. The third section is left at its defaults.
    BlockRef<QelmCrossSectionsBlock> cs(new QelmCrossSectionsBlock(db.get(), 1));
    auto* box = new QelmCrossSection();
    box->type = 2;
    box->names.Add(WqString("OffsetY"));
    box->names.Add(WqString("WidthTop"));
    box->values.Add(10.0f);
    box->values.Add(2.5f);
    cs->AddCrossSection(box);
    auto* pipe = new QelmCrossSection();
    pipe->type = 1;
    pipe->names.Add(WqString("R"));
    pipe->names.Add(WqString("T"));
    pipe->names.Add(WqString("Unused"));
    pipe->values.Add(FLT_MAX);
    pipe->values.Add(0.1f);
    cs->AddCrossSection(pipe);
    cs->AddCrossSection(new QelmCrossSection());
    ASSERT_TRUE(cs->WriteBlock());
    const std::string csXml = Raw("Database001\\CrossSections\\CrossSections0001.xml");
    // Type 2 is written as "BOX" and type 1 as "PIPE", and each parameter becomes an attribute
    // named after it.
    EXPECT_NE(csXml.find("<CrossSection Type=\"BOX\" OffsetY=\"10\" WidthTop=\"2.5\""), std::string::npos) << csXml;
    // FLT_MAX is written as "Undefined". The third name has no value, so it is left out and the
    // element closes after T.
    EXPECT_NE(csXml.find("<CrossSection Type=\"PIPE\" R=\"Undefined\" T=\"0.1\" />"), std::string::npos) << csXml;

    // This is a scalar block (default dimension 1) with local positions. Global results are not
    // set and read back as true.
    BlockRef<QelmPositionResultValuesBlock> sc(new QelmPositionResultValuesBlock(db.get(), 1));
    sc->SetMapToBlockID(3);
    sc->SetGlobalPositions(false);
    sc->SetScalingFactor(2.0f);
    sc->SetVectorColor(gzn::Color3ub(128, 64, 0));
    WqVectorFloatArray positions;
    positions.Add(WqVectorFloat(0, 0, 0));
    positions.Add(WqVectorFloat(1, 2, 3));
    sc->SetPositions(positions);
    sc->SetElementIndices(Ints({4, 0}));
    WqFloatArray scalars;
    scalars.Add(1.5f);
    scalars.Add(-2.0f);
    sc->SetScalarResults(scalars);
    ASSERT_TRUE(sc->WriteBlock());

    // The vector block writes positions, position ids, vector results and vector types, each to
    // its own data file, but no scalar result file, as the existence checks below show.
    BlockRef<QelmPositionResultValuesBlock> vc(new QelmPositionResultValuesBlock(db.get(), 2));
    vc->SetDimension(3);
    vc->SetMapToBlockID(3);
    vc->SetGlobalResults(false);
    vc->SetPositions(positions);
    vc->SetElementIndices(Ints({1, 1}));
    WqVectorFloatArray vectors;
    vectors.Add(WqVectorFloat(1, 0, 0));
    vectors.Add(WqVectorFloat(0, 1, 0.5f));
    vc->SetVectorResults(vectors);
    vc->SetVectorTypes(Ints({7, 8}));
    ASSERT_TRUE(vc->WriteBlock());
    const char* ext = GetParam() ? ".txt" : ".dat";
    for (const char* suffix : {"-Positions", "-PositionIDs", "-VectorResult", "-VectorTypes"})
        EXPECT_TRUE(Exists(std::string("Database001\\PositionResultValues\\PositionResultValues0002") + suffix + ext)) << suffix;
    EXPECT_FALSE(Exists(std::string("Database001\\PositionResultValues\\PositionResultValues0002-ScalarResult") + ext));

    // Variable i holds k * (i + 1) for k = 0..3, so "Force" (i = 2) holds 0, 3, 6, 9. "Empty" (i =
    // 1) holds no values.
    BlockRef<Qelm2DPlotDataBlock> plot(new Qelm2DPlotDataBlock(db.get(), 1));
    plot->SetName(WqString("Force over time"));
    for (int i = 0; i < 3; ++i) {
        auto* v = new Qelm2DPlotVariable();
        v->id = 10 + i;
        v->name = WqString(i == 0 ? "Time" : i == 1 ? "Empty" : "Force");
        if (i != 1)
            for (int k = 0; k < 4; ++k)
                v->values.Add(static_cast<float>(k * (i + 1)));
        plot->AddVariable(v);
    }
    ASSERT_TRUE(plot->WriteBlock());
    // The variable ids are 10 to 12, but the file suffix 0003 counts positions, so this is the
    // third variable's data file.
    EXPECT_TRUE(Exists(std::string("Database001\\Plot2D\\Plot2D0001-0003") + ext));

    auto* csb = ReadBack<QelmCrossSectionsBlock>(QELM_BLOCK_CROSS_SECTIONS, 1);
    ASSERT_TRUE(csb);
    ASSERT_EQ(csb->GetNumCrossSections(), 3);
    const QelmCrossSection* b = csb->GetCrossSection(0);
    EXPECT_EQ(b->type, 2);
    ASSERT_EQ(b->names.GetCount(), 2);
    EXPECT_EQ(Narrow(b->names[1]), "WidthTop");
    EXPECT_EQ(b->values[1], 2.5f);
    const QelmCrossSection* p = csb->GetCrossSection(1);
    ASSERT_EQ(p->values.GetCount(), 2);  // three names, two values: two parameters
    EXPECT_EQ(p->values[0], FLT_MAX);
    EXPECT_EQ(p->values[1], 0.1f);
    // A section written with default content reads back with type -999 and no names.
    EXPECT_EQ(csb->GetCrossSection(2)->type, -999);
    EXPECT_EQ(csb->GetCrossSection(2)->names.GetCount(), 0);
    EXPECT_EQ(csb->GetCrossSection(3), nullptr);

    auto* scb = static_cast<QelmPositionResultValuesBlock*>(parsed->GetBlockByID(QELM_BLOCK_POSITION_RESULT_VALUES, 1));
    ASSERT_TRUE(scb->ReadBlock());
    EXPECT_EQ(scb->GetDimension(), 1);
    EXPECT_EQ(scb->GetMapToBlockID(), 3);
    EXPECT_FALSE(scb->GetGlobalPositions());
    EXPECT_TRUE(scb->GetGlobalResults());
    EXPECT_EQ(scb->GetScalingFactor(), 2.0f);
    EXPECT_EQ(scb->GetVectorColor(), gzn::Color3ub(128, 64, 0));
    EXPECT_EQ(Vec(scb->GetElementIndices()), (std::vector<int>{4, 0}));
    EXPECT_EQ(scb->GetPositions()[1], WqVectorFloat(1, 2, 3));
    ASSERT_EQ(scb->GetScalarResults().GetCount(), 2);
    EXPECT_EQ(scb->GetScalarResults()[1], -2.0f);
    EXPECT_EQ(scb->GetVectorResults().GetCount(), 0);
    // After ReleaseData the arrays are empty and IsDataLoaded turns false.
    scb->ReleaseData();
    EXPECT_EQ(scb->GetPositions().GetCount(), 0);
    EXPECT_FALSE(scb->IsDataLoaded());

    auto* vcb = static_cast<QelmPositionResultValuesBlock*>(parsed->GetBlockByID(QELM_BLOCK_POSITION_RESULT_VALUES, 2));
    ASSERT_TRUE(vcb->ReadBlock());
    EXPECT_EQ(vcb->GetDimension(), 3);
    EXPECT_FALSE(vcb->GetGlobalResults());
    EXPECT_EQ(vcb->GetVectorResults()[1], WqVectorFloat(0, 1, 0.5f));
    EXPECT_EQ(Vec(vcb->GetVectorTypes()), (std::vector<int>{7, 8}));
    EXPECT_EQ(vcb->GetScalarResults().GetCount(), 0);

    auto* pl = static_cast<Qelm2DPlotDataBlock*>(parsed->GetBlockByID(QELM_BLOCK_PLOT2D, 1));
    ASSERT_TRUE(pl->ReadBlock());
    EXPECT_EQ(Narrow(pl->GetName()), "Force over time");
    ASSERT_EQ(pl->GetNumVariables(), 3);
    EXPECT_EQ(pl->GetVariable(1)->id, 11);
    EXPECT_EQ(Narrow(pl->GetVariable(1)->name), "Empty");
    EXPECT_EQ(pl->GetVariable(1)->values.GetCount(), 0);  // a variable without values reads back
    ASSERT_EQ(pl->GetVariable(2)->values.GetCount(), 4);
    EXPECT_EQ(pl->GetVariable(2)->values[3], 9.0f);
    EXPECT_EQ(pl->GetVariable(3), nullptr);
    // GetVariable returns null for an index past the end and for a negative index.
    EXPECT_EQ(pl->GetVariable(-1), nullptr);
}

TEST_P(QelmBlockRoundTrip, Nodes)
{
    BlockRef<QelmNodeBlock> n(new QelmNodeBlock(db.get(), 1));
    // A reservation of zero nodes fails. Three nodes with ids are reserved, so the fourth AddNode
    // is refused.
    ASSERT_FALSE(n->Reserve(0, true));
    ASSERT_TRUE(n->Reserve(3, true));
    EXPECT_TRUE(n->AddNode(0, 0, 0, 30));
    EXPECT_TRUE(n->AddNode(1.5f, 2, -3, 10));
    EXPECT_TRUE(n->AddNode(4, 5, 6, 20));
    EXPECT_FALSE(n->AddNode(7, 8, 9, 40));
    ASSERT_TRUE(n->WriteBlock());
    auto* b = ReadBack<QelmNodeBlock>(QELM_BLOCK_NODES, 1);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->GetNumNodes(), 3);
    EXPECT_TRUE(b->HasIDs());
    EXPECT_EQ(b->GetCoordinates()[1], WqVectorFloat(1.5f, 2, -3));
    // Ids are 30, 10, 20 in node order, so id 20 maps to index 2 and an unknown id maps to -1.
    EXPECT_EQ(b->GetNodeIndex(20), 2);
    EXPECT_EQ(b->GetNodeIndex(25), -1);
    WqVectorArray copy;
    ASSERT_TRUE(b->CopyNodes(&copy));
    EXPECT_EQ(copy[2].z, 6.0);
    b->ReleaseData();
    EXPECT_FALSE(b->HasIDs());
    EXPECT_EQ(b->GetNumNodes(), 3);  // from the description while unloaded
}

TEST_P(QelmBlockRoundTrip, NodesWithIdsButNoNodes)
{
    // An empty coordinate array with an empty id array marks the block WithID in the XML, but
    // writes no data file.
    BlockRef<QelmNodeBlock> n(new QelmNodeBlock(db.get(), 2));
    WqVectorFloatArray none;
    WqIntArray ids;
    n->SetNodes(none, &ids);
    ASSERT_TRUE(n->WriteBlock());
    const std::string xml = Raw("Database001\\Nodes\\Nodes0002.xml");
    EXPECT_NE(xml.find("WithID=\"true\""), std::string::npos);
    EXPECT_EQ(xml.find("<File"), std::string::npos);
    auto* b = ReadBack<QelmNodeBlock>(QELM_BLOCK_NODES, 2);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetNumNodes(), 0);
    // Without nodes, the block reports no ids after reading.
    EXPECT_FALSE(b->HasIDs());
    EXPECT_EQ(b->GetNodeIndex(0), -1);
}

TEST_P(QelmBlockRoundTrip, ElementsWithGroupsPolyhedraAndProperties)
{
    // The quad group has two elements with four node references each (8). The polyhedron group has
    // one element with four references, making 3 elements and 12 references in total.
    BlockRef<QelmElementBlock> e(new QelmElementBlock(db.get(), 1));
    e->SetNodeBlockID(4);
    auto* quads = new QelmElementBlockGroup();
    quads->type = WQFEM_ELEM_QUAD;
    quads->count = 2;
    quads->connectivity = Ints({0, 1, 2, 3, 1, 4, 5, 2});
    quads->ids = Ints({7, 8});
    quads->elementIndices = Ints({2, 0});
    ASSERT_TRUE(e->AddElementGroup(quads));
    auto* poly = new QelmElementBlockGroup();
    poly->type = WQFEM_ELEM_POLYHEDRON;
    poly->count = 1;
    poly->connectivity = Ints({0, 1, 2, 3});
    poly->ids = Ints({9});
    poly->elementIndices = Ints({1});
    poly->polyhedronElementNodeCounts = Ints({4});
    poly->polyhedronFaceCounts = Ints({4});
    poly->polyhedronFaceNodeCounts = Ints({3, 3, 3, 3});
    poly->polyhedronFaceLocalNodes = Ints({0, 1, 2, 0, 1, 3, 1, 2, 3, 0, 2, 3});
    ASSERT_TRUE(e->AddElementGroup(poly));
    // The empty property array is dropped, and only the second array is written, under suffix
    // 0002.
    e->AddElementProperties(WqIntArray());
    e->AddElementProperties(Ints({5, 6, 7}));
    ASSERT_TRUE(e->WriteBlock());
    const char* ext = GetParam() ? ".txt" : ".dat";
    EXPECT_TRUE(Exists(std::string("Database001\\Elements\\Elements0001-0002-IDs") + ext));
    EXPECT_TRUE(Exists(std::string("Database001\\Elements\\Elements0001-0002-PolyhedronStartNodes") + ext));
    EXPECT_TRUE(Exists(std::string("Database001\\Elements\\Elements0001-0002-Properties") + ext));
    EXPECT_FALSE(Exists(std::string("Database001\\Elements\\Elements0001-0001-Properties") + ext));
    if (GetParam()) {  // 1-based node positions in the file
        // The ASCII file stores each connectivity entry plus one: 0,1,2,3,1,4,5,2 becomes
        // 1,2,3,4,2,5,6,3.
        EXPECT_EQ(Raw("Database001\\Elements\\Elements0001-0001.txt"), "1\n2\n3\n4\n2\n5\n6\n3\n");
    }
    const std::string xml = Raw("Database001\\Elements\\Elements0001.xml");
    // No cross-section id was set, so the attribute is left out.
    EXPECT_EQ(xml.find("CrossSectionsID"), std::string::npos);
    // The group's "NumItems" counts elements, "NumElementNodes" node references.
    EXPECT_NE(xml.find("NumElementNodes=\"8\""), std::string::npos) << xml;
    EXPECT_NE(xml.find(std::string("Filename=\"Elements\\Elements0001-0001") + ext + "\" NumItems=\"2\""), std::string::npos) << xml;

    auto* b = ReadBack<QelmElementBlock>(QELM_BLOCK_ELEMENTS, 1);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetNodeBlockID(), 4);
    // The referenced block is the node block, id 4.
    EXPECT_EQ(b->GetRefBlockID(), 4);
    EXPECT_TRUE(b->GetWithIDs());
    EXPECT_EQ(b->GetNumElements(), 3);
    EXPECT_EQ(b->GetConnectivitySize(), 12);
    ASSERT_EQ(b->GetNumElementGroups(), 2);
    EXPECT_EQ(Vec(b->GetElementGroup(0)->connectivity), (std::vector<int>{0, 1, 2, 3, 1, 4, 5, 2}));
    // poly is still owned by the living block e, so its arrays can be compared with the ones read
    // back.
    EXPECT_EQ(Vec(b->GetElementGroup(1)->polyhedronFaceLocalNodes), Vec(poly->polyhedronFaceLocalNodes));
    EXPECT_EQ(Vec(b->GetElementGroup(0)->elementIndices), (std::vector<int>{2, 0}));
    ASSERT_EQ(b->GetNumPropertyArrays(), 1);
    EXPECT_EQ(Vec(*b->GetElementProperties(0)), (std::vector<int>{5, 6, 7}));
    // Ids run 7, 8 across the quad group and then 9 for the polyhedron, so id 9 is at element
    // index 2.
    EXPECT_EQ(b->GetElementIndex(9), 2);
    EXPECT_EQ(b->GetElementIndex(6), -1);
    WqIntArray all;
    ASSERT_TRUE(b->CopyElementIDs(&all));
    EXPECT_EQ(Vec(all), (std::vector<int>{7, 8, 9}));
}

TEST_P(QelmBlockRoundTrip, ElementsMappedToNodeIdsKeepValues)
{
    // With SetMapToNodeIDs, connectivity holds node ids, so negative and large values such as -5
    // and 100 must come back unchanged.
    BlockRef<QelmElementBlock> e(new QelmElementBlock(db.get(), 3));
    e->SetMapToNodeIDs(true);
    e->SetCrossSectionsID(2);
    e->SetNumEccPerElement(1);
    auto* beams = new QelmElementBlockGroup();
    beams->type = WQFEM_ELEM_BEAM;
    beams->count = 2;
    beams->connectivity = Ints({0, -5, 100, 0});
    beams->crossSectionMapping = Ints({1, 0});
    beams->directions.Add(WqVectorFloat(0, 0, 1));
    beams->directions.Add(WqVectorFloat(0, 1, 0));
    beams->eccentricities.Add(WqVectorFloat(0.5f, 0, 0));
    beams->eccentricities.Add(WqVectorFloat(0, 0.25f, 0));
    ASSERT_TRUE(e->AddElementGroup(beams));
    ASSERT_TRUE(e->WriteBlock());
    auto* b = ReadBack<QelmElementBlock>(QELM_BLOCK_ELEMENTS, 3);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->GetMapToNodeIDs());
    EXPECT_EQ(b->GetCrossSectionsID(), 2);
    EXPECT_EQ(b->GetNumEccPerElement(), 1);
    EXPECT_EQ(Vec(b->GetElementGroup(0)->connectivity), (std::vector<int>{0, -5, 100, 0}));
    EXPECT_EQ(Vec(b->GetElementGroup(0)->crossSectionMapping), (std::vector<int>{1, 0}));
    EXPECT_EQ(b->GetElementGroup(0)->eccentricities[1], WqVectorFloat(0, 0.25f, 0));
}

TEST_P(QelmBlockRoundTrip, IndexedFaceSetStoredList)
{
    BlockRef<QelmIndexedFaceSetBlock> f(new QelmIndexedFaceSetBlock(db.get(), 1));
    f->SetNodeBlockID(2);
    WqIntArray ids = Ints({11, 12, 13, 14, 15, 16, 17});
    // Starts 0 and 3 split the connects into polygons [0,1,2] and [2,3,4,5].
    f->SetPolygons(Ints({0, 1, 2, 2, 3, 4, 5}), Ints({0, 3}), &ids);
    ASSERT_TRUE(f->WriteBlock());
    if (GetParam()) {
        // Each index is written plus one, and the last index of each polygon is negated: 1, 2, -3,
        // then 3, 4, 5, -6.
        EXPECT_EQ(Raw("Database001\\IndexedFaceSet\\IndexedFaceSet0001.txt"), "1\n2\n-3\n3\n4\n5\n-6\n");
    }
    auto* b = ReadBack<QelmIndexedFaceSetBlock>(QELM_BLOCK_INDEXED_FACE_SET, 1);
    ASSERT_TRUE(b);
    EXPECT_EQ(Vec(b->GetConnects()), (std::vector<int>{0, 1, 2, 2, 3, 4, 5}));
    EXPECT_EQ(Vec(b->GetPolygonStarts()), (std::vector<int>{0, 3}));
    EXPECT_EQ(b->GetNodeBlockID(), 2);
    ASSERT_NE(b->GetIDs(), nullptr);
    EXPECT_EQ(b->GetIDs()->GetCount(), 7);
}

TEST_P(QelmBlockRoundTrip, GeometryAndGeometryInfo)
{
    BlockRef<QelmGeometryBlock> g(new QelmGeometryBlock(db.get(), 1));
    g->SetGeometryCountPerState(2);
    // State id 5 with two geometries. Only geometry 0 gets an API geometry id and two block refs;
    // the first ref keeps the default block type.
    auto* s = new QelmGeometryState(5, 2);
    s->SetAPIGeometryID(0, 12);
    QelmBlockRef r;
    r.partId = 3;
    r.blockId = 9;
    s->AddBlockRef(0, r);
    r.partId = 4;
    r.blockId = 10;
    r.blockType = QELM_BLOCK_INDEXED_FACE_SET;
    s->AddBlockRef(0, r);
    ASSERT_TRUE(g->AddStateGeometry(s));
    ASSERT_TRUE(g->WriteBlock());
    const std::string xml = Raw("Database001\\Geometry\\Geometry0001.xml");
    // Geometry index 0 is written as Index="1" in the XML.
    EXPECT_NE(xml.find("<Geometry Index=\"1\""), std::string::npos);

    BlockRef<QelmGeometryInfoBlock> gi(new QelmGeometryInfoBlock(db.get(), 1));
    // Two geometries, but only geometry 1 gets a part, so geometry 0 reads back empty.
    gi->SetGeometryCount(2);
    QelmPartInfo p;
    p.partId = 3;
    p.partName = WqString("Left wing");
    p.boundaryCondition = true;
    gi->AddPartInfo(1, p);
    ASSERT_TRUE(gi->WriteBlock());

    auto* gb = ReadBack<QelmGeometryBlock>(QELM_BLOCK_GEOMETRY, 1);
    ASSERT_TRUE(gb);
    EXPECT_TRUE(gb->HasGeometryCountPerState());
    QelmGeometryState* st = gb->FindStateGeometry(12345);  // the single record serves every state
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->GetStateID(), 5);
    EXPECT_EQ(st->GetAPIGeometryID(0), 12);
    EXPECT_EQ(st->GetAPIGeometryID(1), -1);
    ASSERT_EQ(st->GetNumBlockRefs(0), 2);
    EXPECT_EQ(st->GetBlockRef(0, 1).blockType, QELM_BLOCK_INDEXED_FACE_SET);
    EXPECT_EQ(st->FindBlockRef(0, 4).blockId, 10);
    // A part id with no ref returns a default ref with blockId -1 and the default block type.
    EXPECT_EQ(st->FindBlockRef(0, 99).blockId, -1);
    EXPECT_EQ(st->FindBlockRef(0, 99).blockType, 2);
    EXPECT_EQ(st->GetNumBlockRefs(1), 0);

    auto* gib = static_cast<QelmGeometryInfoBlock*>(parsed->GetGeometryInfoBlock());
    ASSERT_TRUE(gib->ReadBlock());
    ASSERT_EQ(gib->GetGeometryCount(), 2);
    EXPECT_TRUE(gib->GetGeometryInfo(0).empty());
    EXPECT_EQ(Narrow(gib->GetPartInfo(1, 0).partName), "Left wing");
    EXPECT_TRUE(gib->GetPartInfo(1, 0).boundaryCondition);
}

TEST_P(QelmBlockRoundTrip, StateInfoAndSet)
{
    BlockRef<QelmStateInfoBlock> si(new QelmStateInfoBlock(db.get(), 1));
    auto* st = new QelmStateInfo();
    // refValue is never set on this state and is written as "Undefined". It reads back as FLT_MAX.
    st->id = 1;
    st->name = WqString("Step 1");
    st->refType = 2;
    st->visibleSetIds = Ints({4, 5});
    si->AddStateInfo(st);
    auto* grp = new QelmStateInfo();
    grp->id = 2;
    grp->refValue = 0.25f;
    grp->group = true;
    grp->polygonModel = false;
    si->AddStateInfo(grp);
    ASSERT_TRUE(si->WriteBlock());
    EXPECT_NE(Raw("Database001\\StateInfo\\StateInfo0001.xml").find("RefValue=\"Undefined\""), std::string::npos);

    BlockRef<QelmSetBlock> set(new QelmSetBlock(db.get(), 1));
    set->SetSetID(42);
    set->SetName(WqString("Bolts"));
    set->SetItemsSpecifiedAsIDs(true);
    // The groups have block ids 10, 11 and 12. The middle group has no items, so no data file is
    // written for it, and the remaining files are numbered by group position.
    for (int i = 0; i < 3; ++i) {
        auto* g = new QelmSetItemGroup();
        g->blockId = 10 + i;
        g->blockType = QELM_BLOCK_ELEMENTS;
        if (i != 1)
            g->items = Ints({i, i + 1});
        set->AddItemGroup(g);
    }
    ASSERT_TRUE(set->WriteBlock());
    const char* ext = GetParam() ? ".txt" : ".dat";
    EXPECT_TRUE(Exists(std::string("Database001\\Set\\Set0001-0001") + ext));
    EXPECT_FALSE(Exists(std::string("Database001\\Set\\Set0001-0002") + ext));
    EXPECT_TRUE(Exists(std::string("Database001\\Set\\Set0001-0003") + ext));

    auto* sib = ReadBack<QelmStateInfoBlock>(QELM_BLOCK_STATE_INFO, 1);
    ASSERT_TRUE(sib);
    ASSERT_EQ(sib->GetNumStateInfos(), 2);
    const QelmStateInfo* a = sib->FindStateInfo(1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Narrow(a->name), "Step 1");
    EXPECT_EQ(a->refValue, FLT_MAX);
    EXPECT_EQ(a->refType, 2);
    EXPECT_EQ(Vec(a->visibleSetIds), (std::vector<int>{4, 5}));
    const QelmStateInfo* b = sib->GetStateInfo(1);
    EXPECT_EQ(b->refValue, 0.25f);
    EXPECT_TRUE(b->group);
    EXPECT_FALSE(b->polygonModel);

    auto* sb = static_cast<QelmSetBlock*>(parsed->GetBlockByID(QELM_BLOCK_SET, 1));
    EXPECT_EQ(sb->GetSetID(), 42);  // from the meta data
    // The total of 2 + 0 + 2 items comes from the table's meta data, before ReadBlock.
    EXPECT_EQ(sb->GetTotalNumItems(), 4);
    ASSERT_TRUE(sb->ReadBlock());
    // The set's reference block id reads back as its set id, 42.
    EXPECT_EQ(sb->GetRefBlockID(), 42);
    EXPECT_TRUE(sb->GetItemsSpecifiedAsIDs());
    ASSERT_EQ(sb->GetNumItemGroups(), 3);
    EXPECT_EQ(sb->GetItemGroup(1)->items.GetCount(), 0);
    EXPECT_EQ(Vec(sb->GetItemGroup(2)->items), (std::vector<int>{2, 3}));
    EXPECT_EQ(sb->GetItemGroup(2)->blockId, 12);
}

TEST_P(QelmBlockRoundTrip, ResultsAndValues)
{
    BlockRef<QelmResultBlock> r(new QelmResultBlock(db.get(), 1));
    r->SetName(WqString("Stress"));
    r->SetResultType(5);
    r->SetResultMapping(3);
    r->SetStrainType(1);
    r->SetResultID(WqResultID(7, 2));
    r->SetBaseResultID(3);
    r->SetBaseResultType(2);
    r->SetDeriveOperation(11);
    r->SetAttribute(WqString("b"), WqString("2"));
    r->SetAttribute(WqString("a"), WqString("1"));
    // A second SetAttribute on an existing name is ignored, so "a" keeps "1". The XML lists the
    // names in order, so "a" comes before "b" although it was set later.
    r->SetAttribute(WqString("a"), WqString("ignored"));
    auto* e = new QelmResultStateEntry();
    e->stateId = 4;
    e->ids = Ints({1, 2});
    r->AddStateResult(e);
    auto* empty = new QelmResultStateEntry();
    empty->stateId = 5;
    // This state entry has no ids and still round-trips as an entry.
    r->AddStateResult(empty);
    ASSERT_TRUE(r->WriteBlock());
    const std::string xml = Raw("Database001\\Results\\Results0001.xml");
    // Strain type 1 is written as "Engineering".
    EXPECT_NE(xml.find("StrainType=\"Engineering\""), std::string::npos);
    EXPECT_LT(xml.find("Name=\"a\""), xml.find("Name=\"b\""));

    BlockRef<QelmResultValuesBlock> t(new QelmResultValuesBlock(db.get(), 1));
    t->SetNumDimensions(6);
    t->SetMapToBlockID(3);
    float twelve[12];
    for (int i = 0; i < 12; ++i)
        twelve[i] = static_cast<float>(i);
    int two[2] = {30, 10};
    // With 6 dimensions, 12 floats make 2 values with ids 30 and 10.
    ASSERT_TRUE(t->SetValues(twelve, 12, two));
    EXPECT_EQ(t->GetNumValues(), 2);
    // Flat index 7 lies in the second value (indices 6 to 11), so its id becomes 11. That gives
    // ids 30, 11, and GetValueIndex(11) is 1 after reading.
    EXPECT_TRUE(t->SetScalarOrTensorValue(7, 70.0f, 11));
    EXPECT_EQ((*t->GetIDs())[1], 11);
    ASSERT_TRUE(t->WriteBlock());
    EXPECT_NE(Raw("Database001\\ResultValues\\ResultValues0001.xml").find("NumItems=\"2\""), std::string::npos);

    BlockRef<QelmResultValuesBlock> v(new QelmResultValuesBlock(db.get(), 2));
    v->SetNumDimensions(3);
    float nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    int three[3] = {5, 6, 7};
    // With 3 dimensions, 9 floats make 3 vector values. They are read back through
    // GetVectorValues, and the scalar/tensor array is null.
    ASSERT_TRUE(v->SetValues(nine, 9, three));
    ASSERT_TRUE(v->WriteBlock());

    auto* rb = ReadBack<QelmResultBlock>(QELM_BLOCK_RESULTS, 1);
    ASSERT_TRUE(rb);
    EXPECT_EQ(Narrow(rb->GetName()), "Stress");
    EXPECT_EQ(rb->GetResultType(), 5);
    EXPECT_EQ(rb->GetResultMapping(), 3);
    EXPECT_EQ(rb->GetStrainType(), 1);
    EXPECT_EQ(rb->GetResultID(), WqResultID(7, 2));
    EXPECT_EQ(rb->GetBaseResultID(), 3);
    EXPECT_EQ(rb->GetBaseResultType(), 2);
    EXPECT_EQ(rb->GetDeriveOperation(), 11);
    EXPECT_EQ(Narrow(rb->GetAttributeValue(WqString("a"))), "1");
    EXPECT_EQ(rb->GetAttributeNames().size(), 2u);
    EXPECT_EQ(Vec(rb->FindStateResult(4)->ids), (std::vector<int>{1, 2}));
    EXPECT_EQ(rb->FindStateResult(5)->ids.GetCount(), 0);
    EXPECT_EQ(rb->FindStateResult(6), nullptr);
    EXPECT_EQ(Vec(rb->GetStateIDs()), (std::vector<int>{4, 5}));

    auto* tb = static_cast<QelmResultValuesBlock*>(parsed->GetBlockByID(QELM_BLOCK_RESULT_VALUES, 1));
    ASSERT_TRUE(tb->ReadBlock());
    EXPECT_EQ(tb->GetNumDimensions(), 6);
    EXPECT_EQ(tb->GetMapToBlockID(), 3);
    ASSERT_NE(tb->GetScalarOrTensorValues(), nullptr);
    EXPECT_EQ((*tb->GetScalarOrTensorValues())[7], 70.0f);
    EXPECT_EQ(tb->GetValueIndex(11), 1);
    EXPECT_EQ(tb->GetValueIndex(30), 0);
    EXPECT_EQ(tb->GetValueIndex(31), -1);
    auto* vb = static_cast<QelmResultValuesBlock*>(parsed->GetBlockByID(QELM_BLOCK_RESULT_VALUES, 2));
    ASSERT_TRUE(vb->ReadBlock());
    EXPECT_EQ(vb->GetNumValues(), 3);
    EXPECT_EQ((*vb->GetVectorValues())[2], WqVectorFloat(7, 8, 9));
    EXPECT_EQ(vb->GetScalarOrTensorValues(), nullptr);
    EXPECT_EQ(vb->GetValueIndex(6), 1);
}

TEST_P(QelmBlockRoundTrip, Transformations)
{
    BlockRef<QelmTransformationResultValuesBlock> tv(new QelmTransformationResultValuesBlock(db.get(), 1));
    // Only entries [0][3], [3][0] and [1][2] are changed. The XML checks expect a default of 1 on
    // the diagonal.
    WqMatrix4 m;
    m.GetRowPtr(0)[3] = 7;
    m.GetRowPtr(3)[0] = 0;
    m.GetRowPtr(1)[2] = 1.23456789;
    tv->SetMatrix(m);
    tv->SetMapToBlockID(5);
    tv->SetMapToBlockType(QELM_BLOCK_ELEMENTS);
    ASSERT_TRUE(tv->WriteBlock());
    const std::string xml = Raw("Database001\\TransformationResultValues\\TransformationResultValues0001.xml");
    // Each RowN element lists column N-1 of the matrix: [0][3]=7, [1][3]=0, [2][3]=0, [3][3]=1.
    // Values use six decimals.
    EXPECT_NE(xml.find("<Row4>7.000000 0.000000 0.000000 1.000000</Row4>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Row1>1.000000 0.000000 0.000000 0.000000</Row1>"), std::string::npos) << xml;

    BlockRef<QelmTransformationResultsBlock> tr(new QelmTransformationResultsBlock(db.get(), 1));
    tr->SetName(WqString("Rigid"));
    tr->SetResultID(8);
    auto* e = new QelmResultStateEntry();
    e->stateId = 3;
    e->ids = Ints({1});
    tr->AddState(e);
    auto* e2 = new QelmResultStateEntry();
    e2->stateId = 4;
    tr->AddState(e2);
    ASSERT_TRUE(tr->WriteBlock());

    auto* tvb = ReadBack<QelmTransformationResultValuesBlock>(QELM_BLOCK_TRANSFORMATION_RESULT_VALUES, 1);
    ASSERT_TRUE(tvb);
    EXPECT_EQ(tvb->GetMapToBlockType(), QELM_BLOCK_ELEMENTS);
    EXPECT_EQ(tvb->GetMapToBlockID(), 5);
    EXPECT_EQ(tvb->GetMatrix().GetRowPtr(0)[3], 7.0);
    // With six decimals, 1.23456789 is written as 1.234568, and that is the value read back.
    EXPECT_EQ(tvb->GetMatrix().GetRowPtr(1)[2], 1.234568);
    auto* trb = static_cast<QelmTransformationResultsBlock*>(parsed->GetBlockByID(QELM_BLOCK_TRANSFORMATION_RESULTS, 1));
    // The result id is available from the meta data before ReadBlock.
    EXPECT_EQ(trb->GetResultID(), 8);  // meta data
    ASSERT_TRUE(trb->ReadBlock());
    EXPECT_EQ(Narrow(trb->GetName()), "Rigid");
    EXPECT_EQ(Vec(trb->FindState(3)->ids), (std::vector<int>{1}));
    EXPECT_EQ(trb->FindState(4)->ids.GetCount(), 0);
    EXPECT_EQ(trb->FindState(5), nullptr);
}

// A closed file opened again read-only gives back the same blocks.
TEST_F(QelmDbTest, ClosedFileReopenedReadOnly)
{
    // ASCII data files and database id 3, which the reopened container is searched for.
    NewDb(true, 3);
    {
        BlockRef<QelmNodeBlock> n(new QelmNodeBlock(db.get(), 1));
        WqVectorFloatArray c;
        c.Add(WqVectorFloat(1, 2, 3));
        c.Add(WqVectorFloat(4, 5, 3.1e38f));
        n->SetNodes(c, nullptr);
        ASSERT_TRUE(n->WriteBlock());
        BlockRef<QelmStateInfoBlock> s(new QelmStateInfoBlock(db.get(), 1));
        auto* info = new QelmStateInfo();
        info->id = 1;
        s->AddStateInfo(info);
        ASSERT_TRUE(s->WriteBlock());
    }
    ASSERT_TRUE(db->WriteTOC());
    // The database is destroyed before Close, so only the access still refers to the container
    // file.
    db.reset();
    ASSERT_TRUE(access->Close());
    access.reset(new QelmAccess());
    ASSERT_TRUE(access->Open(WqString((dir + "/t.qelm").c_str()), WQZIP_ACCESS_READONLY));
    QelmInfoDatabase info;
    // The database is found by its id, and its document path is then given to Parse.
    ASSERT_TRUE(access->GetDatabaseByID(3, &info));
    ASSERT_EQ(info.id, 3);
    QelmDatabase back(access.get());
    ASSERT_TRUE(back.Parse(info.documentPath, nullptr));
    EXPECT_EQ(Narrow(back.GetName()), "Db");
    EXPECT_EQ(Narrow(back.GetSourceName()), "source");
    auto* n = static_cast<QelmNodeBlock*>(back.GetBlockByID(QELM_BLOCK_NODES, 1));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetNumNodes(), 2);  // from the description, before loading
    ASSERT_TRUE(n->ReadBlock());
    EXPECT_EQ(n->GetCoordinates()[0], WqVectorFloat(1, 2, 3));
    EXPECT_TRUE(std::isinf(n->GetCoordinates()[1].z));  // the vector was stored as UNDEF
    ASSERT_NE(back.GetStateInfoBlock(), nullptr);
    ASSERT_TRUE(back.GetStateInfoBlock()->ReadBlock());
}

} // namespace qelm_blocks_test
