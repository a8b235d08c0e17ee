// Reading one dataset of an open EnSight case: the standard model datasets from the model
// objects, the two parameter datasets, variable values per node and per element (parts,
// element sections, "partial" and "undef" sections, blocked and interleaved components,
// symmetric tensors stored 11 22 33 12 23 13), the coordinates of a later step of a mesh
// whose coordinates change, and measured particles with their values.
//
// Each read opens, reads and closes its data file. A value is stored only at an entity of the
// dataset: partial entity numbers outside their section are dropped, and counts are checked
// against the bytes left in the file before anything is sized by them. A truncated or
// malformed file stops the reading silently; what was stored stays.
#include "kit/formats/ensight/vdm_EnSightLib.h"
#include "kit/formats/ensight/vdm_EnSightLibInternal.h"

#include <cstring>

#include "kit/datasets/vdm_Dataset.h"
#include "kit/formats/ensight/vdm_EnSightStream.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/system/vsy_Error.h"

namespace {

const char* const kRead = "vdm_EnSightLibReadDataset";

enum { kParamInt = 1012, kParamText = 1013 };

bool StartsWith(const char* text, const char* prefix)
{
    return vdm_EnSightLib_Begins(text, prefix);
}

// An open data file with its stream; closes both when it goes.
struct DataFile
{
    std::FILE* f = nullptr;
    vdm_EnSightStream* s = nullptr;
    int atStep = 0;
    bool binary = false;
    char text[VDM_ENSIGHTSTREAM_TEXT + 1];

    // Opens the file (reported under `reporter` when it cannot be opened).
    bool Open(vdm_EnSightLib* lib, const vdm_EnSightDsInfo* info, const char* reporter, int wide)
    {
        return Open(lib, info->step, info->fileSet, info->file, reporter, wide);
    }
    bool Open(vdm_EnSightLib* lib, int step, int fileSet, const char* file, const char* reporter, int wide)
    {
        char* used = nullptr;
        f = vdm_EnSightLib_OpenData(lib, step, fileSet, file, reporter, &used, &atStep);
        vsy_Free(used);
        if (!f)
            return false;
        s = vdm_EnSightLib_Stream(lib, f, wide);
        binary = vdm_EnSightLib_Root(lib)->fileFormat != VDM_ENSIGHTLIB_ASCII;
        if (!s) {
            lib->errorCode = SYS_ERROR_MEMORY;
            vsy_ErrorReport(reporter, SYS_ERROR_MEMORY, "Creation Failure");
            return false;
        }
        return true;
    }
    ~DataFile()
    {
        vdm_EnSightStreamEnd(s);
        if (f)
            std::fclose(f);
    }
    bool Text() { return vdm_EnSightLib_Text(s, text); }
    // The description line (a "BEGIN TIME STEP" line before it is passed over).
    bool Description()
    {
        if (!Text())
            return false;
        return !vdm_EnSightLib_Begins(text, "BEGIN TIME STEP", true) || Text();
    }
    bool Holds(std::int64_t values) const { return vdm_EnSightLib_Holds(s, binary, values); }
};

// Where the values of a dataset go: entity e (from 1), component c of g.
struct Target
{
    float* values;
    std::int64_t entities; // of the dataset
    int g;                 // components per entity
    int stride;            // 2 for one part of a combined complex dataset
    int offset;            // 1 for the imaginary part of one
};

// A section of `count` entities from `first`, read blocked or interleaved.
int Section(DataFile& d, const Target& t, const char* line, int first, int count, bool blocked)
{
    const bool partial = std::strstr(line, "partial") != nullptr;
    const bool undef = std::strstr(line, "undef") != nullptr;
    int u = count;
    int* listed = nullptr;
    if (partial) {
        if (vdm_EnSightStreamReadInt(d.s, 1, &u) || u < 0 || !d.Holds(u))
            return 1;
        listed = static_cast<int*>(vsy_MallocArray(u > 0 ? u : 1, sizeof(int)));
        if (!listed || vdm_EnSightStreamReadInt(d.s, u, listed)) {
            vsy_Free(listed);
            return 1;
        }
    }
    float marker = 0.0f;
    if (undef && vdm_EnSightStreamReadFloat(d.s, 1, &marker)) {
        vsy_Free(listed);
        return 1;
    }
    const bool useMarker = undef && !(partial && t.g == 1);
    const std::int64_t n = static_cast<std::int64_t>(t.g) * u;
    float* values = d.Holds(n) ? static_cast<float*>(vsy_MallocArray(n > 0 ? n : 1, sizeof(float))) : nullptr;
    if (!values || vdm_EnSightStreamReadFloat(d.s, n, values)) {
        vsy_Free(listed);
        vsy_Free(values);
        return 1;
    }
    for (int m = 0; m < u; ++m) {
        const int number = partial ? listed[m] : m + 1;
        if (number < 1 || number > count)
            continue;
        const std::int64_t e = static_cast<std::int64_t>(first) + number - 1;
        if (e < 1 || e > t.entities)
            continue;
        for (int c = 0; c < t.g; ++c) {
            const float v = blocked ? values[static_cast<std::int64_t>(c) * u + m] : values[static_cast<std::int64_t>(m) * t.g + c];
            if (useMarker && v == marker)
                continue;
            // The file's fifth and sixth components of a symmetric tensor are its 13 and 23.
            const int stored = t.g == 6 && c == 4 ? 5 : t.g == 6 && c == 5 ? 4 : c;
            t.values[t.offset + t.stride * (stored + static_cast<std::int64_t>(t.g) * (e - 1))] = v;
        }
    }
    vsy_Free(listed);
    vsy_Free(values);
    return 0;
}

// The parts of a variable file.
void ReadParts(vdm_EnSightLib* lib, const vdm_EnSightDsInfo* info, const Target& t, DataFile& d)
{
    if (!d.Description())
        return;
    vdm_EnSightStreamPos pos;
    vdm_EnSightStreamGetPos(d.s, &pos);
    if (!d.Text())
        return;
    for (;;) {
        int part = 0;
        if (StartsWith(d.text, "part")) {
            if (!vdm_EnSightLib_PartNumber(d.s, d.text, lib->isGold != 0, &part))
                return;
        } else {
            // Values of the whole model (EnSight 6): the text was data.
            vdm_EnSightStreamSetPos(d.s, &pos);
        }
        const vdm_EnSightPart* p = vdm_EnSightLib_Part(lib, part, 0);
        if (info->location == VDM_ENSIGHTLIB_NODE) {
            const int nodes = p ? p->numNodes : 0;
            if (nodes > 0) {
                bool blocked = false;
                const char* line = "";
                if (part != 0) {
                    if (!d.Text())
                        return;
                    if (lib->isGold)
                        blocked = true;
                    else if (StartsWith(d.text, "block"))
                        blocked = true;
                    else if (!StartsWith(d.text, "coordinates"))
                        return;
                    line = d.text;
                }
                char section[VDM_ENSIGHTSTREAM_TEXT + 1];
                std::memcpy(section, line, std::strlen(line) + 1);
                if (Section(d, t, section, part != 0 ? p->firstNode : 1, nodes, blocked))
                    return;
            }
        } else {
            for (;;) {
                vdm_EnSightStreamGetPos(d.s, &pos);
                if (!d.Text() || StartsWith(d.text, "END TIME STEP"))
                    return;
                if (StartsWith(d.text, "part")) {
                    vdm_EnSightStreamSetPos(d.s, &pos);
                    break;
                }
                char keyword[16];
                int n = 0;
                while (d.text[n] && d.text[n] != ' ' && n < 15)
                    ++n;
                std::memcpy(keyword, d.text, static_cast<std::size_t>(n));
                keyword[n] = '\0';
                if (StartsWith(keyword, "block"))
                    keyword[5] = '\0';
                // A section the part does not have holds values of unknown count: the file
                // is read no further.
                const vdm_EnSightBlock* b = vdm_EnSightLib_Block(p, keyword);
                if (!b)
                    return;
                const bool partial = std::strstr(d.text, "partial") != nullptr;
                const bool blocked = lib->isGold || std::strcmp(keyword, "block") == 0 ||
                                     (info->kind == VDM_ENSIGHTLIB_TENSORASYM && !partial);
                char section[VDM_ENSIGHTSTREAM_TEXT + 1];
                std::memcpy(section, d.text, sizeof section);
                if (Section(d, t, section, b->first, b->count, blocked))
                    return;
            }
        }
        if (part == 0)
            return;
        vdm_EnSightStreamGetPos(d.s, &pos);
        if (!d.Text())
            return;
    }
}

// The values of a variable file; 0, or the code of a file that cannot be opened (reported).
int ReadVariable(vdm_EnSightLib* lib, const vdm_EnSightDsInfo* info, const Target& t)
{
    DataFile d;
    if (!d.Open(lib, info, kRead, -1))
        return lib->errorCode ? lib->errorCode : SYS_ERROR_FILE;
    ReadParts(lib, info, t, d);
    return 0;
}

// Positions (typeCode 0) or identifiers (36) of a measured file's particles; at most
// `particles` of them are stored.
void ReadParticles(vdm_EnSightLib* lib, const vdm_EnSightDsInfo* info, void* buffer, int particles)
{
    DataFile d;
    if (!d.Open(lib, info, kRead, 0))
        return;
    if (d.binary && !d.atStep && !d.Text())
        return;
    int n = 0;
    if (!d.Description() || !d.Text() || !vdm_EnSightLib_Begins(d.text, "PARTICLE COORDINATES", true) ||
        vdm_EnSightStreamReadInt(d.s, 1, &n) || n < 0 || !d.Holds(4 * static_cast<std::int64_t>(n)))
        return;
    const int kept = n < particles ? n : particles;
    float* xyz = static_cast<float*>(buffer);
    int* ids = static_cast<int*>(buffer);
    if (!d.binary) {
        const int kinds[4] = {VDM_ENSIGHTSTREAM_INT, VDM_ENSIGHTSTREAM_FLOAT, VDM_ENSIGHTSTREAM_FLOAT,
                              VDM_ENSIGHTSTREAM_FLOAT};
        for (int i = 0; i < kept; ++i) {
            unsigned char line[16];
            if (vdm_EnSightStreamReadMixed(d.s, 4, kinds, line))
                return;
            if (info->typeCode == 36)
                std::memcpy(&ids[i], line, 4);
            else
                std::memcpy(&xyz[3 * static_cast<std::int64_t>(i)], line + 4, 12);
        }
        return;
    }
    if (info->typeCode == 36) {
        vdm_EnSightStreamReadInt(d.s, kept, ids);
        return;
    }
    if (vdm_EnSightStreamSkip(d.s, n, VDM_ENSIGHTSTREAM_INT) == 0)
        vdm_EnSightStreamReadFloat(d.s, 3 * static_cast<std::int64_t>(kept), xyz);
}

// Values of a measured-particle variable: the values of one particle together.
void ReadParticleVar(vdm_EnSightLib* lib, const vdm_EnSightDsInfo* info, float* buffer, int rows, int particles)
{
    DataFile d;
    if (!d.Open(lib, info, kRead, 0) || !d.Description())
        return;
    const std::int64_t n = static_cast<std::int64_t>(rows) * particles;
    if (d.Holds(n))
        vdm_EnSightStreamReadFloat(d.s, n, buffer);
}

void PutText(char* to, int n, const char* text)
{
    std::memset(to, 0, static_cast<std::size_t>(n));
    const std::size_t len = std::strlen(text);
    std::memcpy(to, text, len < static_cast<std::size_t>(n) ? len : static_cast<std::size_t>(n));
}

} // namespace

bool vdm_EnSightLib_Begins(const char* text, const char* prefix, bool upper)
{
    for (int i = 0; prefix[i]; ++i) {
        char c = text[i];
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != prefix[i])
            return false;
    }
    return true;
}

bool vdm_EnSightLib_Text(vdm_EnSightStream* s, char* text)
{
    if (vdm_EnSightStreamReadString(s, VDM_ENSIGHTSTREAM_TEXT, text))
        return false;
    for (int i = 0; i < VDM_ENSIGHTSTREAM_TEXT; ++i)
        if (text[i] == '\0')
            text[i] = ' ';
    return true;
}

bool vdm_EnSightLib_PartNumber(vdm_EnSightStream* s, const char* line, bool gold, int* part)
{
    if (gold)
        return vdm_EnSightStreamReadInt(s, 1, part) == 0;
    const char* p = line;
    while (*p == ' ' || *p == '\t')
        ++p;
    while (*p && *p != ' ' && *p != '\t')
        ++p;
    return vdm_EnSightStreamScanInt(p, static_cast<std::int64_t>(std::strlen(p)), part) != 0;
}

bool vdm_EnSightLib_Holds(vdm_EnSightStream* s, bool binary, std::int64_t values)
{
    if (values < 0)
        return false;
    const std::int64_t left = vdm_EnSightStreamRemaining(s);
    return left < 0 || values <= (binary ? left / 4 : left);
}

int vdm_EnSightLib_ReadData(vdm_EnSightLib* lib, vdm_Dataset* dataset, int noFill, void* buffer)
{
    char name[VDM_DATASET_NAME];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0;
    vdm_DatasetInq(dataset, name, &length, &rows, &columns, &datatype);
    void* pointer = nullptr;
    vdm_DatasetGetUserPtr(dataset, &pointer);
    const vdm_EnSightDsInfo* info = static_cast<const vdm_EnSightDsInfo*>(pointer);
    int id = 0;
    vdm_DatasetGetId(dataset, &id);
    if (!noFill)
        vdm_UtilFillData(buffer, length, datatype, 0);
    if (!info) {
        int first = 0, second = 0, third = 0, served = 0;
        vdm_DatasetGetIndices(dataset, &first, &second, &third);
        if (const int code = vdm_DatasetReadModel(lib->connect, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr, lib->gprop, nullptr, id, first, lib->doubleCoords, buffer,
                                                  length, &served)) {
            lib->errorCode = code;
            return code;
        }
        if (served)
            return 0;
        if (id == kParamInt && length >= 14) {
            int* v = static_cast<int*>(buffer);
            v[0] = lib->numNodes;
            v[1] = lib->numElems;
            v[3] = lib->intParams[0];
            v[2] = lib->intParams[1];
            v[8] = lib->intParams[2];
            v[9] = lib->intParams[3];
            v[10] = lib->intParams[4];
            v[11] = lib->intParams[5];
            v[13] = lib->openType;
        } else if (id == kParamText && length * 4 >= 112) {
            char* text = static_cast<char*>(buffer);
            std::memcpy(text, lib->description[0], 80);
            if (lib->description[0][0] == '\0')
                std::memset(text, ' ', 80);
            PutText(text + 80, 16, "Ensight");
            PutText(text + 96, 16, lib->versionText);
        }
        return 0;
    }
    if (lib->undefinedFill && !noFill)
        vdm_UtilFillData(buffer, length, datatype, 1);
    int complex = 0;
    vdm_DatasetGetComplex(dataset, &complex);
    Target t;
    t.values = static_cast<float*>(buffer);
    t.entities = columns;
    t.g = rows;
    t.stride = complex == 5 ? 2 : 1;
    t.offset = complex == 5 && info->complexPart == 2 ? 1 : 0;
    vdm_EnSightLib_SetLastFile(lib, info->file);
    if (info->location == VDM_ENSIGHTLIB_MEASURED) {
        const int particles = columns < info->particles ? columns : info->particles;
        if (info->typeCode == 0 || info->typeCode == 36)
            ReadParticles(lib, info, buffer, particles);
        else
            ReadParticleVar(lib, info, t.values, rows, particles);
        return 0;
    }
    if ((info->typeCode == 0 && std::strcmp(info->baseName, "RIGID") == 0) || info->typeCode == 157)
        return vdm_EnSightLib_ReadRigidData(lib, info, t.values, length);
    if (info->typeCode == 0) {
        lib->totalNodes = 0;
        if (vdm_EnSightLib_ReadGeoFile(lib, info->step, info->fileSet, info->file, t.values, length) != 0) {
            lib->errorCode = SYS_ERROR_OPERATION;
            vsy_ErrorReport(kRead, SYS_ERROR_OPERATION, "No nodes defined");
            return SYS_ERROR_OPERATION;
        }
        return 0;
    }
    return ReadVariable(lib, info, t);
}

int vdm_EnSightLib_CountParticles(vdm_EnSightLib* lib, int step, int fileSet, const char* file, int* count)
{
    DataFile d;
    if (!d.Open(lib, step, fileSet, file, "vdm_EnSightLibOpen", 0))
        return 1;
    if (d.binary && !d.atStep && !d.Text())
        return 1;
    int n = 0;
    if (!d.Description() || !d.Text() || !StartsWith(d.text, "particle coordinates") ||
        vdm_EnSightStreamReadInt(d.s, 1, &n) || n < 0 || !d.Holds(4 * static_cast<std::int64_t>(n)))
        return 1;
    *count = n;
    lib->numParticles = n;
    return 0;
}
