// The block files of an analysis: length-framed blocks (leading length, payload, trailing
// length) grouped into sections of a keyword block, a header block and a data block, in either
// byte order.
#include "MorImportCae/Readers/JdForge/JdForgeReader.h"

#include "LibUnstructGrid/storage/WqOFile.h"
#include "MorImportCae/Readers/ReaderUtils.h"
#include "platform/os/qpFileInfo.h"

#include <cmath>
#include <cstring>

namespace {

// Text beyond this many characters of a character block is dropped.
constexpr int32_t MAX_CHARACTER_BLOCK = 511;

// The bytes from the stream's position to its end; 0 when they cannot be determined.
int64_t BytesLeft(std::FILE* file)
{
    const int64_t length = qplatform::streamLength(file);
    const int64_t position = qplatform::streamTell(file);
    if (length < 0 || position < 0 || position > length)
        return 0;
    return length - position;
}

} // namespace

// The values of one float block, read in pieces and never beyond the block's payload.
class JdForgeReader::BlockValues
{
public:
    // values counts values, not bytes; m_left is how many are still to be read from the stream and
    // m_read how many have been read.
    BlockValues(std::FILE* file, int width, bool swap, int64_t values)
        : m_file(file), m_width(width), m_swap(swap), m_left(values)
    {
    }

    // The next value; false (and 0) when it cannot be read.
    bool Next(double& value)
    {
        value = 0.0;
        if (m_pos >= m_have && !Fill())
            return false;
        unsigned char* b = m_buffer + static_cast<std::size_t>(m_pos) * m_width;
        ++m_pos;
        if (m_width == 8)
        {
            double d;
            std::memcpy(&d, b, 8);
            value = d;
        }
        else
        {
            float f;
            std::memcpy(&f, b, 4);
            value = f;
        }
        return true;
    }

    int64_t ValuesRead() const { return m_read; }

private:
    bool Fill()
    {
        if (m_left <= 0)
            return false;
        // A piece is as many whole values as fit the 64 KiB buffer: 8192 doubles or 16384 floats,
        // fewer for the block's last piece.
        const int64_t room = static_cast<int64_t>(sizeof m_buffer) / m_width;
        const int want = static_cast<int>(m_left < room ? m_left : room);
        const std::size_t got = std::fread(m_buffer, static_cast<std::size_t>(m_width), static_cast<std::size_t>(want), m_file);
        if (got == 0)
        {
            // A read that yields nothing ends the block, so later calls fail at once; a short read
            // keeps its values, and the rest is tried on the next fill.
            m_left = 0;
            return false;
        }
        if (m_swap)
            WqSwapBytes(m_buffer, m_width, static_cast<int>(got));
        m_have = static_cast<int>(got);
        m_pos = 0;
        m_left -= static_cast<int64_t>(got);
        m_read += static_cast<int64_t>(got);
        return true;
    }

    std::FILE* m_file;
    int m_width;
    bool m_swap;
    int64_t m_left;
    int64_t m_read = 0;
    int m_pos = 0;
    int m_have = 0;
    unsigned char m_buffer[65536];
};

int JdForgeReader::GetFloatWidth(const WqString& type)
{
    // Only the exact texts RE8 and RE4 are known; any other type gives 0, which BeginFloatBlock
    // reports as illegal.
    if (type == WqString(L"RE8"))
        return 8;
    if (type == WqString(L"RE4"))
        return 4;
    return 0;
}

int32_t JdForgeReader::ReadInt4(std::FILE* file)
{
    int32_t value = 0;
    if (!file || std::fread(&value, 4, 1, file) != 1)
    {
        // The failure is recorded in the member flag, which stays set for the following reads; the
        // value then reads as 0.
        m_bReadError = 1;
        return 0;
    }
    if (m_bSwapBytes)
        WqSwapBytes(&value, 4, 1);
    return value;
}

bool JdForgeReader::ReadLeadingLength(std::FILE* file, int32_t& length)
{
    // Tells whether this one read failed while keeping an earlier failure recorded: with the flag
    // already 1 and a good read, ok is true and the flag stays 1.
    const unsigned char before = m_bReadError;
    m_bReadError = 0;
    length = ReadInt4(file);
    const bool ok = m_bReadError == 0;
    m_bReadError = static_cast<unsigned char>(before | m_bReadError);
    return ok;
}

bool JdForgeReader::SkipBlock(std::FILE* file)
{
    if (!file)
        return false;
    int32_t length = 0;
    if (ReadLeadingLength(file, length))
    {
        if (length > 0 && !qplatform::streamSeek(file, length, SEEK_CUR))
            m_bReadError = 1;
        if (length == -4)
            return true;  // a lone marker word: no payload and no trailing length
    }
    // The trailing length is read and discarded; the method returns true whenever the stream is
    // non-null, so callers learn of failures from the error flag.
    ReadInt4(file);
    return true;
}

bool JdForgeReader::ReadBlockToChar(std::FILE* file, WqString& text)
{
    text = L"";
    if (!file)
        return false;
    int32_t length = 0;
    ReadLeadingLength(file, length);
    // A negative length is refused before any payload or trailing length is read.
    if (length < 0)
        return false;
    // At most 511 bytes are kept, and the buffer has one more for the terminator; for a length of
    // 600, 511 are read, the other 89 are skipped, then the trailing length is read.
    const int32_t kept = length < MAX_CHARACTER_BLOCK ? length : MAX_CHARACTER_BLOCK;
    char buffer[MAX_CHARACTER_BLOCK + 1];
    if (kept > 0 && std::fread(buffer, 1, static_cast<std::size_t>(kept), file) != static_cast<std::size_t>(kept))
    {
        m_bReadError = 1;
        LogError(gzn::String("Error reading character block"), GZN_CODE_LOCATION);
        return false;
    }
    buffer[kept] = 0;
    if (length > MAX_CHARACTER_BLOCK && !qplatform::streamSeek(file, length - MAX_CHARACTER_BLOCK, SEEK_CUR))
        m_bReadError = 1;
    ReadInt4(file);
    // The text ends at its first NUL; each byte widens to the unit of the same value.
    text = WqString(buffer);
    text.Trim();
    return true;
}

bool JdForgeReader::ReadScalarBlock(std::FILE* file, double* doubles, float* floats, int valuesPerItem, int count,
                                    const WqString& type)
{
    if (!file || (!doubles && !floats && count > 0))
        return false;
    int32_t length = 0;
    int width = 0;
    if (!BeginFloatBlock(file, type, length, width))
        return false;
    // Bytes of one item, e.g. 24 for a vector of three RE8 values.
    const int64_t itemBytes = static_cast<int64_t>(width) * valuesPerItem;
    // The count must equal the number of whole items: a length of 240 or 250 with 24-byte items
    // gives 10 either way, and the extra 10 bytes are skipped by EndFloatBlock.
    if (length < 0 || count < 0 || count != length / itemBytes)
    {
        LogError(gzn::String(width == 8 ? "Number of nodes (RE8) not matching number of bytes"
                                        : "Number of nodes (RE4) not matching number of bytes"),
                 GZN_CODE_LOCATION);
        return false;
    }
    // A payload cut short would read as zeros: the block is refused instead.
    if (length > BytesLeft(file))
    {
        m_bReadError = 1;
        LogError(gzn::String("Error reading float block"), GZN_CODE_LOCATION);
        return false;
    }
    const int64_t total = static_cast<int64_t>(count) * valuesPerItem;
    BlockValues values(file, width, m_bSwapBytes != 0, total);
    for (int64_t i = 0; i < total; ++i)
    {
        double v = 0.0;
        // A value that cannot be read is stored as 0 and flagged, and the loop goes on, so every
        // slot of the destination is written.
        if (!values.Next(v))
            m_bReadError = 1;
        if (doubles)
            doubles[i] = v;
        else
            floats[i] = static_cast<float>(v);
    }
    EndFloatBlock(file, length, total * width);
    return true;
}

bool JdForgeReader::BeginFloatBlock(std::FILE* file, const WqString& type, int32_t& length, int& width)
{
    // The leading length is consumed before the type is checked, so a bad type leaves the stream
    // inside the block.
    ReadLeadingLength(file, length);
    width = GetFloatWidth(type);
    if (width != 0)
        return true;
    LogError(gzn::String("Illegal type (RE4/RE8) specified"), GZN_CODE_LOCATION);
    return false;
}

void JdForgeReader::EndFloatBlock(std::FILE* file, int32_t length, int64_t bytesRead)
{
    // Payload bytes beyond the whole items are passed over, so the next block starts in place.
    const int64_t rest = length - bytesRead;
    if (rest > 0 && !qplatform::streamSeek(file, rest, SEEK_CUR))
        m_bReadError = 1;
    // A block of exactly one 4-byte value is written without trailing length.
    if (length != 4)
        ReadInt4(file);
}

bool JdForgeReader::ReadFloatBlock(std::FILE* file, float* values, int count, const WqString& type)
{
    return ReadScalarBlock(file, nullptr, values, 1, count, type);
}

bool JdForgeReader::ReadFloatBlock(std::FILE* file, double* values, int count, const WqString& type)
{
    return ReadScalarBlock(file, values, nullptr, 1, count, type);
}

bool JdForgeReader::ReadFloatBlock(std::FILE* file, WqVector* values, int count, const WqString& type)
{
    static_assert(sizeof(WqVector) == 3 * sizeof(double), "a vector is three packed doubles");
    // The vectors are passed as one run of doubles starting at the first x, so count vectors take
    // 3 * count values.
    return ReadScalarBlock(file, values ? &values->x : nullptr, nullptr, 3, count, type);
}

bool JdForgeReader::ReadFloatBlock(std::FILE* file, WqSymmetricTensor* values, int& count, const WqString& type)
{
    // count is the capacity on entry, with a negative value meaning none, and the number of
    // tensors written on return.
    const int room = count < 0 ? 0 : count;
    count = 0;
    if (!file)
        return false;
    int32_t length = 0;
    int width = 0;
    if (!BeginFloatBlock(file, type, length, width))
        return false;
    if (length < 0 || length > BytesLeft(file))
    {
        m_bReadError = 1;
        LogError(gzn::String("Error reading tensor block"), GZN_CODE_LOCATION);
        return false;
    }
    const int64_t total = length / width;
    BlockValues reader(file, width, m_bSwapBytes != 0, total);
    int64_t consumed = 0;
    while (consumed < total)
    {
        double entries = 0.0;
        reader.Next(entries);
        ++consumed;
        // Each entry is a count c of groups of six components, averaged into one tensor; a
        // count of 0 reads one group, as a count of 1 does, and a negative count none.
        if (!std::isfinite(entries) || std::fabs(entries) > static_cast<double>(total))
        {
            LogError(gzn::String("Tensor block entry holds more values than the block"), GZN_CODE_LOCATION);
            return false;
        }
        const int64_t c = static_cast<int64_t>(entries);
        // An entry of 3 reads 18 values, sums them and divides by 3; an entry of 0 reads 6 values
        // as they are; an entry of -2 reads none and stores a zero tensor.
        const int64_t groups = c <= 1 ? (c < 0 ? 0 : 1) : c;
        // Comparing groups with the remaining values divided by 6 keeps 6 * groups from
        // overflowing; with 13 values and one consumed, at most two groups fit.
        if (groups > (total - consumed) / 6)
        {
            LogError(gzn::String("Tensor block entry holds more values than the block"), GZN_CODE_LOCATION);
            return false;
        }
        if (count >= room)
        {
            LogError(gzn::String("Tensor block holds more tensors than its section's count"), GZN_CODE_LOCATION);
            return false;
        }
        double sum[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        for (int64_t g = 0; g < groups; ++g)
            for (double& s : sum)
            {
                double v = 0.0;
                reader.Next(v);
                s += v;
            }
        consumed += 6 * groups;
        const double divisor = c >= 2 ? static_cast<double>(c) : 1.0;
        for (int k = 0; k < 6; ++k)
            values[count].v[k] = static_cast<float>(sum[k] / divisor);
        ++count;
    }
    // The loop ignores Next's result and takes unread values as 0, so a stream that ran short is
    // detected here from the delivered count.
    if (reader.ValuesRead() < total)
        m_bReadError = 1;
    EndFloatBlock(file, length, total * width);
    return true;
}

WqString JdForgeReader::GetHeaderValue(const WqString& header, const WqString& key)
{
    // Items are split at commas and the scan stops at the first blank item; the item's trimmed key
    // must equal the trimmed key exactly, case included.
    const wchar_t* p = header.GetPtr();
    const int n = header.GetLengthConst();
    WqString wanted(key);
    wanted.Trim();
    int start = 0;
    while (start <= n)
    {
        int end = start;
        while (end < n && p[end] != L',')
            ++end;
        const WqString item = header.Mid(start, end - start);
        if (item.IsBlank())
            break;
        const int equals = item.Find(L'=');
        if (equals >= 0)
        {
            WqString itemKey = item.Left(equals);
            itemKey.Trim();
            if (itemKey == wanted)
            {
                // The value ends at any further '=': in "TYPE = RE8, N = 10" the key N gives 10,
                // and the item "A = x = y" gives x for A.
                WqString value = item.Mid(equals + 1);
                const int further = value.Find(L'=');
                if (further >= 0)
                    value = value.Left(further);
                value.Trim();
                return value;
            }
        }
        start = end + 1;
    }
    return WqString(L"");
}

bool JdForgeReader::FindKeywordBlock(std::FILE* file, const WqString& keywords, WqString* found)
{
    std::vector<WqString> alternatives;
    const wchar_t* p = keywords.GetPtr();
    const int n = keywords.GetLengthConst();
    // Alternatives are split at '|': "A|B" gives two, and an empty text gives one empty
    // alternative.
    for (int start = 0; start <= n;)
    {
        int end = start;
        while (end < n && p[end] != L'|')
            ++end;
        alternatives.push_back(keywords.Mid(start, end - start));
        start = end + 1;
    }
    // The sections end cleanly when the last keyword block would start at the end of the file;
    // a search that stops anywhere else met a damaged or cut file.
    m_bFileDamaged = 0;
    const int64_t length = qplatform::streamLength(file);
    int64_t start = -1;
    while (!m_bReadError)
    {
        start = qplatform::streamTell(file);
        WqString keyword;
        // A negative or cut keyword block counts as damage; at the very end of the file the read
        // instead yields an empty keyword with the error flag set, which ends the loop.
        if (!ReadBlockToChar(file, keyword))
        {
            m_bFileDamaged = 1;
            return false;
        }
        for (const WqString& alternative : alternatives)
        {
            if (keyword == alternative && !m_bReadError)
            {
                if (found)
                    *found = alternative;
                return true;
            }
        }
        // Each section is a keyword block followed by a header block and a data block, which these
        // two calls pass over.
        SkipBlock(file);
        SkipBlock(file);
    }
    // start holds the position of the latest keyword attempt; the file ended cleanly only when
    // that position equals the file length.
    m_bFileDamaged = start != length ? 1 : 0;
    return false;
}

bool JdForgeReader::CheckBlockLength(std::FILE* file, int64_t count, int itemBytes)
{
    if (!file || count < 0 || itemBytes <= 0)
        return false;
    const int64_t position = qplatform::streamTell(file);
    if (position < 0)
        return false;
    int32_t length = 0;
    // The length word is only peeked: it is read directly, leaving the error flag untouched, and
    // the position is restored.
    const bool read = std::fread(&length, 4, 1, file) == 1;
    const bool back = qplatform::streamSeek(file, position, SEEK_SET);
    if (!read || !back)
        return false;
    if (m_bSwapBytes)
        WqSwapBytes(&length, 4, 1);
    // The length must give count whole items and fit after its own 4 bytes; with 12-byte items and
    // count 100, a length of 1200 or 1205 passes and 1188 does not.
    return length >= 0 && length / itemBytes == count && length <= BytesLeft(file) - 4;
}

std::FILE* JdForgeReader::OpenBlockFile(const WqString& path)
{
    if (path.IsBlank())
        return nullptr;
    std::FILE* file = ReaderUtils::openFile(path, WqString(L"rb"));
    if (!file)
        return nullptr;
    // The byte order and the error flag are reader members, not stream state, so each open resets
    // them for the file just opened.
    m_bSwapBytes = WqFileNeedsByteSwap(file, 0, 2000) ? 1 : 0;
    m_bReadError = 0;
    return file;
}

std::FILE* JdForgeReader::OpenStateResultFile(int stateIndex, int processor, int groupIndex)
{
    const YxForgeGeometry* analysis = nullptr;
    // The analysis geometry is the first whose first group has an analysis file type; every index
    // is bounds-checked, and any miss returns null.
    for (const auto& geometry : m_aGeometries)
    {
        if (!geometry->m_aGroups.empty() && JdForgeIsAnalysisType(geometry->m_aGroups.front()->m_iFileType))
        {
            analysis = geometry.get();
            break;
        }
    }
    if (!analysis || groupIndex < 0 || groupIndex >= static_cast<int>(analysis->m_aGroups.size()))
        return nullptr;
    const YxForgeGeometryGroup* group = analysis->m_aGroups[static_cast<std::size_t>(groupIndex)].get();
    if (stateIndex < 0 || stateIndex >= m_aiIncrements.GetCount() || processor < 0 ||
        processor >= group->m_asPrefixes.GetCount())
        return nullptr;
    return OpenBlockFile(GetStateFileName(m_aiIncrements.GetAt(stateIndex), processor, group));
}

std::FILE* JdForgeReader::OpenDieResultFile(int stateIndex)
{
    if (stateIndex < 0 || stateIndex >= m_aiIncrements.GetCount())
        return nullptr;
    return OpenBlockFile(GetDieResultFileName(m_aiIncrements.GetAt(stateIndex)));
}

WqString JdForgeReader::GetDieResultFileName(int increment) const
{
    for (const auto& geometry : m_aGeometries)
    {
        // Only the first geometry whose first group is a die-result file is used; if it has no
        // prefix, the name is empty and later geometries are not examined.
        if (geometry->m_aGroups.empty() || geometry->m_aGroups.front()->m_iFileType != FT_DR3)
            continue;
        const YxForgeGeometryGroup* group = geometry->m_aGroups.front().get();
        if (group->m_asPrefixes.GetCount() < 1)
            return WqString(L"");
        return GetIncrementFileName(group->m_asPrefixes.GetAt(0), increment, GetFileExtension(FT_DR3));
    }
    return WqString(L"");
}
