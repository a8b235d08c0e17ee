/*
 * Wraps a native library and its data-function interface for tests, along with whole-file byte
 * helpers. The constructor begins both records and attaches the library to the interface. Each
 * member then works through that interface and either returns its error code or, for define and
 * addAttribute, an index, with -1 on failure.
 */
#include "kit/tests/libraries/NatLibTestSupport.h"

#include <fstream>
#include <iterator>

#include "kit/datasets/vdm_Library.h"

NatLibHolder::NatLibHolder() : lib(vdm_NatLibBegin()), df(vdm_DataFunBegin())
{
    // The library is attached only when both records were allocated; made() reports that same
    // condition.
    if (lib && df)
        vdm_NatLibDataFun(lib, df);
}

bool NatLibHolder::made() const
{
    return lib && df;
}

NatLibHolder::~NatLibHolder()
{
    vdm_NatLibEnd(lib);
    vdm_DataFunEnd(df);
}

int NatLibHolder::open(const std::string& path, int status)
{
    // The status is set first so that the open which follows uses it.
    vdm_DataFunSetStatus(df, status);
    vdm_DataFunOpen(df, 0, path.c_str(), VDM_LIBRARY_NATIVE);
    return vdm_DataFunError(df);
}

int NatLibHolder::close()
{
    vdm_DataFunClose(df);
    return vdm_DataFunError(df);
}

int NatLibHolder::define(const char* name, std::int64_t length, int rows, int entities, int datatype,
                         const void* values)
{
    // The index stays -1 when the definition fails, so no values are written for it.
    int index = -1;
    vdm_DataFunDefDataset(df, name, length, rows, entities, datatype, &index);
    if (vdm_DataFunError(df) != 0)
        return -1;
    // With null values the dataset is only defined.
    if (values) {
        vdm_DataFunWriteDataset(df, index, values);
        if (vdm_DataFunError(df) != 0)
            return -1;
    }
    return index;
}

int NatLibHolder::addAttribute(int index, const char* name, int length, int type, const void* value)
{
    int attindex = -1;
    // The value can be set only after the attribute exists, so each step returns -1 as soon as it
    // fails.
    vdm_DataFunDefAttribute(df, index, name, length, type, &attindex);
    if (vdm_DataFunError(df) != 0)
        return -1;
    vdm_DataFunSetAttVal(df, index, attindex, value);
    return vdm_DataFunError(df) == 0 ? attindex : -1;
}

int NatLibHolder::count()
{
    // The initial -1 is returned unchanged if the call leaves n untouched.
    int n = -1;
    vdm_DataFunGetNumDatasets(df, &n);
    return n;
}

vdm_Library* NatLibHolder::library()
{
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(df, &library);
    return library;
}

std::string NatReadFile(const std::string& path)
{
    // Binary mode keeps the bytes untranslated, and a file that fails to open yields an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void NatWriteFile(const std::string& path, const std::string& bytes)
{
    // Truncation replaces the whole file. The temporary stream closes at the end of the statement,
    // so the bytes are on disk before the next open.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
