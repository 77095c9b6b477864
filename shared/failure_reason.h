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

// Within a handler: the exception being handled thrown on when memory ran out (see out_of_memory);
// otherwise nothing happens. For handlers that take a failure for damage and go on.
void rethrow_out_of_memory();

// How many times the allocator has found no memory for a request since counting began (the first
// call installs the count), and memory ran out where the caller was told by an exception that
// nothing rethrew (see note_memory_failure). A library may turn such a failure into something else
// (QPDF reads an object it had no memory for as null, and gives what it read of a stream before the
// failure as if it were all, with a warning): the count still tells that it happened. A job compares
// it from its start to its end.
unsigned long long memory_failures();

// Counts a failure to find memory told by an exception that goes no further (the C allocator, which
// Qt's containers and the other libraries ask, tells operator new's handler nothing).
void note_memory_failure();
