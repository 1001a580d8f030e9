// SHA-256 (FIPS 180-4): the digests a release stamps into the wizard and the wizard
// checks what it installs against.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class TSha256 {
public:
    using TDigest = std::array<uint8_t, 32>;

    TSha256();
    void Update(const void* data, size_t size);
    // The digest of everything given; the object is spent afterwards.
    TDigest Finish();

    static TDigest Of(const void* data, size_t size);
    // Lower-case hexadecimal, as sha256sum prints it.
    static std::string Hex(const TDigest& digest);

private:
    void Block(const uint8_t* block);

    std::array<uint32_t, 8> state_;
    uint8_t buffer_[64];
    size_t buffered_ = 0;
    uint64_t length_ = 0;
};
