#pragma once
#include "connection/CostSegment.h"

// Where the controller writes a closed segment of a connection: the cost log
// of the installation folder. The cost log implements it.
class CCostLogSink
{
  public:
    virtual ~CCostLogSink() = default;
    virtual void WriteSegment(const CCostSegment& segment) = 0;
};
