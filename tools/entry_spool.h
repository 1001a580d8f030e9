// The entries a listing prints once the walk is over (the name column is as wide as
// the longest name). They are kept as archive records: in memory while they are few,
// then in an unnamed temporary file, so that listing an archive of a million entries
// needs no more memory than listing one of a thousand.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "archiver/format.h"

class TEntrySpool {
public:
    TEntrySpool();
    ~TEntrySpool();
    TEntrySpool(const TEntrySpool&) = delete;
    TEntrySpool& operator=(const TEntrySpool&) = delete;

    void Add(const TFileEntry& entry);
    size_t Count() const { return count_; }
    // The entries in the order they were added.
    void ForEach(const std::function<void(const TFileEntry&)>& visit);

    // Records kept in memory before they go to the temporary file.
    static constexpr int64_t kMemoryBytes = 1024 * 1024;

private:
    std::unique_ptr<TStream> records_;
    bool inFile_ = false;
    bool fileTried_ = false;
    size_t count_ = 0;
};
