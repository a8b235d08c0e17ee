#pragma once
// What the native library's tests share: a library with its interface object, files of a
// test's own folder, and raw reads of the files written.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/libraries/vdm_NatLib.h"
#include "kit/tests/KitTestSupport.h"

// A native library and its interface object, ended (and closed) with the holder.
struct NatLibHolder
{
    vdm_NatLib* lib;
    vdm_DataFun* df;
    NatLibHolder();
    ~NatLibHolder();
    NatLibHolder(const NatLibHolder&) = delete;
    NatLibHolder& operator=(const NatLibHolder&) = delete;
    // Both records were allocated.
    bool made() const;
    // Opens the file in the status; the interface's error code.
    int open(const std::string& path, int status);
    int close();
    // Defines a dataset and writes its values (null: none); the index, -1 on failure.
    int define(const char* name, std::int64_t length, int rows, int entities, int datatype,
               const void* values = nullptr);
    int addAttribute(int index, const char* name, int length, int type, const void* value);
    int count();
    vdm_Library* library();
};

std::string NatReadFile(const std::string& path);
void NatWriteFile(const std::string& path, const std::string& bytes);

template <typename T> T NatAt(const std::string& bytes, std::size_t at)
{
    T v{};
    if (at + sizeof(T) <= bytes.size())
        std::memcpy(&v, bytes.data() + at, sizeof(T));
    return v;
}
