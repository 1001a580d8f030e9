// The inflater the extractor uses (libdeflate where it may, else our own, else zlib)
// against zlib's uncompress, which decides what a reader accepts: for every stream and
// every room, both give the same verdict, the same size and the same bytes, and neither
// writes past the room. The first input byte chooses raw bytes or a recipe
// (inflate_recipe.h).
#include <cstddef>
#include <cstdint>

#include "archiver/inflate_backend.h"
#include "inflate_recipe.h"

using namespace fuzzrecipe;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    TRecipe r(data + 1, size - 1);
    TRecipeStream s;
    if ((data[0] & 7) == 7)
        s.Bytes.assign(data + 1, data + size);
    else
        s = BuildFromRecipe(r, TRecipeShape::Any);
    CompareWithZlib(InflateBlockStream, s, static_cast<uint8_t>((data[0] >> 3) | (size << 5)));
    return 0;
}
