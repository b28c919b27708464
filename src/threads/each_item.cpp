#include "threads/each_item.h"

#include <algorithm>

#include "threads/work_team.h"

namespace threads {

void ForEachItem(std::int32_t count, int threads, const std::function<void(std::int32_t)>& item) {
  if (count <= 0) return;
  // Items are large and few: one claimed at a time, so that the last ones do
  // not wait behind a thread that took several.
  WorkTeam team(std::min(std::max(1, threads), static_cast<int>(count)) - 1, 1);
  team.Run(
      0, count - 1,
      [&item](std::int32_t k) {
        item(k);
        return true;
      },
      [] {});
}

}  // namespace threads
