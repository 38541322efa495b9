#pragma once
// The sharpening filter of the Fourier method: three colour channels transformed
// with FFTW (single precision, complex 2-D), every frequency but the lowest ones
// amplified, and transformed back. Each operation returns 0, -1 (an array or plan is
// missing) or -4 (the run flag was found 0 inside its loop).

#include <fftw3.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

class EdfFourierFilter
{
public:
    explicit EdfFourierFilter(const std::atomic<int>* runFlag);
    ~EdfFourierFilter();
    EdfFourierFilter(const EdfFourierFilter&) = delete;
    EdfFourierFilter& operator=(const EdfFourierFilter&) = delete;

    // Stores the size and makes the plans and arrays (all zero).
    int CreatePlans(int width, int height);
    int BuildKernel();
    // Red, green and blue bytes of bottom-up 24-bit rows into the spatial arrays.
    int LoadRows(const std::uint8_t* rows, std::size_t stride);
    int LoadPlanes(const float* red, const float* green, const float* blue);
    int Forward();
    int ApplyKernel();
    int Backward();
    // The magnitudes, scaled back, into 24-bit rows.
    int StoreRows(std::uint8_t* rows, std::size_t stride);

    // The gain per frequency (row-major, width the fast direction).
    const float* Kernel() const { return m_kernel; }

    float cutoff = 0.65f;
    float rolloff = 1.0f;

private:
    bool Running() const { return !m_runFlag || m_runFlag->load() != 0; }
    bool Ready() const;
    int Transform(fftwf_plan plan, fftwf_complex* const* from, fftwf_complex* const* to);

    const std::atomic<int>* m_runFlag = nullptr;
    int m_width = 0;
    int m_height = 0;
    float* m_kernel = nullptr;
    fftwf_plan m_forward = nullptr;
    fftwf_plan m_backward = nullptr;
    fftwf_complex* m_spatial[3] = {};
    fftwf_complex* m_frequency[3] = {};
};
