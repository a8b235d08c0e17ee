#pragma once
// One dataset of the open kit library, as the kit-backed readers see it: name, sizes,
// attributes and the reads that turn its values into the grid library's arrays. A handle is
// a small value: it points at the kit dataset (owned by the library) and at the access
// object that handed it out. An invalid handle (no kit dataset) answers 0, false or an
// empty text without calling the kit.
//
// The same place holds the dataset-name rules that the reader base applies to every name:
// whether a dataset is a result at all, the location suffix, the ":" indices and the
// quantity group.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct vdm_Dataset;
class VdmAccess;
class WqFloatArray;
class WqRealArray;
class WqVectorArray;
namespace gzn {
class Logger;
}

class VdmDataset
{
public:
    VdmDataset(vdm_Dataset* dataset = nullptr, VdmAccess* access = nullptr);

    bool isValid() const { return m_dataset != nullptr; }
    vdm_Dataset* kitDataset() const { return m_dataset; }

    std::string name() const;
    // The index under which a name search finds this dataset in the current library; -1
    // when its name is not unique there.
    int index() const;
    int id() const;
    // Number of values; 64-bit as the kit keeps it.
    std::int64_t length() const;
    int numRows() const;
    int numEntities() const;
    // The kit's result-type code decoded from the name; -1 without a "DataType" attribute.
    int dataType() const;

    int numAttributes() const;
    std::string attributeName(int i) const;
    // The value of attribute i (or of the first attribute named exactly `name`) in a buffer
    // sized by the attribute's own length, a text with its terminator; its type in `type`.
    // False when there is no such attribute or the read leaves a kit error (taken).
    bool attributeValue(int i, int& type, std::vector<unsigned char>& value) const;
    bool attributeValue(const std::string& name, int& type, std::vector<unsigned char>& value) const;
    // The first value of a float attribute; magnitudes below 2.220446e-16 read as 0.
    bool attributeFloat(int i, float& value) const;
    // The text of a character attribute.
    bool attributeString(int i, std::string& text) const;
    bool attributeString(const std::string& name, std::string& text) const;
    // The index of the first attribute named exactly `name`; -1 when none.
    int attributeIndex(const std::string& name) const;

    // Whether the dataset holds results (not model data, sets, properties ...); node
    // coordinates with an index count as results only when acceptCoordinates is set.
    bool isResultDataset(bool acceptCoordinates) const;

    // The raw values: integers (types 1 and 3) as 32-bit words, single precision widened
    // to doubles, doubles as read. Null when the dataset is invalid, empty, of another type,
    // too long for memory, or when the read fails. Free with std::free.
    void* readValues() const;
    // A single-precision dataset's values as they are stored (not widened); false, nothing
    // logged, for a dataset of another type or when the read fails.
    bool readFloats(WqFloatArray& values) const;
    // Reads the whole dataset. Each logs "Error reading dataset Name=%1" on failure (an
    // invalid handle fails silently) and leaves nothing allocated for the caller.
    bool read(int** values) const;  // caller frees with std::free
    bool read(std::vector<int>& values) const;
    bool read(WqRealArray& values) const;
    bool read(WqVectorArray& values) const; // three rows only

    // 1 ".N", 2 ".E", 3 ".EL", -99 otherwise; the suffix is the text from the last '.' before
    // the first ':' (or the end).
    static int locationFromSuffix(const std::string& name);
    // Widens in place the floats [from, from + n) of a buffer whose `total` floats lie from
    // byte 4 * total on into the doubles [from, from + n) from its start (from + n <= total).
    static void widenFloatsInPlace(unsigned char* base, std::int64_t total, std::int64_t from, std::int64_t n);
    // The n-th ":" index of base:i1:i2:...; 0 when the name has fewer, -1 without any ':'.
    static int nameIndex(const std::string& name, int n);
    // 0 displacement, 1 reaction and force, 2 acceleration, velocity and kinetic energy,
    // 3 stress, 4 strain, 5 heat, 6 anything else.
    static int quantityGroup(const std::string& name);

    // Spellings of the kit's libraries, which readers compare exactly: the load factor of
    // a buckling state, and the ending of the "Contents" of a vibration mode.
    static constexpr const char* kLoadFactorAttribute = "LoadFactor";
    static constexpr const char* kVibrationModeSuffix = " - Vibration mode";

private:
    bool readRealArray(WqRealArray& values, bool logFailure) const;
    // readValues without the widening: the values in their stored type.
    void* readStored() const;
    // Bytes of one stored value (4 or 8) of a dataset that can be read whole; 0 otherwise.
    std::size_t storedWidth() const;
    // The dataset's values read into a buffer of length() stored values; false when the
    // read fails (the buffer then holds no values).
    bool readInto(void* buffer) const;
    void logReadError() const;

    VdmAccess* m_access;
    vdm_Dataset* m_dataset;
    gzn::Logger* m_logger;
};
