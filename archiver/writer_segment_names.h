// Segment file names as readers derive them from the archive's name.
#pragma once

#include <cstdint>
#include <string>

// The name of segment number of the archive archiveName: the container's own rule, so
// that readers find every segment the writer makes.
std::string WriterSegmentName(const std::string& archiveName, uint16_t number);
