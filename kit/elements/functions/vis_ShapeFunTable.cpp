// Node tables of the serendipity families: natural coordinates and the kind of each node
// (0 a corner, else 1 + the direction of the edge the node lies on).
#include "kit/elements/functions/vis_ShapeFunTable.h"

namespace {
const double kThird = 1.0 / 3.0;
// The single-precision cubic hexahedron keeps 0.333333 rounded to float.
const float kThirdF = 0.333333f;
} // namespace

const double vis_Quad8Nodes[8][3] = {
    {-1, -1, 0},
    {1, -1, 0},
    {1, 1, 0},
    {-1, 1, 0},
    {0, -1, 1},
    {1, 0, 2},
    {0, 1, 1},
    {-1, 0, 2},
};

const double vis_Quad12Nodes[12][3] = {
    {-1, -1, 0},
    {1, -1, 0},
    {1, 1, 0},
    {-1, 1, 0},
    {-kThird, -1, 1},
    {kThird, -1, 1},
    {1, -kThird, 2},
    {1, kThird, 2},
    {kThird, 1, 1},
    {-kThird, 1, 1},
    {-1, kThird, 2},
    {-1, -kThird, 2},
};

const double vis_Hex20Nodes[20][4] = {
    {-1, -1, -1, 0},
    {1, -1, -1, 0},
    {1, 1, -1, 0},
    {-1, 1, -1, 0},
    {-1, -1, 1, 0},
    {1, -1, 1, 0},
    {1, 1, 1, 0},
    {-1, 1, 1, 0},
    {0, -1, -1, 1},
    {1, 0, -1, 2},
    {0, 1, -1, 1},
    {-1, 0, -1, 2},
    {0, -1, 1, 1},
    {1, 0, 1, 2},
    {0, 1, 1, 1},
    {-1, 0, 1, 2},
    {-1, -1, 0, 3},
    {1, -1, 0, 3},
    {1, 1, 0, 3},
    {-1, 1, 0, 3},
};

const double vis_Hex32Nodesdv[32][4] = {
    {-1, -1, -1, 0},
    {1, -1, -1, 0},
    {1, 1, -1, 0},
    {-1, 1, -1, 0},
    {-1, -1, 1, 0},
    {1, -1, 1, 0},
    {1, 1, 1, 0},
    {-1, 1, 1, 0},
    {-kThird, -1, -1, 1},
    {kThird, -1, -1, 1},
    {1, -kThird, -1, 2},
    {1, kThird, -1, 2},
    {kThird, 1, -1, 1},
    {-kThird, 1, -1, 1},
    {-1, kThird, -1, 2},
    {-1, -kThird, -1, 2},
    {-kThird, -1, 1, 1},
    {kThird, -1, 1, 1},
    {1, -kThird, 1, 2},
    {1, kThird, 1, 2},
    {kThird, 1, 1, 1},
    {-kThird, 1, 1, 1},
    {-1, kThird, 1, 2},
    {-1, -kThird, 1, 2},
    {-1, -1, -kThird, 3},
    {-1, -1, kThird, 3},
    {1, -1, -kThird, 3},
    {1, -1, kThird, 3},
    {1, 1, -kThird, 3},
    {1, 1, kThird, 3},
    {-1, 1, -kThird, 3},
    {-1, 1, kThird, 3},
};

const float vis_Hex32Nodesfv[32][4] = {
    {-1, -1, -1, 0},
    {1, -1, -1, 0},
    {1, 1, -1, 0},
    {-1, 1, -1, 0},
    {-1, -1, 1, 0},
    {1, -1, 1, 0},
    {1, 1, 1, 0},
    {-1, 1, 1, 0},
    {-kThirdF, -1, -1, 1},
    {kThirdF, -1, -1, 1},
    {1, -kThirdF, -1, 2},
    {1, kThirdF, -1, 2},
    {kThirdF, 1, -1, 1},
    {-kThirdF, 1, -1, 1},
    {-1, kThirdF, -1, 2},
    {-1, -kThirdF, -1, 2},
    {-kThirdF, -1, 1, 1},
    {kThirdF, -1, 1, 1},
    {1, -kThirdF, 1, 2},
    {1, kThirdF, 1, 2},
    {kThirdF, 1, 1, 1},
    {-kThirdF, 1, 1, 1},
    {-1, kThirdF, 1, 2},
    {-1, -kThirdF, 1, 2},
    {-1, -1, -kThirdF, 3},
    {-1, -1, kThirdF, 3},
    {1, -1, -kThirdF, 3},
    {1, -1, kThirdF, 3},
    {1, 1, -kThirdF, 3},
    {1, 1, kThirdF, 3},
    {-1, 1, -kThirdF, 3},
    {-1, 1, kThirdF, 3},
};

// Where each node of the layers lands: the 12-node quadrilateral at t = -1, the corners
// of the linear quadrilateral at t = -1/3 and at t = 1/3, and the apex.
const int vis_Pyr21Map[21] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 17, 19, 14, 16, 18, 20, 4};
