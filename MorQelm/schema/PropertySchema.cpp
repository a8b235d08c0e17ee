// Validation of case properties against the schema. Every fault is reported, not only the
// first: checking goes on with the next key and the next set, and nothing is changed.
#include "MorQelm/schema/PropertySchema.h"

#include <initializer_list>

#include "LibCore/properties/gznVariant.h"

namespace mor {
namespace qelm {

namespace {

using gzn::String;
using gzn::Variant;

// The pattern with %1..%9 replaced by the arguments in one pass, so that a key or a value
// that itself holds "%3" is printed as it is and never taken for a later placeholder.
String fillPattern(const char* pattern, std::initializer_list<String> args)
{
    // Each byte of the narrow pattern is widened on its own, so a byte above 127 becomes the wide
    // character with the same code.
    std::wstring text;
    for (const char* p = pattern; *p; ++p) {
        // n is 1 to 9 only when a percent sign is followed by a digit from 1 to 9; %0 and a lone %
        // stay as text. For example, "%1::%2" with {"cam", "x%3"} gives "cam::x%3".
        const int n = (p[0] == '%' && p[1] >= '1' && p[1] <= '9') ? p[1] - '0' : 0;
        // A placeholder beyond the given arguments, such as %4 with three arguments, is copied
        // literally.
        if (n > 0 && static_cast<std::size_t>(n) <= args.size()) {
            text += (args.begin() + (n - 1))->toStdWString();
            // Skips the digit, which was read together with the percent sign.
            ++p;
        } else {
            text += static_cast<wchar_t>(static_cast<unsigned char>(*p));
        }
    }
    return String(text);
}

void addMessage(PropertySchema::MessageList* messages, const String& message)
{
    // With a null list, a fault changes only the returned result.
    if (messages)
        messages->push_back(message);
}

// True when text equals one of the comma-separated entries of legalValues, each entry trimmed
// of surrounding white space; the text itself is compared as it stands.
bool isLegalValue(const String& text, const char* legalValues)
{
    // For example, the legal values "on, off" accept "off" but not " off", because only the
    // entries are trimmed.
    for (const String& entry : String(legalValues).split(String(","))) {
        if (entry.trimmed() == text)
            return true;
    }
    return false;
}

} // namespace

std::size_t PropertySchema::definitionCount(Group group)
{
    // A value outside the enum range gives 0 instead of indexing a registry.
    if (group < 0 || group >= GROUP_COUNT)
        return 0;
    return registry(group).size();
}

const PropertyDefinition* PropertySchema::definition(Group group, std::size_t index)
{
    if (group < 0 || group >= GROUP_COUNT)
        return nullptr;
    const Registry& entries = registry(group);
    // The index is checked against the registry size, so an index equal to the count gives null.
    return index < entries.size() ? entries[index] : nullptr;
}

bool PropertySchema::validateGroup(Group group, const gzn::PropertySet& set, MessageList* messages)
{
    const Registry& entries = registry(group);
    const String groupName(groupDefinition(group)->name);
    const std::vector<String> keys = set.keys();
    const std::vector<Variant> values = set.values();
    // Keys and values are paired by position; if the two lists differ in length, the surplus of
    // the longer list is ignored.
    const std::size_t n = keys.size() < values.size() ? keys.size() : values.size();

    bool result = true;
    for (std::size_t i = 0; i < n; ++i) {
        const String& key = keys[i];
        const Variant& value = values[i];

        const PropertyDefinition* found = nullptr;
        // A linear search for each key, comparing names exactly; the first definition with that
        // name is used.
        for (const PropertyDefinition* entry : entries) {
            if (String(entry->name) == key) {
                found = entry;
                break;
            }
        }
        if (!found) {
            result = false;
            addMessage(messages, fillPattern("Property %1::%2 does not exist.", {groupName, key}));
            // An unknown key has no type to check against, so checking moves on to the next key.
            continue;
        }
        if (value.type() != found->type) {
            result = false;
            addMessage(messages,
                       fillPattern("Property %1::%2 has illegal data type. Type is '%3' but should be '%4'.",
                                   {groupName, key, Variant::typeName(value.type()), Variant::typeName(found->type)}));
            // A value of the wrong type is not checked against legal values, so each key yields at
            // most one message.
            continue;
        }
        // Only text values are checked against legal values; arrays, numbers and vectors
        // pass whatever they hold.
        if (found->type == Variant::STRING && found->legalValues[0] != '\0') {
            const String text = value.getString();
            // For example, the key mode with the value x and the legal values "a,b" is reported
            // with "Value is 'x', but legal values are 'a,b'".
            if (!isLegalValue(text, found->legalValues)) {
                result = false;
                addMessage(messages,
                           fillPattern("Property %1::%2 has illegal value. Value is '%3', but legal values are '%4'.",
                                       {groupName, key, text, String(found->legalValues)}));
            }
        }
    }
    // True only when no key of the set produced a fault.
    return result;
}

bool PropertySchema::validate(const gzn::PropertySetCollection& collection, MessageList* messages)
{
    // The validated groups, in the order in which a class type is compared with them.
    static const Group kValidated[] = {
        BACKGROUND,
        OVERLAY_IMAGE,
        CAMERA,
        STATE_SELECTION,
        RESULT_SELECTION,
        COLOR_MAPPER_FILLED_CONTOURS_UNIFORM,
        COLOR_MAPPER_FILLED_CONTOURS,
        COLOR_MAPPER_CONTINUOUS,
        OVERLAY_COLOR_LEGEND,
        SCALAR_SETTINGS,
        VECTOR_SETTINGS,
        PART_SETTINGS,
        CUTTING_PLANE,
        ISOSURFACE,
        ISOVOLUME,
        PARTICLE_TRACE_GROUP,
        MIRROR_SETTINGS,
        VIEWER,
    };

    bool result = true;
    const std::size_t count = collection.count();
    // Sets are taken in collection order and all of them are checked; a null set is skipped and
    // does not count as a fault.
    for (std::size_t i = 0; i < count; ++i) {
        const gzn::PropertySet* set = collection.propertySet(i);
        if (!set)
            continue;
        // The class type selects the group by an exact name match against kValidated.
        // OVERLAY_PLOT, OVERLAY_PLOT_CURVE and SET_SELECTION are not in that list, so their sets
        // end up in the unknown branch.
        const String classType = set->classType();
        bool known = false;
        for (Group group : kValidated) {
            if (String(groupDefinition(group)->name) == classType) {
                // validateGroup stands before the &&, so a failure in an earlier set does not stop
                // this set from being checked and reported.
                result = validateGroup(group, *set, messages) && result;
                known = true;
                break;
            }
        }
        if (!known) {
            result = false;
            // An unknown set is reported once as a whole; its keys are not looked at.
            addMessage(messages, fillPattern("Property group '%1' does not exist.", {classType}));
        }
    }
    return result;
}

// Each public validator passes its fixed group to validateGroup; they differ only in that group.
bool PropertySchema::validateBackground(const gzn::PropertySet& set, MessageList* messages)
{
    return validateGroup(BACKGROUND, set, messages);
}

bool PropertySchema::validateOverlayImage(const gzn::PropertySet& set, MessageList* messages)
{
    return validateGroup(OVERLAY_IMAGE, set, messages);
}

bool PropertySchema::validateCamera(const gzn::PropertySet& set, MessageList* messages)
{
    return validateGroup(CAMERA, set, messages);
}

bool PropertySchema::validateStateSelection(const gzn::PropertySet& set, MessageList* messages)
{
    return validateGroup(STATE_SELECTION, set, messages);
}

bool PropertySchema::validateResultSelection(const gzn::PropertySet& set, MessageList* messages)
{
    return validateGroup(RESULT_SELECTION, set, messages);
}

bool PropertySchema::validateColorMapperFilledContoursUniform(const gzn::PropertySet& set, MessageList* messages)
{
    return validateGroup(COLOR_MAPPER_FILLED_CONTOURS_UNIFORM, set, messages);
}

bool PropertySchema::validateColorMapperFilledContours(const gzn::PropertySet& set, MessageList* messages)
{
    return validateGroup(COLOR_MAPPER_FILLED_CONTOURS, set, messages);
}

bool PropertySchema::validateColorMapperContinuous(const gzn::PropertySet& set, MessageList* messages)
{
    return validateGroup(COLOR_MAPPER_CONTINUOUS, set, messages);
}

bool PropertySchema::validateOverlayColorLegend(const gzn::PropertySet& set, MessageList* messages)
{
    return validateGroup(OVERLAY_COLOR_LEGEND, set, messages);
}

bool PropertySchema::validateScalarSettings(const gzn::PropertySet& set, MessageList* messages)
{
    return validateGroup(SCALAR_SETTINGS, set, messages);
}

bool PropertySchema::validateVectorSettings(const gzn::PropertySet& set, MessageList* messages)
{
    return validateGroup(VECTOR_SETTINGS, set, messages);
}

bool PropertySchema::validatePartSettings(const gzn::PropertySet& set, MessageList* messages)
{
    return validateGroup(PART_SETTINGS, set, messages);
}

bool PropertySchema::validateCuttingPlane(const gzn::PropertySet& set, MessageList* messages)
{
    return validateGroup(CUTTING_PLANE, set, messages);
}

bool PropertySchema::validateIsosurface(const gzn::PropertySet& set, MessageList* messages)
{
    return validateGroup(ISOSURFACE, set, messages);
}

bool PropertySchema::validateIsovolume(const gzn::PropertySet& set, MessageList* messages)
{
    return validateGroup(ISOVOLUME, set, messages);
}

bool PropertySchema::validateParticleTraceGroup(const gzn::PropertySet& set, MessageList* messages)
{
    return validateGroup(PARTICLE_TRACE_GROUP, set, messages);
}

bool PropertySchema::validateMirrorSettings(const gzn::PropertySet& set, MessageList* messages)
{
    return validateGroup(MIRROR_SETTINGS, set, messages);
}

bool PropertySchema::validateViewer(const gzn::PropertySet& set, MessageList* messages)
{
    return validateGroup(VIEWER, set, messages);
}

} // namespace qelm
} // namespace mor
