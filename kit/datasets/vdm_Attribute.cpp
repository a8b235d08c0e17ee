/*
 * Keeps one named attribute: a type, a value count and a heap area of values. It is defined by
 * vdm_AttributeDef or from a stream record by vdm_AttributeLoad, then filled and read through the
 * value calls. TypeShape gives each type's value size and cap. Define is the single place that
 * checks, frees and reallocates the name and value, so Def, Copy and Load refuse and report alike
 * under vdm_AttributeDef. The value area holds the kept values plus one zeroed byte, which the
 * text calls use as terminator, and the value calls copy nothing while the value is null.
 */
#include "kit/datasets/vdm_Attribute.h"

#include <cstring>
#include <utility>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/system/vsy_Text.h"

namespace {

// Bytes per value and values kept, by type; false for a refused type.
bool TypeShape(int type, int* bytes, int* cap)
{
    // Every accepted type keeps at most 256 bytes: 4×64, 1×256, 8×32 and 2×128. Any other code,
    // including the 0 of a constructed attribute, returns false and leaves bytes and cap
    // untouched.
    switch (type) {
    case VDM_ATT_INTEGER:
    case VDM_ATT_FLOAT:
        *bytes = 4;
        *cap = 64;
        return true;
    case VDM_ATT_TEXT:
        *bytes = 1;
        *cap = 256;
        return true;
    case VDM_ATT_DOUBLE:
        *bytes = 8;
        *cap = 32;
        return true;
    case VDM_ATT_WIDE:
        *bytes = 2;
        *cap = 128;
        return true;
    default:
        return false;
    }
}

int KeptBytes(const vdm_Attribute* a)
{
    int bytes = 0;
    int cap = 0;
    // Zero for a type TypeShape refuses, such as the 0 of a constructed attribute; for 10 kept
    // doubles it is 80.
    return TypeShape(a->type, &bytes, &cap) ? a->length * bytes : 0;
}

// Both pointers are nulled after freeing, while type, length and size keep their values.
void FreeNameValue(vdm_Attribute* a)
{
    vsy_Free(a->name);
    vsy_Free(a->value);
    a->name = nullptr;
    a->value = nullptr;
}

// The definition of vdm_AttributeDef, reporting under `reportName`; false when refused.
bool Define(vdm_Attribute* a, const char* name, int length, int type, const char* reportName)
{
    int bytes = 0;
    int cap = 0;
    // All three checks come before FreeNameValue, so a refused definition leaves the old name and
    // value in place.
    if (!TypeShape(type, &bytes, &cap)) {
        a->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(reportName, SYS_ERROR_ENUM, "type= %d", type);
        return false;
    }
    if (length < 1) {
        a->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(reportName, SYS_ERROR_VALUE, "length= %d", length);
        return false;
    }
    if (name && std::strlen(name) >= VDM_ATTRIBUTE_NAME) {
        a->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReport(reportName, SYS_ERROR_VALUE, "Attribute name too long");
        return false;
    }
    FreeNameValue(a);
    // A null name stops here: the attribute is left without name and value, while type, length and
    // size keep their earlier values.
    if (!name)
        return true;
    // Example: asking for 100 integers keeps min(100, 64) = 64 values in a 257-byte area, while
    // size records 400.
    const int kept = length < cap ? length : cap;
    // Only the kept values are ever stored, so the area holds those (and a terminator)
    // whatever number was asked for.
    char* copy = vsy_StringDup(name);
    unsigned char* value = static_cast<unsigned char*>(vsy_Malloc(static_cast<std::size_t>(kept) * bytes + 1));
    // The old name and value were freed above, so on this failure the attribute is left without
    // either.
    if (!copy || !value) {
        vsy_Free(copy);
        vsy_Free(value);
        a->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReportf(reportName, SYS_ERROR_MEMORY, "length= %d", length);
        return false;
    }
    // Zeroing makes unset values read as zeros and gives the text types their terminator byte.
    std::memset(value, 0, static_cast<std::size_t>(kept) * bytes + 1);
    a->name = copy;
    a->type = type;
    // Widened before multiplying, so a large length times 8 cannot overflow int.
    a->size = static_cast<std::int64_t>(length) * bytes;
    a->length = kept;
    a->value = value;
    return true;
}

std::int32_t ReadInt32(const unsigned char* p, int swap)
{
    std::int32_t v = 0;
    // Copied through memcpy, so the record word needs no particular alignment.
    std::memcpy(&v, p, 4);
    if (swap)
        vsy_Swap4(&v, 4);
    return v;
}

} // namespace

vdm_Attribute* vdm_AttributeBegin()
{
    // A failed allocation reaches Construct as null, which reports it, and null is returned.
    vdm_Attribute* a = static_cast<vdm_Attribute*>(vsy_Malloc(sizeof(vdm_Attribute)));
    vdm_Attribute_Construct(a);
    return a;
}

void vdm_Attribute_Construct(vdm_Attribute* attribute)
{
    if (!attribute) {
        vsy_ErrorReport("Attribute", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    attribute->ierr = 0;
    attribute->name = nullptr;
    attribute->length = 0;
    attribute->type = 0;
    attribute->size = 0;
    attribute->value = nullptr;
}

void vdm_Attribute_Destruct(vdm_Attribute* attribute)
{
    // Only the error and the two pointers are reset; type, length and size stay.
    attribute->ierr = 0;
    FreeNameValue(attribute);
}

void vdm_AttributeEnd(vdm_Attribute* attribute)
{
    if (!attribute)
        return;
    vdm_Attribute_Destruct(attribute);
    vsy_Free(attribute);
}

void vdm_AttributeDef(vdm_Attribute* attribute, const char* name, int length, int type)
{
    Define(attribute, name, length, type, "vdm_AttributeDef");
}

void vdm_AttributeCopy(vdm_Attribute* destination, vdm_Attribute* source)
{
    // Required, because Define frees the destination's name before duplicating source->name, which
    // would then be freed memory.
    if (destination == source)
        return;
    // An undefined source has no type to define the copy with: the definition refuses it
    // ("type= 0") and leaves the destination as it was.
    if (!Define(destination, source->name, source->length, source->type, "vdm_AttributeDef"))
        return;
    // The copy is defined with the source's kept length, so its size is kept×bytes. A source asked
    // for 100 integers (size 400) yields a copy of size 256.
    if (source->value)
        vdm_AttributeSetValue(destination, source->value);
}

void vdm_AttributeInq(vdm_Attribute* attribute, char* name, int* length, int* type)
{
    // name needs VDM_ATTRIBUTE_NAME bytes: the longest name Define accepts plus its terminator.
    if (attribute->name)
        std::strcpy(name, attribute->name);
    else
        name[0] = '\0';
    *length = attribute->length;
    *type = attribute->type;
}

void vdm_AttributeGetValue(vdm_Attribute* attribute, void* buffer)
{
    unsigned char* out = static_cast<unsigned char*>(buffer);
    const int type = attribute->type;
    if (!attribute->value) { // undefined: an empty text, nothing else
        if (type == VDM_ATT_TEXT)
            out[0] = '\0';
        else if (type == VDM_ATT_WIDE)
            out[0] = out[1] = 0;
        return;
    }
    // The buffer must take KeptBytes bytes, and one more for a text; a 256-character text writes
    // 257 bytes.
    std::memcpy(out, attribute->value, static_cast<std::size_t>(KeptBytes(attribute)));
    if (type == VDM_ATT_TEXT)
        out[attribute->length] = '\0';
}

void vdm_AttributeSetValue(vdm_Attribute* attribute, const void* buffer)
{
    // Without a value area the buffer is ignored, and nothing is reported.
    if (!attribute->value)
        return;
    const int n = KeptBytes(attribute);
    std::memcpy(attribute->value, buffer, static_cast<std::size_t>(n));
    if (attribute->type == VDM_ATT_TEXT) {
        // value has kept×bytes+1 bytes, so index length is the spare byte past a text's
        // characters.
        attribute->value[attribute->length] = '\0';
    } else if (attribute->type == VDM_ATT_WIDE) {
        // n is at least 2 here, because a defined attribute keeps at least one unit. The buffer's
        // last unit is overwritten, so a wide value always ends in 0.
        attribute->value[n - 2] = 0;
        attribute->value[n - 1] = 0;
    }
}

void vdm_AttributeSetValuec(vdm_Attribute* attribute, const char* text)
{
    // The type is checked first, so a constructed attribute (type 0) is reported rather than
    // silently skipped.
    if (attribute->type != VDM_ATT_TEXT) {
        attribute->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport("vdm_AttributeSetValuec", SYS_ERROR_OPERATION, "Attribute not char");
        return;
    }
    if (!attribute->value)
        return;
    // strncpy's rule: at most length characters, the rest of the value zero.
    std::size_t n = 0;
    for (; n < static_cast<std::size_t>(attribute->length) && text[n]; ++n)
        attribute->value[n] = static_cast<unsigned char>(text[n]);
    // length - n + 1 clears through the terminator byte: with length 5 and "ab", indexes 2 to 5
    // become 0.
    std::memset(attribute->value + n, 0, static_cast<std::size_t>(attribute->length) - n + 1);
}

void vdm_AttributeFloat(vdm_Attribute* attribute, float* buffer)
{
    if (attribute->type != VDM_ATT_FLOAT) {
        attribute->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport("vdm_AttributeFloat", SYS_ERROR_OPERATION, "Attribute not float");
        return;
    }
    // Only the kept floats are copied; without a value area the buffer is left untouched.
    if (attribute->value)
        std::memcpy(buffer, attribute->value, static_cast<std::size_t>(attribute->length) * 4);
}

void vdm_AttributeString(vdm_Attribute* attribute, char* text)
{
    if (attribute->type != VDM_ATT_TEXT) {
        attribute->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport("vdm_AttributeString", SYS_ERROR_OPERATION, "Attribute not string");
        return;
    }
    // Goes through GetValue, so the text gets a terminator after its kept characters and needs
    // length+1 bytes.
    vdm_AttributeGetValue(attribute, text);
}

void vdm_AttributeLoad(vdm_Attribute* attribute, const void* record, std::int64_t size, int swap,
                       std::int64_t* used)
{
    const unsigned char* p = static_cast<const unsigned char*>(record);
    const auto refuse = [attribute](const char* detail) {
        attribute->ierr = SYS_ERROR_FORMAT;
        vsy_ErrorReport("vdm_AttributeLoad", SYS_ERROR_FORMAT, detail);
    };
    // The first 8 bytes hold the unused word and the name size, so they must be present before the
    // name size is read.
    if (size < 8) {
        refuse("Attribute record truncated");
        return;
    }
    const std::int32_t nameSize = ReadInt32(p + 4, swap);
    // N counts the terminator, so 1 to 256 allows names of 0 to 255 characters.
    if (nameSize < 1 || nameSize > VDM_ATTRIBUTE_NAME) {
        refuse("Attribute name size");
        return;
    }
    std::int64_t at = 8 + static_cast<std::int64_t>(nameSize);
    // Twelve bytes for type, length and value size must follow the name.
    if (size < at + 12) {
        refuse("Attribute record truncated");
        return;
    }
    char name[VDM_ATTRIBUTE_NAME + 1];
    std::memcpy(name, p + 8, static_cast<std::size_t>(nameSize));
    name[nameSize] = '\0';
    // A NUL must lie within the N bytes themselves, not only in the one appended, so the stored
    // name has at most N-1 characters.
    if (std::memchr(name, '\0', static_cast<std::size_t>(nameSize)) == nullptr) {
        refuse("Attribute name not terminated");
        return;
    }
    const int type = ReadInt32(p + at, swap);
    const int length = ReadInt32(p + at + 4, swap);
    const std::int32_t valueSize = ReadInt32(p + at + 8, swap);
    at += 12;
    // Bounded by the 257-byte local buffer that the copy below fills.
    if (valueSize < 0 || valueSize > VDM_ATTRIBUTE_VALUE) {
        refuse("Attribute value size");
        return;
    }
    if (size - at < valueSize) {
        refuse("Attribute record truncated");
        return;
    }
    // Zero-filled, so a value shorter than the kept bytes leaves the rest zero when copied in.
    unsigned char value[VDM_ATTRIBUTE_VALUE] = {};
    std::memcpy(value, p + at, static_cast<std::size_t>(valueSize));
    at += valueSize;
    // Define re-caps the record's length. It refuses a bad type or length under vdm_AttributeDef,
    // not as a format error, and *used is then left unset, as on every refusal above.
    if (!Define(attribute, name, length, type, "vdm_AttributeDef"))
        return;
    if (swap) { // values of a reversed stream come in its byte order too
        int bytes = 0;
        int cap = 0;
        // Define has accepted the type, so this succeeds. The kept bytes, at most 256, lie within
        // the 257-byte buffer, and text (1 byte) is not swapped.
        TypeShape(type, &bytes, &cap);
        if (bytes == 4)
            vsy_Swap4(value, KeptBytes(attribute));
        else if (bytes == 8)
            vsy_Swap8(value, KeptBytes(attribute));
        else if (bytes == 2)
            for (int i = 0; i + 1 < KeptBytes(attribute); i += 2)
                std::swap(value[i], value[i + 1]);
    }
    // SetValue copies KeptBytes from the local buffer and re-terminates text and wide values.
    vdm_AttributeSetValue(attribute, value);
    *used = at;
}
