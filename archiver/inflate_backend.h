// Inflating one block's zlib stream (RFC 1950). zlib's one-shot uncompress decides
// what a reader takes; the blocks are inflated by the same rules, faster
// (strict_inflate.h), and the native build hands streams of one block with
// complete codes, on which it cannot differ from zlib, to libdeflate, faster still.
#pragma once

#include <cstdint>

// Inflates the stream of srcSize bytes at src into the destSize bytes of room at dest.
// True, with destSize set to the bytes produced, exactly when zlib's uncompress with
// that room succeeds; bytes after the stream's end are ignored, as uncompress does.
bool InflateBlockStream(uint8_t* dest, int32_t& destSize, const uint8_t* src, int32_t srcSize);

// zlib's uncompress alone, under the same contract: the reference the fast path answers to.
bool InflateBlockStreamWithZlib(uint8_t* dest, int32_t& destSize, const uint8_t* src, int32_t srcSize);
