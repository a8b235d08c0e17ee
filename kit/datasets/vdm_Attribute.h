#pragma once
// An attribute: a small named array of values that describes a dataset ("DataType",
// "Contents", "Link.Index" ...). Types and the most values an attribute keeps:
//
//   1 32-bit integers   64        3 8-bit characters (a text)   256
//   2 32-bit floats     64        4 64-bit doubles               32
//   13 16-bit code units (a wide text ending in a 0 unit)       128
//
// Defining more values than the type keeps keeps the cap: only that many values are ever
// copied in or out, so a kept value never exceeds 256 bytes. A text value is handed out
// with a terminator after its kept characters: buffers for values hold
// VDM_ATTRIBUTE_VALUE bytes (256 characters and the terminator). Names are at most 255
// characters (buffers of 256 bytes).
//
// An attribute added to a dataset belongs to the dataset, which ends it.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

enum {
    VDM_ATTRIBUTE_VALUE = 257, // bytes of a value buffer: 256 bytes and a terminator
    VDM_ATTRIBUTE_NAME = 256   // bytes of a name buffer
};

// Attribute types.
enum {
    VDM_ATT_INTEGER = 1,
    VDM_ATT_FLOAT = 2,
    VDM_ATT_TEXT = 3,
    VDM_ATT_DOUBLE = 4,
    VDM_ATT_WIDE = 13
};

struct vdm_Attribute
{
    int ierr;
    char* name;         // null while undefined
    int length;         // values kept: the requested number capped by the type
    int type;
    std::int64_t size;  // bytes of the requested number of values (not capped)
    unsigned char* value; // the kept values and a terminator byte; null while undefined
};

vdm_Attribute* vdm_AttributeBegin();
void vdm_Attribute_Construct(vdm_Attribute* attribute);
void vdm_Attribute_Destruct(vdm_Attribute* attribute);
void vdm_AttributeEnd(vdm_Attribute* attribute);

// Defines the attribute with `length` values of the type (their value unset, read as
// zeros). A refused type (code 2, "type= %d"), a length below 1 (code 1, "length= %d") or a
// name longer than 255 characters (code 1) changes nothing; a null name leaves the
// attribute without name and value.
void vdm_AttributeDef(vdm_Attribute* attribute, const char* name, int length, int type);
// Makes the destination a copy of the source (nothing when both are the same). A source that
// was never defined is refused as vdm_AttributeDef refuses its type ("type= 0"); the
// destination is then left unchanged.
void vdm_AttributeCopy(vdm_Attribute* destination, vdm_Attribute* source);
// The name (empty when none), the kept length and the type.
void vdm_AttributeInq(vdm_Attribute* attribute, char* name, int* length, int* type);
// Copies the kept values out: types 1 and 2 four bytes each, 4 eight, 13 two; type 3 its
// characters and a terminator after them.
void vdm_AttributeGetValue(vdm_Attribute* attribute, void* buffer);
// Copies the kept number of values in from a buffer of the attribute's type; a text is
// terminated after its kept characters, a wide text's last unit becomes 0.
void vdm_AttributeSetValue(vdm_Attribute* attribute, const void* buffer);
// Sets a type 3 value from a text (at most the kept number of characters).
void vdm_AttributeSetValuec(vdm_Attribute* attribute, const char* text);
// The values of a type 2 attribute; the text of a type 3 attribute (terminated).
void vdm_AttributeFloat(vdm_Attribute* attribute, float* buffer);
void vdm_AttributeString(vdm_Attribute* attribute, char* text);
// Defines and fills the attribute from one attribute record of a memory stream:
//   32-bit word (not used), 32-bit name size N, N bytes of name with its terminator,
//   32-bit type, 32-bit kept length, 32-bit value size V, V bytes of value
// in the machine's byte order, or all reversed (the value's numbers too) when swap is
// non-zero. `size` is the number of
// bytes available at `record`; `used` receives the bytes of the record. A record that
// does not fit, a name of more than 255 characters or a value of more than 257 bytes is
// refused with SYS_ERROR_FORMAT.
void vdm_AttributeLoad(vdm_Attribute* attribute, const void* record, std::int64_t size, int swap,
                       std::int64_t* used);
