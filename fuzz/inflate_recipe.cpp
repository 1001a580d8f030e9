#include "inflate_recipe.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "archiver/inflate_backend.h"
#include "support/deflate_builder.h"

namespace fuzzrecipe {

using fixtures::TDeflateBuilder;

namespace {


constexpr size_t kOutputBudget = 200000;  // keeps one run fast
constexpr size_t kGuard = 32;
constexpr uint8_t kGuardByte = 0xA5;

struct TItem {
    int Length = 0;  // 0: a literal
    int Distance = 0;
    uint8_t Byte = 0;
};

// What a fixed or dynamic block holds: literals, matches that reach back into the
// output, and now and then a run of long matches that makes the output large.
std::vector<TItem> PlanItems(TRecipe& r, size_t& outSize) {
    std::vector<TItem> items;
    const uint32_t count = r.Below(24);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t kind = r.Byte();
        const size_t reach = std::min<size_t>(outSize, 32768);
        if (kind < 128 || reach == 0 || outSize + 258 > kOutputBudget) {
            items.push_back({0, 0, r.Byte()});
            ++outSize;
        } else if (kind < 248) {
            const int length = 3 + static_cast<int>(r.Below(256));
            const size_t near = std::min<size_t>(reach, 16);
            const int distance = 1 + static_cast<int>(r.Below(static_cast<uint32_t>(r.Byte() & 1 ? near : reach)));
            items.push_back({length, distance, 0});
            outSize += static_cast<size_t>(length);
        } else {
            const int distance = 1 + static_cast<int>(r.Below(static_cast<uint32_t>(reach)));
            for (uint32_t n = 1 + r.Below(160); n > 0 && outSize + 258 <= kOutputBudget; --n) {
                items.push_back({258, distance, 0});
                outSize += 258;
            }
        }
    }
    return items;
}

// The codes' lengths' weights for the items, the end-of-block included.
void Weigh(const std::vector<TItem>& items, std::vector<uint32_t>& lit, std::vector<uint32_t>& dist) {
    lit[256] += 1;
    for (const auto& item : items) {
        if (item.Length == 0) {
            lit[item.Byte] += 1;
        } else {
            lit[fixtures::LengthSymbol(item.Length).Symbol] += 1;
            dist[fixtures::DistanceSymbol(item.Distance).Symbol] += 1;
        }
    }
}

void Trim(std::vector<uint8_t>& lengths, size_t least) {
    while (lengths.size() > least && lengths.back() == 0) lengths.pop_back();
}

// A match whose length code is written as usual and whose distance is given as raw bits.
void MatchWithRawDistance(TDeflateBuilder& b, int length, uint32_t code, int codeBits, uint32_t extra,
                          int extraBits) {
    const auto l = fixtures::LengthSymbol(length);
    b.LitLen(l.Symbol).Bits(l.Extra, l.ExtraBits).Code(code, codeBits).Bits(extra, extraBits);
}

enum class EBlockAnomaly {
    None,
    FixedLongSymbol,        // literal/length 286 or 287 in a fixed block
    FixedFarDistance,       // distance 30 or 31 in a fixed block
    TooFarBack,             // a distance past the start of the output
    LitLenCount,            // 287 or 288 declared
    DistCount,              // 31 or 32 declared
    IncompleteLitLen,
    OversubscribedLitLen,
    BadDistCode,            // incomplete or over-subscribed distance code
    SingleDist,             // one distance code of length 1, maybe its unused twin
    SingleLitLen,           // one literal/length code of length 1, maybe its unused twin
    EmptyDist,              // no distance code, maybe a match all the same
    MissingEnd,             // no code for end-of-block
    RepeatFirst,            // the lengths start with a repeat of nothing
    RepeatOverrun,          // a repeat past the declared lengths
    LengthCodeLengths,      // one length of the code-length code changed
    LengthCodeCount,        // fewer or more code-length lengths declared
    ShortLengths,           // the last code-length symbol left out
    Count
};

// One fixed or dynamic block. Returns false when its anomaly leaves the stream's
// meaning to the inflaters.
bool CompressedBlock(TRecipe& r, TDeflateBuilder& b, bool final, bool dynamic, size_t& outSize) {
    auto anomaly = EBlockAnomaly::None;
    if (r.OneIn(3)) anomaly = static_cast<EBlockAnomaly>(1 + r.Below(static_cast<uint32_t>(EBlockAnomaly::Count) - 1));
    const bool fixedAnomaly = anomaly == EBlockAnomaly::FixedLongSymbol || anomaly == EBlockAnomaly::FixedFarDistance;
    if (!dynamic && !fixedAnomaly && anomaly != EBlockAnomaly::TooFarBack) anomaly = EBlockAnomaly::None;
    if (dynamic && fixedAnomaly) anomaly = EBlockAnomaly::None;

    std::vector<TItem> items = PlanItems(r, outSize);
    if (anomaly == EBlockAnomaly::SingleDist || anomaly == EBlockAnomaly::EmptyDist) {
        // Every match at one distance, so that one distance symbol serves them all.
        int distance = 0;
        for (auto& item : items) {
            if (item.Length == 0) continue;
            if (distance == 0) distance = item.Distance;
            item.Distance = distance;
        }
        if (anomaly == EBlockAnomaly::EmptyDist)
            std::erase_if(items, [](const TItem& item) { return item.Length != 0; });
    }
    if (anomaly == EBlockAnomaly::SingleLitLen) items.clear();
    const size_t at = r.Below(static_cast<uint32_t>(items.size()) + 1);  // where a stray symbol goes
    const uint8_t choice = r.Byte();
    bool meaningful = anomaly == EBlockAnomaly::None;

    if (!dynamic) {
        b.FixedBlock(final);
        for (size_t i = 0; i <= items.size(); ++i) {
            if (i == at && anomaly == EBlockAnomaly::FixedLongSymbol) {
                b.LitLen(286 + (choice & 1));
                if (choice & 2) b.Dist(r.Below(30));
            }
            if (i == at && anomaly == EBlockAnomaly::FixedFarDistance) {
                const auto l = fixtures::LengthSymbol(3 + static_cast<int>(r.Below(256)));
                b.LitLen(l.Symbol).Bits(l.Extra, l.ExtraBits).Dist(30 + (choice & 1)).Bits(r.Word(), 13);
            }
            if (i == at && anomaly == EBlockAnomaly::TooFarBack) {
                const size_t distance = b.Output().size() + 1 + (choice & 7);
                if (distance <= 32768) b.Match(3 + (choice >> 3), static_cast<int>(distance));
            }
            if (i == items.size()) break;
            if (items[i].Length == 0)
                b.Literal(items[i].Byte);
            else
                b.Match(items[i].Length, items[i].Distance);
        }
        b.EndOfBlock();
        outSize = b.Output().size();
        return meaningful;
    }

    std::vector<uint32_t> litWeights(288, 0), distWeights(32, 0);
    Weigh(items, litWeights, distWeights);
    // A few symbols the block never uses, so that codes are not only what is needed.
    for (uint32_t extra = r.Below(4); extra > 0; --extra) litWeights[r.Below(286)] += 1;
    for (uint32_t extra = r.Below(3); extra > 0; --extra) distWeights[r.Below(30)] += 1;
    if (anomaly == EBlockAnomaly::LitLenCount && (choice & 1)) litWeights[286 + ((choice >> 1) & 1)] += 1;
    if (anomaly == EBlockAnomaly::DistCount && (choice & 1)) distWeights[30 + ((choice >> 1) & 1)] += 1;
    if (anomaly == EBlockAnomaly::MissingEnd) litWeights[256] = 0;
    if (anomaly == EBlockAnomaly::EmptyDist) std::fill(distWeights.begin(), distWeights.end(), 0);
    // The stray match of these anomalies needs a code for its length.
    if (anomaly == EBlockAnomaly::EmptyDist || anomaly == EBlockAnomaly::SingleDist) litWeights[257] += 1;
    if (anomaly == EBlockAnomaly::SingleLitLen) {
        std::fill(litWeights.begin(), litWeights.end(), 0);
        litWeights[(choice & 1) ? 256 : r.Below(286)] = 1;
    }
    if (anomaly == EBlockAnomaly::SingleDist) {
        std::vector<uint32_t> only(32, 0);
        for (size_t s = 0; s < 30; ++s)
            if (distWeights[s]) {
                only[s] = 1;
                break;
            }
        if (std::all_of(only.begin(), only.end(), [](uint32_t w) { return w == 0; })) only[r.Below(30)] = 1;
        distWeights = only;
    }
    std::vector<uint8_t> lit = fixtures::CodeLengthsFor(litWeights, 15);
    std::vector<uint8_t> dist = fixtures::CodeLengthsFor(distWeights, 15);
    // Declared counts: what a careful encoder writes, or more with zero lengths.
    Trim(lit, 257);
    Trim(dist, 1);
    if (r.OneIn(4)) lit.resize(std::max<size_t>(lit.size(), 257 + r.Below(30)), 0);
    if (r.OneIn(4)) dist.resize(std::max<size_t>(dist.size(), 1 + r.Below(30)), 0);
    if (anomaly == EBlockAnomaly::LitLenCount) lit.resize(std::max<size_t>(lit.size(), 287 + ((choice >> 2) & 1)), 0);
    if (anomaly == EBlockAnomaly::DistCount) dist.resize(std::max<size_t>(dist.size(), 31 + ((choice >> 2) & 1)), 0);

    auto reshape = [&](std::vector<uint8_t>& lengths, const std::vector<uint32_t>& weights, bool oversubscribe) {
        // Lengthening a used code, or dropping an unused one, leaves the code incomplete;
        // shortening one over-subscribes it.
        std::vector<size_t> coded;
        for (size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s]) coded.push_back(s);
        if (coded.empty()) return;
        const size_t s = coded[r.Below(static_cast<uint32_t>(coded.size()))];
        if (oversubscribe) {
            if (lengths[s] > 1) --lengths[s];
            else if (coded.size() > 1) lengths[coded[0] == s ? coded[1] : coded[0]] = 1;
            else lengths[s == 0 ? 1 : 0] = 1, lengths.push_back(1);
        } else if (weights[s] == 0 && (choice & 4)) {
            lengths[s] = 0;
        } else if (lengths[s] < 15) {
            ++lengths[s];
        }
    };
    if (anomaly == EBlockAnomaly::IncompleteLitLen) reshape(lit, litWeights, false);
    if (anomaly == EBlockAnomaly::OversubscribedLitLen) reshape(lit, litWeights, true);
    if (anomaly == EBlockAnomaly::BadDistCode) reshape(dist, distWeights, choice & 8);
    if (lit.size() > 288) lit.resize(288);  // an over-subscribing twin past the end
    if (dist.size() > 32) dist.resize(32);

    // An overrun needs the lengths to end in zeros, which a run can carry too far.
    if (anomaly == EBlockAnomaly::RepeatOverrun && dist.size() < 30) dist.push_back(0);
    fixtures::TDynamicHeader header = fixtures::HeaderFor(lit, dist);
    switch (anomaly) {
    case EBlockAnomaly::RepeatFirst:
        header.Ops.insert(header.Ops.begin(), {16, static_cast<uint8_t>(choice & 3)});
        break;
    case EBlockAnomaly::RepeatOverrun: {
        // The last run of zeros goes on past the declared lengths.
        const fixtures::TLengthOp last = header.Ops.back();
        const int covered = last.Symbol < 16 ? 1 : last.Symbol == 18 ? 11 + last.Extra : 3 + last.Extra;
        if (last.Symbol != 0 && last.Symbol != 17 && last.Symbol != 18) break;
        const int wanted = std::max(3, covered + 1 + static_cast<int>(r.Below(choice & 1 ? 8 : 138)));
        header.Ops.back() = wanted <= 10 ? fixtures::TLengthOp{17, static_cast<uint8_t>(wanted - 3)}
                                         : fixtures::TLengthOp{18, static_cast<uint8_t>(std::min(wanted, 138) - 11)};
        break;
    }
    case EBlockAnomaly::ShortLengths:
        header.Ops.pop_back();
        break;
    case EBlockAnomaly::LengthCodeCount:
        header.LengthCodeCount = 4 + static_cast<int>(r.Below(16));
        break;
    case EBlockAnomaly::LengthCodeLengths:
        header.LengthCodeLengths[r.Below(19)] = static_cast<uint8_t>(choice & 7);
        header.LengthCodeCount = 19;
        break;
    default:
        break;
    }
    if (anomaly == EBlockAnomaly::RepeatFirst || anomaly == EBlockAnomaly::RepeatOverrun ||
        anomaly == EBlockAnomaly::LengthCodeLengths) {
        // A repeat needs a code of its own; the lengths of the code-length code are made
        // again for what the ops now use, unless that is the anomaly itself.
        std::vector<uint32_t> w(19, 0);
        for (const auto& op : header.Ops) ++w[op.Symbol];
        if (anomaly != EBlockAnomaly::LengthCodeLengths) {
            const auto cl = fixtures::CodeLengthsFor(w, 7);
            std::copy(cl.begin(), cl.end(), header.LengthCodeLengths.begin());
            if (std::count_if(cl.begin(), cl.end(), [](uint8_t l) { return l; }) == 1)
                header.LengthCodeLengths[cl[0] ? 1 : 0] = 1;
        }
        for (size_t s = 0; s < 19; ++s)
            if (w[s] && header.LengthCodeLengths[s] == 0) header.LengthCodeLengths[s] = 7;
    }
    // The builder writes what the header says; symbols use the codes of lit and dist.
    b.DynamicBlock(final, header, lit, dist);

    auto hasCode = [](const std::vector<uint8_t>& lengths, int s) {
        return s >= 0 && static_cast<size_t>(s) < lengths.size() && lengths[s] != 0;
    };
    for (size_t i = 0; i <= items.size(); ++i) {
        if (i == at) {
            if (anomaly == EBlockAnomaly::SingleLitLen && (choice & 2)) b.Code(1, 1);  // the unused twin
            if (anomaly == EBlockAnomaly::SingleDist && (choice & 2) && hasCode(lit, 257))
                MatchWithRawDistance(b, 3, 1, 1, r.Word(), static_cast<int>(r.Below(14)));
            if (anomaly == EBlockAnomaly::EmptyDist && (choice & 2) && hasCode(lit, 257))
                MatchWithRawDistance(b, 3, r.Byte(), static_cast<int>(r.Below(16)), r.Word(), static_cast<int>(r.Below(14)));
            if (anomaly == EBlockAnomaly::DistCount && (choice & 1) && hasCode(lit, 257)) {
                const int s = 30 + ((choice >> 1) & 1);
                if (hasCode(dist, s)) b.LitLen(257).Dist(s).Bits(r.Word(), 13);
            }
        }
        if (i == items.size()) break;
        const TItem& item = items[i];
        if (item.Length == 0) {
            if (hasCode(lit, item.Byte)) b.Literal(item.Byte);
            else b.Code(r.Byte(), static_cast<int>(r.Below(16)));
            continue;
        }
        const auto l = fixtures::LengthSymbol(item.Length);
        const auto d = fixtures::DistanceSymbol(item.Distance);
        if (hasCode(lit, l.Symbol) && hasCode(dist, d.Symbol))
            b.Match(item.Length, item.Distance);
        else
            b.Code(r.Word(), static_cast<int>(r.Below(16)));
    }
    if (hasCode(lit, 256))
        b.EndOfBlock();
    else
        b.Code(r.Word(), static_cast<int>(r.Below(16)));
    outSize = b.Output().size();
    return meaningful;
}


}  // namespace

TRecipeStream BuildFromRecipe(TRecipe& r, TRecipeShape shape) {
    TDeflateBuilder b;
    bool valid = true;
    const uint8_t head = r.Byte();
    if (head < 240) {
        b.ZlibHeader(static_cast<uint8_t>(0x08 | (head % 8) << 4), static_cast<uint8_t>(head >> 3));
    } else {
        valid = false;
        switch (head % 5) {
        case 0: b.ZlibHeaderBytes(0x78, 0x9D); break;                            // wrong check
        case 1: b.ZlibHeader(0x78, 2, true).RawBytes({0, 0, 0, 1}); break;       // a dictionary
        case 2: b.ZlibHeader(static_cast<uint8_t>(0x88 | (head & 0x70))); break;  // window over 32K
        case 3: b.ZlibHeader(0x77); break;                                       // not deflate
        default: b.ZlibHeader(0x0F); break;
        }
    }
    const bool oneDynamic = shape == TRecipeShape::OneDynamicBlock;
    const uint32_t blocks = oneDynamic ? 1 : 1 + r.Below(4);
    // Now and then the last block is not final, or an earlier one is.
    uint32_t finalAt = blocks - 1;
    if (!oneDynamic && r.OneIn(12)) finalAt = r.Below(blocks + 1);
    if (finalAt != blocks - 1) valid = false;
    size_t outSize = 0;
    for (uint32_t i = 0; i < blocks; ++i) {
        const bool final = i == finalAt;
        const uint8_t type = oneDynamic ? 3 : r.Byte();
        if (type % 8 == 0) {
            size_t length = r.Byte() & 1 ? r.Word() : r.Byte();
            length = std::min(length, kOutputBudget - std::min(kOutputBudget, outSize));
            std::vector<uint8_t> data(length);
            const uint8_t step = r.Byte();
            for (size_t k = 0; k < length; ++k) data[k] = static_cast<uint8_t>(k * step + (k >> 7));
            const bool wrongNlen = r.OneIn(16);
            valid = valid && !wrongNlen;
            b.StoredBlock(final, data, wrongNlen);
            outSize += length;
        } else if (type == 0xFF) {
            b.BlockHeader(final, 3).Bits(r.Word(), 16);
            valid = false;
        } else {
            valid = CompressedBlock(r, b, final, type % 8 >= 3, outSize) && valid;
        }
    }
    valid = valid && b.OutputKnown();
    const uint8_t tail = r.Byte();
    TRecipeStream s;
    if (tail < 224) {
        s.CheckAt = b.Bytes().size();
        s.HasCheck = true;
        b.Adler32();
    } else if (tail < 240) {
        b.Adler32(fixtures::Adler32Of(b.Output()) ^ (1u << (tail & 31)));
        valid = false;
    } else {
        valid = false;  // no check value at all
    }
    s.Bytes = b.Bytes();
    s.Output = b.Output();
    s.Valid = valid;
    if (r.OneIn(10)) {
        s.Bytes.resize(r.Below(static_cast<uint32_t>(s.Bytes.size()) + 1));
        s.Valid = false;
        s.HasCheck = s.HasCheck && s.CheckAt + 4 <= s.Bytes.size();
    }
    // Bytes after the stream's end do not count.
    for (uint32_t n = r.OneIn(6) ? r.Below(8) : 0; n > 0; --n) s.Bytes.push_back(r.Byte());
    return s;
}

namespace {

constexpr int32_t kProbe = 1 << 18;  // over the recipes' output budget

// The size an inflater gives with room to spare, or -1 when it refuses the stream.
int32_t SizeWith(TInflate inflate, const std::vector<uint8_t>& stream, std::vector<uint8_t>& out) {
    out.resize(kProbe);
    int32_t size = kProbe;
    return inflate(out.data(), size, stream.data(), static_cast<int32_t>(stream.size())) ? size : -1;
}

// One room: both inflaters, each in a buffer of its own with guard bytes after the room.
void Compare(TInflate tested, const std::vector<uint8_t>& stream, int32_t room) {
    std::vector<uint8_t> fast(static_cast<size_t>(room) + kGuard, kGuardByte);
    std::vector<uint8_t> slow(static_cast<size_t>(room) + kGuard, kGuardByte);
    int32_t fastSize = room, slowSize = room;
    const auto length = static_cast<int32_t>(stream.size());
    const bool fastOk = tested(fast.data(), fastSize, stream.data(), length);
    const bool slowOk = InflateBlockStreamWithZlib(slow.data(), slowSize, stream.data(), length);
    for (size_t i = static_cast<size_t>(room); i < fast.size(); ++i)
        if (fast[i] != kGuardByte || slow[i] != kGuardByte) std::abort();  // written past the room
    if (fastOk != slowOk) std::abort();
    if (!fastOk) return;
    if (fastSize != slowSize || fastSize < 0 || fastSize > room) std::abort();
    if (std::memcmp(fast.data(), slow.data(), static_cast<size_t>(fastSize)) != 0) std::abort();
}

// Every room that matters: none, tiny, the exact size either inflater gives, one more
// and one less, half, and one chosen by the input.
void CompareRooms(TInflate tested, const std::vector<uint8_t>& stream, uint8_t pick) {
    static std::vector<uint8_t> out;
    std::vector<int32_t> rooms = {0, 1, 2, 4096};
    for (const TInflate inflate : {InflateBlockStreamWithZlib, tested}) {
        const int32_t known = SizeWith(inflate, stream, out);
        if (known < 0) continue;
        rooms.insert(rooms.end(), {known, known + 1, known + 300, known / 2,
                                   static_cast<int32_t>((static_cast<int64_t>(known) * pick) / 31)});
        if (known > 0) rooms.push_back(known - 1);
    }
    rooms.push_back(pick);
    std::sort(rooms.begin(), rooms.end());
    rooms.erase(std::unique(rooms.begin(), rooms.end()), rooms.end());
    for (const int32_t room : rooms) Compare(tested, stream, room);
}

// The stream with the check value of the bytes an inflater wrote before it refused
// it, when it wrote any: the builder cannot tell what a stream it calls malformed
// inflates to, and a wrong check value would hide every difference before it. What
// was written is told apart from the room's fill by filling the room twice over.
bool RepairCheck(TInflate inflate, const TRecipeStream& s, std::vector<uint8_t>& repaired) {
    static std::vector<uint8_t> zeros, ones;
    zeros.assign(kProbe, 0x00);
    ones.assign(kProbe, 0xFF);
    int32_t a = kProbe, b = kProbe;
    const auto length = static_cast<int32_t>(s.Bytes.size());
    if (inflate(zeros.data(), a, s.Bytes.data(), length) || inflate(ones.data(), b, s.Bytes.data(), length))
        return false;
    size_t written = kProbe;
    while (written > 0 && zeros[written - 1] == 0x00 && ones[written - 1] == 0xFF) --written;
    const std::vector<uint8_t> out(zeros.begin(), zeros.begin() + static_cast<std::ptrdiff_t>(written));
    const uint32_t check = fixtures::Adler32Of(out);
    repaired = s.Bytes;
    for (int i = 0; i < 4; ++i) repaired[s.CheckAt + i] = static_cast<uint8_t>(check >> (24 - 8 * i));
    return repaired != s.Bytes;
}

}  // namespace

void CompareWithZlib(TInflate tested, const TRecipeStream& s, uint8_t pick) {
    if (s.Valid) {
        // The builder's own check: what it calls a valid stream zlib takes as one.
        static std::vector<uint8_t> out;
        if (SizeWith(InflateBlockStreamWithZlib, s.Bytes, out) != static_cast<int32_t>(s.Output.size()) ||
            !std::equal(s.Output.begin(), s.Output.end(), out.begin()))
            std::abort();
    }
    CompareRooms(tested, s.Bytes, pick);
    if (!s.Valid && s.HasCheck) {
        std::vector<uint8_t> repaired;
        for (const TInflate inflate : {tested, InflateBlockStreamWithZlib})
            if (RepairCheck(inflate, s, repaired)) CompareRooms(tested, repaired, pick);
    }
}

}  // namespace fuzzrecipe
