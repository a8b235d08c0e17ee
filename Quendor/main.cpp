// Placeholder entry until the converter's start-up lands.
#include <cstdio>

int main()
{
    std::printf("Quendor - CAE files to Qelm converter - Version 1.0.0\n");
    return 0;
}
