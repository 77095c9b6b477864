// What the user is told of a job that failed on an exception. The allocator's and the standard
// library's words ("std::bad_alloc", "vector::_M_default_append") say only that the job needed more
// memory than it was given: that is what the user reads instead. Other texts pass as they are (the
// program's own reasons travel in exceptions too).
#pragma once

#include <QString>
#include <exception>

// The reason given for a job that ran out of memory.
QString out_of_memory_reason();

// True for the exceptions of memory running out: std::bad_alloc (and its kin) and std::length_error
// (a container asked to hold more than it can).
bool out_of_memory(const std::exception& e);

// The plain reason for e: out_of_memory_reason() when memory ran out, else its own text.
QString failure_reason(const std::exception& e);

// How many times the allocator has found no memory for a request since counting began (the first
// call installs the count). A library may turn such a failure into something else (QPDF reads an
// object it had no memory for as null, with a warning): the count still tells that it happened.
unsigned long long memory_failures();
