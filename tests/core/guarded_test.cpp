/*
 * Checks that Guarded lets one holder at a time reach its value, so four threads adding 20000 each
 * total 80000, and that only an exception escaping while a holder from lock() is alive poisons it,
 * after which lock() throws PoisonedLockError.
 */
#include "core/state/guarded.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace kitbench {
namespace {

TEST(Guarded, ExcludesConcurrentHolders) {
  Guarded<long> counter(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) ++*counter.lock();
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(*counter.lock(), 80000);
}

TEST(Guarded, OnlyAnExceptionThroughTheHolderPoisons) {
  Guarded<int> value(1);
  try {
    auto held = value.lock();
    try {
      throw std::runtime_error("handled inside");
    } catch (const std::runtime_error&) {
    }
  } catch (...) {
  }
  // The inner exception was caught before the holder's scope ended, so the value is unpoisoned and
  // unchanged.
  EXPECT_EQ(*value.lock(), 1);
  EXPECT_THROW(
      {
        auto held = value.lock();
        *held = 2;
        throw std::runtime_error("escapes");
      },
      std::runtime_error);
  EXPECT_THROW(value.lock(), PoisonedLockError);
}

}  // namespace
}  // namespace kitbench
