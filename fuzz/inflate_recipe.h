// Zlib streams made from a recipe, and their comparison with zlib's uncompress, for the
// differential inflate fuzz targets. Random bytes almost never make a dynamic header, so
// most inputs are a recipe for the stream builder instead: blocks of every type whose
// codes are complete and canonical, with now and then one anomaly of the kinds where
// inflaters part ways (declared counts zlib refuses, distance symbols 30 and 31,
// incomplete, over-subscribed and single codes, the unused code of a single code,
// repeats without a length or past the end, a missing end-of-block, wrong check values,
// truncation).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzrecipe {

// Recipe bytes; zeros once the input is used up, so every prefix is a whole recipe and
// zeros choose the plain, valid shape.
class TRecipe {
public:
    TRecipe(const uint8_t* data, size_t size) : Data_(data), Size_(size) {}
    uint8_t Byte() { return Pos_ < Size_ ? Data_[Pos_++] : 0; }
    uint32_t Word() { return static_cast<uint32_t>(Byte()) << 8 | Byte(); }
    // 0..n-1 (n > 0).
    uint32_t Below(uint32_t n) { return (n <= 256 ? Byte() : Word()) % n; }
    // True about once in n (never once the input is used up).
    bool OneIn(uint32_t n) { return Pos_ < Size_ && Below(n) == n - 1; }

private:
    const uint8_t* Data_;
    size_t Size_;
    size_t Pos_ = 0;
};

struct TRecipeStream {
    std::vector<uint8_t> Bytes;
    std::vector<uint8_t> Output;  // meaningful only when Valid
    bool Valid = false;           // zlib must inflate it to Output
    size_t CheckAt = 0;           // where the Adler-32 the builder wrote lies, if it did
    bool HasCheck = false;
};

enum class TRecipeShape {
    Any,              // one to four blocks of any type
    OneDynamicBlock,  // a single final block of dynamic codes, the shape compressors write most
};

TRecipeStream BuildFromRecipe(TRecipe& r, TRecipeShape shape);

using TInflate = bool (*)(uint8_t*, int32_t&, const uint8_t*, int32_t);

// The stream through `tested` and through zlib at every room that matters (none, tiny,
// the exact size either gives, one more and one less, half, one chosen by pick): both
// give the same verdict, the same size and the same bytes, and neither writes past the
// room. A stream the builder calls valid must be one zlib takes as it says; a stream
// refused for its check value is compared again with the check value of what each
// inflater wrote. Aborts on any difference.
void CompareWithZlib(TInflate tested, const TRecipeStream& s, uint8_t pick);

}  // namespace fuzzrecipe
