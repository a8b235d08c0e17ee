#pragma once
// The word file of an LS-DYNA binary database: the family of files "d3plot", "d3plot01",
// ... "d3plot98", "d3plot099", "d3plot100" ... read as one stream of words. A word is 4
// bytes or 8 bytes for the whole family, in either byte order; an integer of an 8-byte word
// lies in one of its 4-byte halves, a real is a double that is delivered in single precision.
// The header test (vdm_D3DLibFile_ReadHeader) decides all three from the control words.
//
// A position is a family member and a 64-bit byte offset in it. A read never crosses into
// the next member: a block that does not fit in the current member is not read at all. A
// skip may leave the member; it then moves to the next member (only that one).
//
// The two force text files beside the database ("swforc" and "ncforc", found by that name or,
// failing that, by the name in another case) are opened with the family and closed with it;
// their contents belong to the force-file scans.
//
// Operations report nothing through the kit: each failure sets its out flag to 1 and leaves
// the buffers it did not fill as they were.
#include <cstdint>
#include <cstdio>

#include "kit/system/vsy_File.h"

enum {
    // Bytes of a name buffer: any path the system takes, the member number after it (three
    // digits, or a remeshed family's two letters) and the terminator.
    VDM_D3DLIBFILE_NAME = VSY_PATH_BYTES + 8,
    VDM_D3DLIBFILE_MAXGAP = 201, // member numbers tried by one gap search
    VDM_D3DLIBFILE_MAXMEMBER = 999
};

// Kinds of vdm_D3DLibFile_Read.
enum { VDM_D3DLIBFILE_INT = 1, VDM_D3DLIBFILE_REAL = 2 };

struct vdm_D3DLibFile
{
    std::FILE* member;                 // current member, null when none
    char name[VDM_D3DLIBFILE_NAME];    // the name as given
    char current[VDM_D3DLIBFILE_NAME]; // the current member's name without its directory
    char dir[VDM_D3DLIBFILE_NAME];     // directory of the given name with its separator
    int number;                        // current member (0 the given file, -1 none)
    std::int64_t offset;               // byte offset in the current member
    std::int64_t size;                 // bytes of the current member
    int swap;                          // the family's byte order is the reverse of the machine's
    int dbl;                           // 8-byte words
    int inthalf;                       // 4-byte half of an 8-byte word that holds an integer
    int wpv;                           // 4-byte units per word: 1 or 2
    int swwanted;                      // look for the spot-weld force file
    std::FILE* swfile;
    int ncwanted;                      // look for the contact force file
    std::FILE* ncfile;
    // The member that ended the family although it exists (a folder, a FIFO, a device, a file
    // that cannot be read): its number (-1 none) and why, in the system's words.
    int stopmember;
    char stopwhy[64];
};

// An empty file object (nothing open, member -1, both force files wanted).
void vdm_D3DLibFile_Init(vdm_D3DLibFile* file);
// Keeps the name, splits off its directory and opens the file itself (flag 1 and nothing
// else when it does not open or its name is longer than the system takes); then the force files in the same directory: flag + 2 when
// the spot-weld file is missing, + 4 when the contact force file is.
void vdm_D3DLibFile_Open(vdm_D3DLibFile* file, const char* name, int* flag);
// The header test: word size, byte order and integer half from the control words (NDIM 4,
// 5 or 7; ICODE 6). Flag 1 when the file is no state database. Leaves the file at member 0,
// offset 0. The version is word 15 as a real.
void vdm_D3DLibFile_ReadHeader(vdm_D3DLibFile* file, float* version, int* flag);
// n words as integers or single-precision reals (8-byte reals of a magnitude of at most
// 1e-37, and not-a-number words, become 0). Flag 1, nothing read, when the words do not fit
// in the current member.
void vdm_D3DLibFile_Read(vdm_D3DLibFile* file, std::int64_t n, int kind, void* buffer, int* flag);
// One word as a real, and its bits as a signed integer of the word's size.
void vdm_D3DLibFile_ReadWord(vdm_D3DLibFile* file, std::int64_t* bits, float* rvalue, int* flag);
// n words as bytes, as they stand in the file (texts: titles and names).
void vdm_D3DLibFile_ReadBytes(vdm_D3DLibFile* file, std::int64_t n, void* buffer, int* flag);
// Advances by n words; beyond the member's end into the next member (flag 1, member -1,
// when it does not exist or cannot be read: see stopmember).
void vdm_D3DLibFile_Skip(vdm_D3DLibFile* file, std::int64_t n, int* flag);
// Closes the current member and opens the next that exists: at most 201 numbers after the
// current one, none above 999 (flag 1, member -1, when none does). A member that exists but
// cannot be read (not a regular file, no permission) ends the search: flag 1, and stopmember
// and stopwhy say which and why.
void vdm_D3DLibFile_NextMember(vdm_D3DLibFile* file, int* flag);
void vdm_D3DLibFile_Tell(vdm_D3DLibFile* file, int* member, std::int64_t* offset);
// Goes to a position; flag 1 when the member does not open (nothing else changes then).
void vdm_D3DLibFile_Seek(vdm_D3DLibFile* file, int member, std::int64_t offset, int* flag);
// Words from the current position to the current member's end (0 without a member).
std::int64_t vdm_D3DLibFile_WordsLeft(vdm_D3DLibFile* file);
// Words of every member of the family that a gap search would find (the current position
// is kept).
std::int64_t vdm_D3DLibFile_FamilyWords(vdm_D3DLibFile* file);
// Word k of a block read with vdm_D3DLibFile_ReadBytes, as vdm_D3DLibFile_Read would give
// it: an integer, or a single-precision real.
int vdm_D3DLibFile_WordInt(const vdm_D3DLibFile* file, const void* words, std::int64_t k);
float vdm_D3DLibFile_WordReal(const vdm_D3DLibFile* file, const void* words, std::int64_t k);
// Closes the current member and the force files.
void vdm_D3DLibFile_Close(vdm_D3DLibFile* file);
// The name of member m (0 the given name, 1 .. 98 "%s%02d", from 99 "%s%03d"); a buffer of
// VDM_D3DLIBFILE_NAME bytes, which every member name of a given name that fits the file
// object fits.
void vdm_D3DLibFile_MemberName(const vdm_D3DLibFile* file, int m, char* name);
// The name's part after its last separator.
const char* vdm_D3DLibFile_BaseName(const char* name);

// 1 when the file is stored in the compressed layout (its first 64 words: word 16 is 4, in
// either byte order, and word 52 is 76893465); 0 otherwise, also when it is shorter.
int vdm_D3DLib_IsCompressed(const char* name);
