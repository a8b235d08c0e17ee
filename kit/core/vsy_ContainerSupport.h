#pragma once
// Small services the containers need from the kit's system and text services, kept here
// until those services are in the tree (then the containers call them and this file goes).
namespace vsy_containers {

// Next bucket count of the integer-keyed hash tables: n + n/2, plus 1 when even (at most
// INT_MAX).
int HashGrowSize(int n);
// Sorts keys ascending with their companions (the keys are distinct).
void SortIntWithInt(int n, int* keys, int* companions);
// Sorts texts ascending (bytes compared unsigned) with their companions (texts distinct).
void SortStringWithInt(int n, char** texts, int* companions);
// 0 when the texts are equal ignoring the case of a-z, 1 otherwise.
int StringCaseCmp(const char* a, const char* b);
// Into a buffer of n bytes, always terminated.
void StringCopyN(const char* text, char* buffer, int n);

} // namespace vsy_containers
