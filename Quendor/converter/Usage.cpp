// The usage text of the converter.
#include "Quendor/converter/ConsoleLines.h"
#include "Quendor/converter/Options.h"

// Prints the fixed usage text held in a static table, one printLine call per entry, so each entry
// ends with a newline and a flush.
void printUsage()
{
    // Each entry is one console line; adjacent string literals join into a single entry, so a long
    // description stays one entry in the source. Empty entries print blank lines that separate the
    // synopsis, the heading and the groups of options. An embedded \n breaks an entry over two
    // console lines, e.g. the -res entry prints its description and then "Can be used any number
    // of times." on a line of its own. The option names are padded with spaces so the colons line
    // up in one column.
    static const char* const lines[] = {
        "Usage : Quendor CAE_file",
        "[-out Qelm_file]",
        "[-res result_name]",
        "[-vdmodb]",
        "[-append CAE_result_file]",
        "[-upgrade]",
        "[-silent]",
        "[-geo]",
        "[-step step_index]",
        "[-unique_result_names]",
        "[-last_frame_per_step]",
        "[-surface_only]",
        "",
        "Options",
        "",
        "-out                   : [All formats] Specify the Qelm output file. By default, the file name is the same "
        "as the input file with a .qelm extension",
        "-res                   : [All formats] Adds a result to be stored. Multiple occurrences of the option are "
        "handled, to allow selective storing of more than one result. Wildcards are accepted.\nCan be used any number "
        "of times.",
        "-last_state_per_group  : [All formats] Only the last state of each state group (usually a load case) will be "
        "stored",
        "-surface_only          : [All formats] Export skinned model - only surface data will be stored.",
        "",
        "-unique_result_names   : [All formats except ODB without -vdmodb] If results have same names, a suffix will "
        "be added indicating their result mapping [N],[E] or [EN] for nodes, elements and element-nodes",
        "-append                : [All formats except ODB without -vdmodb] For readers that store geometry and "
        "results in separate files, this option allows to specify a result file that will be appended to the "
        "model.\nCan be used any number of times.",
        "",
        "-upgrade               : [ODB only]    Only perform an upgrade to the latest version of Abaqus ODB API",
        "-silent_upgrade        : [ODB only]    Run upgrade silently. Upgrade will be performed if necessary.",
        "",
        "-geo                   : [ODB without -vdmodb option] Only geometry will be stored (no results), unless "
        "specific results are added with the \"-res\" option",
        "-step                  : [ODB without -vdmodb option] Adds a step to be stored. If none are provided, all "
        "steps will be stored. Multiple occurrences of the option are handled, to allow selective storing of more "
        "than one step",
        "-frame                 : [ODB without -vdmodb option] Adds a frame to be stored in every stored step. If "
        "none are provided, all frames will be stored. Multiple occurrences of the option are handled, to allow "
        "selective storing of more than one frame per step",
        "-last_frame_per_step   : [ODB without -vdmodb option] Only the last frame of each step will be stored (same "
        "as -last_state_per_group, but using ODB wording)",
        "",
    };
    // The range-for walks the array by its compile-time size, so adding or removing an entry needs
    // no count to change.
    for (const char* line : lines)
        printLine(line);
}
