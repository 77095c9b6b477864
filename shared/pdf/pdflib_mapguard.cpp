// Inputs are read where they lie in memory (mapped). Should another program shorten a file while
// a job reads it, a read past its new end would stop the whole program with SIGBUS. Such a read is
// answered with zeros instead (an anonymous page put over the lost one) and the mapping is marked,
// so the file reads as damaged and the job refuses its output rather than write what it cannot
// have read.
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_mapguard.h"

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

// Slots in blocks chained one after another: the handler may run at any moment and takes no lock,
// so blocks are only ever added (outside the handler, published whole) and never freed. A job may
// combine any number of files: a further block is added when every slot is taken.
constexpr int kSlots = 256;
struct Block {
  Watched entries[kSlots];
  std::atomic<Block*> next{nullptr};
};
Block g_first;
std::mutex g_slots_mutex;  // between threads that watch and unwatch, never in the handler
std::uintptr_t g_page = 4096;
struct sigaction g_previous;

void on_bus(int sig, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (Block* b = &g_first; b; b = b->next.load(std::memory_order_acquire)) {
    for (Watched& w : b->entries) {
      const std::uintptr_t begin = w.begin.load(std::memory_order_acquire);
      if (begin == 0 || at < begin || at >= w.end.load(std::memory_order_acquire)) continue;
      void* page = reinterpret_cast<void*>(at & ~(g_page - 1));
      if (mmap(page, g_page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
        w.cut.store(true, std::memory_order_release);
        return;  // the read is done again, and gives zeros
      }
      b = nullptr;
      break;
    }
    if (!b) break;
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

const std::atomic<bool>* watch_mapping(const void* at, size_t size) {
  if (!at || size == 0) return nullptr;
  install_once();
  std::lock_guard<std::mutex> lock(g_slots_mutex);
  Block* last = &g_first;
  for (Block* b = &g_first; b; b = b->next.load()) {
    last = b;
    for (Watched& w : b->entries) {
      if (w.begin.load() != 0) continue;
      w.cut.store(false);
      w.end.store(reinterpret_cast<std::uintptr_t>(at) + size, std::memory_order_release);
      w.begin.store(reinterpret_cast<std::uintptr_t>(at), std::memory_order_release);
      return &w.cut;
    }
  }
  // Every slot taken: a further block, filled before the handler can see it.
  auto* block = new Block;
  block->entries[0].end.store(reinterpret_cast<std::uintptr_t>(at) + size, std::memory_order_relaxed);
  block->entries[0].begin.store(reinterpret_cast<std::uintptr_t>(at), std::memory_order_relaxed);
  last->next.store(block, std::memory_order_release);
  return &block->entries[0].cut;
}

void unwatch_mapping(const void* at) {
  if (!at) return;
  std::lock_guard<std::mutex> lock(g_slots_mutex);
  for (Block* b = &g_first; b; b = b->next.load())
    for (Watched& w : b->entries)
      if (w.begin.load() == reinterpret_cast<std::uintptr_t>(at)) {
        w.begin.store(0, std::memory_order_release);
        w.end.store(0, std::memory_order_release);
        w.cut.store(false);
      }
}

}  // namespace pdfimpl
