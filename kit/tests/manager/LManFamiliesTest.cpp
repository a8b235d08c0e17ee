// The library manager's loaders of properties, curves, surfaces, cases and contact pairs:
// the test model's objects, published through their definers and served from the objects,
// come back as equal objects; the edge cases of the loaders; inconsistent datasets fail with
// the format error and leave nothing behind once the model is deleted.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/objects/vis_ASurf.h"
#include "kit/model/objects/vis_CPair.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_ICase.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/model/objects/vis_UProp.h"
#include "kit/system/vsy_System.h"
#include "kit/tests/KitTestModel.h"
#include "kit/tests/KitTestSupport.h"
#include "kit/tests/manager/LManModelFixture.h"
#include "kit/tests/model/objects/PropStreams.h"

namespace l_man_families_test {

namespace {

// Adds to the model fixture the helpers the tests share: a load that must end without report or
// object error, the model's solution property list, a typed lookup in one of the source model's
// hash tables, and the entry count of one of the loaded model's tables.
class LManFamiliesTest : public LManModelFixture
{
protected:
    // Loads the opened library into the model; no report, no failure.
    void load()
    {
        vdm_LManLoadModel(lman, model);
        expectNoReport();
        // A fatal assertion inside this void helper returns from load() only, so the calling test
        // carries on after it; the later lookups then fail on their own.
        ASSERT_EQ(vsy_ObjectError(lman), 0);
    }
    vsy_List* list()
    {
        // l starts null, so a get that stores nothing yields null, which the tests check with
        // ASSERT_NE before they use the list.
        vsy_List* l = nullptr;
        vis_ModelGetList(model, VIS_OBJ_SPROP, &l);
        return l;
    }
    template <typename T>
    T* held(vsy_HashTable* t, int key)
    {
        // v starts null, so a key the lookup does not store anything for gives a null T*.
        void* v = nullptr;
        vsy_HashTableLookup(t, key, &v);
        return static_cast<T*>(v);
    }
    int count(int type)
    {
        // -1 stands for a model that has no table of this type at all, which keeps it apart from
        // an empty table's 0; the tests compare against exact counts such as 2 or 3.
        int n = -1;
        if (vsy_HashTable* t = table(type))
            vsy_HashTableCount(t, &n);
        return n;
    }
};

// The values of a dataset of the library, served from the given model's objects (the
// families of this test only): empty when they are not served.
std::vector<unsigned char> Reserve(vis_Model* m, vdm_Dataset* d)
{
    char name[VDM_DATASET_NAME], base[VDM_DATASET_NAME];
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0, id = 0, number = 0, j = 0, k = 0, width = 0;
    // The inquiry gives the number of values and their type; DecodeName splits off the number in
    // the name, which selects the object that the read serves the dataset from.
    vdm_DatasetInq(d, name, &length, &rows, &columns, &type);
    vdm_DatasetGetId(d, &id);
    vdm_DatasetDecodeName(d, base, &number, &j, &k);
    vsy_DataTypeSize(type, &width);
    // The buffer holds length values of the type's width, for example 12 values of width 8 take 96
    // bytes.
    std::vector<unsigned char> out(static_cast<std::size_t>(length) * static_cast<std::size_t>(width));
    int served = 0;
    // Only the model's objects of the families under test are handed to the read, the other slots
    // are null; the flag after the objects asks for doubles exactly when the dataset's type is
    // SYS_DOUBLE.
    vdm_DatasetReadModel(nullptr, nullptr, nullptr, nullptr, nullptr, m->mprop, m->eprop, m->tcurve, m->rcase,
                         m->icase, m->lcase, m->mcase, m->asurf, m->cpair, m->sprop, nullptr, nullptr, id, number,
                         type == SYS_DOUBLE, out.data(), length, &served);
    // An unserved dataset comes back empty, and the caller skips an empty result.
    if (!served)
        out.clear();
    return out;
}

// Saves a loaded object's streams through its class's own size and save functions with no round
// trip, so the streams show the layout that the loader itself built.
template <typename P>
PropStreams Streams(P* p, void (*size)(P*, int, int*), void (*save)(P*, int, void*))
{
    return SaveStreams(p, size, save);
}

// The streams of a property as a fresh one of its class that loads them writes them: its
// slots in type order, as a loader makes them.
PropStreams Canonical(vis_MProp* p)
{
    // The fresh copy is defined with the source's type before loading, so its slots exist as the
    // loader would make them.
    vis_MProp* c = vis_MPropBegin();
    vis_MPropDef(c, p->type);
    // Round trip: the source's streams are loaded into the copy and saved again, so the comparison
    // does not depend on the order in which the source's slots were set.
    LoadStreams(c, SaveStreams(p, vis_MPropStreamSize, vis_MPropStreamSave), vis_MPropStreamLoad);
    PropStreams s = SaveStreams(c, vis_MPropStreamSize, vis_MPropStreamSave);
    vis_MPropEnd(c);
    return s;
}

PropStreams Canonical(vis_EProp* p)
{
    // The same round trip for an element property, defined by its element class.
    vis_EProp* c = vis_EPropBegin();
    vis_EPropDef(c, p->eclass);
    LoadStreams(c, SaveStreams(p, vis_EPropStreamSize, vis_EPropStreamSave), vis_EPropStreamLoad);
    PropStreams s = SaveStreams(c, vis_EPropStreamSize, vis_EPropStreamSave);
    vis_EPropEnd(c);
    return s;
}

PropStreams Canonical(vis_SProp* p)
{
    // The same round trip for a solution property, defined by its class.
    vis_SProp* c = vis_SPropBegin();
    vis_SPropDef(c, p->sclass);
    LoadStreams(c, SaveStreams(p, vis_SPropStreamSize, vis_SPropStreamSave), vis_SPropStreamLoad);
    PropStreams s = SaveStreams(c, vis_SPropStreamSize, vis_SPropStreamSave);
    vis_SPropEnd(c);
    return s;
}

// Identifiers of the families that are served in their table's order (which a loaded
// table need not share): properties and curves.
bool TableOrdered(vdm_Dataset* d)
{
    int id = 0;
    vdm_DatasetGetId(d, &id);
    // Datasets with ids in these two ranges are left out of the byte comparison; their objects are
    // compared field by field in the test instead.
    return (id >= 1130 && id <= 1165) || (id >= 1180 && id <= 1183);
}

void ExpectSameStreams(const PropStreams& a, const PropStreams& b, const std::string& what)
{
    // Each of the four streams is compared on its own, so a failure names the stream as well as
    // the family passed in what.
    EXPECT_EQ(a.flags, b.flags) << what;
    EXPECT_EQ(a.ints, b.ints) << what;
    EXPECT_EQ(a.doubles, b.doubles) << what;
    EXPECT_EQ(a.words, b.words) << what;
}

TEST_F(LManFamiliesTest, EveryFamilyComesBackAsItWasPublished)
{
    open();
    // Counted after open and before the load, so the check at the end covers only the blocks that
    // the load allocates.
    const std::size_t before = liveBlocks();
    load();

    // Every dataset of the families, served again from the loaded objects, holds what the
    // source objects published.
    int total = 0, compared = 0;
    // lib->values keeps the published bytes at the same index as the library's datasets, so the
    // comparison pairs them by position.
    vdm_LibraryGetNumDataset(lib->library, &total);
    for (int i = 0; i < total; ++i) {
        vdm_Dataset* d = nullptr;
        vdm_LibraryGetDataset(lib->library, i, &d);
        const std::vector<unsigned char> again = Reserve(model, d);
        if (again.empty() || TableOrdered(d))
            continue;
        ++compared;
        char name[VDM_DATASET_NAME];
        vdm_DatasetGetName(d, name);
        // EXPECT_TRUE on the vector comparison prints only the dataset's name rather than both
        // byte vectors.
        EXPECT_TRUE(again == lib->values[static_cast<std::size_t>(i)]) << name;
    }
    expectNoReport();
    // Requiring more than 60 compared datasets stops the loop from passing by skipping everything,
    // as it would if Reserve served nothing.
    EXPECT_GT(compared, 60);

    // Properties: streams, classes, ids and names.
    EXPECT_EQ(count(VIS_OBJ_MPROP), 2);
    // Source objects come from the source model's hash tables by id, and loaded ones from the
    // model's tables under the same id.
    for (int id : {1, 2}) {
        auto* a = held<vis_MProp>(source->mprop, id);
        auto* b = lookup<vis_MProp>(VIS_OBJ_MPROP, id);
        ASSERT_NE(b, nullptr) << id;
        // Only the source side is normalized by Canonical; the loaded side is saved as it stands,
        // so the loader must produce the canonical layout itself.
        ExpectSameStreams(Canonical(a), Streams(b, vis_MPropStreamSize, vis_MPropStreamSave), "material");
        char na[VIS_NAME_SIZE], nb[VIS_NAME_SIZE];
        vis_MPropGetName(a, na);
        vis_MPropGetName(b, nb);
        EXPECT_STREQ(na, nb);
        EXPECT_EQ(b->type, a->type);
        EXPECT_EQ(b->id, id);
    }
    int curve = 0;
    // Value 4 of material 2 holds an id, and it must come back as 3, the id of one of the curves
    // checked below.
    vis_MPropValueId(lookup<vis_MProp>(VIS_OBJ_MPROP, 2), 4, &curve);
    EXPECT_EQ(curve, 3);
    EXPECT_EQ(count(VIS_OBJ_EPROP), 2);
    for (int id : {10, 20}) {
        auto* a = held<vis_EProp>(source->eprop, id);
        auto* b = lookup<vis_EProp>(VIS_OBJ_EPROP, id);
        ASSERT_NE(b, nullptr) << id;
        ExpectSameStreams(Canonical(a), Streams(b, vis_EPropStreamSize, vis_EPropStreamSave), "element property");
        EXPECT_EQ(b->eclass, a->eclass);
        EXPECT_EQ(b->id, id);
    }
    auto* skin = lookup<vis_EProp>(VIS_OBJ_EPROP, 20);
    char text[VIS_NAME_SIZE] = {};
    // Text, name and integer values of property 20 are read through separate accessors, and each
    // of them must survive the load.
    vis_EPropValueString(skin, 66, text);
    EXPECT_STREQ(text, "S4R");
    vis_EPropGetName(skin, text);
    EXPECT_STREQ(text, "Skin");
    int layup[2] = {};
    // The array has room for exactly the two integers that are expected back.
    vis_EPropValueInteger(skin, VIS_UPROP_DATA, layup);
    EXPECT_EQ(std::vector<int>(layup, layup + 2), (std::vector<int>{45, -45}));
    ASSERT_NE(list(), nullptr);
    // Solution properties live in a list rather than a hash table, so source and loaded ones are
    // paired by positions 1 and 2, and each class must equal its position.
    for (int position : {1, 2}) {
        void *a = nullptr, *b = nullptr;
        vsy_ListGet(source->sprop, position, &a);
        vsy_ListGet(list(), position, &b);
        ASSERT_NE(b, nullptr) << position;
        ExpectSameStreams(Canonical(static_cast<vis_SProp*>(a)),
                          Streams(static_cast<vis_SProp*>(b), vis_SPropStreamSize, vis_SPropStreamSave),
                          "solution property");
        EXPECT_EQ(static_cast<vis_SProp*>(b)->sclass, position);
    }

    // Curves: the tabulated points, the step of curve 3 included, and the factors.
    EXPECT_EQ(count(VIS_OBJ_FPROP), 3);
    for (int id : {3, 4, 6}) {
        auto* a = held<vis_TCurve>(source->tcurve, id);
        auto* b = lookup<vis_TCurve>(VIS_OBJ_FPROP, id);
        ASSERT_NE(b, nullptr) << id;
        EXPECT_EQ(b->type, a->type);
        EXPECT_EQ(b->nval, a->nval);
        EXPECT_EQ(b->npts, a->npts);
        EXPECT_EQ(std::vector<double>(b->factor, b->factor + 4), std::vector<double>(a->factor, a->factor + 4));
        // A curve without points has no x or y to compare; y holds npts rows of nval values, so
        // the whole block is compared.
        if (a->npts > 0) {
            EXPECT_EQ(std::vector<double>(b->x, b->x + b->npts), std::vector<double>(a->x, a->x + a->npts));
            EXPECT_EQ(std::vector<double>(b->y, b->y + b->npts * b->nval),
                      std::vector<double>(a->y, a->y + a->npts * a->nval));
        }
        EXPECT_EQ(b->id, id);
    }
    const double at[3] = {0.5, 1.0, 2.5};
    double ya[3], yb[3];
    // Evaluating both curves at 0.5, 1.0 and 2.5 checks the step of curve 3 as the evaluator sees
    // it, not only the stored points.
    vis_TCurveEvaldv(held<vis_TCurve>(source->tcurve, 3), 3, at, ya);
    vis_TCurveEvaldv(lookup<vis_TCurve>(VIS_OBJ_FPROP, 3), 3, at, yb);
    EXPECT_EQ(std::vector<double>(yb, yb + 3), std::vector<double>(ya, ya + 3));

    // Surfaces, the segments of the ruled one included.
    EXPECT_EQ(count(VIS_OBJ_ASURF), 3);
    auto* ruled = lookup<vis_ASurf>(VIS_OBJ_ASURF, 2);
    ASSERT_NE(ruled, nullptr);
    int segments = 0, type = 0, ids[3] = {};
    vis_ASurfNumSegment(ruled, &segments);
    vis_ASurfGetSegment(ruled, 2, &type, ids);
    // Several results are gathered in one vector so that a mismatch prints all of them together, a
    // pattern this test repeats below.
    EXPECT_EQ(std::vector<int>({segments, type, ids[2]}), std::vector<int>({2, 2, 3}));
    vis_ASurfGetName(ruled, text);
    EXPECT_STREQ(text, "Die");

    // Restraints: the cases' ids and names, prescribed values with their table ids and
    // derivative types, masters, element restraints; the complex case in pairs.
    EXPECT_EQ(count(VIS_OBJ_RCASE), 2);
    auto* supports = lookup<vis_RCase>(VIS_OBJ_RCASE, 1);
    ASSERT_NE(supports, nullptr);
    vis_RCaseGetName(supports, text);
    EXPECT_STREQ(text, "Supports");
    EXPECT_EQ(supports->id, 1);
    int rtype = 0, master = 0, tid = 0, dot = 0;
    double value[2] = {};
    vis_RCaseSPCdv(supports, 2, 1, &rtype, value, &master);
    vis_RCaseSPCTId(supports, 2, 1, &tid);
    vis_RCaseSPCDot(supports, 2, 1, &dot);
    EXPECT_EQ(std::vector<double>({double(rtype), value[0], double(tid), double(dot)}),
              std::vector<double>({2, 0.5, 3, 1}));
    // Entry (3, 6) carries a master: type 3 with master 4.
    vis_RCaseSPCdv(supports, 3, 6, &rtype, value, &master);
    EXPECT_EQ(std::vector<int>({rtype, master}), std::vector<int>({3, 4}));
    vis_RCaseElemCdv(supports, 2, 2, &rtype, value);
    EXPECT_EQ(std::vector<double>({double(rtype), value[0]}), std::vector<double>({2, 1.5}));
    auto* harmonic = lookup<vis_RCase>(VIS_OBJ_RCASE, 2);
    ASSERT_NE(harmonic, nullptr);
    EXPECT_EQ(harmonic->mode, 1);
    // Complex mode 5 makes the accessors give pairs, so value and tids each receive two entries;
    // mode 1, which the case was loaded with, is restored at the end so later reads see the loaded
    // mode.
    vis_RCaseSetComplexMode(harmonic, 5);
    int tids[2] = {};
    vis_RCaseSPCdv(harmonic, 5, 1, &rtype, value, &master);
    vis_RCaseSPCTId(harmonic, 5, 1, tids);
    EXPECT_EQ(std::vector<double>({value[0], value[1], double(tids[0]), double(tids[1])}),
              std::vector<double>({1, -2, 3, 4}));
    vis_RCaseSetComplexMode(harmonic, 1);

    // Constraints of 3 and 2 terms and a tie.
    auto* mpc = lookup<vis_MCase>(VIS_OBJ_MCASE, 1);
    ASSERT_NE(mpc, nullptr);
    int terms[5] = {};
    // terms is filled from index 1, so slot 0 stays unused and the vector takes entries 1 to 4;
    // entry 2 has no terms.
    for (int i = 1; i <= 4; ++i)
        vis_MCaseNum(mpc, i, &terms[i]);
    EXPECT_EQ(std::vector<int>(terms + 1, terms + 5), (std::vector<int>{3, 0, 2, 2}));
    vis_MCaseType(mpc, 3, &type);
    EXPECT_EQ(type, VIS_MCASE_TIE);

    // Initial values at every node, rates at two.
    auto* initial = lookup<vis_ICase>(VIS_OBJ_ICASE, 1);
    ASSERT_NE(initial, nullptr);
    // Arrays of 32 match the limit of 32 tags per node that a later test enforces.
    int n = 0, tags[32] = {};
    double values[32] = {};
    vis_ICaseSPVNum(initial, VIS_ICASE_RATE, &n);
    EXPECT_EQ(n, 2);
    vis_ICaseSPVdv(initial, 7, VIS_ICASE_RATE, &n, tags, values);
    EXPECT_EQ(std::vector<double>({double(n), double(tags[0]), values[0]}), std::vector<double>({1, 3, 9.5}));
    vis_ICaseSPVdv(initial, 12, VIS_ICASE_VALUE, &n, tags, values);
    // The expected values are written as the product 0.1 * 12 because that double differs from the
    // literal 1.2, and the comparison is exact.
    EXPECT_EQ(std::vector<double>(values, values + n), (std::vector<double>{0.1 * 12, -0.1 * 12}));

    // Loads: a force without moment sets the force alone; table ids; the case's grid
    // functions; complex faces in pairs.
    auto* loads = lookup<vis_LCase>(VIS_OBJ_LCASE, 1);
    ASSERT_NE(loads, nullptr);
    vis_LCaseGetName(loads, text);
    EXPECT_STREQ(text, "Loads");
    void* gridfun = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &gridfun);
    // The case must share the model's own grid function object, so the two are compared as
    // pointers.
    EXPECT_EQ(loads->gridfun, gridfun);
    int flag = 0, ftids[3] = {};
    vis_LCaseConcFlag(loads, 3, 2, &flag);
    EXPECT_EQ(flag, 0);
    vis_LCaseConcFlag(loads, 4, 2, &flag);
    EXPECT_EQ(flag, 1);
    vis_LCaseConcTId(loads, 3, 1, ftids);
    EXPECT_EQ(std::vector<int>(ftids, ftids + 3), (std::vector<int>{3, 0, 4}));
    vis_LCaseConcNum(loads, 4, &n);
    EXPECT_EQ(n, 12);
    double accel[4][3];
    // A single call fills four triples; one component of each is checked.
    vis_LCaseAcceldv(loads, accel[0], accel[1], accel[2], accel[3]);
    EXPECT_EQ(std::vector<double>({accel[0][2], accel[1][0], accel[2][2], accel[3][2]}),
              std::vector<double>({-9.81, 1, 2, 0.5}));
    auto* wave = lookup<vis_LCase>(VIS_OBJ_LCASE, 2);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->complexmode, 1);
    // The same pairing as for the restraint case: mode 5 gives the real and imaginary parts, here
    // four pairs for the face, and mode 1 is restored afterwards.
    vis_LCaseSetComplexMode(wave, 5);
    double pairs[8] = {};
    vis_LCaseDistdv(wave, 3, 2, 5, 2, 0, pairs);
    EXPECT_EQ(std::vector<double>(pairs, pairs + 8), (std::vector<double>{5, -5, 6, -6, 7, -7, 8, -8}));
    vis_LCaseDistTId(wave, 3, 1, 6, 2, tids);
    EXPECT_EQ(std::vector<int>(tids, tids + 2), (std::vector<int>{3, 4}));
    vis_LCaseSetComplexMode(wave, 1);

    // Contact pairs: faces against nodes with areas and settings; edges against a surface.
    auto* tied = lookup<vis_CPair>(VIS_OBJ_CPAIR, 1);
    ASSERT_NE(tied, nullptr);
    vis_CPairGetName(tied, text);
    EXPECT_STREQ(text, "Tied");
    int elements = 0, entities = 0, self = 0;
    vis_CPairMasterNum(tied, &elements, &entities);
    double area = 0.0, tolerance = 0.0;
    vis_CPairSlaveArea(tied, 6, &area);
    vis_CPairValueInteger(tied, 7, &self);
    vis_CPairValueDouble(tied, 9, &tolerance);
    EXPECT_EQ(std::vector<double>({double(elements), double(entities), area, double(self), tolerance}),
              std::vector<double>({2, 3, 1.5, 1, 1e-4}));
    auto* rigid = lookup<vis_CPair>(VIS_OBJ_CPAIR, 2);
    ASSERT_NE(rigid, nullptr);
    int surface = 0, ctype = 0;
    vis_CPairGetInt(rigid, &surface);
    vis_CPairGetType(rigid, &ctype);
    vis_CPairSlaveNum(rigid, &elements, &entities);
    EXPECT_EQ(std::vector<int>({surface, ctype, elements, entities}), std::vector<int>({1, 2, 1, 2}));

    // Every block the load made goes with the model.
    vis_ModelDelete(model);
    expectNoReport();
    // Because the count was taken after open, the library's own blocks do not enter the
    // comparison.
    EXPECT_EQ(liveBlocks(), before);
}

TEST_F(LManFamiliesTest, CaseParametersSelectTheCases)
{
    open();
    // With both parameters at 0, the load, restraint and constraint case tables are absent (null,
    // not empty), while the initial case and both contact pairs still load.
    vdm_LManSetParami(lman, LMAN_LOADCASES, 0);
    vdm_LManSetParami(lman, LMAN_RESTCASES, 0);
    load();
    EXPECT_EQ(table(VIS_OBJ_LCASE), nullptr);
    EXPECT_EQ(table(VIS_OBJ_RCASE), nullptr);
    EXPECT_EQ(table(VIS_OBJ_MCASE), nullptr);
    EXPECT_EQ(count(VIS_OBJ_ICASE), 1);
    EXPECT_EQ(count(VIS_OBJ_CPAIR), 2);
}

// Tangent forces and moments (distributed kinds 3 and 4) are not loaded.
TEST_F(LManFamiliesTest, TangentLoadsAreNotLoaded)
{
    open([](KitTestLib* l) {
        const double v[4] = {1, 2, 3, 4};
        const int face[2] = {1, 1};
        KitTestLibPublish(l, "LOAD.TFRC.FACE.INDX.T:3", 2, 1, SYS_INTEGER, face);
        vdm_Dataset* d = KitTestLibPublish(l, "LOAD.TFRC.FACE.EFN:3", 1, 4, SYS_DOUBLE, v);
        // The Link.Index text ties the face values to their index dataset by name.
        KitTestLibAddText(d, "Link.Index", "LOAD.TFRC.FACE.INDX.T:3");
    });
    load();
    // Through the model loader, case 3 does not appear at all.
    EXPECT_EQ(lookup<vis_LCase>(VIS_OBJ_LCASE, 3), nullptr);
    // Handed to the loader directly, the kind makes the case and loads nothing.
    vsy_HashTable* hash = vsy_HashTableBegin();
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(df, &library);
    // An immediately called lambda lets index be const; i starts at -1.
    const int index = [&] {
        int i = -1, n = 0;
        vdm_LibrarySearch(library, "LOAD.TFRC.FACE.EFN:3", 1, &i, &n);
        return i;
    }();
    vdm_LManLoadLCase(df, library, hash, index, source->gridfun, 3, 3);
    expectNoReport();
    void* value = nullptr;
    vsy_HashTableLookup(hash, 3, &value);
    ASSERT_NE(value, nullptr);
    int loaded = 0;
    vis_LCaseLoadFlag(static_cast<vis_LCase*>(value), &loaded);
    // The case exists, but its load flag is 0, so nothing was loaded into it.
    EXPECT_EQ(loaded, 0);
    // The case is ended before the table that holds it, since no model owns either of them.
    vis_LCaseEnd(static_cast<vis_LCase*>(value));
    vsy_HashTableEnd(hash);
}

// A real count stored as 2.9999 is read as 3: the solution property comes back equal.
TEST_F(LManFamiliesTest, RealCountsAreRounded)
{
    open([](KitTestLib* l) {
        // The first double must be positive so that lowering it by 1e-4 gives a value that a
        // truncating read would take one lower, for example 3 to 2; memcpy avoids reading the byte
        // buffer through a double pointer.
        std::vector<unsigned char>* reals = KitTestModelValues(l, "SOLN.T");
        double count = 0;
        std::memcpy(&count, reals->data(), sizeof count);
        ASSERT_GT(count, 0.0);
        count -= 1e-4;
        std::memcpy(reals->data(), &count, sizeof count);
    });
    load();
    void *a = nullptr, *b = nullptr;
    vsy_ListGet(source->sprop, 1, &a);
    vsy_ListGet(list(), 1, &b);
    ASSERT_NE(b, nullptr);
    ExpectSameStreams(Canonical(static_cast<vis_SProp*>(a)),
                      Streams(static_cast<vis_SProp*>(b), vis_SPropStreamSize, vis_SPropStreamSave), "rounded");
}

// Flags of several rows: that many per property, without counts; the properties read
// their streams in the old layout (element properties: a slot for every flag but 254 and
// 255, each int type's flag, id and value).
TEST_F(LManFamiliesTest, FlagsOfSeveralRows)
{
    open([](KitTestLib* l) {
        // Replaces the element properties by two in the old layout: property 5 holds type
        // 0 (7), property 6 types 0 and 1 (8, 9).
        const int flags[8] = {1, 255, 255, 254, 1, 1, 255, 255}, ints[11] = {3, 1, 0, 7, 6, 1, 0, 8, 1, 0, 9},
                  types[2] = {1, 1}, ids[2] = {5, 6};
        const double reals[2] = {0, 0};
        // The fixture's property datasets are renamed with an OLD. prefix so that the search no
        // longer finds them and the republished ones take their names; text and names are not
        // republished.
        for (const char* name : {"PROP.FLAG.T", "PROP.INT.T", "PROP.T", "PROP.HOL.T", "PROP.TYPE.T", "PROP.ID.T",
                                 "PROP.NAME.T"}) {
            int index = -1, count = 0;
            vdm_LibrarySearch(l->library, name, 1, &index, &count);
            vdm_Dataset* d = nullptr;
            vdm_LibraryGetDataset(l->library, index, &d);
            // Only a dataset that the search found is renamed.
            if (d)
                vdm_DatasetSetName(d, (std::string("OLD.") + name).c_str());
        }
        // Each republished dataset covers both properties, as the two entries of PROP.TYPE.T and
        // PROP.ID.T show; the ints of both properties share one row of 11.
        KitTestLibPublish(l, "PROP.FLAG.T", 4, 2, SYS_INTEGER, flags);
        KitTestLibPublish(l, "PROP.INT.T", 1, 11, SYS_INTEGER, ints);
        KitTestLibPublish(l, "PROP.T", 1, 2, SYS_DOUBLE, reals);
        KitTestLibPublish(l, "PROP.TYPE.T", 1, 2, SYS_INTEGER, types);
        KitTestLibPublish(l, "PROP.ID.T", 1, 2, SYS_INTEGER, ids);
    });
    load();
    EXPECT_EQ(count(VIS_OBJ_EPROP), 2);
    int v[2] = {};
    vis_EPropValueInteger(lookup<vis_EProp>(VIS_OBJ_EPROP, 5), 0, v);
    // Reading type 1 of property 6 into v + 1 lets both results be checked in one comparison.
    vis_EPropValueInteger(lookup<vis_EProp>(VIS_OBJ_EPROP, 6), 1, v + 1);
    EXPECT_EQ(std::vector<int>(v, v + 2), (std::vector<int>{7, 9}));
    vis_EPropValueInteger(lookup<vis_EProp>(VIS_OBJ_EPROP, 6), 0, v);
    EXPECT_EQ(v[0], 8);
}

// A value of a published dataset replaced (index in values of the data type).
template <typename T>
void Poke(KitTestLib* l, const char* name, std::size_t index, T value)
{
    // index counts values of T, not bytes: index 2 of an int dataset starts at byte 2 *
    // sizeof(int), which is 8 when an int has 4 bytes.
    std::vector<unsigned char>* v = KitTestModelValues(l, name);
    ASSERT_NE(v, nullptr) << name;
    // The write must end inside the buffer; otherwise this helper stops before the memcpy.
    ASSERT_LE((index + 1) * sizeof(T), v->size()) << name;
    std::memcpy(v->data() + index * sizeof(T), &value, sizeof(T));
}

TEST_F(LManFamiliesTest, InconsistentDatasetsFailWithTheFormatError)
{
    // Each case pairs an edit made to the library before open with the dataset that the format
    // report must name; that dataset can differ from the edited one, as for the trim count or the
    // constraint size.
    struct Case
    {
        const char* what;
        std::function<void(KitTestLib*)> edit;
        const char* reported;
    };
    const Case cases[] = {
        {"short flag stream", [](KitTestLib* l) { Shorten(l, "MATL.FLAG.T", 1); }, "MATL.FLAG.T"},
        {"flag count beyond the stream", [](KitTestLib* l) { Poke(l, "MATL.FLAG.T", 0, 1000); }, "MATL.FLAG.T"},
        {"short real stream", [](KitTestLib* l) { Shorten(l, "PROP.T", 1); }, "PROP.T"},
        {"negative int count", [](KitTestLib* l) { Poke(l, "SOLN.INT.T", 0, -1); }, "SOLN.INT.T"},
        {"short text stream", [](KitTestLib* l) { Shorten(l, "PROP.HOL.T", 1); }, "PROP.HOL.T"},
        {"short ids", [](KitTestLib* l) { Shorten(l, "MATL.ID.T", 1); }, "MATL.ID.T"},
        {"list position beyond", [](KitTestLib* l) { Poke(l, "SOLN.ID.T", 1, 1 << 30); }, "SOLN.ID.T"},
        {"curve points beyond the column",
         [](KitTestLib* l) {
             // For each of the three curves, the int at index 2 * curve + 1 (1, 3, 5) is set to
             // 40.
             for (std::size_t curve = 0; curve < 3; ++curve)
                 Poke(l, "FUNC.INT.T", 2 * curve + 1, 40);
         },
         "FUNC.INT.T"},
        {"short curve data", [](KitTestLib* l) { Shorten(l, "FUNC.T", 1); }, "FUNC.T"},
        {"short segments", [](KitTestLib* l) { Shorten(l, "ASURF.SEGS.T:2", 1); }, "ASURF.SEGS.T:2"},
        {"short NURBS reals", [](KitTestLib* l) { Shorten(l, "ASURF.DBL.T:5", 1); }, "ASURF.DBL.T:5"},
        {"short NURBS ids", [](KitTestLib* l) { Shorten(l, "ASURF.NURBS.T:5", 1); }, "ASURF.NURBS.T:5"},
        {"trim loop beyond", [](KitTestLib* l) { Poke(l, "ASURF.TRIMNUM.T:5", 0, 4); }, "ASURF.TRIM.T:5"},
        {"short restraint types", [](KitTestLib* l) { Shorten(l, "REST.COMP.N:1", 1); }, "REST.COMP.N:1"},
        {"short complex values", [](KitTestLib* l) { Shorten(l, "REST.DISP.N:2", 1); }, "REST.DISP.N:2"},
        {"short table ids", [](KitTestLib* l) { Shorten(l, "REST.TID.N:2", 1); }, "REST.TID.N:2"},
        {"constraint size beyond", [](KitTestLib* l) { Poke(l, "MPC.SIZE.T:1", 2, 5); }, "MPC.NODE.T:1"},
        {"short coefficients", [](KitTestLib* l) { Shorten(l, "MPC.COEF.T:1", 1); }, "MPC.COEF.T:1"},
        {"short initial values", [](KitTestLib* l) { Shorten(l, "INIT.DOF.N:1", 1); }, "INIT.DOF.N:1"},
        {"short node loads", [](KitTestLib* l) { Shorten(l, "LOAD.TEMP.N:1", 1); }, "LOAD.TEMP.N:1"},
        {"short element loads", [](KitTestLib* l) { Shorten(l, "LOAD.ACCL.ELEM.EL:1", 1); }, "LOAD.ACCL.ELEM.EL:1"},
        {"short complex face loads", [](KitTestLib* l) { Shorten(l, "LOAD.PRES.FACE.EFN:2", 1); },
         "LOAD.PRES.FACE.EFN:2"},
        {"face outside its element", [](KitTestLib* l) { Poke(l, "LOAD.PRES.FACE.INDX.T:1", 1, 9); },
         "LOAD.PRES.FACE.INDX.T:1"},
        {"element outside the mesh", [](KitTestLib* l) { Poke(l, "LOAD.HEAT.ELEM.INDX.T:1", 0, 99); },
         "LOAD.HEAT.ELEM.INDX.T:1"},
        {"short face table ids", [](KitTestLib* l) { Shorten(l, "LOAD.PRES.FACE.TID.T:2", 1); },
         "LOAD.PRES.FACE.TID.T:2"},
        {"short accelerations", [](KitTestLib* l) { Shorten(l, "LOAD.ACCL.T:1", 1); }, "LOAD.ACCL.T:1"},
        {"short contact flags", [](KitTestLib* l) { Shorten(l, "CONT.FLAG.T:1", 120); }, "CONT.FLAG.T:1"},
        {"short slave areas", [](KitTestLib* l) { Shorten(l, "CONT.SLAV.AREA.N:1", 1); }, "CONT.SLAV.AREA.N:1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A library left open by the previous case is closed before the next case opens its edited
        // one.
        if (lib->open)
            vdm_DataFunClose(df);
        open(k.edit);
        const std::size_t before = liveBlocks();
        vdm_LManLoadModel(lman, model);
        // The report comes under vdm_LManLoadModel with the text "Improper dataset= " followed by
        // the name the case expects.
        expectReport("vdm_LManLoadModel", SYS_ERROR_FORMAT, (std::string("Improper dataset= ") + k.reported).c_str());
        EXPECT_EQ(vsy_ObjectError(lman), SYS_ERROR_FORMAT);
        // Deleting the model after each failed load must bring the block count back, so a failing
        // loader leaves nothing behind that the model does not own.
        vis_ModelDelete(model);
        EXPECT_EQ(liveBlocks(), before);
    }
}

// Tags of initial conditions are at most 32 per node.
TEST_F(LManFamiliesTest, InitialConditionsOfMoreThan32TagsAreRefused)
{
    open([](KitTestLib* l) {
        std::vector<double> values(33, 1.0);
        std::vector<int> tags(33, 1);
        // 33 rows are published, one more than the 32 tags allowed per node.
        KitTestLibPublish(l, "INIT.DOF.N:9", 33, 1, SYS_DOUBLE, values.data());
        KitTestLibPublish(l, "INIT.DOF.TAG.T:9", 33, 1, SYS_INTEGER, tags.data());
    });
    vdm_LManLoadModel(lman, model);
    // The report must name the values dataset, not the tag dataset.
    expectReport("vdm_LManLoadModel", SYS_ERROR_FORMAT, "Improper dataset= INIT.DOF.N:9");
}

// Called on their own, the loaders report under their own names.
TEST_F(LManFamiliesTest, LoadersReportUnderTheirOwnNames)
{
    open([](KitTestLib* l) { Shorten(l, "MPC.COMP.T:1", 1); });
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(df, &library);
    int index = -1, n = 0;
    // The loader is handed the index of the case's node dataset; its report must carry its own
    // function name and the shortened component dataset.
    vdm_LibrarySearch(library, "MPC.NODE.T:1", 1, &index, &n);
    vsy_HashTable* hash = vsy_HashTableBegin();
    vdm_LManLoadMCase(df, library, hash, index);
    expectReport("vdm_LManLoadMCase", SYS_ERROR_FORMAT, "Improper dataset= MPC.COMP.T:1");
    // Whatever objects the failed loader left in the hash are ended by the test before the table
    // itself is ended.
    vsy_HashTableForEach(hash, [](void* o) { vis_MCaseEnd(static_cast<vis_MCase*>(o)); });
    vsy_HashTableEnd(hash);
}

} // namespace

} // namespace l_man_families_test
