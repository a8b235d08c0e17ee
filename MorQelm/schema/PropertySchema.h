#pragma once
// The case-property schema: the fixed vocabulary of the view settings that a case may carry
// (scene, camera, selections, result settings, colour mappers and legends, overlay plots,
// part settings and derived objects), and the validation of a property-set collection
// against it.
//
// Each property set names its group by its class type and holds key/value pairs. A group's
// registry lists its definitions in table order; the registries are filled once, before the
// first use, and only read afterwards (any thread, no lock).
#include <cstddef>
#include <vector>

#include "LibCore/gznString.h"
#include "LibCore/properties/gznPropertySetCollection.h"

namespace mor {
namespace qelm {

// One property of one group: static constant data that owns nothing.
struct PropertyDefinition
{
    const char* name;          // the key, unique within its group
    int type;                  // a gzn::Variant type code; a value must carry exactly this type
    const char* defaultValue;  // the default as text, empty where none is stated
    const char* legalValues;   // comma-separated allowed texts (String properties), or empty
    const char* description;   // documentation text, may hold HTML
    int flagged;               // 1 on five definitions; read by nothing in the system
};

// One group: its name is the class type of every property set of the group.
struct PropertyGroupDefinition
{
    const char* name;
    const char* description;
};

class PropertySchema
{
public:
    // The groups in registration order.
    enum Group
    {
        BACKGROUND,
        OVERLAY_IMAGE,
        OVERLAY_PLOT,
        OVERLAY_PLOT_CURVE,
        CAMERA,
        RESULT_SELECTION,
        SET_SELECTION,
        STATE_SELECTION,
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
        GROUP_COUNT
    };

    using MessageList = std::vector<gzn::String>;

    // Read access. A group outside 0..GROUP_COUNT-1 has no name and no definitions.
    static const PropertyGroupDefinition* groupDefinition(Group group);
    static std::size_t definitionCount(Group group);
    // The definition at a registry index; null at or beyond the count.
    static const PropertyDefinition* definition(Group group, std::size_t index);

    // Validates every set of the collection (also after a failure) and appends one message
    // per fault to messages when it is not null. True when nothing was found. Sets of the
    // groups "overlay_plot", "overlay_plot_curve" and "set_selection" are unknown here.
    static bool validate(const gzn::PropertySetCollection& collection, MessageList* messages);

    // One validator per validated group: every key must be a property of the group, every
    // value must have exactly the property's type, and a text value of a property with legal
    // values must be one of them.
    static bool validateBackground(const gzn::PropertySet& set, MessageList* messages);
    static bool validateOverlayImage(const gzn::PropertySet& set, MessageList* messages);
    static bool validateCamera(const gzn::PropertySet& set, MessageList* messages);
    static bool validateStateSelection(const gzn::PropertySet& set, MessageList* messages);
    static bool validateResultSelection(const gzn::PropertySet& set, MessageList* messages);
    static bool validateColorMapperFilledContoursUniform(const gzn::PropertySet& set, MessageList* messages);
    static bool validateColorMapperFilledContours(const gzn::PropertySet& set, MessageList* messages);
    static bool validateColorMapperContinuous(const gzn::PropertySet& set, MessageList* messages);
    static bool validateOverlayColorLegend(const gzn::PropertySet& set, MessageList* messages);
    static bool validateScalarSettings(const gzn::PropertySet& set, MessageList* messages);
    static bool validateVectorSettings(const gzn::PropertySet& set, MessageList* messages);
    static bool validatePartSettings(const gzn::PropertySet& set, MessageList* messages);
    static bool validateCuttingPlane(const gzn::PropertySet& set, MessageList* messages);
    static bool validateIsosurface(const gzn::PropertySet& set, MessageList* messages);
    static bool validateIsovolume(const gzn::PropertySet& set, MessageList* messages);
    static bool validateParticleTraceGroup(const gzn::PropertySet& set, MessageList* messages);
    static bool validateMirrorSettings(const gzn::PropertySet& set, MessageList* messages);
    static bool validateViewer(const gzn::PropertySet& set, MessageList* messages);

private:
    using Registry = std::vector<const PropertyDefinition*>;

    // The group's registry, filled on first use (all groups at once, exactly once).
    static const Registry& registry(Group group);
    static bool validateGroup(Group group, const gzn::PropertySet& set, MessageList* messages);

    // Start-up registration: each appends one definition to the end of its group's registry.
    // Only the schema's own table unit calls them, in table order, before any read.
    static void registerAll();
    static void registerBackground(const PropertyDefinition* definition);
    static void registerOverlayImage(const PropertyDefinition* definition);
    static void registerOverlayPlot(const PropertyDefinition* definition);
    static void registerOverlayPlotCurve(const PropertyDefinition* definition);
    static void registerCamera(const PropertyDefinition* definition);
    static void registerResultSelection(const PropertyDefinition* definition);
    static void registerSetSelection(const PropertyDefinition* definition);
    static void registerStateSelection(const PropertyDefinition* definition);
    static void registerColorMapperFilledContoursUniform(const PropertyDefinition* definition);
    static void registerColorMapperFilledContours(const PropertyDefinition* definition);
    static void registerColorMapperContinuous(const PropertyDefinition* definition);
    static void registerOverlayColorLegend(const PropertyDefinition* definition);
    static void registerScalarSettings(const PropertyDefinition* definition);
    static void registerVectorSettings(const PropertyDefinition* definition);
    static void registerPartSettings(const PropertyDefinition* definition);
    static void registerCuttingPlane(const PropertyDefinition* definition);
    static void registerIsosurface(const PropertyDefinition* definition);
    static void registerIsovolume(const PropertyDefinition* definition);
    static void registerParticleTraceGroup(const PropertyDefinition* definition);
    static void registerMirrorSettings(const PropertyDefinition* definition);
    static void registerViewer(const PropertyDefinition* definition);
};

} // namespace qelm
} // namespace mor
