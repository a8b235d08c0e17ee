// The FEM data interface over an in-test reader: meta data, geometry and results as they
// reach the database, and reader answers that must be refused.

#include "LibUnstructGrid/reader/WqODataInterfaceFEM.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "LibCore/gznAssert.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
#include "LibUnstructGrid/fem/WqODataState.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/database/WqOStateSpec.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructGrid/base/WqTensor.h"

namespace fem_data_interface_test {

namespace {

// Each value other than FAULT_NONE makes FixtureReader give one answer that does not fit the rest
// of its model. The refusal tests then expect the interface to reject the affected geometry or
// result.
enum Fault {
    FAULT_NONE,
    FAULT_NODE_OUT_OF_RANGE,
    FAULT_NEGATIVE_NODE,
    FAULT_STARTS_DECREASING,
    FAULT_START_BEYOND_CONNECTIVITY,
    FAULT_UNKNOWN_NODE_ID,
    FAULT_POLYHEDRON_256,
    FAULT_POLYHEDRON_INDEX,
    FAULT_MISSING_NODE_GROUP,
    FAULT_SHORT_VISIBILITY,
    FAULT_NARROW_RESULT,
    FAULT_THREE_COMPONENT_DISPLACEMENT,
    FAULT_TOO_MANY_GROUPS,
};

// Result ids of the fixture reader.
enum {
    R_TEMP = 1,   // scalar on nodes
    R_VEL = 2,    // vector with rotations on elements
    R_DISP = 3,   // displacement with rotations on nodes
    R_S = 4,      // stress tensor on elements
    R_E2D = 5,    // 2D strain tensor (engineering shear) on element nodes
    R_VIS = 6,    // visibility
    R_MOVE = 7,   // transformation
    R_Q = 8,      // three components without type on element faces
    R_S2D = 9,    // 2D stress tensor on elements
};

// Node group 0 has 300 nodes. The block's elements reach only nodes 0 to 3, 5 to 16 and 20 to 274,
// plus 17 and 18 for the unknown element, so the interface has to drop the others.
const int kNodes0 = 300;  // node group 0 of geometry 10
// Gives the polyhedron local node numbers 0 to 254. The 256-node variant, FAULT_POLYHEDRON_256, is
// among the geometries that must be refused.
const int kPolyNodes = 255;

// Builds each value from its result, group, item and component, for example Value(R_VEL, 0, 3, 2)
// = 20000 + 0 + 30 + 2 = 20032. A test can then spell out the value it expects from where it comes
// from.
double Value(int result, int group, int item, int component)
{
    return result * 10000.0 + group * 1000.0 + item * 10.0 + component;
}

// Counts GetResults calls over all FixtureReader instances. SetUp resets it, and the caching test
// resets it by hand.
int g_resultCalls = 0;

// A reader with two geometries, two states in group 100 and nine results. m_fault picks at most
// one answer that does not fit, and m_queries decides whether the reader offers queries of its
// own.
class FixtureReader : public WqFEMReader {
public:
    explicit FixtureReader(Fault fault = FAULT_NONE, bool queries = false) : m_fault(fault), m_queries(queries) {}

    // The new reader keeps the fault and the query flag, but not lastGeometrySpec or lastQuery.
    WqFEMReader* CreateInstance() override { return new FixtureReader(m_fault, m_queries); }
    bool CanOpen(const WqStringArray&) override { return true; }
    bool GetReaderInfo(WqFEMReaderInfo& info) override
    {
        info.name = L"Fixture";
        info.tag = L"fix";
        info.description = L"Fixture File";
        info.fileFilter = L"*.fix";
        // With this flag set, the interface hands queries to QueryResult. Without it, the
        // interface builds the values from GetResults; the query test tells the two apart because
        // QueryResult adds the state id to every value.
        info.supportsQuery = m_queries ? 1 : 0;
        info.metaDataFlag = 1;
        return true;
    }
    bool Init(const WqStringArray&, WqProgress*, WqError*) override { return true; }
    bool Close() override { return true; }

    bool GetMetaData(QelRDatabaseInfo& info, WqProgress*, WqError*) override
    {
        // The meta data test expects analysis type 4 from this reader value.
        info.analysisType = 7;
        info.modelName = L"Fixture model";
        info.fileName = L"model.fix";

        // Geometry 10 has two element groups. Group 5 lists no parts, so the group itself becomes
        // part 5. Group 6 lists parts 7, 8 (with flag 1) and 9, so the geometry ends up with four
        // parts in the order 5, 7, 8, 9.
        QelRGeometryInfo* block = new QelRGeometryInfo;
        block->id = 10;
        block->name = L"Block";
        QelRElementGroupInfo* solid = new QelRElementGroupInfo;
        solid->id = 5;
        solid->name = L"Solid";
        solid->colour[0] = 0.5f;
        block->elementGroups.Add(solid);
        QelRElementGroupInfo* shells = new QelRElementGroupInfo;
        shells->id = 6;
        shells->AddPart(7, L"Left");
        shells->AddPart(8, L"Right", 1);
        shells->AddPart(9, L"Empty");
        block->elementGroups.Add(shells);
        info.geometries.Add(block);

        // Geometry 20 has one element group without parts, so its id 1 becomes the part id.
        QelRGeometryInfo* pipe = new QelRGeometryInfo;
        pipe->id = 20;
        QelRElementGroupInfo* skin = new QelRElementGroupInfo;
        skin->id = 1;
        skin->name = L"Skin";
        pipe->elementGroups.Add(skin);
        info.geometries.Add(pipe);

        for (int s = 1; s <= 2; ++s) {
            QelRStateInfo* state = new QelRStateInfo;
            state->id = s;
            state->groupId = 100;
            state->name = WqString::Format(L"Step %d", s);
            state->referenceValue = 0.5 * s;
            state->referenceType = s == 1 ? 1 : 2;
            // State 1 names geometry 10 in instance 0 and geometry 20 in instances 0 and 1. State
            // 2 names geometry 10 in instance 0 and geometry 20 in instance 1. The builder gives
            // the pairs (10,0), (20,0) and (20,1) the database geometry ids 1, 2 and 3.
            WqIntArray geoIds = s == 1 ? WqIntArray(10, 20, 20) : WqIntArray(10, 20);
            WqIntArray instances = s == 1 ? WqIntArray(0, 0, 1) : WqIntArray(0, 1);
            state->SetGeometryIds(&geoIds, &instances);
            // Each state offers only these four results. Their derived scalars give the 1 + 4 + 4
            // + 6 scalar ids the meta data test counts.
            WqIntArray results(R_TEMP, R_VEL, R_MOVE, R_S2D);
            state->SetResultIds(&results);
            info.states.Add(state);
        }
        QelRStateInfo* group = new QelRStateInfo;
        group->id = 100;
        group->isGroup = true;
        info.states.Add(group);

        // The arguments after the name are the reader's result type, its component count and its
        // mapping.
        AddResult(info, R_TEMP, L"Temp", QELR_RESTYPE_SCALAR, 1, QELR_MAPTYPE_NODES);
        AddResult(info, R_VEL, L"Vel", QELR_RESTYPE_VECTOR, 6, QELR_MAPTYPE_ELEMENTS);
        AddResult(info, R_DISP, L"Disp", QELR_RESTYPE_DISPLACEMENT, 6, QELR_MAPTYPE_NODES);
        // Stress gets sections 1 and 2, a property "1" named "Top" and the unit MPa. The derived
        // test reads all three back from the scalar XX S.
        QelRResultInfo* stress = AddResult(info, R_S, L"S", QELR_RESTYPE_STRESS_TENSOR, 6, QELR_MAPTYPE_ELEMENTS);
        WqIntArray sections(1, 2);
        stress->sectionIds.Set(&sections);
        stress->AddProperty(L"1", L"Top");
        stress->unitText = L"MPa";
        // Reader strain type 2 reaches the database tensor as strain type 1. For principal values,
        // its stored shear is halved.
        QelRResultInfo* strain = AddResult(info, R_E2D, L"E2D", QELR_RESTYPE_STRAIN_TENSOR, 3, QELR_MAPTYPE_ELEMENT_NODES);
        strain->strainType = 2;
        AddResult(info, R_VIS, L"Vis", QELR_RESTYPE_VISIBILITY, 1, QELR_MAPTYPE_ELEMENTS);
        // Sixteen components: one 4x4 matrix per item.
        AddResult(info, R_MOVE, L"Move", QELR_RESTYPE_TRANSFORMATION, 16, QELR_MAPTYPE_NONE);
        // A result without a type and with three components gives the numbered scalars "1 Q", "2
        // Q" and "3 Q".
        AddResult(info, R_Q, L"Q", QELR_RESTYPE_NONE, 3, QELR_MAPTYPE_ELEMENT_FACES);
        AddResult(info, R_S2D, L"S2D", QELR_RESTYPE_STRESS_TENSOR, 3, QELR_MAPTYPE_ELEMENTS);

        for (int s = 1; s <= 2; ++s) {
            QelRSectionInfo* section = new QelRSectionInfo;
            section->id = s;
            section->name = s == 1 ? L"Top" : L"Bottom";
            info.sections.Add(section);
        }
        // Set 1 holds nodes (item type 1) and set 2 holds elements (item type 4).
        QelRSetInfo* set = new QelRSetInfo;
        set->id = 1;
        set->name = L"Fixed nodes";
        set->itemType = 1;
        info.sets.Add(set);
        QelRSetInfo* elementSet = new QelRSetInfo;
        elementSet->id = 2;
        elementSet->name = L"Loaded elements";
        elementSet->itemType = 4;
        info.sets.Add(elementSet);
        // The meta data test expects this value id of -3 to arrive as 999999.
        QelRPropertyInfo* property = new QelRPropertyInfo;
        property->id = 3;
        property->name = L"Material";
        QelRPropertyValueInfo* value = new QelRPropertyValueInfo;
        value->id = -3;
        value->name = L"Steel";
        property->values.Add(value);
        info.properties.Add(property);
        return true;
    }

    // The spec is recorded before the id check. Any geometry other than 10 and 20 is refused.
    bool GetGeometry(const QelRGeometrySpec& spec, QelRGeometry& geometry, WqProgress*, WqError*) override
    {
        lastGeometrySpec = spec;
        if (spec.geometryId == 10)
            return BuildBlock(geometry);
        if (spec.geometryId == 20)
            return BuildPipe(geometry, spec.geometryInstanceId);
        return false;
    }

    bool GetResults(const QelRResultSpec& spec, QelRResult& result, WqProgress*, WqError*) override
    {
        ++g_resultCalls;
        // components is the width of one item. items holds the item count of each of geometry 10's
        // two element groups: nodes, elements, element nodes or faces, depending on the result's
        // mapping.
        struct Shape {
            int components;
            int items[2];  // per group of geometry 10
        };
        Shape shape;
        switch (spec.resultId) {
        case R_TEMP:
            shape = {1, {kNodes0, 6}};
            break;
        case R_VEL:
            shape = {6, {6, 3}};
            break;
        case R_S:
            shape = {6, {6, 3}};
            break;
        case R_S2D:
            shape = {3, {6, 3}};
            break;
        case R_E2D:
            // Element nodes of the triangle, quad, tet, hex, the 255-node polyhedron and the
            // unknown element's two entries give 276 entries. The three shell quads give 12
            // entries.
            shape = {3, {3 + 4 + 4 + 8 + kPolyNodes + 2, 12}};
            break;
        case R_Q:
            // Faces: 1 triangle, 1 quad, 4 tet, 6 hex and 85 polyhedron faces. The unknown element
            // counts none, and the three shells have one face each.
            shape = {3, {1 + 1 + 4 + 6 + 85, 3}};
            break;
        default:
            // Displacements, visibility and transformations have their own methods, so their ids
            // and any unknown id get false here.
            return false;
        }
        // The meta data still declares the full width. This one-component answer must then be
        // refused by the interface.
        if (m_fault == FAULT_NARROW_RESULT)
            shape.components = 1;
        for (int g = 0; g < 2; ++g) {
            QelRResultGroup* group = new QelRResultGroup;
            group->Allocate(shape.items[g], shape.components, false);
            for (int i = 0; i < shape.items[g]; ++i)
                for (int c = 0; c < shape.components; ++c)
                    group->GetValues()[i * shape.components + c] = Value(spec.resultId, g, i, c);
            result.AddGroup(group);
        }
        // With three values per item, element 1's xx, yy and xy sit at positions 3 to 5, and
        // element 2's xx at position 6. One DBL_MAX there makes the whole tensor undefined, which
        // the scalar test checks through vonMises S2D.
        if (spec.resultId == R_S2D) {
            // element 1 of group 0: xx 3, yy 1, xy 1; element 2 undefined
            double* v = result.GetGroup(0)->GetValues();
            v[3] = 3.0;
            v[4] = 1.0;
            v[5] = 1.0;
            v[6] = DBL_MAX;
        }
        if (spec.resultId == R_E2D) {
            // first element node: xx 2, yy 0, engineering shear 2 (tensor shear 1)
            double* v = result.GetGroup(0)->GetValues();
            v[0] = 2.0;
            v[1] = 0.0;
            v[2] = 2.0;
        }
        return true;
    }

    bool GetDisplacements(const QelRResultSpec&, QelRDisplacement& displacement, WqProgress*, WqError*) override
    {
        // Without rotations each node carries three components instead of six.
        const bool rotations = m_fault != FAULT_THREE_COMPONENT_DISPLACEMENT;
        const int counts[2] = {kNodes0, 6};
        // Components 0 to 2 are the translations 0.25, 0.5 and 0.75; components 3 to 5 are the
        // rotations 103, 104 and 105. Group 0 gives offsets to add to the node positions. Group 1
        // gives absolute positions, which replace them.
        for (int g = 0; g < 2; ++g) {
            QelRDisplacementGroup* group = new QelRDisplacementGroup(rotations);
            group->Allocate(counts[g]);
            const int comps = group->GetNumComponents();
            for (int i = 0; i < counts[g]; ++i)
                for (int c = 0; c < comps; ++c)
                    group->GetValues()[i * comps + c] = c < 3 ? 0.25 * (c + 1) : 100.0 + c;
            group->absolutePositions = g == 1;
            displacement.AddGroup(group);
        }
        return true;
    }

    bool GetVisibility(const QelRResultSpec&, QelRVisibility& visibility, WqProgress*, WqError*) override
    {
        // Visibility is given per element: 6 for the solid group and 3 for the shells. The short
        // variant gives the shells only one value, which must be refused.
        const int counts[2] = {6, m_fault == FAULT_SHORT_VISIBILITY ? 1 : 3};
        for (int g = 0; g < 2; ++g) {
            QelRVisibilityGroup* group = new QelRVisibilityGroup;
            group->Allocate(counts[g]);
            for (int i = 0; i < counts[g]; ++i)
                group->GetValues()[i] = static_cast<unsigned char>(i % 2);
            visibility.AddGroup(group);
        }
        return true;
    }

    bool GetTransformations(const QelRResultSpec&, QelRTransformation& transformation, WqProgress*, WqError*) override
    {
        WqMatrix4 m;
        m.Translate(1.0, 2.0, 3.0);
        // One matrix for two element groups. The test expects the second group's part to get an
        // identity matrix.
        transformation.AddMatrix(m);  // only for element group 0
        return true;
    }

    bool GetSet(int setId, QelRSet& set, WqProgress*, WqError*) override
    {
        // node set 1: nodes 3 and 0 of node group 1 (out of order), and an item of an instance
        // that no state names; element set 2: elements 4 and 1 of element group 0
        std::vector<QelRSetItem> items;
        // Each item names the reader geometry, its instance, the group index within that geometry,
        // and the item within that group.
        auto add = [&items](int geo, int instance, int group, int item) {
            QelRSetItem it;
            it.geometryId = geo;
            it.geometryInstanceId = instance;
            it.groupIndex = group;
            it.item = item;
            items.push_back(it);
        };
        if (setId == 1) {
            add(10, 0, 1, 3);
            add(10, 0, 1, 0);
            add(10, 5, 1, 1);
        } else {
            add(10, 0, 0, 4);
            add(10, 0, 0, 1);
        }
        // The items are copied into a new[] array and handed to the set along with their count.
        QelRSetItem* owned = new QelRSetItem[items.size()];
        std::copy(items.begin(), items.end(), owned);
        set.SetItems(owned, static_cast<int>(items.size()));
        return true;
    }

    // Returns one value per state, result and item, looped in that order, with six components
    // each. Every value is raised by its state id so that answers from the reader can be told
    // apart from values the interface builds.
    bool QueryResult(const QelRQuerySpec& spec, QelRDataValueCollection& values, WqProgress*, WqError*) override
    {
        lastQuery = spec;
        for (int s = 0; s < spec.stateIds.GetCount(); ++s)
            for (int r = 0; r < spec.resultIds.GetCount(); ++r)
                for (int k = 0; k < spec.GetNumItems(); ++k) {
                    const QelRQueryItem& item = spec.item(k);
                    QelRDataValue value;
                    value.stateId = spec.stateIds[s];
                    value.resultId = spec.resultIds[r];
                    value.groupIndex = item.groupIndex;
                    value.item = item.item;
                    value.subIndex = item.subIndex;
                    for (int c = 0; c < 6; ++c)
                        value.values.Add(Value(spec.resultIds[r], item.groupIndex, item.item, c) + spec.stateIds[s]);
                    values.Add(value);
                }
        return true;
    }

    QelRGeometrySpec lastGeometrySpec;
    QelRQuerySpec lastQuery;

private:
    // Returns the new info so the caller can fill in sections, properties, units or a strain type.
    static QelRResultInfo* AddResult(QelRDatabaseInfo& info, int id, const wchar_t* name, int type, int components,
                                     int mapping)
    {
        QelRResultInfo* r = new QelRResultInfo;
        r->id = id;
        r->name = name;
        r->resultType = type;
        r->componentCount = components;
        r->mappingType = mapping;
        info.results.Add(r);
        return r;
    }

    bool BuildBlock(QelRGeometry& geometry)
    {
        // Node i of group 0 sits at (i, 2i, 3i), so a part node's y coordinate reveals its reader
        // index; the geometry test reads y 10 for reader node 5.
        QelRNodeGroup* nodes0 = new QelRNodeGroup;
        nodes0->Allocate(kNodes0, false);
        for (int i = 0; i < kNodes0; ++i)
            nodes0->SetCoordinates(i, i, 2.0 * i, 3.0 * i);
        geometry.AddNodeGroup(nodes0);

        // tri, quad, tet, hex, polyhedron of 255 nodes, an element of an unknown type (2 entries)
        const int types[6] = {2, 4, 7, 9, 20, 99};
        const int counts[6] = {3, 4, 4, 8, kPolyNodes, 2};
        // The triangle and quad share nodes 0 to 3. The tet starts at node 5, so node 4 is used by
        // no element. The unknown element's two entries are nodes 17 and 18.
        const int firstNode[6] = {0, 0, 5, 9, 20, 17};
        int total = 0;
        for (int c : counts)
            total += c;
        QelRElementGroup* solid = new QelRElementGroup;
        // Six elements over 276 connectivity entries. Entries are node indices into group 0, and
        // element types are given one per element.
        solid->Allocate(6, total, 1, true, true);
        solid->nodeGroupIndex = 0;
        // position runs up through each element's count, so the starts come out as 0, 3, 7, 11, 19
        // and 274.
        int position = 0;
        for (int e = 0; e < 6; ++e) {
            solid->SetElementTypeOf(e, types[e]);
            solid->SetElementStart(e, position);
            solid->SetElementId(e, 101 + e);
            solid->SetUserProperty(0, e, 1000 + e);
            for (int k = 0; k < counts[e]; ++k)
                solid->SetConnectivityEntry(position + k, firstNode[e] + k);
            position += counts[e];
        }
        const int polyNodes = m_fault == FAULT_POLYHEDRON_256 ? 256 : kPolyNodes;
        // After the loop position is 276. Moving element 5's start to 275 adds entry 274 to the
        // polyhedron, whose entries become 19 to 274. Giving entry 274 node 275 turns it into the
        // 256th distinct node.
        if (m_fault == FAULT_POLYHEDRON_256) {
            // one more distinct node in the polyhedron, taken from the unknown element
            solid->SetElementStart(5, position - 1);
            solid->SetConnectivityEntry(position - 2, 20 + kPolyNodes);
        }
        // Room for one polyhedron. Element 4 points to polyhedron 0; FAULT_POLYHEDRON_INDEX points
        // it to 3, beyond the single polyhedron allocated.
        solid->AllocatePolyhedronData(1);
        solid->SetPolyhedronIndex(4, m_fault == FAULT_POLYHEDRON_INDEX ? 3 : 0);
        std::vector<uint8_t> faceNodeCounts;
        std::vector<int> faceNodes;
        // The faces are made of consecutive triples of nodes from 20 on. With 255 nodes that is 85
        // full faces; with 256 a last face of one node is added.
        for (int i = 0; i < polyNodes; i += 3) {
            const int n = std::min(3, polyNodes - i);
            faceNodeCounts.push_back(static_cast<uint8_t>(n));
            for (int k = 0; k < n; ++k)
                faceNodes.push_back(20 + i + k);
        }
        solid->SetPolyhedronFaceCount(0, static_cast<uint8_t>(faceNodeCounts.size()));
        solid->SetFaceNodeCounts(faceNodeCounts);
        solid->SetFaceNodes(faceNodes);
        if (m_fault != FAULT_POLYHEDRON_256 && m_fault != FAULT_POLYHEDRON_INDEX) {
            // Local face numbers are computed and expected to succeed only when the polyhedron is
            // consistent. Both polyhedron faults skip this step.
            EXPECT_TRUE(solid->ComputePolyhedronFaceLocalNodes());
        }
        switch (m_fault) {
        case FAULT_NODE_OUT_OF_RANGE:
            // Node 300 is one past group 0's last node, 299.
            solid->SetConnectivityEntry(1, kNodes0);
            break;
        case FAULT_NEGATIVE_NODE:
            solid->SetConnectivityEntry(2, -1);
            break;
        case FAULT_STARTS_DECREASING:
            // Start 2 lies below element 2's start of 7, so the starts no longer rise.
            solid->SetElementStart(3, 2);
            break;
        case FAULT_START_BEYOND_CONNECTIVITY:
            // 277 lies beyond the 276 connectivity entries.
            solid->SetElementStart(5, total + 1);
            break;
        case FAULT_MISSING_NODE_GROUP:
            // Only node groups 0 and 1 exist.
            solid->nodeGroupIndex = 5;
            break;
        default:
            break;
        }
        geometry.AddElementGroup(solid);

        // node group 1 with ids 501..506; three quads given by node ids
        QelRNodeGroup* nodes1 = new QelRNodeGroup;
        nodes1->Allocate(6, false);
        for (int i = 0; i < 6; ++i)
            nodes1->SetCoordinates(i, 10.0 + i, 0.0, 0.0);
        // Gives the six nodes the ids 501 to 506; the shell connectivity refers to nodes by these
        // ids.
        nodes1->SetSequentialIds(501);
        geometry.AddNodeGroup(nodes1);
        QelRElementGroup* shells = new QelRElementGroup;
        shells->Allocate(3, 12, 0, false, false);
        shells->elementType = 4;
        shells->nodeGroupIndex = 1;
        // Entries are node ids, not indices, so the interface must look each one up in group 1.
        // The quads are (501 502 503 504), (503 504 505 506) and (506 505 502 501).
        shells->connectivityHoldsNodeIds = true;
        const int quadIds[12] = {501, 502, 503, 504, 503, 504, 505, 506, 506, 505, 502, 501};
        for (int k = 0; k < 12; ++k)
            shells->SetConnectivityEntry(k, quadIds[k]);
        if (m_fault == FAULT_UNKNOWN_NODE_ID)
            shells->SetConnectivityEntry(5, 999);
        // All three shells are quads, so their starts are 0, 4 and 8.
        for (int e = 0; e < 3; ++e)
            shells->SetElementStart(e, 4 * e);
        shells->partIds = {7, 8};  // the third element belongs to no part
        geometry.AddElementGroup(shells);
        if (m_fault == FAULT_TOO_MANY_GROUPS)
            geometry.AddElementGroup(new QelRElementGroup);
        return true;
    }

    bool BuildPipe(QelRGeometry& geometry, int instance)
    {
        // two triangles whose second copy of the shared edge sits at the same positions
        const double xyz[6][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        // Reader nodes 1 and 3 share (1,0,0), and nodes 2 and 4 share (0,1,0), so merging leaves
        // four nodes. Every node is shifted by the instance number in x, so in instance 1 node 0
        // sits at x 1.
        QelRNodeGroup* nodes = new QelRNodeGroup;
        nodes->Allocate(6, true);
        for (int i = 0; i < 6; ++i)
            nodes->SetCoordinates(i, xyz[i][0] + instance, xyz[i][1], xyz[i][2]);
        for (int i = 0; i < 6; ++i)
            nodes->GetIds()[i] = 11 + i;
        geometry.AddNodeGroup(nodes);
        QelRElementGroup* skin = new QelRElementGroup;
        skin->Allocate(2, 6, 0, false, false);
        skin->elementType = 2;
        skin->nodeGroupIndex = 0;
        skin->mergeCoincidentNodes = true;
        // The second triangle is 3 5 4. Only its start, 3, is set; the first element's start is
        // left as allocated.
        const int conn[6] = {0, 1, 2, 3, 5, 4};
        for (int k = 0; k < 6; ++k)
            skin->SetConnectivityEntry(k, conn[k]);
        skin->SetElementStart(1, 3);
        geometry.AddElementGroup(skin);
        return true;
    }

    Fault m_fault;
    bool m_queries;
};

class FEMDataInterfaceTest : public ::testing::Test {
protected:
    // Turns failed gzn asserts into exceptions for the length of a test, so a broken assumption
    // inside the interface stops the test instead of running on. TearDown restores the previous
    // action.
    void SetUp() override
    {
        m_oldAction = gzn::failedAssertAction();
        gzn::setFailedAssertAction(gzn::THROW);
        g_resultCalls = 0;
    }
    void TearDown() override
    {
        // Only the interface is deleted here; m_reader, the reader handed to it, is not deleted
        // separately. Both pointers are reset, so the loops that call TearDown and SetUp by hand
        // can run the real TearDown once more at the end without harm.
        delete m_interface;
        m_interface = nullptr;
        if (m_metaData)
            m_metaData->Release();
        m_metaData = nullptr;
        gzn::setFailedAssertAction(m_oldAction);
    }

    // Each call builds a new reader, interface and meta data with one reference. The meta data is
    // read only when Open succeeds.
    bool OpenWith(Fault fault, bool queries = false)
    {
        m_reader = new FixtureReader(fault, queries);
        m_interface = new WqDataFEMInterface(m_reader, 1099);
        m_metaData = new WqDatabaseMetaData;
        m_metaData->AddRef();
        WqStringArray files;
        files.Add(L"model.fix");
        return m_interface->Open(files, nullptr, nullptr) && m_interface->GetMetaData(m_metaData, nullptr, nullptr);
    }

    // The database id of the first result of that kind with that name.
    int ResultId(int kind, const wchar_t* name)
    {
        WqDataResultInfoINPArray* list = m_metaData->GetResultInfos(kind);
        // A missing list, or no result of that name, ends in ADD_FAILURE and -1.
        for (int i = 0; list && i < list->GetCount(); ++i)
            if ((*list)[i] && (*list)[i]->GetName() == name)
                return (*list)[i]->GetId();
        ADD_FAILURE() << "no such result";
        return -1;
    }

    // Returns the database geometry id the builder assigned to this reader geometry and instance.
    int GeometryId(int readerGeometry, int instance)
    {
        return m_interface->GetMetaDataBuilder().FindApiGeometryId(readerGeometry, instance);
    }

    // The geometry of reader geometry 10 (or 20 with the instance), as the database gets it.
    WqDataFEMGeometry* LoadGeometry(int readerGeometry = 10, int instance = 0)
    {
        // The geometry keeps one reference for the caller to release. A failed read only adds a
        // test failure and still returns the geometry.
        WqDataFEMGeometry* geometry = new WqDataFEMGeometry;
        geometry->AddRef();
        WqFEMGeometrySpec spec(GeometryId(readerGeometry, instance), 1, readerGeometry);
        EXPECT_TRUE(m_interface->GetGeometry(spec, geometry, nullptr, nullptr));
        return geometry;
    }

    // Every request reads state 1 of model 10 on the given geometry.
    WqFEMResultSpec ResultSpec(WqDataFEMGeometry* geometry, int resultId)
    {
        WqFEMResultSpec spec;
        spec.m_stateId = 1;
        spec.m_modelId = 10;
        spec.m_resultId = resultId;
        spec.SetGeometry(geometry);
        return spec;
    }

    gzn::FailedAssertAction m_oldAction = gzn::CONTINUE;
    FixtureReader* m_reader = nullptr;
    WqDataFEMInterface* m_interface = nullptr;
    WqDatabaseMetaData* m_metaData = nullptr;
};

}  // namespace

TEST_F(FEMDataInterfaceTest, MetaDataOfGeometriesStatesAndParts)
{
    ASSERT_TRUE(OpenWith(FAULT_NONE));
    // The reader's analysis type 7 arrives here as 4.
    EXPECT_EQ(m_metaData->GetAnalysisType(), 4);
    EXPECT_TRUE(m_metaData->GetHeaderText(0) == L"Fixture model");
    EXPECT_TRUE(m_metaData->GetReaderFlag());
    EXPECT_EQ(m_metaData->GetModelInfos().GetCount(), 2);

    // geometry 10 appears in one instance, geometry 20 in two
    EXPECT_EQ(GeometryId(10, 0), 1);
    EXPECT_EQ(GeometryId(20, 0), 2);
    EXPECT_EQ(GeometryId(20, 1), 3);
    ASSERT_EQ(m_metaData->GetGeometryInfos().GetCount(), 2);
    const WqDataFEMGeometryInfo* block = m_metaData->GetGeometryInfos().Get(0);
    EXPECT_TRUE(block->GetName() == L"FEMReader GeoID: 10");
    // Part 5 stands for the unlisted solid group, followed by the listed parts 7, 8 and 9. Get(2)
    // is part 8, which was given flag 1.
    ASSERT_EQ(block->GetParts().GetCount(), 4);
    EXPECT_EQ(block->GetParts().Get(0)->GetId(), 5);
    EXPECT_FLOAT_EQ(block->GetParts().Get(0)->GetColor()[0], 0.5f);
    EXPECT_EQ(block->GetParts().Get(2)->GetFlag(), 1);
    // The pipe's one geometry info holds both database ids of its instances, 2 and 3.
    EXPECT_EQ(m_metaData->GetGeometryInfos().Get(1)->GetGeometryIds().GetCount(), 2);

    // states keep their order; the group record stays a group
    ASSERT_EQ(m_metaData->GetStateInfos().GetCount(), 3);
    const WqDataStateInfo* second = m_metaData->GetStateInfos().Get(1);
    EXPECT_EQ(second->GetReferenceType(), 1);  // frequency
    EXPECT_EQ(second->GetGeometryIds().GetCount(), 2);
    // State 2 names the pipe in instance 1, so it gets database geometry 3.
    EXPECT_EQ(second->GetGeometryIds()[1], 3);
    EXPECT_EQ(second->GetModelIds()[1], 20);
    EXPECT_TRUE(m_metaData->GetStateInfos().Get(2)->IsGroup());
    ASSERT_NE(second->GetScalarResultIds(), nullptr);
    // Temp, the four components of Vel and its four rotational ones, and S2D's six scalars
    EXPECT_EQ(second->GetScalarResultIds()->GetCount(), 1 + 4 + 4 + 6);

    EXPECT_EQ(m_metaData->GetSetInfos().GetCount(), 2);
    EXPECT_EQ(m_metaData->GetResultSectionInfos().GetCount(), 2);
    // The reader's property value id -3 arrives as 999999.
    EXPECT_EQ(m_metaData->GetElementPropertyInfos().Get(0)->GetValues().Get(0)->GetId(), 999999);
}

// A part's element nodes keep their positions in the reader's element-node numbering as one
// run when its elements follow each other in the group, and as a list otherwise; either way
// every item maps to the same position.
TEST_F(FEMDataInterfaceTest, ElementNodePositionsAsRunOrList)
{
    ASSERT_TRUE(OpenWith(FAULT_NONE));
    QelRNodeGroup nodes;
    ASSERT_TRUE(nodes.Allocate(8, true));
    for (int i = 0; i < 8; ++i)
        nodes.SetCoordinates(i, i, 0.0, 0.0);
    // a triangle, a quadrilateral and another quadrilateral: element-node positions 0-2, 3-6, 7-10
    QelRElementGroup group;
    ASSERT_TRUE(group.Allocate(3, 11, 0, false, true));
    // Positions 0 to 2 hold the triangle, 3 to 6 the first quad and 7 to 10 the second. Nodes 1, 2
    // and 4 are each shared by two elements.
    const int conn[11] = {0, 1, 2, 1, 2, 3, 4, 4, 5, 6, 7};
    for (int k = 0; k < 11; ++k)
        group.SetConnectivityEntry(k, conn[k]);
    const int types[3] = {2, 4, 4};
    const int starts[3] = {0, 3, 7};
    for (int e = 0; e < 3; ++e) {
        group.SetElementTypeOf(e, types[e]);
        group.SetElementStart(e, starts[e]);
    }
    ASSERT_TRUE(group.ComputeElementBases(true));
    const struct {
        std::vector<int> elements;
        int run;                     // -1: a list
        std::vector<int> positions;  // of each connectivity entry
    } cases[] = {
        {{0, 1, 2}, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {{1, 2}, 3, {3, 4, 5, 6, 7, 8, 9, 10}},
        {{2}, 7, {7, 8, 9, 10}},
        {{0, 2}, -1, {0, 1, 2, 7, 8, 9, 10}},
        {{2, 1}, -1, {7, 8, 9, 10, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.elements));
        // Each case gets its own table of eight entries, all -1, so no case starts from node
        // numbers left by the one before.
        std::vector<int> used(8, -1);
        std::unique_ptr<WqDataFEMPart> part(m_interface->CreateFEMPartFromElementGroup(
            nodes, group, group.GetConnectivity(), c.elements.data(), static_cast<int>(c.elements.size()),
            used.data(), 0));
        ASSERT_NE(part, nullptr);
        const auto* own = dynamic_cast<const WqDataFEMInterfaceElements*>(part->GetElements());
        ASSERT_NE(own, nullptr);
        // A run is given by its first position, for example 3 for elements {1, 2}. Skipping
        // element 1, as in {0, 2}, or reversing the order, as in {2, 1}, gives an explicit list
        // instead.
        EXPECT_EQ(own->GetElementNodeSourceRun(), c.run);
        EXPECT_EQ(own->GetElementNodeSourceIndices() != nullptr, c.run < 0);
        std::vector<int> positions;
        int item = 0;
        for (int e = 0; e < own->GetNumElements(); ++e)
            for (int j = 0; j < own->GetNumElementNodes(e); ++j, ++item) {
                int groupIndex = -1;
                positions.push_back(
                    WqDataFEMInterface::LookupItemSource(QELR_MAPTYPE_ELEMENT_NODES, part.get(), e, j, &groupIndex));
            }
        EXPECT_EQ(positions, c.positions);
        // beyond the part's last entry there is no position
        int groupIndex = -1;
        EXPECT_EQ(WqDataFEMInterface::LookupItemSource(QELR_MAPTYPE_ELEMENT_NODES, part.get(),
                                                       own->GetNumElements(), 0, &groupIndex),
                  -1);
    }
}

TEST_F(FEMDataInterfaceTest, DerivedResultsInOrder)
{
    ASSERT_TRUE(OpenWith(FAULT_NONE));
    std::vector<std::wstring> scalars;
    WqDataResultInfoINPArray& list = m_metaData->GetScalarResultInfos();
    for (int i = 0; i < list.GetCount(); ++i)
        scalars.push_back(list[i]->GetName().GetPtr());
    // A vector gives X, Y, Z and All, then the same again for its rotational half. A 3D tensor
    // gives six components, vonMises and three principals. E2D, a 2D strain, has no vonMises,
    // while S2D, a 2D stress, does. Q gives numbered components. Vis and Move give no scalars.
    const std::vector<std::wstring> expected = {
        L"Temp",         L"X Vel",          L"Y Vel",          L"Z Vel",          L"All Vel",        L"X Rot. Vel",
        L"Y Rot. Vel",   L"Z Rot. Vel",     L"All Rot. Vel",   L"X Disp",         L"Y Disp",         L"Z Disp",
        L"All Disp",     L"X Rot. Disp",    L"Y Rot. Disp",    L"Z Rot. Disp",    L"All Rot. Disp",  L"XX S",
        L"YY S",         L"ZZ S",           L"XY S",           L"YZ S",           L"ZX S",           L"vonMises S",
        L"1st Principal S", L"2nd Principal S", L"3rd Principal S", L"XX E2D",    L"YY E2D",         L"XY E2D",
        L"1st Principal E2D", L"2nd Principal E2D", L"1 Q",    L"2 Q",            L"3 Q",            L"XX S2D",
        L"YY S2D",       L"XY S2D",         L"vonMises S2D",   L"1st Principal S2D", L"2nd Principal S2D"};
    EXPECT_EQ(scalars, expected);

    // one sequence of ids over all kinds, in creation order: Temp 0, Vel 1, X..All Vel 2..5, Rot. Vel 6
    EXPECT_EQ(ResultId(WQ_RESTYPE_SCALAR, L"Temp"), 0);
    EXPECT_EQ(ResultId(WQ_RESTYPE_VECTOR, L"Vel"), 1);
    EXPECT_EQ(ResultId(WQ_RESTYPE_SCALAR, L"All Vel"), 5);
    EXPECT_EQ(ResultId(WQ_RESTYPE_VECTOR, L"Rot. Vel"), 6);
    // Disp and its rotational half Rot. Disp.
    EXPECT_EQ(m_metaData->GetDisplacementResultInfos().GetCount(), 2);
    EXPECT_TRUE(m_metaData->GetDisplacementResultInfos()[1]->GetName() == L"Rot. Disp");
    EXPECT_TRUE(m_metaData->GetDisplacementResultInfos()[0]->GetDisplacementFlag());
    // S, E2D and S2D.
    EXPECT_EQ(m_metaData->GetTensorResultInfos().GetCount(), 3);
    EXPECT_EQ(m_metaData->GetVisibilityResultInfos().GetCount(), 1);
    EXPECT_EQ(m_metaData->GetTransformationInfos().GetCount(), 1);

    const WqDataResultInfo* xx = m_metaData->FindResultInfo(WQ_RESTYPE_SCALAR, ResultId(WQ_RESTYPE_SCALAR, L"XX S"));
    EXPECT_EQ(xx->GetSourceResultId(), ResultId(WQ_RESTYPE_TENSOR, L"S"));
    EXPECT_EQ(xx->GetSectionIds().GetCount(), 2);
    EXPECT_TRUE(xx->GetSectionName(L"1") == L"Top");
    EXPECT_TRUE(xx->GetUnitText() == L"MPa");
    // 2 is the mapping element results get here; element-node results get 3 and element-face
    // results 4 in the tests below.
    EXPECT_EQ(xx->GetMapping(), 2);
    const WqDataResultInfo* rotX =
        m_metaData->FindResultInfo(WQ_RESTYPE_SCALAR, ResultId(WQ_RESTYPE_SCALAR, L"X Rot. Vel"));
    EXPECT_TRUE(rotX->GetSectionName(L"Rotational Components") == L"True");
    const WqDataResultInfo* e2d = m_metaData->FindResultInfo(WQ_RESTYPE_TENSOR, ResultId(WQ_RESTYPE_TENSOR, L"E2D"));
    // The reader's strain type 2 arrives as 1.
    EXPECT_EQ(e2d->GetStrainType(), 1);
}

TEST_F(FEMDataInterfaceTest, IdsStayStableWhenTheMetaDataIsReadAgain)
{
    ASSERT_TRUE(OpenWith(FAULT_NONE));
    const int velX = ResultId(WQ_RESTYPE_SCALAR, L"X Vel");
    const int pipe1 = GeometryId(20, 1);
    WqDatabaseMetaData* again = new WqDatabaseMetaData;
    again->AddRef();
    ASSERT_TRUE(m_interface->GetMetaData(again, nullptr, nullptr));
    m_metaData->Release();
    m_metaData = again;
    EXPECT_EQ(ResultId(WQ_RESTYPE_SCALAR, L"X Vel"), velX);
    EXPECT_EQ(GeometryId(20, 1), pipe1);
    // closing keeps the id tables too
    WqStringArray files;
    ASSERT_TRUE(m_interface->Open(files, nullptr, nullptr));
    EXPECT_EQ(m_interface->GetReaderDatabaseInfo(), nullptr);
    WqDatabaseMetaData* third = new WqDatabaseMetaData;
    third->AddRef();
    ASSERT_TRUE(m_interface->GetMetaData(third, nullptr, nullptr));
    m_metaData->Release();
    m_metaData = third;
    EXPECT_EQ(ResultId(WQ_RESTYPE_SCALAR, L"X Vel"), velX);
}

TEST_F(FEMDataInterfaceTest, GeometryBecomesParts)
{
    ASSERT_TRUE(OpenWith(FAULT_NONE));
    WqDataFEMGeometry* geometry = LoadGeometry();
    EXPECT_EQ(m_reader->lastGeometrySpec.geometryId, 10);
    EXPECT_EQ(m_reader->lastGeometrySpec.geometryInstanceId, 0);
    EXPECT_EQ(geometry->GetId(), 1);
    ASSERT_EQ(geometry->GetNumParts(), 4);
    // The unlisted group 5 comes first, then the shell parts in their listed order.
    const int ids[4] = {5, 7, 8, 9};
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(geometry->GetPart(p)->GetId(), ids[p]);

    // the mixed group: every element, its types, ids and user properties
    const WqDataFEMPart* solid = geometry->GetPart(0);
    const WqDataFEMElements* elements = solid->GetElements();
    ASSERT_EQ(elements->GetNumElements(), 6);
    const int types[6] = {2, 4, 7, 9, 20, 21};  // the unknown type 99 becomes 21
    for (int e = 0; e < 6; ++e)
        EXPECT_EQ(elements->GetElementType(e), types[e]);
    // The unknown type keeps its place as element 5 but has no nodes. Its two connectivity entries
    // are left out of the node-index count below.
    EXPECT_EQ(elements->GetNumElementNodes(5), 0);
    EXPECT_EQ((*elements->GetElementIds())[3], 104);
    EXPECT_EQ((*elements->GetUserPropertyList(0))[4], 1004);
    EXPECT_EQ(elements->GetNumNodeIndices(), 3 + 4 + 4 + 8 + kPolyNodes);
    // nodes: exactly those used (reader node 4 is not), numbered in order of first use
    const WqNodes* nodes = solid->GetNodes();
    // The nodes used are 0 to 3, 5 to 8, 9 to 16 and 20 to 274. Node 4, 17 to 19 and 275 to 299
    // are dropped.
    EXPECT_EQ(nodes->GetNumNodes(), 4 + 4 + 8 + kPolyNodes);
    // The quad's fourth node is reader node 3, which is part node 3. The tet's first node, reader
    // node 5, becomes part node 4, so its source index is 5 and its y coordinate is 2 * 5 = 10.
    EXPECT_EQ(elements->GetElementNodes(1)[3], 3);
    EXPECT_EQ(elements->GetElementNodes(2)[0], 4);
    EXPECT_EQ((*nodes->GetSourceIndices())[4], 5);
    EXPECT_EQ((*nodes->GetCoordinates())[4].y, 10.0);
    EXPECT_EQ(solid->GetSourceReference(3), 0);
    EXPECT_EQ(solid->GetSourceReference(4), 0);
    // the polyhedron keeps its 85 faces and local numbers up to 254
    EXPECT_EQ(elements->GetNumFaces(4), 85);
    int faceNodes = 0;
    // Face 84 is the last of 85. It holds polyhedron nodes 252, 253 and 254.
    const uint8_t* last = elements->GetPolyhedronFace(4, 84, faceNodes);
    ASSERT_EQ(faceNodes, 3);
    EXPECT_EQ(last[2], 254);

    // element-node and element-face positions in the reader's numbering survive a clone
    const WqDataFEMInterfaceElements* own = dynamic_cast<const WqDataFEMInterfaceElements*>(elements);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own->GetElementFaceSourceIndices(), nullptr);
    // One position per face: 1 + 1 + 4 + 6 + 85 = 97. The unknown element adds none.
    EXPECT_EQ(own->GetElementFaceSourceIndices()->GetCount(), 1 + 1 + 4 + 6 + 85);
    // The clone gets its own reference, which is released once it has been checked.
    WqDataFEMElements* clone = own->Clone();
    ASSERT_NE(clone, nullptr);
    clone->AddRef();
    const WqDataFEMInterfaceElements* ownClone = dynamic_cast<const WqDataFEMInterfaceElements*>(clone);
    ASSERT_NE(ownClone, nullptr);
    // the whole group in order: its element nodes are one run from the group's first
    EXPECT_EQ(own->GetElementNodeSourceIndices(), nullptr);
    EXPECT_EQ(own->GetElementNodeSourceRun(), 0);
    EXPECT_EQ(ownClone->GetElementNodeSourceIndices(), nullptr);
    EXPECT_EQ(ownClone->GetElementNodeSourceRun(), 0);
    ASSERT_NE(ownClone->GetElementFaceSourceIndices(), nullptr);
    EXPECT_EQ(clone->GetNumElements(), 6);
    clone->Release();

    // the shells, cut by their short part-id list: 7 has element 0, 8 element 1, 9 nothing
    const WqDataFEMPart* left = geometry->GetPart(1);
    ASSERT_EQ(left->GetNumElements(), 1);
    EXPECT_EQ(left->GetNumNodes(), 4);
    // Part 7's quad uses the nodes with ids 501 to 504, in that order.
    EXPECT_EQ((*left->GetNodes()->GetIds())[3], 504);
    const WqDataFEMPart* right = geometry->GetPart(2);
    EXPECT_EQ(right->GetNumElements(), 1);
    // Part 8's element is element 1 of the reader's shell group. Its first node, id 503, is the
    // part's node 0.
    EXPECT_EQ((*right->GetElements()->GetSourceIndices())[0], 1);
    EXPECT_EQ((*right->GetNodes()->GetIds())[0], 503);  // shared nodes are copied per part
    EXPECT_EQ(right->GetElements()->GetElementNodes(0)[0], 0);
    EXPECT_EQ(geometry->GetPart(3)->GetNumElements(), 0);
    EXPECT_EQ(geometry->GetPart(3)->GetNumNodes(), 0);
    geometry->Release();
}

TEST_F(FEMDataInterfaceTest, CoincidentNodesAreMergedWhenAsked)
{
    ASSERT_TRUE(OpenWith(FAULT_NONE));
    WqDataFEMGeometry* geometry = LoadGeometry(20, 1);
    EXPECT_EQ(m_reader->lastGeometrySpec.geometryInstanceId, 1);
    // Reader geometry 20 in instance 1 is database geometry 3.
    EXPECT_EQ(geometry->GetId(), 3);
    ASSERT_EQ(geometry->GetNumParts(), 1);
    const WqDataFEMPart* part = geometry->GetPart(0);
    // The pipe's group lists no parts, so the part takes the group id, 1.
    EXPECT_EQ(part->GetId(), 1);
    EXPECT_EQ(part->GetNumNodes(), 4);  // six reader nodes, two pairs at one position
    EXPECT_EQ((*part->GetNodes()->GetCoordinates())[0].x, 1.0);  // the instance's own positions
    geometry->Release();
}

TEST_F(FEMDataInterfaceTest, ScalarsAndDerivedComponents)
{
    ASSERT_TRUE(OpenWith(FAULT_NONE));
    WqDataFEMGeometry* geometry = LoadGeometry();
    // part 2 is shell part 8, whose only element is element 1 of reader group 1; that is why Z
    // Rot. Vel at part 2, item 0 expects Value(R_VEL, 1, 1, 5). Principal values of a 2D tensor
    // with xx a, yy b and shear c are (a+b)/2 plus or minus sqrt(((a-b)/2)^2 + c^2). For (3, 1, 1)
    // that gives 2 plus or minus sqrt(2).
    struct Case {
        int kind;
        const wchar_t* name;
        int part;
        int item;
        double expected;
    } cases[] = {
        // nodes: part node 3 is reader node 3
        {WQ_RESTYPE_SCALAR, L"Temp", 0, 3, Value(R_TEMP, 0, 3, 0)},
        // six-component vector: X, Y, Z of the translations, then the rotational half
        {WQ_RESTYPE_SCALAR, L"X Vel", 0, 2, Value(R_VEL, 0, 2, 0)},
        {WQ_RESTYPE_SCALAR, L"Z Vel", 0, 2, Value(R_VEL, 0, 2, 2)},
        {WQ_RESTYPE_SCALAR, L"X Rot. Vel", 0, 2, Value(R_VEL, 0, 2, 3)},
        {WQ_RESTYPE_SCALAR, L"Z Rot. Vel", 2, 0, Value(R_VEL, 1, 1, 5)},
        {WQ_RESTYPE_SCALAR, L"All Vel", 0, 1,
         std::sqrt(Value(R_VEL, 0, 1, 0) * Value(R_VEL, 0, 1, 0) + Value(R_VEL, 0, 1, 1) * Value(R_VEL, 0, 1, 1) +
                   Value(R_VEL, 0, 1, 2) * Value(R_VEL, 0, 1, 2))},
        // tensor components in the reader's order xx yy zz xy yz zx
        {WQ_RESTYPE_SCALAR, L"XY S", 0, 4, Value(R_S, 0, 4, 3)},
        {WQ_RESTYPE_SCALAR, L"ZX S", 0, 4, Value(R_S, 0, 4, 5)},
        // the XY of a 2D tensor is its third value, not the next item's first
        {WQ_RESTYPE_SCALAR, L"XY S2D", 0, 0, Value(R_S2D, 0, 0, 2)},
        {WQ_RESTYPE_SCALAR, L"XY S2D", 0, 5, Value(R_S2D, 0, 5, 2)},
        // principal values of the 2D tensor (3, 1, 1): 2 +- sqrt(2)
        {WQ_RESTYPE_SCALAR, L"1st Principal S2D", 0, 1, 2.0 + std::sqrt(2.0)},
        {WQ_RESTYPE_SCALAR, L"2nd Principal S2D", 0, 1, 2.0 - std::sqrt(2.0)},
        {WQ_RESTYPE_SCALAR, L"vonMises S2D", 0, 2, DBL_MAX},
        // engineering shear halved for principal values: (2, 0, 1) gives 1 +- sqrt(2)
        {WQ_RESTYPE_SCALAR, L"1st Principal E2D", 0, 0, 1.0 + std::sqrt(2.0)},
        {WQ_RESTYPE_SCALAR, L"XY E2D", 0, 0, 2.0},
        // numbered components of a result without type; element faces of the polyhedron
        {WQ_RESTYPE_SCALAR, L"2 Q", 0, 0, Value(R_Q, 0, 0, 1)},
        {WQ_RESTYPE_SCALAR, L"3 Q", 0, 12, Value(R_Q, 0, 12, 2)},
    };
    for (const Case& c : cases) {
        WqDataScalarResult* result = new WqDataScalarResult;
        result->AddRef();
        WqFEMResultSpec spec = ResultSpec(geometry, ResultId(c.kind, c.name));
        ASSERT_TRUE(m_interface->GetScalar(spec, result, nullptr, nullptr)) << c.name;
        // All four parts are present, even though part 3 has no elements.
        ASSERT_EQ(result->GetNumParts(), 4);
        const WqDataPartScalarResult* part = result->GetPart(c.part);
        ASSERT_NE(part, nullptr) << c.name;
        ASSERT_LT(c.item, part->GetNumValues()) << c.name;
        // Undefined values are compared exactly; a relative tolerance on DBL_MAX would be useless.
        if (c.expected == DBL_MAX)
            EXPECT_EQ((*part->GetValues())[c.item], DBL_MAX) << c.name;
        else
            EXPECT_NEAR((*part->GetValues())[c.item], c.expected, 1e-6 * std::fabs(c.expected) + 1e-6) << c.name;
        // the empty part answers no items and gets no part result
        EXPECT_EQ(result->GetPart(3), nullptr) << c.name;
        result->Release();
    }
    geometry->Release();
}

TEST_F(FEMDataInterfaceTest, ElementNodeAndFaceResultsFollowTheReaderNumbering)
{
    ASSERT_TRUE(OpenWith(FAULT_NONE));
    WqDataFEMGeometry* geometry = LoadGeometry();
    WqDataScalarResult* result = new WqDataScalarResult;
    result->AddRef();
    WqFEMResultSpec spec = ResultSpec(geometry, ResultId(WQ_RESTYPE_SCALAR, L"YY E2D"));
    ASSERT_TRUE(m_interface->GetScalar(spec, result, nullptr, nullptr));
    const WqDataPartScalarResult* solid = result->GetPart(0);
    // The unknown element's two entries are left out, which leaves 271 values.
    ASSERT_EQ(solid->GetNumValues(), 3 + 4 + 4 + 8 + kPolyNodes);
    EXPECT_EQ(solid->GetMapping(), 3);
    EXPECT_EQ((*solid->GetValues())[8], Value(R_E2D, 0, 8, 1));
    // the second shell element's nodes are entries 4..7 of the shell group
    EXPECT_EQ((*result->GetPart(2)->GetValues())[1], Value(R_E2D, 1, 5, 1));
    result->Release();

    WqDataScalarResult* faces = new WqDataScalarResult;
    faces->AddRef();
    WqFEMResultSpec faceSpec = ResultSpec(geometry, ResultId(WQ_RESTYPE_SCALAR, L"1 Q"));
    ASSERT_TRUE(m_interface->GetScalar(faceSpec, faces, nullptr, nullptr));
    EXPECT_EQ(faces->GetPart(0)->GetNumValues(), 1 + 1 + 4 + 6 + 85);
    EXPECT_EQ(faces->GetPart(0)->GetMapping(), 4);
    // Each shell quad has one face, so part 8's face 0 is face 1 of the shell group.
    EXPECT_EQ((*faces->GetPart(2)->GetValues())[0], Value(R_Q, 1, 1, 0));
    faces->Release();
    geometry->Release();
}

TEST_F(FEMDataInterfaceTest, VectorsTensorsAndPrincipalDirections)
{
    ASSERT_TRUE(OpenWith(FAULT_NONE));
    WqDataFEMGeometry* geometry = LoadGeometry();

    WqDataVectorResult* rot = new WqDataVectorResult;
    rot->AddRef();
    WqFEMResultSpec spec = ResultSpec(geometry, ResultId(WQ_RESTYPE_VECTOR, L"Rot. Vel"));
    ASSERT_TRUE(m_interface->GetVector(spec, rot, nullptr, nullptr));
    // Element 1's rotational half is its components 3 to 5.
    const WqVector v = (*rot->GetPart(0)->GetValues())[1];
    EXPECT_EQ(v.x, Value(R_VEL, 0, 1, 3));
    EXPECT_EQ(v.z, Value(R_VEL, 0, 1, 5));
    // Unlike the scalar test, where part 3 gets no result at all, a vector result gives the empty
    // part a part result with no values.
    EXPECT_EQ(rot->GetPart(3)->GetNumValues(), 0);  // the empty part: a part result without values
    rot->Release();

    WqDataVectorResult* principal = new WqDataVectorResult;
    principal->AddRef();
    WqFEMResultSpec pspec = ResultSpec(geometry, ResultId(WQ_RESTYPE_VECTOR, L"1st Principal S2D"));
    ASSERT_TRUE(m_interface->GetVector(pspec, principal, nullptr, nullptr));
    const WqVector p = (*principal->GetPart(0)->GetValues())[1];
    // The direction's length equals the principal value, 2 + sqrt(2) for (3, 1, 1).
    EXPECT_NEAR(p.GetLength(), 2.0 + std::sqrt(2.0), 1e-6);
    EXPECT_TRUE((*principal->GetPart(0)->GetValues())[2].IsUndefined());
    principal->Release();

    WqDataTensorResult* tensors = new WqDataTensorResult;
    tensors->AddRef();
    WqFEMResultSpec tspec = ResultSpec(geometry, ResultId(WQ_RESTYPE_TENSOR, L"S2D"));
    ASSERT_TRUE(m_interface->GetTensor(tspec, tensors, nullptr, nullptr));
    const WqDataPartTensorResult* part = tensors->GetPart(0);
    ASSERT_EQ(part->GetNumTensors(), 6);
    // Element 1's 2D values (3, 1, 1) are spread over six slots, with zz, yz and zx set to 0.
    const double* t = part->GetValues()->GetData() + 6;  // (3, 1, 1) as xx yy zz xy yz zx
    EXPECT_EQ(t[0], 3.0);
    EXPECT_EQ(t[1], 1.0);
    EXPECT_EQ(t[2], 0.0);
    EXPECT_EQ(t[3], 1.0);
    EXPECT_EQ(part->GetTensorType(), 2);
    tensors->Release();
    geometry->Release();
}

TEST_F(FEMDataInterfaceTest, DisplacementsVisibilityAndTransformations)
{
    ASSERT_TRUE(OpenWith(FAULT_NONE));
    WqDataFEMGeometry* geometry = LoadGeometry();
    const WqDataResultInfoINPArray& displacements = m_metaData->GetDisplacementResultInfos();
    // k = 0 reads Disp and k = 1 reads Rot. Disp, which uses components 3 to 5 instead of 0 to 2.
    for (int k = 0; k < 2; ++k) {
        WqDataDisplacements* result = new WqDataDisplacements;
        result->AddRef();
        WqFEMResultSpec spec = ResultSpec(geometry, displacements[k]->GetId());
        ASSERT_TRUE(m_interface->GetDisplacement(spec, result, nullptr, nullptr));
        EXPECT_EQ(result->GetId(), displacements[k]->GetId());
        const WqVector moved = (*result->GetPart(0)->GetNodes()->GetCoordinates())[5];
        const WqVector own = (*geometry->GetPart(0)->GetNodes()->GetCoordinates())[5];
        if (k == 0) {
            EXPECT_DOUBLE_EQ(moved.x, own.x + 0.25);  // translation triple added to the node
            EXPECT_DOUBLE_EQ(moved.z, own.z + 0.75);
        } else {
            // Component 3 is 100 + 3.
            EXPECT_DOUBLE_EQ(moved.x, own.x + 103.0);  // the rotation triple
        }
        // node group 1 delivers absolute positions
        EXPECT_DOUBLE_EQ((*result->GetPart(1)->GetNodes()->GetCoordinates())[0].y, k == 0 ? 0.5 : 104.0);
        result->Release();
    }

    WqDataVisibilityResult* visibility = new WqDataVisibilityResult;
    visibility->AddRef();
    WqFEMResultSpec vspec = ResultSpec(geometry, ResultId(WQ_RESTYPE_VISIBILITY, L"Vis"));
    ASSERT_TRUE(m_interface->GetVisibility(vspec, visibility, nullptr, nullptr));
    // Shell element 1 gets 1 % 2 = 1. The empty part 3 gets no part result.
    EXPECT_EQ((*visibility->GetPart(2)->GetValues())[0], 1);  // element 1 of the shells
    EXPECT_EQ(visibility->GetPart(3), nullptr);
    visibility->Release();

    WqDataTransformations* transformations = new WqDataTransformations;
    transformations->AddRef();
    WqFEMResultSpec mspec = ResultSpec(geometry, m_metaData->GetTransformationInfos().Get(0)->GetId());
    ASSERT_TRUE(m_interface->GetTransformations(mspec, transformations, nullptr, nullptr));
    ASSERT_EQ(transformations->GetNumParts(), 4);
    // Part 0 comes from element group 0, which got the translation matrix.
    EXPECT_FALSE(transformations->GetMatrix(0)->IsIdentity());
    EXPECT_TRUE(transformations->GetMatrix(1)->IsIdentity());  // fewer matrices than groups
    transformations->Release();
    geometry->Release();
}

TEST_F(FEMDataInterfaceTest, KeptResultsAreReadOnce)
{
    ASSERT_TRUE(OpenWith(FAULT_NONE));
    WqDataFEMGeometry* geometry = LoadGeometry();
    for (int keep = 0; keep <= 1; ++keep) {
        // Option 1 keeps the reader's results. X Vel and Y Vel both come from Vel, so with it one
        // reader call serves both.
        m_interface->SetInterfaceOption(keep);
        g_resultCalls = 0;
        for (const wchar_t* name : {L"X Vel", L"Y Vel"}) {
            WqDataScalarResult* result = new WqDataScalarResult;
            result->AddRef();
            WqFEMResultSpec spec = ResultSpec(geometry, ResultId(WQ_RESTYPE_SCALAR, name));
            EXPECT_TRUE(m_interface->GetScalar(spec, result, nullptr, nullptr));
            result->Release();
        }
        EXPECT_EQ(g_resultCalls, keep ? 1 : 2);
    }
    // One result is still kept from the loop: Vel from the pass with option 1.
    EXPECT_EQ(m_interface->GetNumCachedResults(), 1);
    m_interface->Close();
    EXPECT_EQ(m_interface->GetNumCachedResults(), 0);
    // requests after close fail without asking the reader
    g_resultCalls = 0;
    WqDataScalarResult* result = new WqDataScalarResult;
    result->AddRef();
    WqFEMResultSpec spec = ResultSpec(geometry, 0);
    // Result id 0 is Temp, which exists, so the failure comes from the closed interface, and the
    // zero count shows the reader was not asked.
    EXPECT_FALSE(m_interface->GetScalar(spec, result, nullptr, nullptr));
    EXPECT_EQ(g_resultCalls, 0);
    result->Release();
    geometry->Release();
}

TEST_F(FEMDataInterfaceTest, GeometryThatDoesNotFitTogetherIsRefused)
{
    const Fault faults[] = {FAULT_NODE_OUT_OF_RANGE,        FAULT_NEGATIVE_NODE,   FAULT_STARTS_DECREASING,
                            FAULT_START_BEYOND_CONNECTIVITY, FAULT_UNKNOWN_NODE_ID, FAULT_POLYHEDRON_256,
                            FAULT_POLYHEDRON_INDEX,          FAULT_MISSING_NODE_GROUP, FAULT_TOO_MANY_GROUPS};
    // Each fault spoils only the geometry, so open and meta data still succeed and the refusal
    // comes from GetGeometry. The manual TearDown and SetUp give each fault a fresh interface and
    // reader.
    for (Fault fault : faults) {
        ASSERT_TRUE(OpenWith(fault));
        WqDataFEMGeometry* geometry = new WqDataFEMGeometry;
        geometry->AddRef();
        WqFEMGeometrySpec spec(GeometryId(10, 0), 1, 10);
        EXPECT_FALSE(m_interface->GetGeometry(spec, geometry, nullptr, nullptr)) << fault;
        geometry->Release();
        TearDown();
        SetUp();
    }
}

TEST_F(FEMDataInterfaceTest, ResultsThatDoNotFitTheirGroupsAreRefused)
{
    struct Case {
        Fault fault;
        int kind;
        const wchar_t* name;
    } cases[] = {{FAULT_SHORT_VISIBILITY, WQ_RESTYPE_VISIBILITY, L"Vis"},
                 {FAULT_NARROW_RESULT, WQ_RESTYPE_SCALAR, L"Z Vel"},
                 {FAULT_NARROW_RESULT, WQ_RESTYPE_SCALAR, L"XY S"},
                 {FAULT_NARROW_RESULT, WQ_RESTYPE_VECTOR, L"Vel"},
                 {FAULT_NARROW_RESULT, WQ_RESTYPE_TENSOR, L"S"},
                 {FAULT_THREE_COMPONENT_DISPLACEMENT, WQ_RESTYPE_DISPLACEMENT, L"Rot. Disp"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(OpenWith(c.fault));
        WqDataFEMGeometry* geometry = LoadGeometry();
        WqFEMResultSpec spec = ResultSpec(geometry, ResultId(c.kind, c.name));
        bool ok = true;
        if (c.kind == WQ_RESTYPE_VISIBILITY) {
            WqDataVisibilityResult* r = new WqDataVisibilityResult;
            r->AddRef();
            ok = m_interface->GetVisibility(spec, r, nullptr, nullptr);
            r->Release();
        } else if (c.kind == WQ_RESTYPE_SCALAR) {
            WqDataScalarResult* r = new WqDataScalarResult;
            r->AddRef();
            ok = m_interface->GetScalar(spec, r, nullptr, nullptr);
            r->Release();
        } else if (c.kind == WQ_RESTYPE_VECTOR) {
            WqDataVectorResult* r = new WqDataVectorResult;
            r->AddRef();
            ok = m_interface->GetVector(spec, r, nullptr, nullptr);
            r->Release();
        } else if (c.kind == WQ_RESTYPE_TENSOR) {
            WqDataTensorResult* r = new WqDataTensorResult;
            r->AddRef();
            ok = m_interface->GetTensor(spec, r, nullptr, nullptr);
            r->Release();
        } else {
            WqDataDisplacements* r = new WqDataDisplacements;
            r->AddRef();
            ok = m_interface->GetDisplacement(spec, r, nullptr, nullptr);
            r->Release();
        }
        EXPECT_FALSE(ok) << c.name;
        geometry->Release();
        TearDown();
        SetUp();
    }
}

TEST_F(FEMDataInterfaceTest, InconsistentMetaDataIsRefused)
{
    class BadMeta : public FixtureReader {
    public:
        explicit BadMeta(int variant) : m_variant(variant) {}
        bool GetMetaData(QelRDatabaseInfo& info, WqProgress* p, WqError* e) override
        {
            // The base meta data is built first, and then exactly one entry is spoiled.
            FixtureReader::GetMetaData(info, p, e);
            switch (m_variant) {
            case 0:
                // results[1] is Vel.
                info.results[1]->componentCount = 4;  // a vector needs 3 or 6
                break;
            case 1:
                info.geometries[0]->elementGroups[0]->id = -2;
                break;
            case 2:
                // Renames part 8 to 7, so geometry 10 lists part 7 twice.
                info.geometries[0]->elementGroups[1]->parts[1].id = 7;  // twice in one geometry
                break;
            case 3: {
                WqIntArray ids(10, 30);  // geometry 30 is not described
                WqIntArray instances(0, 0);
                info.states[0]->SetGeometryIds(&ids, &instances);
                break;
            }
            case 4:
                // results[2] to [4] are Disp, S and E2D. E2D is turned into a six-component stress
                // tensor. It then shares id 103 with S, another tensor, while Disp sharing that id
                // is allowed.
                info.results[2]->id = R_DISP + 100;
                info.results[3]->id = R_DISP + 100;  // a tensor with the displacement's id is fine
                info.results[4]->resultType = QELR_RESTYPE_STRESS_TENSOR;
                info.results[4]->id = R_DISP + 100;  // but two tensors with one id are not
                info.results[4]->componentCount = 6;
                break;
            case 5:
                // Removes every state, the group record included.
                info.states.DeleteItemsFrom(0);
                break;
            }
            return true;
        }
        int m_variant;
    };
    const char* const messages[] = {
        "ERROR: Result 2 has 4 components; 3 or 6 are required for its type",
        "ERROR: Negative group IDs are not allowed",
        "ERROR: A part with part ID 7 already exists within the geometry with GeoID: 10",
        "ERROR: State 1 names geometry 30 instance 0, which no geometry describes",
        "ERROR: The reader result id 103 is used by two results of the same kind",
        "ERROR: No result case (state) meta data present.",
    };
    for (int variant = 0; variant <= 5; ++variant) {
        // The previous pass's TearDown deleted the interface and released the meta data, so each
        // variant starts fresh.
        m_interface = new WqDataFEMInterface(new BadMeta(variant), 1099);
        m_metaData = new WqDatabaseMetaData;
        m_metaData->AddRef();
        WqStringArray files;
        ASSERT_TRUE(m_interface->Open(files, nullptr, nullptr));
        testing::internal::CaptureStdout();
        EXPECT_FALSE(m_interface->GetMetaData(m_metaData, nullptr, nullptr)) << variant;
        const std::string log = testing::internal::GetCapturedStdout();
        // The messages are looked up in standard output, so the interface's log must be written
        // there.
        EXPECT_NE(log.find(messages[variant]), std::string::npos) << variant << "\n" << log;
        TearDown();
        SetUp();
    }
}

TEST_F(FEMDataInterfaceTest, SetsLandOnTheParts)
{
    ASSERT_TRUE(OpenWith(FAULT_NONE));
    WqDataFEMGeometry* geometry = LoadGeometry();
    WqFEMSetSpec spec;
    spec.m_setId = 1;
    WqDataFEMGeometry* geometries[1] = {geometry};
    spec.SetGeometries(geometries, 1);
    WqDataSet* set = new WqDataSet;
    set->AddRef();
    ASSERT_TRUE(m_interface->GetSet(spec, set, nullptr, nullptr));
    EXPECT_EQ(set->GetItemType(), 1);
    // reader nodes 0 and 3 of node group 1: in part 7 its nodes 0 and 3, in part 8 its node 1
    std::vector<std::pair<int, int>> items;
    for (const WqDataSetItem& item : set->GetItems()) {
        // Every item names database geometry 1, reader geometry 10 in instance 0. The reader item
        // of instance 5 yields nothing.
        EXPECT_EQ(item.geometryId, 1);
        items.emplace_back(item.partId, item.index);
    }
    // Node 501 is part 7's node 0. Node 504 is part 7's node 3 and part 8's node 1. The reader
    // listed node 3 first, but part 7's items come back by index.
    EXPECT_EQ(items, (std::vector<std::pair<int, int>>{{7, 0}, {7, 3}, {8, 1}}));
    set->Release();

    spec.m_setId = 2;
    WqDataSet* elements = new WqDataSet;
    elements->AddRef();
    ASSERT_TRUE(m_interface->GetSet(spec, elements, nullptr, nullptr));
    ASSERT_EQ(elements->GetItems().size(), 2u);
    // The reader listed elements 4 and 1 of group 0; they come back in index order, both in part
    // 5.
    EXPECT_EQ(elements->GetItems()[0].partId, 5);
    EXPECT_EQ(elements->GetItems()[1].index, 4);
    elements->Release();
    geometry->Release();
}

TEST_F(FEMDataInterfaceTest, QueriesThroughTheInterfaceAndThroughTheReader)
{
    for (int queries = 0; queries <= 1; ++queries) {
        ASSERT_TRUE(OpenWith(FAULT_NONE, queries != 0));
        WqDataFEMGeometry* geometry = LoadGeometry();
        WqFEMQuerySpec query;
        query.SetGeometry(geometry);
        query.m_geometryId = 10;
        query.m_stateIds.Add(1);
        query.m_stateIds.Add(2);
        query.m_resultIds.Add(ResultId(WQ_RESTYPE_SCALAR, L"X Vel"));
        query.m_resultIds.Add(ResultId(WQ_RESTYPE_SCALAR, L"Z Vel"));
        // Item type 4 asks for elements of part 0, the solid group.
        query.m_itemType = 4;
        for (int index : {0, 1, 3}) {
            WqFEMQueryItem item;
            item.partIndex = 0;
            item.itemIndex = index;
            query.AddItem(item);
        }
        WqDataValueCollection values;
        ASSERT_TRUE(m_interface->Query(query, &values, nullptr, nullptr)) << queries;
        // 2 states times 2 results times 3 elements. The values run by state, then result, then
        // item, so index 5 is state 1, result 1 (Z Vel), item 2 (element 3).
        ASSERT_EQ(values.GetCount(), 12) << queries;
        const WqDataValue* first = values.GetAt(0);
        EXPECT_EQ(first->m_stateId, 1);
        EXPECT_EQ(first->m_resultId, ResultId(WQ_RESTYPE_SCALAR, L"X Vel"));
        const WqDataValue* z3 = values.GetAt(5);  // state 1, Z Vel, element 3
        EXPECT_EQ(z3->m_resultId, ResultId(WQ_RESTYPE_SCALAR, L"Z Vel"));
        ASSERT_EQ(z3->GetValues().GetCount(), 1);
        // Each value holds only the component its derived scalar names, component 2 for Z. The
        // reader's answer carries its extra state id of 1.
        EXPECT_EQ(z3->GetValues()[0], Value(R_VEL, 0, 3, 2) + (queries ? 1 : 0));
        EXPECT_EQ(values.GetAt(11)->m_stateId, 2);
        if (queries) {
            // Both scalars derive from Vel, so the reader is asked for one result. The element is
            // passed by index (byId 0), as element 3 of group 0.
            EXPECT_EQ(m_reader->lastQuery.resultIds.GetCount(), 1);  // one reader result behind both
            EXPECT_EQ(m_reader->lastQuery.item(2).item, 3);
            EXPECT_EQ(m_reader->lastQuery.item(2).byId, 0);
        }
        geometry->Release();
        TearDown();
        SetUp();
    }
}

TEST_F(FEMDataInterfaceTest, QueryOfAStateTheReaderDoesNotKnowFails)
{
    ASSERT_TRUE(OpenWith(FAULT_NONE));
    WqDataFEMGeometry* geometry = LoadGeometry();
    WqFEMQuerySpec query;
    query.SetGeometry(geometry);
    // The reader has only states 1 and 2.
    query.m_stateIds.Add(42);
    query.m_resultIds.Add(0);
    WqFEMQueryItem item;
    item.partIndex = 0;
    item.itemIndex = 0;
    query.AddItem(item);
    WqDataValueCollection values;
    EXPECT_FALSE(m_interface->Query(query, &values, nullptr, nullptr));
    geometry->Release();
}

TEST_F(FEMDataInterfaceTest, LifeCycleOfTheReader)
{
    class Quirky : public FixtureReader {
    public:
        // Fills in the whole info before reporting failure, so the name is still there. The "vtu"
        // tag marks the reader as a VTK reader for the id rules below.
        bool GetReaderInfo(WqFEMReaderInfo& info) override
        {
            FixtureReader::GetReaderInfo(info);
            info.tag = L"vtu";
            return !failInfo;
        }
        bool Init(const WqStringArray&, WqProgress*, WqError*) override
        {
            ++inits;
            return true;
        }
        bool Close() override { return !failClose; }
        bool failInfo = true;
        bool failClose = false;
        int inits = 0;
    };
    Quirky* reader = new Quirky;
    m_interface = new WqDataFEMInterface(reader, 1099);
    // The name comes through although GetReaderInfo returns false.
    EXPECT_TRUE(m_interface->GetInterfaceInfo().GetName() == L"Fixture");  // still usable
    WqStringArray files;
    ASSERT_TRUE(m_interface->Open(files, nullptr, nullptr));
    EXPECT_TRUE(m_interface->IsOpen());
    m_metaData = new WqDatabaseMetaData;
    m_metaData->AddRef();
    ASSERT_TRUE(m_interface->GetMetaData(m_metaData, nullptr, nullptr));
    // a VTK reader's database result ids start after its multi-component results (Vel, Disp,
    // S, E2D, Move, Q, S2D)
    EXPECT_EQ(m_interface->GetMetaDataBuilder().GetResultIdBase(), 7);
    EXPECT_EQ(ResultId(WQ_RESTYPE_SCALAR, L"Temp"), 7);

    // With Close failing, reopening fails. The interface is then left closed without reader
    // database info, and the reader is not initialised again.
    reader->failClose = true;
    EXPECT_FALSE(m_interface->Open(files, nullptr, nullptr));
    EXPECT_EQ(reader->inits, 1);  // not initialised again
    EXPECT_FALSE(m_interface->IsOpen());
    EXPECT_EQ(m_interface->GetReaderDatabaseInfo(), nullptr);
    reader->failClose = false;

    // The new interface keeps the type id 1099; it has its own reference and is deleted here.
    WqDataInterface* clone = m_interface->CreateInstance();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetTypeId(), 1099);
    delete clone;
}

TEST_F(FEMDataInterfaceTest, AStateLoadedByTheDatabase)
{
    // the database drives the interface: open, meta data, then a state with its geometries
    // and the chosen results
    WqDataFEMInterface* dataInterface = new WqDataFEMInterface(new FixtureReader, 1099);
    WqDatabase* database = new WqDatabase(dataInterface);
    database->AddRef();
    ASSERT_TRUE(database->Open());
    WqDatabaseMetaData* metaData = database->GetMetaData();
    ASSERT_NE(metaData, nullptr);
    int xVel = -1;
    for (int i = 0; i < metaData->GetScalarResultInfos().GetCount(); ++i)
        if (metaData->GetScalarResultInfos()[i]->GetName() == L"X Vel")
            xVel = metaData->GetScalarResultInfos()[i]->GetId();
    WqResultIDArray scalars;
    // Only X Vel is chosen; no other result is loaded with the state.
    scalars.Add(WqResultID(xVel, -1));
    WqStateSpec spec;
    spec.m_pScalarResults = &scalars;
    ASSERT_TRUE(database->AddState(1, spec, false));
    const WqDataState* state = database->GetState(0);
    ASSERT_NE(state, nullptr);
    // Models are looked up by reader geometry id, 10 for the block.
    const WqDataFEMModel* block = state->GetModel(10);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(block->GetGeometry(), nullptr);
    EXPECT_EQ(block->GetGeometry()->GetNumParts(), 4);
    EXPECT_EQ(block->GetGeometry()->GetPart(0)->GetNumElements(), 6);
    const WqDataScalarResult* result = block->FindScalarResult(WqResultID(xVel, -1));
    ASSERT_NE(result, nullptr);
    // Part 0, element 4 gets Vel's component 0 from group 0, item 4.
    EXPECT_EQ((*result->GetPart(0)->GetValues())[4], Value(R_VEL, 0, 4, 0));
    database->Release();
}

TEST(WqDFIMetaDataBuilder, GeometryIdsFollowTheInstancesStatesName)
{
    QelRDatabaseInfo info;
    for (int id : {4, 9}) {
        QelRGeometryInfo* geometry = new QelRGeometryInfo;
        geometry->id = id;
        QelRElementGroupInfo* group = new QelRElementGroupInfo;
        group->id = id;
        geometry->elementGroups.Add(group);
        info.geometries.Add(geometry);
    }
    // geometry 4 in instances 0, 1, 0; geometry 9 in no state
    for (int s = 0; s < 3; ++s) {
        QelRStateInfo* state = new QelRStateInfo;
        state->id = s + 1;
        // Each state names geometry 4 once. The instance is 1 for the second state and 0 for the
        // others.
        WqIntArray ids(4);
        WqIntArray instances(s == 1 ? 1 : 0);
        state->SetGeometryIds(&ids, &instances);
        info.states.Add(state);
    }
    WqDFIMetaDataBuilder builder(nullptr);
    WqDatabaseMetaData* metaData = new WqDatabaseMetaData;
    metaData->AddRef();
    ASSERT_TRUE(builder.Build(info, *metaData));
    // Pairs get ids in the order states first name them: (4,0) is 1 and (4,1) is 2. Geometry 9
    // appears in no state, so it gets id 3 with no instance (-1).
    EXPECT_EQ(builder.FindApiGeometryId(4, 0), 1);
    EXPECT_EQ(builder.FindApiGeometryId(4, 1), 2);
    EXPECT_EQ(builder.FindApiGeometryId(9, -1), 3);
    // The third state names (4,0) again and so reuses id 1.
    EXPECT_EQ(metaData->GetStateInfos().Get(2)->GetGeometryIds()[0], 1);
    EXPECT_EQ(metaData->GetGeometryInfos().Get(0)->GetGeometryIds().GetCount(), 2);

    // a group without parts whose id another group of the geometry uses as a part id
    QelRElementGroupInfo* clash = new QelRElementGroupInfo;
    // Geometry 4's first group lists no parts, so its id 4 is used as a part id. The new group
    // lists part 4 as well, and the builder must refuse the duplicate.
    clash->id = 3;
    clash->AddPart(4, L"Four");
    info.geometries[0]->elementGroups.Add(clash);
    WqDatabaseMetaData* second = new WqDatabaseMetaData;
    second->AddRef();
    EXPECT_FALSE(builder.Build(info, *second));
    second->Release();
    metaData->Release();
}

namespace {

// Two hexahedra over twelve nodes numbered so that the part's order of first use is not the
// reader's, optionally behind a first node that no element uses; a vector and a scalar on the
// nodes, a scalar on the elements, a tensor on the element nodes. Its buffers come from new[]
// or, when asked, from std::malloc, which the interface takes over instead of copying. The
// hexahedra make one part (unlisted, or listed as one part of both, as the kit's readers
// list theirs), or one part each, listed in element order or against it.
class HexReader : public WqFEMReader {
public:
    enum Parts { ONE_PART, PARTS_IN_ORDER, PARTS_REVERSED, ONE_LISTED_PART };
    HexReader(bool mallocBuffers, bool unusedNode, Parts parts = ONE_PART)
        : m_malloc(mallocBuffers), m_unused(unusedNode ? 1 : 0), m_parts(parts)
    {
    }

    WqFEMReader* CreateInstance() override { return new HexReader(m_malloc, m_unused != 0, m_parts); }
    bool CanOpen(const WqStringArray&) override { return true; }
    bool GetReaderInfo(WqFEMReaderInfo& info) override
    {
        info.name = L"Hexes";
        info.tag = L"hex";
        info.description = L"Hexes File";
        info.fileFilter = L"*.hex";
        info.metaDataFlag = 1;
        return true;
    }
    bool Init(const WqStringArray&, WqProgress*, WqError*) override { return true; }
    bool Close() override { return true; }

    bool GetMetaData(QelRDatabaseInfo& info, WqProgress*, WqError*) override
    {
        QelRGeometryInfo* geometry = new QelRGeometryInfo;
        geometry->id = 1;
        QelRElementGroupInfo* hexes = new QelRElementGroupInfo;
        hexes->id = 1;
        hexes->name = L"Hexes";
        if (m_parts == ONE_LISTED_PART) {
            hexes->AddPart(7, L"A");
        } else if (m_parts != ONE_PART) {
            hexes->AddPart(m_parts == PARTS_IN_ORDER ? 7 : 8, L"A");
            hexes->AddPart(m_parts == PARTS_IN_ORDER ? 8 : 7, L"B");
        }
        geometry->elementGroups.Add(hexes);
        info.geometries.Add(geometry);
        QelRStateInfo* state = new QelRStateInfo;
        state->id = 1;
        state->name = L"Step";
        WqIntArray geometries(1);
        WqIntArray instances(0);
        state->SetGeometryIds(&geometries, &instances);
        WqIntArray results(1, 2, 3, 4);
        state->SetResultIds(&results);
        info.states.Add(state);
        const int types[4] = {QELR_RESTYPE_VECTOR, QELR_RESTYPE_SCALAR, QELR_RESTYPE_SCALAR,
                              QELR_RESTYPE_STRESS_TENSOR};
        const int mappings[4] = {QELR_MAPTYPE_NODES, QELR_MAPTYPE_NODES, QELR_MAPTYPE_ELEMENTS,
                                 QELR_MAPTYPE_ELEMENT_NODES};
        const wchar_t* names[4] = {L"Flow", L"Temp", L"Pressure", L"Stress"};
        const int components[4] = {3, 1, 1, 6};
        for (int r = 0; r < 4; ++r) {
            QelRResultInfo* result = new QelRResultInfo;
            result->id = r + 1;
            result->name = names[r];
            result->resultType = types[r];
            result->componentCount = components[r];
            result->mappingType = mappings[r];
            info.results.Add(result);
        }
        return true;
    }

    bool GetGeometry(const QelRGeometrySpec&, QelRGeometry& geometry, WqProgress*, WqError*) override
    {
        // With an unused node, every reader node number shifts up by one and node 0 is used by no
        // element.
        const int count = 12 + m_unused;
        double* xyz = Buffer<double>(3 * count);
        for (int i = 0; i < count; ++i) {
            xyz[3 * i] = i;
            xyz[3 * i + 1] = 10.0 + i;
            xyz[3 * i + 2] = 100.0 + i;
        }
        QelRNodeGroup* nodes = new QelRNodeGroup;
        if (m_malloc)
            nodes->SetMallocData(xyz, count);
        else
            nodes->SetData(xyz, count);
        geometry.AddNodeGroup(nodes);
        // the nodes of the hexahedra, last to first
        int* connectivity = Buffer<int>(16);
        const int hexes[16] = {11, 10, 7, 8, 5, 4, 1, 2, 10, 9, 6, 7, 4, 3, 0, 1};
        for (int k = 0; k < 16; ++k)
            connectivity[k] = hexes[k] + m_unused;
        QelRElementGroup* group = new QelRElementGroup;
        // Allocated without connectivity; the 16-entry buffer is handed over further down. All
        // elements are hexahedra (type 9). Element 1 starts at entry 8.
        group->Allocate(2, 0, 0, false, false);
        group->elementType = 9;
        group->nodeGroupIndex = 0;
        group->SetElementStart(1, 8);
        // ONE_LISTED_PART puts both elements in part 7. The split layouts put element 0 in part 7
        // and element 1 in part 8, whatever order the meta data lists the parts in.
        if (m_parts == ONE_LISTED_PART)
            group->partIds = {7, 7};
        else if (m_parts != ONE_PART)
            group->partIds = {7, 8};
        if (m_malloc)
            group->SetMallocConnectivity(connectivity, 16);
        else
            group->SetConnectivity(connectivity, 16);
        geometry.AddElementGroup(group);
        return true;
    }

    bool GetResults(const QelRResultSpec& spec, QelRResult& result, WqProgress*, WqError*) override
    {
        // Result 3 (Pressure) has 2 elements, result 4 (Stress) 16 element nodes, and the node
        // results 12 or 13 nodes. Every value is resultId * 1000 plus its flat index, so element
        // 1's pressure is 3001.
        const int items = spec.resultId == 3 ? 2 : spec.resultId == 4 ? 16 : 12 + m_unused;
        const int components = spec.resultId == 1 ? 3 : spec.resultId == 4 ? 6 : 1;
        // Tensors held in single precision, as floats to a caller that asks for them.
        if (floatTensors && spec.singlePrecision && spec.resultId == 4) {
            // Answers with floats only when floatTensors is set and the caller asked for single
            // precision. Otherwise the double path below is taken.
            float* floats = static_cast<float*>(std::malloc(sizeof(float) * static_cast<size_t>(items * components)));
            for (int i = 0; i < items * components; ++i)
                floats[i] = spec.resultId * 1000.0f + i;
            QelRResultGroup* group = new QelRResultGroup;
            group->SetMallocFloats(floats, items, components);
            result.AddGroup(group);
            return true;
        }
        double* values = Buffer<double>(items * components);
        for (int i = 0; i < items * components; ++i)
            values[i] = spec.resultId * 1000.0 + i;
        QelRResultGroup* group = new QelRResultGroup;
        if (m_malloc)
            group->SetMallocData(values, items, components);
        else
            group->SetData(values, items, components);
        result.AddGroup(group);
        return true;
    }

    bool floatTensors = false;

private:
    template <class T>
    T* Buffer(int n) const
    {
        return m_malloc ? static_cast<T*>(std::malloc(sizeof(T) * static_cast<size_t>(n))) : new T[static_cast<size_t>(n)];
    }

    bool m_malloc;
    int m_unused;
    Parts m_parts;
};

// Opens a HexReader's model through the interface: its meta data and its geometry, each with
// one reference for the caller.
void OpenHexModel(WqDataFEMInterface& dataInterface, WqDatabaseMetaData*& metaData, WqDataFEMGeometry*& geometry)
{
    metaData = new WqDatabaseMetaData;
    metaData->AddRef();
    WqStringArray files;
    files.Add(L"model.hex");
    // Uses EXPECT rather than ASSERT, so the caller still gets both objects, each with a reference
    // to release, even when opening fails.
    EXPECT_TRUE(dataInterface.Open(files, nullptr, nullptr) && dataInterface.GetMetaData(metaData, nullptr, nullptr));
    geometry = new WqDataFEMGeometry;
    geometry->AddRef();
    // The state names reader geometry 1 in instance 0.
    const int geometryId = dataInterface.GetMetaDataBuilder().FindApiGeometryId(1, 0);
    EXPECT_TRUE(dataInterface.GetGeometry(WqFEMGeometrySpec(geometryId, 1, 1), geometry, nullptr, nullptr));
}

// The request of a HexReader's result of this kind and name on the geometry.
WqFEMResultSpec HexResultSpec(WqDatabaseMetaData* metaData, WqDataFEMGeometry* geometry, int kind, const wchar_t* name)
{
    WqFEMResultSpec s;
    s.m_stateId = 1;
    s.m_modelId = 1;
    WqDataResultInfoINPArray* list = metaData->GetResultInfos(kind);
    // When no result matches, m_resultId keeps the spec's default.
    for (int i = 0; list && i < list->GetCount(); ++i)
        if ((*list)[i] && (*list)[i]->GetName() == name)
            s.m_resultId = (*list)[i]->GetId();
    s.SetGeometry(geometry);
    return s;
}

// Everything the interface makes of a HexReader's model, as plain numbers.
std::vector<double> HexOutcome(bool mallocBuffers, bool unusedNode, HexReader::Parts parts = HexReader::ONE_PART)
{
    WqDataFEMInterface dataInterface(new HexReader(mallocBuffers, unusedNode, parts), 1099);
    std::vector<double> out;
    WqDatabaseMetaData* metaData = nullptr;
    WqDataFEMGeometry* geometry = nullptr;
    OpenHexModel(dataInterface, metaData, geometry);
    // Node data is collected only for a single part. For each node the list gets x, y, z and its
    // reader index, then the node indices and the element starts. Flow vectors, Temp and Pressure
    // follow.
    if (geometry->GetNumParts() == 1) {
        const WqDataFEMPart* part = geometry->GetPart(0);
        const WqNodes* nodes = part->GetNodes();
        EXPECT_EQ(nodes->GetNumNodes(), 12);
        for (int i = 0; i < nodes->GetNumNodes(); ++i) {
            const WqVector& v = (*nodes->GetCoordinates())[i];
            const int source = (*nodes->GetSourceIndices())[i];
            // x was set to the reader index, so the two must be equal.
            EXPECT_EQ(v.x, source);  // every node keeps its own position
            out.insert(out.end(), {v.x, v.y, v.z, static_cast<double>(source)});
        }
        const WqDataFEMElements* elements = part->GetElements();
        for (int k = 0; k < elements->GetNumNodeIndices(); ++k)
            out.push_back(elements->GetNodeIndices()[k]);
        for (int e = 0; e < elements->GetNumElements(); ++e)
            out.push_back(elements->GetElementStarts()[e]);
    }
    auto spec = [&](int kind, const wchar_t* name) { return HexResultSpec(metaData, geometry, kind, name); };
    WqDataVectorResult* flow = new WqDataVectorResult;
    flow->AddRef();
    EXPECT_TRUE(dataInterface.GetVector(spec(WQ_RESTYPE_VECTOR, L"Flow"), flow, nullptr, nullptr));
    const WqVectorArray* vectors = flow->GetPart(0) ? flow->GetPart(0)->GetValues() : nullptr;
    for (int i = 0; vectors && i < vectors->GetCount(); ++i)
        out.insert(out.end(), {(*vectors)[i].x, (*vectors)[i].y, (*vectors)[i].z});
    flow->Release();
    for (const wchar_t* name : {L"Temp", L"Pressure"}) {
        WqDataScalarResult* scalar = new WqDataScalarResult;
        scalar->AddRef();
        EXPECT_TRUE(dataInterface.GetScalar(spec(WQ_RESTYPE_SCALAR, name), scalar, nullptr, nullptr));
        const WqRealArray* values = scalar->GetPart(0) ? scalar->GetPart(0)->GetValues() : nullptr;
        for (int i = 0; values && i < values->GetCount(); ++i)
            out.push_back((*values)[i]);
        scalar->Release();
    }
    geometry->Release();
    metaData->Release();
    return out;
}

// The element-node tensors a HexReader's parts take, part by part, each behind its count.
// With floats the reader answers in single precision when asked, and the interface is asked
// for single-precision results; *floatParts counts the parts that then hold floats.
std::vector<double> HexTensors(bool mallocBuffers, HexReader::Parts parts, bool floats = false,
                               int* floatParts = nullptr)
{
    // The interface is asked for single precision exactly when the reader may answer in floats.
    HexReader* reader = new HexReader(mallocBuffers, false, parts);
    reader->floatTensors = floats;
    WqDataFEMInterface dataInterface(reader, 1099);
    dataInterface.SetSinglePrecisionResults(floats);
    WqDatabaseMetaData* metaData = nullptr;
    WqDataFEMGeometry* geometry = nullptr;
    OpenHexModel(dataInterface, metaData, geometry);
    WqFEMResultSpec spec;
    spec.m_stateId = 1;
    spec.m_modelId = 1;
    const WqDataResultInfoINPArray* list = metaData->GetResultInfos(WQ_RESTYPE_TENSOR);
    if (list && list->GetCount() == 1 && (*list)[0])
        spec.m_resultId = (*list)[0]->GetId();
    spec.SetGeometry(geometry);
    WqDataTensorResult* tensors = new WqDataTensorResult;
    tensors->AddRef();
    std::vector<double> out;
    EXPECT_TRUE(dataInterface.GetTensor(spec, tensors, nullptr, nullptr));
    for (int p = 0; p < geometry->GetNumParts(); ++p) {
        const WqDataPartTensorResult* part = tensors->GetPart(p);
        // With a counter given, float values are written out as they are held. Without one, the
        // doubles from GetValues are used, so both calls must produce the same numbers.
        if (floatParts && part && part->GetFloatValues()) {
            ++*floatParts;
            const WqFloatArray* held = part->GetFloatValues();
            EXPECT_EQ(part->GetNumTensors(), held->GetCount() / 6);
            out.push_back(held->GetCount());
            for (int i = 0; i < held->GetCount(); ++i)
                out.push_back((*held)[i]);
            continue;
        }
        const WqRealArray* values = part ? part->GetValues() : nullptr;
        // A missing part is written as -1.
        out.push_back(values ? values->GetCount() : -1);
        for (int i = 0; values && i < values->GetCount(); ++i)
            out.push_back((*values)[i]);
    }
    tensors->Release();
    geometry->Release();
    metaData->Release();
    return out;
}

}  // namespace

TEST(FEMDataInterfaceBuffers, BuffersFromTheCAllocatorAreTakenOverWithTheSameOutcome)
{
    for (bool unusedNode : {false, true}) {
        SCOPED_TRACE(unusedNode ? "with a node no element uses" : "every node used");
        const std::vector<double> copied = HexOutcome(false, unusedNode);
        // 12 nodes of 4 numbers, 16 node indices, 2 starts, 12 vectors, 12 + 2 scalars
        ASSERT_EQ(copied.size(), 12u * 4 + 16 + 2 + 12 * 3 + 12 + 2);
        EXPECT_EQ(HexOutcome(true, unusedNode), copied);
        // one listed part of every element is the whole group, from either kind of buffer
        EXPECT_EQ(HexOutcome(true, unusedNode, HexReader::ONE_LISTED_PART), copied);
        EXPECT_EQ(HexOutcome(false, unusedNode, HexReader::ONE_LISTED_PART), copied);
        // the first node used is the reader's node 11 (12 behind the unused one), and its
        // values follow it; the elements keep their reader order
        const double first = unusedNode ? 12.0 : 11.0;
        // copied[3] is the first node's reader index. The first hexahedron starts with node 11, or
        // 12 behind the unused node.
        EXPECT_EQ(copied[3], first);
        // Flow's x of node n is 1000 + 3n, and Temp is 2000 + n. The last value is element 1's
        // pressure, 3001.
        EXPECT_EQ(copied[12 * 4 + 16 + 2], 1000.0 + 3 * first);
        EXPECT_EQ(copied[12 * 4 + 16 + 2 + 36], 2000.0 + first);
        EXPECT_EQ(copied.back(), 3001.0);
    }
}

TEST(FEMDataInterfaceBuffers, TensorsOverSeveralPartsHaveTheSameOutcomeFromEitherBuffer)
{
    // One part; two parts whose element nodes follow each other through the reader's values
    // (taken over from the C allocator's buffer); two parts that take them in the other order.
    for (HexReader::Parts parts : {HexReader::ONE_PART, HexReader::PARTS_IN_ORDER, HexReader::PARTS_REVERSED}) {
        SCOPED_TRACE(parts);
        const std::vector<double> copied = HexTensors(false, parts);
        EXPECT_EQ(HexTensors(true, parts), copied);
        // Single-precision tensors handed over stay floats; any other layout is widened.
        int floatParts = 0;
        EXPECT_EQ(HexTensors(true, parts, true, &floatParts), copied);
        // Reversed parts take their element nodes against the reader's order and are widened to
        // doubles. In the other layouts every part keeps floats: one part or two.
        EXPECT_EQ(floatParts, parts == HexReader::PARTS_REVERSED ? 0 : parts == HexReader::ONE_PART ? 1 : 2);
        EXPECT_EQ(HexTensors(true, parts, true), copied);  // the floats widened on demand
        if (parts == HexReader::ONE_PART) {
            // 16 element nodes of 6 values make 96 values, from 4000 to 4095.
            ASSERT_EQ(copied.size(), 1u + 96);
            EXPECT_EQ(copied[0], 96.0);
            EXPECT_EQ(copied[1], 4000.0);
            EXPECT_EQ(copied.back(), 4095.0);
            continue;
        }
        // each part: its 8 element nodes of 6 values, the first part the reader's first
        // hexahedron when listed in order
        ASSERT_EQ(copied.size(), 2u * (1 + 48));
        EXPECT_EQ(copied[0], 48.0);
        EXPECT_EQ(copied[49], 48.0);
        // The first hexahedron's element nodes are values 4000 to 4047, the second's 4048 to 4095.
        const double first = parts == HexReader::PARTS_IN_ORDER ? 4000.0 : 4048.0;
        const double second = parts == HexReader::PARTS_IN_ORDER ? 4048.0 : 4000.0;
        for (int k = 0; k < 48; ++k) {
            EXPECT_EQ(copied[1 + k], first + k);
            EXPECT_EQ(copied[50 + k], second + k);
        }
    }
}

namespace {

// A HexReader's model cut into its two parts, part by part: each node's position and reader
// index, the node indices and starts, then the node vectors and the node and element
// scalars. With single precision the interface is asked for results to be written in
// single precision; *floatParts counts the part results that then hold floats.
std::vector<std::vector<double>> HexParts(bool mallocBuffers, HexReader::Parts parts, bool single, int* floatParts)
{
    // Always behind an unused node, so every reader node number is one higher than in the hexes
    // list.
    WqDataFEMInterface dataInterface(new HexReader(mallocBuffers, true, parts), 1099);
    dataInterface.SetSinglePrecisionResults(single);
    WqDatabaseMetaData* metaData = nullptr;
    WqDataFEMGeometry* geometry = nullptr;
    OpenHexModel(dataInterface, metaData, geometry);
    std::vector<std::vector<double>> out(static_cast<size_t>(geometry->GetNumParts()));
    for (int p = 0; p < geometry->GetNumParts(); ++p) {
        const WqNodes* nodes = geometry->GetPart(p)->GetNodes();
        for (int i = 0; i < nodes->GetNumNodes(); ++i) {
            const WqVector& v = (*nodes->GetCoordinates())[i];
            out[static_cast<size_t>(p)].insert(out[static_cast<size_t>(p)].end(),
                                               {v.x, v.y, v.z, static_cast<double>((*nodes->GetSourceIndices())[i])});
        }
        const WqDataFEMElements* elements = geometry->GetPart(p)->GetElements();
        for (int k = 0; k < elements->GetNumNodeIndices(); ++k)
            out[static_cast<size_t>(p)].push_back(elements->GetNodeIndices()[k]);
        for (int e = 0; e < elements->GetNumElements(); ++e)
            out[static_cast<size_t>(p)].push_back(elements->GetElementStarts()[e]);
    }
    auto spec = [&](int kind, const wchar_t* name) { return HexResultSpec(metaData, geometry, kind, name); };
    WqDataVectorResult* flow = new WqDataVectorResult;
    flow->AddRef();
    EXPECT_TRUE(dataInterface.GetVector(spec(WQ_RESTYPE_VECTOR, L"Flow"), flow, nullptr, nullptr));
    for (int p = 0; p < geometry->GetNumParts(); ++p) {
        WqDataPartVectorResult* part = flow->GetPart(p);
        *floatParts += part && part->GetFloatValues() ? 1 : 0;
        const WqVectorArray* vectors = part ? part->GetValues() : nullptr;
        for (int i = 0; vectors && i < vectors->GetCount(); ++i)
            out[static_cast<size_t>(p)].insert(out[static_cast<size_t>(p)].end(),
                                               {(*vectors)[i].x, (*vectors)[i].y, (*vectors)[i].z});
    }
    flow->Release();
    for (const wchar_t* name : {L"Temp", L"Pressure"}) {
        WqDataScalarResult* scalar = new WqDataScalarResult;
        scalar->AddRef();
        EXPECT_TRUE(dataInterface.GetScalar(spec(WQ_RESTYPE_SCALAR, name), scalar, nullptr, nullptr));
        for (int p = 0; p < geometry->GetNumParts(); ++p) {
            WqDataPartScalarResult* part = scalar->GetPart(p);
            *floatParts += part && part->GetFloatValues() ? 1 : 0;
            const WqRealArray* values = part ? part->GetValues() : nullptr;
            for (int i = 0; values && i < values->GetCount(); ++i)
                out[static_cast<size_t>(p)].push_back((*values)[i]);
        }
        scalar->Release();
    }
    geometry->Release();
    metaData->Release();
    return out;
}

}  // namespace

TEST(FEMDataInterfaceBuffers, TheLargestPartTakesTheBuffersOverWithTheSameOutcome)
{
    // The last part made of a group takes the reader's buffers over (its elements' nodes moved
    // to the front, the nodes it does not use dropped); results to be written in single
    // precision are narrowed part by part. Neither changes a value.
    for (HexReader::Parts parts : {HexReader::PARTS_IN_ORDER, HexReader::PARTS_REVERSED}) {
        SCOPED_TRACE(parts);
        int floatParts = 0;
        const std::vector<std::vector<double>> copied = HexParts(false, parts, false, &floatParts);
        EXPECT_EQ(floatParts, 0);
        EXPECT_EQ(HexParts(true, parts, false, &floatParts), copied);
        EXPECT_EQ(floatParts, 0);
        EXPECT_EQ(HexParts(true, parts, true, &floatParts), copied);
        EXPECT_EQ(floatParts, 6);  // three results of two parts
        ASSERT_EQ(copied.size(), 2u);
        // Part A is the reader's first hexahedron (nodes 11 10 7 8 5 4 1 2, behind the unused
        // node) when listed in order, its second (10 9 6 7 4 3 0 1) against it; each part
        // numbers its own 8 nodes in the order its element uses them.
        for (size_t p = 0; p < 2; ++p) {
            SCOPED_TRACE(p);
            const bool first = (parts == HexReader::PARTS_IN_ORDER) == (p == 0);
            const std::vector<double>& part = copied[p];
            // Each part holds 8 nodes of 4 values (positions 0 to 31), 8 node indices (32 to 39),
            // 1 start (40), 8 vectors of 3 (41 to 64), 8 Temps (65 to 72) and 1 Pressure (73).
            ASSERT_EQ(part.size(), 8u * 4 + 8 + 1 + 8 * 3 + 8 + 1);
            const std::vector<int> reader = first ? std::vector<int>{11, 10, 7, 8, 5, 4, 1, 2}
                                                  : std::vector<int>{10, 9, 6, 7, 4, 3, 0, 1};
            for (size_t i = 0; i < 8; ++i) {
                // The unused node shifts every listed node up by one, so in the first hexahedron
                // node 11 is reader node 12. Its x, its index and its values all follow from that
                // number.
                const double node = reader[i] + 1;
                EXPECT_EQ(part[4 * i], node);
                EXPECT_EQ(part[4 * i + 1], 10.0 + node);
                EXPECT_EQ(part[4 * i + 2], 100.0 + node);
                EXPECT_EQ(part[4 * i + 3], node);
                // Each part numbers its nodes 0 to 7 in the order its one element uses them.
                EXPECT_EQ(part[32 + i], static_cast<double>(i));
                EXPECT_EQ(part[41 + 3 * i], 1000.0 + 3 * node);
                EXPECT_EQ(part[41 + 3 * i + 2], 1000.0 + 3 * node + 2);
                EXPECT_EQ(part[65 + i], 2000.0 + node);
            }
            EXPECT_EQ(part[40], 0.0);
            // Pressure is per element, so the part holding the first hexahedron gets 3000 and the
            // other 3001.
            EXPECT_EQ(part.back(), first ? 3000.0 : 3001.0);
        }
    }
}

// The hexahedra of a HexReader as a mesh-only model: its state names no geometry, so the
// geometry is mapped without instance, while the reader's set items name instance 0 of it,
// as the kit's readers name the mesh they read. Set 1 holds the second hexahedron (reader
// element 1), set 2 both, listed against their order.
class MeshOnlyHexReader : public HexReader {
public:
    explicit MeshOnlyHexReader(Parts parts) : HexReader(false, false, parts), m_layout(parts) {}
    WqFEMReader* CreateInstance() override { return new MeshOnlyHexReader(m_layout); }
    bool GetMetaData(QelRDatabaseInfo& info, WqProgress* progress, WqError* error) override
    {
        if (!HexReader::GetMetaData(info, progress, error))
            return false;
        // With no geometry named by any state, the builder maps reader geometry 1 only without an
        // instance.
        info.states[0]->geometryIds.Clear();
        info.states[0]->geometryInstanceIds.Clear();
        for (int id = 1; id <= 3; ++id) {
            QelRSetInfo* set = new QelRSetInfo;
            set->id = id;
            set->name = id == 1 ? L"Second" : id == 2 ? L"Both" : L"Long";
            set->itemType = 4;
            info.sets.Add(set);
        }
        return true;
    }
    bool GetSet(int setId, QelRSet& set, WqProgress*, WqError*) override
    {
        // Set 1 holds element 1, set 2 elements 1 and 0.
        std::vector<int> elements = setId == 1 ? std::vector<int>{1} : std::vector<int>{1, 0};
        // A long list (looked up in a mask of its range): both elements many times over and
        // items that no part holds.
        for (int i = 0; setId == 3 && i < 100; ++i)
            elements.push_back(i % 3 == 2 ? 2 + i % 7 : i % 2);
        QelRSetItem* items = new QelRSetItem[elements.size()];
        for (std::size_t i = 0; i < elements.size(); ++i) {
            items[i].geometryId = 1;
            items[i].geometryInstanceId = 0;
            items[i].groupIndex = 0;
            items[i].item = elements[i];
        }
        set.SetItems(items, static_cast<int>(elements.size()));
        return true;
    }

private:
    Parts m_layout;
};

TEST(FEMDataInterfaceSets, ItemsOfAMeshOnlyModelsGeometryFindItsParts)
{
    const struct
    {
        HexReader::Parts parts;
        // per set: (part id, index in the part) of its items
        std::vector<std::pair<int, int>> second, both;
    } rows[] = {
        {HexReader::ONE_PART, {{1, 1}}, {{1, 0}, {1, 1}}},
        {HexReader::PARTS_IN_ORDER, {{8, 0}}, {{7, 0}, {8, 0}}},
        {HexReader::PARTS_REVERSED, {{8, 0}}, {{7, 0}, {8, 0}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.parts));
        WqDataFEMInterface dataInterface(new MeshOnlyHexReader(row.parts), 1099);
        WqDatabaseMetaData* metaData = new WqDatabaseMetaData;
        metaData->AddRef();
        WqStringArray files;
        files.Add(L"model.hex");
        ASSERT_TRUE(dataInterface.Open(files, nullptr, nullptr));
        ASSERT_TRUE(dataInterface.GetMetaData(metaData, nullptr, nullptr));
        // The geometry is found without an instance (-1), and not under instance 0, while the set
        // items still name instance 0.
        const int geometryId = dataInterface.GetMetaDataBuilder().FindApiGeometryId(1, -1);
        ASSERT_GE(geometryId, 0);
        EXPECT_LT(dataInterface.GetMetaDataBuilder().FindApiGeometryId(1, 0), 0);
        WqDataFEMGeometry* geometry = new WqDataFEMGeometry;
        geometry->AddRef();
        ASSERT_TRUE(dataInterface.GetGeometry(WqFEMGeometrySpec(geometryId, 1, 1), geometry, nullptr, nullptr));
        WqDataFEMGeometry* geometries[1] = {geometry};
        for (int id = 1; id <= 3; ++id) {
            WqFEMSetSpec spec;
            spec.m_setId = id;
            spec.SetGeometries(geometries, 1);
            WqDataSet* set = new WqDataSet;
            set->AddRef();
            ASSERT_TRUE(dataInterface.GetSet(spec, set, nullptr, nullptr));
            std::vector<std::pair<int, int>> items;
            for (const WqDataSetItem& item : set->GetItems()) {
                EXPECT_EQ(item.geometryId, geometryId);
                items.emplace_back(item.partId, item.index);
            }
            // Set 1 gives the second-set items and sets 2 and 3 the both-elements items.
            // Duplicates and elements that no part holds add nothing.
            EXPECT_EQ(items, id == 1 ? row.second : row.both) << id;
            set->Release();
        }
        geometry->Release();
        metaData->Release();
    }
}

} // namespace fem_data_interface_test
