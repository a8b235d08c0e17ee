#pragma once
// The library manager's model tests: the test model (kit/tests/KitTestModel.h) published
// into the test format library, an interface object, a library manager and an empty model,
// all made for each test and ended after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/tests/KitTestModel.h"
#include "kit/tests/KitTestSupport.h"

class LManModelFixture : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        source = KitTestModelBegin();
        lib = KitTestLibBegin();
        df = vdm_DataFunBegin();
        KitTestLibDataFun(lib, df);
        lman = vdm_LManBegin();
        vdm_LManSetObject(lman, VDM_LMAN_DATAFUN, df);
        model = vis_ModelBegin();
    }
    void TearDown() override
    {
        vis_ModelDelete(model);
        vis_ModelEnd(model);
        vdm_LManEnd(lman);
        vdm_DataFunEnd(df);
        KitTestLibEnd(lib);
        KitTestModelEnd(source);
        KitTest::TearDown();
    }
    // Opens the library with the test model and then the changes of `edit`.
    void open(std::function<void(KitTestLib*)> edit = {})
    {
        KitTestModel* m = source;
        lib->build = [m, edit](KitTestLib* l) {
            KitTestModelPublish(l, m);
            if (edit)
                edit(l);
            // The library makes its pattern object on its first pattern search and keeps
            // it: make it here, so that a load leaves exactly what it found.
            int count = 0, index = 0;
            vdm_LibrarySearch(l->library, "*", 1, &index, &count);
        };
        vdm_DataFunOpen(df, 0, "model.test", 99);
        ASSERT_TRUE(lib->open);
    }
    vsy_HashTable* table(int type)
    {
        vsy_HashTable* t = nullptr;
        vis_ModelGetHashTable(model, type, &t);
        return t;
    }
    template <typename T>
    T* lookup(int type, int key)
    {
        void* v = nullptr;
        if (vsy_HashTable* t = table(type))
            vsy_HashTableLookup(t, key, &v);
        return static_cast<T*>(v);
    }
    KitTestModel* source = nullptr;
    KitTestLib* lib = nullptr;
    vdm_DataFun* df = nullptr;
    vdm_LMan* lman = nullptr;
    vis_Model* model = nullptr;
};

// Shortens a published dataset by `less` values (its definition and its values).
inline void Shorten(KitTestLib* l, const char* name, int less)
{
    int index = -1, count = 0;
    vdm_LibrarySearch(l->library, name, 1, &index, &count);
    ASSERT_EQ(count, 1) << name;
    vdm_Dataset* d = nullptr;
    vdm_LibraryGetDataset(l->library, index, &d);
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0;
    char dsname[VDM_DATASET_NAME];
    vdm_DatasetInq(d, dsname, &length, &rows, &columns, &type);
    std::vector<unsigned char>& v = l->values[static_cast<std::size_t>(index)];
    const std::size_t width = v.size() / static_cast<std::size_t>(length);
    vdm_DatasetResize(d, length - less, rows, columns);
    v.resize(static_cast<std::size_t>(length - less) * width);
}
