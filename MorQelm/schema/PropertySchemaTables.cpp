// The case-property schema's tables and their registration. This is the only unit that
// registers definitions: the tables are constant data (no construction), and the registries
// are built here on first use, group by group in the order of the group list, so no reader
// can see a registry before it is complete, whatever the order of static initialisation.
#include "MorQelm/schema/PropertySchema.h"

#include <cstddef>
#include <vector>

#include "LibCore/properties/gznVariant.h"

namespace mor {
namespace qelm {

namespace {

using gzn::Variant;

// clang-format off
const PropertyDefinition kBackground[] = {
    {"single_background_color", Variant::COLOR3F, "", "",
     "Single (uniform) background color", 0},
    {"top_background_color", Variant::COLOR3F, "", "",
     "Top color of a graded background", 0},
    {"bottom_background_color", Variant::COLOR3F, "", "",
     "Bottom color of a graded background", 0},
};

// Entries are positional: key, value type, default as text, comma-separated accepted values,
// description, and a trailing integer. Numeric defaults stay strings, so "1.0" for
// image_scale_width is text that nothing in this file converts. An empty string leaves the default
// or the accepted-value list unset. Here layout_corner, layout_direction and blending_mode each
// limit a STRING to the words listed in their fourth field.
const PropertyDefinition kOverlayImage[] = {
    {"image_name", Variant::STRING, "", "",
     "Name of the image to display", 0},
    {"image_scale_width", Variant::DOUBLE, "1.0", "",
     "Scale factor (x direction) for the image", 0},
    {"image_scale_height", Variant::DOUBLE, "1.0", "",
     "Scale factor (y direction) for the image", 0},
    {"layout_corner", Variant::STRING, "", "top_left, bottom_left, top_right, bottom_right",
     "Corner to position the layout item in", 0},
    {"layout_direction", Variant::STRING, "", "horizontal, vertical",
     "Direction from the given corner to layout the item ", 0},
    {"blending_mode", Variant::STRING, "", "no_blending, global_alpha, texture_alpha",
     "Image blending mode (transparency)", 0},
    {"global_alpha", Variant::FLOAT, "", "",
     "Global alpha opacity value (1.0 opaque, 0.0 totally transparent)", 0},
};

// Every default in this table is empty, so no key gets a value unless the property set supplies
// one. Sizes are UINT while the four axis range limits are DOUBLE. Minimum and maximum are
// separate keys, so nothing here requires x_axis_range_min to be below x_axis_range_max.
const PropertyDefinition kOverlayPlot[] = {
    {"context_overlay_plot_id", Variant::INT, "", "",
     "Overlay plot id", 0},
    {"plot_title", Variant::STRING, "", "",
     "Title of the plot to display", 0},
    {"width", Variant::UINT, "", "",
     "Width of plot", 0},
    {"height", Variant::UINT, "", "",
     "Height of plot", 0},
    {"draw_background", Variant::BOOL, "", "",
     "Draw background", 0},
    {"background_color", Variant::COLOR3F, "", "",
     "Background color", 0},
    {"background_opacity", Variant::FLOAT, "", "",
     "Background opacity", 0},
    {"draw_border", Variant::BOOL, "", "",
     "Draw border", 0},
    {"border_color", Variant::COLOR3F, "", "",
     "Border color", 0},
    {"border_width", Variant::FLOAT, "", "",
     "Border width", 0},
    {"x_axis_title", Variant::STRING, "", "",
     "X axis title", 0},
    {"y_axis_title", Variant::STRING, "", "",
     "Y axis title", 0},
    {"x_axis_range_min", Variant::DOUBLE, "", "",
     "X axis minimum range", 0},
    {"x_axis_range_max", Variant::DOUBLE, "", "",
     "X axis maximum range", 0},
    {"y_axis_range_min", Variant::DOUBLE, "", "",
     "Y axis minimum range", 0},
    {"y_axis_range_max", Variant::DOUBLE, "", "",
     "Y axis maximum range", 0},
    {"draw_legend", Variant::BOOL, "", "",
     "Draw curve legend", 0},
    {"text_color", Variant::COLOR3F, "", "",
     "Text color", 0},
    {"axis_color", Variant::COLOR3F, "", "",
     "Axis color", 0},
    {"draw_grid_lines", Variant::BOOL, "", "",
     "Draw grid lines", 0},
    {"axis_grid_lines_color", Variant::COLOR3F, "", "",
     "Axis grid lines color", 0},
    {"draw_marker_line", Variant::BOOL, "", "",
     "Draw marker line", 0},
    {"marker_line_value", Variant::DOUBLE, "", "",
     "Marker line value", 0},
    {"marker_line_color", Variant::COLOR3F, "", "",
     "Marker line color", 0},
};

// Starts with the same two keys as kOverlayPlot, context_overlay_plot_id and plot_title, so a key
// name alone does not identify a definition: a lookup has to use the group and the name together.
// The three UINT indices select a data set and its x and y variables.
const PropertyDefinition kOverlayPlotCurve[] = {
    {"context_overlay_plot_id", Variant::INT, "", "",
     "Overlay plot id", 0},
    {"plot_title", Variant::STRING, "", "",
     "Title of the plot to display", 0},
    {"color", Variant::COLOR3F, "", "",
     "Curve color", 0},
    {"plot_data_index", Variant::UINT, "", "",
     "Plot data index", 0},
    {"plot_data_variable_index_x", Variant::UINT, "", "",
     "Plot data variable X index", 0},
    {"plot_data_variable_index_y", Variant::UINT, "", "",
     "Plot data variable Y index", 0},
};

// The default "perspective" is also the first word of the accepted list for projection_type.
// field_of_view_y_degrees and ortho_height are both always present. Their descriptions say which
// projection each applies to, but the table itself does not make either depend on projection_type.
const PropertyDefinition kCamera[] = {
    {"eye", Variant::VEC3D, "", "",
     "Eye point", 0},
    {"vrp", Variant::VEC3D, "", "",
     "View reference point", 0},
    {"vup", Variant::VEC3D, "", "",
     "Up vector", 0},
    {"projection_type", Variant::STRING, "perspective", "perspective, ortho",
     "Projection type", 0},
    {"field_of_view_y_degrees", Variant::DOUBLE, "", "",
     "Total field of view in Y direction in degrees. Only applicable for perspective projections.", 0},
    {"ortho_height", Variant::DOUBLE, "", "",
     "Size of the view volume in Y direction. Only applicable for orthographic projections.", 0},
};

// Scalar and displacement choices are single INT result ids, while vector_result_ids is an ARRAY,
// so several vector results can be selected at once. The two BOOL entries have no default.
const PropertyDefinition kResultSelection[] = {
    {"fringes_result_id", Variant::INT, "", "",
     "Result id of the scalar result used for fringes (filled contours)", 0},
    {"contour_lines_result_id", Variant::INT, "", "",
     "Result id of the scalar result used for contour lines", 0},
    {"vector_result_ids", Variant::ARRAY, "", "",
     "Array of result id(s) of the vector results to use", 0},
    {"displacement_result_id", Variant::INT, "", "",
     "Result id of the displacements result to use", 0},
    {"transformation_result", Variant::BOOL, "", "",
     "If true, transformation result should be used", 0},
    {"visibility_result", Variant::BOOL, "", "",
     "If true, the visibility result should be used", 0},
};

// Only two entries: an ARRAY of set ids and a BOOL that switches display to the complement of
// those sets.
const PropertyDefinition kSetSelection[] = {
    {"visible_set_ids", Variant::ARRAY, "", "",
     "Array of the visible set ids", 0},
    {"show_complement", Variant::BOOL, "", "",
     "If true, show complement of visible sets", 0},
};

// num_mode_shape_frames defaults to "0". By its description, a non-zero value needs displacements
// and exactly one entry in state_ids. The two mode-shape STRING keys each restrict their value to
// the words in their fourth field.
const PropertyDefinition kStateSelection[] = {
    {"state_ids", Variant::ARRAY, "", "",
     "Array of ids of the states to use for an animation.", 0},
    {"num_mode_shape_frames", Variant::INT, "0", "",
     "Number of mode shape animation frames. Requires displacements and a single state id specified.", 0},
    {"mode_shape_animation_type", Variant::STRING, "", "quarter, half, full",
     "Mode shape animation type", 0},
    {"mode_shape_interpolation_type", Variant::STRING, "", "linear, sine",
     "Mode shape interpolation type", 0},
    {"mode_shape_interpolate_scalars", Variant::BOOL, "", "",
     "Mode shape. Interpolate scalars.", 0},
};

// Defaults are "10" for num_colors and "false" for logarithmic_scale. By the group description the
// levels are spread evenly over the range. So range_min 0, range_max 100 and num_colors 10 give
// levels 10 units wide, and level_colors then needs ten colors, one per level.
const PropertyDefinition kColorMapperFilledContoursUniform[] = {
    {"context_result_id", Variant::INT, "", "",
     "Context: Result id of scalar result that the mapper is valid for", 0},
    {"range_min", Variant::DOUBLE, "", "",
     "Minimal value of the range", 0},
    {"range_max", Variant::DOUBLE, "", "",
     "Maximum value of the range", 0},
    {"color_scheme", Variant::STRING, "normal", "normal, normal_inverted, black_to_white, white_to_black, green_to_brown, white_to_brown, metal_casting, thermal_1, thermal_2, thermal_3",
     "Built-in color mappings", 0},
    {"num_colors", Variant::INT, "10", "",
     "Number of discrete colors", 0},
    {"logarithmic_scale", Variant::BOOL, "false", "",
     "If true, a logarithmic scale is used", 0},
    {"level_colors", Variant::ARRAY, "", "",
     "Array of colors for each of the 'num_colors' levels", 0},
    {"above_range_color", Variant::COLOR3F, "", "",
     "Color to use for values that are above the given range", 0},
    {"below_range_color", Variant::COLOR3F, "", "",
     "Color to use for values that are below the given range", 0},
    {"undefined_color", Variant::COLOR3F, "", "",
     "Color to use for values that are undefined", 0},
    {"undefined_opacity", Variant::FLOAT, "1.0", "",
     "Opacity of the part of the surface that is mapped with an undefined value. 1.0 = totally opaque, 0.0 = totally transparent.", 0},
};

// Unlike the uniform mapper there is no range_min, range_max or num_colors: both the range and the
// level count come from level_values. Example: level_values 0, 10, 50, 100 gives minimum 0,
// maximum 100 and 4 - 1 = 3 levels, so level_colors must hold three colors.
const PropertyDefinition kColorMapperFilledContours[] = {
    {"context_result_id", Variant::INT, "", "",
     "Context: Result id of scalar result that the mapper is valid for.", 0},
    {"color_scheme", Variant::STRING, "normal", "normal, normal_inverted, black_to_white, white_to_black, green_to_brown, white_to_brown, metal_casting, thermal_1, thermal_2, thermal_3",
     "Built-in color mappings", 0},
    {"logarithmic_scale", Variant::BOOL, "false", "",
     "If true, a logarithmic scale is used", 0},
    {"level_values", Variant::ARRAY, "", "",
     "Values for each tick mark on the color legend. First value is minimum range, last value is maximum range. The legend will have level_values.size - 1 levels.", 0},
    {"level_colors", Variant::ARRAY, "", "",
     "Array with the color for each level. Size of array is level_values.size - 1.", 0},
    {"above_range_color", Variant::COLOR3F, "", "",
     "Color to use for values that are above the given range", 0},
    {"below_range_color", Variant::COLOR3F, "", "",
     "Color to use for values that are below the given range", 0},
    {"undefined_color", Variant::COLOR3F, "", "",
     "Color to use for values that are undefined", 0},
    {"undefined_opacity", Variant::FLOAT, "1.0", "",
     "Opacity of the part of the surface that is mapped with an undefined value. 1.0 = totally opaque, 0.0 = totally transparent.", 0},
};

// The range comes from range_min and range_max. The gradient comes either from color_scheme or
// from colors_at_values, an ARRAY of value and color pairs. The last four entries match those of
// the two filled-contour mappers in key, type and default.
const PropertyDefinition kColorMapperContinuous[] = {
    {"context_result_id", Variant::INT, "", "",
     "Context: Result id of scalar result that the mapper is valid for", 0},
    {"range_min", Variant::DOUBLE, "", "",
     "Minimal value of the range", 0},
    {"range_max", Variant::DOUBLE, "", "",
     "Maximum value of the range", 0},
    {"color_scheme", Variant::STRING, "normal", "normal, normal_inverted, black_to_white, white_to_black, green_to_brown, white_to_brown, metal_casting, thermal_1, thermal_2, thermal_3",
     "Built-in color mappings", 0},
    {"logarithmic_scale", Variant::BOOL, "false", "",
     "If true, a logarithmic scale is used", 0},
    {"colors_at_values", Variant::ARRAY, "", "",
     "Pairs of &lt;value,color&gt; to configure a custom color scheme", 0},
    {"above_range_color", Variant::COLOR3F, "", "",
     "Color to use for values that are above the given range", 0},
    {"below_range_color", Variant::COLOR3F, "", "",
     "Color to use for values that are below the given range", 0},
    {"undefined_color", Variant::COLOR3F, "", "",
     "Color to use for values that are undefined", 0},
    {"undefined_opacity", Variant::FLOAT, "1.0", "",
     "Opacity of the part of the surface that is mapped with an undefined value. 1.0 = totally opaque, 0.0 = totally transparent.", 0},
};

// Per the two scaling descriptions, the tick value shown is constant + legendValue * first_degree.
// So user_scaling_constant 273.15 and user_scaling_first_degree 1 turn a legend value of 20 into
// 293.15. visibility_mode and above_below_range_marker_mode both accept auto, always, never and
// default to "auto". max_num_tick_marks is the only entry in this table whose trailing integer is
// 1.
const PropertyDefinition kOverlayColorLegend[] = {
    {"context_result_id", Variant::INT, "", "",
     "Context: Result id of scalar result that the mapper is valid for", 0},
    {"text_color", Variant::COLOR3F, "", "",
     "Color of the legend text", 0},
    {"line_color", Variant::COLOR3F, "", "",
     "Color of the legend lines (including tick marks)", 0},
    {"visibility_mode", Variant::STRING, "auto", "auto, always, never",
     "Visibility mode for the color legend", 0},
    {"visible", Variant::BOOL, "", "",
     "If true, legend is visible. Same as visibility_mode = (auto/never)", 0},
    {"marker_position", Variant::ARRAY, "", "above, below",
     "Array with color marker positions", 0},
    {"marker_colors", Variant::ARRAY, "", "",
     "Array with color marker colors", 0},
    {"marker_descriptions", Variant::ARRAY, "", "",
     "Array with color marker descriptions", 0},
    {"custom_legend_title", Variant::STRING, "", "",
     "If specified, this will be used as the title for the legend", 0},
    {"numeric_format", Variant::STRING, "", "g, G, e, E, f, F",
     "Numeric format to use when showing the legend tick values", 0},
    {"numeric_precision", Variant::INT, "", "",
     "Numeric precision to use when showing the legend tick values. 'f'/'e': The number of digits after the decimal point to show. 'g': The the maximum number of significant digits to show.", 0},
    {"user_scaling_first_degree", Variant::DOUBLE, "", "",
     "User scaling of tick mark values. First degree term. Value will be constant + legendValue*first_degree_term.", 0},
    {"user_scaling_constant", Variant::DOUBLE, "", "",
     "User scaling of tick mark values. Constant term. Value will be constant + legendValue*first_degree_term.", 0},
    {"force_uniform_level_spacing", Variant::BOOL, "true", "",
     "If true, the spacing between all tick marks will be uniform (same spacing). If false, the tick marks will follow the range/size of the level/custom values.", 0},
    {"above_below_range_marker_mode", Variant::STRING, "auto", "auto, always, never",
     "Visibility mode for the above/below range color markers", 0},
    {"max_num_tick_marks", Variant::INT, "", "",
     "Maximum number of tick marks to draw on the color legend", 1},
};

// filter_min and filter_max bound the visible scalar values; they are separate keys with no
// defaults. node_average defaults to "false". contour_lines_single_color also appears in
// kPartSettings, where its trailing integer is 1 rather than 0.
const PropertyDefinition kScalarSettings[] = {
    {"context_result_id", Variant::INT, "", "",
     "Context: Result id of scalar result that the mapper is valid for", 0},
    {"filter_min", Variant::DOUBLE, "", "",
     "Scalar filtering minimum visible value", 0},
    {"filter_max", Variant::DOUBLE, "", "",
     "Scalar filtering maximum visible value", 0},
    {"node_average", Variant::BOOL, "false", "",
     "If true, node averaged results should be shown", 0},
    {"auto_range_mode", Variant::STRING, "off, all_items, visible_items", "",
     "Determines if and how the scalar range is automatically computed", 0},
    {"num_contour_levels", Variant::UINT, "", "",
     "Number of contour levels", 0},
    {"contour_lines_width", Variant::UINT, "1", "",
     "Contour lines line width", 0},
    {"contour_lines_mode", Variant::STRING, "", "single, color_by_scalar",
     "Contour lines color mode", 0},
    {"contour_lines_single_color", Variant::COLOR3F, "", "",
     "Contour lines single color", 0},
};

// By their descriptions, clamping and filtering act differently. clamp_min_length and
// clamp_max_length set a short or long vector to the limit, while filter_min_length and
// filter_max_length decide whether it is drawn at all. The arrow proportions name defaults of
// 0.025, 0.085 and 0.25 only in their description text; their default field is empty.
const PropertyDefinition kVectorSettings[] = {
    {"context_result_id", Variant::INT, "", "",
     "Context: Result id of vector result that these settings apply to", 0},
    {"scale_mode", Variant::STRING, "", "absolute, relative",
     "Scale mode for vector scaling", 0},
    {"scale_factor", Variant::DOUBLE, "", "",
     "Scale factor", 0},
    {"color_mode", Variant::STRING, "", "single, color_by_fringes",
     "Coloring mode for vectors", 0},
    {"single_color", Variant::COLOR3F, "", "",
     "Color to use when color mode is set to single", 0},
    {"clamp_min_length", Variant::DOUBLE, "", "",
     "Minimum length of the (non-zero) vectors. All vectors shorter than this value will be set to the given length.", 0},
    {"clamp_max_length", Variant::DOUBLE, "", "",
     "Maximum length of the vectors. All vectors longer than this value will be set to the given length.", 0},
    {"filter_min_length", Variant::DOUBLE, "", "",
     "Required minimum length of the vector in order to be drawn", 0},
    {"filter_max_length", Variant::DOUBLE, "", "",
     "Required maximum length of the vector in order to be drawn", 0},
    {"arrow_shaft_relative_radius", Variant::DOUBLE, "", "",
     "Radius of the vector arrow shaft as a fraction of the vector length. Default 0.025.", 0},
    {"arrow_head_relative_radius", Variant::DOUBLE, "", "",
     "Radius of the vector arrow head relative to the vector length. Default 0.085.", 0},
    {"arrow_head_relative_length", Variant::DOUBLE, "", "",
     "Length of the vector arrow head relative to the vector length. Default 0.25.", 0},
    {"local_coordinates", Variant::BOOL, "true", "",
     "If true, the vectors are defined in local coordinates and will be transformed with the part. If false, they are in world coordinates", 0},
    {"show_on_referenced_nodes_only", Variant::BOOL, "true", "",
     "If true, the vectors are only shown on the nodes referenced by the display model. If false, all vectors are shown including interior ones", 0},
};

// A part is identified by the pair context_geometry_index and context_part_id. Most visual keys
// carry a default here. draw_style accepts eight words, more than the cutting plane, isosurface or
// isovolume lists. The last four entries, all contour_lines_ keys, are the only ones in this table
// with a trailing integer of 1.
const PropertyDefinition kPartSettings[] = {
    {"context_geometry_index", Variant::UINT, "", "",
     "Context: Part geometry Index", 0},
    {"context_part_id", Variant::INT, "", "",
     "Context: Part Id", 0},
    {"visible", Variant::BOOL, "true", "",
     "If true, part is visible", 0},
    {"draw_style", Variant::STRING, "surface", "surface, surface_mesh, surface_outline_mesh, line, point, outline, hidden_line_removed, none",
     "Draw style for the part", 0},
    {"color", Variant::COLOR3F, "", "",
     "Part color", 0},
    {"opacity", Variant::FLOAT, "1.0", "",
     "Opacity of the part. 1.0 = totally opaque, 0.0 = totally transparent.", 0},
    {"specular_intensity", Variant::FLOAT, "0.5", "",
     "Specular intensity of the part.", 0},
    {"lighting", Variant::BOOL, "true", "",
     "Lighting of the part. If false the part will be have a uniform color independent of the angle of the surface in relation to the viewing angle.", 0},
    {"smooth_shading", Variant::BOOL, "false", "",
     "Smooth shading", 0},
    {"line_width", Variant::UINT, "1", "",
     "Line width", 0},
    {"point_size", Variant::UINT, "1", "",
     "Point size", 0},
    {"fringes_visible", Variant::BOOL, "true", "",
     "If true, the current fringes (specified in the result_selection block) will be shown on this part", 0},
    {"contour_lines_visible", Variant::BOOL, "true", "",
     "Show contour lines", 0},
    {"vectors_visible", Variant::BOOL, "true", "",
     "If true, the current vector results (specified in the result_selection block) will be shown on this part", 0},
    {"displacement_visible", Variant::BOOL, "false", "",
     "If true, the current displacement result (specified in the result_selection block) will be used on this part", 0},
    {"eye_lift_factor", Variant::FLOAT, "0.0f", "",
     "Eye lift factor. Will move the part slightly towards (if positive) or away (if negative) from the eye/camera.", 0},
    {"texture_image_name", Variant::STRING, "", "",
     "Name of the texture to use. The file name in the Qelm file must be 'PartTexture_<TextureName>.{raw|jpg}'", 0},
    {"texture_environment_mapping", Variant::BOOL, "false", "",
     "If true, environment texture mapping is used", 0},
    {"texture_repeat_factor", Variant::FLOAT, "4.0", "",
     "Number of times the texture should be repeated on the face of the object", 0},
    {"texture_auto_image_scale", Variant::BOOL, "true", "",
     "If true, the image is scaled so the whole image is shown on the part. If false, the image aspect is used (which might introduce cropping)", 0},
    {"texture_modulate", Variant::BOOL, "false", "",
     "If true, the resulting color of each fragment is the multiplication of the texture texel and the part color. If false, the part color is ignored.", 0},
    {"texture_filter_nearest", Variant::BOOL, "false", "",
     "If true, a nearest filter is used for the texture sampler. This gives a texture where you can see sharp edges around the pixels. No resampling of the texture.", 0},
    {"contour_lines_type", Variant::INT, "0", "",
     "Contour lines type", 1},
    {"contour_lines_color_by_scalar", Variant::BOOL, "false", "",
     "Color by scalar", 1},
    {"contour_lines_line_width", Variant::INT, "1", "",
     "Contour lines line width", 1},
    {"contour_lines_single_color", Variant::COLOR3F, "", "",
     "Contour lines color", 1},
};

// The plane is given by a point on it and its normal, both VEC3D with no default. Its draw_style
// list has five words, lacking point, hidden_line_removed and none from the part list. Each
// cutting plane group carries its own INT id and STRING description.
const PropertyDefinition kCuttingPlane[] = {
    {"visible", Variant::BOOL, "", "",
     "If true, the cutting plane and its features (vectors, grid, etc) are visible", 0},
    {"point", Variant::VEC3D, "", "",
     "Point in plane", 0},
    {"normal", Variant::VEC3D, "", "",
     "Normal of plane", 0},
    {"map_scalar_result_id", Variant::INT, "", "",
     "Result id of scalar result to map onto the cutting plane", 0},
    {"map_vector_result_id", Variant::INT, "", "",
     "Result id of vector result to map onto the cutting plane", 0},
    {"vector_grid_spacing_mode", Variant::STRING, "", "absolute, relative",
     "Spacing mode for grid when showing vectors on the cutting plane", 0},
    {"vector_grid_spacing", Variant::DOUBLE, "", "",
     "Grid spacing when showing vectors on the cutting plane", 0},
    {"surface_visible", Variant::BOOL, "true", "",
     "If false, the surface of the cutting plane will be hidden (only vectors visible)", 0},
    {"surface_color", Variant::COLOR3F, "", "",
     "Color of the cutting plane if no scalar is shown", 0},
    {"clip_model", Variant::BOOL, "false", "",
     "If true, the model geometry will be clipped by the cutting plane", 0},
    {"compute_from_visible_parts", Variant::BOOL, "false", "",
     "If true, the cutting plane will only be computed from the visible parts", 0},
    {"draw_style", Variant::STRING, "", "surface, surface_mesh, surface_outline_mesh, line, outline",
     "Draw style of the cutting plane", 0},
    {"opacity", Variant::FLOAT, "1.0", "",
     "Opacity of the cutting plane. 1.0 = totally opaque, 0.0 = totally transparent.", 0},
    {"specular_intensity", Variant::FLOAT, "0.5", "",
     "Specular intensity of the cutting plane.", 0},
    {"use_source_part_color", Variant::BOOL, "false", "",
     "If true, color the cutting plane with the color of the source part.", 0},
    {"grid_lines_visible", Variant::BOOL, "false", "",
     "If true, the regular grid specified for the vectors are drawn as mesh lines", 0},
    {"project_vectors_on_plane", Variant::BOOL, "false", "",
     "If true, vectors will be projected onto the cutting plane", 0},
    {"id", Variant::INT, "", "",
     "Id of the cutting plane", 0},
    {"description", Variant::STRING, "", "",
     "Description of the cutting plane", 0},
    {"show_vectors", Variant::BOOL, "false", "",
     "If true, the regular grid specified for the vectors are drawn as mesh lines", 0},
    {"show_grid_vectors", Variant::BOOL, "true", "",
     "If true, the regular grid specified for the vectors are drawn as mesh lines", 0},
};

// Two result ids play different roles. iso_scalar_result_id together with iso_value defines where
// the surface lies, while map_scalar_result_id chooses what is colored on it, so the two can name
// different results.
const PropertyDefinition kIsosurface[] = {
    {"visible", Variant::BOOL, "", "",
     "If true, the isosurface and its features (vectors) are visible", 0},
    {"iso_value", Variant::DOUBLE, "", "",
     "Scalar value to find isosurface for", 0},
    {"iso_scalar_result_id", Variant::INT, "", "",
     "Scalar result id to use when generating the isosurface", 0},
    {"map_scalar_result_id", Variant::INT, "", "",
     "Result id of scalar result to map onto the isosurface", 0},
    {"map_vector_result_id", Variant::INT, "", "",
     "Result id of vector result to map onto the isosurface", 0},
    {"surface_visible", Variant::BOOL, "true", "",
     "If false, the surface of the isosurface will be hidden (only vectors visible)", 0},
    {"surface_color", Variant::COLOR3F, "", "",
     "Color of the isosurface if no scalar is shown", 0},
    {"compute_from_visible_parts", Variant::BOOL, "false", "",
     "If true, the isosurface will only computed from the visible parts", 0},
    {"id", Variant::INT, "", "",
     "Id of the isosurface", 0},
    {"description", Variant::STRING, "", "",
     "Description of the isosurface", 0},
    {"draw_style", Variant::STRING, "", "surface, surface_mesh, surface_outline_mesh, line, outline",
     "Draw style of the isosurface", 0},
    {"opacity", Variant::FLOAT, "1.0", "",
     "Opacity of the isosurface. 1.0 = totally opaque, 0.0 = totally transparent.", 0},
    {"specular_intensity", Variant::FLOAT, "0.5", "",
     "Specular intensity of the isosurface.", 0},
};

// Same layout as kIsosurface, with these differences: the single iso_value becomes min_iso_value
// and max_iso_value, and the surface keys are named volume_visible and volume_color. Two texture
// keys are added that share their names with kPartSettings.
const PropertyDefinition kIsovolume[] = {
    {"visible", Variant::BOOL, "", "",
     "If true, the isovolume and its features (vectors) are visible", 0},
    {"min_iso_value", Variant::DOUBLE, "", "",
     "Minimum scalar value of the isovolume", 0},
    {"max_iso_value", Variant::DOUBLE, "", "",
     "Maximum scalar value of the isovolume", 0},
    {"iso_scalar_result_id", Variant::INT, "", "",
     "Scalar result id to use when generating the isovolume", 0},
    {"map_scalar_result_id", Variant::INT, "", "",
     "Result id of scalar result to map onto the isovolume", 0},
    {"map_vector_result_id", Variant::INT, "", "",
     "Result id of vector result to map onto the isovolume", 0},
    {"volume_visible", Variant::BOOL, "true", "",
     "If false, the surface of the isovolume will be hidden (only vectors visible)", 0},
    {"volume_color", Variant::COLOR3F, "", "",
     "Color of the isovolume if no scalar is shown", 0},
    {"compute_from_visible_parts", Variant::BOOL, "false", "",
     "If true, the isovolume will only computed from the visible parts", 0},
    {"id", Variant::INT, "", "",
     "Id of the isovolume", 0},
    {"description", Variant::STRING, "", "",
     "Description of the isovolume", 0},
    {"draw_style", Variant::STRING, "", "surface, surface_mesh, surface_outline_mesh, line, outline",
     "Draw style of the isovolume", 0},
    {"opacity", Variant::FLOAT, "1.0", "",
     "Opacity of the isovolume. 1.0 = totally opaque, 0.0 = totally transparent.", 0},
    {"specular_intensity", Variant::FLOAT, "0.5", "",
     "Specular intensity of the isovolume.", 0},
    {"texture_image_name", Variant::STRING, "", "",
     "Name of the texture to use. The file name in the Qelm file must be 'IsoVolTexture_<TextureName>.{raw|jpg}'.", 0},
    {"texture_environment_mapping", Variant::BOOL, "false", "",
     "If true, environment texture mapping is used", 0},
};

// trace_forward and trace_backward both default to "true", so both directions from a seed are
// enabled unless one is switched off. visualization_style accepts five words. The pulse, comet and
// ribbon DOUBLE entries have no default.
const PropertyDefinition kParticleTraceGroup[] = {
    {"visible", Variant::BOOL, "", "",
     "If true, the traces in the group are visible", 0},
    {"vector_result_id", Variant::INT, "", "",
     "Result id of vector result to compute the particle trace on", 0},
    {"map_scalar_result_id", Variant::INT, "", "",
     "Result id of scalar result to map onto the trace", 0},
    {"seed_points", Variant::ARRAY, "", "",
     "Array of seed points defining the traces", 0},
    {"visualization_style", Variant::STRING, "", "cylinders, spheres, ribbons, comets, lines",
     "Visualization style of the traces", 0},
    {"single_color", Variant::COLOR3F, "", "",
     "Color of the particle traces if no scalar is shown", 0},
    {"radius_scale_mode", Variant::STRING, "", "absolute, relative",
     "Scale mode for the radius of the trace", 0},
    {"radius_scale_factor", Variant::DOUBLE, "", "",
     "Scale factor for the radius of the trace", 0},
    {"point_sampling_num_pulses", Variant::DOUBLE, "", "",
     "Number of spheres or comets to draw", 0},
    {"cometh_length", Variant::DOUBLE, "", "",
     "Length of the comet", 0},
    {"ribbon_relative_width", Variant::DOUBLE, "", "",
     "Width of the ribbon relative to the current scaling", 0},
    {"ribbon_relative_thickness", Variant::DOUBLE, "", "",
     "Thickness of the ribbon relative to the current scaling", 0},
    {"arrow_length", Variant::DOUBLE, "", "",
     "Length of the arrow", 0},
    {"id", Variant::INT, "", "",
     "Id of the particle trace group", 0},
    {"show_fringes", Variant::BOOL, "", "",
     "If true, fringes result are shown on the trace(s)", 0},
    {"description", Variant::STRING, "", "",
     "Description of the particle trace group", 0},
    {"trace_forward", Variant::BOOL, "true", "",
     "Trace forward from the trace point", 0},
    {"trace_backward", Variant::BOOL, "true", "",
     "Trace backward from the trace point", 0},
};

// Each of the three planes is spelled out as four separate DOUBLE coefficients A, B, C and D of
// its plane equation rather than as one vector value. That gives twelve plane keys between
// num_mirror_passes and reflective. None has a default.
const PropertyDefinition kMirrorSettings[] = {
    {"num_mirror_passes", Variant::INT, "", "",
     "Number of rotational mirror passes", 0},
    {"plane_first_a", Variant::DOUBLE, "", "",
     "First mirror plane. A in plane equation.", 0},
    {"plane_first_b", Variant::DOUBLE, "", "",
     "First mirror plane. B in plane equation.", 0},
    {"plane_first_c", Variant::DOUBLE, "", "",
     "First mirror plane. C in plane equation.", 0},
    {"plane_first_d", Variant::DOUBLE, "", "",
     "First mirror plane. D in plane equation.", 0},
    {"plane_second_a", Variant::DOUBLE, "", "",
     "Second mirror plane. A in plane equation.", 0},
    {"plane_second_b", Variant::DOUBLE, "", "",
     "Second mirror plane. B in plane equation.", 0},
    {"plane_second_c", Variant::DOUBLE, "", "",
     "Second mirror plane. C in plane equation.", 0},
    {"plane_second_d", Variant::DOUBLE, "", "",
     "Second mirror plane. D in plane equation.", 0},
    {"plane_master_a", Variant::DOUBLE, "", "",
     "Master mirror plane. A in plane equation.", 0},
    {"plane_master_b", Variant::DOUBLE, "", "",
     "Master mirror plane. B in plane equation.", 0},
    {"plane_master_c", Variant::DOUBLE, "", "",
     "Master mirror plane. C in plane equation.", 0},
    {"plane_master_d", Variant::DOUBLE, "", "",
     "Master mirror plane. D in plane equation.", 0},
    {"reflective", Variant::BOOL, "", "",
     "Reflective mirroring flag.", 0},
};

// Frame delays are INT milliseconds while animation_fps is a DOUBLE, so fractional frame rates can
// be stored. The three cutting_plane_ keys set a frame count, the index of the plane to animate
// and the distance moved per frame.
const PropertyDefinition kViewer[] = {
    {"animation_fps", Variant::DOUBLE, "", "",
     "Default animation speed in frames per second", 0},
    {"animation_first_frame_delay", Variant::INT, "", "",
     "First frame delay in milliseconds", 0},
    {"animation_last_frame_delay", Variant::INT, "", "",
     "Last frame delay in milliseconds", 0},
    {"num_particle_trace_steps", Variant::INT, "", "",
     "Number of steps for particle trace animation", 0},
    {"start_animation", Variant::BOOL, "", "",
     "Flag that controls if animations should be started when file is opened", 0},
    {"halo_color", Variant::COLOR3F, "", "",
     "Color of halos in the view, e.g. to highlight parts", 0},
    {"cutting_plane_anim_num_frames", Variant::INT, "", "",
     "Number of frames in cutting plane animation", 0},
    {"cutting_plane_index_to_animate", Variant::INT, "", "",
     "Index of cutting plane to animate", 0},
    {"cutting_plane_anim_per_frame_distance", Variant::DOUBLE, "", "",
     "Cutting plane distance between frames", 0},
    {"view_title", Variant::STRING, "", "",
     "Custom description for view", 0},
};

// groupDefinition indexes this array directly by Group value, so the entries must stay in the
// order of the Group enumerators; registerAll also walks the tables in this order. There are 21
// initialisers here and 21 tables registered in registerAll. Unlike the property tables, each
// element holds only a group name and a description.
const PropertyGroupDefinition kGroups[PropertySchema::GROUP_COUNT] = {
    {"background",
     "Specification of the background color(s). Specify either single_background_color or both top_background_color and bottom_background_color."},
    {"overlay_image",
     "Specification of an overlay image (2D image shown somwhere fixed in the 3D view, e.g. a company logo). A property set can have many such groups."},
    {"overlay_plot",
     "Specification of an overlay plot (2D plot shown somwhere fixed in the 3D view). A property set can have many such groups."},
    {"overlay_plot_curve",
     "Specification of an overlay plot curve (2D plot shown somwhere fixed in the 3D view). A property set can have many such groups."},
    {"camera",
     "Spesification of the default camera configuration to use when the file is opened. Only one camera group is supported in one property set."},
    {"result_selection",
     "Specify which results (scalars, vectors, displacments, etc) to show on the model. Only one result_selection group is supported in one property set."},
    {"set_selection",
     "Specify which sets are visible. Only one set group is supported in one property set."},
    {"state_selection",
     "Use this group to specify the animation setup of the file. For state/transient animations, specify an array of state ids. The order of the array will define the animation frames. For mode shape animation, specify the number of frames with the num_mode_shape_frames property."},
    {"color_mapper_filled_contours_uniform",
     "This group defines a color mapper with filled contours with uniform (equal sized) levels. You specify which result the mapper should be used on with the context_result_id property. Number of levels is specified with the num_colors property, and the levels are evenly distributed between the range_min and range_max values. You can also use the color_scheme property to specify one of the built-in color mappings."},
    {"color_mapper_filled_contours",
     "This group defines a color mapper with filled contours but with custom level spacing (e.g. non-uniform). You specify which result the mapper should be used on with the context_result_id property. The levels are configured with the level_values array specifying the minimum, maximum and level transition values and the level_colors specifying the color of each level. You can also use the color_scheme property to specify one of the built-in color mappings."},
    {"color_mapper_continuous",
     "This group defines a color mapper with continuous color scheme (gradient). You specify which result the mapper should be used on with the context_result_id property. The mapper is set up with a range_min, range_max range. The gradient could be described either by a specified color mapper or with a custom gradient specified with the colors_at_values property. "},
    {"overlay_color_legend",
     "Specification of the appearance of a color legend. The groups applies to color legend for the result specified in the context_result_id property."},
    {"scalar_settings",
     "Settings for the scalar result with the result id specified in the context_result_id property.\xA0""This group is used to apply scalar filtering and control if the scalar should be node averaged or not."},
    {"vector_settings",
     "Settings for the vector result with the result id specified in the context_result_id property."},
    {"part_settings",
     "Visual settings for the part identified by the context_geometry_index and context_part_id properties."},
    {"cutting_plane",
     "This group defines a cutting plane. You have to specify the point and normal properties. The map_scalar_result_id and map_vector_result_id properties specifies which results to show on the cutting plane. The property set can have many cutting plane groups."},
    {"isosurface",
     "This group defines an isosurface. You have to specify the iso_scalar_result_id and the iso_value properties. The map_scalar_result_id and map_vector_result_id properties specifies which results to show on the isosurface. The property set can have many isosurface groups."},
    {"isovolume",
     "This group defines an isovolume. You have to specify the iso_scalar_result_id, min_iso_value and the max_iso_value properties. The map_scalar_result_id and map_vector_result_id properties specifies which results to show on the isovolume. The property set can have many isovolume groups."},
    {"particle_trace_group",
     "This group defines a group of particle traces sharing the same settings. You have to specify at least one seed_points and the vector field to compute from in the vector_result_id property.<br>The property set can have many particle trace groups."},
    {"mirror_settings",
     "This groups specifies the mirror settings to use. Only one mirror group is supported."},
    {"viewer",
     "This group contains default settings for the viewer loading the Qelm file."},
};
// clang-format on

std::vector<const PropertyDefinition*>& storage(PropertySchema::Group group)
{
    // A function-local static is built on the first call, whoever makes it. So registerAll can run
    // from another unit's static initialiser without touching vectors that do not exist yet. There
    // is one vector per group, each holding pointers into the tables above rather than copies.
    static std::vector<const PropertyDefinition*> registries[PropertySchema::GROUP_COUNT];
    // group must lie between 0 and GROUP_COUNT - 1. The register functions pass named enumerators,
    // while registry passes its caller's group through unchanged.
    return registries[group];
}

// This is the single write path for all registries: each register function forwards here with its
// own group. The pointer is stored as given, with no check for null or for a key already present.
// Registering the same table twice therefore yields each key twice.
void append(PropertySchema::Group group, const PropertyDefinition* definition)
{
    // push_back may reallocate, which invalidates pointers or iterators into the vector's buffer
    // taken earlier. A reference to the vector itself, as returned by registry, stays valid.
    storage(group).push_back(definition);
}

// N is deduced from the array reference, so adding a row to a table needs no separate count to be
// updated. registerOne is a plain function pointer, which is why the register functions passed to
// it in registerAll must be static members.
template <std::size_t N>
void registerTable(void (*registerOne)(const PropertyDefinition*), const PropertyDefinition (&table)[N])
{
    // Rows are visited in declaration order, so each registry lists its keys in table order. The
    // tables are namespace-scope constant arrays with static storage duration, so the stored
    // addresses stay valid for the whole run.
    for (const PropertyDefinition& definition : table)
        registerOne(&definition);
}

} // namespace

// Receives the three kBackground rows from registerAll: single_background_color first, then
// top_background_color and bottom_background_color.
void PropertySchema::registerBackground(const PropertyDefinition* definition)
{
    append(BACKGROUND, definition);
}

// Receives the seven kOverlayImage rows, image_name first and global_alpha last.
void PropertySchema::registerOverlayImage(const PropertyDefinition* definition)
{
    append(OVERLAY_IMAGE, definition);
}

// Receives the twenty-four kOverlayPlot rows, from context_overlay_plot_id to marker_line_color.
void PropertySchema::registerOverlayPlot(const PropertyDefinition* definition)
{
    append(OVERLAY_PLOT, definition);
}

// Receives kOverlayPlotCurve's six rows. Its first two keys repeat names already registered under
// OVERLAY_PLOT, but each group has its own vector, so the two lists stay separate.
void PropertySchema::registerOverlayPlotCurve(const PropertyDefinition* definition)
{
    append(OVERLAY_PLOT_CURVE, definition);
}

// Receives kCamera's six rows, so the fourth pointer in the CAMERA registry is projection_type.
void PropertySchema::registerCamera(const PropertyDefinition* definition)
{
    append(CAMERA, definition);
}

// Receives kResultSelection's six rows: four result-id keys followed by two BOOL flags.
void PropertySchema::registerResultSelection(const PropertyDefinition* definition)
{
    append(RESULT_SELECTION, definition);
}

// Receives kSetSelection's two rows.
void PropertySchema::registerSetSelection(const PropertyDefinition* definition)
{
    append(SET_SELECTION, definition);
}

// Receives kStateSelection's five rows, state_ids first.
void PropertySchema::registerStateSelection(const PropertyDefinition* definition)
{
    append(STATE_SELECTION, definition);
}

// Receives the eleven kColorMapperFilledContoursUniform rows; this is the only mapper table with
// num_colors.
void PropertySchema::registerColorMapperFilledContoursUniform(const PropertyDefinition* definition)
{
    append(COLOR_MAPPER_FILLED_CONTOURS_UNIFORM, definition);
}

// Receives the nine kColorMapperFilledContours rows, including level_values and level_colors.
void PropertySchema::registerColorMapperFilledContours(const PropertyDefinition* definition)
{
    append(COLOR_MAPPER_FILLED_CONTOURS, definition);
}

// Receives the ten kColorMapperContinuous rows, including colors_at_values.
void PropertySchema::registerColorMapperContinuous(const PropertyDefinition* definition)
{
    append(COLOR_MAPPER_CONTINUOUS, definition);
}

// Receives the sixteen kOverlayColorLegend rows, ending with max_num_tick_marks.
void PropertySchema::registerOverlayColorLegend(const PropertyDefinition* definition)
{
    append(OVERLAY_COLOR_LEGEND, definition);
}

// Receives the nine kScalarSettings rows.
void PropertySchema::registerScalarSettings(const PropertyDefinition* definition)
{
    append(SCALAR_SETTINGS, definition);
}

// Receives the fourteen kVectorSettings rows.
void PropertySchema::registerVectorSettings(const PropertyDefinition* definition)
{
    append(VECTOR_SETTINGS, definition);
}

// Receives kPartSettings' twenty-six rows, the largest table here.
void PropertySchema::registerPartSettings(const PropertyDefinition* definition)
{
    append(PART_SETTINGS, definition);
}

// Receives the twenty-one kCuttingPlane rows. Storage is indexed by group only, so there is one
// list for the group type, not one per cutting plane in a property set.
void PropertySchema::registerCuttingPlane(const PropertyDefinition* definition)
{
    append(CUTTING_PLANE, definition);
}

// Receives the thirteen kIsosurface rows.
void PropertySchema::registerIsosurface(const PropertyDefinition* definition)
{
    append(ISOSURFACE, definition);
}

// Receives the sixteen kIsovolume rows.
void PropertySchema::registerIsovolume(const PropertyDefinition* definition)
{
    append(ISOVOLUME, definition);
}

// Receives the eighteen kParticleTraceGroup rows.
void PropertySchema::registerParticleTraceGroup(const PropertyDefinition* definition)
{
    append(PARTICLE_TRACE_GROUP, definition);
}

// Receives the fourteen kMirrorSettings rows: num_mirror_passes, twelve plane coefficients and
// reflective.
void PropertySchema::registerMirrorSettings(const PropertyDefinition* definition)
{
    append(MIRROR_SETTINGS, definition);
}

// Receives the ten kViewer rows; this is the last group filled by registerAll.
void PropertySchema::registerViewer(const PropertyDefinition* definition)
{
    append(VIEWER, definition);
}

// Appends every row of every table each time it runs. The registries hold one copy of each key
// only because registry reaches this through a once-initialised local static. Groups are filled
// one after another in kGroups order, and each group is complete before the next begins.
void PropertySchema::registerAll()
{
    // BACKGROUND is the first group filled. After this line its vector holds
    // single_background_color, top_background_color and bottom_background_color, in that order.
    registerTable(&PropertySchema::registerBackground, kBackground);
    registerTable(&PropertySchema::registerOverlayImage, kOverlayImage);
    registerTable(&PropertySchema::registerOverlayPlot, kOverlayPlot);
    registerTable(&PropertySchema::registerOverlayPlotCurve, kOverlayPlotCurve);
    registerTable(&PropertySchema::registerCamera, kCamera);
    registerTable(&PropertySchema::registerResultSelection, kResultSelection);
    registerTable(&PropertySchema::registerSetSelection, kSetSelection);
    registerTable(&PropertySchema::registerStateSelection, kStateSelection);
    registerTable(&PropertySchema::registerColorMapperFilledContoursUniform, kColorMapperFilledContoursUniform);
    registerTable(&PropertySchema::registerColorMapperFilledContours, kColorMapperFilledContours);
    registerTable(&PropertySchema::registerColorMapperContinuous, kColorMapperContinuous);
    registerTable(&PropertySchema::registerOverlayColorLegend, kOverlayColorLegend);
    registerTable(&PropertySchema::registerScalarSettings, kScalarSettings);
    registerTable(&PropertySchema::registerVectorSettings, kVectorSettings);
    registerTable(&PropertySchema::registerPartSettings, kPartSettings);
    registerTable(&PropertySchema::registerCuttingPlane, kCuttingPlane);
    registerTable(&PropertySchema::registerIsosurface, kIsosurface);
    registerTable(&PropertySchema::registerIsovolume, kIsovolume);
    registerTable(&PropertySchema::registerParticleTraceGroup, kParticleTraceGroup);
    registerTable(&PropertySchema::registerMirrorSettings, kMirrorSettings);
    registerTable(&PropertySchema::registerViewer, kViewer);
}

// Every reader reaches the vectors through here, and the first reader triggers registerAll. A
// concurrent first caller waits until that initialiser finishes, so no reader obtains a partly
// filled registry.
const PropertySchema::Registry& PropertySchema::registry(Group group)
{
    // Filled exactly once, on the first read (thread-safe initialisation of a local static).
    static const bool filled = (registerAll(), true);
    (void)filled;
    // Returns a reference to a static vector, valid until program exit. registerAll has already
    // created the storage array, so this call only indexes it.
    return storage(group);
}

namespace {
// Reading once during start-up makes the schema complete before the main function runs.
[[maybe_unused]] const bool kFilledAtStartUp = PropertySchema::definitionCount(PropertySchema::BACKGROUND) > 0;
} // namespace

// Unlike registry, this reads kGroups directly and needs no registration step, so it gives the
// same answer before or after registerAll.
const PropertyGroupDefinition* PropertySchema::groupDefinition(Group group)
{
    // Out-of-range input returns nullptr instead of indexing. Example: -1 or GROUP_COUNT itself
    // yields nullptr, while any value from 0 to GROUP_COUNT - 1 yields &kGroups[group].
    if (group < 0 || group >= GROUP_COUNT)
        return nullptr;
    // The pointer addresses an element of a static array, so it stays valid for the whole run and
    // callers must not free it.
    return &kGroups[group];
}

} // namespace qelm
} // namespace mor
