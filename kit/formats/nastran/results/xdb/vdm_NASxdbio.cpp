// The XDB page file: layout, pages, the directory walk, record streams and keys.
#include "kit/formats/nastran/results/xdb/vdm_NASxdbio.h"

#include <cstdio>
#include <cstring>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "platform/os/qpFileInfo.h"

namespace {

// A 32-bit word at or above this is no plausible header word in the file's own order.
const unsigned kPlausible = 900000000u;
// Largest page size taken from a file, in words.
const std::int64_t kMaxPage = std::int64_t(1) << 30;

// Reverses the byte order inside each of `count` words in place, so a word whose bytes lie in the
// other order becomes host order; with wordsize 4 the bytes 01 02 03 04 become 04 03 02 01, and
// `count` 0 does nothing.
void ReverseWords(unsigned char* bytes, std::int64_t count, int wordsize)
{
    for (std::int64_t w = 0; w < count; ++w) {
        unsigned char* p = bytes + w * wordsize;
        for (int i = 0, j = wordsize - 1; i < j; ++i, --j) {
            const unsigned char t = p[i];
            p[i] = p[j];
            p[j] = t;
        }
    }
}

// Swaps the four bytes of one 32-bit value, so 0x11223344 becomes 0x44332211.
std::uint32_t Reverse32(std::uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}

// The low 32 bits of word i of a buffer in host order.
int IntAt(const vdm_NASxdbio* io, const unsigned char* buffer, std::int64_t i)
{
    // In wide files every word is 8 bytes and only its low 32 bits are kept as the integer; the
    // buffer is already in host order because ReadWords reversed it when the file's order differs.
    if (io->wide) {
        std::int64_t v = 0;
        std::memcpy(&v, buffer + i * 8, 8);
        return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
    }
    int v = 0;
    std::memcpy(&v, buffer + i * 4, 4);
    return v;
}

// Wide words are read as doubles and narrow words as floats widened to double, so callers get one
// type for both layouts.
double RealAt(const vdm_NASxdbio* io, const unsigned char* buffer, std::int64_t i)
{
    if (io->wide) {
        double v = 0.0;
        std::memcpy(&v, buffer + i * 8, 8);
        return v;
    }
    float v = 0.0f;
    std::memcpy(&v, buffer + i * 4, 4);
    return v;
}

// Reads count words at word offset `at` of the file into buffer, reversed when needed.
bool ReadWords(vdm_NASxdbio* io, std::int64_t at, std::int64_t count, unsigned char* buffer)
{
    // Word offset and count become byte offset and length, and a read that would pass the end of
    // the file fails rather than coming back short; with wordsize 4, at 10 and count 3 need a file
    // of at least 52 bytes.
    const std::int64_t bytes = count * io->wordsize, offset = at * io->wordsize;
    if (!io->file || offset < 0 || count < 0 || offset + bytes > io->size)
        return false;
    if (!qplatform::streamSeek(io->file, offset, SEEK_SET))
        return false;
    if (bytes > 0 && std::fread(buffer, 1, static_cast<std::size_t>(bytes), io->file) != static_cast<std::size_t>(bytes))
        return false;
    if (io->swapped)
        ReverseWords(buffer, count, io->wordsize);
    return true;
}

// Pages are numbered from 1, and page n starts at word (n - 1) * pagesize of the file.
bool ReadPage(vdm_NASxdbio* io, int page, unsigned char* buffer)
{
    if (page < 1 || page > io->numpages)
        return false;
    return ReadWords(io, static_cast<std::int64_t>(page - 1) * io->pagesize, io->pagesize, buffer);
}

// The current entry's name from its first two words as they lie in memory at `words`.
void EntryName(const vdm_NASxdbio* io, const unsigned char* words, char* name)
{
    if (io->wide) {
        std::memcpy(name, words, 4);
        std::memcpy(name + 4, words + 8, 4);
    } else {
        std::uint32_t w[2];
        std::memcpy(w, words, 8);
        // ReadWords already reversed each word for the host, so reversing again puts the name's
        // characters back in the order they were stored.
        if (io->swapped) {
            w[0] = Reverse32(w[0]);
            w[1] = Reverse32(w[1]);
        }
        std::memcpy(name, w, 8);
    }
    name[8] = '\0';
}

// Takes the 24 words at `words` as the current entry, with the rule of word 15.
void TakeEntry(vdm_NASxdbio* io, const unsigned char* words, char* name)
{
    for (int i = 0; i < VDM_NASXDBIO_HEADER; ++i)
        io->entry[i] = IntAt(io, words, i);
    EntryName(io, words, name);
    // A zero in word 15 makes the entry's data start at the page in word 14, and entry7 then makes
    // OpenData take a 7-word page header.
    if (io->entry[15] == 0) {
        io->entry[15] = io->entry[14];
        io->entry7 = 1;
    } else {
        io->entry7 = 0;
    }
}

// Entries of a directory page: its count, but never more than fit after word 4.
int PageEntries(const vdm_NASxdbio* io, int count)
{
    // With a page of 100 words, (100 - 4) / 24 gives 4, so a stored count of 10 gives 4 entries
    // and a negative count gives 0.
    const int fit = (io->pagesize - 4) / VDM_NASXDBIO_HEADER;
    return count < 0 ? 0 : count > fit ? fit : count;
}

bool LoadDirPage(vdm_NASxdbio* io, int page)
{
    // Each directory page read counts as a visit, and more visits than the file has pages stops
    // the walk, so a chain of links that loops ends in failure; a directory page keeps its entry
    // count in word 3, its entries from word 4 and its next link in word 1.
    if (++io->dirvisits > io->numpages || !ReadPage(io, page, io->page))
        return false;
    io->dirpage = page;
    io->dircount = PageEntries(io, IntAt(io, io->page, 3));
    io->dirtaken = 0;
    io->dirpos = 4;
    return true;
}

// Loads a data page of the stream and reads its header: the link always, the record count
// when `first` (a page where records begin, not the continuation of a record).
bool LoadDataPage(vdm_NASxdbio* io, int page, bool first)
{
    // Data pages share the same bound through `visits`, which OpenData resets for each stream.
    if (++io->visits > io->numpages || !ReadPage(io, page, io->data))
        return false;
    io->datapage = page;
    io->pagehdr = io->hdrlen;
    io->nextlink = IntAt(io, io->data, 1);
    io->words = 0;
    if (!first)
        return true;
    // For keyed streams a 4-word header gives the count in word 3, and otherwise it is (word 3 -
    // header length) / word 4; with word 3 at 105, a 5-word header and word 4 at 20, that is 5
    // records, and a word 4 of 0 or less gives 0.
    const int w3 = IntAt(io, io->data, 3), w4 = IntAt(io, io->data, 4);
    int count = 0;
    if (io->streamtype == 1 || io->streamtype == 3) {
        if (io->hdrlen == 4)
            count = w3;
        else
            count = w4 > 0 ? (w3 - io->hdrlen) / w4 : 0;
    } else {
        count = 1;
    }
    // At most one record can begin at each word of the page.
    const int most = io->pagesize - io->pagehdr;
    io->inpage = count < 0 ? 0 : count > most ? most : count;
    io->taken = 0;
    return true;
}

} // namespace

// The block is zero-filled, so CloseFile and End find no file and null buffers; null comes back
// when allocation fails.
vdm_NASxdbio* vdm_NASxdbioBegin()
{
    vdm_NASxdbio* io = static_cast<vdm_NASxdbio*>(vsy_Malloc(sizeof(vdm_NASxdbio)));
    if (io)
        std::memset(io, 0, sizeof *io);
    return io;
}

namespace {

// Closes the file, frees the page, data and record buffers and clears capacity so that the next
// Open allocates them afresh; Open calls it first and again on any failure.
void CloseFile(vdm_NASxdbio* io)
{
    if (io->file)
        std::fclose(io->file);
    io->file = nullptr;
    vsy_Free(io->page);
    vsy_Free(io->data);
    vsy_Free(io->record);
    io->page = io->data = io->record = nullptr;
    io->capacity = 0;
}

} // namespace

// A null handle is accepted and does nothing.
void vdm_NASxdbioEnd(vdm_NASxdbio* io)
{
    if (!io)
        return;
    CloseFile(io);
    vsy_Free(io);
}

// The first two 32-bit words decide the layout. A zero first word means 8-byte words in the other
// order, with the page size read from the 8 bytes most significant first and capped at kMaxPage +
// 1 so the range check rejects it. A zero second word means 8-byte words in host order. A word
// above kPlausible means 4-byte words in the other order, unless reversing still leaves one too
// large. Otherwise the words are 4-byte in host order.
int vdm_NASxdbioLayout(const unsigned char first[8], int* wide, int* swapped, std::int64_t* pagesize)
{
    std::uint32_t a = 0, b = 0;
    std::memcpy(&a, first, 4);
    std::memcpy(&b, first + 4, 4);
    std::int64_t p = 0;
    *wide = *swapped = 0;
    if (a == 0) {
        *wide = 1;
        *swapped = 1;
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | first[i];
        p = v > static_cast<std::uint64_t>(kMaxPage) ? kMaxPage + 1 : static_cast<std::int64_t>(v);
    } else if (b == 0) {
        *wide = 1;
        p = static_cast<std::int32_t>(a);
    } else if (a > kPlausible || b > kPlausible) {
        a = Reverse32(a);
        b = Reverse32(b);
        if (a > kPlausible || b > kPlausible)
            return 0;
        *swapped = 1;
        p = static_cast<std::int32_t>(a);
    } else {
        p = static_cast<std::int32_t>(a);
    }
    if (p < VDM_NASXDBIO_MINPAGE || p > kMaxPage)
        return 0;
    *pagesize = p;
    return 1;
}

// The status stays 1 until every step has passed. The page count is the file size divided by the
// bytes of a page, truncated, so 40960 bytes with 1024-word pages of 4 bytes give 10 pages. Each
// of the three buffers holds one page, and OpenData may grow the record buffer. The version text
// comes from header word 13.
void vdm_NASxdbioOpen(vdm_NASxdbio* io, const char* path, char* version, int* status)
{
    *status = 1;
    CloseFile(io);
    io->file = vsy_FileOpen(path, "rb");
    if (!io->file)
        return;
    io->size = qplatform::streamLength(io->file);
    unsigned char first[8];
    std::int64_t p = 0;
    bool ok = io->size >= 8 && std::fread(first, 1, 8, io->file) == 8 &&
              vdm_NASxdbioLayout(first, &io->wide, &io->swapped, &p) != 0;
    if (ok) {
        io->wordsize = io->wide ? 8 : 4;
        io->pagesize = static_cast<int>(p);
        // The file must hold page 1; the buffers are then bounded by the file.
        io->numpages = io->size / (p * io->wordsize);
        ok = io->numpages >= 1;
    }
    if (ok) {
        io->page = static_cast<unsigned char*>(vsy_MallocArray(p, io->wordsize));
        io->data = static_cast<unsigned char*>(vsy_MallocArray(p, io->wordsize));
        io->record = static_cast<unsigned char*>(vsy_MallocArray(p, io->wordsize));
        io->capacity = p;
        ok = io->page && io->data && io->record && ReadPage(io, 1, io->page);
    }
    if (!ok) {
        CloseFile(io);
        return;
    }
    for (int i = 0; i < VDM_NASXDBIO_HEADER; ++i)
        io->header[i] = IntAt(io, io->page, i);
    std::snprintf(version, 16, "%d", io->header[13]);
    // Zero in dirpage and datapage marks that no directory walk and no stream are under way, which
    // NextEntry and NextRecord check.
    io->dirpage = 0;
    io->datapage = 0;
    *status = 0;
}

// Header word 8 names the first directory page; 1 comes back when no file is open or that page
// can't be read.
int vdm_NASxdbioFirstEntry(vdm_NASxdbio* io)
{
    io->dirvisits = 0;
    io->dirpage = 0;
    if (!io->file || !LoadDirPage(io, io->header[8]))
        return 1;
    return 0;
}

// The status is -1 when no walk is under way or a linked page fails, 0 when the last page's link
// is 0, and 1 with the next entry loaded and its name in `name` (9 bytes, zero-filled first).
void vdm_NASxdbioNextEntry(vdm_NASxdbio* io, char* name, int* status)
{
    std::memset(name, 0, 9);
    *status = 0;
    if (io->dirpage == 0) {
        *status = -1;
        return;
    }
    // Pages with no entries left, or none at all, are passed over by following word 1's link.
    while (io->dirtaken >= io->dircount) {
        const int next = IntAt(io, io->page, 1);
        if (next == 0)
            return;
        if (!LoadDirPage(io, next)) {
            io->dirpage = 0;
            *status = -1;
            return;
        }
    }
    *status = 1;
    // The entry's page and word position are kept so that ReadEntry can return to this entry
    // later.
    io->entrypage = io->dirpage;
    io->entrypos = io->dirpos;
    TakeEntry(io, io->page + static_cast<std::int64_t>(io->dirpos) * io->wordsize, name);
    io->dirpos += VDM_NASXDBIO_HEADER;
    ++io->dirtaken;
}

void vdm_NASxdbioEntryPos(vdm_NASxdbio* io, int* pos, int* page)
{
    *pos = io->entrypos;
    *page = io->entrypage;
}

// Reads one entry straight from the file without touching the directory page buffer, so a walk in
// progress goes on unchanged; `pos` must leave room for all 24 words on the page.
int vdm_NASxdbioReadEntry(vdm_NASxdbio* io, int pos, int page, char* name)
{
    std::memset(name, 0, 9);
    if (page < 1 || page > io->numpages || pos < 0 || pos > io->pagesize - VDM_NASXDBIO_HEADER)
        return 1;
    // Sized for 24 words of 8 bytes, the wider of the two layouts.
    unsigned char words[VDM_NASXDBIO_HEADER * 8];
    if (!ReadWords(io, static_cast<std::int64_t>(page - 1) * io->pagesize + pos, VDM_NASXDBIO_HEADER, words))
        return 1;
    TakeEntry(io, words, name);
    io->entrypos = pos;
    io->entrypage = page;
    return 0;
}

void vdm_NASxdbioEntrySubcase(vdm_NASxdbio* io, int* value)
{
    *value = io->entry[5];
}

void vdm_NASxdbioEntryGroup(vdm_NASxdbio* io, int* value)
{
    *value = io->entry[6];
}

void vdm_NASxdbioEntryAnalysis(vdm_NASxdbio* io, int* value)
{
    *value = io->entry[7];
}

// The entry's word 13 gives the stream type. Type 3 takes a key of |word 17| words, at most 3, and
// a 5-word page header; type 1 takes a 1-word key. Record length comes from entry word 16, or from
// page word 4 when the header is 7 words, or from page word 3 for unkeyed streams. 1 means the
// stream could not be opened.
int vdm_NASxdbioOpenData(vdm_NASxdbio* io, int* keylength)
{
    const int type = io->entry[13];
    io->streamtype = type;
    if (type == 3) {
        const int k = io->entry[17] < 0 ? -io->entry[17] : io->entry[17];
        io->keylen = k > 3 ? 3 : k;
        io->hdrlen = 5;
    } else if (type == 1) {
        io->keylen = 1;
        io->hdrlen = 4;
    } else {
        // Type 2, and types this reader does not know, hold one unkeyed record.
        io->keylen = 0;
        io->hdrlen = 4;
    }
    if (io->entry7)
        io->hdrlen = 7;
    *keylength = io->keylen;
    io->visits = 0;
    io->valid = 0;
    io->datapage = 0;
    io->reclen = 0;
    io->inpage = io->taken = 0;
    if (!io->file || io->pagesize <= io->hdrlen || !LoadDataPage(io, io->entry[15], true))
        return 1;
    std::int64_t length = 0;
    if (type == 1 || type == 3)
        length = io->hdrlen == 7 ? IntAt(io, io->data, 4) : io->entry[16];
    else
        length = IntAt(io, io->data, 3);
    // A record never holds more than the data words of every page of the file.
    const std::int64_t most = io->numpages * (io->pagesize - io->hdrlen);
    if (length < 0 || length > most || ((type == 1 || type == 3) && length == 0)) {
        io->datapage = 0;
        return 1;
    }
    io->reclen = length;
    // The record buffer grows to the record length but never shrinks, and the old buffer is freed
    // only after the new one is allocated.
    if (length > io->capacity) {
        unsigned char* grown = static_cast<unsigned char*>(vsy_MallocArray(length, io->wordsize));
        if (!grown) {
            io->datapage = 0;
            return 1;
        }
        vsy_Free(io->record);
        io->record = grown;
        io->capacity = length;
    }
    // Each stream starts with a divisor of 1 and negative keys refused, whatever the last stream
    // set.
    io->divisor = 1;
    io->negative = 0;
    return 0;
}

// Copies the next record of reclen words into the record buffer, following page links when it runs
// past a page's end. With a record of 30 words and 10 left on the page, 10 are taken, the next
// page loads and 20 more come after its header. The status is 1 with a record, 0 at the stream's
// end, and -1 on failure, when datapage becomes 0.
void vdm_NASxdbioNextRecord(vdm_NASxdbio* io, int* status)
{
    *status = -1;
    if (io->datapage == 0)
        return;
    while (io->taken >= io->inpage) {
        if (io->nextlink == 0) {
            *status = 0;
            return;
        }
        if (!LoadDataPage(io, io->nextlink, true)) {
            io->datapage = 0;
            return;
        }
    }
    std::int64_t remaining = io->reclen, fill = 0;
    bool crossed = false;
    for (;;) {
        const std::int64_t avail = io->pagesize - io->pagehdr - io->words;
        const std::int64_t take = remaining < avail ? remaining : avail;
        if (take > 0) {
            std::memcpy(io->record + fill * io->wordsize,
                        io->data + (static_cast<std::int64_t>(io->pagehdr) + io->words) * io->wordsize,
                        static_cast<std::size_t>(take * io->wordsize));
            io->words += static_cast<int>(take);
            fill += take;
            remaining -= take;
        }
        // `valid` tracks the words copied so far, so after a failure the Record readers see only
        // the part that arrived.
        io->valid = fill;
        if (remaining == 0)
            break;
        // The record goes on after the header of the next page. That page's record count
        // counts the records that begin on it: the stream takes them after this one (a
        // single unkeyed record simply goes on).
        const bool keyed = io->streamtype == 1 || io->streamtype == 3;
        if (io->nextlink == 0 || !LoadDataPage(io, io->nextlink, keyed)) {
            io->datapage = 0;
            return;
        }
        crossed = keyed;
    }
    // A record that began on an earlier page is not one of this page's.
    if (!crossed)
        ++io->taken;
    *status = 1;
}

void vdm_NASxdbioRecordLength(vdm_NASxdbio* io, int* length)
{
    *length = static_cast<int>(io->reclen);
}

// Starts with the record already held (`valid` above 0), then reads further records until one
// yields a key; 0 comes back at the stream's end, on failure, or when the stream has no key.
int vdm_NASxdbioNextKey(vdm_NASxdbio* io, int key[3])
{
    key[0] = key[1] = key[2] = 0;
    if (io->keylen == 0)
        return 0;
    for (;;) {
        if (io->valid > 0) {
            int words[3] = {0, 0, 0};
            vdm_NASxdbioRecordInts(io, 1, 3, words);
            const int v = words[0];
            if (io->keylen == 1) {
                if (v == 0) {
                    // A divisor record; a divisor below 1 would divide by zero or flip keys.
                    io->divisor = words[1] >= 1 ? words[1] : 1;
                } else if (v > 0 || io->negative) {
                    // A 1-word key is split by the divisor; with divisor 10, 1234 gives {123, 4},
                    // and with divisor 1 the key is {v, 1}. C++ division truncates toward zero, so
                    // -1234 with divisor 10 gives {-123, -4}.
                    const int d = io->divisor;
                    if (d == 1) {
                        key[0] = v;
                        key[1] = 1;
                    } else {
                        key[0] = v / d;
                        key[1] = v - (v / d) * d;
                    }
                    return 1;
                }
            } else if (v > 0) {
                for (int i = 0; i < io->keylen; ++i)
                    key[i] = words[i];
                return 1;
            }
        }
        int status = 0;
        vdm_NASxdbioNextRecord(io, &status);
        if (status != 1)
            return 0;
    }
}

// When on, NextKey also takes records whose first word is negative.
void vdm_NASxdbioSetNegativeKeys(vdm_NASxdbio* io, int on)
{
    io->negative = on;
}

namespace {

// How many of n values from word `first` the record holds.
int Available(const vdm_NASxdbio* io, int first, int n)
{
    // Word positions are 1-based; with 10 valid words, first 8 and n 5, 3 words are left, so 3
    // values come back.
    if (first < 1 || n <= 0)
        return 0;
    const std::int64_t left = io->valid - first + 1;
    return left <= 0 ? 0 : left < n ? static_cast<int>(left) : n;
}

} // namespace

// All n values are zeroed first, and only those the record holds are then overwritten, so `values`
// must hold n entries.
void vdm_NASxdbioRecordInts(vdm_NASxdbio* io, int first, int n, int* values)
{
    for (int i = 0; i < n; ++i)
        values[i] = 0;
    const int m = Available(io, first, n);
    for (int i = 0; i < m; ++i)
        values[i] = IntAt(io, io->record, first - 1 + i);
}

void vdm_NASxdbioRecordReals(vdm_NASxdbio* io, int first, int n, double* values)
{
    for (int i = 0; i < n; ++i)
        values[i] = 0.0;
    const int m = Available(io, first, n);
    for (int i = 0; i < m; ++i)
        values[i] = RealAt(io, io->record, first - 1 + i);
}

// In wide files each double is narrowed to float.
void vdm_NASxdbioRecordFloats(vdm_NASxdbio* io, int first, int n, float* values)
{
    for (int i = 0; i < n; ++i)
        values[i] = 0.0f;
    const int m = Available(io, first, n);
    for (int i = 0; i < m; ++i)
        values[i] = static_cast<float>(RealAt(io, io->record, first - 1 + i));
}

// Reads at most 72 bytes, enough for 9 words of 8 bytes. It answers 1 only when the layout is
// plausible, the file holds at least two whole pages and a whole number of them, and header word
// 8, the first directory page that FirstEntry uses, lies between 2 and the page count. With
// 4096-byte pages and a file of 40960 bytes, a word 8 from 2 to 10 passes and 1 fails.
int vdm_NASxdbioProbe(const char* path)
{
    std::FILE* file = vsy_FileOpen(path, "rb");
    if (!file)
        return 0;
    const std::int64_t size = qplatform::streamLength(file);
    unsigned char head[72] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    int wide = 0, swapped = 0;
    std::int64_t p = 0;
    if (got < 8 || !vdm_NASxdbioLayout(head, &wide, &swapped, &p))
        return 0;
    const int ws = wide ? 8 : 4;
    const std::int64_t pagebytes = p * ws;
    if (size < 2 * pagebytes || size % pagebytes != 0 || got < static_cast<std::size_t>(9 * ws))
        return 0;
    unsigned char word[8];
    std::memcpy(word, head + 8 * ws, static_cast<std::size_t>(ws));
    if (swapped)
        ReverseWords(word, 1, ws);
    std::int32_t dir = 0;
    // Takes the first 4 bytes of the word as they lie in memory after any reversal.
    std::memcpy(&dir, word, 4);
    return dir >= 2 && dir <= size / pagebytes ? 1 : 0;
}
