#include "shared/failure_reason.h"

#include <new>
#include <stdexcept>

QString out_of_memory_reason() { return QStringLiteral("There is not enough memory to finish the job."); }

bool out_of_memory(const std::exception& e) {
  return dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e);
}

QString failure_reason(const std::exception& e) {
  return out_of_memory(e) ? out_of_memory_reason() : QString::fromLocal8Bit(e.what());
}
