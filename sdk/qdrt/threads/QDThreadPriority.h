// The mapping between the runtime's thread priority levels, 0 (lowest) to 6 (highest), and a
// scheduling policy's priorities from min to max (min < max). Pure functions.
#pragma once

#include <cstdint>

// The highest level.
constexpr uint32_t kQDThreadPriorityMaxLevel = 6;

// min + ((max - min) * level + 3) / 6: 0 gives min, 6 gives max, levels between round to nearest.
int32_t qdThreadPriorityOfLevel(int32_t min, int32_t max, uint32_t level);
// ((max - min) / 2 + (priority - min) * 6) / (max - min): the level nearest to priority, which
// lies outside 0..6 for a priority outside min..max.
int64_t qdThreadLevelOfPriority(int32_t min, int32_t max, int32_t priority);
