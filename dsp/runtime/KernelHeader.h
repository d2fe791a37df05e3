#pragma once
#include <cstdint>

// Kind of a kernel parameter record.
enum KernelParamType : int32_t
{
    kernelParamNumber = 0,
    kernelParamDataBuffer = 1
};

// One record of a kernel's parameter table; the index of a parameter is the position of its
// name in byte-wise ascending order of all the kernel's names.
struct KernelParamInfo
{
    double defaultValue = 0.0;      // value right after reset (0 for data buffers)
    void* defaultRef = nullptr;
    bool hasInputMinMax = false;
    bool hasMinMax = false;         // true for numbers
    double inputMin = 0.0;
    double inputMax = 1.0;
    double outputMin = 0.0;         // setParameter's clamp range for numbers
    double outputMax = 1.0;
    const char* name = "";
    const char* units = "";
    int32_t type = kernelParamNumber;
    double exponent = 0.0;
};

// The head of every kernel state: how the kernel was created and how it describes itself.
struct KernelHeader
{
    double sampleRate = 0.0;
    int32_t vectorSize = 0;
    int32_t numInputs = 0;
    int32_t numOutputs = 0;
    const char* const* inputNames = nullptr;
    const char* const* outputNames = nullptr;
    int32_t numParams = 0;
    KernelParamInfo* params = nullptr;   // owned by the kernel state
};
