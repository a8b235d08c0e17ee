// The case-property schema: its registries after start-up, sample rows of every group, the
// validation of property sets, and collections written to XML and read back.
#include "MorQelm/schema/PropertySchema.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "LibCore/properties/gznPropertySetCollection.h"
#include "LibCore/properties/gznVariant.h"
#include "LibCore/xml/gznXmlDocument.h"
#include "LibIo/gznPropertyXmlSerializer.h"
#include "LibIo/tests/PropertyXmlTestSupport.h"

namespace property_schema_test {

using gzn::String;
using gzn::Variant;
using mor::qelm::PropertyDefinition;
using mor::qelm::PropertySchema;

namespace {

// Read while the test program's statics are constructed: the schema must already be whole,
// whatever order the units' initialisers run in.
const std::size_t kPartSettingsAtStaticInit = PropertySchema::definitionCount(PropertySchema::PART_SETTINGS);

// Keeps only the low byte of each character so messages can be compared with narrow literals; a
// character above 0xFF would lose its high bits.
std::string text(const String& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i)
        out += static_cast<char>(s[i] & 0xFF);
    return out;
}

// Converts each message in order, so the comparisons check message order as well as text.
std::vector<std::string> texts(const PropertySchema::MessageList& messages)
{
    std::vector<std::string> out;
    for (const String& m : messages)
        out.push_back(text(m));
    return out;
}

// Lets the tests walk the groups by index and build out-of-range values such as -1 without a cast
// at every call.
PropertySchema::Group groupOf(int index)
{
    return static_cast<PropertySchema::Group>(index);
}

// The class type becomes the group name that validation looks up. Values are set in the order
// given, yet validation reports keys in ascending order.
gzn::ref<gzn::PropertySet> makeSet(const char* classType, const std::vector<std::pair<const char*, Variant>>& values)
{
    // The class type given here is what validate reads as the group name, as the unknown-group
    // cases show.
    gzn::ref<gzn::PropertySet> set(new gzn::PropertySet(String(classType)));
    for (const auto& kv : values)
        set->setValue(String(kv.first), kv.second);
    return set;
}

// The same set may appear more than once, as the repeated-group check in the fault-order test
// needs.
gzn::ref<gzn::PropertySetCollection> makeCollection(const std::vector<gzn::ref<gzn::PropertySet>>& sets)
{
    gzn::ref<gzn::PropertySetCollection> collection(new gzn::PropertySetCollection());
    for (const auto& set : sets)
        collection->addPropertySet(set.p());
    return collection;
}

// A value of exactly the definition's type that validation accepts (a text property gets its
// first legal value); all values survive the XML form exactly.
Variant goodValue(const PropertyDefinition& d)
{
    switch (d.type) {
    case Variant::INT: return Variant(-7);
    case Variant::UINT: return Variant(7u);
    case Variant::DOUBLE: return Variant(0.5);
    case Variant::FLOAT: return Variant(0.25f);
    case Variant::BOOL: return Variant(true);
    case Variant::VEC3D: return Variant(gzn::Vec3d(1.0, -2.0, 0.5));
    case Variant::COLOR3F: return Variant(gzn::Color3f(0.5f, 0.25f, 1.0f));
    case Variant::STRING: {
        // Splits the legal list on commas and trims the first entry, so "perspective, ortho" gives
        // "perspective". When the split yields nothing the fallback text is used.
        const std::vector<String> legal = String(d.legalValues).split(String(","));
        return Variant(legal.empty() ? String("any text") : legal.front().trimmed());
    }
    // Arrays are not checked against legal values (marker_position accepts "sideways"), so one
    // mixed array serves every array property.
    case Variant::ARRAY: return Variant(std::vector<Variant>{Variant(1), Variant(String("two"))});
    // The type census in RegistriesHoldEveryGroupInOrder finds only the nine types above, so no
    // registered definition reaches this branch while that test passes.
    default: return Variant();
    }
}

// A set of the group holding every property of the group with a good value.
gzn::ref<gzn::PropertySet> fullSet(PropertySchema::Group group)
{
    // Named from the group's registry entry, so validate assigns the set to exactly that group.
    gzn::ref<gzn::PropertySet> set(new gzn::PropertySet(String(PropertySchema::groupDefinition(group)->name)));
    // Indices run from 0 to definitionCount - 1, so every definition of the group gets a value
    // under its own name.
    for (std::size_t i = 0; i < PropertySchema::definitionCount(group); ++i) {
        const PropertyDefinition* d = PropertySchema::definition(group, i);
        set->setValue(String(d->name), goodValue(*d));
    }
    return set;
}

const PropertyDefinition* find(PropertySchema::Group group, const char* name)
{
    // Linear search by exact byte comparison; a name absent from the group yields null.
    for (std::size_t i = 0; i < PropertySchema::definitionCount(group); ++i) {
        const PropertyDefinition* d = PropertySchema::definition(group, i);
        if (std::strcmp(d->name, name) == 0)
            return d;
    }
    return nullptr;
}

// One expected definition, field by field as PropertyDefinition holds them. The texts are compared
// with strcmp, so trailing spaces and suffixes such as "0.0f" must match exactly.
struct SampleRow
{
    PropertySchema::Group group;
    // Position within the group, as passed to PropertySchema::definition.
    std::size_t index;
    const char* name;
    // A Variant type value, compared with the definition's type.
    int type;
    const char* defaultValue;
    const char* legalValues;
    const char* description;
    // Either 0 or 1, as the registry test requires of every definition.
    int flagged;
};

// Rows as the group tables write them: the first, a middle and the last row of each group,
// and the rows with odd texts (trailing spaces, float suffix, choices written as a default).
const SampleRow kSampleRows[] = {
    {PropertySchema::BACKGROUND, 0, "single_background_color", Variant::COLOR3F, "", "",
     "Single (uniform) background color", 0},
    {PropertySchema::BACKGROUND, 1, "top_background_color", Variant::COLOR3F, "", "",
     "Top color of a graded background", 0},
    {PropertySchema::BACKGROUND, 2, "bottom_background_color", Variant::COLOR3F, "", "",
     "Bottom color of a graded background", 0},
    {PropertySchema::OVERLAY_IMAGE, 0, "image_name", Variant::STRING, "", "",
     "Name of the image to display", 0},
    {PropertySchema::OVERLAY_IMAGE, 3, "layout_corner", Variant::STRING, "", "top_left, bottom_left, top_right, bottom_right",
     "Corner to position the layout item in", 0},
    {PropertySchema::OVERLAY_IMAGE, 4, "layout_direction", Variant::STRING, "", "horizontal, vertical",
     "Direction from the given corner to layout the item ", 0},
    {PropertySchema::OVERLAY_IMAGE, 6, "global_alpha", Variant::FLOAT, "", "",
     "Global alpha opacity value (1.0 opaque, 0.0 totally transparent)", 0},
    {PropertySchema::OVERLAY_PLOT, 0, "context_overlay_plot_id", Variant::INT, "", "",
     "Overlay plot id", 0},
    {PropertySchema::OVERLAY_PLOT, 12, "x_axis_range_min", Variant::DOUBLE, "", "",
     "X axis minimum range", 0},
    {PropertySchema::OVERLAY_PLOT, 23, "marker_line_color", Variant::COLOR3F, "", "",
     "Marker line color", 0},
    {PropertySchema::OVERLAY_PLOT_CURVE, 0, "context_overlay_plot_id", Variant::INT, "", "",
     "Overlay plot id", 0},
    {PropertySchema::OVERLAY_PLOT_CURVE, 3, "plot_data_index", Variant::UINT, "", "",
     "Plot data index", 0},
    {PropertySchema::OVERLAY_PLOT_CURVE, 5, "plot_data_variable_index_y", Variant::UINT, "", "",
     "Plot data variable Y index", 0},
    {PropertySchema::CAMERA, 0, "eye", Variant::VEC3D, "", "",
     "Eye point", 0},
    {PropertySchema::CAMERA, 3, "projection_type", Variant::STRING, "perspective", "perspective, ortho",
     "Projection type", 0},
    {PropertySchema::CAMERA, 5, "ortho_height", Variant::DOUBLE, "", "",
     "Size of the view volume in Y direction. Only applicable for orthographic projections.", 0},
    {PropertySchema::RESULT_SELECTION, 0, "fringes_result_id", Variant::INT, "", "",
     "Result id of the scalar result used for fringes (filled contours)", 0},
    {PropertySchema::RESULT_SELECTION, 3, "displacement_result_id", Variant::INT, "", "",
     "Result id of the displacements result to use", 0},
    {PropertySchema::RESULT_SELECTION, 5, "visibility_result", Variant::BOOL, "", "",
     "If true, the visibility result should be used", 0},
    {PropertySchema::SET_SELECTION, 0, "visible_set_ids", Variant::ARRAY, "", "",
     "Array of the visible set ids", 0},
    {PropertySchema::SET_SELECTION, 1, "show_complement", Variant::BOOL, "", "",
     "If true, show complement of visible sets", 0},
    {PropertySchema::STATE_SELECTION, 0, "state_ids", Variant::ARRAY, "", "",
     "Array of ids of the states to use for an animation.", 0},
    {PropertySchema::STATE_SELECTION, 2, "mode_shape_animation_type", Variant::STRING, "", "quarter, half, full",
     "Mode shape animation type", 0},
    {PropertySchema::STATE_SELECTION, 4, "mode_shape_interpolate_scalars", Variant::BOOL, "", "",
     "Mode shape. Interpolate scalars.", 0},
    {PropertySchema::COLOR_MAPPER_FILLED_CONTOURS_UNIFORM, 0, "context_result_id", Variant::INT, "", "",
     "Context: Result id of scalar result that the mapper is valid for", 0},
    {PropertySchema::COLOR_MAPPER_FILLED_CONTOURS_UNIFORM, 5, "logarithmic_scale", Variant::BOOL, "false", "",
     "If true, a logarithmic scale is used", 0},
    {PropertySchema::COLOR_MAPPER_FILLED_CONTOURS_UNIFORM, 10, "undefined_opacity", Variant::FLOAT, "1.0", "",
     "Opacity of the part of the surface that is mapped with an undefined value. 1.0 = totally opaque, 0.0 = totally transparent.", 0},
    {PropertySchema::COLOR_MAPPER_FILLED_CONTOURS, 0, "context_result_id", Variant::INT, "", "",
     "Context: Result id of scalar result that the mapper is valid for.", 0},
    {PropertySchema::COLOR_MAPPER_FILLED_CONTOURS, 4, "level_colors", Variant::ARRAY, "", "",
     "Array with the color for each level. Size of array is level_values.size - 1.", 0},
    {PropertySchema::COLOR_MAPPER_FILLED_CONTOURS, 8, "undefined_opacity", Variant::FLOAT, "1.0", "",
     "Opacity of the part of the surface that is mapped with an undefined value. 1.0 = totally opaque, 0.0 = totally transparent.", 0},
    {PropertySchema::COLOR_MAPPER_CONTINUOUS, 0, "context_result_id", Variant::INT, "", "",
     "Context: Result id of scalar result that the mapper is valid for", 0},
    {PropertySchema::COLOR_MAPPER_CONTINUOUS, 5, "colors_at_values", Variant::ARRAY, "", "",
     "Pairs of &lt;value,color&gt; to configure a custom color scheme", 0},
    {PropertySchema::COLOR_MAPPER_CONTINUOUS, 9, "undefined_opacity", Variant::FLOAT, "1.0", "",
     "Opacity of the part of the surface that is mapped with an undefined value. 1.0 = totally opaque, 0.0 = totally transparent.", 0},
    {PropertySchema::OVERLAY_COLOR_LEGEND, 0, "context_result_id", Variant::INT, "", "",
     "Context: Result id of scalar result that the mapper is valid for", 0},
    {PropertySchema::OVERLAY_COLOR_LEGEND, 5, "marker_position", Variant::ARRAY, "", "above, below",
     "Array with color marker positions", 0},
    {PropertySchema::OVERLAY_COLOR_LEGEND, 8, "custom_legend_title", Variant::STRING, "", "",
     "If specified, this will be used as the title for the legend", 0},
    {PropertySchema::OVERLAY_COLOR_LEGEND, 10, "numeric_precision", Variant::INT, "", "",
     "Numeric precision to use when showing the legend tick values. 'f'/'e': The number of digits after the decimal point to show. 'g': The the maximum number of significant digits to show.", 0},
    {PropertySchema::OVERLAY_COLOR_LEGEND, 15, "max_num_tick_marks", Variant::INT, "", "",
     "Maximum number of tick marks to draw on the color legend", 1},
    {PropertySchema::SCALAR_SETTINGS, 0, "context_result_id", Variant::INT, "", "",
     "Context: Result id of scalar result that the mapper is valid for", 0},
    {PropertySchema::SCALAR_SETTINGS, 4, "auto_range_mode", Variant::STRING, "off, all_items, visible_items", "",
     "Determines if and how the scalar range is automatically computed", 0},
    {PropertySchema::SCALAR_SETTINGS, 8, "contour_lines_single_color", Variant::COLOR3F, "", "",
     "Contour lines single color", 0},
    {PropertySchema::VECTOR_SETTINGS, 0, "context_result_id", Variant::INT, "", "",
     "Context: Result id of vector result that these settings apply to", 0},
    {PropertySchema::VECTOR_SETTINGS, 7, "filter_min_length", Variant::DOUBLE, "", "",
     "Required minimum length of the vector in order to be drawn", 0},
    {PropertySchema::VECTOR_SETTINGS, 13, "show_on_referenced_nodes_only", Variant::BOOL, "true", "",
     "If true, the vectors are only shown on the nodes referenced by the display model. If false, all vectors are shown including interior ones", 0},
    {PropertySchema::PART_SETTINGS, 0, "context_geometry_index", Variant::UINT, "", "",
     "Context: Part geometry Index", 0},
    {PropertySchema::PART_SETTINGS, 3, "draw_style", Variant::STRING, "surface", "surface, surface_mesh, surface_outline_mesh, line, point, outline, hidden_line_removed, none",
     "Draw style for the part", 0},
    {PropertySchema::PART_SETTINGS, 13, "vectors_visible", Variant::BOOL, "true", "",
     "If true, the current vector results (specified in the result_selection block) will be shown on this part", 0},
    {PropertySchema::PART_SETTINGS, 15, "eye_lift_factor", Variant::FLOAT, "0.0f", "",
     "Eye lift factor. Will move the part slightly towards (if positive) or away (if negative) from the eye/camera.", 0},
    {PropertySchema::PART_SETTINGS, 16, "texture_image_name", Variant::STRING, "", "",
     "Name of the texture to use. The file name in the Qelm file must be 'PartTexture_<TextureName>.{raw|jpg}'", 0},
    {PropertySchema::PART_SETTINGS, 25, "contour_lines_single_color", Variant::COLOR3F, "", "",
     "Contour lines color", 1},
    {PropertySchema::CUTTING_PLANE, 0, "visible", Variant::BOOL, "", "",
     "If true, the cutting plane and its features (vectors, grid, etc) are visible", 0},
    {PropertySchema::CUTTING_PLANE, 10, "compute_from_visible_parts", Variant::BOOL, "false", "",
     "If true, the cutting plane will only be computed from the visible parts", 0},
    {PropertySchema::CUTTING_PLANE, 11, "draw_style", Variant::STRING, "", "surface, surface_mesh, surface_outline_mesh, line, outline",
     "Draw style of the cutting plane", 0},
    {PropertySchema::CUTTING_PLANE, 20, "show_grid_vectors", Variant::BOOL, "true", "",
     "If true, the regular grid specified for the vectors are drawn as mesh lines", 0},
    {PropertySchema::ISOSURFACE, 0, "visible", Variant::BOOL, "", "",
     "If true, the isosurface and its features (vectors) are visible", 0},
    {PropertySchema::ISOSURFACE, 6, "surface_color", Variant::COLOR3F, "", "",
     "Color of the isosurface if no scalar is shown", 0},
    {PropertySchema::ISOSURFACE, 12, "specular_intensity", Variant::FLOAT, "0.5", "",
     "Specular intensity of the isosurface.", 0},
    {PropertySchema::ISOVOLUME, 0, "visible", Variant::BOOL, "", "",
     "If true, the isovolume and its features (vectors) are visible", 0},
    {PropertySchema::ISOVOLUME, 8, "compute_from_visible_parts", Variant::BOOL, "false", "",
     "If true, the isovolume will only computed from the visible parts", 0},
    {PropertySchema::ISOVOLUME, 14, "texture_image_name", Variant::STRING, "", "",
     "Name of the texture to use. The file name in the Qelm file must be 'IsoVolTexture_<TextureName>.{raw|jpg}'.", 0},
    {PropertySchema::ISOVOLUME, 15, "texture_environment_mapping", Variant::BOOL, "false", "",
     "If true, environment texture mapping is used", 0},
    {PropertySchema::PARTICLE_TRACE_GROUP, 0, "visible", Variant::BOOL, "", "",
     "If true, the traces in the group are visible", 0},
    {PropertySchema::PARTICLE_TRACE_GROUP, 9, "cometh_length", Variant::DOUBLE, "", "",
     "Length of the comet", 0},
    {PropertySchema::PARTICLE_TRACE_GROUP, 17, "trace_backward", Variant::BOOL, "true", "",
     "Trace backward from the trace point", 0},
    {PropertySchema::MIRROR_SETTINGS, 0, "num_mirror_passes", Variant::INT, "", "",
     "Number of rotational mirror passes", 0},
    {PropertySchema::MIRROR_SETTINGS, 7, "plane_second_c", Variant::DOUBLE, "", "",
     "Second mirror plane. C in plane equation.", 0},
    {PropertySchema::MIRROR_SETTINGS, 13, "reflective", Variant::BOOL, "", "",
     "Reflective mirroring flag.", 0},
    {PropertySchema::VIEWER, 0, "animation_fps", Variant::DOUBLE, "", "",
     "Default animation speed in frames per second", 0},
    {PropertySchema::VIEWER, 5, "halo_color", Variant::COLOR3F, "", "",
     "Color of halos in the view, e.g. to highlight parts", 0},
    {PropertySchema::VIEWER, 9, "view_title", Variant::STRING, "", "",
     "Custom description for view", 0},
};

// Expected name and size of one group. The entry at index g describes groupOf(g), so the table
// order must be the enum order.
struct GroupCount
{
    const char* name;
    // The twenty-one counts sum to 246, the total checked in RegistriesHoldEveryGroupInOrder.
    std::size_t count;
};

// The groups in registration order with their sizes.
const GroupCount kGroups[PropertySchema::GROUP_COUNT] = {
    {"background", 3},
    {"overlay_image", 7},
    {"overlay_plot", 24},
    {"overlay_plot_curve", 6},
    {"camera", 6},
    {"result_selection", 6},
    {"set_selection", 2},
    {"state_selection", 5},
    {"color_mapper_filled_contours_uniform", 11},
    {"color_mapper_filled_contours", 9},
    {"color_mapper_continuous", 10},
    {"overlay_color_legend", 16},
    {"scalar_settings", 9},
    {"vector_settings", 14},
    {"part_settings", 26},
    {"cutting_plane", 21},
    {"isosurface", 13},
    {"isovolume", 16},
    {"particle_trace_group", 18},
    {"mirror_settings", 14},
    {"viewer", 10},
};

using Validator = bool (*)(const gzn::PropertySet&, PropertySchema::MessageList*);

// Pairs a group with its own validator function, which EveryValidatorChecksItsOwnGroup calls
// directly rather than through validate.
struct GroupValidator
{
    PropertySchema::Group group;
    Validator validator;
};

// Eighteen entries for twenty-one groups: overlay_plot, overlay_plot_curve and set_selection have
// none, and validate reports those groups as unknown. The order differs from registration order,
// which does not matter because each entry is checked on its own.
const GroupValidator kValidators[] = {
    {PropertySchema::BACKGROUND, &PropertySchema::validateBackground},
    {PropertySchema::OVERLAY_IMAGE, &PropertySchema::validateOverlayImage},
    {PropertySchema::CAMERA, &PropertySchema::validateCamera},
    {PropertySchema::STATE_SELECTION, &PropertySchema::validateStateSelection},
    {PropertySchema::RESULT_SELECTION, &PropertySchema::validateResultSelection},
    {PropertySchema::COLOR_MAPPER_FILLED_CONTOURS_UNIFORM, &PropertySchema::validateColorMapperFilledContoursUniform},
    {PropertySchema::COLOR_MAPPER_FILLED_CONTOURS, &PropertySchema::validateColorMapperFilledContours},
    {PropertySchema::COLOR_MAPPER_CONTINUOUS, &PropertySchema::validateColorMapperContinuous},
    {PropertySchema::OVERLAY_COLOR_LEGEND, &PropertySchema::validateOverlayColorLegend},
    {PropertySchema::SCALAR_SETTINGS, &PropertySchema::validateScalarSettings},
    {PropertySchema::VECTOR_SETTINGS, &PropertySchema::validateVectorSettings},
    {PropertySchema::PART_SETTINGS, &PropertySchema::validatePartSettings},
    {PropertySchema::CUTTING_PLANE, &PropertySchema::validateCuttingPlane},
    {PropertySchema::ISOSURFACE, &PropertySchema::validateIsosurface},
    {PropertySchema::ISOVOLUME, &PropertySchema::validateIsovolume},
    {PropertySchema::PARTICLE_TRACE_GROUP, &PropertySchema::validateParticleTraceGroup},
    {PropertySchema::MIRROR_SETTINGS, &PropertySchema::validateMirrorSettings},
    {PropertySchema::VIEWER, &PropertySchema::validateViewer},
};

} // namespace

TEST(PropertySchema, RegistriesHoldEveryGroupInOrder)
{
    // The count captured during static initialisation must already be the full 26, the same as the
    // part_settings entry of kGroups.
    EXPECT_EQ(kPartSettingsAtStaticInit, 26u);
    std::size_t total = 0;
    // Keyed by Variant type and summed over all groups for the census below.
    std::map<int, int> perType;
    int flagged = 0;
    // Walks groups 0 to GROUP_COUNT - 1 in enum order, matching kGroups entry by entry.
    for (int g = 0; g < PropertySchema::GROUP_COUNT; ++g) {
        const PropertySchema::Group group = groupOf(g);
        ASSERT_NE(PropertySchema::groupDefinition(group), nullptr);
        EXPECT_STREQ(PropertySchema::groupDefinition(group)->name, kGroups[g].name);
        EXPECT_EQ(PropertySchema::definitionCount(group), kGroups[g].count) << kGroups[g].name;
        std::map<std::string, int> names;
        for (std::size_t i = 0; i < PropertySchema::definitionCount(group); ++i) {
            const PropertyDefinition* d = PropertySchema::definition(group, i);
            ASSERT_NE(d, nullptr);
            // The map counts each name within the group, so a second definition of the same name
            // reaches 2 and fails here.
            EXPECT_EQ(++names[d->name], 1) << kGroups[g].name << "::" << d->name << " twice";
            ++perType[d->type];
            flagged += d->flagged;
            // With every flag 0 or 1, the sum taken above is the number of flagged definitions.
            EXPECT_TRUE(d->flagged == 0 || d->flagged == 1);
        }
        // The index one past the last definition gives null, so the count is the exact bound of
        // valid indices.
        EXPECT_EQ(PropertySchema::definition(group, PropertySchema::definitionCount(group)), nullptr);
        total += PropertySchema::definitionCount(group);
    }
    // Equals the sum of the kGroups counts.
    EXPECT_EQ(total, 246u);
    const std::map<int, int> expectedTypes = {
        {Variant::INT, 38},  {Variant::UINT, 10},    {Variant::DOUBLE, 49}, {Variant::FLOAT, 16}, {Variant::BOOL, 51},
        {Variant::VEC3D, 5}, {Variant::COLOR3F, 30}, {Variant::STRING, 36}, {Variant::ARRAY, 11}};
    // The nine type counts also sum to 246, so every definition has one of these types.
    EXPECT_EQ(perType, expectedTypes);
    // Five in all: the four part_settings contour-line properties and the legend's
    // max_num_tick_marks checked below, so no other definition is flagged.
    EXPECT_EQ(flagged, 5);
    for (const char* name : {"contour_lines_type", "contour_lines_color_by_scalar", "contour_lines_line_width",
                             "contour_lines_single_color"})
        EXPECT_EQ(find(PropertySchema::PART_SETTINGS, name)->flagged, 1) << name;
    EXPECT_EQ(find(PropertySchema::OVERLAY_COLOR_LEGEND, "max_num_tick_marks")->flagged, 1);

    // Reading again registers nothing twice; groups out of range have nothing.
    EXPECT_EQ(PropertySchema::definitionCount(PropertySchema::PART_SETTINGS), 26u);
    EXPECT_EQ(PropertySchema::groupDefinition(PropertySchema::GROUP_COUNT), nullptr);
    EXPECT_EQ(PropertySchema::definitionCount(groupOf(-1)), 0u);
    EXPECT_EQ(PropertySchema::definition(PropertySchema::GROUP_COUNT, 0), nullptr);
}

TEST(PropertySchema, SampleRowsAsTheTablesWriteThem)
{
    for (const SampleRow& row : kSampleRows) {
        // Definitions are fetched by group and index, so the rows also fix each property's
        // position within its group.
        const PropertyDefinition* d = PropertySchema::definition(row.group, row.index);
        // A row past the end of its group yields null, and ASSERT stops the test before the
        // dereferences below.
        ASSERT_NE(d, nullptr) << row.name;
        EXPECT_STREQ(d->name, row.name);
        EXPECT_EQ(d->type, row.type) << row.name;
        EXPECT_STREQ(d->defaultValue, row.defaultValue) << row.name;
        EXPECT_STREQ(d->legalValues, row.legalValues) << row.name;
        EXPECT_STREQ(d->description, row.description) << row.name;
        EXPECT_EQ(d->flagged, row.flagged) << row.name;
    }
}

TEST(PropertySchema, GroupDescriptionsAndSharedKeys)
{
    // Compared byte for byte, including the escaped byte between the two sentences, which the
    // literal keeps as a piece of its own.
    EXPECT_STREQ(PropertySchema::groupDefinition(PropertySchema::SCALAR_SETTINGS)->description,
                 "Settings for the scalar result with the result id specified in the context_result_id property."
                 "\xA0"
                 "This group is used to apply scalar filtering and control if the scalar should be node averaged "
                 "or not.");
    // The <br> tag is part of the stored text and is compared like any other characters.
    EXPECT_STREQ(PropertySchema::groupDefinition(PropertySchema::PARTICLE_TRACE_GROUP)->description,
                 "This group defines a group of particle traces sharing the same settings. You have to specify at "
                 "least one seed_points and the vector field to compute from in the vector_result_id property.<br>"
                 "The property set can have many particle trace groups.");
    const std::string continuous = PropertySchema::groupDefinition(PropertySchema::COLOR_MAPPER_CONTINUOUS)->description;
    const std::string ending = "the colors_at_values property. ";  // trailing space kept
    // Guards the subtraction below: were the description shorter than the ending, the unsigned
    // size difference would wrap.
    ASSERT_GT(continuous.size(), ending.size());
    EXPECT_EQ(continuous.substr(continuous.size() - ending.size()), ending);
    EXPECT_STREQ(PropertySchema::groupDefinition(PropertySchema::CAMERA)->description,
                 "Spesification of the default camera configuration to use when the file is opened. Only one "
                 "camera group is supported in one property set.");

    // Six groups share context_result_id, and in each it is definition 0, so find and the index
    // lookup return the same pointer.
    for (PropertySchema::Group g :
         {PropertySchema::COLOR_MAPPER_FILLED_CONTOURS_UNIFORM, PropertySchema::COLOR_MAPPER_FILLED_CONTOURS,
          PropertySchema::COLOR_MAPPER_CONTINUOUS, PropertySchema::OVERLAY_COLOR_LEGEND,
          PropertySchema::SCALAR_SETTINGS, PropertySchema::VECTOR_SETTINGS}) {
        const PropertyDefinition* d = find(g, "context_result_id");
        ASSERT_NE(d, nullptr) << g;
        EXPECT_EQ(d->type, Variant::INT);
        EXPECT_EQ(PropertySchema::definition(g, 0), d) << g;
    }
    // visible is a BOOL in six groups; only part_settings gives it a default, "true", and the
    // others leave it empty.
    for (PropertySchema::Group g :
         {PropertySchema::OVERLAY_COLOR_LEGEND, PropertySchema::PART_SETTINGS, PropertySchema::CUTTING_PLANE,
          PropertySchema::ISOSURFACE, PropertySchema::ISOVOLUME, PropertySchema::PARTICLE_TRACE_GROUP}) {
        const PropertyDefinition* d = find(g, "visible");
        ASSERT_NE(d, nullptr) << g;
        EXPECT_EQ(d->type, Variant::BOOL);
        EXPECT_STREQ(d->defaultValue, g == PropertySchema::PART_SETTINGS ? "true" : "") << g;
    }
    // These three groups share a draw_style list shorter than part_settings's, which also allows
    // point, hidden_line_removed and none.
    for (PropertySchema::Group g : {PropertySchema::CUTTING_PLANE, PropertySchema::ISOSURFACE, PropertySchema::ISOVOLUME})
        EXPECT_STREQ(find(g, "draw_style")->legalValues, "surface, surface_mesh, surface_outline_mesh, line, outline");
    const char* schemes = "normal, normal_inverted, black_to_white, white_to_black, green_to_brown, white_to_brown, "
                          "metal_casting, thermal_1, thermal_2, thermal_3";
    // The three colour mappers share the same ten schemes and all default to "normal".
    for (PropertySchema::Group g : {PropertySchema::COLOR_MAPPER_FILLED_CONTOURS_UNIFORM,
                                    PropertySchema::COLOR_MAPPER_FILLED_CONTOURS, PropertySchema::COLOR_MAPPER_CONTINUOUS}) {
        EXPECT_STREQ(find(g, "color_scheme")->legalValues, schemes);
        EXPECT_STREQ(find(g, "color_scheme")->defaultValue, "normal");
    }
}

TEST(PropertySchema, ValidatorCases)
{
    struct Case
    {
        const char* group;
        const char* key;
        Variant value;
        const char* message;  // null: the value is valid
    };
    // Holds a double and a text. Neither matches marker_position's legal "above, below", yet the
    // array passes there and as seed_points.
    const std::vector<Variant> anyArray = {Variant(3.5), Variant(String("sideways"))};
    // Several rules follow from the cases. auto_range_mode keeps its choices in the default text
    // and has no legal list, so any text, even empty, passes. projection_type has a legal list, so
    // empty text fails there. "g, G" is compared whole against each entry, not split. Group and
    // key names are case-sensitive. Types must match exactly: Int never passes for Uint, nor
    // Double for Float.
    const Case cases[] = {
        // Valid values of each kind.
        {"camera", "eye", Variant(gzn::Vec3d(0, 0, 10)), nullptr},
        {"camera", "projection_type", Variant(String("perspective")), nullptr},
        {"camera", "projection_type", Variant(String("ortho")), nullptr},
        {"scalar_settings", "num_contour_levels", Variant(12u), nullptr},
        {"scalar_settings", "auto_range_mode", Variant(String("anything at all")), nullptr},
        {"scalar_settings", "auto_range_mode", Variant(String()), nullptr},
        {"overlay_image", "image_name", Variant(String()), nullptr},
        {"overlay_image", "layout_corner", Variant(String("bottom_right")), nullptr},
        {"overlay_color_legend", "marker_position", Variant(anyArray), nullptr},
        {"overlay_color_legend", "marker_position", Variant(std::vector<Variant>()), nullptr},
        {"overlay_color_legend", "visibility_mode", Variant(String("never")), nullptr},
        {"overlay_color_legend", "above_below_range_marker_mode", Variant(String("always")), nullptr},
        {"part_settings", "draw_style", Variant(String("hidden_line_removed")), nullptr},
        {"part_settings", "draw_style", Variant(String("point")), nullptr},
        {"part_settings", "draw_style", Variant(String("none")), nullptr},
        {"part_settings", "context_geometry_index", Variant(0u), nullptr},
        {"part_settings", "contour_lines_type", Variant(2), nullptr},
        {"state_selection", "mode_shape_animation_type", Variant(String("quarter")), nullptr},
        {"state_selection", "mode_shape_interpolation_type", Variant(String("sine")), nullptr},
        {"particle_trace_group", "seed_points", Variant(anyArray), nullptr},
        {"mirror_settings", "num_mirror_passes", Variant(4), nullptr},
        {"viewer", "halo_color", Variant(gzn::Color3f(1, 0, 0)), nullptr},
        // Wrong types: no numeric conversion.
        {"camera", "eye", Variant(1.0), "Property camera::eye has illegal data type. Type is 'Double' but should be 'Vec3d'."},
        {"scalar_settings", "num_contour_levels", Variant(12),
         "Property scalar_settings::num_contour_levels has illegal data type. Type is 'Int' but should be 'Uint'."},
        {"scalar_settings", "contour_lines_width", Variant(1),
         "Property scalar_settings::contour_lines_width has illegal data type. Type is 'Int' but should be 'Uint'."},
        {"part_settings", "context_geometry_index", Variant(0),
         "Property part_settings::context_geometry_index has illegal data type. Type is 'Int' but should be 'Uint'."},
        {"part_settings", "contour_lines_line_width", Variant(1u),
         "Property part_settings::contour_lines_line_width has illegal data type. Type is 'Uint' but should be 'Int'."},
        {"color_mapper_continuous", "range_min", Variant(0.5f),
         "Property color_mapper_continuous::range_min has illegal data type. Type is 'Float' but should be 'Double'."},
        {"color_mapper_filled_contours", "undefined_opacity", Variant(1.0),
         "Property color_mapper_filled_contours::undefined_opacity has illegal data type. Type is 'Double' but should "
         "be 'Float'."},
        {"particle_trace_group", "point_sampling_num_pulses", Variant(3),
         "Property particle_trace_group::point_sampling_num_pulses has illegal data type. Type is 'Int' but should be "
         "'Double'."},
        {"mirror_settings", "num_mirror_passes", Variant(4u),
         "Property mirror_settings::num_mirror_passes has illegal data type. Type is 'Uint' but should be 'Int'."},
        {"viewer", "halo_color", Variant(),
         "Property viewer::halo_color has illegal data type. Type is 'Invalid' but should be 'Color3f'."},
        {"camera", "projection_type", Variant(anyArray),
         "Property camera::projection_type has illegal data type. Type is 'Array' but should be 'String'."},
        // Illegal texts: stored entries are trimmed, the value is not.
        {"camera", "projection_type", Variant(String("orthographic")),
         "Property camera::projection_type has illegal value. Value is 'orthographic', but legal values are "
         "'perspective, ortho'."},
        {"camera", "projection_type", Variant(String(" ortho")),
         "Property camera::projection_type has illegal value. Value is ' ortho', but legal values are 'perspective, "
         "ortho'."},
        {"camera", "projection_type", Variant(String()),
         "Property camera::projection_type has illegal value. Value is '', but legal values are 'perspective, "
         "ortho'."},
        {"color_mapper_filled_contours_uniform", "color_scheme", Variant(String("Normal")),
         "Property color_mapper_filled_contours_uniform::color_scheme has illegal value. Value is 'Normal', but legal "
         "values are 'normal, normal_inverted, black_to_white, white_to_black, green_to_brown, white_to_brown, "
         "metal_casting, thermal_1, thermal_2, thermal_3'."},
        {"cutting_plane", "draw_style", Variant(String("point")),
         "Property cutting_plane::draw_style has illegal value. Value is 'point', but legal values are 'surface, "
         "surface_mesh, surface_outline_mesh, line, outline'."},
        {"isosurface", "draw_style", Variant(String("none")),
         "Property isosurface::draw_style has illegal value. Value is 'none', but legal values are 'surface, "
         "surface_mesh, surface_outline_mesh, line, outline'."},
        {"overlay_color_legend", "numeric_format", Variant(String("g, G")),
         "Property overlay_color_legend::numeric_format has illegal value. Value is 'g, G', but legal values are 'g, "
         "G, e, E, f, F'."},
        // Unknown keys: compared exactly.
        {"camera", "zoom", Variant(2.0), "Property camera::zoom does not exist."},
        {"part_settings", "Visible", Variant(true), "Property part_settings::Visible does not exist."},
        {"isovolume", "point", Variant(gzn::Vec3d(0, 0, 0)), "Property isovolume::point does not exist."},
        // Unknown groups, among them the schema's groups that validation does not know.
        {"overlay_plot", "width", Variant(100u), "Property group 'overlay_plot' does not exist."},
        {"overlay_plot_curve", "color", Variant(gzn::Color3f(0, 0, 1)), "Property group 'overlay_plot_curve' does not exist."},
        {"set_selection", "show_complement", Variant(false), "Property group 'set_selection' does not exist."},
        {"Camera", "eye", Variant(gzn::Vec3d(0, 0, 1)), "Property group 'Camera' does not exist."},
        {"", "eye", Variant(gzn::Vec3d(0, 0, 1)), "Property group '' does not exist."},
    };
    // Each case becomes a collection of one set holding one key, so the expected message is the
    // only one.
    for (const Case& c : cases) {
        // Labels each failure with group and key, since all cases share one loop.
        SCOPED_TRACE(std::string(c.group) + "::" + c.key);
        const auto collection = makeCollection({makeSet(c.group, {{c.key, c.value}})});
        PropertySchema::MessageList messages;
        // validate returns true exactly when no message is expected.
        EXPECT_EQ(PropertySchema::validate(*collection, &messages), c.message == nullptr);
        // A failing case must produce that single message and nothing else.
        if (c.message)
            EXPECT_EQ(texts(messages), std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(messages.empty());
        // The same verdict comes back without a message list, so passing null only drops the
        // messages.
        EXPECT_EQ(PropertySchema::validate(*collection, nullptr), c.message == nullptr);
    }
}

TEST(PropertySchema, LegalTextsAreAcceptedExactly)
{
    struct Legal
    {
        PropertySchema::Group group;
        const char* key;
        std::vector<const char*> accepted;
    };
    // Each listed value must pass on its own, including all eight entries of part_settings's
    // draw_style list.
    const Legal legal[] = {
        {PropertySchema::CAMERA, "projection_type", {"perspective", "ortho"}},
        {PropertySchema::STATE_SELECTION, "mode_shape_animation_type", {"quarter", "half", "full"}},
        {PropertySchema::STATE_SELECTION, "mode_shape_interpolation_type", {"linear", "sine"}},
        {PropertySchema::OVERLAY_IMAGE, "layout_corner", {"top_left", "bottom_left", "top_right", "bottom_right"}},
        {PropertySchema::OVERLAY_COLOR_LEGEND, "numeric_format", {"g", "G", "e", "E", "f", "F"}},
        {PropertySchema::OVERLAY_COLOR_LEGEND, "visibility_mode", {"auto", "always", "never"}},
        {PropertySchema::PART_SETTINGS, "draw_style",
         {"surface", "surface_mesh", "surface_outline_mesh", "line", "point", "outline", "hidden_line_removed", "none"}},
        {PropertySchema::ISOVOLUME, "draw_style", {"surface", "surface_mesh", "surface_outline_mesh", "line", "outline"}},
        {PropertySchema::COLOR_MAPPER_CONTINUOUS, "color_scheme",
         {"normal", "normal_inverted", "black_to_white", "white_to_black", "green_to_brown", "white_to_brown",
          "metal_casting", "thermal_1", "thermal_2", "thermal_3"}},
    };
    for (const Legal& l : legal) {
        // The group name comes from the registry, so each set is matched to the group validate
        // looks up.
        const char* group = PropertySchema::groupDefinition(l.group)->name;
        for (const char* value : l.accepted) {
            const auto set = makeSet(group, {{l.key, Variant(String(value))}});
            EXPECT_TRUE(PropertySchema::validate(*makeCollection({set}), nullptr)) << l.key << " " << value;
            // Near misses: for "ortho" these are "ortho ", "orthox" and "-ortho". All must fail,
            // so values are neither trimmed nor matched by prefix or substring.
            for (const std::string& near : {std::string(value) + " ", std::string(value) + "x", std::string("-") + value}) {
                const auto bad = makeSet(group, {{l.key, Variant(String(near))}});
                EXPECT_FALSE(PropertySchema::validate(*makeCollection({bad}), nullptr)) << l.key << " '" << near << "'";
            }
        }
    }
}

TEST(PropertySchema, EveryValidatorChecksItsOwnGroup)
{
    for (const GroupValidator& v : kValidators) {
        const char* name = PropertySchema::groupDefinition(v.group)->name;
        SCOPED_TRACE(name);
        PropertySchema::MessageList messages;
        // A set holding every property of the group, with goodValue values, passes its validator
        // and adds no message.
        EXPECT_TRUE(v.validator(*fullSet(v.group), &messages));
        EXPECT_TRUE(messages.empty());
        // A set with no keys also passes. The list stays empty, and the single-message check below
        // relies on that because messages is reused.
        EXPECT_TRUE(v.validator(gzn::PropertySet(String(name)), &messages));

        // The validator reads its own registry and prints its own name, whatever the set's class type.
        const auto other = makeSet("something_else", {{"no_such_key", Variant(1)}});
        EXPECT_FALSE(v.validator(*other, &messages));
        // Exactly one message, which also shows the two passing calls above added none.
        EXPECT_EQ(texts(messages), std::vector<std::string>{std::string("Property ") + name + "::no_such_key does not exist."});
    }
}

TEST(PropertySchema, EveryFaultIsReportedInKeyAndCollectionOrder)
{
    // One unknown key, one wrong type and one illegal text: three messages in ascending key order.
    const auto camera = makeSet("camera", {{"zoom", Variant(2.0)},
                                           {"projection_type", Variant(String("orthographic"))},
                                           {"eye", Variant(1.0)},
                                           {"vup", Variant(gzn::Vec3d(0, 1, 0))}});
    // A valid set between failing ones adds no message.
    const auto good = makeSet("part_settings", {{"visible", Variant(false)}, {"draw_style", Variant(String("line"))}});
    // A set with no keys still yields a message, because its group has no validator.
    const auto plot = makeSet("overlay_plot", {});
    const auto cuttingPlane = makeSet("cutting_plane", {{"draw_style", Variant(String("point"))}});
    // Valid on its own, so a second camera set adds no message.
    const auto secondCamera = makeSet("camera", {{"eye", Variant(gzn::Vec3d(1, 2, 3))}});
    // Messages follow collection order: camera's three in key order ("eye" < "projection_type" <
    // "zoom", with vup silent), then overlay_plot, then cutting_plane's draw_style. The full
    // cutting_plane set at the end adds none.
    const auto collection = makeCollection({camera, good, plot, cuttingPlane, secondCamera, fullSet(PropertySchema::CUTTING_PLANE)});

    // validate appends to the list it is given, so the earlier entry stays first.
    PropertySchema::MessageList messages = {String("earlier message")};
    EXPECT_FALSE(PropertySchema::validate(*collection, &messages));
    EXPECT_EQ(texts(messages),
              (std::vector<std::string>{
                  "earlier message",
                  "Property camera::eye has illegal data type. Type is 'Double' but should be 'Vec3d'.",
                  "Property camera::projection_type has illegal value. Value is 'orthographic', but legal values are "
                  "'perspective, ortho'.",
                  "Property camera::zoom does not exist.",
                  "Property group 'overlay_plot' does not exist.",
                  "Property cutting_plane::draw_style has illegal value. Value is 'point', but legal values are "
                  "'surface, surface_mesh, surface_outline_mesh, line, outline'.",
              }));
    // Also false without a list.
    EXPECT_FALSE(PropertySchema::validate(*collection, nullptr));

    // Sets with no keys, repeated groups and an empty collection pass.
    PropertySchema::MessageList none;
    // An empty collection has nothing to report and passes.
    EXPECT_TRUE(PropertySchema::validate(*makeCollection({}), &none));
    // Repeated groups are not errors for validate, even the same set object added twice.
    EXPECT_TRUE(PropertySchema::validate(
        *makeCollection({makeSet("camera", {}), secondCamera, secondCamera, makeSet("viewer", {}),
                         fullSet(PropertySchema::ISOSURFACE), fullSet(PropertySchema::ISOSURFACE)}),
        &none));
    EXPECT_TRUE(none.empty());
}

TEST(PropertySchema, KeysAndValuesArePrintedAsTheyStand)
{
    // Placeholder-like text in a key or value is not taken for a later placeholder.
    const auto set = makeSet("camera", {{"%3x", Variant(1)}, {"projection_type", Variant(String("%1 and %4"))}});
    PropertySchema::MessageList messages;
    EXPECT_FALSE(PropertySchema::validate(*makeCollection({set}), &messages));
    EXPECT_EQ(texts(messages), (std::vector<std::string>{
                                   "Property camera::%3x does not exist.",
                                   "Property camera::projection_type has illegal value. Value is '%1 and %4', but "
                                   "legal values are 'perspective, ortho'.",
                               }));
    // Cleared so the group-name message below is compared on its own.
    messages.clear();
    // A group name is printed verbatim too, even when it looks like two placeholders.
    EXPECT_FALSE(PropertySchema::validate(*makeCollection({makeSet("%1%2", {})}), &messages));
    EXPECT_EQ(texts(messages), std::vector<std::string>{"Property group '%1%2' does not exist."});
}

TEST(PropertySchema, CollectionsWrittenToXmlReadBackAndValidateAlike)
{
    // Every group with every property, and a set with faults: the written form keeps them all.
    std::vector<gzn::ref<gzn::PropertySet>> sets;
    // One full set per group in enum order, 21 sets, then the failing camera set as the 22nd.
    for (int g = 0; g < PropertySchema::GROUP_COUNT; ++g)
        sets.push_back(fullSet(groupOf(g)));
    sets.push_back(makeSet("camera", {{"zoom", Variant(2.0)}, {"projection_type", Variant(String("orthographic"))}}));
    const auto collection = makeCollection(sets);

    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    // Serialises the whole collection as a child of a QelmProperties root, the name looked up
    // again after reparsing.
    gzn::PropertyXmlSerializer::toXml(*collection, doc->createRootElement(String("QelmProperties")));
    // The reparsed document, not the one built above, is what every check below reads.
    gzn::ref<gzn::XmlDocument> again = gzntest::reparse(*doc);
    const gzn::XmlElement* root = again->getRootElement(String("QelmProperties"));
    // A null root would mean the written form lost its root; ASSERT stops before the dereference.
    ASSERT_NE(root, nullptr);
    const gzn::XmlElement* xmlCollection = root->firstChildElement(String("PropertySetCollection"));
    ASSERT_NE(xmlCollection, nullptr);
    // Rebuilds a collection from the PropertySetCollection element.
    const auto readBack = gzntest::readCollection(*xmlCollection);

    // Same number of sets, so the loop below can index both collections alike.
    ASSERT_EQ(readBack->count(), collection->count());
    for (std::size_t i = 0; i < collection->count(); ++i) {
        const gzn::PropertySet& written = *collection->propertySet(i);
        const gzn::PropertySet& read = *readBack->propertySet(i);
        EXPECT_EQ(read.classType(), written.classType());
        // The keys come back in the same order, so values can be compared by position.
        ASSERT_EQ(read.keys(), written.keys()) << text(written.classType());
        const std::vector<Variant> a = written.values();
        const std::vector<Variant> b = read.values();
        // Compares each written value with the value read at the same position.
        for (std::size_t k = 0; k < a.size(); ++k)
            EXPECT_TRUE(gzntest::sameVariant(a[k], b[k])) << text(written.classType()) << "::" << text(written.keys()[k]);
    }

    PropertySchema::MessageList before;
    PropertySchema::MessageList after;
    // Both collections hold the failing camera set, so both validations fail.
    EXPECT_FALSE(PropertySchema::validate(*collection, &before));
    EXPECT_FALSE(PropertySchema::validate(*readBack, &after));
    // Both collections yield the same messages, so the XML form changes no verdict.
    EXPECT_EQ(texts(after), texts(before));
    // The three groups without a validator come first, in enum order, from their full sets. The
    // failing camera set comes last with its two messages in key order, and every other full set
    // adds none.
    EXPECT_EQ(texts(before),
              (std::vector<std::string>{
                  "Property group 'overlay_plot' does not exist.",
                  "Property group 'overlay_plot_curve' does not exist.",
                  "Property group 'set_selection' does not exist.",
                  "Property camera::projection_type has illegal value. Value is 'orthographic', but legal values are "
                  "'perspective, ortho'.",
                  "Property camera::zoom does not exist.",
              }));
}

} // namespace property_schema_test
