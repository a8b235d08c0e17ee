// The PERMAS result containers and their rows (vdm_PERMASResTable.h), in the order of the
// containers; each row ends with the name of its container.
#include "kit/formats/permas/vdm_PERMASResTable.h"

// The rows of one container lie next to each other, in the order of vdm_PERMAS_Containers, so a
// container's start index and row count are enough to find its rows. In every row, the second
// number tells how many of the three braced slots after it are used; the rest hold -1. The two
// arrays after the location kind hold as many entries as the second of the two counts before them,
// which is never larger than the first. For example, the CASYS rows have counts 9 and 3, and each
// array has three entries.
const vdm_PERMASResRow vdm_PERMAS_ResRows[VDM_PERMAS_NUMRESROWS] = {
    {5, 0, {-1, -1, -1}, "", VDM_PERMASRES_NODE, 6, 6, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, nullptr, 0}, // ACCE
    {28, 0, {-1, -1, -1}, "RATE_TWIST_ACCEL", VDM_PERMASRES_NODE, 1, 1, {7}, {7}, nullptr, 0}, // ACCE
    {5, 1, {88, -1, -1}, "", VDM_PERMASRES_NODE, 1, 1, {8}, {8}, nullptr, 0}, // ACCE
    {28, 0, {-1, -1, -1}, "ACC_MAGPOT", VDM_PERMASRES_NODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // ACCPOTE
    {28, 0, {-1, -1, -1}, "ACC_ELECPOT", VDM_PERMASRES_NODE, 1, 1, {4}, {4}, nullptr, 0}, // ACCPOTE
    {28, 0, {-1, -1, -1}, "DEF_COUNTER", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // CADEF
    {28, 0, {-1, -1, -1}, "DEF_TYPE", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // CADEF
    {28, 0, {-1, -1, -1}, "DOF_FAM_TYPE", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // CADEF
    {28, 0, {-1, -1, -1}, "ISOLATION_TYPE", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // CADEF
    {28, 0, {-1, -1, -1}, "KINK_ANGLE", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // CADEF
    {28, 0, {-1, -1, -1}, "DOUBLET_TYPE", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // CADEF
    {28, 1, {64, -1, -1}, "DEF_COUNTER", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // INICADEF
    {28, 1, {64, -1, -1}, "DEF_TYPE", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // INICADEF
    {28, 1, {64, -1, -1}, "DOF_FAM_TYPE", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // INICADEF
    {28, 1, {64, -1, -1}, "ISOLATION_TYPE", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // INICADEF
    {28, 1, {64, -1, -1}, "KINK_ANGLE", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // INICADEF
    {28, 1, {64, -1, -1}, "DOUBLET_TYPE", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // INICADEF
    {144, 1, {51, -1, -1}, "", VDM_PERMASRES_NODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // CADISP
    {144, 1, {52, -1, -1}, "", VDM_PERMASRES_NODE, 3, 3, {4, 5, 6}, {4, 5, 6}, nullptr, 0}, // CADISP
    {28, 0, {-1, -1, -1}, "EFF_FRIC_COEFF", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // CAFRATIO
    {28, 0, {-1, -1, -1}, "PERCENT_SATUR_STICK_FORC", VDM_PERMASRES_NODE, 1, 1, {2}, {2}, nullptr, 0}, // CAFRATIO
    {28, 0, {-1, -1, -1}, "PERCENT_SLIP_SATUR_DEFICIT", VDM_PERMASRES_NODE, 1, 1, {3}, {3}, nullptr, 0}, // CAFRATIO
    {28, 0, {-1, -1, -1}, "SLIP_FORC_DECL_ANGLE", VDM_PERMASRES_NODE, 1, 1, {4}, {4}, nullptr, 0}, // CAFRATIO
    {100, 1, {101, -1, -1}, "", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // CAFWORK
    {46, 1, {101, -1, -1}, "", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // CAFWORKDENS
    {144, 2, {51, 3, -1}, "", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // CAGAPS
    {144, 1, {51, -1, -1}, "", VDM_PERMASRES_NODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // CAGAPV
    {144, 1, {93, -1, -1}, "", VDM_PERMASRES_NODE, 3, 3, {4, 5, 6}, {4, 5, 6}, nullptr, 0}, // CAGAPV
    {28, 0, {-1, -1, -1}, "NADIR_VECTOR", VDM_PERMASRES_NODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // CAGGEO
    {28, 1, {64, -1, -1}, "NADIR_VECTOR", VDM_PERMASRES_NODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // INICAGEO
    {19, 1, {63, -1, -1}, "", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // CAPRES
    {28, 0, {-1, -1, -1}, "FRICTION_SHEAR_VECTOR", VDM_PERMASRES_NODE, 3, 3, {2, 3, 4}, {2, 3, 4}, nullptr, 0}, // CAPRES
    {165, 2, {63, 51, -1}, "", VDM_PERMASRES_NODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // CAPRESV
    {165, 2, {63, 52, -1}, "", VDM_PERMASRES_NODE, 3, 3, {4, 5, 6}, {4, 5, 6}, nullptr, 0}, // CAPRESV
    {183, 2, {51, 63, -1}, "", VDM_PERMASRES_NODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // CAREAK
    {183, 2, {63, 52, -1}, "", VDM_PERMASRES_NODE, 3, 3, {4, 5, 6}, {4, 5, 6}, nullptr, 0}, // CAREAK
    {1, 2, {51, 63, -1}, "", VDM_PERMASRES_NODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // CAREL
    {1, 2, {63, 93, -1}, "", VDM_PERMASRES_NODE, 3, 3, {4, 5, 6}, {4, 5, 6}, nullptr, 0}, // CAREL
    {4, 2, {51, 63, -1}, "", VDM_PERMASRES_NODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // CAVELO
    {4, 2, {63, 93, -1}, "", VDM_PERMASRES_NODE, 3, 3, {4, 5, 6}, {4, 5, 6}, nullptr, 0}, // CAVELO
    {0, 0, {-1, -1, -1}, "CHANGE", VDM_PERMASRES_NODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // COORCHANGE
    {0, 0, {-1, -1, -1}, "MOD", VDM_PERMASRES_NODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // COORMOD
    {28, 0, {-1, -1, -1}, "", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // CUTTINGFLUX
    {28, 0, {-1, -1, -1}, "DIFF", VDM_PERMASRES_NODE, 1, 1, {2}, {2}, nullptr, 0}, // CUTTINGFLUX
    {3, 2, {51, 63, -1}, "", VDM_PERMASRES_NODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // CARESI
    {3, 2, {63, 93, -1}, "", VDM_PERMASRES_NODE, 3, 3, {4, 5, 6}, {4, 5, 6}, nullptr, 0}, // CARESI
    {108, 1, {63, -1, -1}, "", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // CASTATE
    {120, 2, {51, 63, -1}, "", VDM_PERMASRES_NODE, 9, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // CASYS
    {120, 2, {51, 63, -1}, "", VDM_PERMASRES_NODE, 9, 3, {1, 2, 3}, {4, 5, 6}, nullptr, 0}, // CASYS
    {120, 2, {51, 63, -1}, "", VDM_PERMASRES_NODE, 9, 3, {1, 2, 3}, {7, 8, 9}, nullptr, 0}, // CASYS
    {120, 2, {51, 63, -1}, "INITIAL", VDM_PERMASRES_NODE, 9, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // INICASYS
    {120, 2, {51, 63, -1}, "INITIAL", VDM_PERMASRES_NODE, 9, 3, {1, 2, 3}, {4, 5, 6}, nullptr, 0}, // INICASYS
    {120, 2, {51, 63, -1}, "INITIAL", VDM_PERMASRES_NODE, 9, 3, {1, 2, 3}, {7, 8, 9}, nullptr, 0}, // INICASYS
    {120, 1, {64, -1, -1}, "PRETENSION", VDM_PERMASRES_NODE, 9, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // INIPTSYS
    {120, 1, {64, -1, -1}, "PRETENSION", VDM_PERMASRES_NODE, 9, 3, {1, 2, 3}, {4, 5, 6}, nullptr, 0}, // INIPTSYS
    {120, 1, {64, -1, -1}, "PRETENSION", VDM_PERMASRES_NODE, 9, 3, {1, 2, 3}, {7, 8, 9}, nullptr, 0}, // INIPTSYS
    {120, 1, {64, -1, -1}, "THREAD", VDM_PERMASRES_NODE, 9, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // INITHREADSYS
    {120, 1, {64, -1, -1}, "THREAD", VDM_PERMASRES_NODE, 9, 3, {1, 2, 3}, {4, 5, 6}, nullptr, 0}, // INITHREADSYS
    {120, 1, {64, -1, -1}, "THREAD", VDM_PERMASRES_NODE, 9, 3, {1, 2, 3}, {7, 8, 9}, nullptr, 0}, // INITHREADSYS
    {28, 1, {64, -1, -1}, "PRETENSION,DEF_TYPE", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // INIPTDEF
    {28, 1, {64, -1, -1}, "PRETENSION,DEP_TYPE", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // INIPTDEF
    {28, 1, {64, -1, -1}, "PRETENSION,ISOLATION_TYPE", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // INIPTDEF
    {3, 1, {63, -1, -1}, "", VDM_PERMASRES_NODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // CAGEOUPRESI
    {1, 0, {-1, -1, -1}, "", VDM_PERMASRES_NODE, 6, 6, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, nullptr, 0}, // DISP
    {28, 0, {-1, -1, -1}, "TWIST", VDM_PERMASRES_NODE, 1, 1, {7}, {7}, nullptr, 0}, // DISP
    {1, 1, {88, -1, -1}, "", VDM_PERMASRES_NODE, 1, 1, {8}, {8}, nullptr, 0}, // DISP
    {1, 1, {102, -1, -1}, "", VDM_PERMASRES_NODE, 1, 1, {9}, {9}, nullptr, 0}, // DISP
    {39, 1, {30, -1, -1}, "", VDM_PERMASRES_NODE, 1, 1, {10}, {10}, nullptr, 0}, // DISP
    {28, 0, {-1, -1, -1}, "DIVA", VDM_PERMASRES_ELEMNODE, 1, 1, {1}, {1}, nullptr, 0}, // DIVA
    {30, 2, {28, 35, -1}, "", VDM_PERMASRES_ELEMNODE, 1, 1, {1}, {1}, nullptr, 0}, // EFFCREEPSTRN
    {35, 2, {28, 35, -1}, "", VDM_PERMASRES_ELEMNODE, 1, 1, {1}, {1}, nullptr, 0}, // EFFCREEPSTRS
    {30, 2, {28, 37, -1}, "", VDM_PERMASRES_ELEMNODE, 1, 1, {1}, {1}, nullptr, 0}, // EFFELASSTRN
    {35, 2, {28, 37, -1}, "", VDM_PERMASRES_ELEMNODE, 1, 1, {1}, {1}, nullptr, 0}, // EFFELASSTRS
    {30, 2, {28, 34, -1}, "", VDM_PERMASRES_ELEMNODE, 1, 1, {1}, {1}, nullptr, 0}, // EFFPLASTSTRN
    {28, 0, {-1, -1, -1}, "FILL_RATIO", VDM_PERMASRES_ELEM, 1, 1, {1}, {1}, nullptr, 0}, // EFRATIO
    {163, 1, {72, -1, -1}, "", VDM_PERMASRES_ELEM, 1, 1, {1}, {1}, nullptr, 0}, // ESRAD
    {173, 1, {72, -1, -1}, "", VDM_PERMASRES_ELEM, 1, 1, {1}, {1}, nullptr, 0}, // ESOUNDRADD
    {15, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 1, 1, {1}, {1}, nullptr, 0}, // ETEMP
    {28, 0, {-1, -1, -1}, "GASKET_CLOSURE", VDM_PERMASRES_ELEMNODE, 1, 1, {1}, {1}, nullptr, 0}, // GKCLOSURE
    {19, 0, {-1, -1, -1}, "GASKET", VDM_PERMASRES_ELEMNODE, 1, 1, {1}, {1}, nullptr, 0}, // GKPRESSURE
    {35, 2, {10, 26, -1}, "", VDM_PERMASRES_ELEM, 1, 1, {1}, {1}, nullptr, 0}, // EMIS
    {35, 2, {10, 46, -1}, "", VDM_PERMASRES_ELEM, 1, 1, {2}, {2}, nullptr, 0}, // EMIS
    {35, 2, {10, 25, -1}, "", VDM_PERMASRES_ELEM, 1, 1, {3}, {3}, nullptr, 0}, // EMIS
    {22, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 1, 1, {1}, {1}, nullptr, 0}, // ELCHARGE
    {17, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // ELCURR
    {79, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // ELFIELDST
    {80, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // ELFLUXD
    {83, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // MAFIELDST
    {183, 1, {3, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // MAFORCE
    {82, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // MAFLUXD
    {28, 0, {-1, -1, -1}, "ELEC_FORCE", VDM_PERMASRES_ELEMNODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // ELFORCE
    {97, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEM, 1, 1, {1}, {1}, nullptr, 0}, // EKIN
    {60, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEM, 1, 1, {1}, {1}, nullptr, 0}, // EKINVOL
    {28, 0, {-1, -1, -1}, "KINETIC_ENERGY_PER_MASS", VDM_PERMASRES_ELEM, 1, 1, {1}, {1}, nullptr, 0}, // EKINMASS
    {98, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEM, 1, 1, {1}, {1}, nullptr, 0}, // ELSE
    {51, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEM, 1, 1, {1}, {1}, nullptr, 0}, // ELSEVOL
    {28, 0, {-1, -1, -1}, "STRAIN_ENERGY_PER_MASS", VDM_PERMASRES_ELEM, 1, 1, {1}, {1}, nullptr, 0}, // ELSEMASS
    {0, 0, {-1, -1, -1}, "COG", VDM_PERMASRES_ELEM, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // ELEMENTCOG
    {6, 1, {3, -1, -1}, "", VDM_PERMASRES_ELEM, 1, 1, {1}, {1}, nullptr, 0}, // HEATFLUX
    {28, 0, {-1, -1, -1}, "HEAT_FLUX_DENS", VDM_PERMASRES_ELEM, 1, 1, {1}, {1}, nullptr, 0}, // HEATFLUXDENS
    {144, 1, {64, -1, -1}, "", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // INICAGAPS
    {28, 2, {88, 51, -1}, "", VDM_PERMASRES_NODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // FLUIDNORMAL
    {144, 2, {64, 51, -1}, "", VDM_PERMASRES_NODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // INICAGAPV
    {144, 2, {64, 93, -1}, "", VDM_PERMASRES_NODE, 3, 3, {4, 5, 6}, {4, 5, 6}, nullptr, 0}, // INICAGAPV
    {108, 2, {64, 63, -1}, "", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // INICASTATE
    {30, 0, {-1, -1, -1}, "", VDM_PERMASRES_NODE, 6, 6, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, nullptr, 0}, // NPSTRAIN
    {35, 0, {-1, -1, -1}, "", VDM_PERMASRES_NODE, 6, 6, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, nullptr, 0}, // NPSTRESS
    {23, 0, {-1, -1, -1}, "", VDM_PERMASRES_NODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // POTE
    {21, 0, {-1, -1, -1}, "", VDM_PERMASRES_NODE, 1, 1, {4}, {4}, nullptr, 0}, // POTE
    {19, 0, {-1, -1, -1}, "", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // PRES
    {35, 1, {45, -1, -1}, "", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // YIELDLIMIT
    {183, 0, {-1, -1, -1}, "PRETENSION", VDM_PERMASRES_NODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // PTFORCE
    {28, 0, {-1, -1, -1}, "SURF_SMOOTHING", VDM_PERMASRES_NODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // SFSMOOTHING
    {28, 1, {51, -1, -1}, "SURF", VDM_PERMASRES_NODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // SFSYSTEM
    {4, 1, {72, -1, -1}, "", VDM_PERMASRES_NODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // SNDPARTVEL
    {4, 2, {72, 3, -1}, "", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // SNDPARTVMAG
    {30, 1, {103, -1, -1}, "", VDM_PERMASRES_NODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // PRINSTRAIN
    {120, 1, {103, -1, -1}, "STRAIN", VDM_PERMASRES_NODE, 9, 9, {4, 5, 6, 7, 8, 9, 10, 11, 12}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, nullptr, 0}, // PRINSTRAIN
    {35, 1, {103, -1, -1}, "", VDM_PERMASRES_NODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // PRINSTRESS
    {120, 1, {103, -1, -1}, "STRESS", VDM_PERMASRES_NODE, 9, 9, {4, 5, 6, 7, 8, 9, 10, 11, 12}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, nullptr, 0}, // PRINSTRESS
    {3, 0, {-1, -1, -1}, "", VDM_PERMASRES_NODE, 6, 6, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, nullptr, 0}, // REAK
    {28, 0, {-1, -1, -1}, "BIMOMENT", VDM_PERMASRES_NODE, 1, 1, {7}, {7}, nullptr, 0}, // REAK
    {19, 1, {88, -1, -1}, "", VDM_PERMASRES_NODE, 1, 1, {8}, {8}, nullptr, 0}, // REAK
    {3, 1, {102, -1, -1}, "", VDM_PERMASRES_NODE, 1, 1, {9}, {9}, nullptr, 0}, // REAK
    {28, 0, {-1, -1, -1}, "THICK_CHANGE_FORCE", VDM_PERMASRES_NODE, 1, 1, {10}, {10}, nullptr, 0}, // REAK
    {183, 0, {-1, -1, -1}, "CUTTING", VDM_PERMASRES_NODE, 6, 6, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, nullptr, 0}, // CUTTINGFORCE
    {28, 0, {-1, -1, -1}, "CUTTING", VDM_PERMASRES_NODE, 1, 1, {7}, {7}, nullptr, 0}, // CUTTINGFORCE
    {19, 1, {88, -1, -1}, "CUTTING", VDM_PERMASRES_NODE, 1, 1, {8}, {8}, nullptr, 0}, // CUTTINGFORCE
    {3, 1, {102, -1, -1}, "CUTTING", VDM_PERMASRES_NODE, 1, 1, {9}, {9}, nullptr, 0}, // CUTTINGFORCE
    {28, 0, {-1, -1, -1}, "THICK_CHANGE_FORCE,CUTTING", VDM_PERMASRES_NODE, 1, 1, {10}, {10}, nullptr, 0}, // CUTTINGFORCE
    {3, 0, {-1, -1, -1}, "DEP_DOFS", VDM_PERMASRES_NODE, 6, 6, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, nullptr, 0}, // REAKD
    {28, 0, {-1, -1, -1}, "BIMOMENT,DEP_DOFS", VDM_PERMASRES_NODE, 1, 1, {7}, {7}, nullptr, 0}, // REAKD
    {19, 1, {88, -1, -1}, "DEP_DOFS", VDM_PERMASRES_NODE, 1, 1, {8}, {8}, nullptr, 0}, // REAKD
    {94, 1, {51, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 1, 1, {1}, {1}, "FLA2", 1}, // STRESSRES
    {94, 1, {51, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 1, 1, {1}, {1}, "FLA3", 1}, // STRESSRES
    {94, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 8, 6, {1, 4, 5, 6, 2, 3}, {1, 2, 3, 4, 5, 6}, "BECOS", 1}, // STRESSRES
    {94, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 8, 6, {1, 4, 5, 6, 2, 3}, {1, 2, 3, 4, 5, 6}, "BECOC", 1}, // STRESSRES
    {94, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 8, 6, {1, 4, 5, 6, 2, 3}, {1, 2, 3, 4, 5, 6}, "BETAC", 1}, // STRESSRES
    {94, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 8, 6, {1, 4, 5, 6, 2, 3}, {1, 2, 3, 4, 5, 6}, "BECOP", 1}, // STRESSRES
    {28, 0, {-1, -1, -1}, "BIMOMENT", VDM_PERMASRES_ELEMNODE, 1, 1, {7}, {7}, "BECOP", 1}, // STRESSRES
    {94, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 8, 6, {1, 4, 5, 6, 2, 3}, {1, 2, 3, 4, 5, 6}, "FSCPIPE2", 1}, // STRESSRES
    {19, 1, {88, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 1, 1, {7}, {7}, "FSCPIPE2", 1}, // STRESSRES
    {94, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 8, 6, {1, 4, 5, 6, 2, 3}, {1, 2, 3, 4, 5, 6}, "FDPIPE2", 1}, // STRESSRES
    {19, 1, {88, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 1, 1, {7}, {7}, "FDPIPE2", 1}, // STRESSRES
    {94, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEM, 8, 8, {1, 2, 3, 6, 7, 8, 5, 4}, {1, 2, 3, 4, 5, 6, 7, 8}, "QUAD4", 0}, // STRESSRES
    {94, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEM, 8, 8, {1, 2, 3, 6, 7, 8, 5, 4}, {1, 2, 3, 4, 5, 6, 7, 8}, "QUAD4S", 0}, // STRESSRES
    {94, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEM, 8, 8, {1, 2, 3, 6, 7, 8, 5, 4}, {1, 2, 3, 4, 5, 6, 7, 8}, "SHELL3", 0}, // STRESSRES
    {94, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEM, 8, 8, {1, 2, 3, 6, 7, 8, 5, 4}, {1, 2, 3, 4, 5, 6, 7, 8}, "SHELL4", 0}, // STRESSRES
    {94, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEM, 8, 8, {1, 2, 3, 6, 7, 8, 5, 4}, {1, 2, 3, 4, 5, 6, 7, 8}, "TRIA3", 0}, // STRESSRES
    {94, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEM, 8, 8, {1, 2, 3, 6, 7, 8, 5, 4}, {1, 2, 3, 4, 5, 6, 7, 8}, "TRIA3K", 0}, // STRESSRES
    {94, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEM, 8, 8, {1, 2, 3, 6, 7, 8, 5, 4}, {1, 2, 3, 4, 5, 6, 7, 8}, "TRIA3S", 0}, // STRESSRES
    {94, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 3, 3, {1, 2, 3}, {1, 2, 3}, "DAMP3", 0}, // STRESSRES
    {94, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 3, 3, {1, 2, 3}, {1, 2, 3}, "X1DAMP3", 0}, // STRESSRES
    {94, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 3, 3, {1, 2, 3}, {1, 2, 3}, "X2DAMP3", 0}, // STRESSRES
    {94, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 6, 6, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, "DAMP6", 0}, // STRESSRES
    {94, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 6, 6, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, "X1DAMP6", 0}, // STRESSRES
    {94, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 6, 6, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, "X2DAMP6", 0}, // STRESSRES
    {94, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 3, 3, {1, 2, 3}, {1, 2, 3}, "SPRING3", 0}, // STRESSRES
    {94, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 3, 3, {1, 2, 3}, {1, 2, 3}, "X1STIFF3", 0}, // STRESSRES
    {94, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 3, 3, {1, 2, 3}, {1, 2, 3}, "X2STIFF3", 0}, // STRESSRES
    {94, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 6, 6, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, "SPRING6", 0}, // STRESSRES
    {94, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 6, 6, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, "X1STIFF6", 0}, // STRESSRES
    {94, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 6, 6, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, "X2STIFF6", 0}, // STRESSRES
    {15, 0, {-1, -1, -1}, "", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // TEMP
    {15, 1, {30, -1, -1}, "", VDM_PERMASRES_NODE, 1, 1, {2}, {2}, nullptr, 0}, // TEMP
    {28, 0, {-1, -1, -1}, "FILLING_RATIO", VDM_PERMASRES_NODE, 1, 1, {1}, {1}, nullptr, 0}, // NFRATIO
    {70, 0, {-1, -1, -1}, "", VDM_PERMASRES_NODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // NPGRADTEMP
    {93, 0, {-1, -1, -1}, "", VDM_PERMASRES_NODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // NPHEATFLOW
    {4, 0, {-1, -1, -1}, "", VDM_PERMASRES_NODE, 6, 6, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, nullptr, 0}, // VELO
    {28, 0, {-1, -1, -1}, "RATE_TWIST_VEL", VDM_PERMASRES_NODE, 1, 1, {7}, {7}, nullptr, 0}, // VELO
    {4, 1, {88, -1, -1}, "", VDM_PERMASRES_NODE, 1, 1, {8}, {8}, nullptr, 0}, // VELO
    {28, 0, {-1, -1, -1}, "VEL_MAGPOT", VDM_PERMASRES_NODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // VELPOTE
    {28, 0, {-1, -1, -1}, "VEL_ELECPOT", VDM_PERMASRES_NODE, 1, 1, {4}, {4}, nullptr, 0}, // VELPOTE
    {35, 1, {103, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 3, 3, {1, 2, 3}, {1, 2, 3}, nullptr, 0}, // X_ELPRINCMP
    {30, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEM, 6, 5, {1, 2, 3, 4, 5}, {1, 2, 4, 5, 6}, "SHELL3", 2}, // X_ELSTRAIN
    {30, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEM, 6, 5, {1, 2, 3, 4, 5}, {1, 2, 4, 5, 6}, "SHELL4", 2}, // X_ELSTRAIN
    {30, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 6, 6, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, "!", 2}, // X_ELSTRAIN
    {35, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEM, 6, 5, {1, 2, 3, 4, 5}, {1, 2, 4, 5, 6}, "SHELL3", 2}, // X_ELSTRESS
    {35, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEM, 6, 5, {1, 2, 3, 4, 5}, {1, 2, 4, 5, 6}, "SHELL4", 2}, // X_ELSTRESS
    {35, 0, {-1, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 6, 6, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, "!", 2}, // X_ELSTRESS
    {35, 0, {-1, -1, -1}, "BACK", VDM_PERMASRES_ELEM, 6, 5, {1, 2, 3, 4, 5}, {1, 2, 4, 5, 6}, "SHELL3", 2}, // X_BACKSTRESS
    {35, 0, {-1, -1, -1}, "BACK", VDM_PERMASRES_ELEM, 6, 5, {1, 2, 3, 4, 5}, {1, 2, 4, 5, 6}, "SHELL4", 2}, // X_BACKSTRESS
    {35, 0, {-1, -1, -1}, "BACK", VDM_PERMASRES_ELEMNODE, 6, 6, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, "!", 2}, // X_BACKSTRESS
    {30, 1, {35, -1, -1}, "", VDM_PERMASRES_ELEM, 6, 5, {1, 2, 3, 4, 5}, {1, 2, 4, 5, 6}, "SHELL3", 2}, // X_CREEPSTRN
    {30, 1, {35, -1, -1}, "", VDM_PERMASRES_ELEM, 6, 5, {1, 2, 3, 4, 5}, {1, 2, 4, 5, 6}, "SHELL4", 2}, // X_CREEPSTRN
    {30, 1, {35, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 6, 6, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, "!", 2}, // X_CREEPSTRN
    {30, 1, {37, -1, -1}, "", VDM_PERMASRES_ELEM, 6, 5, {1, 2, 3, 4, 5}, {1, 2, 4, 5, 6}, "SHELL3", 2}, // X_ELASSTRN
    {30, 1, {37, -1, -1}, "", VDM_PERMASRES_ELEM, 6, 5, {1, 2, 3, 4, 5}, {1, 2, 4, 5, 6}, "SHELL4", 2}, // X_ELASSTRN
    {30, 1, {37, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 6, 6, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, "!", 2}, // X_ELASSTRN
    {30, 1, {34, -1, -1}, "", VDM_PERMASRES_ELEM, 6, 5, {1, 2, 3, 4, 5}, {1, 2, 4, 5, 6}, "SHELL3", 2}, // X_PLASTSTRN
    {30, 1, {34, -1, -1}, "", VDM_PERMASRES_ELEM, 6, 5, {1, 2, 3, 4, 5}, {1, 2, 4, 5, 6}, "SHELL4", 2}, // X_PLASTSTRN
    {30, 1, {34, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 6, 6, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, "!", 2}, // X_PLASTSTRN
    {30, 1, {29, -1, -1}, "", VDM_PERMASRES_ELEM, 6, 5, {1, 2, 3, 4, 5}, {1, 2, 4, 5, 6}, "SHELL3", 2}, // X_TOTALSTRN
    {30, 1, {29, -1, -1}, "", VDM_PERMASRES_ELEM, 6, 5, {1, 2, 3, 4, 5}, {1, 2, 4, 5, 6}, "SHELL4", 2}, // X_TOTALSTRN
    {30, 1, {29, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 6, 6, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, "!", 2}, // X_TOTALSTRN
    {30, 1, {64, -1, -1}, "", VDM_PERMASRES_ELEM, 6, 5, {1, 2, 3, 4, 5}, {1, 2, 4, 5, 6}, "SHELL3", 2}, // X_INISTRN
    {30, 1, {64, -1, -1}, "", VDM_PERMASRES_ELEM, 6, 5, {1, 2, 3, 4, 5}, {1, 2, 4, 5, 6}, "SHELL4", 2}, // X_INISTRN
    {30, 1, {64, -1, -1}, "", VDM_PERMASRES_ELEMNODE, 6, 6, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, "!", 2}, // X_INISTRN
    {28, 0, {-1, -1, -1}, "TEST_INFO", VDM_PERMASRES_ELEM, 1, 1, {1}, {1}, nullptr, 0}, // X_ELVE
};

// Each entry gives a container's first row in vdm_PERMAS_ResRows and its number of rows. Every
// start is the previous start plus the previous count, so the ranges cover the row table without
// gaps or overlaps. For example, DISP starts at 63 with 5 rows (63 to 67), and DIVA starts at 68;
// STRESSRES takes 133 to 162 and TEMP begins at 163. The last entry, X_ELVE, is at 198 with 1 row,
// so the rows in use end at index 198. Changing one container's row count means shifting every
// later start. The last field is 1 only for CADEF, INICADEF, CASYS, INICASYS, INIPTSYS,
// INITHREADSYS and INIPTDEF.
const vdm_PERMASContainer vdm_PERMAS_Containers[VDM_PERMAS_NUMCONTAINERS] = {
    {"ACCE", 0, 3, 0},
    {"ACCPOTE", 3, 2, 0},
    {"CADEF", 5, 6, 1},
    {"INICADEF", 11, 6, 1},
    {"CADISP", 17, 2, 0},
    {"CAFRATIO", 19, 4, 0},
    {"CAFWORK", 23, 1, 0},
    {"CAFWORKDENS", 24, 1, 0},
    {"CAGAPS", 25, 1, 0},
    {"CAGAPV", 26, 2, 0},
    {"CAGGEO", 28, 1, 0},
    {"INICAGEO", 29, 1, 0},
    {"CAPRES", 30, 2, 0},
    {"CAPRESV", 32, 2, 0},
    {"CAREAK", 34, 2, 0},
    {"CAREL", 36, 2, 0},
    {"CAVELO", 38, 2, 0},
    {"COORCHANGE", 40, 1, 0},
    {"COORMOD", 41, 1, 0},
    {"CUTTINGFLUX", 42, 2, 0},
    {"CARESI", 44, 2, 0},
    {"CASTATE", 46, 1, 0},
    {"CASYS", 47, 3, 1},
    {"INICASYS", 50, 3, 1},
    {"INIPTSYS", 53, 3, 1},
    {"INITHREADSYS", 56, 3, 1},
    {"INIPTDEF", 59, 3, 1},
    {"CAGEOUPRESI", 62, 1, 0},
    {"DISP", 63, 5, 0},
    {"DIVA", 68, 1, 0},
    {"EFFCREEPSTRN", 69, 1, 0},
    {"EFFCREEPSTRS", 70, 1, 0},
    {"EFFELASSTRN", 71, 1, 0},
    {"EFFELASSTRS", 72, 1, 0},
    {"EFFPLASTSTRN", 73, 1, 0},
    {"EFRATIO", 74, 1, 0},
    {"ESRAD", 75, 1, 0},
    {"ESOUNDRADD", 76, 1, 0},
    {"ETEMP", 77, 1, 0},
    {"GKCLOSURE", 78, 1, 0},
    {"GKPRESSURE", 79, 1, 0},
    {"EMIS", 80, 3, 0},
    {"ELCHARGE", 83, 1, 0},
    {"ELCURR", 84, 1, 0},
    {"ELFIELDST", 85, 1, 0},
    {"ELFLUXD", 86, 1, 0},
    {"MAFIELDST", 87, 1, 0},
    {"MAFORCE", 88, 1, 0},
    {"MAFLUXD", 89, 1, 0},
    {"ELFORCE", 90, 1, 0},
    {"EKIN", 91, 1, 0},
    {"EKINVOL", 92, 1, 0},
    {"EKINMASS", 93, 1, 0},
    {"ELSE", 94, 1, 0},
    {"ELSEVOL", 95, 1, 0},
    {"ELSEMASS", 96, 1, 0},
    {"ELEMENTCOG", 97, 1, 0},
    {"HEATFLUX", 98, 1, 0},
    {"HEATFLUXDENS", 99, 1, 0},
    {"INICAGAPS", 100, 1, 0},
    {"FLUIDNORMAL", 101, 1, 0},
    {"INICAGAPV", 102, 2, 0},
    {"INICASTATE", 104, 1, 0},
    {"NPSTRAIN", 105, 1, 0},
    {"NPSTRESS", 106, 1, 0},
    {"POTE", 107, 2, 0},
    {"PRES", 109, 1, 0},
    {"YIELDLIMIT", 110, 1, 0},
    {"PTFORCE", 111, 1, 0},
    {"SFSMOOTHING", 112, 1, 0},
    {"SFSYSTEM", 113, 1, 0},
    {"SNDPARTVEL", 114, 1, 0},
    {"SNDPARTVMAG", 115, 1, 0},
    {"PRINSTRAIN", 116, 2, 0},
    {"PRINSTRESS", 118, 2, 0},
    {"REAK", 120, 5, 0},
    {"CUTTINGFORCE", 125, 5, 0},
    {"REAKD", 130, 3, 0},
    {"STRESSRES", 133, 30, 0},
    {"TEMP", 163, 2, 0},
    {"NFRATIO", 165, 1, 0},
    {"NPGRADTEMP", 166, 1, 0},
    {"NPHEATFLOW", 167, 1, 0},
    {"VELO", 168, 3, 0},
    {"VELPOTE", 171, 2, 0},
    {"X_ELPRINCMP", 173, 1, 0},
    {"X_ELSTRAIN", 174, 3, 0},
    {"X_ELSTRESS", 177, 3, 0},
    {"X_BACKSTRESS", 180, 3, 0},
    {"X_CREEPSTRN", 183, 3, 0},
    {"X_ELASSTRN", 186, 3, 0},
    {"X_PLASTSTRN", 189, 3, 0},
    {"X_TOTALSTRN", 192, 3, 0},
    {"X_INISTRN", 195, 3, 0},
    {"X_ELVE", 198, 1, 0},
};
