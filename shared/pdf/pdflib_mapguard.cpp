// Inputs are read where they lie in memory (mapped). Should another program shorten a file while
// a job reads it, a read past its new end would stop the whole program with SIGBUS. Such a read is
// answered with zeros instead (an anonymous page put over the lost one) and the mapping is marked,
// so the file reads as damaged and the job refuses its output rather than write what it cannot
// have read.
#include "shared/pdf/pdflib_impl.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

namespace pdfimpl {
namespace {

struct Watched {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<bool> cut{false};
};

// Fixed slots: the handler may run at any moment and takes no lock. A job has a few inputs open;
// a file beyond the slots is read unwatched, as before.
constexpr int kSlots = 256;
Watched g_watched[kSlots];
std::mutex g_slots_mutex;  // between threads that watch and unwatch, never in the handler
std::uintptr_t g_page = 4096;
struct sigaction g_previous;

void on_bus(int sig, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (Watched& w : g_watched) {
    const std::uintptr_t b = w.begin.load(std::memory_order_acquire);
    if (b == 0 || at < b || at >= w.end.load(std::memory_order_acquire)) continue;
    void* page = reinterpret_cast<void*>(at & ~(g_page - 1));
    if (mmap(page, g_page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
      w.cut.store(true, std::memory_order_release);
      return;  // the read is done again, and gives zeros
    }
    break;
  }
  // Not a mapping of ours: what would have happened without this handler.
  if ((g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_sigaction) {
    g_previous.sa_sigaction(sig, info, context);
    return;
  }
  if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
    g_previous.sa_handler(sig);
    return;
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

void install_once() {
  static const bool installed = [] {
    g_page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction sa = {};
    sa.sa_sigaction = on_bus;
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    return sigaction(SIGBUS, &sa, &g_previous) == 0;
  }();
  (void)installed;
}

}  // namespace

void watch_mapping(const void* at, size_t size) {
  if (!at || size == 0) return;
  install_once();
  std::lock_guard<std::mutex> lock(g_slots_mutex);
  for (Watched& w : g_watched) {
    if (w.begin.load() != 0) continue;
    w.cut.store(false);
    w.end.store(reinterpret_cast<std::uintptr_t>(at) + size, std::memory_order_release);
    w.begin.store(reinterpret_cast<std::uintptr_t>(at), std::memory_order_release);
    return;
  }
}

void unwatch_mapping(const void* at) {
  if (!at) return;
  std::lock_guard<std::mutex> lock(g_slots_mutex);
  for (Watched& w : g_watched)
    if (w.begin.load() == reinterpret_cast<std::uintptr_t>(at)) {
      w.begin.store(0, std::memory_order_release);
      w.end.store(0, std::memory_order_release);
      w.cut.store(false);
    }
}

bool mapping_cut(const void* at) {
  if (!at) return false;
  for (const Watched& w : g_watched)
    if (w.begin.load(std::memory_order_acquire) == reinterpret_cast<std::uintptr_t>(at))
      return w.cut.load(std::memory_order_acquire);
  return false;
}

}  // namespace pdfimpl
