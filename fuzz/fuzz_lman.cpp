// The library manager loading a model whose standard datasets are damaged: the kit tests'
// model (every family: connectivity, properties, curves, surfaces, cases, contact pairs) is
// published into the tests' library, the input edits its datasets' values and sizes, and the
// model is loaded and deleted. The input is a list of 8-byte edits: a dataset selector (2
// bytes), an operation (1: 0 sets a byte, 1 shortens the dataset, 2 writes a small int at an
// int position, 3 writes a count far beyond), a value (1) and a position (4).
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/system/vsy_Error.h"
#include "kit/tests/KitTestLibrary.h"
#include "kit/tests/KitTestModel.h"

namespace {

void Silent(const char*, int, const char*) {}

struct Edit
{
    unsigned selector, op, value, position;
};

void Apply(KitTestLib* l, const Edit& e)
{
    int count = 0;
    vdm_LibraryGetNumDataset(l->library, &count);
    if (count <= 0)
        return;
    const int index = static_cast<int>(e.selector % static_cast<unsigned>(count));
    vdm_Dataset* d = nullptr;
    vdm_LibraryGetDataset(l->library, index, &d);
    std::vector<unsigned char>& v = l->values[static_cast<std::size_t>(index)];
    if (!d || v.empty())
        return;
    switch (e.op % 4) {
    case 0: v[e.position % v.size()] = static_cast<unsigned char>(e.value); break;
    case 1: {
        char name[VDM_DATASET_NAME];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DatasetInq(d, name, &length, &rows, &columns, &type);
        if (length <= 0)
            return;
        const std::size_t width = v.size() / static_cast<std::size_t>(length);
        const std::int64_t less = 1 + static_cast<std::int64_t>(e.position % static_cast<unsigned>(length));
        vdm_DatasetResize(d, length - less, rows, columns);
        v.resize(static_cast<std::size_t>(length - less) * width);
        break;
    }
    default: {
        if (v.size() < 4)
            return;
        const std::size_t at = (e.position % (v.size() / 4)) * 4;
        const std::int32_t x = e.op % 4 == 2 ? static_cast<std::int8_t>(e.value) : 0x7fff0000 + static_cast<int>(e.value);
        std::memcpy(v.data() + at, &x, 4);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static KitTestModel* model = KitTestModelBegin();
    vsy_ErrorSetHandler(Silent);
    std::vector<Edit> edits;
    for (std::size_t at = 0; at + 8 <= size && edits.size() < 64; at += 8) {
        Edit e;
        e.selector = static_cast<unsigned>(data[at] | (data[at + 1] << 8));
        e.op = data[at + 2];
        e.value = data[at + 3];
        std::uint32_t position = 0;
        std::memcpy(&position, data + at + 4, 4);
        e.position = position;
        edits.push_back(e);
    }
    KitTestLib* lib = KitTestLibBegin();
    lib->build = [&edits](KitTestLib* l) {
        KitTestModelPublish(l, model);
        for (const Edit& e : edits)
            Apply(l, e);
    };
    vdm_DataFun* df = vdm_DataFunBegin();
    KitTestLibDataFun(lib, df);
    vdm_DataFunOpen(df, 0, "model.test", 99);
    if (lib->open) {
        vdm_LMan* lman = vdm_LManBegin();
        vdm_LManSetObject(lman, VDM_LMAN_DATAFUN, df);
        vis_Model* m = vis_ModelBegin();
        vdm_LManLoadModel(lman, m);
        vis_ModelDelete(m);
        vis_ModelEnd(m);
        vdm_LManEnd(lman);
        vdm_DataFunClose(df);
    }
    vdm_DataFunEnd(df);
    KitTestLibEnd(lib);
    return 0;
}
