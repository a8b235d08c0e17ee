// The PTC reader on generated Mechanica studies, through the kit's Mechanica library: the
// h-mesh with its p-elements and parts, element-node results mapped onto the h-elements,
// displacements with rotations and queries over states and results, checked against what
// the study writer put into the files.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/base/WqNumeric.h"
#include "LibUnstructGrid/reader/QelRContainers.h"
#include "MorImportCae/Readers/Ptc/PtcReader.h"
#include "MorImportCae/Readers/Vdm/VdmResultInfo.h"
#include "MorImportCae/Readers/tests/ReaderTestSupport.h"
#include "kit/formats/mechanica/tests/MechanicaTestStudy.h"

namespace ptc_study_test {

namespace {

using mectest::Study;
using Records = std::vector<std::pair<int, std::vector<float>>>;

// The order in which the kit stores the six tensor components of a record.
const int kMap[6] = {0, 1, 3, 2, 4, 5};

// The 38 values of the element-node record of (element, node) in state `state`.
float RecordValue(int element, int node, int i, int state)
{
    return static_cast<float>(element * 1000 + node * 50 + i + 100000 * (state - 1));
}

std::string StressText(const Study& s, int state)
{
    std::string t = "stresses 0 0 0 0 0\n";
    for (const auto& e : s.elements)
        for (int node : e.nodes) {
            t += std::to_string(e.id) + " " + std::to_string(node) + " 3\n";
            for (int i = 0; i < 38; ++i)
                t += std::to_string(RecordValue(e.id, node, i, state)) + (i % 6 == 5 || i == 37 ? "\n" : " ");
        }
    return t;
}

class PtcStudyTest : public ScratchDir
{
protected:
    // A hexahedron (id 7, nodes 1 ..) and a tetrahedron (id 8, nodes 101 ..) of order 3, with
    // displacements and rotations and stresses in two states.
    Study makeStudy()
    {
        Study s;
        s.root = m_dir;
        s.pnuFormat = 2;
        s.addElement(7, 12, 1);
        s.addElement(8, 6, 101, 5.0f);
        s.assignPNodes();
        return s;
    }
    void writeResults(const Study& s)
    {
        Records disp, rot;
        for (const auto& n : s.nodes) {
            disp.push_back({n.id, {n.id + 0.25f, n.id + 0.5f, n.id + 0.75f}});
            rot.push_back({n.id, {-n.id * 1.0f, -n.id * 2.0f, -n.id * 3.0f}});
        }
        for (int state : {1, 2}) {
            const std::string ext = "0" + std::to_string(state);
            s.result("bracket.d" + ext, s.nodeText("displacements", 0, disp));
            s.result("bracket.a" + ext, s.nodeText("rotations", 0, rot));
            s.result("bracket.s" + ext, StressText(s, state));
        }
    }
    bool open(const Study& s)
    {
        s.write();
        writeResults(s);
        bool ok = false;
        log = CapturedOutput([&] {
            ok = reader.Init(FileList(s.neuPath()), nullptr, nullptr) && reader.GetMetaData(*info, nullptr, nullptr);
        });
        return ok;
    }
    // The info of a dataset of the kit.
    const VdmResultInfo* dataset(const std::string& name) const
    {
        for (const VdmResultInfo* r : reader.resultInfos())
            if (r->datasetName() == name)
                return r;
        return nullptr;
    }
    bool geometryOf(int stateId)
    {
        QelRGeometrySpec spec;
        spec.stateId = stateId;
        geometry.reset(new QelRGeometry);
        bool ok = false;
        log = CapturedOutput([&] { ok = reader.GetGeometry(spec, *geometry, nullptr, nullptr); });
        return ok;
    }
    // The h-element nodes and their p-element's id, element after element.
    std::vector<std::pair<int, int>> hNodes(int i) const
    {
        std::vector<std::pair<int, int>> out;
        const auto& off = reader.elementOffsets();
        for (int k = off[static_cast<std::size_t>(i)]; k < off[static_cast<std::size_t>(i) + 1]; ++k)
            out.push_back({reader.connectivity()[static_cast<std::size_t>(k)],
                           reader.hElementPElementIds()[static_cast<std::size_t>(i)]});
        return out;
    }

    // The node-averaged substitute of a result can be asked for.
    class Reader : public PtcReader
    {
    public:
        using PtcReader::m_substituteResultId;
    };
    Reader reader;
    std::unique_ptr<QelRDatabaseInfo> info{new QelRDatabaseInfo};
    std::unique_ptr<QelRGeometry> geometry{new QelRGeometry};
    std::string log;
};

} // namespace

TEST_F(PtcStudyTest, HMeshWithItsPElementsAndParts)
{
    Study s = makeStudy();
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        s.binaryNeu = binary;
        s.pnuFormat = binary ? 0 : 2;
        reader.Close();
        info.reset(new QelRDatabaseInfo);
        ASSERT_TRUE(open(s)) << log;
        EXPECT_EQ(reader.neuBinary(), binary);
        ASSERT_FALSE(reader.states().empty());
        ASSERT_TRUE(geometryOf(reader.states()[0].id)) << log;
        // The hexahedron's 8 linear cells, then the tetrahedron's 5, as the writer made them.
        ASSERT_EQ(reader.hElementCount(), 13);
        EXPECT_EQ(reader.pElementIds(), std::vector<int>({7, 8}));
        for (int i = 0; i < 13; ++i) {
            EXPECT_EQ(reader.elementIds()[static_cast<std::size_t>(i)], i + 1);
            EXPECT_EQ(reader.hElementPElementIds()[static_cast<std::size_t>(i)], i < 8 ? 7 : 8);
            EXPECT_EQ(reader.elementTypes()[static_cast<std::size_t>(i)], i < 8 ? 9 : 7);
        }
        ASSERT_EQ(geometry->GetNumElementGroups(), 1);
        const QelRElementGroup* g = geometry->GetElementGroup(0);
        EXPECT_TRUE(g->HasElementTypes());
        EXPECT_EQ(g->GetNumElements(), 13);
        EXPECT_EQ(g->GetConnectivityCount(), 8 * 8 + 5 * 4);
        // The part id of each h-element is its p-element's property.
        EXPECT_EQ(g->partIds, std::vector<int>(13, 2));
        ASSERT_EQ(geometry->GetNumNodeGroups(), 1);
        EXPECT_EQ(geometry->GetNodeGroup(0)->GetNumNodes(), 37);
        // Every h-element's nodes are nodes of its p-element.
        for (int i = 0; i < 13; ++i)
            for (const auto& node : hNodes(i)) {
                const auto& e = s.elements[node.second == 7 ? 0 : 1];
                EXPECT_NE(std::find(e.nodes.begin(), e.nodes.end(), node.first), e.nodes.end());
            }
    }
}

TEST_F(PtcStudyTest, ResultsMappedOntoTheHMesh)
{
    Study s = makeStudy();
    ASSERT_TRUE(open(s)) << log;
    const VdmResultInfo* stress = dataset("S.EL:1");
    const VdmResultInfo* disp = dataset("D.N:1");
    ASSERT_NE(stress, nullptr);
    ASSERT_NE(disp, nullptr);
    ASSERT_TRUE(geometryOf(stress->stateId())) << log;

    // Element-node stresses: every h-element node gets its p-element's record at that node.
    QelRResultSpec spec;
    spec.stateId = stress->stateId();
    spec.resultId = stress->resultId();
    spec.sectionId = -1;
    QelRResult result;
    bool ok = false;
    log = CapturedOutput([&] { ok = reader.GetResults(spec, result, nullptr, nullptr); });
    ASSERT_TRUE(ok) << log;
    ASSERT_EQ(result.GetNumGroups(), 1);
    const QelRResultGroup* group = result.GetGroup(0);
    ASSERT_EQ(group->GetNumComponents(), 6);
    ASSERT_EQ(group->GetNumItems(), 8 * 8 + 5 * 4);
    int item = 0;
    for (int i = 0; i < 13; ++i)
        for (const auto& node : hNodes(i)) {
            for (int c = 0; c < 6; ++c)
                EXPECT_EQ(group->GetValues()[6 * item + c], RecordValue(node.second, node.first, 12 + kMap[c], 1))
                    << "h-element " << i << " node " << node.first << " component " << c;
            ++item;
        }

    // Displacements with rotations: six values per node, as written.
    spec.resultId = disp->resultId();
    QelRDisplacement displacement;
    log = CapturedOutput([&] { ok = reader.GetDisplacements(spec, displacement, nullptr, nullptr); });
    ASSERT_TRUE(ok) << log;
    ASSERT_EQ(displacement.GetNumGroups(), 1);
    const QelRDisplacementGroup* d = displacement.GetGroup(0);
    EXPECT_EQ(d->GetNumComponents(), 6);
    ASSERT_EQ(d->GetNumNodes(), 37);
    for (std::size_t j = 0; j < s.nodes.size(); ++j) {
        const float id = static_cast<float>(s.nodes[j].id);
        EXPECT_FLOAT_EQ(d->GetValues()[6 * j], id + 0.25f);
        EXPECT_FLOAT_EQ(d->GetValues()[6 * j + 2], id + 0.75f);
        EXPECT_FLOAT_EQ(d->GetValues()[6 * j + 5], -3 * id);
    }
    // A result substituted by the stresses averaged onto the nodes is not mapped.
    reader.m_substituteResultId.Set(999, stress->resultId());
    spec.resultId = 999;
    QelRResult averaged;
    log = CapturedOutput([&] { ok = reader.GetResults(spec, averaged, nullptr, nullptr); });
    ASSERT_TRUE(ok) << log;
    ASSERT_EQ(averaged.GetNumGroups(), 1);
    EXPECT_EQ(averaged.GetGroup(0)->GetNumItems(), 37);
    EXPECT_EQ(averaged.GetGroup(0)->GetNumComponents(), 6);
    reader.m_substituteResultId.SetUndefined();
    spec.resultId = disp->resultId();

    // A node result comes back as the kit read it.
    QelRResult nodes;
    EXPECT_TRUE(reader.GetResults(spec, nodes, nullptr, nullptr));
    ASSERT_EQ(nodes.GetNumGroups(), 1);
    EXPECT_EQ(nodes.GetGroup(0)->GetNumItems(), 37);
    EXPECT_EQ(nodes.GetGroup(0)->GetValues()[6 * 3 + 1], s.nodes[3].id + 0.5f);
}

TEST_F(PtcStudyTest, QueriesOverStatesAndResults)
{
    Study s = makeStudy();
    ASSERT_TRUE(open(s)) << log;
    const VdmResultInfo* stress1 = dataset("S.EL:1");
    const VdmResultInfo* stress2 = dataset("S.EL:2");
    const VdmResultInfo* energy = dataset("SE_DENSITY.EL:1");
    ASSERT_NE(stress1, nullptr);
    ASSERT_NE(stress2, nullptr);
    ASSERT_NE(energy, nullptr);
    ASSERT_TRUE(geometryOf(stress1->stateId())) << log;
    const auto third = hNodes(2);   // h-element 3, in the hexahedron
    const auto eleventh = hNodes(10); // h-element 11, in the tetrahedron

    // One element, two nodes of it: its p-element is read once, two values come back.
    QelRQuerySpec spec;
    spec.stateIds.Add(stress1->stateId());
    spec.resultIds.Add(stress1->resultId());
    spec.sectionId = -1;
    QelRQueryItem item;
    item.item = 3;
    item.subIndex = 0;
    spec.items.push_back(item);
    item.subIndex = 2;
    spec.items.push_back(item);
    QelRDataValueCollection values;
    bool ok = false;
    log = CapturedOutput([&] { ok = reader.QueryResult(spec, values, nullptr, nullptr); });
    ASSERT_TRUE(ok) << log;
    ASSERT_EQ(values.GetNumValues(), 2);
    for (int v = 0; v < 2; ++v) {
        const QelRDataValue* value = values.GetValue(v);
        const int node = third[static_cast<std::size_t>(v == 0 ? 0 : 2)].first;
        EXPECT_EQ(value->item, 3);
        EXPECT_EQ(value->subIndex, v == 0 ? 0 : 2);
        ASSERT_EQ(value->values.GetCount(), 6);
        EXPECT_EQ(value->values[3], RecordValue(7, node, 12 + kMap[3], 1));
    }

    // Two states by two results, states outer; 255 counts as the first node and stays 255.
    QelRQuerySpec many;
    many.stateIds.Add(stress1->stateId());
    many.stateIds.Add(stress2->stateId());
    many.resultIds.Add(stress1->resultId());
    many.resultIds.Add(energy->resultId());
    many.sectionId = -1;
    item.item = 11;
    item.subIndex = 255;
    many.items.push_back(item);
    QelRDataValueCollection more;
    log = CapturedOutput([&] { ok = reader.QueryResult(many, more, nullptr, nullptr); });
    ASSERT_TRUE(ok) << log;
    ASSERT_EQ(more.GetNumValues(), 4);
    const int node = eleventh[0].first;
    const int stateIds[4] = {stress1->stateId(), stress1->stateId(), stress2->stateId(), stress2->stateId()};
    for (int v = 0; v < 4; ++v) {
        const QelRDataValue* value = more.GetValue(v);
        EXPECT_EQ(value->stateId, stateIds[v]);
        EXPECT_EQ(value->subIndex, 255);
        EXPECT_EQ(value->item, 11);
        const bool isStress = v % 2 == 0;
        EXPECT_EQ(value->resultId, isStress ? stress1->resultId() : energy->resultId());
        ASSERT_EQ(value->values.GetCount(), isStress ? 6 : 1);
        EXPECT_EQ(value->values[0], RecordValue(8, node, isStress ? 12 : 34, v < 2 ? 1 : 2));
    }

    // An element id the h-mesh does not hold is reported.
    QelRQuerySpec missing = spec;
    missing.items[0].item = 999;
    QelRDataValueCollection none;
    log = CapturedOutput([&] { ok = reader.QueryResult(missing, none, nullptr, nullptr); });
    EXPECT_FALSE(ok);
    EXPECT_NE(log.find("the query names element 999, which the model does not hold"), std::string::npos) << log;
}

TEST_F(PtcStudyTest, SinglePrecisionResultsAreTheDoublesNarrowed)
{
    // A caller writing single precision gets every result of a state on the h-mesh as floats,
    // each the double the reader would give narrowed, in the same order.
    Study s = makeStudy();
    ASSERT_TRUE(open(s)) << log;
    const VdmResultInfo* stress = dataset("S.EL:1");
    ASSERT_NE(stress, nullptr);
    ASSERT_TRUE(geometryOf(stress->stateId())) << log;
    const auto same = [](const double* doubles, const float* floats, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k)
            if (const float narrowed = WqNarrowToFloat(doubles[k]); std::memcmp(&floats[k], &narrowed, sizeof(float)) != 0)
                return ::testing::AssertionFailure() << "value " << k << ": " << floats[k] << " for " << doubles[k];
        return ::testing::AssertionSuccess();
    };
    // Reads through `read` in doubles, then in single precision.
    const auto readTwice = [&](QelRResultSpec spec, auto& doubles, auto& floats, const auto& read) {
        bool ok = false;
        spec.singlePrecision = false;
        log = CapturedOutput([&] { ok = read(spec, doubles); });
        if (!ok)
            return false;
        spec.singlePrecision = true;
        log = CapturedOutput([&] { ok = read(spec, floats); });
        return ok;
    };
    const auto results = [&](const QelRResultSpec& spec, QelRResult& out) {
        return reader.GetResults(spec, out, nullptr, nullptr);
    };
    const auto displacements = [&](const QelRResultSpec& spec, QelRDisplacement& out) {
        return reader.GetDisplacements(spec, out, nullptr, nullptr);
    };
    int compared = 0;
    for (const VdmResultInfo* r : reader.resultInfos()) {
        if (r->stateId() != stress->stateId() || r->location() == 4)
            continue;
        SCOPED_TRACE(r->datasetName());
        QelRResultSpec spec;
        spec.stateId = r->stateId();
        spec.resultId = r->resultId();
        spec.sectionId = -1;
        QelRResult doubles, floats;
        ASSERT_TRUE(readTwice(spec, doubles, floats, results)) << log;
        ASSERT_EQ(floats.GetNumGroups(), 1);
        const QelRResultGroup* d = doubles.GetGroup(0);
        const QelRResultGroup* f = floats.GetGroup(0);
        ASSERT_NE(f->GetFloats(), nullptr);
        EXPECT_EQ(f->GetValues(), nullptr);
        ASSERT_EQ(f->GetNumItems(), d->GetNumItems());
        ASSERT_EQ(f->GetNumComponents(), d->GetNumComponents());
        EXPECT_TRUE(same(d->GetValues(), f->GetFloats(),
                         static_cast<std::size_t>(d->GetNumItems()) * static_cast<std::size_t>(d->GetNumComponents())));
        ++compared;
        if (r->location() != 1)
            continue;
        if (r->numRows() != 3 && r->numRows() != 6)
            continue;
        QelRDisplacement dd, fd;
        ASSERT_TRUE(readTwice(spec, dd, fd, displacements)) << log;
        ASSERT_EQ(fd.GetNumGroups(), 1);
        ASSERT_NE(fd.GetGroup(0)->GetFloats(), nullptr);
        ASSERT_EQ(fd.GetGroup(0)->GetNumNodes(), dd.GetGroup(0)->GetNumNodes());
        EXPECT_TRUE(same(dd.GetGroup(0)->GetValues(), fd.GetGroup(0)->GetFloats(),
                         static_cast<std::size_t>(dd.GetGroup(0)->GetNumNodes()) *
                             static_cast<std::size_t>(dd.GetGroup(0)->GetNumComponents())));
    }
    // The element-node stresses and the node displacements at least.
    EXPECT_GE(compared, 2);
}

} // namespace ptc_study_test
