// The OUTPUT2 record writer: keys, complete records and data records cut into physical
// records, in the byte order of the file being written.
#include "kit/formats/nastran/results/op2/writer/vdm_NASop2io.h"

#include <cstring>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_System.h"
#include "platform/os/qpFileInfo.h"

namespace {

// Positions of the constant words.
enum { K0, K1, K2, K3, K4, K7, KM1, KM2, KM3 };
const std::int32_t kConstants[9] = {0, 1, 2, 3, 4, 7, -1, -2, -3};

std::int32_t Reverse(std::int32_t v)
{
    vsy_Swap4(&v, 4);
    return v;
}

// An integer in the file's order.
std::int32_t Order(const vdm_NASop2io* w, std::int32_t v)
{
    return w->swapped ? Reverse(v) : v;
}

void Fail(vdm_NASop2io* w, const char* name, int code, const char* detail)
{
    w->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

// Writes the buffered words and empties the buffer.
void Flush(vdm_NASop2io* w, const char* name)
{
    if (w->nbuf == 0)
        return;
    // The buffer counts as emptied before the write, so after a failure or a missing file the
    // buffered words are dropped and the error stays in ierr.
    const std::size_t n = static_cast<std::size_t>(w->nbuf);
    w->nbuf = 0;
    if (!w->file) {
        Fail(w, name, SYS_ERROR_OPERATION, "NASop2io not open");
        return;
    }
    if (std::fwrite(w->buffer, 4, n, w->file) != n)
        Fail(w, name, SYS_ERROR_FILE, "Unable to write record");
}

// Appends words (already in the file's order); a full buffer is written out.
void Put(vdm_NASop2io* w, const char* name, const std::int32_t* words, int n)
{
    for (int k = 0; k < n; ++k) {
        w->buffer[w->nbuf++] = words[k];
        // Outside an open piece, the buffer is written out every capacity words; inside one, only
        // when the whole buffer is full, so the piece's four header words stay in buffer[0..3] for
        // EndRecord.
        const int limit = w->pieceopen ? VDM_NASOP2IO_BUFFER : w->capacity;
        if (w->nbuf >= limit) {
            Flush(w, name);
            w->pieceopen = 0;
        }
    }
}

// A complete record of n words (already in the file's order) between its length words.
void WriteRecord(vdm_NASop2io* w, int n, const std::int32_t* words, const char* name)
{
    if (!w->file) {
        Fail(w, name, SYS_ERROR_OPERATION, "NASop2io not open");
        return;
    }
    // The length word counts bytes: a one-word key record is [4][key][4].
    const std::int32_t length = Order(w, 4 * n);
    Put(w, name, &length, 1);
    Put(w, name, words, n);
    Put(w, name, &length, 1);
}

void Key(vdm_NASop2io* w, int which, const char* name)
{
    // The constant words are already in the file's order, so they go out without conversion.
    WriteRecord(w, 1, &w->words[which], name);
}

void KeyValue(vdm_NASop2io* w, int value, const char* name)
{
    const std::int32_t v = Order(w, value);
    WriteRecord(w, 1, &v, name);
}

// Text as characters, cut and blank-padded to nwords x 4 bytes.
void WriteText(vdm_NASop2io* w, const char* text, int nwords, const char* name)
{
    // Eight words of 32 bytes cover the longest text written here, the 28-byte label text that
    // fills exactly 7 words.
    std::int32_t words[8];
    char* bytes = reinterpret_cast<char*>(words);
    std::memset(bytes, ' ', sizeof words);
    const std::size_t length = std::strlen(text);
    // Characters are copied as bytes and never reordered: text reads the same in either byte
    // order; "XXXXXXXX" fills 2 words with no padding.
    std::memcpy(bytes, text, length < static_cast<std::size_t>(4 * nwords) ? length : 4 * nwords);
    WriteRecord(w, nwords, words, name);
}

// Begins a physical record: the key record and the opening length word as placeholders.
void BeginRecord(vdm_NASop2io* w, const char* name)
{
    Flush(w, name);
    // The key and length written here are the values for a full piece, and EndRecord overwrites
    // both in the buffer before the piece is written.
    const std::int32_t header[4] = {w->words[K4], w->fullkey, w->words[K4], w->fulllength};
    Put(w, name, header, 4);
}

// Ends the open physical record: its key and length words get its word count.
void EndRecord(vdm_NASop2io* w, const char* name)
{
    if (!w->pieceopen)
        return;
    // The four header words come before the data, so a piece of 10 added words gives nbuf 14, key
    // 10 and length 40, and 15 words are written with the closing length.
    const int n = w->nbuf - 4;
    w->buffer[1] = Order(w, n);
    w->buffer[3] = Order(w, 4 * n);
    const std::int32_t closing = w->buffer[3];
    Put(w, name, &closing, 1);
    Flush(w, name);
    w->pieceopen = 0;
}

// Adds words to the open piece, ending full pieces and beginning new ones.
void Add(vdm_NASop2io* w, int n, const std::int32_t* words, const char* name)
{
    int done = 0;
    while (done < n) {
        if (!w->pieceopen) {
            BeginRecord(w, name);
            w->pieceopen = 1;
        }
        // With capacity C and C-3 words already in the piece, adding 5 words takes 3, ends the
        // full piece, then begins a new piece for the last 2.
        const int room = w->capacity - (w->nbuf - 4);
        const int take = n - done < room ? n - done : room;
        for (int k = 0; k < take; ++k)
            w->buffer[w->nbuf++] = Order(w, words[done + k]);
        done += take;
        if (w->nbuf - 4 == w->capacity)
            EndRecord(w, name);
    }
}

// The last 12 bytes of the file are the key 0 in the file's order: the file is then
// positioned before them.
bool AtEndKey(vdm_NASop2io* w)
{
    // Measuring the size from the end and reading the last 3 words checks for the record
    // [4][0][4]; on success the stream sits at size-12, so the next writes replace the end key.
    if (!qplatform::streamSeek(w->file, 0, SEEK_END))
        return false;
    const std::int64_t size = qplatform::streamTell(w->file);
    if (size < 12 || !qplatform::streamSeek(w->file, size - 12, SEEK_SET))
        return false;
    std::int32_t tail[3];
    if (std::fread(tail, 4, 3, w->file) != 3)
        return false;
    if (tail[0] != w->words[K4] || tail[1] != w->words[K0] || tail[2] != w->words[K4])
        return false;
    return qplatform::streamSeek(w->file, size - 12, SEEK_SET);
}

} // namespace

vdm_NASop2io* vdm_NASop2ioBegin()
{
    auto* w = static_cast<vdm_NASop2io*>(vsy_Malloc(sizeof(vdm_NASop2io)));
    if (!w)
        return nullptr;
    // Zeroing leaves no file, an empty buffer, no open piece, no error and host byte order.
    std::memset(w, 0, sizeof *w);
    w->capacity = VDM_NASOP2IO_PIECE;
    w->fullkey = VDM_NASOP2IO_PIECE;
    w->fulllength = 4 * VDM_NASOP2IO_PIECE;
    std::memcpy(w->words, kConstants, sizeof w->words);
    // If the buffer cannot be allocated, the writer is freed so nothing is returned half built.
    w->buffer = static_cast<std::int32_t*>(vsy_MallocArray(VDM_NASOP2IO_BUFFER, sizeof(std::int32_t)));
    if (!w->buffer) {
        vsy_Free(w);
        return nullptr;
    }
    return w;
}

void vdm_NASop2ioEnd(vdm_NASop2io* w)
{
    if (!w)
        return;
    // A file whose close failed is still released.
    if (w->file)
        std::fclose(w->file);
    vsy_Free(w->buffer);
    vsy_Free(w);
}

void vdm_NASop2ioOpen(vdm_NASop2io* w, const char* path, int mode)
{
    const char* const name = "vdm_NASop2ioOpen";
    // Constants, byte order and full-piece values are reset on each open; an append to a
    // byte-swapped file changes them below.
    std::memcpy(w->words, kConstants, sizeof w->words);
    w->swapped = 0;
    w->fullkey = w->capacity;
    w->fulllength = 4 * w->capacity;
    if (w->file) {
        Fail(w, name, SYS_ERROR_OPERATION, "NASop2io is already open");
        return;
    }
    if (mode == VDM_NASOP2IO_CREATE) {
        w->file = vsy_FileOpen(path, "wb+");
        if (!w->file) {
            w->ierr = SYS_ERROR_FILE;
            vsy_ErrorReportf(name, SYS_ERROR_FILE, "Unable to open file %s", path);
        }
    } else if (mode == VDM_NASOP2IO_APPEND) {
        w->file = vsy_FileOpen(path, "rb+");
        if (!w->file) {
            w->ierr = SYS_ERROR_FILE;
            vsy_ErrorReportf(name, SYS_ERROR_FILE, "Unable to open file %s", path);
            return;
        }
        // A 32-bit labelled file: [4][3][4] in either byte order, ending with its key 0.
        std::int32_t first[3] = {0, 0, 0};
        // The first record of a file written by vdm_NASop2ioWriteLabel is the key 3, [4][3][4].
        bool ok = std::fread(first, 4, 3, w->file) == 3;
        if (ok && first[0] != 4) {
            // If the first word is not 4 in host order, all three words are reversed; a 4 then
            // means the file has the other byte order.
            for (std::int32_t& v : first)
                v = Reverse(v);
            if (first[0] == 4) {
                w->swapped = 1;
                // Reversing the constants and full-piece values lets every later key and header go
                // out in the file's order without further conversion.
                for (std::int32_t& v : w->words)
                    v = Reverse(v);
                w->fullkey = Reverse(w->fullkey);
                w->fulllength = Reverse(w->fulllength);
            } else {
                ok = false;
            }
        }
        // After any reversal first holds host-order values, so it is compared with plain 3 and 4;
        // AtEndKey also leaves the stream before the final key 0.
        ok = ok && first[1] == 3 && first[2] == 4 && AtEndKey(w);
        if (!ok) {
            // The file is closed again so a failed append leaves the writer closed.
            std::fclose(w->file);
            w->file = nullptr;
            w->ierr = SYS_ERROR_FILE;
            vsy_ErrorReportf(name, SYS_ERROR_FILE, "File %s is not op2 format", path);
        }
    } else {
        w->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(name, SYS_ERROR_ENUM, "mode= %d", mode);
    }
}

void vdm_NASop2ioClose(vdm_NASop2io* w)
{
    if (!w->file)
        return;
    // ierr is cleared so only a failure of this flush can be seen; the earlier error is restored
    // when the flush succeeds, and a failed flush returns with the file still open.
    const int before = w->ierr;
    w->ierr = 0;
    Flush(w, "vdm_NASLibClose");
    if (w->ierr != 0)
        return;
    w->ierr = before;
    if (std::fclose(w->file) != 0)
        Fail(w, "vdm_NASLibClose", SYS_ERROR_FILE, "Unable to write record");
    w->file = nullptr;
}

void vdm_NASop2ioWriteLabel(vdm_NASop2io* w, int d1, int d2, int d3)
{
    const char* const name = "vdm_NASop2ioWriteLabel";
    // The label is a series of key/record pairs ending with keys -1 and 0; each key gives the word
    // count of the record after it.
    Key(w, K3, name);
    const std::int32_t date[3] = {Order(w, d1), Order(w, d2), Order(w, d3)};
    WriteRecord(w, 3, date, name);
    Key(w, K7, name);
    WriteText(w, "NASTRAN FORT TAPE ID CODE - ", 7, name);
    Key(w, K2, name);
    WriteText(w, "XXXXXXXX", 2, name);
    Key(w, KM1, name);
    Key(w, K0, name);
}

void vdm_NASop2ioWriteDBHead(vdm_NASop2io* w, const char* name, const int trailer[7], const char* headername,
                             int n, const int* words)
{
    const char* const op = "vdm_NASop2ioWriteDBHead";
    // Clamping keeps the header record within header's 8 words: 2 words of name and at most 6
    // integers.
    n = n < 0 ? 0 : n > 6 ? 6 : n;
    Key(w, K2, op);
    WriteText(w, name, 2, op);
    Key(w, KM1, op);
    Key(w, K7, op);
    std::int32_t t[7];
    for (int k = 0; k < 7; ++k)
        t[k] = Order(w, trailer[k]);
    WriteRecord(w, 7, t, op);
    Key(w, KM2, op);
    Key(w, K1, op);
    Key(w, K0, op);
    // The key record before the header carries its word count, n+2.
    KeyValue(w, n + 2, op);
    std::int32_t header[8];
    char padded[8];
    std::memset(padded, ' ', sizeof padded);
    const std::size_t length = std::strlen(headername);
    std::memcpy(padded, headername, length < 8 ? length : 8);
    // The 8 padded characters fill the first 2 words as bytes, with no byte-order conversion.
    std::memcpy(header, padded, sizeof padded);
    for (int k = 0; k < n; ++k)
        header[2 + k] = Order(w, words[k]);
    WriteRecord(w, n + 2, header, op);
    Key(w, KM3, op);
    // Each vdm_NASop2ioDataTerm writes counter as a key and then lowers it, so the records after
    // this head are followed by keys -4, -5, -6 and so on.
    w->counter = -4;
}

void vdm_NASop2ioDataInit(vdm_NASop2io* w)
{
    const char* const name = "vdm_NASop2ioDataInit";
    // Keys 1 and 0 come before the data record, and its first piece is begun at once so
    // vdm_NASop2ioDataAdd can fill it.
    Key(w, K1, name);
    Key(w, K0, name);
    BeginRecord(w, name);
    w->pieceopen = 1;
}

void vdm_NASop2ioDataAdd(vdm_NASop2io* w, int n, const std::int32_t* words)
{
    Add(w, n, words, "vdm_NASop2ioDataAdd");
}

void vdm_NASop2ioDataTerm(vdm_NASop2io* w)
{
    const char* const name = "vdm_NASop2ioDataTerm";
    // A record without words has no physical record: a piece of 0 words would read as the
    // key 0 that ends the data block.
    if (w->pieceopen && w->nbuf == 4) {
        w->nbuf = 0;
        w->pieceopen = 0;
    }
    EndRecord(w, name);
    KeyValue(w, w->counter, name);
    // The falling counter numbers the records: the next record gets the key one lower.
    --w->counter;
    w->pieceopen = 0;
}

void vdm_NASop2ioWriteDBTail(vdm_NASop2io* w)
{
    const char* const name = "vdm_NASop2ioWriteDBTail";
    // Keys 1, 0 and 0 close the data block.
    Key(w, K1, name);
    Key(w, K0, name);
    Key(w, K0, name);
}

void vdm_NASop2ioWriteEOD(vdm_NASop2io* w)
{
    // A key 0 at the end of the file is what AtEndKey looks for when a file is opened for append
    // or rewound.
    Key(w, K0, "vdm_NASop2ioWriteEOD");
}

void vdm_NASop2ioRewindEOD(vdm_NASop2io* w)
{
    const char* const name = "vdm_NASop2ioRewindEOD";
    if (!w->file) {
        Fail(w, name, SYS_ERROR_OPERATION, "NASop2io not open");
        return;
    }
    // Buffered words are written first so the file's size includes them before its last 12 bytes
    // are checked.
    Flush(w, name);
    if (!AtEndKey(w))
        Fail(w, name, SYS_ERROR_FILE, "File is not op2 format");
}
