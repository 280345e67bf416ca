// The critical values of the monitors' one-sided paired t-test at 99% confidence: entry k (1 to 60)
// is minus the 99% quantile of Student's t distribution with k degrees of freedom, to four decimals;
// entry 0 is -1.0e38, so that one sample never passes the test. Fixed numbers: the library never
// computes quantiles.
#pragma once

#include <array>
#include <cstddef>

namespace comm::io::ffo {

class FFOCriticalValues {
public:
    // The highest degrees of freedom in the table.
    static constexpr size_t kMaxDegrees = 60;

    // The value for degrees of freedom, which must be at most kMaxDegrees.
    static float at(size_t degrees) { return kTable[degrees]; }

private:
    static constexpr std::array<float, kMaxDegrees + 1> kTable = {
        -1.0e38f, -31.82f,  -6.9646f, -4.5407f, -3.7469f, -3.3649f, -3.1427f, -2.9980f, -2.8965f,
        -2.8214f, -2.7638f, -2.7181f, -2.6810f, -2.6503f, -2.6245f, -2.6025f, -2.5835f, -2.5669f,
        -2.5524f, -2.5395f, -2.5280f, -2.5176f, -2.5083f, -2.4999f, -2.4922f, -2.4851f, -2.4786f,
        -2.4727f, -2.4671f, -2.4620f, -2.4573f, -2.4528f, -2.4487f, -2.4448f, -2.4411f, -2.4377f,
        -2.4345f, -2.4314f, -2.4286f, -2.4258f, -2.4233f, -2.4208f, -2.4185f, -2.4163f, -2.4141f,
        -2.4121f, -2.4102f, -2.4083f, -2.4066f, -2.4049f, -2.4033f, -2.4017f, -2.4002f, -2.3988f,
        -2.3974f, -2.3961f, -2.3948f, -2.3936f, -2.3924f, -2.3912f, -2.3901f,
    };
};

}  // namespace comm::io::ffo
