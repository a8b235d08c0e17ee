#include "MorImportCae/Readers/Vdm/VdmDataset.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/base/WqParallel.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "MorImportCae/Readers/Vdm/VdmAccess.h"
#include "MorImportCae/Readers/Vdm/VdmStateLoader.h"
#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "platform/os/qpProcess.h"

static_assert(sizeof(WqVector) == 3 * sizeof(double), "a vector is three packed doubles");

namespace {

// A buffer for a dataset's values (std::malloc, freed with std::free); a large one is
// advised for huge pages since it is filled whole right away.
void* MallocValues(std::int64_t n, std::size_t width)
{
    const std::size_t bytes = static_cast<std::size_t>(n) * width;
    void* block = std::malloc(bytes);
    qplatform::adviseHugePages(block, bytes);
    return block;
}

// The n values of a raw buffer widened to doubles in a new buffer (null when there is no
// memory); the raw buffer is freed.
template <typename From> double* Widened(void* raw, std::int64_t n)
{
    double* values = static_cast<double*>(MallocValues(n, sizeof(double)));
    if (values) {
        const From* from = static_cast<const From*>(raw);
        for (std::int64_t i = 0; i < n; ++i)
            values[i] = from[i];
    }
    std::free(raw);
    return values;
}

// Names of datasets that hold model data, sets, properties and the like, not results.
const char* const kNonResultPrefixes[] = {
    "BC.",        "COLOR",      "CSYS",        "ID",          "DOF",
    "EID",        "ELEM",       "ERS",         "FIBERBOT.EL", "FIBERTOP.EL",
    "GROUP",      "HIST",       "LOAD",        "MID",         "NID",
    "NORMAL",     "PARAMETER",  "PARTID",      "PART",        "PID",
    "PROP",       "REST",       "ROT_ANG",     "SET",         "TRANS",
    "X.N",        ".",          "CONSTRAINT",  "MAT",         "CONTROLDATA",
    "THICKNESS",  "E.SEC.ALL.", "S.SEC.ALL.",  "S_VONMISES.SEC.ALL.", "S_TRESCA.SEC.ALL."};

// The quantity groups, in order: displacement; reaction and force; acceleration, velocity
// and kinetic energy; stress; strain; heat.
const char* const kQuantityGroups[][4] = {
    {"D.", nullptr},
    {"R.", "XF", "SFM", nullptr},
    {"A.", "V.", "KE", nullptr},
    {"S.", "SF", "S_", nullptr},
    {"E.", "E_", "SEK", "SE"},
    {"HEAT", "TEMP", nullptr}};

// Whether the first min(|word|, |name|) characters of both are equal.
bool SharesStart(const std::string& name, const char* word)
{
    const std::size_t n = std::min(name.size(), std::strlen(word));
    return name.compare(0, n, word, n) == 0;
}

bool BeginsWith(const std::string& name, const char* prefix)
{
    return name.compare(0, std::strlen(prefix), prefix) == 0;
}

// Bytes of one value of an attribute type.
int AttributeWidth(int type)
{
    switch (type) {
    case VDM_ATT_TEXT: return 1;
    case VDM_ATT_WIDE: return 2;
    case VDM_ATT_DOUBLE: return 8;
    default: return 4;
    }
}

bool IsIntegerType(int datatype)
{
    return datatype == SYS_INTEGER || datatype == SYS_HOLLERITH;
}

int ToInt(double value)
{
    if (!(value >= INT_MIN)) // also NaN
        return INT_MIN;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}

// The first n values of a raw buffer (ints for the integer types, doubles otherwise) as
// ints in a new std::malloc buffer; the raw buffer itself when it holds ints.
int* TakeInts(void* raw, int datatype, std::int64_t n)
{
    if (IsIntegerType(datatype))
        return static_cast<int*>(raw);
    int* ints = static_cast<int*>(MallocValues(n, sizeof(int)));
    if (ints) {
        const double* values = static_cast<const double*>(raw);
        for (std::int64_t i = 0; i < n; ++i)
            ints[i] = ToInt(values[i]);
    }
    std::free(raw);
    return ints;
}

} // namespace

VdmDataset::VdmDataset(vdm_Dataset* dataset, VdmAccess* access)
    : m_access(access), m_dataset(dataset),
      m_logger(gzn::LogManager::instance()->logger(gzn::String("mor.comp.ImportCae")))
{
}

std::string VdmDataset::name() const
{
    if (!m_dataset || !m_dataset->name)
        return std::string();
    return m_dataset->name;
}

int VdmDataset::index() const
{
    return m_access ? m_access->datasetIndex(name()) : -1;
}

int VdmDataset::id() const
{
    int value = 0;
    if (m_dataset)
        vdm_DatasetGetId(m_dataset, &value);
    return value;
}

std::int64_t VdmDataset::length() const
{
    std::int64_t n = 0;
    if (m_dataset)
        vdm_DatasetGetLength(m_dataset, &n);
    return n;
}

int VdmDataset::numRows() const
{
    return m_dataset ? m_dataset->rows : 0;
}

int VdmDataset::numEntities() const
{
    return m_dataset ? m_dataset->columns : 0;
}

int VdmDataset::dataType() const
{
    if (!m_dataset)
        return 0;
    int rtype = -1;
    vdm_DatasetGetResultType(m_dataset, &rtype);
    return rtype;
}

int VdmDataset::numAttributes() const
{
    int n = 0;
    if (m_dataset)
        vdm_DatasetGetNumAttributes(m_dataset, &n);
    return n;
}

std::string VdmDataset::attributeName(int i) const
{
    if (!m_dataset || i < 0 || i >= numAttributes())
        return std::string();
    vdm_Attribute* att = nullptr;
    vdm_DatasetGetAttribute(m_dataset, i, &att);
    if (!att) {
        VdmAccess::kitErrorPending(nullptr);
        return std::string();
    }
    char text[VDM_ATTRIBUTE_NAME];
    int length = 0, type = 0;
    vdm_AttributeInq(att, text, &length, &type);
    return text;
}

int VdmDataset::attributeIndex(const std::string& wanted) const
{
    const int n = numAttributes();
    for (int i = 0; i < n; ++i)
        if (attributeName(i) == wanted)
            return i;
    return -1;
}

bool VdmDataset::attributeValue(int i, int& type, std::vector<unsigned char>& value) const
{
    value.clear();
    type = 0;
    if (!m_dataset || i < 0 || i >= numAttributes())
        return false;
    vdm_Attribute* att = nullptr;
    vdm_DatasetGetAttribute(m_dataset, i, &att);
    if (!att) {
        VdmAccess::kitErrorPending(nullptr);
        return false;
    }
    char text[VDM_ATTRIBUTE_NAME];
    int length = 0;
    vdm_AttributeInq(att, text, &length, &type);
    // Room for every kept value and a terminator, whatever the attribute's length.
    const std::size_t bytes = static_cast<std::size_t>(length > 0 ? length : 0) *
                                  static_cast<std::size_t>(AttributeWidth(type)) + 8;
    try {
        value.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    vdm_AttributeGetValue(att, value.data());
    if (VdmAccess::kitErrorPending(nullptr)) {
        value.clear();
        return false;
    }
    return true;
}

bool VdmDataset::attributeValue(const std::string& wanted, int& type, std::vector<unsigned char>& value) const
{
    const int i = attributeIndex(wanted);
    if (i < 0) {
        value.clear();
        type = 0;
        return false;
    }
    return attributeValue(i, type, value);
}

bool VdmDataset::attributeFloat(int i, float& result) const
{
    int type = 0;
    std::vector<unsigned char> value;
    if (!attributeValue(i, type, value) || type != VDM_ATT_FLOAT)
        return false;
    float first = 0.0f;
    std::memcpy(&first, value.data(), sizeof first);
    result = std::fabs(first) < 2.220446e-16f ? 0.0f : first;
    return true;
}

bool VdmDataset::attributeString(int i, std::string& text) const
{
    int type = 0;
    std::vector<unsigned char> value;
    if (!attributeValue(i, type, value) || type != VDM_ATT_TEXT)
        return false;
    const char* p = reinterpret_cast<const char*>(value.data());
    text.assign(p, strnlen(p, value.size()));
    return true;
}

bool VdmDataset::attributeString(const std::string& wanted, std::string& text) const
{
    const int i = attributeIndex(wanted);
    return i >= 0 && attributeString(i, text);
}

bool VdmDataset::isResultDataset(bool acceptCoordinates) const
{
    if (!m_dataset)
        return false;
    const std::string n = name();
    for (const char* prefix : kNonResultPrefixes) {
        if (!SharesStart(n, prefix))
            continue;
        if ((BeginsWith(n, "X.N") && acceptCoordinates) || BeginsWith(n, "THICKNESS"))
            return nameIndex(n, 1) >= 0 && nameIndex(n, 2) >= 0;
        return false;
    }
    return true;
}

void* VdmDataset::readValues() const
{
    if (storedWidth() == 0 || m_dataset->datatype != SYS_FLOAT)
        return readStored();
    // Floats are read into the back half of the buffer of the doubles they become: one
    // buffer, not the floats' and a second for the doubles.
    const std::int64_t n = length();
    unsigned char* base = static_cast<unsigned char*>(MallocValues(n, sizeof(double)));
    if (base && !readInto(base + 4 * n)) {
        std::free(base);
        return nullptr;
    }
    if (base)
        widenFloatsInPlace(base, n, 0, n);
    return base;
}

bool VdmDataset::readFloats(WqFloatArray& values) const
{
    if (!m_dataset || m_dataset->datatype != SYS_FLOAT)
        return false;
    void* raw = readStored();
    if (!raw)
        return false;
    values.Adopt(static_cast<float*>(raw), static_cast<int>(length()));
    return true;
}

std::size_t VdmDataset::storedWidth() const
{
    if (!m_dataset || !m_access || !m_access->dataFun())
        return 0;
    const std::int64_t n = length();
    const int datatype = m_dataset->datatype;
    std::size_t width = 0;
    if (datatype == SYS_INTEGER || datatype == SYS_FLOAT || datatype == SYS_HOLLERITH)
        width = 4;
    else if (datatype == SYS_DOUBLE)
        width = 8;
    // The grid library's arrays count in 32 bits: a longer dataset cannot be taken whole.
    if (width == 0 || n <= 0 || n > INT_MAX)
        return 0;
    return width;
}

bool VdmDataset::readInto(void* buffer) const
{
    const int at = index();
    if (at < 0)
        return false;
    vdm_DataFun* df = m_access->dataFun();
    vdm_DataFunError(df);
    vdm_DataFunReadDataset(df, at, buffer);
    // A read that failed gives no values (they would be whatever the buffer held).
    return !(VdmAccess::kitErrorPending(nullptr) | (vdm_DataFunError(df) != 0));
}

void* VdmDataset::readStored() const
{
    const std::size_t width = storedWidth();
    if (width == 0 || index() < 0)
        return nullptr;
    void* raw = MallocValues(length(), width);
    if (raw && !readInto(raw)) {
        std::free(raw);
        return nullptr;
    }
    return raw;
}

namespace {

// Widens values from..from+n in blocks, in order: a double is written only over floats
// already read.
void WidenInOrder(unsigned char* base, std::int64_t total, std::int64_t from, std::int64_t n)
{
    constexpr std::int64_t kBlock = 1024;
    float in[kBlock];
    double out[kBlock];
    for (std::int64_t at = from; at < from + n; at += kBlock) {
        const std::int64_t m = std::min(kBlock, from + n - at);
        std::memcpy(in, base + 4 * total + 4 * at, static_cast<std::size_t>(m) * sizeof(float));
        for (std::int64_t k = 0; k < m; ++k)
            out[k] = in[k];
        std::memcpy(base + 8 * at, out, static_cast<std::size_t>(m) * sizeof(double));
    }
}

} // namespace

// Floats read into the back half of a buffer of `total` doubles (at byte 4 * total) widened
// in place: values from..from+n, with every float before `from` widened already. The doubles
// of [lo, mid) lie over the floats of [2 lo - total, 2 mid - total), all before lo while
// mid <= (lo + total) / 2: such a stretch is widened over the cores in pieces, each stretch
// halving what is left, and the last few values in order.
void VdmDataset::widenFloatsInPlace(unsigned char* base, std::int64_t total, std::int64_t from, std::int64_t n)
{
    std::int64_t lo = from;
    const std::int64_t end = from + n;
    while (end - lo >= 2 * kWqParallelGrain) {
        const std::int64_t mid = std::min(end, (lo + total) / 2);
        if (mid - lo < 2 * kWqParallelGrain || mid - lo > INT_MAX)
            break;
        WqForPieces(static_cast<int>(mid - lo), [&](int a, int b) { WidenInOrder(base, total, lo + a, b - a); });
        lo = mid;
    }
    WidenInOrder(base, total, lo, end - lo);
}

void VdmDataset::logReadError() const
{
    m_logger->error(gzn::String("Error reading dataset Name=%1").arg(name().c_str()), GZN_CODE_LOCATION);
}

bool VdmDataset::read(int** values) const
{
    *values = nullptr;
    if (!m_dataset)
        return false;
    void* raw = length() > 0 ? readValues() : nullptr;
    int* ints = raw ? TakeInts(raw, m_dataset->datatype, length()) : nullptr;
    if (!ints) {
        logReadError();
        return false;
    }
    *values = ints;
    return true;
}

bool VdmDataset::read(std::vector<int>& values) const
{
    values.clear();
    // Integers are read straight into the vector.
    if (m_dataset && IsIntegerType(m_dataset->datatype) && storedWidth() == sizeof(int) && index() >= 0) {
        try {
            values.resize(static_cast<std::size_t>(length()));
        } catch (const std::bad_alloc&) {
            logReadError();
            return false;
        }
        if (readInto(values.data()))
            return true;
        std::vector<int>().swap(values);
        logReadError();
        return false;
    }
    int* ints = nullptr;
    if (!read(&ints))
        return false;
    bool ok = true;
    try {
        values.assign(ints, ints + length());
    } catch (const std::bad_alloc&) {
        ok = false;
        logReadError();
    }
    std::free(ints);
    return ok;
}

bool VdmDataset::readRealArray(WqRealArray& values, bool logFailure) const
{
    const std::int64_t n = length();
    void* raw = n > 0 ? readValues() : nullptr;
    if (raw && IsIntegerType(m_dataset->datatype))
        raw = Widened<int>(raw, n);
    if (!raw) {
        if (logFailure)
            logReadError();
        return false;
    }
    values.SetData(static_cast<double*>(raw), static_cast<int>(n));
    return true;
}

bool VdmDataset::read(WqRealArray& values) const
{
    if (!m_dataset)
        return false;
    const std::string n = name();
    const int location = locationFromSuffix(n);
    if (numRows() == 6 && (BeginsWith(n, "S.") || BeginsWith(n, "E.")) && (location == 2 || location == 3)) {
        // Tensors of every section of every element, turned to the global system: the
        // state loader reads them.
        VdmStateLoader* loader = m_access ? m_access->stateLoader() : nullptr;
        if (loader && loader->readSections(*this, values))
            return true;
        logReadError();
        return false;
    }
    return readRealArray(values, true);
}

bool VdmDataset::read(WqVectorArray& values) const
{
    if (!m_dataset)
        return false;
    if (numRows() != 3 || length() % 3 != 0) {
        logReadError();
        return false;
    }
    WqRealArray flat;
    if (!readRealArray(flat, true))
        return false;
    const int count = flat.GetCount() / 3;
    if (!values.Alloc(count, -1, true)) {
        logReadError();
        return false;
    }
    std::memcpy(static_cast<void*>(values.GetData()), flat.GetData(), static_cast<std::size_t>(count) * sizeof(WqVector));
    return true;
}

int VdmDataset::locationFromSuffix(const std::string& name)
{
    const std::string base = name.substr(0, name.find(':'));
    const std::size_t dot = base.rfind('.');
    if (dot == std::string::npos)
        return -99;
    const std::string suffix = base.substr(dot);
    if (suffix == ".N")
        return 1;
    if (suffix == ".E")
        return 2;
    if (suffix == ".EL")
        return 3;
    return -99;
}

int VdmDataset::nameIndex(const std::string& name, int n)
{
    std::size_t colon = name.find(':');
    if (colon == std::string::npos)
        return -1;
    for (int k = 1; k < n; ++k) {
        colon = name.find(':', colon + 1);
        if (colon == std::string::npos)
            return 0;
    }
    if (n < 1)
        return 0;
    const std::size_t end = name.find(':', colon + 1);
    const std::string part = name.substr(colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1);
    return WqString(part.c_str()).ToInt(0);
}

int VdmDataset::quantityGroup(const std::string& name)
{
    for (int g = 0; g < 6; ++g)
        for (const char* word : kQuantityGroups[g]) {
            if (!word)
                break;
            if (SharesStart(name, word))
                return g;
        }
    return 6;
}
