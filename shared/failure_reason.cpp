#include "shared/failure_reason.h"

#include <atomic>
#include <new>
#include <stdexcept>

namespace {

std::atomic<unsigned long long> failures{0};
std::new_handler before_counting = nullptr;

// Called by operator new when it finds no memory: counted, then as the handler before would have it
// (by default the request fails with std::bad_alloc).
void count_failure() {
  failures.fetch_add(1, std::memory_order_relaxed);
  if (before_counting) before_counting();
  else throw std::bad_alloc();
}

}  // namespace

QString out_of_memory_reason() { return QStringLiteral("There is not enough memory to finish the job."); }

bool out_of_memory(const std::exception& e) {
  return dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e);
}

QString failure_reason(const std::exception& e) {
  return out_of_memory(e) ? out_of_memory_reason() : QString::fromLocal8Bit(e.what());
}

void rethrow_out_of_memory() {
  try {
    throw;
  } catch (const std::exception& e) {
    if (out_of_memory(e)) throw;
  } catch (...) {
  }
}

void note_memory_failure() { failures.fetch_add(1, std::memory_order_relaxed); }

unsigned long long memory_failures() {
  static const bool counting = [] {
    before_counting = std::set_new_handler(count_failure);
    if (before_counting == count_failure) before_counting = nullptr;
    return true;
  }();
  (void)counting;
  return failures.load(std::memory_order_relaxed);
}
