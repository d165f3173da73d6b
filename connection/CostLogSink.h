#pragma once
#include "connection/CostSegment.h"

// Where the controller writes a closed segment of a connection: the cost log
// of the installation folder. The cost log implements it.
class CCostLogSink
{
  public:
    virtual ~CCostLogSink() = default;
    // False when the record could not be written (the user was told).
    virtual bool WriteSegment(const CCostSegment& segment) = 0;
    // Whether the end of the log holds the record of that segment as
    // WriteSegment writes it: the start-up check asks it for the records
    // that a killed run may or may not have written.
    virtual bool HasSegment(const CCostSegment& segment) = 0;
};
